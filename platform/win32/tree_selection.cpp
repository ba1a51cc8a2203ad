/*
 * Keeps the set of selected tree items with a caret and an anchor, and works out what a click or a
 * caret move would select. Click and MoveTo change nothing themselves: they return a
 * SelectionPlan, which Changes compares with the current state and Apply writes into it.
 * Membership lives in selected_, while order_ is a display-order copy sorted again only when
 * orderDirty_ is set. Items are held as plain pointers and never freed here, so Forget has to run
 * for an item before it is destroyed.
 */
#include "platform/win32/tree_selection.h"

#include <algorithm>

namespace corvane::win {

bool TreeSelection::IsSelected(const TreeItem* item) const {
    return item != nullptr && selected_.count(const_cast<TreeItem*>(item)) != 0;
}

bool TreeSelection::Select(TreeItem* item, bool on) {
    if (item == nullptr)
        return false;
    const bool changed = on ? selected_.insert(item).second : selected_.erase(item) != 0;
    if (changed)
        orderDirty_ = true;
    return changed;
}

// When nothing was selected, items is adopted as the ordered list without sorting, so callers must
// pass it in display order and without duplicates. Otherwise the merged set is sorted on the next
// read.
bool TreeSelection::SelectInOrder(const std::vector<TreeItem*>& items) {
    const bool wasEmpty = selected_.empty();
    const size_t before = selected_.size();
    selected_.reserve(before + items.size());
    selected_.insert(items.begin(), items.end());
    if (selected_.size() == before)
        return false;
    if (wasEmpty) {
        order_ = items;
        orderDirty_ = false;
    } else {
        orderDirty_ = true;
    }
    return true;
}

void TreeSelection::Clear() {
    // Clearing a set wipes its whole bucket array, which a Select All of a large tree left big,
    // even when the set is empty already.
    if (selected_.empty())
        return;
    orderDirty_ = true;
    selected_.clear();
}

// The insert needs no dirty mark of its own: if keep was selected, the set was not empty and Clear
// has already set it.
void TreeSelection::ClearExcept(const TreeItem* keep) {
    const bool had = IsSelected(keep);
    Clear();
    if (had)
        selected_.insert(const_cast<TreeItem*>(keep));
}

// The reference is to the cached list itself, so a later change to the selection followed by
// another read alters what the caller holds.
const std::vector<TreeItem*>& TreeSelection::InDisplayOrder() const {
    if (orderDirty_) {
        order_.assign(selected_.begin(), selected_.end());
        std::sort(order_.begin(), order_.end(), TreeModel::Before);
        orderDirty_ = false;
    }
    return order_;
}

TreeItem* TreeSelection::First() const {
    const auto& order = InDisplayOrder();
    return order.empty() ? nullptr : order.front();
}

TreeItem* TreeSelection::Next(const TreeItem* item) const {
    if (item == nullptr)
        return nullptr;
    const auto& order = InDisplayOrder();
    // The first selected item after `item` in display order, selected or not itself.
    auto it = std::upper_bound(order.begin(), order.end(), item,
                               [](const TreeItem* a, const TreeItem* b) {
                                   return TreeModel::Before(a, b);
                               });
    return it == order.end() ? nullptr : *it;
}

void TreeSelection::Forget(const TreeItem* item) {
    if (selected_.erase(const_cast<TreeItem*>(item)) != 0)
        orderDirty_ = true;
    if (caret_ == item)
        caret_ = nullptr;
    if (anchor_ == item)
        anchor_ = nullptr;
}

std::vector<TreeItem*> TreeSelection::Range(TreeItem* from, TreeItem* to,
                                            const TreeModel& model) const {
    std::vector<TreeItem*> out;
    // A hidden start shrinks the range to the target alone, and a hidden target gives an empty
    // one. The ends may come in either order: from row 5 to row 2 yields rows 2 to 5, less the
    // disabled items.
    int a = model.RowOf(from);
    int b = model.RowOf(to);
    if (a < 0)
        a = b;
    if (b < 0)
        return out;
    if (a > b)
        std::swap(a, b);
    const auto& rows = model.VisibleRows();
    for (int r = a; r <= b; ++r) {
        TreeItem* item = rows[static_cast<size_t>(r)];
        if (!model.IsDisabled(item))
            out.push_back(item);
    }
    return out;
}

SelectionPlan TreeSelection::Click(TreeItem* item, bool ctrl, bool shift, bool multi,
                                   const TreeModel& model) const {
    SelectionPlan plan;
    if (item == nullptr || model.IsDisabled(item)) {
        plan.refused = true;
        return plan;
    }
    plan.caret = item;
    plan.anchor = item;
    if (!multi || (!ctrl && !shift)) {
        plan.selected = {item};
        return plan;
    }
    if (shift) {
        // The anchor stays put, so successive Shift clicks pivot on the same item; the caret still
        // goes to the clicked one.
        plan.anchor = anchor_ != nullptr ? anchor_ : item;
        plan.selected = Range(plan.anchor, item, model);
        if (ctrl) {
            for (TreeItem* s : selected_) {
                if (std::find(plan.selected.begin(), plan.selected.end(), s) ==
                    plan.selected.end())
                    plan.selected.push_back(s);
            }
        }
        return plan;
    }
    // Ctrl alone toggles the item and keeps the rest.
    plan.selected.assign(selected_.begin(), selected_.end());
    // With A and B selected, Ctrl on B leaves only A, yet caret and anchor both move to B.
    auto it = std::find(plan.selected.begin(), plan.selected.end(), item);
    if (it != plan.selected.end())
        plan.selected.erase(it);
    else
        plan.selected.push_back(item);
    return plan;
}

SelectionPlan TreeSelection::MoveTo(TreeItem* item, bool ctrl, bool shift, bool multi,
                                    const TreeModel& model) const {
    // Ctrl alone moves just the caret, leaving selection and anchor as they were. In the other
    // cases ctrl is dropped, so Ctrl+Shift replaces the selection with the range instead of adding
    // to it.
    if (multi && ctrl && !shift && item != nullptr) {
        SelectionPlan plan;
        plan.selected.assign(selected_.begin(), selected_.end());
        plan.caret = item;
        plan.anchor = anchor_;
        return plan;
    }
    return Click(item, false, shift, multi, model);
}

bool TreeSelection::Changes(const SelectionPlan& plan) const {
    if (plan.refused)
        return false;
    // With equal sizes and no duplicates in the plan, finding each planned item selected proves
    // the sets equal. The anchor is not compared.
    if (plan.caret != caret_ || plan.selected.size() != selected_.size())
        return true;
    return std::any_of(plan.selected.begin(), plan.selected.end(),
                       [this](TreeItem* item) { return !IsSelected(item); });
}

void TreeSelection::Apply(const SelectionPlan& plan) {
    if (plan.refused)
        return;
    selected_.clear();
    selected_.insert(plan.selected.begin(), plan.selected.end());
    caret_ = plan.caret;
    anchor_ = plan.anchor;
    orderDirty_ = true;
}

}  // namespace corvane::win
