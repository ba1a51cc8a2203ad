/*
 * Checks how conditional tags are recognised in plain text, before anything is evaluated. A
 * CTagIterator is set on a text and asked for the next conditional tag, for a tag's arguments, or
 * for the first branch and the closer belonging to the block it starts in. The parameterised tests
 * run twice, with and without the vocabulary loaded, and must give the same answers both times.
 * The last test applies the same block search to the server's own default error page.
 */
#include "engine/conditional_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// Expected places are given as text and turned into offsets by the test, so a case can be changed
// without counting characters. The branch text must then occur first at the place that is meant.
struct BlockCase {
    const char* text;
    bool closed;
    const char* branch;  // the branch tag's text, or "" when the block has none
    const char* end;     // the closer's text (its last occurrence), or "" when not closed
};

// Each case runs with and without the vocabulary loaded: recognition needs only the tag ids.
class ConditionalBlocks : public ::testing::TestWithParam<bool> {
protected:
    // The vocabulary is fetched only for the effect of loading it; the result is not used.
    void SetUp() override {
        if (GetParam()) {
            ServerVocabulary();
        }
    }
    // Frees in both modes, so a NotLoaded run does not inherit a vocabulary from the test before
    // it.
    void TearDown() override { FreeServerVocabulary(); }
};

TEST_P(ConditionalBlocks, FindsTheFirstOuterBranchAndTheEnd) {
    // The cases cover the pairing rules. An @IF with a TRUE or FALSE attribute is complete in
    // itself and opens no nested block, so in the second case the @ELSE belongs to the outer @IF.
    // A closer need not match its opener: </@IFEQUAL> ends an @IF. @IFNOTEMPTY is not a
    // conditional tag, so the </@IF> after it ends the outer block.
    const BlockCase kCases[] = {
        {"<@IF EXPR=1>a<@IF EXPR=2>b<@ELSE>c</@IF>d<@ELSE IF>e</@IF>", true, "<@ELSE IF>",
         "</@IF>"},
        {"<@IF EXPR=a>x<@IF EXPR=a TRUE=x FALSE=y>z<@ELSE>w</@IF> tail", true, "<@ELSE>", "</@IF>"},
        {"<@IF EXPR=a>x<@IF EXPR=a false=y>z</@IF>", true, "", "</@IF>"},
        {"<@IF EXPR=a>a</@IFEQUAL>b</@IF>", true, "", "</@IFEQUAL>"},
        {"<@IFEQUAL a b>x<@ENDIF>", true, "", "<@ENDIF>"},
        {"<@IFEMPTY x>a<@ELSEIFEMPTY y>b<@ELSEIFEQUAL a b>c</@IF>", true, "<@ELSEIFEMPTY y>",
         "</@IF>"},
        {"<@IF x><@IFNOTEMPTY y>a<@ELSEIFNOTEMPTY>b</@IF>c<@ENDIF>", true, "", "</@IF>"},
        {"<@ifequal <@ERROR number2> 0>\n<@else>\nSecondary</@ifequal><p>", true, "<@else>",
         "</@ifequal>"},
        {"<@IF x>a<@ELSEIF y>b", false, "<@ELSEIF y>", ""},
        {"<@IF x>a<@IF y>b</@IF>", false, "", ""},
    };
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        CText block(c.text);
        CTagIterator tags(&block);
        tags.Restart();
        CText out1;
        CText out2;
        // 99 is a marker no case gives as a real result, so the checks below can tell an output
        // that was written from one left alone.
        uint32_t branchPosition = 99;
        uint32_t branchLength = 99;
        uint32_t endPosition = 99;
        uint32_t endLength = 99;
        EXPECT_EQ(tags.FindConditionalEnd(&out1, &out2, &branchPosition, &branchLength,
                                          &endPosition, &endLength),
                  c.closed);
        const std::string branch = c.branch;
        // A block without a branch is reported by length 0, so the length has to be tested before
        // the position is used.
        if (branch.empty()) {
            EXPECT_EQ(branchLength, 0u);
        } else {
            EXPECT_EQ(branchPosition, text.find(branch));
            EXPECT_EQ(branchLength, branch.size());
        }
        // For "<@IFEQUAL a b>x<@ENDIF>" the opener takes 14 characters and x one, so the end is at
        // 15 with length 8. Searching from the back is needed where a nested block has the same
        // closer.
        if (c.closed) {
            const std::string end = c.end;
            EXPECT_EQ(endPosition, text.rfind(end));
            EXPECT_EQ(endLength, end.size());
        } else {
            // Without a closer the end position is not written, even though a branch may already
            // have been found, as in "<@IF x>a<@ELSEIF y>b".
            EXPECT_EQ(endPosition, 99u);
        }
    }
}

TEST_P(ConditionalBlocks, NextConditionalTagSkipsOtherTagsAndReadsTwoPlaces) {
    CText text("<@VAR x> <@IFEQUAL 'a b' \"c\" 3> <@COL 1> <@else> @@y <@ENDIF>");
    CTagIterator tags(&text);
    CText out1;
    CText out2;
    // The @VAR tag is passed over. The third value, 3, has no output to go to and is dropped.
    EXPECT_EQ(tags.NextConditionalTag(&out1, &out2), kTag_IFEQUAL);
    EXPECT_EQ(Str(out1), "a b");
    EXPECT_EQ(Str(out2), "c");
    EXPECT_EQ(tags.NextConditionalTag(&out1, &out2), kTag_ELSE);
    EXPECT_TRUE(out1.IsEmpty());
    EXPECT_TRUE(out2.IsEmpty());
    EXPECT_EQ(tags.NextConditionalTag(&out1, &out2), kTag_ENDIF);
    EXPECT_EQ(tags.NextConditionalTag(&out1, &out2), 0);
}

TEST_P(ConditionalBlocks, FindTagArgumentsReadsThreePlaces) {
    CText text("<@X> <@COLUMN 'a' NUM=b c d> <@COL 1 2>");
    CTagIterator tags(&text);
    // Works in both directions: it goes in as a prefix matched without regard to case and comes
    // back as the full name of the tag found.
    CText prefix("@col");
    CText out1("x");
    CText out2("x");
    CText out3("keep");
    ASSERT_TRUE(tags.FindTagArguments(&prefix, &out1, &out2, &out3));
    EXPECT_EQ(Str(prefix), "@COLUMN");
    EXPECT_EQ(Str(out1), "a");
    EXPECT_EQ(Str(out2), "b");  // a named attribute at a place gives its value
    EXPECT_EQ(Str(out3), "c");

    // The prefix has to be set again because the first call replaced it with "@COLUMN", which
    // would not match the @COL tag that follows.
    out3 = "keep";
    prefix = "@col";
    ASSERT_TRUE(tags.FindTagArguments(&prefix, &out1, &out2, &out3));
    EXPECT_EQ(Str(prefix), "@COL");
    EXPECT_EQ(Str(out1), "1");
    EXPECT_EQ(Str(out2), "2");
    EXPECT_EQ(Str(out3), "keep");  // written only when the tag has a third attribute

    // On failure the prefix stays as it was, while the first two outputs are emptied.
    CText missing("@NOPE");
    EXPECT_FALSE(tags.FindTagArguments(&missing, &out1, &out2, &out3));
    EXPECT_EQ(Str(missing), "@NOPE");
    EXPECT_TRUE(out1.IsEmpty());
    EXPECT_TRUE(out2.IsEmpty());
}

TEST_P(ConditionalBlocks, NextTagArgumentsEmptiesItsOutputsAtTheEnd) {
    CText text("<@COL 3>");
    CTagIterator tags(&text);
    CText out1("x");
    CText out2("y");
    ASSERT_TRUE(tags.NextTagArguments(&out1, &out2));
    EXPECT_EQ(Str(out1), "3");
    EXPECT_TRUE(out2.IsEmpty());
    // Filled again because the first call emptied it; otherwise the check after the failing call
    // would prove nothing.
    out2 = "y";
    EXPECT_FALSE(tags.NextTagArguments(&out1, &out2));
    EXPECT_TRUE(out1.IsEmpty());
    EXPECT_TRUE(out2.IsEmpty());
}

TEST_P(ConditionalBlocks, RecognisesTheTenConditionalNames) {
    struct Name {
        const char* name;
        int32_t id;
    };
    // An id of 0 means the name is not a conditional one. Mixed case is accepted, but a longer
    // name such as @IFX is not taken for @IF.
    const Name kNames[] = {
        {"@IF", 23},           {"@ifequal", 24},      {"@IfEmpty", 25},   {"@ELSE", 26},
        {"/@IF", 27},          {"@ENDIF", 28},        {"/@IFEQUAL", 29},  {"@ELSEIF", 119},
        {"@ELSEIFEMPTY", 120}, {"@elseifequal", 121}, {"@IFNOTEMPTY", 0}, {"@ELSEIFNOTEMPTY", 0},
        {"/@IFEMPTY", 0},      {"@IFX", 0},
    };
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(ConditionalTagId(CText(n.name)), n.id);
    }
}

INSTANTIATE_TEST_SUITE_P(Vocabulary, ConditionalBlocks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Loaded" : "NotLoaded";
                         });

TEST(ConditionalBlocksOnServerText, TheDefaultErrorPageHasTwoClosedBlocks) {
    CText page(FindServerTextEntry(kServerTextHtml, 0));
    CTagIterator tags(&page);
    CText prefix("@ifequal");
    ASSERT_TRUE(tags.FindTagWithPrefix(&prefix));
    const uint32_t start = tags.GetPosition();
    // The copy starts at the tag itself, so the offsets found by the inner iterator count from the
    // block's start and not from the page's. That is why they are applied to `rest` below.
    CText block(page.GetString() + start);
    CTagIterator inner(&block);
    uint32_t branchPosition = 0;
    uint32_t branchLength = 0;
    uint32_t endPosition = 0;
    uint32_t endLength = 0;
    // Null is passed for the two argument outputs, which this test does not need.
    ASSERT_TRUE(inner.FindConditionalEnd(nullptr, nullptr, &branchPosition, &branchLength,
                                         &endPosition, &endLength));
    const std::string rest = block.GetString();
    EXPECT_EQ(rest.substr(branchPosition, branchLength), "<@else>");
    EXPECT_EQ(rest.substr(endPosition, endLength), "</@ifequal>");
}

}  // namespace
