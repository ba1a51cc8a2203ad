/*
 * Keeps the columns, rows, selection, focus and mark of a list in report layout, and works out its
 * geometry, sort order and searches without touching a window. Row state bits are the source;
 * selectedCount_ and focus_ are caches of them that ApplyState updates one row at a time and
 * Recount rebuilds after a reorder. PlanSetState and PlanSelection are const: they return before
 * and after states per row, which take effect only once applied. Scroll position and sizes come in
 * with each geometry call as ListViewMetrics, so the model holds none of them.
 */
#include "platform/win32/list_view_model.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace corvane::win {
namespace {

// A lasting object, because Text returns a reference even for a bad row or subitem.
const std::string kEmpty;

// The LVNI_ state flags share their values with the LVIS_ bits, so this one mask picks the wanted
// states out of NextItem's flags and drops the direction flags.
constexpr UINT kSearchBits = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;

// Upper to lower case of a 1252 byte: ASCII, the accented letters and the five pairs of
// 0x8A-0x9F.
unsigned char Fold(unsigned char c) {
    // Both ranges lie 0x20 below their lower case. 0xD7 is the multiplication sign inside the
    // accented range, so it must stay as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    // These capitals fall outside the 0x20 rule: three move by 0x10 (0x8A to 0x9A), and 0x9F pairs
    // with 0xFF.
    switch (c) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
            return static_cast<unsigned char>(c + 0x10);
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

// Orders by folded byte value, not by language rules, so 0xE4 sorts after 'z'. When one text is
// the start of the other, the shorter comes first: "ab" before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Fold(static_cast<unsigned char>(text[i])) != Fold(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Orders changes as the control reports them: items that only lose bits first, then the
// others, the focus item last; each group in item order.
std::vector<ListViewStateChange> Ordered(const std::map<int, std::pair<UINT, UINT>>& changes,
                                         int last) {
    // The map is keyed by item, so walking it fills both groups in ascending item order without a
    // sort.
    std::vector<ListViewStateChange> losses, gains;
    ListViewStateChange lastChange{-1, 0, 0};
    for (const auto& [item, states] : changes) {
        const auto [before, after] = states;
        // Drops rows that end where they began, so the planners may record a change without first
        // checking that it alters anything.
        if (before == after)
            continue;
        // A row that swaps one bit for another counts as a gain: only a change that adds no bit at
        // all goes among the losses.
        const ListViewStateChange c{item, before, after};
        if (item == last)
            lastChange = c;
        else if ((after & ~before) == 0)
            losses.push_back(c);
        else
            gains.push_back(c);
    }
    losses.insert(losses.end(), gains.begin(), gains.end());
    if (lastChange.item >= 0)
        losses.push_back(lastChange);
    return losses;
}

}  // namespace

// ---- Columns ----

int ListViewModel::InsertColumn(int index, const ListViewColumn& column) {
    if (index < 0)
        return -1;
    // An index past the end appends. order_ holds column indexes from left to right and must stay
    // a permutation of 0..ColumnCount()-1.
    index = std::min(index, ColumnCount());
    columns_.insert(columns_.begin() + index, column);
    // A new column shows at its index; the ones after it move one place right.
    for (int& o : order_) {
        // Renumbers before the new entry goes in, or that entry would be shifted too. With order
        // {2,0,1}, inserting column 1 gives {3,0,2} and then {3,1,0,2}.
        if (o >= index)
            ++o;
    }
    const int place = std::min(index, static_cast<int>(order_.size()));
    order_.insert(order_.begin() + place, index);
    return index;
}

bool ListViewModel::DeleteColumn(int index) {
    if (index < 0 || index >= ColumnCount())
        return false;
    columns_.erase(columns_.begin() + index);
    // Takes the column out of the display order first, then closes the gap in the numbering:
    // deleting column 0 from {2,0,1} leaves {2,1}, which becomes {1,0}.
    order_.erase(std::remove(order_.begin(), order_.end(), index), order_.end());
    for (int& o : order_) {
        if (o > index)
            --o;
    }
    return true;
}

const ListViewColumn* ListViewModel::Column(int index) const {
    return index >= 0 && index < ColumnCount() ? &columns_[static_cast<size_t>(index)] : nullptr;
}

// The pointer lasts only until columns are next inserted or deleted, since they live in a vector.
ListViewColumn* ListViewModel::Column(int index) {
    return index >= 0 && index < ColumnCount() ? &columns_[static_cast<size_t>(index)] : nullptr;
}

bool ListViewModel::SetColumnOrder(const std::vector<int>& order) {
    if (static_cast<int>(order.size()) != ColumnCount())
        return false;
    // Accepts only a permutation: sorted, the order must read 0, 1, 2 and so on. A duplicate such
    // as {0,0,2} fails at position 1, and order_ is left unchanged.
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < ColumnCount(); ++i) {
        if (sorted[static_cast<size_t>(i)] != i)
            return false;
    }
    order_ = order;
    return true;
}

// Adds the widths of the columns displayed before this one, so column 0 need not be at 0. The
// result is in content coordinates, before horizontal scrolling; an unknown column gives 0.
int ListViewModel::ColumnLeft(int index) const {
    int x = 0;
    for (int o : order_) {
        if (o == index)
            return x;
        x += columns_[static_cast<size_t>(o)].width;
    }
    return 0;
}

int ListViewModel::TotalWidth() const {
    int w = 0;
    for (const ListViewColumn& c : columns_)
        w += c.width;
    return w;
}

// ---- Rows ----

int ListViewModel::InsertRow(int index, ListViewRow row) {
    index = std::clamp(index, 0, RowCount());
    // The row goes in with no state, so that ApplyState below sees the bits as new and counts a
    // selected row exactly once.
    const UINT state = row.state;
    row.state = 0;
    rows_.insert(rows_.begin() + index, std::move(row));
    // Shifts focus and mark with their rows. This must precede ApplyState, which may set focus_ to
    // the new row's own index.
    if (focus_ >= index)
        ++focus_;
    if (mark_ >= index)
        ++mark_;
    ApplyState(index, state);
    return index;
}

// Binary search, so the rows must already be sorted by first text in the same direction; otherwise
// the position means nothing. Equal labels go after the existing ones: "B" into a, b, b, c gives
// 3.
int ListViewModel::SortedPosition(const std::string& label, bool descending) const {
    const auto after = [&](const ListViewRow& r) {
        const int c = CompareNoCase(r.texts.empty() ? kEmpty : r.texts[0], label);
        return descending ? c < 0 : c > 0;
    };
    // Rows are kept sorted: the first row that sorts after the label.
    const auto it = std::partition_point(rows_.begin(), rows_.end(),
                                         [&](const ListViewRow& r) { return !after(r); });
    return static_cast<int>(it - rows_.begin());
}

bool ListViewModel::DeleteRow(int index) {
    if (!Valid(index))
        return false;
    // Must read the state before the erase, while index still names this row.
    if (rows_[static_cast<size_t>(index)].state & LVIS_SELECTED)
        --selectedCount_;
    rows_.erase(rows_.begin() + index);
    if (focus_ == index)
        focus_ = -1;
    else if (focus_ > index)
        --focus_;
    // A deleted mark is not handed to a neighbour; a mark further down moves up with its row.
    if (mark_ == index)
        mark_ = -1;
    else if (mark_ > index)
        --mark_;
    return true;
}

void ListViewModel::Clear() {
    rows_.clear();
    selectedCount_ = 0;
    focus_ = -1;
    mark_ = -1;
}

const ListViewRow* ListViewModel::Row(int index) const {
    return Valid(index) ? &rows_[static_cast<size_t>(index)] : nullptr;
}

// The pointer is good until rows are inserted, deleted, sorted or cleared. Writing state through
// it would leave selectedCount_ and focus_ out of step; ApplyState keeps them matched.
ListViewRow* ListViewModel::Row(int index) {
    return Valid(index) ? &rows_[static_cast<size_t>(index)] : nullptr;
}

const std::string& ListViewModel::Text(int index, int subItem) const {
    const ListViewRow* r = Row(index);
    if (r == nullptr || subItem < 0 || subItem >= static_cast<int>(r->texts.size()))
        return kEmpty;
    return r->texts[static_cast<size_t>(subItem)];
}

void ListViewModel::SetText(int index, int subItem, std::string text, bool callback) {
    ListViewRow* r = Row(index);
    if (r == nullptr || subItem < 0)
        return;
    // Grows the texts as needed: setting subitem 2 on a row with one text makes three, the middle
    // one empty.
    const auto n = static_cast<size_t>(subItem) + 1;
    if (r->texts.size() < n)
        r->texts.resize(n);
    r->texts[n - 1] = callback ? std::string() : std::move(text);
    // The flags grow only when a callback is set, so rows without callbacks carry none. An
    // existing flag is still overwritten, so that plain text ends an earlier callback.
    if (callback || r->callback.size() >= n) {
        if (r->callback.size() < n)
            r->callback.resize(n);
        r->callback[n - 1] = callback;
    }
}

bool ListViewModel::IsCallback(int index, int subItem) const {
    const ListViewRow* r = Row(index);
    return r != nullptr && subItem >= 0 && subItem < static_cast<int>(r->callback.size()) &&
           r->callback[static_cast<size_t>(subItem)];
}

// ---- State ----

UINT ListViewModel::State(int index) const {
    const ListViewRow* r = Row(index);
    return r ? r->state : 0;
}

// Replaces the whole state word, not just some bits, and updates the caches for this row only.
// Taking the focus bit from the row that focus_ names leaves no focus.
void ListViewModel::ApplyState(int index, UINT state) {
    ListViewRow* r = Row(index);
    if (r == nullptr)
        return;
    const UINT old = r->state;
    r->state = state;
    // XOR shows whether the selected bit flipped, so applying the same state twice does not count
    // the row twice.
    if ((old ^ state) & LVIS_SELECTED)
        selectedCount_ += (state & LVIS_SELECTED) ? 1 : -1;
    if (state & LVIS_FOCUSED)
        focus_ = index;
    else if (focus_ == index)
        focus_ = -1;
}

int ListViewModel::SetSelectionMark(int index) {
    const int old = mark_;
    // A bad index clears the mark instead of being refused.
    mark_ = Valid(index) ? index : -1;
    return old;
}

std::vector<ListViewStateChange> ListViewModel::PlanSetState(int item, UINT state, UINT mask,
                                                             bool singleSel) const {
    std::map<int, std::pair<UINT, UINT>> changes;
    // The first touch records the row's current state as both before and after; later ones alter
    // only after. A row that loses both focus and selection is thus reported once.
    const auto change = [&](int i, UINT clear, UINT set) {
        auto it = changes.find(i);
        if (it == changes.end())
            it = changes.emplace(i, std::make_pair(State(i), State(i))).first;
        it->second.second = (it->second.second & ~clear) | set;
    };
    // Only setting these bits for all rows is dropped; clearing focus or selection everywhere
    // still goes through.
    if (item == -1) {
        // The focus belongs to one item and single selection to one: neither goes to all.
        if (state & mask & LVIS_FOCUSED)
            mask &= ~LVIS_FOCUSED;
        if (singleSel && (state & mask & LVIS_SELECTED))
            mask &= ~LVIS_SELECTED;
        if (mask == 0)
            return {};
        for (int i = 0; i < RowCount(); ++i) {
            const UINT now = State(i);
            if (((now & ~mask) | (state & mask)) != now)
                change(i, mask, state & mask);
        }
        return Ordered(changes, -1);
    }
    if (!Valid(item))
        return {};
    // The old focus row gives up its bit in the same plan, so that two rows never both hold the
    // focus once it is applied.
    if ((state & mask & LVIS_FOCUSED) && focus_ >= 0 && focus_ != item)
        change(focus_, LVIS_FOCUSED, 0);
    if (singleSel && (state & mask & LVIS_SELECTED) && selectedCount_ > 0) {
        for (int i = 0; i < RowCount(); ++i) {
            if (i != item && (State(i) & LVIS_SELECTED))
                change(i, LVIS_SELECTED, 0);
        }
    }
    // Recorded even if nothing changes, since Ordered drops it then. Passing item to Ordered
    // reports it after the rows that lose focus or selection to it.
    change(item, mask, state & mask);
    return Ordered(changes, item);
}

std::vector<ListViewStateChange> ListViewModel::PlanSelection(int anchor, int focus,
                                                              ListViewSelect mode,
                                                              bool singleSel) const {
    std::map<int, std::pair<UINT, UINT>> changes;
    const auto change = [&](int i, UINT clear, UINT set) {
        auto it = changes.find(i);
        if (it == changes.end())
            it = changes.emplace(i, std::make_pair(State(i), State(i))).first;
        it->second.second = (it->second.second & ~clear) | set;
    };
    // A bad focus leaves the focused row alone and makes the range empty, so kOnly then clears the
    // selection and kAdd does nothing.
    if (!Valid(focus))
        focus = -1;
    // Without a usable anchor, or in single selection, the range shrinks to the focus row.
    if (!Valid(anchor) || singleSel)
        anchor = focus;
    if (focus >= 0 && focus_ != focus) {
        if (focus_ >= 0)
            change(focus_, LVIS_FOCUSED, 0);
        change(focus, 0, LVIS_FOCUSED);
    }
    const int first = std::min(anchor, focus);
    const int last = std::max(anchor, focus);
    switch (mode) {
        case ListViewSelect::kOnly:
            // Clears only rows outside the range, so rows that stay selected are not reported as
            // lost and regained. With 1, 2 and 5 selected, anchor 2 and focus 4, rows 1 and 5 lose
            // the bit, then 3 and 4 gain it below.
            if (selectedCount_ > 0) {
                for (int i = 0; i < RowCount(); ++i) {
                    if ((State(i) & LVIS_SELECTED) && (first < 0 || i < first || i > last))
                        change(i, LVIS_SELECTED, 0);
                }
            }
            [[fallthrough]];
        case ListViewSelect::kAdd:
            if (first >= 0) {
                for (int i = first; i <= last; ++i) {
                    if (!(State(i) & LVIS_SELECTED))
                        change(i, 0, LVIS_SELECTED);
                }
            }
            break;
        case ListViewSelect::kToggle:
            if (focus >= 0) {
                if (State(focus) & LVIS_SELECTED) {
                    change(focus, LVIS_SELECTED, 0);
                } else {
                    // Toggling on in single selection must first release the row that held it;
                    // toggling off needs no such step.
                    if (singleSel) {
                        for (int i = 0; i < RowCount() && selectedCount_ > 0; ++i) {
                            if (State(i) & LVIS_SELECTED)
                                change(i, LVIS_SELECTED, 0);
                        }
                    }
                    change(focus, 0, LVIS_SELECTED);
                }
            }
            break;
        // Moves the focus and leaves the selection as it is.
        case ListViewSelect::kNone:
            break;
    }
    return Ordered(changes, focus);
}

int ListViewModel::NextItem(int start, UINT flags) const {
    const UINT want = flags & kSearchBits;
    const int n = RowCount();
    // An out-of-range start means before the first row, so a downward search begins at row 0 and
    // an upward one finds nothing.
    if (start < -1 || start >= n)
        start = -1;
    // A row must have all the wanted bits; with none wanted, each row matches.
    const auto matches = [&](int i) { return (State(i) & want) == want; };
    if (want == LVIS_FOCUSED && !(flags & (LVNI_ABOVE | LVNI_BELOW))) {
        // The only focused item, when it lies in the searched range.
        return focus_ >= 0 && (start < 0 || focus_ > start) ? focus_ : -1;
    }
    if ((want & LVIS_SELECTED) && selectedCount_ == 0)
        return -1;
    if (flags & LVNI_ABOVE) {
        for (int i = start - 1; i >= 0; --i) {
            if (matches(i))
                return i;
        }
        return -1;
    }
    for (int i = start + 1; i < n; ++i) {
        if (matches(i))
            return i;
    }
    return -1;
}

// ---- Geometry ----

bool ListViewModel::ItemRect(const ListViewMetrics& m, int index, int code, RECT* rect) const {
    if (!Valid(index) || rect == nullptr)
        return false;
    // Rows above the top index get positions above the header's lower edge. With header 20, top
    // index 5 and rows 16 high, row 7 spans 52 to 68.
    const int top = m.headerHeight + (index - m.topIndex) * m.rowHeight;
    const int bottom = top + m.rowHeight;
    const int left0 = ColumnLeft(0) - m.scrollX;
    const int right0 = left0 + (ColumnCount() > 0 ? columns_[0].width : 0);
    const int indent = Row(index)->indent * m.smallIconWidth;
    // Both icon edges stop at the column's right edge, so a narrow column 0 squeezes the icon to
    // nothing instead of spilling into its neighbour. With a 30 wide column at 0, indent 16 and
    // state icon 16, both edges are 30.
    const int iconLeft = std::min(left0 + indent + m.stateIconWidth, right0);
    const int iconRight = std::min(iconLeft + m.smallIconWidth, right0);
    switch (code) {
        // Covers all columns, not just column 0.
        case LVIR_BOUNDS:
            *rect = RECT{-m.scrollX, top, TotalWidth() - m.scrollX, bottom};
            return true;
        case LVIR_ICON:
            *rect = RECT{iconLeft, top, iconRight, bottom};
            return true;
        case LVIR_LABEL:
            *rect = RECT{iconRight, top, std::max(iconRight, right0), bottom};
            return true;
        case LVIR_SELECTBOUNDS:
            *rect = RECT{iconLeft, top, std::max(iconRight, right0), bottom};
            return true;
        default:
            return false;
    }
}

bool ListViewModel::SubItemRect(const ListViewMetrics& m, int index, int subItem, int code,
                                RECT* rect) const {
    // The limit is at least 1 so that subitem 0 still works in a list without columns.
    if (!Valid(index) || rect == nullptr || subItem < 0 || subItem >= std::max(1, ColumnCount()))
        return false;
    // Subitem 0 follows the row's rules, so its LVIR_BOUNDS is the whole row, while the other
    // subitems get only their cell.
    if (subItem == 0)
        return ItemRect(m, index, code, rect);
    const int top = m.headerHeight + (index - m.topIndex) * m.rowHeight;
    const int left = ColumnLeft(subItem) - m.scrollX;
    const int right = left + columns_[static_cast<size_t>(subItem)].width;
    switch (code) {
        case LVIR_BOUNDS:
        case LVIR_SELECTBOUNDS:
            *rect = RECT{left, top, right, top + m.rowHeight};
            return true;
        case LVIR_ICON:
            *rect = RECT{left, top, std::min(right, left + m.smallIconWidth), top + m.rowHeight};
            return true;
        case LVIR_LABEL:
            *rect = RECT{left, top, right, top + m.rowHeight};
            return true;
        default:
            return false;
    }
}

LVHITTESTINFO ListViewModel::HitTest(const ListViewMetrics& m, POINT pt) const {
    LVHITTESTINFO info{pt, 0, -1, 0};
    // The two axes are tested separately, so a point off a corner carries two flags, such as above
    // and to the left.
    if (pt.y < 0)
        info.flags |= LVHT_ABOVE;
    else if (pt.y >= m.clientHeight)
        info.flags |= LVHT_BELOW;
    if (pt.x < 0)
        info.flags |= LVHT_TOLEFT;
    else if (pt.x >= m.clientWidth)
        info.flags |= LVHT_TORIGHT;
    // Also keeps a zero row height from reaching the division below.
    if (info.flags != 0 || pt.y < m.headerHeight || m.rowHeight <= 0) {
        if (info.flags == 0)
            info.flags = LVHT_NOWHERE;
        return info;
    }
    // With header 20, rows 16 high and top index 5, y 60 gives 5 + 40 / 16 = row 7.
    const int row = m.topIndex + (pt.y - m.headerHeight) / m.rowHeight;
    // Column widths are summed in content coordinates, so the scroll offset is added back here.
    const int x = pt.x + m.scrollX;
    if (!Valid(row) || x >= TotalWidth()) {
        info.flags = LVHT_NOWHERE;
        return info;
    }
    int column = 0;
    int left = 0;
    // Walks the columns as displayed, not by index, and stops at the first whose right edge lies
    // beyond x.
    for (int o : order_) {
        const int w = columns_[static_cast<size_t>(o)].width;
        if (x < left + w) {
            column = o;
            break;
        }
        left += w;
    }
    info.iItem = row;
    info.iSubItem = column;
    if (column != 0) {
        info.flags = LVHT_ONITEMLABEL;
        return info;
    }
    RECT icon{};
    ItemRect(m, row, LVIR_ICON, &icon);
    // Compares pt.x, not x, because ItemRect has already taken off the scroll offset. The indent
    // left of the icon counts as state icon too.
    if (pt.x < icon.left)
        info.flags = LVHT_ONITEMSTATEICON;
    else if (pt.x < icon.right)
        info.flags = LVHT_ONITEMICON;
    else
        info.flags = LVHT_ONITEMLABEL;
    return info;
}

// Counts whole rows below the header: (200 - 20) / 16 gives 11. It is 0 when not even one fits, so
// callers that need a page raise it to 1.
int ListViewModel::CountPerPage(const ListViewMetrics& m) const {
    if (m.rowHeight <= 0)
        return 0;
    return std::max(0, (m.clientHeight - m.headerHeight) / m.rowHeight);
}

int ListViewModel::TopIndexToShow(const ListViewMetrics& m, int index, bool partial) const {
    if (!Valid(index))
        return m.topIndex;
    if (index < m.topIndex)
        return index;
    const int page = std::max(1, CountPerPage(m));
    if (index < m.topIndex + page)
        return m.topIndex;
    // Rounds up to include a row cut off at the bottom: 180 pixels of 16 high rows show 12, so row
    // top + 11 needs no scroll.
    if (partial && m.rowHeight > 0) {
        const int shown = (m.clientHeight - m.headerHeight + m.rowHeight - 1) / m.rowHeight;
        if (index < m.topIndex + shown)
            return m.topIndex;
    }
    // Puts the row last on the page: with 11 to a page, showing row 15 from top index 0 gives 5,
    // so rows 5 to 15 are in view.
    return std::min(index - page + 1, MaxTopIndex(m));
}

int ListViewModel::MaxTopIndex(const ListViewMetrics& m) const {
    return std::max(0, RowCount() - std::max(1, CountPerPage(m)));
}

// ---- Order ----

void ListViewModel::Sort(PFNLVCOMPARE compare, LPARAM lParamSort) {
    if (compare == nullptr || rows_.size() < 2)
        return;
    // Sorts indexes, not rows, because the comparison reads rows_ throughout and must find each
    // row in place. It receives the rows' param values, and the stable sort keeps equal rows in
    // their old order.
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compare(rows_[a].param, rows_[b].param, lParamSort) < 0;
    });
    std::vector<ListViewRow> sorted;
    sorted.reserve(rows_.size());
    int mark = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        // The mark has no state bit to travel with its row, so it is followed by its old index.
        // Focus and selection move with the rows' states, and Recount finds them again.
        if (static_cast<int>(order[i]) == mark_)
            mark = static_cast<int>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    mark_ = mark;
    Recount();
}

void ListViewModel::Recount() {
    selectedCount_ = 0;
    focus_ = -1;
    for (int i = 0; i < RowCount(); ++i) {
        const UINT s = rows_[static_cast<size_t>(i)].state;
        if (s & LVIS_SELECTED)
            ++selectedCount_;
        if (s & LVIS_FOCUSED)
            focus_ = i;
    }
}

int ListViewModel::Find(int start, const LVFINDINFO& info,
                        const std::function<std::string(int)>& textOf) const {
    const int n = RowCount();
    if (n == 0)
        return -1;
    // A partial search counts as a text search even without LVFI_STRING. When LVFI_PARAM is given
    // too, the param alone decides.
    const bool byText = (info.flags & (LVFI_STRING | LVFI_PARTIAL)) != 0;
    const bool byParam = (info.flags & LVFI_PARAM) != 0;
    if (!byText && !byParam)
        return -1;
    const std::string wanted = byText && info.psz != nullptr ? std::string(info.psz) : kEmpty;
    const auto matches = [&](int i) {
        if (byParam)
            return rows_[static_cast<size_t>(i)].param == info.lParam;
        // textOf lets the caller supply labels that the row does not store, as for callback texts;
        // without it, the stored first text is used.
        const std::string text = textOf ? textOf(i) : Text(i, 0);
        if (info.flags & LVFI_PARTIAL)
            return StartsWithNoCase(text, wanted);
        return CompareNoCase(text, wanted) == 0;
    };
    // The search starts after start, or at row 0 if start is out of range.
    const int first = start < 0 || start >= n ? 0 : start + 1;
    for (int i = first; i < n; ++i) {
        if (matches(i))
            return i;
    }
    // The second pass ends with the start row itself: with 5 rows and start 2, the order is 3, 4,
    // 0, 1, 2.
    if (info.flags & LVFI_WRAP) {
        for (int i = 0; i < first && i < n; ++i) {
            if (matches(i))
                return i;
        }
    }
    return -1;
}

}  // namespace corvane::win
