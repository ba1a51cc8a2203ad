#pragma once
// The selection of a tree control: the selected items, the caret (the focused item that the
// keyboard moves) and the anchor (where a Shift range starts), kept apart as the kit tree's
// multiple selection needs them. A plain tree view keeps one selected item, the caret.
//
// The decisions of clicks and key moves are made here as plans (the selection the action
// would give), so the control can ask its parent (TVN_SELCHANGING) before it applies one.
// Disabled items (TreeModel::IsDisabled) are never selected by a plan.
//
// Items are the model's; the control tells Forget before an item is deleted. GUI thread only.

#include <unordered_set>
#include <vector>

#include "platform/win32/tree_model.h"

namespace corvane::win {

struct SelectionPlan {
    std::vector<TreeItem*> selected;  // the whole new selection
    TreeItem* caret = nullptr;
    TreeItem* anchor = nullptr;
    bool refused = false;  // nothing to do (a disabled item, no item)
};

class TreeSelection {
public:
    bool IsSelected(const TreeItem* item) const;
    size_t Count() const { return selected_.size(); }
    TreeItem* Caret() const { return caret_; }
    TreeItem* Anchor() const { return anchor_; }
    void SetCaret(TreeItem* item) { caret_ = item; }
    void SetAnchor(TreeItem* item) { anchor_ = item; }

    // Adds or removes one item (true when that changed something).
    bool Select(TreeItem* item, bool on);
    // Adds the items, given in display order; the order need not be worked out again when
    // nothing was selected before (true when that changed something).
    bool SelectInOrder(const std::vector<TreeItem*>& items);
    void Clear();
    // Clears every item but `keep` (null: all).
    void ClearExcept(const TreeItem* keep);

    // Selected items in display (tree pre-)order; First/Next walk them.
    const std::vector<TreeItem*>& InDisplayOrder() const;
    TreeItem* First() const;
    TreeItem* Next(const TreeItem* item) const;
    // The tree was reordered: the display order is computed again.
    void InvalidateOrder() { orderDirty_ = true; }

    // The item goes away: it leaves the selection, the caret and the anchor.
    void Forget(const TreeItem* item);

    // A click on item: plain (only it), Ctrl (toggle it), Shift (the rows from the anchor),
    // Ctrl+Shift (add those rows). Without multi every click selects only the item.
    SelectionPlan Click(TreeItem* item, bool ctrl, bool shift, bool multi,
                        const TreeModel& model) const;
    // The keyboard moved to item: plain selects it alone, Shift selects the rows from the
    // anchor, Ctrl moves the caret only (multi) .
    SelectionPlan MoveTo(TreeItem* item, bool ctrl, bool shift, bool multi,
                         const TreeModel& model) const;
    // The plan differs from the current selection or caret.
    bool Changes(const SelectionPlan& plan) const;
    void Apply(const SelectionPlan& plan);

private:
    std::vector<TreeItem*> Range(TreeItem* from, TreeItem* to, const TreeModel& model) const;

    std::unordered_set<TreeItem*> selected_;
    TreeItem* caret_ = nullptr;
    TreeItem* anchor_ = nullptr;
    mutable std::vector<TreeItem*> order_;
    mutable bool orderDirty_ = true;
};

}  // namespace corvane::win
