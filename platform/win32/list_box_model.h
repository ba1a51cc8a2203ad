#pragma once
// The state and the rules of a list box, without a window: items with their data, the
// selection of the three selection styles with caret and anchor, prefix search, row geometry
// (top index, fixed or per-item heights) and hit testing. The "ListBox" and "ComboBox"
// controls keep one per window and let it decide what a click or a key does; tests drive it
// directly.
//
// Indexes are 0-based; a bad index is refused (false, -1), never a fault.
//
// Not thread-safe: one owner.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_defs.h"

namespace corvane::win {

struct ListBoxItem {
    std::string text;  // Windows-1252
    ULONG_PTR data = 0;
    int height = 0;  // rows of variable height; 0 elsewhere
    bool selected = false;
    UINT check = 0;  // BST_* of a check list box
    bool enabled = true;
};

enum class ListSelection {
    kSingle,    // one item or none; the caret follows it
    kMultiple,  // a click or the space bar toggles an item; arrows move the caret only
    kExtended,  // click selects one, ctrl toggles, shift extends from the anchor
};

// What a user action changed, so the control knows what to notify and repaint.
struct ListChange {
    bool selection = false;
    bool caret = false;
    bool any() const { return selection || caret; }
};

// LB_ITEMFROMPOINT's answer: the nearest item and whether the point missed every item.
struct ListHit {
    int index = -1;
    bool outside = true;
};

class ListBoxModel {
public:
    // Three-way order of two items for sorted insertion (<0, 0, >0).
    using Compare = std::function<int(const ListBoxItem&, const ListBoxItem&)>;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // Requires a valid index.
    const ListBoxItem& Item(int index) const { return items_[static_cast<size_t>(index)]; }
    ListBoxItem& Item(int index) { return items_[static_cast<size_t>(index)]; }

    // Inserts at index (-1: at the end); the new index, or -1 past the end. The selection,
    // caret, anchor and top index keep pointing at the same items.
    int Insert(int index, ListBoxItem item);
    // Inserts after the last item that does not order after it.
    int InsertSorted(ListBoxItem item, const Compare& compare);
    // The position InsertSorted would choose.
    int SortedPosition(const ListBoxItem& item, const Compare& compare) const;
    bool Remove(int index);
    void Clear();

    // Selection.
    ListSelection Mode() const { return mode_; }
    // A list made single keeps one selected item: the caret's if it was selected, else the
    // first selected.
    void SetMode(ListSelection mode);
    bool IsSelected(int index) const { return Valid(index) && Item(index).selected; }
    // Single selection: the selected item or -1. The others: the caret item.
    int CurSel() const;
    // Single selection only (false otherwise, or for a bad index; -1 clears and answers false,
    // as the system does). Moves the caret to the item.
    bool SetCurSel(int index);
    // Multiple and extended selection only; index -1 means every item.
    bool SetSel(bool select, int index);
    // Selects or clears first..last (either order); multiple and extended selection only.
    bool SelectRange(bool select, int first, int last);
    // -1 for single selection.
    int SelCount() const;
    std::vector<int> SelectedItems() const;
    int Caret() const { return caret_; }
    bool SetCaret(int index);
    int Anchor() const { return anchor_; }
    // The extended selection's anchor (and the multiple selection's last toggled item).
    bool SetAnchor(int index);

    // The user's actions. A click on an item (modifier keys as held), a key with the number of
    // whole rows in view (page keys move by that many less one).
    ListChange Click(int index, bool shift, bool ctrl);
    ListChange Key(UINT vk, bool shift, bool ctrl, int pageRows);
    // Selects the item as the user does with the keyboard (typing its first letter).
    ListChange MoveTo(int index, bool shift, bool ctrl);

    // Search, ignoring the code page's case, from the item after start (-1: from the first),
    // wrapping round to start; -1 when none matches. An empty prefix matches every item.
    int FindPrefix(int start, std::string_view prefix) const;
    int FindExact(int start, std::string_view text) const;

    // Geometry. Rows are itemHeight high, or each item's own height when variable is set.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height) { itemHeight_ = height > 0 ? height : 1; }
    bool Variable() const { return variable_; }
    void SetVariable(bool variable) { variable_ = variable; }
    int RowHeight(int index) const;
    int TopIndex() const { return top_; }
    // Clamped so that the last page stays full (given the client height); false for a bad
    // index.
    bool SetTopIndex(int index, int clientHeight);
    // The last top index that still fills the client area.
    int MaxTopIndex(int clientHeight) const;
    // Top of the item's row relative to the top index's row (negative above it).
    int RowTop(int index) const;
    // Total height of all rows.
    int ContentHeight() const;
    // Rows fully in view from the top index (at least 1 when there are items).
    int FullRowsInView(int clientHeight) const;
    // Scrolls the least so the item is in view.
    void EnsureVisible(int index, int clientHeight);

    // The item at client point (x, y) of a client area width x height: the row under y counted
    // from the top index (rows above it for y < 0), the last item below the last row; outside
    // when the point misses the client area or every row.
    ListHit HitTest(int x, int y, int width, int height) const;
    // Where a dragged item would go: the row under y when y is in its upper half, the next row
    // in its lower half, Count() below the last row; -1 above the rows or for an empty list.
    int InsertionIndexAt(int y) const;

private:
    void ClearSelection();
    void SelectOnly(int index);
    void SetRange(int first, int last, bool select);
    std::vector<bool> Snapshot() const;
    bool SameSelection(const std::vector<bool>& before) const;

    std::vector<ListBoxItem> items_;
    ListSelection mode_ = ListSelection::kSingle;
    int caret_ = -1;
    int anchor_ = -1;
    int top_ = 0;
    int itemHeight_ = 16;
    bool variable_ = false;
};

}  // namespace corvane::win
