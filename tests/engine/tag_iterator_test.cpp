/*
 * Checks the tag scanner by itself, with no tag handlers involved. Most tests give a short text to
 * a CTagIterator, step through it with Next() and compare the tokens, positions, attributes or
 * block content of the current tag. The iterator works on the caller's own text, so the tests that
 * edit or take a block look at both the result and what is left in that text. QuoteTagValue is
 * checked against fixed results and by reading its output back through the iterator. ParseMetaTag
 * is called directly on byte ranges, with arrays supplied by the test, to try byte values at many
 * offsets.
 */
#include "engine/tag_iterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vocabulary.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// A literal's bytes, NULs included.
template <size_t N>
std::string Literal(const char (&bytes)[N]) {
    // N counts the closing NUL of the literal, which is left off; NULs inside it stay.
    return std::string(bytes, N - 1);
}

CText Bytes(const std::string& bytes) {
    CText text;
    text.AssignBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return text;
}

std::vector<std::string> Tokens(const CTagIterator& tags) {
    std::vector<std::string> tokens;
    CText token;
    for (int32_t i = 0; i < tags.GetTokenCount(); ++i) {
        tags.GetToken(i, &token);
        tokens.push_back(Str(token));
    }
    return tokens;
}

std::vector<bool> NamedFlags(const CTagIterator& tags) {
    std::vector<bool> named;
    for (int32_t i = 0; i < tags.GetTokenCount(); ++i) {
        named.push_back(tags.IsNamedToken(i));
    }
    return named;
}

struct ParseCase {
    const char* text;
    uint32_t position;  // of the first tag
    // The first is the tag name: a closer keeps its slash, as in /@ROWS, and the short form gives
    // @VAR although the text does not contain it.
    std::vector<std::string> tokens;
    std::vector<bool> named;
    // Runs from the tag's first byte through its ">", with the blanks before it counted. For the
    // short form it is the two "@" and the reference.
    uint32_t length;
    bool shortForm;
};

TEST(TagIterator, SplitsTagsIntoTokens) {
    // The same mark works differently in the two forms. In <@X A=[1 ,2] B> the bracket hides the
    // blank and the token is A=[1 ,2]; in @@g[1, 2] the blank ends the reference, leaving "g[1,"
    // and a length of 2 + 4 = 6. Parentheses hide nothing, so <@X A=(1>2)> ends after 9 bytes.
    const ParseCase kCases[] = {
        {"<@VAR NAME='a b'>", 0, {"@VAR", "NAME='a b'"}, {false, true}, 17, false},
        {"<@IF EXPR=\"x > 1\">rest", 0, {"@IF", "EXPR=\"x > 1\""}, {false, true}, 18, false},
        {"x <@VAR NAME=<@ARG x>>", 2, {"@VAR", "NAME=<@ARG x>"}, {false, true}, 20, false},
        {"<@ROWS>", 0, {"@ROWS"}, {false}, 7, false},
        {"ab</@ROWS>", 2, {"/@ROWS"}, {false}, 8, false},
        // Blanks before the ">" belong to the tag, not to a token.
        {"<@X A=1   >", 0, {"@X", "A=1"}, {false, true}, 11, false},
        {"<@X\tA=1\nB>", 0, {"@X", "A=1", "B"}, {false, true, false}, 10, false},
        // Blanks inside brackets, quotes and nested tags do not split.
        {"<@X A=[1 ,2] B>", 0, {"@X", "A=[1 ,2]", "B"}, {false, true, false}, 15, false},
        {"<@X A='say \"hi\"' B>",
         0,
         {"@X", "A='say \"hi\"'", "B"},
         {false, true, false},
         19,
         false},
        {"<@X \"a b\" c>", 0, {"@X", "\"a b\"", "c"}, {false, false, false}, 12, false},
        {"<@X A=\"[\" B>", 0, {"@X", "A=\"[\"", "B"}, {false, true, false}, 12, false},
        {"<@X A=<@Y \"q>\"> B>", 0, {"@X", "A=<@Y \"q>\">", "B"}, {false, true, false}, 18, false},
        {"<@X A=<@Y q=1>>", 0, {"@X", "A=<@Y q=1>"}, {false, true}, 15, false},
        // An "=" inside a nested tag or brackets does not name the token.
        {"<@X <@Y q=1>>", 0, {"@X", "<@Y q=1>"}, {false, false}, 13, false},
        {"<@X g[a=1]>", 0, {"@X", "g[a=1]"}, {false, false}, 11, false},
        {"<@X g[1]=2>", 0, {"@X", "g[1]=2"}, {false, true}, 11, false},
        // The first top-level ">" ends the tag.
        {"<@X A=(1>2)>", 0, {"@X", "A=(1"}, {false, true}, 9, false},
        // "</" without "@" is no tag start.
        {"</b> <@A>", 5, {"@A"}, {false}, 4, false},
        // The short form.
        {"@@total more", 0, {"@VAR", "total"}, {false, false}, 7, true},
        {"(@@grid[2,3])", 1, {"@VAR", "grid[2,3]"}, {false, false}, 11, true},
        {"@@a.b", 0, {"@VAR", "a"}, {false, false}, 3, true},
        {"@@user$x_1<br>", 0, {"@VAR", "user$x_1"}, {false, false}, 10, true},
        {"@@x=5 y", 0, {"@VAR", "x=5"}, {false, true}, 5, true},
        {"@@g[1, 2]", 0, {"@VAR", "g[1,"}, {false, false}, 6, true},
        {"@@g['a b']", 0, {"@VAR", "g['a"}, {false, false}, 6, true},
        {"@@", 0, {"@VAR", ""}, {false, false}, 2, true},
    };
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        CTagIterator tags(&text);
        ASSERT_TRUE(tags.Next());
        EXPECT_EQ(tags.GetPosition(), c.position);
        EXPECT_EQ(tags.GetTagStart(), text.GetString() + c.position);
        EXPECT_EQ(Tokens(tags), c.tokens);
        EXPECT_EQ(NamedFlags(tags), c.named);
        EXPECT_EQ(tags.GetTagLength(), c.length);
        EXPECT_EQ(tags.IsShortForm(), c.shortForm);
        EXPECT_EQ(Str(tags.GetTagName()), c.tokens[0]);
    }
}

TEST(TagIterator, ShortFormReadsAsTheVarTag) {
    ServerVocabulary();
    CText text("@@x");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(tags.GetTagName(), *gTagNames[kTag_VAR]);
    FreeServerVocabulary();
}

TEST(TagIterator, RejectsMalformedTags) {
    const char* kTexts[] = {
        "<@CALC EXPR='1+",   // ends inside the tag
        "<@X A=<@Y B>",      // the nested tag's ">" is not the outer one
        "<@X A='it\"s' B>",  // the quotes never close
        "<@X ",              // no ">"
        "@x",                // one "@" is no tag
        "plain text",
    };
    for (const char* t : kTexts) {
        SCOPED_TRACE(t);
        CText text(t);
        CTagIterator tags(&text);
        EXPECT_FALSE(tags.Next());
        // The second call matters: after a refusal the iterator must not step over the bad tag and
        // find something inside it, such as <@Y B>.
        EXPECT_FALSE(tags.Next());
        EXPECT_TRUE(tags.GetTagName().IsEmpty());
    }
    CText empty;
    CTagIterator none(&empty);
    EXPECT_FALSE(none.Next());
}

// The open quote in the second tag swallows the rest of the text. The walk ends there and does not
// resume at <@B>, even though that looks like a whole tag.
TEST(TagIterator, AMalformedTagEndsTheWalk) {
    CText text("<@A> <@CALC EXPR='1+ <@B>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), "@A");
    EXPECT_FALSE(tags.Next());
}

std::string TagWithAttributes(int32_t attributes) {
    std::string tag = "<@X";
    for (int32_t i = 0; i < attributes; ++i) {
        tag += " a" + std::to_string(i);
    }
    return tag + ">";
}

// The name counts towards the limit: 31 attributes make 32 tokens and fit, 32 make 33. A tag over
// the limit is refused whole and not cut to 32 tokens.
TEST(TagIterator, AllowsAtMostThirtyTwoTokens) {
    CText fits(TagWithAttributes(31).c_str());
    CTagIterator fitting(&fits);
    ASSERT_TRUE(fitting.Next());
    EXPECT_EQ(fitting.GetTokenCount(), 32);

    CText over(TagWithAttributes(32).c_str());
    CTagIterator tooMany(&over);
    EXPECT_FALSE(tooMany.Next());
}

// After a tag the search goes on inside it, not behind it: the outer tag covers bytes 2 to 21, yet
// ARG at 13 comes next.
TEST(TagIterator, WalksTagsInTextOrderIncludingNestedOnes) {
    CText text("a <@VAR NAME=<@ARG x>> b </@ROWS> @@c <@IF>");
    CTagIterator tags(&text);
    std::vector<std::pair<std::string, uint32_t>> found;
    while (tags.Next()) {
        found.emplace_back(Str(tags.GetTagName()), tags.GetPosition());
    }
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"@VAR", 2}, {"@ARG", 13}, {"/@ROWS", 25}, {"@VAR", 34}, {"@IF", 38}};
    EXPECT_EQ(found, expected);
}

TEST(TagIterator, ResetSearchesFromThePositionItself) {
    CText text("<@A><@B>");
    CTagIterator tags(&text);
    tags.Reset(4);
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), "@B");
    tags.Restart();
    ASSERT_TRUE(tags.Next());
    EXPECT_EQ(Str(tags.GetTagName()), "@A");
    tags.Reset(8);
    EXPECT_FALSE(tags.Next());
}

TEST(TagIterator, FindsATagStartWhereverItLies) {
    // Starts on every offset across the scanner's sixteen-byte steps, in texts long enough and
    // too short for them; a search from one byte in never looks back before where it began.
    for (const std::string tag : {"</@A>", "<@A>", "@@a "}) {
        for (size_t at = 0; at < 40; ++at) {
            for (const size_t tail : {size_t{0}, size_t{24}}) {
                SCOPED_TRACE(tag + " at " + std::to_string(at) + ", tail " + std::to_string(tail));
                CText text(Bytes(std::string(at, 'x') + tag + std::string(tail, 'y') + "a@b"));
                CTagIterator tags(&text);
                ASSERT_TRUE(tags.Next());
                EXPECT_EQ(tags.GetPosition(), at);
                EXPECT_FALSE(tags.Next());
                tags.Reset(static_cast<uint32_t>(at + 1));
                EXPECT_FALSE(tags.Next());
            }
        }
    }
}

TEST(TagIterator, ReadsAttributesByPlaceAndByName) {
    struct Case {
        const char* tag;
        const char* name;
        // Place of the token, with the tag name at 0 and negative places counted from the end, so
        // -1 is the last. A bare attribute at that place is taken whatever name was asked for; a
        // named one counts if its name matches, and otherwise the search goes by name through the
        // tag. VALUE1=3 at place 1 is therefore passed over for VALUE=4.
        int32_t index;
        // Takes off one pair of equal quotes: 'a b' gives a b, but 'a'b"c" starts and ends with
        // different marks and stays.
        bool unquote;
        bool found;
        const char* value;
    };
    const Case kCases[] = {
        {"<@X A=1 VALUE=2>", "VALUE", -1, false, true, "2"},
        {"<@X A=1 VALUE=2>", "VALUE", 0, false, true, "2"},
        {"<@X A=1 VALUE=2>", "value", 0, false, true, "2"},
        {"<@X A=1 VALUE=2>", "A", 2, false, true, "1"},      // wrong place: by name
        {"<@X A=1 VALUE=2>", "VALUE", 1, false, true, "2"},  // wrong place: by name
        {"<@X A=1 VALUE=2>", "", 1, false, true, "1"},       // place, no name: after "="
        {"<@X A=1 VALUE=2>", "", 0, false, false, ""},
        {"<@X A=1 VALUE=2>", "B", 0, false, false, ""},
        {"<@X A=1 VALUE=2>", "A", 5, false, true, "1"},   // out of range: by name
        {"<@X A=1 VALUE=2>", "A", -5, false, true, "1"},  // before the first: by name
        {"<@X A=1 VALUE=2>", "", 3, false, false, ""},
        {"<@X 5>", "VALUE", 1, false, true, "5"},  // a positional token is taken whole
        {"<@X 5>", "VALUE", 0, false, false, ""},
        {"<@X 5>", "VALUE", -1, false, true, "5"},
        {"<@X VALUE1=3 VALUE=4>", "VALUE", 0, false, true, "4"},
        {"<@X VALUE1=3 VALUE=4>", "VALUE", 1, false, true, "4"},
        {"<@X A=>", "A", 0, false, true, ""},
        {"<@VAR NAME='a b'>", "NAME", 0, true, true, "a b"},
        {"<@VAR NAME='a b'>", "NAME", 0, false, true, "'a b'"},
        {"<@X A='a'b\"c\">", "A", 0, true, true, "'a'b\"c\""},  // unequal quotes stay
        {"<@X 'q r'>", "", 1, true, true, "q r"},
        {"<@X A=x=y>", "", 1, false, true, "x=y"},
        {"@@total", "", 1, false, true, "total"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.tag) + " / " + c.name + " / " + std::to_string(c.index));
        CText text(c.tag);
        CTagIterator tags(&text);
        ASSERT_TRUE(tags.Next());
        // Filled beforehand, so that a failed lookup is seen to leave the output alone; an
        // attribute that is present but empty, as in A=, does overwrite it and counts as found.
        CText out("untouched");
        EXPECT_EQ(tags.GetAttribute(CText(c.name), c.index, &out, c.unquote), c.found);
        EXPECT_EQ(Str(out), c.found ? c.value : "untouched");
    }
}

TEST(TagIterator, GivesRawTokensWithIndexesFromTheEnd) {
    CText text("<@X A='1' b>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    CText token("untouched");
    EXPECT_TRUE(tags.GetToken(-1, &token));
    EXPECT_EQ(Str(token), "b");
    EXPECT_TRUE(tags.GetToken(1, &token));
    EXPECT_EQ(Str(token), "A='1'");
    EXPECT_TRUE(tags.IsNamedToken(-2));
    EXPECT_FALSE(tags.IsNamedToken(-1));
    // With three tokens the valid places run from -3 to 2, so 3 and -4 lie just outside. A refused
    // call leaves the output as the last good one set it.
    EXPECT_FALSE(tags.GetToken(3, &token));
    EXPECT_FALSE(tags.GetToken(-4, &token));
    EXPECT_FALSE(tags.IsNamedToken(3));
    EXPECT_EQ(Str(token), "A='1'");
}

TEST(TagIterator, FindsTagsByNameAndByPrefix) {
    CText text("<@COLUMN 1> <@col 2> <@COL 3>");
    CTagIterator tags(&text);
    // Matches the whole name without regard to case: COLUMN at 0 merely begins with COL and is
    // passed over, so the tag at 12 is the first hit.
    ASSERT_TRUE(tags.FindTag(CText("@COL")));
    EXPECT_EQ(tags.GetPosition(), 12u);

    tags.Restart();
    // Both input and output: the full name of the tag found, in the text's spelling, replaces the
    // prefix.
    CText prefix("@col");
    ASSERT_TRUE(tags.FindTagWithPrefix(&prefix));
    EXPECT_EQ(Str(prefix), "@COLUMN");
    EXPECT_EQ(tags.GetPosition(), 0u);

    // A prefix longer than every tag name matches nothing and stays as it was.
    CText shortText("<@COL 1>");
    CTagIterator shortTags(&shortText);
    CText longer("@COLUMN");
    EXPECT_FALSE(shortTags.FindTagWithPrefix(&longer));
    EXPECT_EQ(Str(longer), "@COLUMN");
    // Both searches move forward and do not wrap. The failed one used up the text, so COL is not
    // found without a Restart.
    EXPECT_FALSE(shortTags.FindTag(CText("@COL")));

    // A NUL in a name is one more byte to compare, not its end.
    CText nulText = Bytes(Literal("<@a\0b 1> <@A\0C 2>"));
    CTagIterator nulTags(&nulText);
    CText nulPrefix = Bytes(Literal("@a\0c"));
    ASSERT_TRUE(nulTags.FindTagWithPrefix(&nulPrefix));
    EXPECT_EQ(nulTags.GetPosition(), 9u);
    EXPECT_EQ(Str(nulPrefix), Literal("@A\0C"));
}

TEST(TagIterator, TakesBlockContentUpToTheMatchingCloser) {
    struct Case {
        const char* text;
        // Leaves out one line break right after the opener; a second one stays. The break after
        // the opener remains in the text, while the one after the closer is removed from it.
        const char* content;
        const char* textAfter;  // the whole text once the block was taken
        // Covers opener, content and closer once the block is taken, so a handler's output can
        // replace the whole block. For the row with CR LF before abc that is 7 + 2 + 3 + 8 = 20.
        uint32_t tagLength;
    };
    // Longer names are not treated alike. ROWSX is plain content, so the first closer ends the
    // block; ROWS2 counts as a nested opener and takes the first closer for itself, so the block
    // runs to the second.
    const Case kCases[] = {
        {"<@ROWS><@ROWS>a</@ROWS>b</@ROWS>", "<@ROWS>a</@ROWS>b",
         "<@ROWS><@ROWS>a</@ROWS>b</@ROWS>", 32},
        {"<@ROWS>x<@ROWSX>y</@ROWS>z", "x<@ROWSX>y", "<@ROWS>x<@ROWSX>y</@ROWS>z", 25},
        {"<@ROWS>x<@ROWS2>y</@ROWS>z</@ROWS>", "x<@ROWS2>y</@ROWS>z",
         "<@ROWS>x<@ROWS2>y</@ROWS>z</@ROWS>", 34},
        {"<@ROWS>\r\nabc</@ROWS>\r\nrest", "abc", "<@ROWS>\r\nabc</@ROWS>rest", 20},
        {"<@ROWS>\nabc</@rows >\nrest", "abc", "<@ROWS>\nabc</@rows >rest", 20},
        {"<@ROWS>\n\nabc</@ROWS>", "\nabc", "<@ROWS>\n\nabc</@ROWS>", 20},
        {"<@ROWS NAME=x></@ROWS>", "", "<@ROWS NAME=x></@ROWS>", 22},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        CTagIterator tags(&text);
        ASSERT_TRUE(tags.Next());
        CText content("untouched");
        ASSERT_TRUE(tags.GetBlockContent(&content));
        EXPECT_EQ(Str(content), c.content);
        EXPECT_EQ(Str(text), c.textAfter);
        EXPECT_EQ(tags.GetTagLength(), c.tagLength);
    }

    // A closer whose name differs only after a NUL is content.
    CText nulText = Bytes(Literal("<@R\0A>x</@R\0B>y</@r\0a>"));
    CTagIterator nulTags(&nulText);
    ASSERT_TRUE(nulTags.Next());
    CText nulContent;
    ASSERT_TRUE(nulTags.GetBlockContent(&nulContent));
    EXPECT_EQ(Str(nulContent), Literal("x</@R\0B>y"));

    // The opening tag's attributes stay readable.
    CText text("<@ROWS NAME=x>a</@ROWS>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    CText content;
    ASSERT_TRUE(tags.GetBlockContent(&content));
    CText name;
    EXPECT_TRUE(tags.GetAttribute("NAME", 0, &name, true));
    EXPECT_EQ(Str(name), "x");
}

TEST(TagIterator, AnUnclosedBlockChangesNothing) {
    // In the first text the inner opener uses up the one closer; in the last the closer lacks its
    // ">" and does not count.
    const char* kTexts[] = {"<@ROWS>a<@ROWS>b</@ROWS>", "<@ROWS>a", "<@ROWS>", "<@ROWS>a</@ROWS"};
    for (const char* t : kTexts) {
        SCOPED_TRACE(t);
        CText text(t);
        CTagIterator tags(&text);
        ASSERT_TRUE(tags.Next());
        // Saved before the attempt, because a block that is found lengthens the tag. A failed
        // attempt must leave content, text and length alone, so that the opener can still be
        // treated as a tag by itself.
        const uint32_t length = tags.GetTagLength();
        CText content("untouched");
        EXPECT_FALSE(tags.GetBlockContent(&content));
        EXPECT_EQ(Str(content), "untouched");
        EXPECT_EQ(Str(text), t);
        EXPECT_EQ(tags.GetTagLength(), length);
    }
}

TEST(TagIterator, EditsTheTextAroundTheTag) {
    CText text("a<@EXIT>b <@X>");
    CTagIterator tags(&text);
    ASSERT_TRUE(tags.Next());
    // The 7 is the length of <@EXIT>, not of the six bytes cut off. The tokens are gone
    // afterwards, so attributes must be read before this call.
    EXPECT_EQ(tags.TruncateAfterTag(), 7u);
    EXPECT_EQ(Str(text), "a<@EXIT>");
    EXPECT_EQ(tags.GetTokenCount(), 0);
    EXPECT_FALSE(tags.Next());

    CText sent("abc<@X>def<@Y>");
    CTagIterator loop(&sent);
    ASSERT_TRUE(loop.Next());
    // Drops abc and moves the current tag to position 0. The iterator adjusts itself, so the walk
    // goes on with Y and does not find X a second time.
    loop.DiscardBefore();
    EXPECT_EQ(Str(sent), "<@X>def<@Y>");
    EXPECT_EQ(loop.GetPosition(), 0u);
    EXPECT_EQ(loop.GetTagStart(), sent.GetString());
    ASSERT_TRUE(loop.Next());
    EXPECT_EQ(Str(loop.GetTagName()), "@Y");

    struct Case {
        const char* before;
        const char* after;
    };
    // At most one line break goes, and CR LF counts as one: after two LF or two CR, the second
    // stays.
    const Case kBreaks[] = {{"<@X>\r\nY", "<@X>Y"},   {"<@X>\nY", "<@X>Y"},
                            {"<@X>\n\nY", "<@X>\nY"}, {"<@X>\r\rY", "<@X>\rY"},
                            {"<@X>Y", "<@X>Y"},       {"<@X>\r", "<@X>"}};
    for (const Case& c : kBreaks) {
        SCOPED_TRACE(c.before);
        CText t(c.before);
        CTagIterator it(&t);
        ASSERT_TRUE(it.Next());
        it.RemoveLineBreakAfterTag();
        EXPECT_EQ(Str(t), c.after);
    }
}

TEST(QuoteTagValue, QuotesForTheScanner) {
    struct Case {
        const char* text;
        const char* quoted;
    };
    // A pair of equal quotes round the whole text is taken off before the new ones go on. In a
    // text without tags, quotes left inside become SQ or DQ tags, so they cannot end the value
    // early.
    const Case kCases[] = {
        {"", "''"},
        {"it's", "'it<@SQ>s'"},
        {"\"x\"", "'x'"},
        {"say \"hi\"", "'say <@DQ>hi<@DQ>'"},
        {"''", "''"},
        {"plain", "'plain'"},
        {"<@VAR x> it's", "'<@VAR x> it's'"},  // a text with tags keeps its quotes
        {"a @@b 'c'", "'a @@b 'c''"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        QuoteTagValue(&text);
        EXPECT_EQ(Str(text), c.quoted);
    }
}

TEST(QuoteTagValue, TheScannerReadsTheValueBack) {
    // None of these is enclosed in a pair of equal quotes, which QuoteTagValue would remove and
    // the round trip could not restore.
    const char* kValues[] = {"a b",       "it's", "say \"hi\" > 1", "x=1 [2]", "'both' \"kinds\"",
                             "trailing '"};
    for (const char* value : kValues) {
        SCOPED_TRACE(value);
        CText quoted(value);
        QuoteTagValue(&quoted);
        CText text("<@X V=");
        text.AppendText(quoted);
        // W stands behind the value to prove where it ended: a quote or ">" slipping out of V
        // would end the tag early or hide W.
        text.AppendString(" W=1>");
        CTagIterator tags(&text);
        ASSERT_TRUE(tags.Next());
        CText read;
        ASSERT_TRUE(tags.GetAttribute("V", 0, &read, true));
        // The iterator does not expand tags, so the quote tags are turned back by hand before
        // comparing.
        read.ReplaceAllExact("<@SQ>", "'");
        read.ReplaceAllExact("<@DQ>", "\"");
        EXPECT_EQ(Str(read), value);
        CText w;
        EXPECT_TRUE(tags.GetAttribute("W", 0, &w, true));
        EXPECT_EQ(Str(w), "1");
    }
}

TEST(ParseMetaTag, ReadsEveryByteAlikeWhereverItStands) {
    // One byte of each value inside a token, on every place of the scanner's sixteen-byte steps,
    // with the text ending at the tag and running on well past it.
    const std::string blanks = " \t\n\v\f\r";
    for (int value = 1; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // The byte under test sits at offset 5 + lead, so the 20 leads cover offsets 5 to 24 and
        // with them every place in a sixteen-byte step.
        for (size_t lead = 0; lead < 20; ++lead) {
            // The a keeps the part before the byte from being empty, so with lead 0 a blank still
            // ends a token and "=" still has a name before it.
            const std::string first = std::string(lead, 'x') + "a";
            const std::string tag = "<@T " + first + c + "b>";
            std::vector<std::string> tokens;
            bool named = false;
            bool parses = true;
            if (blanks.find(c) != std::string::npos) {
                tokens = {"@T", first, "b"};
            } else if (c == '\'' || c == '"' || c == '[') {
                parses = false;  // the quote or bracket hides the ">"
            } else if (c == '>') {
                tokens = {"@T", first};
            } else {
                tokens = {"@T", first + c + "b"};
                named = c == '=';
            }
            for (const size_t tail : {size_t{0}, size_t{40}}) {
                SCOPED_TRACE("byte " + std::to_string(value) + ", lead " + std::to_string(lead) +
                             ", tail " + std::to_string(tail));
                const std::string text = tag + std::string(tail, 'p');
                const char* starts[kMaxTagTokens];
                bool namedFlags[kMaxTagTokens];
                uint32_t lengths[kMaxTagTokens];
                int32_t count = 0;
                uint32_t length = 0;
                const bool parsed =
                    ParseMetaTag(text.data(), text.data() + text.size(), kMaxTagTokens, &count,
                                 starts, namedFlags, lengths, &length);
                ASSERT_EQ(parsed, parses);
                if (!parses) {
                    continue;
                }
                std::vector<std::string> found;
                for (int32_t k = 0; k < count; ++k) {
                    found.emplace_back(starts[k], lengths[k]);
                }
                EXPECT_EQ(found, tokens);
                EXPECT_EQ(namedFlags[1], named);
                // A ">" under test ends the tag early and leaves the last two bytes outside it:
                // <@T a>b> has 8 bytes and the tag 6.
                EXPECT_EQ(length, c == '>' ? tag.size() - 2 : tag.size());
            }
        }
    }
}

TEST(ParseMetaTag, ReadsEveryByteOfAShortFormAlikeWhereverItStands) {
    // The same for "@@" references: the reference's characters are passed sixteen at a time.
    for (int value = 1; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // Bytes from 128 up lie outside these ranges whether char is signed or not, so a letter
        // beyond ASCII ends the reference.
        const bool referenceChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                   (c >= '0' && c <= '9') || c == '_' || c == '$';
        for (size_t lead = 0; lead < 20; ++lead) {
            const std::string first = std::string(lead, 'x');
            for (const size_t tail : {size_t{0}, size_t{40}}) {
                SCOPED_TRACE("byte " + std::to_string(value) + ", lead " + std::to_string(lead) +
                             ", tail " + std::to_string(tail));
                const std::string after = "b" + std::string(tail, '.');
                const std::string text = "@@" + first + c + after;
                std::string reference = first;  // a blank or another mark ends it
                if (c == '[') {
                    reference += c + after;  // up to a blank, whatever comes
                } else if (c == '=') {
                    reference += "=b";
                } else if (referenceChar) {
                    reference += c + std::string("b");
                }
                const char* starts[kMaxTagTokens];
                bool named[kMaxTagTokens];
                uint32_t lengths[kMaxTagTokens];
                int32_t count = 0;
                uint32_t length = 0;
                bool shortForm = false;
                ASSERT_TRUE(ParseMetaTag(text.data(), text.data() + text.size(), kMaxTagTokens,
                                         &count, starts, named, lengths, &length, &shortForm));
                EXPECT_TRUE(shortForm);
                ASSERT_EQ(count, 2);
                EXPECT_EQ(std::string(starts[1], lengths[1]), reference);
                EXPECT_EQ(named[1], c == '=');
                EXPECT_EQ(length, reference.size() + 2);
            }
        }
    }
}

TEST(ParseMetaTag, RefusesTextsThatAreNoTag) {
    const char* starts[kMaxTagTokens];
    bool named[kMaxTagTokens];
    uint32_t lengths[kMaxTagTokens];
    // Starts from a value that is no count, and shortForm from true, so the checks below prove
    // that both were written.
    int32_t count = -1;
    uint32_t length = 0;
    bool shortForm = true;
    const char text[] = "<@A B> tail";
    // The 11 leaves out the array's closing NUL. The parser stops at the tag's ">" and reports 6,
    // not the size of the text.
    ASSERT_TRUE(ParseMetaTag(text, text + 11, kMaxTagTokens, &count, starts, named, lengths,
                             &length, &shortForm));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(length, 6u);
    EXPECT_FALSE(shortForm);
    // The limit counts the name: two tokens do not fit in one.
    EXPECT_FALSE(ParseMetaTag(text, text + 11, 1, &count, starts, named, lengths, &length));
    // The end of the text comes before the ">".
    EXPECT_FALSE(
        ParseMetaTag(text, text + 5, kMaxTagTokens, &count, starts, named, lengths, &length));
    // The parser does not search: the tag must start at the first byte it is given, and here it
    // starts one byte later.
    const char other[] = "x<@A>";
    EXPECT_FALSE(
        ParseMetaTag(other, other + 5, kMaxTagTokens, &count, starts, named, lengths, &length));
}

}  // namespace
