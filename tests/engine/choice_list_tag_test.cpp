// @CHOICELIST through the real expansion; its markup read back with python3's html.parser.

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;
using corvane::test::TempFolder;

// One line per control element as a browser reads it: "option|value|selected|text" for an
// OPTION (value "-" when absent), "radio|value|checked|label" for an INPUT, "row" per TR and
// "cell" per TD.
const char* const kReader =
    "import html.parser,sys\n"
    "class P(html.parser.HTMLParser):\n"
    "  def __init__(s):\n"
    "    super().__init__(convert_charrefs=True); s.cur=None; s.out=[]\n"
    "  def handle_starttag(s,t,a):\n"
    "    d=dict(a)\n"
    "    if t=='option': s.cur=['option',d.get('value','-'),'selected' in d,'']\n"
    "    elif t=='input': s.cur=['radio',d.get('value'),'checked' in d,'']\n"
    "    elif t=='tr': s.out.append('row')\n"
    "    elif t=='td': s.out.append('cell')\n"
    "  def handle_data(s,x):\n"
    "    if s.cur is not None: s.cur[3]+=x.strip('\\n')\n"
    "  def handle_endtag(s,t):\n"
    "    if t in('option','td') and s.cur is not None:\n"
    "      s.out.append('|'.join(str(v) for v in s.cur)); s.cur=None\n"
    "p=P(); p.feed(open(sys.argv[1],encoding='latin-1').read()); print('\\n'.join(p.out))\n";

// Runs the reader script on the markup in a child process and returns what it prints, so tests
// compare parsed controls instead of raw HTML. A radio's label is the text gathered between its
// INPUT and the closing TD, which is why an empty grid cell leaves just "cell". print ends the
// output with a line break, so each expected string ends with one too. A failed run is recorded
// but does not stop the caller.
std::string ReadControls(const std::string& markup) {
    TempFolder folder;
    const std::string page = folder.Write("page.html", markup);
    const std::string script = folder.Write("reader.py", kReader);
    std::string out;
    EXPECT_EQ(corvane::test::RunCommand(
                  std::string(corvane::test::kPython) + " " + script + " " + page, &out),
              0);
    return out;
}

// The lists run row by row, so the 2x2 arrays give One, Two, Three and A&B <x>, paired with 1, 2,
// 3 and "q". The last pair holds markup characters and quotes on purpose: they come back unchanged
// only if the tag escapes them in both the text and the attribute.
void SetLists(PageHarness& page) {
    page.SetArray("local", "opts", {{"One", "Two"}, {"Three", "A&B <x>"}});
    page.SetArray("local", "vals", {{"1", "2"}, {"3", "\"q\""}});
    page.SetArray("local", "sel", {{"two"}, {"\"q\""}});
}

TEST(ChoiceListTag, SelectOptionsValuesAndSelectionsReadBackAsStored) {
    ASSERT_TRUE(corvane::test::HavePython());
    PageHarness page;
    SetLists(page);
    const std::string markup = page.Expand(
        "<@CHOICELIST NAME=pick OPTIONS=\"<@VAR opts>\" VALUES=\"<@VAR vals>\" "
        "SELECTED=\"<@VAR sel>\" ONCHANGE=go() CLASS=c>");
    EXPECT_TRUE(page.Errors().empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The options after it are left to the reader.
    EXPECT_EQ(
        markup.rfind("<SELECT NAME=pick  onChange=\"go(); return true;\" SIZE=1 CLASS=\"c\">\n", 0),
        0u)
        << markup;
    // Selections compare case-blind with the value or the option text as stored.
    EXPECT_EQ(ReadControls(markup),
              "option|1|False|One\noption|2|True|Two\noption|3|False|Three\n"
              "option|\"q\"|True|A&B <x>\n");
}

TEST(ChoiceListTag, RadioTableFillsTheGridByColumnsOrRows) {
    ASSERT_TRUE(corvane::test::HavePython());
    PageHarness page;
    page.SetArray("local", "six", {{"1", "2", "3", "4", "5", "6"}});
    page.SetArray("local", "four", {{"a", "b", "c", "d"}});
    page.SetArray("local", "labels", {{"A", "B", "C", "D"}});
    page.SetArray("local", "picks", {{"d"}, {"b"}, {"d"}});
    // Six options in three columns need two rows. By columns, the cell at row r and column c takes
    // option r + 2c, giving 1 3 5 over 2 4 6; by rows it takes 3r + c, giving 1 2 3 over 4 5 6. In
    // a radio table the submitted value comes from OPTIONS and the label from VALUES, the reverse
    // of a SELECT. The label prefix and suffix are tags the reader ignores, so they don't show in
    // the result.
    const struct {
        std::string page;
        std::string controls;
    } cases[] = {
        {"<@CHOICELIST OPTIONS=\"<@VAR six>\" TYPE=radio COLUMNS=3>",
         "row\ncell\nradio|1|False|1\ncell\nradio|3|False|3\ncell\nradio|5|False|5\n"
         "row\ncell\nradio|2|False|2\ncell\nradio|4|False|4\ncell\nradio|6|False|6\n"},
        {"<@CHOICELIST OPTIONS=\"<@VAR six>\" TYPE=radio COLUMNS=3 ORDER=rows>",
         "row\ncell\nradio|1|False|1\ncell\nradio|2|False|2\ncell\nradio|3|False|3\n"
         "row\ncell\nradio|4|False|4\ncell\nradio|5|False|5\ncell\nradio|6|False|6\n"},
        // Four options in three columns: the column order leaves cell 2 empty and puts d past
        // the fourth cell, where a selection still finds it; each entry checks one cell.
        {"<@CHOICELIST OPTIONS=\"<@VAR four>\" VALUES=\"<@VAR labels>\" SELECTED=\"<@VAR picks>\" "
         "TYPE=r COLUMNS=3 LABELPREFIX='<b>' LABELSUFFIX='</b>'>",
         "row\ncell\nradio|a|False|A\ncell\nradio|c|False|C\ncell\n"
         "row\ncell\nradio|b|True|B\ncell\nradio|d|True|D\ncell\n"},
        {"<@CHOICELIST OPTIONS=\"<@VAR four>\" TYPE=r ROWS=2 SELECTED=c>",
         "row\ncell\nradio|a|False|a\ncell\nradio|c|True|c\n"
         "row\ncell\nradio|b|False|b\ncell\nradio|d|False|d\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(ReadControls(page.Expand(c.page)), c.controls);
    }
    EXPECT_TRUE(page.Errors().empty());
}

TEST(ChoiceListTag, GridSizesOfZeroNonNumbersOrTooLargeAreBounded) {
    PageHarness page;
    page.SetArray("local", "three", {{"a", "b", "c"}});
    // The layout without any size is the reference: each size that is zero, negative or not a
    // number has to produce the same markup, character for character.
    const std::string oneColumn = page.Expand("<@CHOICELIST OPTIONS=\"<@VAR three>\" TYPE=r>");
    for (const char* size : {"COLUMNS=0", "COLUMNS=x", "ROWS=0", "ROWS=-4", "COLUMNS=0 ROWS=0"}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(
            page.Expand(std::string("<@CHOICELIST OPTIONS=\"<@VAR three>\" TYPE=r ") + size + ">"),
            oneColumn);
    }
    // Far more columns than options: one row of three, not a grid of four billion cells.
    EXPECT_EQ(page.Expand("<@CHOICELIST OPTIONS=\"<@VAR three>\" TYPE=r COLUMNS=4000000000"
                          " ORDER=rows>"),
              page.Expand("<@CHOICELIST OPTIONS=\"<@VAR three>\" TYPE=r COLUMNS=3 ORDER=rows>"));
    // This row count does not fit in 32 bits. Three options fill at most three rows, so the result
    // is again a single column.
    EXPECT_EQ(page.Expand("<@CHOICELIST OPTIONS=\"<@VAR three>\" TYPE=r ROWS=99999999999>"),
              oneColumn);
}

TEST(ChoiceListTag, AttributesAndErrors) {
    const auto lists = [](PageHarness& page) {
        page.SetArray("local", "o", {{"x"}, {"y"}});
        page.SetArray("local", "wide", {{"1", "2"}});
    };
    // A plain string for OPTIONS is no array and gives an empty control without an error.
    // SELECTEXTRAS is dropped when it repeats MULTIPLE in the same case, but lower-case "multiple"
    // is added. The size check compares shapes, not totals: o is 2x1 and wide is 1x2, two elements
    // each, and they are still refused. A tag that fails stays in the page with its inner tags
    // already expanded, hence "xy" and "12".
    const PageCase cases[] = {
        {.page = "<@CHOICELIST OPTIONS=plain>",
         .text = "<SELECT NAME=ChoiceList  SIZE=1>\n</SELECT>\n"},
        {.page = "<@CHOICELIST OPTIONS=plain TYPE=radio>", .text = "<TABLE >\n</TABLE>"},
        {.page = "<@CHOICELIST OPTIONS=plain MULTIPLE=Yes SELECTEXTRAS=MULTIPLE>",
         .text = "<SELECT NAME=ChoiceList  SIZE=1 MULTIPLE>\n</SELECT>\n"},
        {.page = "<@CHOICELIST OPTIONS=plain MULTIPLE=yes SELECTEXTRAS=multiple SIZE=4>",
         .text = "<SELECT NAME=ChoiceList  SIZE=4 MULTIPLE multiple>\n</SELECT>\n"},
        {.page = "<@CHOICELIST OPTIONS=\"<@VAR o>\" SELECTED=Y STYLE='a:b'>",
         .setup = lists,
         .text = "<SELECT NAME=ChoiceList  SIZE=1 STYLE=\"a:b\">\n<OPTION>x</OPTION>\n"
                 "<OPTION SELECTED>y</OPTION>\n</SELECT>\n"},
        // Without SELECTED nothing is selected, though every missing value is empty.
        {.page = "<@CHOICELIST OPTIONS=\"<@VAR o>\">",
         .setup = lists,
         .text = "<SELECT NAME=ChoiceList  SIZE=1>\n<OPTION>x</OPTION>\n<OPTION>y</OPTION>\n"
                 "</SELECT>\n"},
        {.page = "<@CHOICELIST NAME=n>",
         .text = "<@CHOICELIST NAME=n>",
         .errors = {{-1020, "Option values are not defined"}}},
        {.page = "<@CHOICELIST OPTIONS=\"<@VAR o>\" VALUES=\"<@VAR wide>\">",
         .setup = lists,
         .text = "<@CHOICELIST OPTIONS=\"xy\" VALUES=\"12\">",
         .errors = {{-611, "Option and Value Arrays do not have equal size "}}},
        // The line break after the tag goes with it.
        {.page = "<@CHOICELIST OPTIONS=plain>\r\nafter",
         .text = "<SELECT NAME=ChoiceList  SIZE=1>\n</SELECT>\nafter"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

TEST(ChoiceListTag, MarkupIsNotEntityEncodedUnlessEncodingAsks) {
    PageHarness page;
    CText text("<@CHOICELIST OPTIONS=plain>");
    // Encoding is switched on for the whole expansion here. If it reached the tag's own output,
    // the angle brackets would come back as entities and the page would show the markup as text.
    page.Request().ExpandMetaTags(&text, {.encodeHtml = true});
    EXPECT_EQ(corvane::test::Str(text), "<SELECT NAME=ChoiceList  SIZE=1>\n</SELECT>\n");
}

}  // namespace
