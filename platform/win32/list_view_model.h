#pragma once
// The list view's plain model: rows with their sub-item texts, images, state and param; columns
// with width, format and display order; the focus and the selection mark; and the decisions the
// control makes from them without a window: GetNextItem, what a click or a key does to the
// selection, hit testing and item rectangles in report view, scrolling arithmetic, sorting and
// finding. The control ("SysListView32", control_list_view.cpp) owns one per window, sends the
// notifications and shows the result; tests call it directly.
//
// Geometry is report view in client coordinates: the header strip on top (headerHeight, 0 when
// there is none), rows of rowHeight below it starting with row topIndex, columns left to right
// in display order shifted left by scrollX.
//
// Texts are Windows-1252 bytes. Not thread-safe; the GUI thread owns it.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/common_controls.h"

namespace corvane::win {

struct ListViewColumn {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int width = 0;
    int subItem = 0;
    int image = -1;
};

struct ListViewRow {
    // Index 0 is the item's label, then one per sub-item; missing entries are empty.
    std::vector<std::string> texts;
    // Texts the parent supplies through LVN_GETDISPINFO (LPSTR_TEXTCALLBACK), by sub-item.
    std::vector<bool> callback;
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;
};

// One item whose state changes: the LVN_ITEMCHANGING/LVN_ITEMCHANGED pair it causes.
struct ListViewStateChange {
    int item;
    UINT oldState;
    UINT newState;
};

// What the picture of a list looks like, for hit testing and rectangles.
struct ListViewMetrics {
    int rowHeight = 16;
    int headerHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;  // including the header strip
    int scrollX = 0;
    int topIndex = 0;
    int smallIconWidth = 0;  // 0: no small image list
    int stateIconWidth = 0;  // 0: no state image list and no check boxes
    // Inner margin of a label, as the control paints it.
    int labelMargin = 2;
};

// How a selection change treats the items it does not name.
enum class ListViewSelect {
    kOnly,    // the range becomes the whole selection
    kAdd,     // the range is added
    kToggle,  // the focus item flips; nothing else changes
    kNone,    // only the focus moves
};

class ListViewModel {
public:
    // ---- Columns ----
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    // The index the column got (clamped to the end), or -1.
    int InsertColumn(int index, const ListViewColumn& column);
    bool DeleteColumn(int index);
    const ListViewColumn* Column(int index) const;
    ListViewColumn* Column(int index);
    // Left to right: the column indexes in display order.
    const std::vector<int>& ColumnOrder() const { return order_; }
    bool SetColumnOrder(const std::vector<int>& order);
    // The column's left edge before scrolling (0 for a bad index).
    int ColumnLeft(int index) const;
    int TotalWidth() const;

    // ---- Rows ----
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Inserts at index (clamped to the end); the index the row got.
    int InsertRow(int index, ListViewRow row);
    // Where a row with this label goes in a list sorted by label (ascending or descending,
    // ignoring case; after its equals).
    int SortedPosition(const std::string& label, bool descending) const;
    bool DeleteRow(int index);
    void Clear();
    void Reserve(int count) { rows_.reserve(count > 0 ? static_cast<size_t>(count) : 0); }
    const ListViewRow* Row(int index) const;
    ListViewRow* Row(int index);
    bool Valid(int index) const { return index >= 0 && index < RowCount(); }
    // The stored text (empty for a bad index or sub-item).
    const std::string& Text(int index, int subItem) const;
    void SetText(int index, int subItem, std::string text, bool callback);
    bool IsCallback(int index, int subItem) const;

    // ---- State ----
    UINT State(int index) const;
    // Sets the state bits without asking anyone; the caller has notified.
    void ApplyState(int index, UINT state);
    int SelectedCount() const { return selectedCount_; }
    int FocusItem() const { return focus_; }
    int SelectionMark() const { return mark_; }
    int SetSelectionMark(int index);

    // The changes SetItemState(item, state, mask) makes: item -1 means every item. Setting
    // the focus takes it from the item that had it; selecting with singleSel deselects the
    // rest. Deselections come first (in item order), the named items last.
    std::vector<ListViewStateChange> PlanSetState(int item, UINT state, UINT mask,
                                                  bool singleSel) const;
    // The changes of a user's selection from anchor to focus (inclusive) with the focus moved
    // to `focus` (-1: the focus stays); same order as PlanSetState.
    std::vector<ListViewStateChange> PlanSelection(int anchor, int focus, ListViewSelect mode,
                                                   bool singleSel) const;

    // LVM_GETNEXTITEM: the next item after start (-1: from the first, itself included) with
    // every state bit of flags (LVNI_SELECTED, FOCUSED, CUT, DROPHILITED), searching down or,
    // with LVNI_ABOVE/LVNI_BELOW, the row above or below (report view: the neighbour only).
    int NextItem(int start, UINT flags) const;

    // ---- Geometry ----
    // LVIR_BOUNDS ICON LABEL SELECTBOUNDS of an item; false for a bad index or code.
    bool ItemRect(const ListViewMetrics& m, int index, int code, RECT* rect) const;
    // A cell's rectangle; sub-item 0 is the first column's cell.
    bool SubItemRect(const ListViewMetrics& m, int index, int subItem, int code,
                     RECT* rect) const;
    // LVHT_* flags, item and sub-item under a point; item -1 when none.
    LVHITTESTINFO HitTest(const ListViewMetrics& m, POINT pt) const;
    // Whole rows that fit below the header.
    int CountPerPage(const ListViewMetrics& m) const;
    // The top index that shows the item (partial: a partly shown row will do); unchanged when
    // it shows already.
    int TopIndexToShow(const ListViewMetrics& m, int index, bool partial) const;
    // The largest sensible top index.
    int MaxTopIndex(const ListViewMetrics& m) const;

    // ---- Order ----
    // Sorts by a comparison of params (LVM_SORTITEMS); equal items keep their order. The
    // focus and the mark follow their items.
    void Sort(PFNLVCOMPARE compare, LPARAM lParamSort);
    // LVM_FINDITEM from after start (-1: from the first); text via textOf(index) so callback
    // texts are asked. -1 when nothing matches.
    int Find(int start, const LVFINDINFO& info,
             const std::function<std::string(int)>& textOf) const;

private:
    void Recount();

    std::vector<ListViewColumn> columns_;
    std::vector<int> order_;
    std::vector<ListViewRow> rows_;
    int selectedCount_ = 0;
    int focus_ = -1;
    int mark_ = -1;
};

}  // namespace corvane::win
