/*
 * Holds the items, selection and scroll position of a list box and works out what clicks, keys and
 * points do to them, without drawing. Each item carries its own selected flag, while caret_,
 * anchor_ and top_ are indices that Insert and Remove shift along with the items. Click and Key
 * change the selection by the current mode, with Key sending its movements through MoveTo, and
 * both report what changed by comparing with a snapshot. Neither scrolls: top_ follows the caret
 * only when EnsureVisible is called. Row positions are measured in pixels from the top of row
 * top_.
 */
#include "platform/win32/list_box_model.h"

#include <algorithm>

#include "platform/core/codepage.h"
#include "platform/win32/keyboard.h"

namespace corvane::win {

// A negative index appends, and one past Count() fails with -1.
int ListBoxModel::Insert(int index, ListBoxItem item) {
    if (index < 0)
        index = Count();
    if (index > Count())
        return -1;
    items_.insert(items_.begin() + index, std::move(item));
    // Caret and anchor stay on their items: with the caret at 1, inserting at 1 moves it to 2. A
    // value of -1 is never shifted, since index is at least 0 here.
    if (caret_ >= index)
        ++caret_;
    if (anchor_ >= index)
        ++anchor_;
    // Strictly greater, unlike the two above: an item inserted exactly at top_ becomes the first
    // visible row instead of landing out of sight above it.
    if (top_ > index)
        ++top_;
    // Single selection allows one selected item, so an item that arrives selected takes the
    // selection and caret from the old one.
    if (mode_ == ListSelection::kSingle && Item(index).selected) {
        ClearSelection();
        Item(index).selected = true;
        caret_ = index;
    }
    return index;
}

// Binary search, so the items must already be in the order compare defines. An equal item goes
// after the existing ones: adding "b" to a, b, b, c gives 3.
int ListBoxModel::SortedPosition(const ListBoxItem& item, const Compare& compare) const {
    auto it = std::upper_bound(
        items_.begin(), items_.end(), item,
        [&compare](const ListBoxItem& a, const ListBoxItem& b) { return compare(a, b) < 0; });
    return static_cast<int>(it - items_.begin());
}

int ListBoxModel::InsertSorted(ListBoxItem item, const Compare& compare) {
    const int at = SortedPosition(item, compare);
    return Insert(at, std::move(item));
}

bool ListBoxModel::Remove(int index) {
    if (!Valid(index))
        return false;
    // Erased first because the index fixes below use the new Count().
    items_.erase(items_.begin() + index);
    // An index on the removed item stays put and so names the item that followed it. If the last
    // item went, it steps back to the new last one, or to -1 when the list is now empty.
    auto shift = [index, this](int& i) {
        if (i > index)
            --i;
        else if (i == index)
            i = std::min(i, Count() - 1);
    };
    shift(caret_);
    shift(anchor_);
    if (top_ > index)
        --top_;
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp requires that it not
    // be below the lower bound.
    top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
    return true;
}

// Mode and row height settings survive.
void ListBoxModel::Clear() {
    items_.clear();
    caret_ = -1;
    anchor_ = -1;
    top_ = 0;
}

// Only a switch to single selection has to reduce the selection. The caret's item is kept if it is
// selected, otherwise the first selected one; if nothing was selected, the caret does not move.
void ListBoxModel::SetMode(ListSelection mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    if (mode != ListSelection::kSingle)
        return;
    int keep = IsSelected(caret_) ? caret_ : -1;
    for (int i = 0; i < Count() && keep < 0; ++i) {
        if (Item(i).selected)
            keep = i;
    }
    ClearSelection();
    if (keep >= 0) {
        Item(keep).selected = true;
        caret_ = keep;
    }
}

// In single mode this is the selected item, which can differ from the caret; in the other modes it
// is the caret, selected or not.
int ListBoxModel::CurSel() const {
    if (mode_ != ListSelection::kSingle)
        return caret_;
    for (int i = 0; i < Count(); ++i) {
        if (Item(i).selected)
            return i;
    }
    return -1;
}

// The selection is cleared before the index is checked, so -1 deselects everything and still
// returns false, with caret and anchor unchanged.
bool ListBoxModel::SetCurSel(int index) {
    if (mode_ != ListSelection::kSingle)
        return false;
    ClearSelection();
    if (!Valid(index))
        return false;
    Item(index).selected = true;
    caret_ = index;
    anchor_ = index;
    return true;
}

// Works only in the multiple and extended modes. Index -1 applies to all items and leaves the
// caret alone.
bool ListBoxModel::SetSel(bool select, int index) {
    if (mode_ == ListSelection::kSingle)
        return false;
    if (index == -1) {
        for (ListBoxItem& item : items_)
            item.selected = select;
        return true;
    }
    if (!Valid(index))
        return false;
    Item(index).selected = select;
    // Selecting an item also gives it the caret; deselecting leaves the caret where it is.
    if (select)
        caret_ = index;
    return true;
}

// Ends may come in either order and are cut to the list. With 5 items, 7 to 3 becomes 3 to 4,
// while 6 to 9 becomes 6 to 4 and fails because nothing overlaps.
bool ListBoxModel::SelectRange(bool select, int first, int last) {
    if (mode_ == ListSelection::kSingle || Count() == 0)
        return false;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first > last)
        return false;
    SetRange(first, last, select);
    return true;
}

int ListBoxModel::SelCount() const {
    if (mode_ == ListSelection::kSingle)
        return -1;
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const ListBoxItem& i) { return i.selected; }));
}

std::vector<int> ListBoxModel::SelectedItems() const {
    std::vector<int> out;
    for (int i = 0; i < Count(); ++i) {
        if (Item(i).selected)
            out.push_back(i);
    }
    return out;
}

bool ListBoxModel::SetCaret(int index) {
    if (!Valid(index))
        return false;
    caret_ = index;
    return true;
}

bool ListBoxModel::SetAnchor(int index) {
    if (!Valid(index))
        return false;
    anchor_ = index;
    return true;
}

void ListBoxModel::ClearSelection() {
    for (ListBoxItem& item : items_)
        item.selected = false;
}

void ListBoxModel::SelectOnly(int index) {
    ClearSelection();
    if (Valid(index))
        Item(index).selected = true;
}

void ListBoxModel::SetRange(int first, int last, bool select) {
    if (first > last)
        std::swap(first, last);
    for (int i = std::max(first, 0); i <= last && i < Count(); ++i)
        Item(i).selected = select;
}

std::vector<bool> ListBoxModel::Snapshot() const {
    std::vector<bool> out;
    out.reserve(items_.size());
    for (const ListBoxItem& item : items_)
        out.push_back(item.selected);
    return out;
}

// `before` must come from Snapshot() with no item added or removed since, because it is indexed by
// the current item count.
bool ListBoxModel::SameSelection(const std::vector<bool>& before) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].selected != before[i])
            return false;
    }
    return true;
}

// In extended mode Shift selects from the anchor and leaves the anchor in place, so successive
// Shift clicks pivot on it: with anchor 2, a click on 5 selects 2 to 5, and one on 0 then selects
// 0 to 2. Ctrl with Shift adds the range to the existing selection. Without a valid anchor, Shift
// is ignored.
ListChange ListBoxModel::Click(int index, bool shift, bool ctrl) {
    ListChange change;
    if (!Valid(index))
        return change;
    const std::vector<bool> before = Snapshot();
    const int oldCaret = caret_;
    switch (mode_) {
        case ListSelection::kSingle:
            SelectOnly(index);
            anchor_ = index;
            break;
        case ListSelection::kMultiple:
            Item(index).selected = !Item(index).selected;
            anchor_ = index;
            break;
        case ListSelection::kExtended:
            if (shift && Valid(anchor_)) {
                if (!ctrl)
                    ClearSelection();
                SetRange(anchor_, index, true);
            } else if (ctrl) {
                Item(index).selected = !Item(index).selected;
                anchor_ = index;
            } else {
                SelectOnly(index);
                anchor_ = index;
            }
            break;
    }
    caret_ = index;
    change.selection = !SameSelection(before);
    change.caret = caret_ != oldCaret;
    return change;
}

// Differs from Click in that multiple mode, and Ctrl without Shift in extended mode, move only the
// caret and leave the selection alone.
ListChange ListBoxModel::MoveTo(int index, bool shift, bool ctrl) {
    ListChange change;
    if (!Valid(index))
        return change;
    const std::vector<bool> before = Snapshot();
    const int oldCaret = caret_;
    switch (mode_) {
        case ListSelection::kSingle:
            SelectOnly(index);
            anchor_ = index;
            break;
        case ListSelection::kMultiple:
            break;  // the caret moves; the space bar selects
        case ListSelection::kExtended:
            if (shift) {
                // With no anchor yet, the range starts at the old caret, so this must run before
                // caret_ takes the new index.
                if (!Valid(anchor_))
                    anchor_ = Valid(caret_) ? caret_ : index;
                if (!ctrl)
                    ClearSelection();
                SetRange(anchor_, index, true);
            } else if (!ctrl) {
                SelectOnly(index);
                anchor_ = index;
            }
            break;
    }
    caret_ = index;
    change.selection = !SameSelection(before);
    change.caret = caret_ != oldCaret;
    return change;
}

// Turns a key into a target row and hands it to MoveTo; the space bar is handled here because it
// changes the selection without moving the caret. Other keys and an empty list report no change.
ListChange ListBoxModel::Key(UINT vk, bool shift, bool ctrl, int pageRows) {
    ListChange change;
    const int n = Count();
    if (n == 0)
        return change;
    // A page is one row less than the view, so one row carries over: 10 visible rows move by 9.
    // The minimum of 1 keeps the key working in a tiny view.
    const int page = std::max(1, pageRows - 1);
    // Without a caret, the arrow and page keys all go to row 0.
    const int from = Valid(caret_) ? caret_ : -1;
    int target = -1;
    switch (vk) {
        case VK_UP:
        case VK_LEFT:
            target = from < 0 ? 0 : from - 1;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            target = from < 0 ? 0 : from + 1;
            break;
        case VK_PRIOR:
            target = from < 0 ? 0 : from - page;
            break;
        case VK_NEXT:
            target = from < 0 ? 0 : from + page;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = n - 1;
            break;
        case VK_SPACE: {
            if (mode_ == ListSelection::kSingle || from < 0)
                return change;
            const std::vector<bool> before = Snapshot();
            if (mode_ == ListSelection::kMultiple || ctrl) {
                Item(from).selected = !Item(from).selected;
                anchor_ = from;
            } else if (shift && Valid(anchor_)) {
                ClearSelection();
                SetRange(anchor_, from, true);
            } else {
                SelectOnly(from);
                anchor_ = from;
            }
            change.selection = !SameSelection(before);
            return change;
        }
        default:
            return change;
    }
    // Overshoot stops at the ends: from row 15 of 20, a page of 9 gives 24, which becomes 19.
    return MoveTo(std::clamp(target, 0, n - 1), shift, ctrl);
}

// Searches from the item after start, wraps round and tries start itself last: with 4 items and
// start 2 the order is 3, 0, 1, 2. Start -1, or one out of range, searches from item 0.
int ListBoxModel::FindPrefix(int start, std::string_view prefix) const {
    const int n = Count();
    if (n == 0)
        return -1;
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const std::string& text = Item(i).text;
        if (text.size() >= prefix.size() &&
            Cp1252CompareNoCase(std::string_view(text).substr(0, prefix.size()), prefix) == 0)
            return i;
    }
    return -1;
}

// Same wrapping order as FindPrefix, but the whole text has to match, ignoring case.
int ListBoxModel::FindExact(int start, std::string_view text) const {
    const int n = Count();
    if (n == 0)
        return -1;
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        if (Cp1252CompareNoCase(Item(i).text, text) == 0)
            return i;
    }
    return -1;
}

// An item's own height counts only in variable mode and when positive; otherwise the common height
// applies.
int ListBoxModel::RowHeight(int index) const {
    if (variable_ && Valid(index) && Item(index).height > 0)
        return Item(index).height;
    return itemHeight_;
}

// Rows above top_ get negative positions. With rows of 20 and top_ 3, row 5 is at 40 and row 1 at
// -40.
int ListBoxModel::RowTop(int index) const {
    int y = 0;
    if (index >= top_) {
        for (int i = top_; i < index; ++i)
            y += RowHeight(i);
    } else {
        for (int i = index; i < top_; ++i)
            y -= RowHeight(i);
    }
    return y;
}

int ListBoxModel::ContentHeight() const {
    int total = 0;
    for (int i = 0; i < Count(); ++i)
        total += RowHeight(i);
    return total;
}

// Counts back from the last row while whole rows fit, giving the furthest scroll that leaves no
// avoidable gap below. With 10 rows of 20 and a height of 70, three fit and the result is 7.
int ListBoxModel::MaxTopIndex(int clientHeight) const {
    int used = 0;
    int top = Count();
    while (top > 0 && used + RowHeight(top - 1) <= clientHeight) {
        used += RowHeight(top - 1);
        --top;
    }
    // A last row taller than the whole area still gets to the top.
    return std::min(top, std::max(0, Count() - 1));
}

// An index too far down is limited to MaxTopIndex and still counts as success.
bool ListBoxModel::SetTopIndex(int index, int clientHeight) {
    if (!Valid(index))
        return false;
    top_ = std::min(index, MaxTopIndex(clientHeight));
    return true;
}

// A partly visible row is not counted, but a non-empty list reports at least 1 even if its top row
// does not fit.
int ListBoxModel::FullRowsInView(int clientHeight) const {
    int rows = 0;
    int y = 0;
    for (int i = top_; i < Count(); ++i) {
        y += RowHeight(i);
        if (y > clientHeight)
            break;
        ++rows;
    }
    return Count() == 0 ? 0 : std::max(rows, 1);
}

// Scrolls as little as needed. With rows of 20, a height of 60 and top_ 0, row 4 ends at 100, so
// top_ advances to 2, where it ends at 60. A row taller than the area stops the loop once it is at
// the top.
void ListBoxModel::EnsureVisible(int index, int clientHeight) {
    if (!Valid(index))
        return;
    if (index < top_) {
        top_ = index;
        return;
    }
    while (top_ < index && RowTop(index) + RowHeight(index) > clientHeight)
        ++top_;
}

// Gives the nearest row even for a point outside, which is flagged separately; x affects only the
// flag. With rows of 20 and top_ 2, y 45 hits row 4.
ListHit ListBoxModel::HitTest(int x, int y, int width, int height) const {
    ListHit hit;
    const int n = Count();
    if (n == 0)
        return hit;
    hit.outside = x < 0 || x >= width || y < 0 || y >= height;
    int index = top_;
    if (y >= 0) {
        int bottom = RowHeight(index);
        while (y >= bottom && index < n - 1) {
            ++index;
            bottom += RowHeight(index);
        }
        if (y >= bottom)
            hit.outside = true;  // below the last row
    } else {
        // Above the area the walk continues into the rows scrolled off the top: with top_ 2 and
        // rows of 20, y -5 gives row 1.
        int rowTop = 0;
        while (index > 0 && y < rowTop) {
            --index;
            rowTop -= RowHeight(index);
        }
    }
    hit.index = std::clamp(index, 0, n - 1);
    return hit;
}

// Returns the gap nearest the point: the upper half of a row means before it, the lower half after
// it. With rows of 20 and top_ 0, y 25 gives 1 and y 35 gives 2. Below the last row it is Count(),
// which Insert accepts as an append.
int ListBoxModel::InsertionIndexAt(int y) const {
    if (Count() == 0 || y < 0)
        return -1;
    int rowTop = 0;
    for (int i = top_; i < Count(); ++i) {
        const int h = RowHeight(i);
        if (y < rowTop + h)
            return y < rowTop + h / 2 ? i : i + 1;
        rowTop += h;
    }
    return Count();
}

}  // namespace corvane::win
