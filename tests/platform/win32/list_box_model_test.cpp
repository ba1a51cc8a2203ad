// The list box's rules without a window: sorted insertion, the three selection styles with
// caret and anchor, search with wrap-around, top index and hit testing.

#include "platform/win32/list_box_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/keyboard.h"

namespace {

using corvane::win::ListBoxItem;
using corvane::win::ListBoxModel;
using corvane::win::ListSelection;

// Drives the list box model directly with clicks, virtual keys and pixel positions, then reads
// back selection, caret, anchor and top index. Make builds the starting lists: it sets the
// selection mode while the list is empty, then appends each text by inserting at -1. The click and
// key tables build a fresh model per row and replay all its input, so no row inherits state from
// another. The geometry tests share a list of equal rows through a fixture and pass the view size
// to the calls that need it.
ListBoxModel Make(std::vector<std::string> texts, ListSelection mode = ListSelection::kSingle) {
    ListBoxModel m;
    m.SetMode(mode);
    for (auto& t : texts)
        m.Insert(-1, ListBoxItem{t});
    return m;
}

std::vector<int> Selected(const ListBoxModel& m) {
    return m.SelectedItems();
}

// Compares the text alone, so Apple and apple are equal here whatever their data, and only the
// insertion rule decides their order.
int ByText(const ListBoxItem& a, const ListBoxItem& b) {
    return Cp1252CompareNoCase(a.text, b.text);
}

TEST(ListBoxModelTest, SortedInsertionIgnoresCaseAndKeepsEqualsInArrivalOrder) {
    ListBoxModel m;
    // The literal is split after \xC9 because a hex escape swallows every hex digit that follows,
    // and the c of clair is one.
    for (const char* t : {"pear", "Apple", "banana", "apple",
                          "\xC9"
                          "clair",
                          "Zebra"}) {
        ListBoxItem item{t};
        // The count before insertion serves as an arrival number: pear gets 0, Apple 1, banana 2,
        // apple 3.
        item.data = static_cast<ULONG_PTR>(m.Count());
        m.InsertSorted(item, ByText);
    }
    std::vector<std::string> order;
    for (int i = 0; i < m.Count(); ++i)
        order.push_back(m.Item(i).text);
    // É (0xC9) folds to é (0xE9), after the ASCII letters.
    EXPECT_EQ(order, (std::vector<std::string>{"Apple", "apple", "banana", "pear", "Zebra",
                                               "\xC9"
                                               "clair"}));
    // Apple arrived before apple, so its number 1 must come ahead of 3. This also shows that the
    // data travels with its text.
    EXPECT_EQ(m.Item(0).data, 1u);
    EXPECT_EQ(m.Item(1).data, 3u);
}

TEST(ListBoxModelTest, InsertAndRemoveKeepSelectionCaretAndAnchorOnTheirItems) {
    ListBoxModel m = Make({"a", "b", "c", "d"}, ListSelection::kExtended);
    m.Click(1, false, false);
    m.Click(2, true, false);  // b..c, anchor b, caret c
    // Inserting ahead of the range moves everything by one: selection 1 and 2 becomes 2 and 3, the
    // anchor goes from 1 to 2, the caret from 2 to 3.
    m.Insert(0, ListBoxItem{"new"});
    EXPECT_EQ(Selected(m), (std::vector<int>{2, 3}));
    EXPECT_EQ(m.Anchor(), 2);
    EXPECT_EQ(m.Caret(), 3);
    // The list has five items now. An index past the end is refused, not cut to an append, and the
    // list stays as it was.
    EXPECT_EQ(m.Insert(9, ListBoxItem{"past"}), -1);
    EXPECT_TRUE(m.Remove(0));
    EXPECT_EQ(Selected(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.Caret(), 2);
    // Four items remain, so 4 is the first index past the end. The -1 that means append for Insert
    // names no item for Remove.
    EXPECT_FALSE(m.Remove(4));
    EXPECT_FALSE(m.Remove(-1));
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Caret(), -1);
}

// Clicks with modifiers: selection afterwards, caret, anchor, and what changed.
TEST(ListBoxModelTest, ClicksFollowTheSelectionStyle) {
    struct Click {
        int index;
        bool shift;
        bool ctrl;
    };
    struct Case {
        const char* name;
        ListSelection mode;
        std::vector<Click> clicks;
        std::vector<int> selected;
        int caret;
        int anchor;
        // Whether the last click alone changed the selection; the answers of earlier clicks are
        // overwritten in the loop.
        bool lastChanged;
    };
    // In the ctrl+shift row, 0 is selected, ctrl on 3 adds it and moves the anchor there, then
    // ctrl+shift on 4 adds 3 to 4 and keeps 0. Shift without ctrl replaces instead: with the
    // anchor at 3, the range 1 to 3 gives way to 3 to 4. In the multiple row the third click turns
    // item 1 off, so caret and anchor may rest on an unselected item.
    const Case cases[] = {
        {"single: a click replaces",
         ListSelection::kSingle,
         {{1, 0, 0}, {3, 0, 0}},
         {3},
         3,
         3,
         true},
        {"single: modifiers change nothing",
         ListSelection::kSingle,
         {{1, 0, 0}, {3, 1, 1}},
         {3},
         3,
         3,
         true},
        {"single: the same item again",
         ListSelection::kSingle,
         {{2, 0, 0}, {2, 0, 0}},
         {2},
         2,
         2,
         false},
        {"multiple: clicks toggle",
         ListSelection::kMultiple,
         {{1, 0, 0}, {3, 0, 0}, {1, 0, 0}},
         {3},
         1,
         1,
         true},
        {"extended: plain click selects one",
         ListSelection::kExtended,
         {{1, 0, 0}, {3, 0, 0}},
         {3},
         3,
         3,
         true},
        {"extended: ctrl toggles",
         ListSelection::kExtended,
         {{1, 0, 0}, {3, 0, 1}},
         {1, 3},
         3,
         3,
         true},
        {"extended: shift extends from the anchor",
         ListSelection::kExtended,
         {{3, 0, 0}, {1, 1, 0}},
         {1, 2, 3},
         1,
         3,
         true},
        {"extended: shift again moves the far end",
         ListSelection::kExtended,
         {{3, 0, 0}, {1, 1, 0}, {4, 1, 0}},
         {3, 4},
         4,
         3,
         true},
        {"extended: ctrl+shift adds a range",
         ListSelection::kExtended,
         {{0, 0, 0}, {3, 0, 1}, {4, 1, 1}},
         {0, 3, 4},
         4,
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListBoxModel m = Make({"a", "b", "c", "d", "e"}, c.mode);
        bool changed = false;
        for (const Click& k : c.clicks)
            changed = m.Click(k.index, k.shift, k.ctrl).selection;
        EXPECT_EQ(Selected(m), c.selected);
        EXPECT_EQ(m.Caret(), c.caret);
        EXPECT_EQ(m.Anchor(), c.anchor);
        EXPECT_EQ(changed, c.lastChanged);
    }
}

TEST(ListBoxModelTest, KeysMoveTheCaretAndTheSelectionByStyle) {
    struct Key {
        UINT vk;
        bool shift;
        bool ctrl;
    };
    struct Case {
        const char* name;
        ListSelection mode;
        int start;  // clicked first; -1: nothing
        std::vector<Key> keys;
        std::vector<int> selected;
        int caret;
    };
    // The ctrl+space row starts at 1; two ctrl+downs take the caret to 3 and leave 1 selected,
    // then the space adds 3. In the collapse row, shift+down gives 1 and 2 with the caret on 2,
    // and the plain down leaves just 3.
    const Case cases[] = {
        {"single: down from nothing selects the first",
         ListSelection::kSingle,
         -1,
         {{VK_DOWN, 0, 0}},
         {0},
         0},
        {"single: down, down",
         ListSelection::kSingle,
         1,
         {{VK_DOWN, 0, 0}, {VK_DOWN, 0, 0}},
         {3},
         3},
        {"single: up stops at the top", ListSelection::kSingle, 0, {{VK_UP, 0, 0}}, {0}, 0},
        {"single: end and page up by a page less one",
         ListSelection::kSingle,
         0,
         {{VK_END, 0, 0}, {VK_PRIOR, 0, 0}},
         {7},
         7},
        {"single: space does nothing", ListSelection::kSingle, 2, {{VK_SPACE, 0, 0}}, {2}, 2},
        {"multiple: arrows move the caret only",
         ListSelection::kMultiple,
         1,
         {{VK_DOWN, 0, 0}, {VK_DOWN, 0, 0}},
         {1},
         3},
        {"multiple: space toggles the caret item",
         ListSelection::kMultiple,
         1,
         {{VK_DOWN, 0, 0}, {VK_SPACE, 0, 0}},
         {1, 2},
         2},
        {"extended: shift+down extends",
         ListSelection::kExtended,
         1,
         {{VK_DOWN, 1, 0}, {VK_DOWN, 1, 0}},
         {1, 2, 3},
         3},
        {"extended: ctrl+down moves the caret only",
         ListSelection::kExtended,
         1,
         {{VK_DOWN, 0, 1}, {VK_DOWN, 0, 1}},
         {1},
         3},
        {"extended: ctrl+space adds the caret item",
         ListSelection::kExtended,
         1,
         {{VK_DOWN, 0, 1}, {VK_DOWN, 0, 1}, {VK_SPACE, 0, 1}},
         {1, 3},
         3},
        {"extended: plain down collapses to one",
         ListSelection::kExtended,
         1,
         {{VK_DOWN, 1, 0}, {VK_DOWN, 0, 0}},
         {3},
         3},
        {"extended: shift+home selects to the top",
         ListSelection::kExtended,
         2,
         {{VK_HOME, 1, 0}},
         {0, 1, 2},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListBoxModel m = Make({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, c.mode);
        // A start of -1 skips the click, so the first key meets a list with nothing selected.
        if (c.start >= 0)
            m.Click(c.start, false, false);
        // Every key gets a page of 4 rows, and paging moves by 4 - 1 = 3: End goes from 0 to 10,
        // page up from there to 7.
        for (const Key& k : c.keys)
            m.Key(k.vk, k.shift, k.ctrl, 4);
        EXPECT_EQ(Selected(m), c.selected);
        EXPECT_EQ(m.Caret(), c.caret);
    }
}

TEST(ListBoxModelTest, ProgrammaticSelectionFollowsTheSystemsAnswers) {
    ListBoxModel single = Make({"a", "b", "c"});
    EXPECT_FALSE(single.SetSel(true, 1));  // LB_SETSEL is for multiple selection
    // In single mode the count is an error value, not 0 or 1.
    EXPECT_EQ(single.SelCount(), -1);
    EXPECT_TRUE(single.SetCurSel(2));
    EXPECT_EQ(single.CurSel(), 2);
    EXPECT_FALSE(single.SetCurSel(-1));  // clears, yet answers the error
    EXPECT_EQ(single.CurSel(), -1);
    // One past the last of three items, refused like any index that names no item.
    EXPECT_FALSE(single.SetCurSel(3));
    EXPECT_FALSE(single.SelectRange(true, 0, 2));

    ListBoxModel multi = Make({"a", "b", "c", "d"}, ListSelection::kMultiple);
    // The reverse of the single case: setting the current selection is refused in multiple mode.
    EXPECT_FALSE(multi.SetCurSel(1));
    // Index -1 addresses all items at once, hence the count of 4 below.
    EXPECT_TRUE(multi.SetSel(true, -1));
    EXPECT_EQ(multi.SelCount(), 4);
    EXPECT_TRUE(multi.SetSel(false, 2));
    EXPECT_EQ(Selected(multi), (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(multi.SelectRange(false, 3, 1));  // either order
    EXPECT_EQ(Selected(multi), (std::vector<int>{0}));
    EXPECT_TRUE(multi.SelectRange(true, 2, 99));  // cut to the items
    EXPECT_EQ(Selected(multi), (std::vector<int>{0, 2, 3}));
    // A range is cut to the items, but a single index past the end is refused.
    EXPECT_FALSE(multi.SetSel(true, 4));
}

TEST(ListBoxModelTest, ModeChangesKeepOneSelectedItemWhenGoingSingle) {
    ListBoxModel m = Make({"a", "b", "c", "d"}, ListSelection::kExtended);
    m.Click(0, false, false);
    m.Click(2, false, true);
    m.Click(3, false, true);
    // The selection is 0, 2 and 3. Moving the caret to 2 makes the kept item tell the rules apart:
    // the first selected would be 0, the last clicked 3.
    m.SetCaret(2);
    m.SetMode(ListSelection::kSingle);
    EXPECT_EQ(Selected(m), (std::vector<int>{2}));
    EXPECT_EQ(m.CurSel(), 2);
    m.SetMode(ListSelection::kMultiple);
    EXPECT_EQ(m.CurSel(), 2);  // the caret's item
    // Moves the selection from 2 to 0 and then the caret to 3, so that the caret stands on an
    // unselected item when the mode goes single.
    m.SetSel(false, 2);
    m.SetSel(true, 0);
    m.SetCaret(3);
    m.SetMode(ListSelection::kSingle);  // the caret's item is not selected: the first selected
    EXPECT_EQ(Selected(m), (std::vector<int>{0}));
}

TEST(ListBoxModelTest, SearchIgnoresCaseStartsAfterTheIndexAndWraps) {
    const ListBoxModel m = Make({"Alpha", "beta", "alphabet", "Gamma", "\xE9t\xE9"});
    struct Case {
        int start;
        const char* text;
        int prefix;
        int exact;
    };
    // The search begins after the start index and reaches the start item last. From 0, the prefix
    // alpha finds alphabet at 2, while the exact search wraps round to Alpha at 0. A start of 7,
    // past the five items, finds beta as a search from the top would. Empty text is a prefix of
    // the first item but equals none.
    const Case cases[] = {
        {-1, "alpha", 0, 0},  {0, "alpha", 2, 0},     {2, "ALPHA", 0, 0}, {1, "gam", 3, -1},
        {3, "gamma", 3, 3},   {-1, "x", -1, -1},      {-1, "", 0, -1},    {7, "beta", 1, 1},
        {-1, "\xC9T", 4, -1}, {-1, "alphabet", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.start));
        EXPECT_EQ(m.FindPrefix(c.start, c.text), c.prefix);
        EXPECT_EQ(m.FindExact(c.start, c.text), c.exact);
    }
    EXPECT_EQ(ListBoxModel().FindPrefix(-1, "a"), -1);
}

// Rows of 10 pixels in an area 35 high: three whole rows and half of a fourth.
class ListBoxGeometryTest : public ::testing::Test {
protected:
    // Runs before each test, so a top index set in one does not reach the next. Eight rows of 10
    // give a content height of 80.
    void SetUp() override {
        m = Make({"0", "1", "2", "3", "4", "5", "6", "7"});
        m.SetItemHeight(10);
    }
    ListBoxModel m;
};

TEST_F(ListBoxGeometryTest, TopIndexStopsWhereTheLastPageIsFull) {
    // Three whole rows fit in 35, so the last page starts at 8 - 3 = 5; a fourth row would need
    // 40.
    EXPECT_EQ(m.MaxTopIndex(35), 5);
    // 7 names an item, so it is accepted and cut to 5. 8 names none and is refused below.
    EXPECT_TRUE(m.SetTopIndex(7, 35));
    EXPECT_EQ(m.TopIndex(), 5);
    EXPECT_FALSE(m.SetTopIndex(8, 35));
    EXPECT_EQ(m.FullRowsInView(35), 3);
    // Row tops are relative to the top index: (7 - 5) * 10 = 20, and (3 - 5) * 10 = -20 for a row
    // scrolled out above.
    EXPECT_EQ(m.RowTop(7), 20);
    EXPECT_EQ(m.RowTop(3), -20);
    m.EnsureVisible(1, 35);
    EXPECT_EQ(m.TopIndex(), 1);
    // With top index 4, row 6 spans 20 to 30 and fits. With 3 it would span 30 to 40 and be cut at
    // 35.
    m.EnsureVisible(6, 35);  // row 6 must end inside the area
    EXPECT_EQ(m.TopIndex(), 4);
    EXPECT_EQ(m.MaxTopIndex(500), 0);
}

TEST_F(ListBoxGeometryTest, HitTestGivesTheNearestItemAndWhetherThePointMissed) {
    m.SetTopIndex(2, 35);
    struct Case {
        int x, y, index;
        bool outside;
    };
    // With top index 2, y 34 falls in the half-visible row 2 + 3 = 5 and still counts as inside.
    // Above the area the division rounds down, so y -1 gives row 1, and y -25 gives -1, which is
    // held at 0. At y 90 the result 11 is held at the last item, 7. The width is 50, so x 50 is
    // the first column outside; x affects the flag but not the index.
    const Case cases[] = {
        {5, 0, 2, false}, {5, 9, 2, false}, {5, 10, 3, false}, {5, 34, 5, false}, {-1, 5, 2, true},
        {50, 5, 2, true}, {5, -1, 1, true}, {5, -25, 0, true}, {5, 35, 5, true},  {5, 90, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const auto hit = m.HitTest(c.x, c.y, 50, 35);
        EXPECT_EQ(hit.index, c.index);
        EXPECT_EQ(hit.outside, c.outside);
    }
    // Below the last row yet inside the area.
    ListBoxModel shortList = Make({"a", "b"});
    shortList.SetItemHeight(10);
    // The two rows end at 20, so y 25 is within the area but on no row: the last item is nearest
    // and the point still counts as a miss.
    const auto below = shortList.HitTest(5, 25, 50, 35);
    EXPECT_EQ(below.index, 1);
    EXPECT_TRUE(below.outside);
    EXPECT_EQ(ListBoxModel().HitTest(0, 0, 50, 35).index, -1);
}

TEST_F(ListBoxGeometryTest, InsertionIndexTakesTheNextRowInTheLowerHalf) {
    m.SetTopIndex(1, 35);
    struct Case {
        int y, index;
    };
    // With top index 1, y 4 is in the upper half of row 1 and inserts before it; y 5 starts the
    // lower half and gives 2. Far below, the answer is 8, the item count, which is a valid place
    // to insert though not an item. A point above the area gives -1.
    const Case cases[] = {{0, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 2}, {15, 3}, {-1, -1}, {500, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(m.InsertionIndexAt(c.y), c.index);
    }
    EXPECT_EQ(ListBoxModel().InsertionIndexAt(3), -1);
}

TEST(ListBoxModelTest, VariableRowsUseEachItemsHeight) {
    ListBoxModel m = Make({"a", "b", "c", "d"});
    m.SetVariable(true);
    // The rows start at 0, 10, 40 and 45 and end at 65, the figures behind the checks below.
    const int heights[] = {10, 30, 5, 20};
    for (int i = 0; i < 4; ++i)
        m.Item(i).height = heights[i];
    EXPECT_EQ(m.ContentHeight(), 65);
    EXPECT_EQ(m.RowTop(3), 45);
    // Row 1 covers 10 to 39, so 39 is its last pixel and 40 the first of row 2.
    EXPECT_EQ(m.HitTest(0, 39, 50, 100).index, 1);
    EXPECT_EQ(m.HitTest(0, 40, 50, 100).index, 2);
    EXPECT_EQ(m.MaxTopIndex(30), 2);  // rows 2 and 3 (25 pixels) fill the last page
    // The halfway line follows the row's own height: row 1 has its middle at 10 + 15 = 25, so 24
    // inserts before it and 25 after it.
    EXPECT_EQ(m.InsertionIndexAt(24), 1);
    EXPECT_EQ(m.InsertionIndexAt(25), 2);
}

}  // namespace
