/*
 * Checks how CZ2TagIterator finds tags that start with "<@" or "</@" in a text and splits them
 * into up to three words, the third taking the rest of the tag. ScanAll drives the iterator over a
 * whole text and collects one FoundTag per hit, which the table test compares field by field.
 * ParseTag is also called directly on character buffers to check its word count and the characters
 * it consumed. The last test changes the text between two calls of Next and uses Reset to tell the
 * iterator where to go on.
 */
#include "storage/converters/z2_tag_iterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text_string.h"

namespace {

using corvane::test::Str;

// One successful call of Next: where the tag starts, how many characters it spans, its words, and
// whether a word had to be shortened.
struct FoundTag {
    uint32_t position;
    uint32_t consumed;
    std::string word1;
    std::string word2;
    std::string word3;
    bool cut;

    // Compares all fields, which lets a whole vector of tags be checked with one EXPECT_EQ.
    bool operator==(const FoundTag&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// the struct would be shown as raw bytes.
void PrintTo(const FoundTag& tag, std::ostream* os) {
    *os << "{" << tag.position << ", " << tag.consumed << ", \"" << tag.word1 << "\", \""
        << tag.word2 << "\", \"" << tag.word3 << "\", " << tag.cut << "}";
}

// The iterator works on the address of the text, so the text is declared first and outlives it.
// WasWordCut is read right after each Next because it speaks of the tag just returned.
std::vector<FoundTag> ScanAll(const std::string& input) {
    CText text(input.c_str());
    CZ2TagIterator tags(&text);
    std::vector<FoundTag> found;
    CText w1, w2, w3;
    uint32_t position = 0;
    uint32_t consumed = 0;
    while (tags.Next(w1, w2, w3, position, consumed))
        found.push_back({position, consumed, Str(w1), Str(w2), Str(w3), tags.WasWordCut()});
    return found;
}

TEST(Z2TagIterator, FindsAndSplitsTags) {
    const std::string long300(300, 'a');
    const std::string long255(255, 'b');
    // In the first row the tag begins at offset 2 and spans 16 characters, both brackets included.
    // In the nested row the outer tag covers 0 to 21, yet the next hit is at 9: the search resumes
    // inside a tag, not behind it. In the row of 300 characters the word is cut to 255 but
    // consumed is still 307, that is 4 + 300 + 3, so callers can replace the full tag.
    const struct {
        const char* name;
        std::string text;
        std::vector<FoundTag> tags;
    } cases[] = {
        {"three words", "ab<@ASCII 65 HTML>cd", {{2, 16, "@ASCII", "65", "HTML", false}}},
        {"third word keeps its blanks",
         "<@VAR name ENCODING URL more>",
         {{0, 29, "@VAR", "name", "ENCODING URL more", false}}},
        {"doubled quote collapses", "<@IF 'O''Neil' x>", {{0, 17, "@IF", "'O'Neil'", "x", false}}},
        {"nested tag is one word, then found itself",
         "<@GLOBAL <@VAR a b> c>",
         {{0, 22, "@GLOBAL", "<@VAR a b>", "c", false}, {9, 10, "@VAR", "a", "b", false}}},
        {"other < skipped", "a<b<@X>", {{3, 4, "@X", "", "", false}}},
        {"end tag", "x</@IFEMPTY>y", {{1, 11, "/@IFEMPTY", "", "", false}}},
        {"no closing >", "t <@VAR a b c", {{2, 11, "@VAR", "a", "b c", false}}},
        {"quoted > and blank stay in the word",
         "<@X '> <' y>",
         {{0, 12, "@X", "'> <'", "y", false}}},
        {"tabs and runs of blanks between words",
         "<@X\t \ta  \tb >",
         {{0, 13, "@X", "a", "b", false}}},
        {"trailing line feed trimmed", "<@X a\n>", {{0, 7, "@X", "a", "", false}}},
        {"quote only opens at a word's start", "<@X a'b c>", {{0, 10, "@X", "a'b", "c", false}}},
        {"word of 300 characters cut at 255",
         "<@X " + long300 + " y>",
         {{0, 307, "@X", std::string(255, 'a'), "y", true}}},
        {"word of 255 characters kept whole",
         "<@X " + long255 + ">",
         {{0, 260, "@X", long255, "", false}}},
        {"tag start at the very end", "ab<@", {{2, 2, "@", "", "", false}}},
        {"no tag", "a < @X> <b> </X>", {}},
        {"empty text", "", {}},
        {"two tags", "<@A><@B 1>", {{0, 4, "@A", "", "", false}, {4, 6, "@B", "1", "", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScanAll(c.text), c.tags);
    }
}

// The return value is the number of words. It is 0 when the input does not begin with a tag, even
// if one follows later, as in the first row.
TEST(Z2TagIterator, ParseTagCountsWordsAndCharacters) {
    const struct {
        const char* input;
        int32_t words;
        uint32_t consumed;
        const char* word1;
        const char* word2;
        const char* word3;
    } cases[] = {
        {"x<@A>", 0, 0, "", "", ""},
        {"<@A>rest", 1, 4, "@A", "", ""},
        {"<@A b c d>", 3, 10, "@A", "b", "c d"},
        // Ending right after blanks yields one more, empty, word.
        {"<@A b ", 3, 6, "@A", "b", ""},
        {"<@A ", 2, 4, "@A", "", ""},
        {"<@A b >", 3, 7, "@A", "b", ""},
        // The skipped half of a doubled quote still counts.
        {"<@A \"x\"\"y\">", 2, 11, "@A", "\"x\"y\"", ""},
        {"<@A <@B <@C>> d>", 3, 16, "@A", "<@B <@C>>", "d"},
        {"<@A 'a b' c d>", 3, 14, "@A", "'a b'", "c d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Words, count and flag start with values no row expects, so the checks prove that
        // ParseTag sets each of them, also when it finds no tag.
        char w1[CZ2TagIterator::kWordBufferSize] = "junk";
        char w2[CZ2TagIterator::kWordBufferSize] = "junk";
        char w3[CZ2TagIterator::kWordBufferSize] = "junk";
        uint32_t consumed = 99;
        bool cut = true;
        EXPECT_EQ(CZ2TagIterator::ParseTag(c.input, w1, w2, w3, &consumed, &cut), c.words);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_STREQ(w1, c.word1);
        EXPECT_STREQ(w2, c.word2);
        EXPECT_STREQ(w3, c.word3);
        EXPECT_FALSE(cut);
    }
}

// A user that replaces the tag resets to the end of its replacement, and the search goes on from
// exactly there, also when the replacement moved the text's buffer.
TEST(Z2TagIterator, ResetContinuesAfterReplacement) {
    CText text("<@A><@B><@C>");
    CZ2TagIterator tags(&text);
    CText w1, w2, w3;
    uint32_t position = 0;
    uint32_t consumed = 0;
    ASSERT_TRUE(tags.Next(w1, w2, w3, position, consumed));
    EXPECT_EQ(Str(w1), "@A");
    // 504 characters in place of the 4 of the first tag, long enough to make the text grow well
    // beyond its first size.
    const CText replacement((std::string(500, '-') + "<@X>").c_str());
    text.ReplaceText(position, consumed, replacement);
    // Points at the X tag inside the replacement, behind the 500 dashes. That tag is therefore
    // found next, at 500, and the B tag that used to be at 4 follows at 504.
    tags.Reset(position + 500);
    ASSERT_TRUE(tags.Next(w1, w2, w3, position, consumed));
    EXPECT_EQ(Str(w1), "@X");
    EXPECT_EQ(position, 500u);
    ASSERT_TRUE(tags.Next(w1, w2, w3, position, consumed));
    EXPECT_EQ(Str(w1), "@B");
    EXPECT_EQ(position, 504u);
    ASSERT_TRUE(tags.Next(w1, w2, w3, position, consumed));
    EXPECT_EQ(Str(w1), "@C");
    EXPECT_FALSE(tags.Next(w1, w2, w3, position, consumed));
    // A failed search also empties the word, and asking again after the end keeps returning false.
    EXPECT_TRUE(w1.IsEmpty());
    EXPECT_FALSE(tags.Next(w1, w2, w3, position, consumed));
}

}  // namespace
