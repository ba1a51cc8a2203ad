// The tree selection without a window: clicks and key moves with Ctrl and Shift, the caret
// and anchor, display order, disabled items and deleted items.

#include "platform/win32/tree_selection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvane::win::SelectionPlan;
using corvane::win::TreeItem;
using corvane::win::TreeItemFields;
using corvane::win::TreeModel;
using corvane::win::TreeSelection;

// 0 ... 5 on the top level; 1 has children 1a, 1b and is expanded.
class TreeSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            TreeItemFields f;
            f.text = std::to_string(i);
            top.push_back(model.Insert(TVI_ROOT, TVI_LAST, f));
        }
        TreeItemFields f;
        f.text = "1a";
        c1a = model.Insert(top[1]->handle, TVI_LAST, f);
        f.text = "1b";
        c1b = model.Insert(top[1]->handle, TVI_LAST, f);
        model.SetExpanded(top[1], true);
    }
    void Click(TreeItem* item, bool ctrl = false, bool shift = false, bool multi = true) {
        const SelectionPlan plan = sel.Click(item, ctrl, shift, multi, model);
        sel.Apply(plan);
    }
    std::string Selected() const {
        std::string out;
        for (TreeItem* item : sel.InDisplayOrder())
            out += (out.empty() ? "" : " ") + item->text;
        return out;
    }
    TreeModel model;
    TreeSelection sel;
    std::vector<TreeItem*> top;
    TreeItem* c1a;
    TreeItem* c1b;
};

TEST_F(TreeSelectionTest, ClicksWithModifiers) {
    struct Step {
        int item;  // index into rows: 0 1 1a 1b 2 3 4 5
        bool ctrl, shift;
        const char* selected;
        const char* caret;
        const char* anchor;
    };
    const Step steps[] = {
        {4, false, false, "2", "2", "2"},
        {6, false, true, "2 3 4", "4", "2"},          // range from the anchor
        {2, false, true, "1a 1b 2", "1a", "2"},       // the range turns round the anchor
        {7, true, false, "1a 1b 2 5", "5", "5"},      // Ctrl adds and moves the anchor
        {3, true, false, "1a 2 5", "1b", "1b"},       // Ctrl on a selected item drops it
        {5, true, true, "1a 1b 2 3 5", "3", "1b"},    // Ctrl+Shift adds the range
        {0, false, false, "0", "0", "0"},
    };
    const auto& rows = model.VisibleRows();
    ASSERT_EQ(rows.size(), 8u);
    for (const Step& s : steps) {
        SCOPED_TRACE(rows[static_cast<size_t>(s.item)]->text);
        Click(rows[static_cast<size_t>(s.item)], s.ctrl, s.shift);
        EXPECT_EQ(Selected(), s.selected);
        EXPECT_EQ(sel.Caret()->text, s.caret);
        EXPECT_EQ(sel.Anchor()->text, s.anchor);
    }
}

TEST_F(TreeSelectionTest, SingleSelectionIgnoresModifiers) {
    Click(top[2], false, false, false);
    Click(top[4], true, false, false);
    EXPECT_EQ(Selected(), "4");
    Click(top[0], false, true, false);
    EXPECT_EQ(Selected(), "0");
    EXPECT_EQ(sel.Count(), 1u);
}

TEST_F(TreeSelectionTest, DisplayOrderWalk) {
    Click(top[5]);
    Click(c1b, true);
    Click(top[0], true);
    Click(top[3], true);
    EXPECT_EQ(sel.First(), top[0]);
    EXPECT_EQ(sel.Next(top[0]), c1b);
    EXPECT_EQ(sel.Next(c1b), top[3]);
    EXPECT_EQ(sel.Next(top[3]), top[5]);
    EXPECT_EQ(sel.Next(top[5]), nullptr);
    EXPECT_EQ(sel.Next(top[2]), top[3]);  // from an unselected item: the next selected one
    // Collapsed items stay selected and keep their place.
    model.SetExpanded(top[1], false);
    EXPECT_EQ(Selected(), "0 1b 3 5");
    // A reorder is seen once the order is invalidated.
    model.MoveBefore(top[5], top[0]);
    sel.InvalidateOrder();
    EXPECT_EQ(Selected(), "5 0 1b 3");
}

TEST_F(TreeSelectionTest, DisabledItemsAreNeverSelected) {
    top[1]->disabledMark = true;
    const SelectionPlan refused = sel.Click(c1a, false, false, true, model);
    EXPECT_TRUE(refused.refused);
    EXPECT_FALSE(sel.Changes(refused));
    Click(top[0]);
    Click(top[3], false, true);  // the range skips the disabled branch
    EXPECT_EQ(Selected(), "0 2 3");
}

TEST_F(TreeSelectionTest, KeyMovesAndChanges) {
    Click(top[2]);
    // Ctrl moves the caret only.
    SelectionPlan plan = sel.MoveTo(top[3], true, false, true, model);
    EXPECT_TRUE(sel.Changes(plan));
    sel.Apply(plan);
    EXPECT_EQ(Selected(), "2");
    EXPECT_EQ(sel.Caret(), top[3]);
    EXPECT_EQ(sel.Anchor(), top[2]);
    plan = sel.MoveTo(top[4], false, true, true, model);
    sel.Apply(plan);
    EXPECT_EQ(Selected(), "2 3 4");
    // The same selection and caret again is no change.
    EXPECT_FALSE(sel.Changes(sel.MoveTo(top[4], false, true, true, model)));
    EXPECT_TRUE(sel.Changes(sel.Click(top[4], false, false, true, model)));
}

TEST_F(TreeSelectionTest, ForgetAndClear) {
    Click(top[0]);
    Click(top[2], true);
    Click(top[4], true);
    sel.Forget(top[4]);
    EXPECT_EQ(Selected(), "0 2");
    EXPECT_EQ(sel.Caret(), nullptr);
    EXPECT_EQ(sel.Anchor(), nullptr);
    sel.ClearExcept(top[2]);
    EXPECT_EQ(Selected(), "2");
    sel.ClearExcept(top[5]);  // not selected: nothing stays
    EXPECT_EQ(sel.Count(), 0u);
    EXPECT_EQ(sel.First(), nullptr);
}

}  // namespace
