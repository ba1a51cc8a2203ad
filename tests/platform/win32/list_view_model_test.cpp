// The list view's plain model: selection rules, GetNextItem, geometry and hit tests, sorting
// and finding, without a window.

#include "platform/win32/list_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using corvane::win::ListViewColumn;
using corvane::win::ListViewMetrics;
using corvane::win::ListViewModel;
using corvane::win::ListViewRow;
using corvane::win::ListViewSelect;
using corvane::win::ListViewStateChange;

// Builds one row per label, in order, with ten times its index as param, so tests can look a row
// up by value as well as by text: "Gamma", fifth in the find test, gets 40.
ListViewModel Rows(const std::vector<std::string>& labels) {
    ListViewModel model;
    for (const std::string& label : labels) {
        ListViewRow row;
        row.texts = {label};
        // RowCount is read before the insertion, so here and on the next line it equals the index
        // the new row will have.
        row.param = static_cast<LPARAM>(model.RowCount() * 10);
        model.InsertRow(model.RowCount(), row);
    }
    return model;
}

// Carries out a plan by writing each change's newState to its item, in list order. A planned
// change has to pass through here before a test reads its effect from the model.
void Apply(ListViewModel& model, const std::vector<ListViewStateChange>& changes) {
    for (const ListViewStateChange& c : changes)
        model.ApplyState(c.item, c.newState);
}

// Keeps the plan's order and any repeated item, so a test can check which item changes last and
// that none comes twice.
std::vector<int> Items(const std::vector<ListViewStateChange>& changes) {
    std::vector<int> items;
    for (const ListViewStateChange& c : changes)
        items.push_back(c.item);
    return items;
}

// Walks the selection with NextItem, whose search begins after the index it is given: -1 reaches
// row 0, and passing back each hit moves on until -1 ends the loop. The result is ascending, so
// expected lists must be written that way.
std::vector<int> Selected(const ListViewModel& model) {
    std::vector<int> items;
    for (int i = model.NextItem(-1, LVNI_SELECTED); i >= 0; i = model.NextItem(i, LVNI_SELECTED))
        items.push_back(i);
    return items;
}

TEST(ListViewModelTest, SetStateKeepsOneFocusAndSingleSelection) {
    ListViewModel model = Rows({"a", "b", "c", "d"});
    // The second argument holds the new bits and the third is the mask of bits to touch; the final
    // true asks for single selection.
    Apply(model, model.PlanSetState(1, LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED, true));
    EXPECT_EQ(model.FocusItem(), 1);

    // Selecting 3 in a single-selection list: 1 loses selection and focus first, 3 gains last.
    const auto changes =
        model.PlanSetState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
    ASSERT_EQ(Items(changes), (std::vector<int>{1, 3}));
    // Item 1 held both bits and drops them in one change, not one for the selection and another
    // for the focus.
    EXPECT_EQ(changes[0].oldState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(changes[0].newState, 0u);
    Apply(model, changes);
    EXPECT_EQ(Selected(model), (std::vector<int>{3}));
    EXPECT_EQ(model.SelectedCount(), 1);

    // Item -1: every item, but never the focus, and no selection of all with single selection.
    EXPECT_TRUE(model.PlanSetState(-1, LVIS_SELECTED, LVIS_SELECTED, true).empty());
    EXPECT_TRUE(model.PlanSetState(-1, LVIS_FOCUSED, LVIS_FOCUSED, false).empty());
    Apply(model, model.PlanSetState(-1, LVIS_SELECTED, LVIS_SELECTED, false));
    EXPECT_EQ(model.SelectedCount(), 4);
    // An unchanged state is no change.
    EXPECT_TRUE(model.PlanSetState(2, LVIS_SELECTED, LVIS_SELECTED, false).empty());
    // Index 9 is past the four rows; it gives an empty plan, the same answer as an unchanged
    // state.
    EXPECT_TRUE(model.PlanSetState(9, LVIS_SELECTED, LVIS_SELECTED, false).empty());
    // State 0 under the mask LVIS_SELECTED clears that bit on every row.
    Apply(model, model.PlanSetState(-1, 0, LVIS_SELECTED, false));
    EXPECT_EQ(model.SelectedCount(), 0);
}

// What clicks and keys do: a range from the mark, adding, toggling, only moving the focus.
TEST(ListViewModelTest, SelectionFromTheMark) {
    struct Case {
        const char* name;
        // The fixed end of a range, which may lie below or above focus: 2 to 4 and 4 to 2 select
        // the same rows. -1 means no range.
        int anchor;
        // The item clicked or moved to, or -1 for a click on nothing.
        int focus;
        // With 1 and 5 selected beforehand, kOnly replaces them, kAdd keeps them and joins the
        // range, kToggle flips the focus item alone, and kNone leaves the selection as it is.
        ListViewSelect mode;
        bool single;
        std::vector<int> selected;
        // Equals focus except after a click on nothing, where the focus stays on 5.
        int focusAfter;
    };
    // Before each case: 1 and 5 selected, 5 focused.
    const Case cases[] = {
        {"plain click", -1, 3, ListViewSelect::kOnly, false, {3}, 3},
        {"shift range downwards", 2, 4, ListViewSelect::kOnly, false, {2, 3, 4}, 4},
        {"shift range upwards", 4, 2, ListViewSelect::kOnly, false, {2, 3, 4}, 2},
        {"ctrl+shift adds", 2, 3, ListViewSelect::kAdd, false, {1, 2, 3, 5}, 3},
        {"ctrl toggles off", -1, 5, ListViewSelect::kToggle, false, {1}, 5},
        {"ctrl toggles on", -1, 0, ListViewSelect::kToggle, false, {0, 1, 5}, 0},
        {"ctrl arrow moves focus only", -1, 2, ListViewSelect::kNone, false, {1, 5}, 2},
        {"single selection ignores the range", 0, 4, ListViewSelect::kOnly, true, {4}, 4},
        {"click on nothing clears", -1, -1, ListViewSelect::kOnly, false, {}, 5},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh model, since applying its plan changes the selection and focus
        // the next case would start from.
        ListViewModel model = Rows({"0", "1", "2", "3", "4", "5"});
        model.ApplyState(1, LVIS_SELECTED);
        model.ApplyState(5, LVIS_SELECTED | LVIS_FOCUSED);
        const auto changes = model.PlanSelection(c.anchor, c.focus, c.mode, c.single);
        // One change per item, the focus item last.
        std::vector<int> items = Items(changes);
        // adjacent_find compares neighbours only, so equal items must be brought together first.
        std::sort(items.begin(), items.end());
        EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end()) << c.name;
        // Item 5 has the focus already, so it is left out of the order check. The empty test
        // guards back(); a plan wrongly empty still fails below, because the focus would stay on
        // 5.
        if (c.focus >= 0 && !changes.empty() && c.focus != 5) {
            EXPECT_EQ(changes.back().item, c.focus) << c.name;
        }
        Apply(model, changes);
        EXPECT_EQ(Selected(model), c.selected) << c.name;
        EXPECT_EQ(model.FocusItem(), c.focusAfter) << c.name;
    }
}

TEST(ListViewModelTest, NextItemRules) {
    ListViewModel model = Rows({"0", "1", "2", "3", "4"});
    model.ApplyState(1, LVIS_SELECTED);
    // Row 3 carries several bits so that combined flags can be told apart: selected and cut
    // together must skip row 1, which is only selected, and answer 3.
    model.ApplyState(3, LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT);
    model.ApplyState(4, LVIS_DROPHILITED);
    struct Case {
        // The search leaves start itself out and runs downwards unless LVNI_ABOVE is given: from
        // 3, the selected row above is 1.
        int start;
        UINT flags;
        int expected;
    };
    const Case cases[] = {
        {-1, LVNI_ALL, 0},
        {0, LVNI_ALL, 1},
        {4, LVNI_ALL, -1},
        {-1, LVNI_SELECTED, 1},
        {1, LVNI_SELECTED, 3},
        {3, LVNI_SELECTED, -1},
        {-1, LVNI_FOCUSED, 3},
        {3, LVNI_FOCUSED, -1},  // the search starts after start
        {-1, LVNI_SELECTED | LVNI_CUT, 3},
        {-1, LVNI_DROPHILITED, 4},
        {4, LVNI_ABOVE | LVNI_SELECTED, 3},
        {3, LVNI_ABOVE | LVNI_SELECTED, 1},
        {1, LVNI_ABOVE, 0},
        {0, LVNI_ABOVE, -1},
        {2, LVNI_BELOW, 3},
        {99, LVNI_ALL, 0},   // a bad start searches from the top
        {-7, LVNI_SELECTED, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.NextItem(c.start, c.flags), c.expected)
            << "start " << c.start << " flags " << c.flags;
}

TEST(ListViewModelTest, FocusAndMarkFollowInsertionsAndDeletions) {
    ListViewModel model = Rows({"0", "1", "2"});
    model.ApplyState(1, LVIS_FOCUSED | LVIS_SELECTED);
    model.SetSelectionMark(2);
    // A row inserted at the top moves every index up by one: the focus from 1 to 2, the mark from
    // 2 to 3.
    model.InsertRow(0, ListViewRow{{"new"}, {}, 0, 0, 0, 0});
    EXPECT_EQ(model.FocusItem(), 2);
    EXPECT_EQ(model.SelectionMark(), 3);
    // This is the focused and selected row, so focus and selection go with it instead of passing
    // to a neighbour. The mark sits below it and drops from 3 to 2.
    EXPECT_TRUE(model.DeleteRow(2));
    EXPECT_EQ(model.FocusItem(), -1);
    EXPECT_EQ(model.SelectedCount(), 0);
    EXPECT_EQ(model.SelectionMark(), 2);
    // Three rows remain, so 3 is one past the last index.
    EXPECT_FALSE(model.DeleteRow(3));
    EXPECT_EQ(model.SetSelectionMark(7), 2);  // a bad index clears the mark
    EXPECT_EQ(model.SelectionMark(), -1);
}

class ListViewGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = Rows({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
        model.InsertColumn(0, ListViewColumn{"Name", LVCFMT_LEFT, 100, 0, -1});
        model.InsertColumn(1, ListViewColumn{"Value", LVCFMT_RIGHT, 60, 1, -1});
        m.rowHeight = 16;
        m.headerHeight = 20;
        m.clientWidth = 300;
        m.clientHeight = 20 + 16 * 4 + 8;  // four whole rows and half of one
        m.smallIconWidth = 16;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. If the call fails,
    // the test goes on with whatever r holds.
    RECT Rect(int item, int code) {
        RECT r{};
        EXPECT_TRUE(model.ItemRect(m, item, code, &r));
        return r;
    }
    ListViewModel model;
    // Handed to the model with each geometry call, so a test scrolls by changing topIndex or
    // scrollX here.
    ListViewMetrics m;
};

// Row tops are 20 + 16 * item, so item 2 spans 52 to 68. Bounds cover both columns, 100 + 60 =
// 160, while icon, label and select bounds stay within the first.
TEST_F(ListViewGeometryTest, ItemRectanglesBelowTheHeader) {
    struct Case {
        int item;
        int code;
        RECT expected;
    };
    const Case cases[] = {
        {0, LVIR_BOUNDS, {0, 20, 160, 36}},
        {2, LVIR_BOUNDS, {0, 52, 160, 68}},
        {0, LVIR_ICON, {0, 20, 16, 36}},
        {0, LVIR_LABEL, {16, 20, 100, 36}},
        {0, LVIR_SELECTBOUNDS, {0, 20, 100, 36}},
    };
    for (const Case& c : cases) {
        const RECT r = Rect(c.item, c.code);
        EXPECT_EQ(r.left, c.expected.left) << c.item << "/" << c.code;
        EXPECT_EQ(r.top, c.expected.top) << c.item << "/" << c.code;
        EXPECT_EQ(r.right, c.expected.right) << c.item << "/" << c.code;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.item << "/" << c.code;
    }
    RECT r{};
    // Ten rows make 9 the last valid item.
    EXPECT_FALSE(model.ItemRect(m, 10, LVIR_BOUNDS, &r));
    EXPECT_FALSE(model.ItemRect(m, 0, 7, &r));
    ASSERT_TRUE(model.SubItemRect(m, 1, 1, LVIR_BOUNDS, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.top, 36);
    ASSERT_TRUE(model.SubItemRect(m, 1, 0, LVIR_BOUNDS, &r));
    EXPECT_EQ(r.right, 160);  // sub-item 0's bounds are the row's
    EXPECT_FALSE(model.SubItemRect(m, 1, 2, LVIR_BOUNDS, &r));
}

TEST_F(ListViewGeometryTest, HitTestScrolledAndReordered) {
    // Row 3 now starts right under the header at y 20, so y 37 falls in row 4. Content x is the
    // point's x plus 10: x 5 becomes 15, still inside the 16 pixel icon, and x 20 becomes 30, on
    // the label.
    m.topIndex = 3;
    m.scrollX = 10;
    struct Case {
        POINT pt;
        int item;
        int subItem;
        UINT flags;
    };
    const Case cases[] = {
        {{5, 10}, -1, 0, LVHT_NOWHERE},             // the header
        {{5, 21}, 3, 0, LVHT_ONITEMICON},           // icon starts at -10
        {{20, 21}, 3, 0, LVHT_ONITEMLABEL},
        {{95, 37}, 4, 1, LVHT_ONITEMLABEL},         // x 105 after scrolling: second column
        {{200, 37}, -1, 0, LVHT_NOWHERE},           // right of the columns
        {{20, -3}, -1, 0, LVHT_ABOVE},
        {{20, 500}, -1, 0, LVHT_BELOW},
        {{-1, 30}, -1, 0, LVHT_TOLEFT},
        {{301, 30}, -1, 0, LVHT_TORIGHT},
    };
    for (const Case& c : cases) {
        const LVHITTESTINFO hit = model.HitTest(m, c.pt);
        EXPECT_EQ(hit.iItem, c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
        // A miss has no sub-item to compare, so the 0 in those table rows is not checked.
        if (c.item >= 0) {
            EXPECT_EQ(hit.iSubItem, c.subItem) << c.pt.x << "," << c.pt.y;
        }
    }
    // Below the last row.
    m.topIndex = 8;
    EXPECT_EQ(model.HitTest(m, POINT{20, 20 + 16 * 2 + 1}).flags, LVHT_NOWHERE);
    EXPECT_EQ(model.HitTest(m, POINT{20, 20 + 16 * 1 + 1}).iItem, 9);
    m.topIndex = 3;
    // Columns shown in another order move with it.
    ASSERT_TRUE(model.SetColumnOrder({1, 0}));
    // An order naming a column twice is refused, and the checks below show {1, 0} still in force:
    // column 1 takes x 0 to 60 and column 0 starts at 60.
    EXPECT_FALSE(model.SetColumnOrder({1, 1}));
    const LVHITTESTINFO hit = model.HitTest(m, POINT{20, 21});
    EXPECT_EQ(hit.iSubItem, 1);
    EXPECT_EQ(model.ColumnLeft(0), 60);
}

TEST_F(ListViewGeometryTest, PagesAndEnsureVisible) {
    // 72 pixels below the header hold four whole rows of 16; the half row does not count. The last
    // top index is therefore 10 - 4 = 6.
    EXPECT_EQ(model.CountPerPage(m), 4);
    EXPECT_EQ(model.MaxTopIndex(m), 6);
    EXPECT_EQ(model.TopIndexToShow(m, 2, false), 0);  // shown already
    EXPECT_EQ(model.TopIndexToShow(m, 4, true), 0);   // half shown is enough
    // Showing row 4 whole makes it the last of four full rows, so the top is 4 - 3 = 1; row 9
    // likewise gives 6.
    EXPECT_EQ(model.TopIndexToShow(m, 4, false), 1);
    EXPECT_EQ(model.TopIndexToShow(m, 9, false), 6);
    m.topIndex = 5;
    // A row above the view becomes the top row itself.
    EXPECT_EQ(model.TopIndexToShow(m, 2, false), 2);
    // An item that does not exist leaves the top index unchanged.
    EXPECT_EQ(model.TopIndexToShow(m, 42, false), 5);
}

// The divisor comes from Sort's last argument and must not be 0. A positive answer puts a after b,
// so higher tens come first: 25 and 27 both give 2 and go before 11, 12 and 13, which give 1.
int CompareParamsDescendingTens(LPARAM a, LPARAM b, LPARAM sort) {
    // Sorts by tens only, so items within a ten are equal and must keep their order.
    const LPARAM ta = a / sort, tb = b / sort;
    return ta < tb ? 1 : (ta > tb ? -1 : 0);
}

TEST(ListViewModelTest, SortIsStableAndStateFollows) {
    ListViewModel model;
    const LPARAM params[] = {11, 25, 12, 27, 13};
    for (LPARAM p : params)
        model.InsertRow(model.RowCount(), ListViewRow{{std::to_string(p)}, {}, 0, 0, p, 0});
    // Row 2 holds 12. After the sort two rows of the twenties and 11 stand before it, so the focus
    // is expected at 3.
    model.ApplyState(2, LVIS_FOCUSED | LVIS_SELECTED);
    model.SetSelectionMark(4);
    model.Sort(CompareParamsDescendingTens, 10);
    std::vector<LPARAM> order;
    for (int i = 0; i < model.RowCount(); ++i)
        order.push_back(model.Row(i)->param);
    EXPECT_EQ(order, (std::vector<LPARAM>{25, 27, 11, 12, 13}));
    EXPECT_EQ(model.FocusItem(), 3);
    // The marked row, 13, is last both before and after the sort.
    EXPECT_EQ(model.SelectionMark(), 4);
    EXPECT_EQ(model.SelectedCount(), 1);
}

TEST(ListViewModelTest, SortedInsertionPlace) {
    const ListViewModel up = Rows({"a", "C", "e"});
    // The flag tells whether the list runs downwards. Case is ignored, so "D" falls between "C"
    // and "e".
    EXPECT_EQ(up.SortedPosition("D", false), 2);
    EXPECT_EQ(up.SortedPosition("c", false), 2);  // after its equals
    EXPECT_EQ(up.SortedPosition("0", false), 0);
    const ListViewModel down = Rows({"e", "c", "a"});
    EXPECT_EQ(down.SortedPosition("d", true), 1);
    EXPECT_EQ(down.SortedPosition("z", true), 0);
}

TEST(ListViewModelTest, FindWithWrapAndCase) {
    ListViewModel model = Rows({"Alpha", "beta", "Alphabet", "\xC4pfel", "Gamma"});
    // Passes no text source, so the rows' own texts are searched.
    const auto find = [&](int start, UINT flags, const char* text) {
        LVFINDINFO info{};
        info.flags = flags;
        info.psz = text;
        return model.Find(start, info, nullptr);
    };
    EXPECT_EQ(find(-1, LVFI_STRING, "ALPHA"), 0);
    // The search starts after row 0, and "Alphabet" does not match as a whole string, so only
    // wrapping around can reach "Alpha" again.
    EXPECT_EQ(find(0, LVFI_STRING, "alpha"), -1);
    EXPECT_EQ(find(0, LVFI_STRING | LVFI_WRAP, "alpha"), 0);
    EXPECT_EQ(find(-1, LVFI_PARTIAL | LVFI_STRING, "alph"), 0);
    EXPECT_EQ(find(0, LVFI_PARTIAL | LVFI_STRING, "alph"), 2);
    // LVFI_PARTIAL searches by text even without LVFI_STRING. Nothing after row 2 matches, so the
    // search wraps to row 0.
    EXPECT_EQ(find(2, LVFI_PARTIAL | LVFI_WRAP, "alph"), 0);
    // The escape ends at "p", which is no hex digit; a letter from a to f there would be read as
    // part of it.
    EXPECT_EQ(find(-1, LVFI_STRING, "\xE4pfel"), 3);  // 1252 letters ignore case too
    EXPECT_EQ(find(-1, LVFI_STRING, "Delta"), -1);
    LVFINDINFO byParam{};
    byParam.flags = LVFI_PARAM;
    byParam.lParam = 40;
    EXPECT_EQ(model.Find(-1, byParam, nullptr), 4);
    byParam.lParam = 41;
    EXPECT_EQ(model.Find(-1, byParam, nullptr), -1);
    // Texts come from the caller's source when it gives one (callback texts).
    LVFINDINFO info{};
    info.flags = LVFI_STRING;
    info.psz = "x3";
    // The source yields "x0" to "x4", none of which is a stored label, so a hit at 3 proves the
    // source was used.
    EXPECT_EQ(model.Find(-1, info, [](int i) { return "x" + std::to_string(i); }), 3);
}

}  // namespace
