/*
 * Checks how stored result options are shown on a page and what a save writes back.
 * LoadResultsValues turns a specification into plain values, and SaveResultsValues writes them
 * back, guided by the editable flag, the select type and the number of selected columns. The
 * result set's name has its own pair of functions for showing and saving. A read-only page may
 * show substitutes, so saving has to leave the specification untouched. The last test covers the
 * small state that tells a filled edit from one the user changed.
 */
#include "studio/dbeditors/core/results_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "model/search_action.h"

namespace corvane::dbeditors {
namespace {

// Surrounding blanks are dropped, and a text that is then empty or all zeros is shown as "1": "  0
// " becomes "0" and then "1". Other texts are not normalised, so "05" and "-0" stay as they are
// and a meta tag passes through.
TEST(ResultsRules, StoredStartRowsAsThePageShowsThem) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"", "1"},      {"0", "1"},   {"00", "1"},
        {"  0 ", "1"},  {"   ", "1"}, {"5", "5"},
        {" 12 ", "12"}, {"05", "05"}, {"<@ARG start>", "<@ARG start>"},
        {"-0", "-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartRowForPage(c.stored), c.shown) << '"' << c.stored << '"';
}

// Takes the getter as a member pointer, so one helper serves the limit, the start row and the
// name. An empty text is answered before GetString is called.
std::string Text(void (TSearchSpecification::*get)(CText&) const, const TSearchSpecification& s) {
    CText text;
    (s.*get)(text);
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

TEST(ResultsRules, ALoadReplacesEveryValueEvenAnEmptyLimit) {
    TSearchSpecification specification;
    const CText limit("50");
    specification.SetMaxRows(&limit);
    specification.SetStartRow(CText(" 00 "));
    // Only the total flag is set, so the page must show it without turning on the distinct flag as
    // well.
    specification.SetTotalRows(1);
    ResultsValues page = LoadResultsValues(specification);
    EXPECT_EQ(page.maxRows, "50");
    EXPECT_EQ(page.startRow, "1");
    EXPECT_TRUE(page.totalRows);
    EXPECT_FALSE(page.distinctRows);

    // Another editor saved "No Maximum": the reload must not keep the page's old limit, or this
    // editor would save it back.
    const CText none("");
    specification.SetMaxRows(&none);
    page = LoadResultsValues(specification);
    EXPECT_EQ(page.maxRows, "");
    SaveResultsValues(page, true, 0, 1, specification);
    EXPECT_EQ(Text(&TSearchSpecification::GetMaxRows, specification), "");
}

TEST(ResultsRules, SavedOptionsFollowTheSelectTypeAndAReadOnlyPageWritesNothing) {
    const struct {
        bool editable;
        int selectType;
        int selectedColumns;
        int savedFlags;  // the total and distinct flags stored, or -1 for nothing written
        bool optionsEnabled;
    } cases[] = {
        {true, 0, 3, 1, true},     // Normal
        {true, 1, 3, 0, false},    // Summaries
        {true, 2, 1, 0, false},    // Summaries of Groups with one column
        {true, 2, 0, 1, false},    // nothing selected yet: the options stay
        {false, 0, 3, -1, false},  // read-only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editable << " type " << c.selectType);
        TSearchSpecification specification;
        const CText limit("10");
        specification.SetMaxRows(&limit);
        specification.SetStartRow(CText("<@ARG start>"));
        specification.SetResultSetName(CText("Found"));
        // Each value differs from what the specification holds, so a write and the lack of one can
        // be told apart.
        const ResultsValues page{"25", "", true, true};
        SaveResultsValues(page, c.editable, c.selectType, c.selectedColumns, specification);
        // A read-only page shows "ResultSet" instead of the stored name; writing that back would
        // lose "Found".
        SaveResultSetName(ShownResultSetName("Found", c.editable), c.editable, specification);
        const bool written = c.savedFlags >= 0;
        EXPECT_EQ(Text(&TSearchSpecification::GetMaxRows, specification), written ? "25" : "10");
        EXPECT_EQ(Text(&TSearchSpecification::GetStartRow, specification),
                  written ? "" : "<@ARG start>");
        EXPECT_EQ(Text(&TSearchSpecification::GetResultSetName, specification), "Found");
        // When nothing is written, both flags keep the 0 of a new specification.
        EXPECT_EQ(specification.GetTotalRows(), written ? c.savedFlags : 0);
        EXPECT_EQ(specification.GetDistinctRows(), written ? c.savedFlags : 0);
        // Enabled and saved are separate matters: type 2 with no column selected has the options
        // disabled but still stores them.
        EXPECT_EQ(ResultsOptionsEnabled(c.editable, c.selectType), c.optionsEnabled);
    }
    EXPECT_EQ(ShownStartRow("5", false), "");
    EXPECT_EQ(ShownStartRow("5", true), "5");
    EXPECT_EQ(ShownResultSetName("Found", false), "ResultSet");
}

// Filling an edit raises a change notice of its own, which must not count as the user's. One such
// notice is expected from the start, and Filled makes the next one expected again.
TEST(ResultsRules, TheFirstChangeAfterFillingIsNoEdit) {
    CFilledEditChanges edit;
    EXPECT_FALSE(edit.Changed());  // filled when first shown
    EXPECT_TRUE(edit.Changed());
    EXPECT_TRUE(edit.Changed());
    edit.Filled();
    EXPECT_FALSE(edit.Changed());
    EXPECT_TRUE(edit.Changed());
}

}  // namespace
}  // namespace corvane::dbeditors
