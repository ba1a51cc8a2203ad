// @PUSH, @UNSHIFT, @POP, @SHIFT and @ARRAY through the real expansion and scope rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin_tags.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "support/page_harness.h"

namespace {

using corvane::test::ErrorList;
using corvane::test::PageHarness;
using corvane::test::Rows;

// A page run on a fresh harness with a local array "a" of rows {1}..{5} (one column) and a
// two-column array "b"; afterwards the page's text, errors and the two arrays.
struct StackCase {
    std::string page;
    std::string text;
    Rows a;
    Rows b;
    ErrorList errors;
};

TEST(StackTags, ChangeTheirArrays) {
    const Rows five = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    const Rows pair = {{"x", "y"}};
    // A failing tag here expands to nothing, and both arrays must keep their rows. A pushed value
    // has to match the width of the target: 6 is one cell and "b" has two columns, hence -615. A
    // nested @ARRAY contributes all its rows in their own order, also in front of the old ones.
    // NUM=-1 takes every row, and they are shown from first to last although @POP takes from the
    // end.
    const StackCase cases[] = {
        {"<@PUSH a 6>", "", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}}, pair, {}},
        {"<@UNSHIFT ARRAY=a VALUE=0>", "", {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}}, pair, {}},
        {"<@PUSH b 6>", "", five, pair, {{-615, "@PUSH"}}},
        {"<@PUSH a>", "", five, pair, {{-617, "@PUSH"}}},
        {"<@PUSH b <@ARRAY VALUE='p,q;r,s'>>", "", five, {{"x", "y"}, {"p", "q"}, {"r", "s"}}, {}},
        {"<@UNSHIFT b <@ARRAY VALUE='p,q'>>", "", five, {{"p", "q"}, {"x", "y"}}, {}},
        {"<@POP a>", "5", {{"1"}, {"2"}, {"3"}, {"4"}}, pair, {}},
        {"<@SHIFT a>", "1", {{"2"}, {"3"}, {"4"}, {"5"}}, pair, {}},
        {"<@SHIFT a NUM=2 APREFIX='' ASUFFIX='' RPREFIX='' RSUFFIX=';' CPREFIX='' CSUFFIX=''>",
         "1;2;",
         {{"3"}, {"4"}, {"5"}},
         pair,
         {}},
        {"<@POP a NUM=-1 APREFIX='' ASUFFIX='' RPREFIX='' RSUFFIX=';' CPREFIX='' CSUFFIX=''>",
         "1;2;3;4;5;",
         {},
         pair,
         {}},
        {"<@POP b>", "<TABLE><TR><TD>x</TD><TD>y</TD></TR></TABLE>", five, {}, {}},
        {"<@POP nosuch>", "", five, pair, {{-614, "@POP"}}},
        {"<@SHIFT x>", "", five, pair, {{-614, "@SHIFT"}}},
        {"<@PUSH x 1>", "", five, pair, {{-614, "@PUSH"}}},
        {"<@PUSH '' 1>", "", five, pair, {{-10, ""}}},
        // A reference to an array that is gone adds nothing.
        {"<@PUSH a '<@__REF name=gone userref=LOC@1>'>", "", five, pair, {{-614, "@PUSH"}}},
        {"<@UNSHIFT a '<@__REF name=gone userref=LOC@1>'>", "", five, pair, {{-614, "@UNSHIFT"}}},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        // These settings shape the row popped from "b". The single cell popped from "a" comes out
        // bare as "5", without any of them.
        page.SetConfig("APREFIX", "<TABLE>");
        page.SetConfig("ASUFFIX", "</TABLE>");
        page.SetConfig("RPREFIX", "<TR>");
        page.SetConfig("RSUFFIX", "</TR>");
        page.SetConfig("CPREFIX", "<TD>");
        page.SetConfig("CSUFFIX", "</TD>");
        // Set anew for each case, since the tags change the arrays in place.
        page.SetArray("local", "a", five);
        page.SetArray("local", "b", pair);
        page.SetVariable("local", "x", "scalar");
        EXPECT_EQ(page.Expand(c.page), c.text);
        EXPECT_EQ(page.Cells("local", "a"), c.a);
        EXPECT_EQ(page.Cells("local", "b"), c.b);
        EXPECT_EQ(page.Errors(), c.errors);
    }
}

TEST(StackTags, PushCreatesAMissingArray) {
    PageHarness page;
    // Both tags run in one expansion: the first creates the array and the second must find it, so
    // "zero" ends up in front of "one".
    EXPECT_EQ(page.Expand("<@PUSH ARRAY=s VALUE=one SCOPE=user><@UNSHIFT s zero SCOPE=user>"), "");
    EXPECT_EQ(page.Cells("user", "s"), (Rows{{"zero"}, {"one"}}));
    EXPECT_TRUE(page.Errors().empty());
}

TEST(StackTags, PopAsAValueHandsOutAReference) {
    PageHarness page;
    page.SetArray("local", "a", {{"1", "x"}, {"2", "y"}, {"3", "z"}});
    // Expanded as a value, the tag yields a reference to a new array instead of text. The rows
    // must be readable through it after they have left "a".
    const std::string reference = page.ExpandValue("<@SHIFT a NUM=2>");
    EXPECT_EQ(page.ReferencedCells(reference), (Rows{{"1", "x"}, {"2", "y"}}));
    EXPECT_EQ(page.Cells("local", "a"), (Rows{{"3", "z"}}));
    // NUM=0 takes nothing and keeps every row.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@POP a NUM=0>")), Rows{});
    EXPECT_EQ(page.Cells("local", "a"), (Rows{{"3", "z"}}));
}

TEST(StackTags, ExhaustingAnArrayRemovesItWithAWarning) {
    PageHarness page;
    page.SetLoggingLevel(1);
    page.SetArray("local", "a", {{"last"}});
    EXPECT_EQ(page.Expand("<@POP a>"), "last");
    // Taking the last row deletes the variable; no array with zero rows stays behind.
    EXPECT_FALSE(page.Exists("local", "a"));
    // The whole trace is compared, so the warning must be its only entry at this logging level.
    EXPECT_EQ(page.Trace(),
              std::vector<std::string>{"[Warning] @POP exhausted all rows in array."});
}

TEST(StackTags, TraceRecordsTheAssignmentAtLevelThree) {
    PageHarness page;
    page.SetLoggingLevel(3);
    page.Expand("<@PUSH q 1 SCOPE=local>");
    // Bound by reference, so the lookups further down see the entries that the direct calls add.
    const auto& trace = page.Request().GetAssignmentTrace();
    // Asserted because at() throws when the key is missing. The key is the scope and the name
    // joined by "$".
    ASSERT_EQ(trace.count(CText("local$q")), 1u);
    EXPECT_EQ(corvane::test::Str(trace.at(CText("local$q"))), "[Array]");

    // The passed text is not used when the name holds an array: the entry becomes the array's
    // size, 1x1 for the single pushed cell, and replaces the one the tag left.
    RecordAssignmentTrace(CText("local"), CText("q"), CText("ignored"), &page.Request());
    EXPECT_EQ(corvane::test::Str(trace.at(CText("local$q"))), "[Array:1x1]");
    page.SetVariable("local", "s", "text");
    // An empty scope leaves out the separator too, so the key is plain "s".
    RecordAssignmentTrace(CText(""), CText("s"), CText("text"), &page.Request());
    EXPECT_EQ(corvane::test::Str(trace.at(CText("s"))), "text");
}

TEST(StackTags, UnknownScopeNeedsCustomScopes) {
    // The same page runs with custom scopes off and on. When they are off, each tag reports -25
    // with the scope as written in the page, and no array appears under the refused name.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        PageHarness page;
        page.SetCustomScopes(on);
        page.Expand("<@PUSH a 1 SCOPE=USR@other><@PUSH c 1 SCOPE=mine>");
        if (on) {
            EXPECT_TRUE(page.Errors().empty());
            EXPECT_EQ(page.Cells("mine", "c"), (Rows{{"1"}}));
        } else {
            EXPECT_EQ(page.Errors(), (ErrorList{{-25, "USR@other"}, {-25, "mine"}}));
            EXPECT_FALSE(page.Exists("usr@other", "a"));
        }
    }
}

// --- @ARRAY ---

struct ArrayCase {
    std::string page;
    Rows cells;  // of the array the value reference names
    ErrorList errors;
};

TEST(ArrayConstructionTags, BuildArraysFromTheirAttributes) {
    // A closing row delimiter adds no empty row, so 'a,b;c,d;' is still 2x2. Rows of unequal
    // length, or a count that disagrees with ROWS or COLS, give -612. Delimiters may be several
    // characters long, but ';;' with ';' is refused since one contains the other. In the oversized
    // cases 100000 x 100000 is 10^10, which fits neither a 32-bit count nor, once cut to
    // 1410065408, looks wrong, and the 20-digit row count exceeds even 64 bits.
    const ArrayCase cases[] = {
        {"<@ARRAY VALUE='a,b;c,d'>", {{"a", "b"}, {"c", "d"}}, {}},
        {"<@ARRAY VALUE='a,b;c,d;'>", {{"a", "b"}, {"c", "d"}}, {}},
        {"<@ARRAY ROWS=2 COLS=3>", {{"", "", ""}, {"", "", ""}}, {}},
        {"<@ARRAY VALUE='a|b/c|d' RDELIM=/ CDELIM='|'>", {{"a", "b"}, {"c", "d"}}, {}},
        {"<@ARRAY VALUE='a::b;;c::d' RDELIM=';;' CDELIM='::' ROWS=2 COLS=2>",
         {{"a", "b"}, {"c", "d"}},
         {}},
        // An empty delimiter counts as not given.
        {"<@ARRAY VALUE='a,b;c,d' RDELIM='' CDELIM=''>", {{"a", "b"}, {"c", "d"}}, {}},
        {"<@ARRAY ROWS=0>", {}, {{-611, "0"}}},
        {"<@ARRAY ROWS=2 COLS=-4>", {}, {{-611, "-4"}}},
        {"<@ARRAY VALUE='a,b;c'>", {}, {{-612, "a,b;c"}}},
        {"<@ARRAY ROWS=1 COLS=2 VALUE='a,b,c'>", {}, {{-612, "a,b,c"}}},
        {"<@ARRAY ROWS=3 COLS=1 VALUE='a;b'>", {}, {{-612, "a;b"}}},
        {"<@ARRAY VALUE='a;;b' RDELIM=';;' CDELIM=';'>", {}, {{-613, "Row: ;; Column: ;"}}},
        // Dimensions past what one tag may make create nothing, whatever the page asks.
        {"<@ARRAY ROWS=100000 COLS=100000>", {}, {{-1, ""}}},
        {"<@ARRAY ROWS=99999999999999999999 COLS=2>", {}, {{-1, ""}}},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.page);
        PageHarness page;
        const std::string out = page.ExpandValue(c.page);
        EXPECT_EQ(page.Errors(), c.errors);
        // With an error the output is the tag's own text and not a reference, so there are no
        // cells to read.
        if (c.errors.empty()) {
            EXPECT_EQ(page.ReferencedCells(out), c.cells);
        } else {
            EXPECT_EQ(out, c.page);  // the tag stays
        }
    }
}

TEST(ArrayConstructionTags, DelimiterSettingsApplyOnlyWithoutAttributes) {
    PageHarness page;
    page.SetConfig("RDelim", "/");
    page.SetConfig("CDelim", "-");
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@ARRAY VALUE='a-b/c-d'>")),
              (Rows{{"a", "b"}, {"c", "d"}}));
    // The attribute wins over the "-" set above; with the setting, the value would stay the single
    // cell "a,b".
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@ARRAY VALUE='a,b' CDELIM=','>")),
              (Rows{{"a", "b"}}));
}

TEST(ArrayConstructionTags, DisplaysAndCopies) {
    PageHarness page;
    page.SetConfig("APREFIX", "[");
    page.SetConfig("ASUFFIX", "]");
    page.SetConfig("RPREFIX", "(");
    page.SetConfig("RSUFFIX", ")");
    page.SetConfig("CPREFIX", "");
    page.SetConfig("CSUFFIX", ";");
    // Every cell is followed by ";" and every row is wrapped in parentheses. The angle bracket
    // inside a cell is encoded for HTML.
    EXPECT_EQ(page.Expand("<@ARRAY VALUE='a,<b;c,d'>"), "[(a;&lt;b;)(c;d;)]");
    // When VALUE refers to an array, that array is taken as it is and ROWS=9 has no effect: the
    // result stays 1x2.
    EXPECT_EQ(page.ReferencedCells(page.ExpandValue("<@ARRAY VALUE=<@ARRAY VALUE='1,2'> ROWS=9>")),
              (Rows{{"1", "2"}}));
}

TEST(ArrayConstructionTags, BuildArrayFromTagStoresUnderTheNamedScope) {
    PageHarness page;
    CText text("<@ARRAY VALUE='x,y'>");
    CTagIterator tags(&text);
    // The iterator must stand on the tag before BuildArrayFromTag can read its attributes.
    ASSERT_TRUE(tags.Next());
    CText output;
    // The scope in front of "$" in the name takes precedence over the separate scope argument, so
    // the array lands in "user" and not in "local".
    EXPECT_TRUE(BuildArrayFromTag(false, &output, &tags, &page.Request(), CText("user$list"),
                                  CText("local"), nullptr));
    EXPECT_EQ(page.Errors(), ErrorList{});
    EXPECT_EQ(page.Cells("user", "list"), (Rows{{"x", "y"}}));
    EXPECT_FALSE(page.Exists("local", "list"));
    EXPECT_FALSE(BuildArrayFromTag(true, &output, &tags, &page.Request(), CText("l"),
                                   CText("local"), nullptr));
    EXPECT_FALSE(
        BuildArrayFromTag(false, &output, &tags, &page.Request(), CText("$"), CText(""), nullptr));
    // One output object serves all three calls, so neither the stored array nor the two refusals
    // may write to it.
    EXPECT_TRUE(output.IsEmpty());
}

}  // namespace
