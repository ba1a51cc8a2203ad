/*
 * Pins down the find engine's contract on short subjects whose results can be checked by hand.
 * FindFirst hands the engine a subject and writes the range it finds into a match record;
 * FindNext, BuildReplacement and ReplaceAll then take that same record, read their position from
 * it and write the new one back. Searches return 0 for a hit and 1 for a miss. Replacements change
 * the engine's own copy of the subject, which the tests read back afterwards, so a template has to
 * be set before the replacing call. The last test gets its engines from the conversion services
 * instead and also covers the message queue.
 */
#include "studio/texteditor/core/search_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/converters/conversion_services.h"
#include "studio/texteditor/core/conversion_setup.h"
#include "studio/texteditor/core/message_queue.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::Visible;

// With raw at 1 the subject comes back as the engine holds it; 0 lets the rich edit mode shorten
// its line breaks.
std::string SubjectOf(CSearchEngine& engine, int32_t raw = 1) {
    CText out;
    engine.GetSubjectText(out, raw);
    return Str(out);
}

// A miss is written as result 1 and start -1, with the length of the pattern rather than 0.
struct FindCase {
    const char* pattern;
    bool ignoreCase;
    bool regex;
    const char* subject;
    int32_t from;
    int32_t result;
    int32_t start;
    int32_t length;
};

// A start below 0 or past the end finds nothing. A start exactly at the end still allows an empty
// match, so x* on "abc" succeeds from 3 and fails from 4. The caret takes the starting point for a
// beginning: ^x finds the x of "abcx" from 3 but not from 0. Among alternatives the longest wins,
// so a|ab takes both characters of "ab".
TEST(SearchEngineTest, FindFirstReportsWhereThePatternIsFound) {
    const FindCase cases[] = {
        {"abc", true, false, "xABcabc", 0, 0, 1, 3},
        {"abc", true, false, "xABcabc", 2, 0, 4, 3},
        {"abc", false, false, "xABcabc", 0, 0, 4, 3},
        {"ABC", false, false, "xabc", 0, 1, -1, 3},
        {"c", false, false, "abc", 2, 0, 2, 1},
        {"c", false, false, "abc", 3, 1, -1, 1},
        {"bc", false, false, "abc", 2, 1, -1, 2},
        {"a", false, false, "abc", -1, 1, -1, 1},
        {"a", false, false, "abc", 9, 1, -1, 1},
        {"", false, false, "abc", 0, 1, -1, 0},
        {"abc", true, false, "", 0, 1, -1, 3},
        // Overlapping candidates: the first full occurrence wins.
        {"aab", false, false, "aaab", 0, 0, 1, 3},
        {"a(b)?c", false, true, "ac", 0, 0, 0, 2},
        {"^x", false, true, "abcx", 3, 0, 3, 1},
        {"^x", false, true, "abcx", 0, 1, -1, 2},
        {"ABC", true, true, "xabc", 0, 0, 1, 3},
        {"ABC", false, true, "xabc", 0, 1, -1, 3},
        {"c$", false, true, "abc", 0, 0, 2, 1},
        {"x*", false, true, "abc", 1, 0, 1, 0},
        {"x*", false, true, "abc", 3, 0, 3, 0},
        {"x*", false, true, "abc", 4, 1, -1, 2},
        {"a(", false, true, "a(", 0, 1, -1, 2},
        {"[a", false, true, "[a", 0, 1, -1, 2},
        {"a|ab", false, true, "xab", 0, 0, 1, 2},
        {"[[:digit:]]+", false, true, "ab 123 4", 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.subject + " from " +
                     std::to_string(c.from));
        // A fresh engine for each case starts its match count at 0, so the count checked below can
        // only be 1 after a hit and 0 after a miss.
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, c.regex);
        CTextMatch match;
        EXPECT_EQ(engine.FindFirst(match, CText(c.subject), c.from), c.result);
        EXPECT_EQ(match.GetStart(), c.start);
        // On a miss this is the pattern's length, even for an expression that does not compile:
        // "a(" leaves 2.
        EXPECT_EQ(match.GetLength(), c.length);
        EXPECT_EQ(engine.GetMatchCount(), c.result == 0 ? 1 : 0);
    }
}

// Only the expression behaves this way; the same empty pattern in a plain search finds nothing, as
// the table above has it.
TEST(SearchEngineTest, EmptyRegularExpressionMatchesTheEmptyTextAtTheStart) {
    CSearchEngine engine(CText(""), false, true);
    CTextMatch match;
    EXPECT_EQ(engine.FindFirst(match, CText("abc"), 1), 0);
    EXPECT_EQ(match.GetStart(), 1);
    EXPECT_EQ(match.GetLength(), 0);
}

// The length is compared only when something is found; rows that expect a miss carry a 0 that is
// not the engine's value.
struct NewlineCase {
    const char* pattern;
    bool ignoreCase;
    const char* subject;
    int32_t start;  // -1: nothing found
    int32_t length;
};

// Newline-sensitive matching: a dot and a negated bracket expression never match a line feed,
// whatever the bracket holds; everything else keeps its meaning.
TEST(SearchEngineTest, DotsAndNegatedBracketsNeverMatchALineFeed) {
    // Most negated brackets are tried on a subject that starts with "a\nc", so a wrong match would
    // show up at 0. For a[^--/]c the bracket excludes the range from - to /, which also holds the
    // dot: "a-c" at 4 and "a.c" at 8 are passed over and "abc" at 12 is found. Strings are split
    // after a high byte because a following c would be read as one more digit of the hex escape.
    const NewlineCase cases[] = {
        {"a.c", false, "a\nc", -1, 0},
        {"a.c", false, "a\rc", 0, 3},
        {"a.c", false, "a\fc", 0, 3},
        {"a.*", false, "abc\ndef", 0, 3},
        {"a[.]c", false, "abc a.c", 4, 3},
        {"a[^b]c", false, "a\nc", -1, 0},
        {"a[^b]c", false, "a\rc", 0, 3},
        {"A[^B]C", true, "a\nc xyz aXc", 8, 3},
        {"a[^a-z0-9]c", false, "a\nc", -1, 0},
        {"a[^a-z0-9]c", false, "a\rc", 0, 3},
        {"a[^]x]c", false, "a\nc", -1, 0},
        {"a[^]x]c", false, "a]c axc ayc", 8, 3},
        {"a[^]-x]c", false, "a\nc", -1, 0},
        {"a[^]-x]c", false, "a^c a[c", 4, 3},
        {"a[^[:space:]]c", false, "a\nc a c a\tc abc", 12, 3},
        {"a[^[:alpha:]]c", false, "a\nc abc a1c", 8, 3},
        {"a[^[.a.]]c", false, "a\nc aac abc", 8, 3},
        {"a[^[=a=]]c", false, "a\nc aac abc", 8, 3},
        {"a[^[.-.]]c", false, "a\nc a-c abc", 8, 3},
        // A backslash in a bracket expression is an ordinary character.
        {"a[^\\]c", false, "a\nc a\\c axc", 8, 3},
        {"a[\\]c", false, "a\\c", 0, 3},
        {"a[^a-]c", false, "a\nc aac a-c abc", 12, 3},
        {"a[^-a]c", false, "a\nc a-c abc", 8, 3},
        {"a[^--/]c", false, "a\nc a-c a.c abc", 12, 3},
        {"a[^[]c", false, "a\nc a[c abc", 8, 3},
        {"a[^[:space:]\"'[(<]c", false, "a\nc a[c a(c abc", 12, 3},
        {"a\\Wc", false, "a\nc a c", 4, 3},
        {"a\\Dc", false, "a\nc a1c a c", 8, 3},
        {"a\\Q.\\Ec", false, "abc a.c", 4, 3},
        {"a[[:space:]]+c", false, "a\n \nc", 0, 5},
        {"a\nc", false, "a\nc", 0, 3},
        {"^c", false, "ab\nc", 3, 1},
        {"b$", false, "ab\nc", 1, 1},
        {"a[^b]*", false, "axy\nz", 0, 3},
        // Only a line feed ends a line: carriage returns, form feeds and 0x85 are characters.
        {"^c", false, "ab\rc", -1, 0},
        {"^c", false, "ab\fc", -1, 0},
        {"^c", false,
         "ab\x85"
         "c",
         -1, 0},
        {"^c", false, "ab\r\nc", 4, 1},
        {"b$", false, "ab\rc", -1, 0},
        {"b$", false, "ab\r\nc", -1, 0},
        {"\r$", false, "ab\r\nc", 2, 1},
        {"a.c", false,
         "a\x85"
         "c",
         0, 3},
        {"^.*$", false, "a\rb\fc\nd", 0, 5},
        // The library's escapes keep their meaning.
        {"a\\rc", false, "a\rc", 0, 3},
        {"a\\x0dc", false, "a\rc", 0, 3},
        {"a\\x2ec", false, "abc a.c", 4, 3},
        {"a\\x5ec", false, "abc a^c", 4, 3},
        {"\\x{41}", false, "xA", 1, 1},
        {"a\\sc", false, "a\rc", 0, 3},
        {"a\\Sc", false,
         "a\rc a\xe9"
         "c",
         4, 3},
        {"a\\wc", false,
         "a\xe9"
         "c a_c",
         4, 3},
        {"a\\Wc", false, "a\nc a\rc", 4, 3},
        {"a\\Sc", false, "a\nc", -1, 0},
        // Bracket expressions match the same characters as in the 8-bit text.
        {"a[[:space:]]c", false, "a\fc", 0, 3},
        {"a[[:cntrl:]]c", false, "a\rc", 0, 3},
        {"a[^[:cntrl:]]c", false,
         "a\rc a\xe9"
         "c",
         4, 3},
        {"a[^[:space:]]c", false,
         "a\rc a\fc a\xe9"
         "c",
         8, 3},
        {"a[ -~]c", false,
         "a\rc a\xe9"
         "c a~c",
         8, 3},
        {"a[^ -~]c", false, "a~c a\nc a\rc", 8, 3},
        {"a[\x01-\x1f]c", false, "a c a\rc", 4, 3},
        {"a[\x01-\x1f]c", false, "a\nc", 0, 3},
        {"\xe9+", false, "a\xe9\xe9", 1, 2},
        {"[\xe0-\xff]+", false, "a\xe9\xe0z", 1, 2},
        {"a[^\xe0-\xff]c", false,
         "a\xe9"
         "c a\rc",
         4, 3},
        {"[[:alpha:]]+", false,
         "\xe9"
         "ab",
         1, 2},
        {"\xc9", true, "\xe9", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.pattern) + " in " + Visible(c.subject));
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, true);
        // A pattern that fails to compile also finds nothing, so without this check the rows that
        // expect a miss could pass for the wrong reason.
        ASSERT_TRUE(engine.HasCompiledExpression());
        CTextMatch match;
        EXPECT_EQ(engine.FindFirst(match, CText(c.subject), 0), c.start < 0 ? 1 : 0);
        EXPECT_EQ(match.GetStart(), c.start);
        // After a miss the engine reports the pattern's length, which the table does not list.
        if (c.start >= 0) {
            EXPECT_EQ(match.GetLength(), c.length);
        }
    }
}

// The subject holds "(a" word for word, yet nothing is found: a broken expression is not searched
// for as plain text.
TEST(SearchEngineTest, APatternThatDoesNotCompileFindsNothingUntilOneDoes) {
    CSearchEngine engine(CText("(a"), false, true);
    EXPECT_FALSE(engine.HasCompiledExpression());
    CTextMatch match;
    EXPECT_EQ(engine.FindFirst(match, CText("(a a"), 0), 1);

    engine.SetPattern(CText("a"), false, true);
    EXPECT_TRUE(engine.HasCompiledExpression());
    EXPECT_EQ(engine.FindFirst(match, CText("(a a"), 0), 0);
    EXPECT_EQ(match.GetStart(), 1);

    // A failure after a good pattern must also drop the earlier expression; if "a" were still in
    // use, "aa" would match at 0.
    engine.SetPattern(CText("a{2"), false, true);
    EXPECT_FALSE(engine.HasCompiledExpression());
    EXPECT_EQ(engine.FindFirst(match, CText("aa"), 0), 1);
    EXPECT_EQ(match.GetStart(), -1);
}

// Upper-casing the pattern lets a plain search that ignores case compare against an upper-cased
// subject. The byte 0xe4 stays as it is, so only ASCII letters are folded. An expression must keep
// its spelling, as upper-casing would turn \s into \S, its opposite.
TEST(SearchEngineTest, PlainIgnoreCasePatternIsKeptUpperCased) {
    CSearchEngine engine(CText("abC\xe4"), true, false);
    EXPECT_EQ(Str(engine.GetPattern()), "ABC\xe4");
    engine.SetPattern(CText("abC"), true, true);
    EXPECT_EQ(Str(engine.GetPattern()), "abC");
    engine.SetPattern(CText("abC"), false, false);
    EXPECT_EQ(Str(engine.GetPattern()), "abC");
}

// The matches lie at 0, 3 and 6. FindNext goes on at start plus length and writes only the range,
// so the property and item set by the caller last through hits and misses alike.
TEST(SearchEngineTest, FindNextContinuesAfterTheMatchAndLeavesTheLocationAlone) {
    CSearchEngine engine(CText("ab"), false, false);
    CActionMatch match;
    ASSERT_EQ(engine.FindFirst(match, CText("ab-ab-ab"), 0), 0);
    match.SetLocation(905, 3);
    EXPECT_EQ(engine.FindNext(match, 1), 0);
    EXPECT_EQ(match.GetStart(), 3);
    EXPECT_EQ(match.GetPropertyId(), 905);
    EXPECT_EQ(match.GetItem(), 3);
    EXPECT_EQ(engine.FindNext(match, 0), 0);
    EXPECT_EQ(match.GetStart(), 6);
    EXPECT_EQ(engine.FindNext(match, 0), 1);
    EXPECT_EQ(match.GetStart(), -1);
    EXPECT_EQ(match.GetLength(), 2);
    EXPECT_EQ(match.GetPropertyId(), 905);
    // Nothing to continue after: a failed search does not start over near the beginning.
    EXPECT_EQ(engine.FindNext(match, 0), 1);
    EXPECT_EQ(match.GetStart(), -1);
    // Only hits are counted: one from FindFirst and two from FindNext, none for the two misses.
    EXPECT_EQ(engine.GetMatchCount(), 3);
    engine.ResetMatchCount();
    EXPECT_EQ(engine.GetMatchCount(), 0);

    // A caret position (length 0) described by an editor.
    match.SetRange(2, 0);
    // With length 0 the search starts at the caret itself, at 2, and the next "ab" begins at 3.
    EXPECT_EQ(engine.FindNext(match, 0), 0);
    EXPECT_EQ(match.GetStart(), 3);
}

// The outcome decides what happens to the rest of the record: a miss writes the range and leaves
// property, item and changed flag alone, while a hit clears all three.
TEST(SearchEngineTest, FindFirstResetsAFoundActionMatchAndKeepsAMissedOne) {
    CSearchEngine engine(CText("b"), false, false);
    CActionMatch match;
    match.SetLocation(700, 5);
    // Moving from property 700 to 200 is what raises the changed flag; the test needs it raised to
    // see whether FindFirst keeps or clears it.
    match.SetLocation(200, -1);
    ASSERT_TRUE(match.IsControlChanged());
    EXPECT_EQ(engine.FindFirst(match, CText("xyz"), 0), 1);
    EXPECT_EQ(match.GetStart(), -1);
    EXPECT_EQ(match.GetLength(), 1);
    EXPECT_EQ(match.GetPropertyId(), 200);
    EXPECT_EQ(match.GetItem(), -1);
    EXPECT_TRUE(match.IsControlChanged());

    EXPECT_EQ(engine.FindFirst(match, CText("abc"), 0), 0);
    EXPECT_EQ(match.GetStart(), 1);
    EXPECT_EQ(match.GetLength(), 1);
    EXPECT_EQ(match.GetPropertyId(), 0);
    EXPECT_EQ(match.GetItem(), 0);
    EXPECT_FALSE(match.IsControlChanged());
}

// The flag compares the new property with the one stored before and ignores the item. From the
// initial 0 to 700 it is set, from item 5 to 2 within 700 it is cleared, and going back to 0
// counts as a change too.
TEST(SearchEngineTest, MatchRecordsStoreWhatTheyAreGiven) {
    struct Step {
        int32_t propertyId;
        int32_t item;
        bool changed;
    };
    const Step steps[] = {
        {700, 5, true}, {700, 2, false}, {200, -1, true}, {200, -1, false}, {0, 0, true}};
    CActionMatch match;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.propertyId);
        match.SetLocation(step.propertyId, step.item);
        EXPECT_EQ(match.IsControlChanged(), step.changed);
        EXPECT_EQ(match.GetPropertyId(), step.propertyId);
        EXPECT_EQ(match.GetItem(), step.item);
    }
    // The record does not check its range: a negative start is stored as given, so whoever uses
    // the range has to check it.
    match.SetRange(-7, 0);
    EXPECT_EQ(match.GetStart(), -7);
    match.SetLocation(905, 1);
    // Reset is called through the base type on purpose: it must still reach the property, item and
    // flag of the derived record, or a search that knows only the base would leave a stale
    // location behind.
    CTextMatch& base = match;
    base.Reset();
    EXPECT_EQ(match.GetStart(), -1);
    EXPECT_EQ(match.GetLength(), 0);
    EXPECT_EQ(match.GetPropertyId(), 0);
    EXPECT_EQ(match.GetItem(), 0);
    EXPECT_FALSE(match.IsControlChanged());
}

// An expected piece: a literal uses the text and has group 0, a reference uses the group and has
// an empty text.
struct PieceSpec {
    int32_t kind;
    const char* text;
    int32_t group;
};

// Each reference is preceded by a literal, even an empty one, while a literal at the end is added
// only if it has text. So \1-\0 gives four pieces: empty, group 1, "-", group 0. A backslash
// counts only directly before a digit; in \\1 the first one stays as text and the second starts
// the reference.
TEST(SearchEngineTest, TemplatesParseIntoLiteralsAndGroupReferences) {
    constexpr int32_t L = CReplacement::kLiteral;
    constexpr int32_t R = CReplacement::kGroupReference;
    struct Case {
        const char* text;
        std::vector<PieceSpec> pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"plain", {{L, "plain", 0}}},
        {"\\1-\\0", {{L, "", 0}, {R, "", 1}, {L, "-", 0}, {R, "", 0}}},
        {"a\\", {{L, "a\\", 0}}},
        {"\\x1", {{L, "\\x1", 0}}},
        {"\\\\1", {{L, "\\", 0}, {R, "", 1}}},
        {"<\\9>", {{L, "<", 0}, {R, "", 9}, {L, ">", 0}}},
        {"\\1\\2", {{L, "", 0}, {R, "", 1}, {L, "", 0}, {R, "", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CReplacement replacement;
        // Parsing another template first shows that Parse drops the old pieces instead of adding
        // to them.
        replacement.Parse(CText("stale \\1 pieces"));
        replacement.Parse(CText(c.text));
        ASSERT_EQ(replacement.GetCount(), static_cast<int32_t>(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const auto& piece = replacement.GetPiece(static_cast<int32_t>(i));
            EXPECT_EQ(piece.kind, c.pieces[i].kind) << i;
            EXPECT_EQ(Str(piece.text), c.pieces[i].text) << i;
            EXPECT_EQ(piece.group, c.pieces[i].group) << i;
        }
    }
}

// Ten references, each with its empty literal, make 20 pieces, and "tail" is the 21st. Counting
// from 0, piece 19 is the last reference and piece 20 the tail.
TEST(SearchEngineTest, ATemplateOfMoreThanTwentyPiecesIsKeptWhole) {
    CReplacement replacement;
    replacement.Parse(CText("\\0\\1\\2\\3\\4\\5\\6\\7\\8\\9tail"));
    ASSERT_EQ(replacement.GetCount(), 21);
    EXPECT_EQ(replacement.GetPiece(19).group, 9);
    EXPECT_EQ(Str(replacement.GetPiece(20).text), "tail");

    CSearchEngine engine(CText("(a)(b)(c)(d)(e)(f)(g)(h)(i)"), false, true);
    // Groups 9 down to 1 spell "ihgfedcba", \0 adds "abcdefghi" and the tail follows; the angle
    // brackets lie outside the match and stay.
    engine.SetReplaceText(CText("\\9\\8\\7\\6\\5\\4\\3\\2\\1\\0tail"));
    CTextMatch match;
    ASSERT_EQ(engine.FindFirst(match, CText("<abcdefghi>"), 0), 0);
    engine.BuildReplacement(match);
    EXPECT_EQ(SubjectOf(engine), "<ihgfedcbaabcdefghitail>");
}

struct ReplaceCase {
    const char* pattern;
    bool regex;
    const char* subject;
    const char* replace;
    const char* result;
    int32_t start;
    int32_t length;
    const char* inserted;
};

// In the first case (b)c matches 2 characters at 1 of "abc", \1-\0 expands to "b-bc", and the
// record then covers 1 to 5, so a following FindNext starts behind the insertion. References to
// missing or unused groups expand to nothing. A plain engine does not read the template at all:
// there \1 goes in as two ordinary characters.
TEST(SearchEngineTest, BuildReplacementReplacesTheMatchAndCoversTheInsertedText) {
    const ReplaceCase cases[] = {
        {"(b)c", true, "abc", "\\1-\\0", "ab-bc", 1, 4, "b-bc"},
        {"a(b)?c", true, "ac", "[\\1]", "[]", 0, 2, "[]"},
        {"b", true, "abc", "a\\", "aa\\c", 1, 2, "a\\"},
        {"b", true, "abc", "\\x1", "a\\x1c", 1, 3, "\\x1"},
        {"b", true, "abc", "\\\\1", "a\\c", 1, 1, "\\"},
        {"(a)(b)", true, "ab", "\\5", "", 0, 0, ""},
        {"(a)(b)", true, "ab", "\\2\\1", "ba", 0, 2, "ba"},
        {"(b)", true, "abc", "", "ac", 1, 0, ""},
        {"(x*)b", true, "ab", "<\\1>", "a<>", 1, 2, "<>"},
        {"(a|(z))b", true, "ab", "[\\2]", "[]", 0, 2, "[]"},
        {"b", false, "abc", "XY", "aXYc", 1, 2, "XY"},
        {"b", false, "abc", "\\1", "a\\1c", 1, 2, "\\1"},
        {"b", false, "abc", "", "ac", 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replace);
        CSearchEngine engine(CText(c.pattern), false, c.regex);
        EXPECT_EQ(engine.SetReplaceText(CText(c.replace)), 0);
        CTextMatch match;
        ASSERT_EQ(engine.FindFirst(match, CText(c.subject), 0), 0);
        EXPECT_EQ(engine.BuildReplacement(match), 0);
        EXPECT_EQ(SubjectOf(engine), c.result);
        EXPECT_EQ(match.GetStart(), c.start);
        EXPECT_EQ(match.GetLength(), c.length);
        CText inserted;
        // The return value is the length of the expansion, which is also the length the record now
        // has.
        EXPECT_EQ(engine.GetReplacementText(inserted), static_cast<int32_t>(strlen(c.inserted)));
        EXPECT_EQ(Str(inserted), c.inserted);
    }
}

// The subject has 3 characters. The ranges fail in three ways: a start before the text, an end at
// 2 + 5 = 7, and a start at 4, past the end. The result is still 0, so a caller cannot tell from
// it that nothing was replaced.
TEST(SearchEngineTest, ARangeOutsideTheSubjectIsNotReplaced) {
    CSearchEngine engine(CText("b"), false, false);
    engine.SetReplaceText(CText("X"));
    CTextMatch match;
    ASSERT_EQ(engine.FindFirst(match, CText("abc"), 0), 0);
    for (const auto& range : {std::pair{-1, 1}, std::pair{2, 5}, std::pair{4, 0}}) {
        match.SetRange(range.first, range.second);
        EXPECT_EQ(engine.BuildReplacement(match), 0);
        EXPECT_EQ(SubjectOf(engine), "abc");
    }
}

struct ReplaceAllCase {
    const char* pattern;
    bool ignoreCase;
    bool regex;
    const char* subject;
    const char* replace;
    const char* result;
    int32_t matches;
};

// Searching goes on behind each insertion, so replacing a by "aa" in "aXa" ends after 2 matches.
// For b* on "abc": the empty match at 0 gives "-abc", the b, now at 2, gives "-a-c", the empty one
// before c gives "-a--c" and the one at the end "-a--c-", 4 in all.
TEST(SearchEngineTest, ReplaceAllReplacesEveryLaterMatchAndEnds) {
    const ReplaceAllCase cases[] = {
        {"o", false, false, "foo", "00", "f0000", 2},
        {"a", false, false, "aXa", "aa", "aaXaa", 2},
        {"ab", true, false, "ABcAbxab", "z", "zczxz", 3},
        {"ab", true, false, "ABcAB", "xyz", "xyzcxyz", 2},
        {"ab", false, false, "ABcab", "-", "ABc-", 1},
        {"([a-z]+)=([0-9]+)", false, true, "a=1, bb=22", "\\2=\\1", "1=a, 22=bb", 2},
        // Empty matches: each is replaced once, then the search moves one character on.
        {"x*", false, true, "abc", "-", "-a-b-c-", 4},
        {"", false, true, "ab", "-", "-a-b-", 3},
        {"b*", false, true, "abc", "-", "-a--c-", 4},
        {"x*", false, true, "", "-", "", 0},
        {"[0-9]", false, true, "a1b22", "<\\0>", "a<1>b<2><2>", 3},
        {"Q", true, true, "qQq", "", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.subject);
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, c.regex);
        engine.SetReplaceText(CText(c.replace));
        CTextMatch match;
        const int32_t found = engine.FindFirst(match, CText(c.subject), 0);
        // Only the empty subject takes this way out: x* could match emptily there, but FindFirst
        // reports a miss, which leaves no match to hand to ReplaceAll.
        if (c.matches == 0) {
            EXPECT_EQ(found, 1);
            continue;
        }
        ASSERT_EQ(found, 0);
        EXPECT_EQ(engine.ReplaceAll(match), 0);
        EXPECT_EQ(SubjectOf(engine), c.result);
        // The start ends up one past the length of the new text, so it is 1 when everything was
        // replaced by nothing, as in the Q case.
        EXPECT_EQ(match.GetStart(), static_cast<int32_t>(strlen(c.result)) + 1);
        EXPECT_EQ(match.GetLength(), 0);
        // The match found by FindFirst counts together with those ReplaceAll finds itself.
        EXPECT_EQ(engine.GetMatchCount(), c.matches);
    }
}

// The 2 characters at 1 become 9, so the search goes on at 10 and finds "Ab" at 11. If the
// upper-cased copy that is searched kept its old length, its positions would be 7 too low for the
// text that gets replaced.
TEST(SearchEngineTest, PlainIgnoreCaseReplacementKeepsLaterPositionsAligned) {
    CSearchEngine engine(CText("ab"), true, false);
    engine.SetReplaceText(CText("long text"));
    CTextMatch match;
    ASSERT_EQ(engine.FindFirst(match, CText("xABcAbd"), 0), 0);
    EXPECT_EQ(match.GetStart(), 1);
    engine.BuildReplacement(match);
    EXPECT_EQ(SubjectOf(engine), "xlong textcAbd");
    ASSERT_EQ(engine.FindNext(match, 0), 0);
    EXPECT_EQ(match.GetStart(), 11);
    EXPECT_EQ(match.GetLength(), 2);
    engine.SetReplaceText(CText(""));
    engine.BuildReplacement(match);
    EXPECT_EQ(SubjectOf(engine), "xlong textcd");
}

// Only the pair \r\n shrinks, to \r; a lone \r or \n stays. So \r\r\n\n\r becomes \r\r\n\r. This
// needs both the rich edit mode and raw at 0; with either one missing, the text comes back
// unchanged.
TEST(SearchEngineTest, RichEditSubjectsGiveTheirLineBreaksBackAsSingleCarriageReturns) {
    struct Case {
        int32_t mode;
        int32_t raw;
        const char* subject;
        const char* result;
    };
    const Case cases[] = {
        {1, 0, "a\r\nb\rc", "a\rb\rc"},   {1, 0, "\r\r\n\n\r", "\r\r\n\r"}, {1, 0, "a\nb", "a\nb"},
        {1, 1, "a\r\nb\rc", "a\r\nb\rc"}, {0, 0, "a\r\nb\rc", "a\r\nb\rc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Visible(c.subject));
        CSearchEngine engine;
        engine.SetRichEditMode(c.mode);
        engine.SetSubjectText(CText(c.subject));
        EXPECT_EQ(SubjectOf(engine, c.raw), c.result);
        // Reading the raw text after the shortened one shows that the conversion works on the copy
        // handed out and not on the stored subject.
        EXPECT_EQ(SubjectOf(engine, 1), c.subject);
    }
}

// Without a pattern the length after a miss is 0. GetReplacementText overwrites the caller's text
// even when there is no replacement, so no old content remains.
TEST(SearchEngineTest, DefaultEngineFindsNothing) {
    CSearchEngine engine;
    CTextMatch match;
    EXPECT_EQ(engine.FindFirst(match, CText("abc"), 0), 1);
    EXPECT_EQ(match.GetStart(), -1);
    EXPECT_EQ(match.GetLength(), 0);
    CText text("stale");
    EXPECT_EQ(engine.GetReplacementText(text), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(SearchEngineTest, ConversionServicesMakeEnginesAndQueueMessages) {
    InstallConversionServices();
    IConversionServices* services = GetConversionServices();
    ASSERT_NE(services, nullptr);
    // A second installation must keep the existing object, or pointers handed out earlier would no
    // longer be the current one.
    InstallConversionServices();
    EXPECT_EQ(GetConversionServices(), services);

    // The template is passed at creation, so ReplaceAll works here without SetReplaceText. The
    // bracket class accepts the line feed in "<@COL\n14 >", which a dot would not.
    auto engine = services->CreateSearchEngine(CText("<@COL[[:space:]]+([0-9]+)[[:space:]]*>"),
                                               true, true, CText("[\\1]"));
    ASSERT_NE(engine, nullptr);
    CTextMatch match;
    ASSERT_EQ(engine->FindFirst(match, CText("x <@col 2> <@COL\n14 >"), 0), 0);
    engine->ReplaceAll(match);
    CText out;
    engine->GetSubjectText(out, 0);
    EXPECT_EQ(Str(out), "x [2] [14]");

    auto plain = services->CreateSearchEngine(CText("ab"), true, false, CText("-"));
    ASSERT_EQ(plain->FindFirst(match, CText("xAB"), 0), 0);
    plain->ReplaceAll(match);
    plain->GetSubjectText(out, 0);
    EXPECT_EQ(Str(out), "x-");

    // Messages leave the queue in the order they were posted, and TakeNext returns false once it
    // is empty.
    MessageQueue queue;
    services->PostMessage(queue, 2, -105, CText("note"), 9);
    services->PostMessage(queue, 3, -106, CText("second"), 10);
    MessageObject message;
    ASSERT_TRUE(queue.TakeNext(message));
    EXPECT_EQ(message.GetKind(), 2);
    EXPECT_EQ(message.GetCode(), -105);
    EXPECT_EQ(Str(message.GetText()), "note");
    EXPECT_EQ(message.GetContext(), 9u);
    ASSERT_TRUE(queue.TakeNext(message));
    EXPECT_EQ(message.GetCode(), -106);
    EXPECT_FALSE(queue.TakeNext(message));
}

}  // namespace
