/*
 * Runs the selection commands over tables of cases. A selection is coloured by the real colourer,
 * and text and class bytes go to FormatSelection together; the tests then compare the new text,
 * the narrowed range and the reselect flag. Another test maps menu ids to commands, and the last
 * one hands the built lists and tables to Python to see that they parse back into the selected
 * lines and cells. Lines within a selection are separated by carriage returns.
 */
#include "studio/texteditor/core/format_selection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "studio/texteditor/core/syntax_colorizer.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tools.h"
#include "tests/support/source_folder.h"
#include "tests/support/text_string.h"

namespace {

using corvane::test::kPython;
using corvane::test::Quoted;
using corvane::test::RepositoryFolder;
using corvane::test::RunCommand;
using corvane::test::Visible;

// The class bytes the real colourer gives the text, with the shipped tag names.
std::string ClassesOf(const std::string& text) {
    // Built on the first call and kept for the rest of the run, so html.ini is read once however
    // many cases there are.
    static CSyntaxColorizer* colorizer = [] {
        auto* made = new CSyntaxColorizer(nullptr);
        made->LoadKeywords(RepositoryFolder() + "/studio/texteditor/core/html.ini");
        return made;
    }();
    // One class byte per character. The result is built from the iterator range, not from a C
    // string, so a zero class byte does not cut it short and its length stays that of the text.
    std::vector<uint8_t> classes(text.size());
    colorizer->ClassifyText(text.data(), static_cast<int32_t>(text.size()), classes.data());
    return std::string(classes.begin(), classes.end());
}

// With replace false, text is compared with the part of selected between from and to, and the
// result's own text is not looked at.
struct FormatCase {
    FormatCommand command;
    const char* selected;
    bool replace;
    const char* text;  // the new text, or the narrowed part when nothing is replaced
};

TEST(FormatSelectionTest, NewTextOfEachCommand) {
    using enum FormatCommand;
    // Among the rules held here: a final return adds no list item or table row, so "one\rtwo\r"
    // gives two items, while an empty selection still gives one empty item or cell. Short table
    // rows are padded to the widest, so "a\tb\rc" gets an empty second cell. Toggling swaps the
    // two straight quotes and leaves curly ones and the backtick alone. Case changes cover
    // accented bytes too, with \xFF and \x9F as a pair.
    const FormatCase kCases[] = {
        {kUpperCase, "Mixed case \xE9t\xE9 \xFF", true, "MIXED CASE \xC9T\xC9 \x9F"},
        {kLowerCase, "MIXED \xC9T\xC9 \x9F", true, "mixed \xE9t\xE9 \xFF"},
        {kCapitalize, "hello world.foo,bar", true, "Hello World.Foo,Bar"},
        {kCapitalize, "a\rb", true, "A\rb"},
        {kCapitalize, "  \tHELLO>  there", true, "  \tHello>  There"},
        {kToggleQuotes, "\"a'\"", true, "'a\"'"},
        {kToggleQuotes, "x\x93y\x94z`", true, "x\x93y\x94z`"},
        {kOrderedList, "one\rtwo\r", true, "<ol>\r\t<li>one</li>\r\t<li>two</li>\r</ol>"},
        {kOrderedList, "", true, "<ol>\r\t<li></li>\r</ol>"},
        {kUnorderedList, "a\rb", true, "<ul>\r\t<li>a</li>\r\t<li>b</li>\r</ul>"},
        {kTable, "a\tb\rc", true,
         "<table>\r\t<tr>\r\t\t<td>a</td>\r\t\t<td>b</td>\r\t</tr>\r\t<tr>\r\t\t<td>c</td>\r"
         "\t\t<td></td>\r\t</tr>\r</table>"},
        {kTable, "", true, "<table>\r\t<tr>\r\t\t<td></td>\r\t</tr>\r</table>"},
        {kTable, "a\r", true, "<table>\r\t<tr>\r\t\t<td>a</td>\r\t</tr>\r</table>"},
        {kLineBreaks, "a\rb", true, "a<br>\rb<br>"},
        {kLineBreaks, "", true, "<br>"},
        {kCommentOut, "x\r", true, "<@COMMENT>x</@COMMENT>"},
        {kRemoveTags, "<b>bold</b> text <!-- note -->", true, "bold text  note "},
        {kRemoveTags, " \r<i>x</i><!-- open", true, "x<!-- open"},
        {kRemoveTags, "", true, ""},
        {kRemoveOutmostTag, "  <B>x</b>  ", true, "x"},
        {kRemoveOutmostTag, "<!--x-->", true, "x"},
        {kRemoveOutmostTag, "<table border=1><tr><td>c</td></tr></TABLE>", true,
         "<tr><td>c</td></tr>"},
        {kRemoveOutmostTag, "<a>x</b>", false, "<a>x</b>"},
        {kRemoveOutmostTag, " <b>x ", false, "<b>x"},
        {kRemoveOutmostTag, "plain words", false, "plain words"},
        {kRemoveOutmostTag, "<b>", false, "<b>"},
    };
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(Visible(c.selected));
        const std::string selected = c.selected;
        // The class bytes must come from the very string that is passed, as they are matched to it
        // by position.
        const FormatSelectionResult result =
            FormatSelection(c.command, selected, ClassesOf(selected));
        // EXPECT and not ASSERT, so one wrong case does not hide the rest of the table.
        EXPECT_EQ(result.replace, c.replace);
        if (c.replace)
            EXPECT_EQ(Visible(result.text), Visible(c.text));
        else
            EXPECT_EQ(Visible(selected.substr(static_cast<size_t>(result.from),
                                              static_cast<size_t>(result.to - result.from))),
                      Visible(c.text));
    }
}

TEST(FormatSelectionTest, NarrowedPartAndSelectionAfterwards) {
    // Offsets count from the start of the selection, with to one past the last character. In the
    // tag-removal case three white-space characters lead and "<b>x</b>" is eight long, which gives
    // 3 to 11; the space, \v and \f after it are dropped. A selection of three spaces narrows to
    // the empty range 3 to 3. The case and quote commands keep the whole range and ask for
    // reselection; the others here do not.
    const struct {
        FormatCommand command;
        const char* selected;
        int32_t from;
        int32_t to;
        bool reselect;
    } kCases[] = {
        {FormatCommand::kUpperCase, " ab ", 0, 4, true},
        {FormatCommand::kToggleQuotes, "'x'", 0, 3, true},
        {FormatCommand::kOrderedList, " ab ", 0, 4, false},
        {FormatCommand::kRemoveTags, "\r\n\t<b>x</b> \v\f", 3, 11, false},
        {FormatCommand::kRemoveOutmostTag, "  <a>x</b>  ", 2, 10, false},
        {FormatCommand::kRemoveOutmostTag, "   ", 3, 3, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Visible(c.selected));
        const FormatSelectionResult result =
            FormatSelection(c.command, c.selected, ClassesOf(c.selected));
        EXPECT_EQ(result.from, c.from);
        EXPECT_EQ(result.to, c.to);
        EXPECT_EQ(result.reselect, c.reselect);
    }
}

TEST(FormatSelectionTest, CommandIdsNameTheElevenCommands) {
    const struct {
        unsigned id;
        FormatCommand command;
    } kIds[] = {
        {33241, FormatCommand::kUpperCase},      {33242, FormatCommand::kLowerCase},
        {33243, FormatCommand::kCapitalize},     {33245, FormatCommand::kToggleQuotes},
        {33117, FormatCommand::kOrderedList},    {33118, FormatCommand::kUnorderedList},
        {33119, FormatCommand::kTable},          {33084, FormatCommand::kLineBreaks},
        {885, FormatCommand::kRemoveTags},       {33120, FormatCommand::kRemoveOutmostTag},
        {33086, FormatCommand::kCommentOut},
    };
    for (const auto& entry : kIds) {
        // Reset for every id, so a value left by the entry before cannot pass for an answer. For
        // kUpperCase itself the start value equals the expected one, and only the returned true
        // tells.
        FormatCommand command = FormatCommand::kUpperCase;
        EXPECT_TRUE(FormatCommandFromId(entry.id, &command)) << entry.id;
        EXPECT_EQ(command, entry.command) << entry.id;
    }
    // 33244 lies in the gap between two known ids. A refused id must return false and leave the
    // caller's command as it was.
    FormatCommand unchanged = FormatCommand::kTable;
    EXPECT_FALSE(FormatCommandFromId(33244, &unchanged));
    EXPECT_EQ(unchanged, FormatCommand::kTable);
}

// Python's html.parser reads the lists and tables the commands build: one item per selected
// line, one row per line with as many cells as the widest line, every cell's text in its place.
const char kReadBack[] = R"PY(
import sys, html.parser as hp
text = open(sys.argv[1], 'rb').read().decode('latin-1')
rows, cell, depth = [], None, []
class Reader(hp.HTMLParser):
    def handle_starttag(self, tag, attrs):
        global cell
        depth.append(tag)
        if tag == 'tr':
            rows.append([])
        elif tag in ('td', 'li'):
            cell = ''
    def handle_endtag(self, tag):
        global cell
        assert depth and depth[-1] == tag, (depth, tag)
        depth.pop()
        if tag in ('td', 'li'):
            if tag == 'li':
                rows.append([])
            rows[-1].append(cell)
            cell = None
    def handle_data(self, data):
        global cell
        if cell is not None:
            cell += data
        else:
            assert data.strip() == '', repr(data)
r = Reader()
r.feed(text)
r.close()
assert not depth, depth
print('|'.join('/'.join(row) for row in rows))
)PY";

// Checks the structure of the markup independently of its exact spelling: the script fails on tags
// that do not nest and on stray text outside cells, and prints what the cells held.
TEST(FormatSelectionTest, ListsAndTablesReadBackByPythonsParser) {
    const std::string script = ::testing::TempDir() + "format_read_back.py";
    const std::string built = ::testing::TempDir() + "format_read_back.html";
    // The temporary stream closes at the end of the statement, so the script is fully on disk
    // before Python starts.
    std::ofstream(script) << kReadBack;
    // The widest line sets the cell count: "a\tb\tc", "d" and "e\tf" come back as a/b/c, d// and
    // e/f/. The byte \xE9 is read as Latin-1 and printed as UTF-8, hence \xC3\xA9 in the expected
    // text.
    const struct {
        FormatCommand command;
        const char* selected;
        const char* cells;  // rows by '|', cells by '/'
    } kCases[] = {
        {FormatCommand::kOrderedList, "one\rtwo\rthree\r", "one|two|three"},
        {FormatCommand::kUnorderedList, "caf\xE9\r\rlast", "caf\xC3\xA9||last"},
        {FormatCommand::kTable, "a\tb\tc\rd\re\tf\r", "a/b/c|d//|e/f/"},
        {FormatCommand::kTable, "\t\r\tx", "/|/x"},
        {FormatCommand::kTable, "single", "single"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Visible(c.selected));
        // Lists and tables are built here with an empty class string, so these commands must not
        // depend on the colouring.
        const std::string text = FormatSelection(c.command, c.selected, std::string()).text;
        std::ofstream(built, std::ios::binary) << text;
        std::string report;
        // A failed assert in the script makes Python exit with a non-zero status, and its output
        // is then shown.
        ASSERT_EQ(RunCommand(std::string(kPython) + " " + Quoted(script) + " " + Quoted(built),
                             &report),
                  0)
            << report;
        // print ends its output with a line break that is no part of the cells.
        while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
            report.pop_back();
        EXPECT_EQ(report, c.cells);
    }
}

}  // namespace
