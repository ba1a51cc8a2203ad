// The Direct DBMS editor's window-free rules: the caret steps over measured line and character
// sizes (scrolled text, measures unlike the font's averages, points outside the text), the row
// limits of the action as its Results page loads and saves them, and the editor's sizes.

#include "studio/dbeditors/core/direct_dbms_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/direct_dbms_action.h"
#include "studio/dbeditors/core/results_rules.h"

namespace corvane::dbeditors {
namespace {

// An edit's text on a grid: each line ends with CR LF; the caret shows 2 pixels in from the left
// and scrolls only vertically.
class GridLayout : public ICaretTextLayout {
public:
    GridLayout(std::vector<int> lines, int firstVisible, int lineHeight, int charWidth)
        : lines_(std::move(lines)),
          firstVisible_(firstVisible),
          lineHeight_(lineHeight),
          charWidth_(charWidth) {}
    int FirstVisibleLine() override { return firstVisible_; }
    int LineCount() override { return static_cast<int>(lines_.size()); }
    int LineStart(int line) override {
        int start = 0;
        for (int i = 0; i < line; ++i)
            start += lines_[i] + 2;
        return start;
    }
    int LineLength(int line) override { return lines_[line]; }
    CPoint PlaceCaret(int index) override {
        ++placements;
        int line = 0;
        while (line + 1 < LineCount() && index >= LineStart(line + 1))
            ++line;
        const int column = index - LineStart(line);
        return CPoint(2 + column * charWidth_, (line - firstVisible_) * lineHeight_);
    }
    int placements = 0;

private:
    std::vector<int> lines_;
    int firstVisible_;
    int lineHeight_;
    int charWidth_;
};

TEST(DirectDbmsRules, TheCaretGoesToTheCharacterNearestThePoint) {
    // Lines of 10, 0, 25 and 4 characters: they start at 0, 12, 14 and 41.
    const std::vector<int> text = {10, 0, 25, 4};
    const struct {
        const char* what;
        int firstVisible;
        int measuredHeight;  // what the edit really shows; the steps start from 16 x 8
        int measuredWidth;
        CPoint point;
        int index;
    } cases[] = {
        {"inside the first line", 0, 16, 8, {2 + 3 * 8 + 1, 5}, 3},
        {"third line", 0, 16, 8, {2 + 7 * 8, 2 * 16 + 3}, 14 + 7},
        {"an empty line", 0, 16, 8, {60, 16 + 2}, 12},
        {"below the last line", 0, 16, 8, {2 + 2 * 8, 400}, 41 + 2},
        {"left of the text", 0, 16, 8, {-20, 2 * 16 + 3}, 14},
        {"right of a line's end", 0, 16, 8, {300, 3}, 10},
        {"scrolled two lines down", 2, 16, 8, {2 + 5 * 8, 3}, 14 + 5},
        // The first guess (line 3) is a line too low: one step up.
        {"lines taller than the font says", 0, 24, 8, {2 + 4 * 8, 2 * 24 + 2}, 14 + 4},
        // The walk stops within one average width; the neighbour is nearer still.
        {"characters narrower than the average", 0, 16, 5, {2 + 20 * 5 + 1, 2 * 16 + 2}, 14 + 20},
        {"between two characters, nearer the right", 0, 16, 8, {2 + 3 * 8 + 5, 3}, 4},
        {"characters wider than the average", 0, 16, 12, {2 + 6 * 12, 2}, 6},
    };
    for (const auto& c : cases) {
        GridLayout layout(text, c.firstVisible, c.measuredHeight, c.measuredWidth);
        EXPECT_EQ(CaretFromPoint(layout, c.point, 16, 8), c.index) << c.what;
        // The walk ends: never more placements than lines and characters to pass.
        EXPECT_LE(layout.placements, 3 + 4 + 26) << c.what;
    }
}

TEST(DirectDbmsRules, TheWalkEndsWhereASizeTooLargeWouldSwingIt) {
    // A measured width four times the average: each step overshoots, the walk stops at a turn.
    GridLayout layout({30}, 0, 16, 32);
    const int index = CaretFromPoint(layout, CPoint(2 + 3 * 32 + 16, 3), 16, 8);
    EXPECT_TRUE(index == 3 || index == 4) << index;
    EXPECT_LT(layout.placements, 40);
    // An empty text gives its start.
    GridLayout empty({0}, 0, 16, 8);
    EXPECT_EQ(CaretFromPoint(empty, CPoint(50, 50), 16, 8), 0);
}

std::string Text(void (TCustomSpecification::*get)(CText&) const, const TCustomSpecification& s) {
    CText text;
    (s.*get)(text);
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

TEST(DirectDbmsRules, RowLimitsLoadAndSaveAsTheResultsPageShowsThem) {
    const struct {
        const char* storedStart;
        const char* storedMax;
        const char* shownStart;
        const char* typedStart;  // nullptr: saved as loaded
        const char* savedStart;
    } cases[] = {
        {"", "", "1", nullptr, "1"},
        {"000", "5", "1", nullptr, "1"},
        {" 7 ", "", "7", nullptr, "7"},
        {"-3", "", "-3", nullptr, "-3"},
        {"<@ARG start>", "<@ARG max>", "<@ARG start>", nullptr, "<@ARG start>"},
        {"", "", "1", "4", "4"},
        {"2", "", "2", "", ""},
    };
    for (const auto& c : cases) {
        TCustomSpecification action;
        action.SetStartRow(CText(c.storedStart));
        const CText max(c.storedMax);
        action.SetMaxRows(&max);
        ResultsValues page;
        LoadRowLimits(action, page);
        EXPECT_EQ(page.startRow, c.shownStart) << c.storedStart;
        EXPECT_EQ(page.maxRows, c.storedMax) << c.storedStart;
        if (c.typedStart != nullptr)
            page.startRow = c.typedStart;
        SaveRowLimits(page, true, action);
        EXPECT_EQ(Text(&TCustomSpecification::GetStartRow, action), c.savedStart) << c.storedStart;
        EXPECT_EQ(Text(&TCustomSpecification::GetMaxRows, action), c.storedMax) << c.storedStart;
    }
}

TEST(DirectDbmsRules, AReloadEmptiesTheLimitAndAReadOnlyPageWritesNothing) {
    TCustomSpecification action;
    const CText limit("50");
    action.SetMaxRows(&limit);
    action.SetStartRow(CText("3"));
    action.SetResultSetName(CText("rows"));
    ResultsValues page;
    LoadRowLimits(action, page);
    EXPECT_EQ(page.maxRows, "50");
    // The other editor chose "No Maximum": the reload empties the page's limit, so saving it
    // back keeps "No Maximum".
    const CText none("");
    action.SetMaxRows(&none);
    LoadRowLimits(action, page);
    EXPECT_EQ(page.maxRows, "");
    SaveRowLimits(page, true, action);
    EXPECT_EQ(Text(&TCustomSpecification::GetMaxRows, action), "");

    // A read-only page holds placeholders: an empty start row and the name "ResultSet".
    ResultsValues placeholders{"", ShownStartRow("3", false)};
    SaveRowLimits(placeholders, false, action);
    SaveResultSetName(ShownResultSetName("rows", false), false, action);
    EXPECT_EQ(Text(&TCustomSpecification::GetStartRow, action), "3");
    EXPECT_EQ(Text(&TCustomSpecification::GetResultSetName, action), "rows");
    SaveResultSetName("found", true, action);
    EXPECT_EQ(Text(&TCustomSpecification::GetResultSetName, action), "found");
}

std::string Str(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TEST(DirectDbmsRules, EditorSheetAndOutputPageSizes) {
    const EditorFrameSizes sizes = DirectDbmsEditorFrameSizes();
    EXPECT_EQ(Str(CRect(CPoint(0, 0), sizes.initial)), "0,0,360,220");
    EXPECT_EQ(Str(CRect(CPoint(0, 0), sizes.minimum)), "0,0,300,165");
    EXPECT_EQ(Str(DirectDbmsSheetRect(CRect(0, 0, 360, 200), 5)), "2,5,358,198");
    EXPECT_EQ(Str(DirectDbmsSheetRect(CRect(0, 0, 360, 200), 4)), "2,4,358,198");
    EXPECT_EQ(Str(SqlTextEditRect(CRect(0, 0, 300, 150), false)), "9,9,291,141");
    EXPECT_EQ(Str(SqlTextEditRect(CRect(0, 0, 300, 150), true)), "11,11,289,139");
    const ResultsPageLayout results =
        LayOutSqlResultsPage(CRect(0, 0, 400, 200), CRect(10, 10, 300, 90), CRect(80, 40, 150, 55),
                             CRect(160, 65, 230, 80), false);
    EXPECT_EQ(Str(results.groupBox), "10,10,389,90");
    EXPECT_EQ(Str(results.limit), "80,40,382,55");
    EXPECT_EQ(Str(results.startRow), "160,65,382,80");
    const OutputPageLayout layout =
        LayOutOutputPage(CRect(0, 0, 400, 200), CRect(60, 30, 200, 50), CRect(20, 60, 60, 75),
                         CRect(70, 60, 130, 75), false);
    EXPECT_EQ(Str(layout.groupBox), "9,9,391,191");
    EXPECT_EQ(Str(layout.name), "60,30,190,50");
    EXPECT_EQ(Str(layout.scopeLabel), "210,60,250,75");
    EXPECT_EQ(Str(layout.scope), "255,60,315,75");
}

}  // namespace
}  // namespace corvane::dbeditors
