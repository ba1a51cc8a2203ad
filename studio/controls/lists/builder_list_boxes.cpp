/*
 * Lets the user reorder the builder's column lists, drag columns out of one and flip sort
 * directions in the other. Both MoveSelectionTo methods go through MoveBuilderSelection, which
 * rearranges the entries and passes their item data, as keys, to the model in the new order.
 * Column details and directions are not kept in the lists: dragging and drawing ask the model by
 * key. A reorder or a flip first sends WM_ACTIONEDIT_QUERY, whose answer can forbid it, and is
 * announced with WM_ACTIONMODIFIED.
 */
#include "studio/controls/lists/builder_list_boxes.h"

#include "platform/win32/list_box_control.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

namespace cc = corvane::controls;

namespace {

// The builder lists' move: the selected entries go in front of the entry at index, stay
// selected, and the model's order list follows the entries.
void MoveBuilderSelection(CDragandDropListBox& list, int index, cc::IBuilderColumnModel* model,
                          cc::IBuilderColumnModel::Order which) {
    if (SendMessageToAncestors(list.GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return;
    const int count = list.GetCount();
    if (count <= 0 || (list.m_nAnchor >= 0 && index == list.m_nAnchor))
        return;
    // An index outside the list means the end; count itself is allowed, as the place behind the
    // last entry.
    if (index < 0 || index > count)
        index = count;
    // Single-selection lists do not reorder.
    if (list.GetSelCount() < 0)
        return;
    const std::vector<int> selected = list.SelectedIndexes();
    int first = index;
    list.ApplyOrder(cc::MoveOrder(count, selected, index, &first));
    SendMessageToAncestors(list.GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    if (!selected.empty()) {
        // The old selection is cleared first, since the moved entries now lie together from first
        // on: with first 1 and two entries moved, 1 to 2 are selected.
        list.SetSel(-1, FALSE);
        list.SelItemRange(TRUE, first, first + static_cast<int>(selected.size()) - 1);
    }
    if (model == nullptr)
        return;
    // The keys are read after ApplyOrder, so they are already in the new order.
    std::vector<DWORD_PTR> keys;
    keys.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i)
        keys.push_back(list.GetItemData(i));
    model->SetOrder(which, keys);
}

}  // namespace

// ---- CColsListBox -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CColsListBox, CDragandDropListBox)

BEGIN_MESSAGE_MAP(CColsListBox, CDragandDropListBox)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CColsListBox::OnBuilderDragEnter)
END_MESSAGE_MAP()

CColsListBox::CColsListBox() {
    // With -1 there is no anchor, and the anchor test in MoveBuilderSelection does not apply.
    m_nAnchor = -1;
    m_bDrawDragInSelf = FALSE;
}

CColsListBox::~CColsListBox() = default;

LRESULT CColsListBox::OnBuilderDragEnter(WPARAM wParam, LPARAM) {
    return wParam == kDragDataDataSource ? 1 : 0;
}

void CColsListBox::MoveSelectionTo(int index) {
    MoveBuilderSelection(*this, index, m_pModel, cc::IBuilderColumnModel::Order::kColumns);
}

// Every check that can end the drag with 0 comes before Clear, so a drag that does not start
// leaves the clipboard's content alone. The model comes from the parent page, not from m_pModel.
DWORD_PTR CColsListBox::PrepareDragData(CPoint screenPoint, BOOL) {
    auto* page = dynamic_cast<cc::IRecordsPage*>(GetParent());
    if (page == nullptr)
        return 0;
    const std::vector<int> selected = SelectedIndexes();
    if (selected.empty())
        return 0;
    cc::IBuilderColumnModel* model = page->GetColumnModel();
    if (model == nullptr)
        return 0;
    TDSInfoClipboard& clipboard = GetDSInfoClipboard();
    clipboard.Clear();
    clipboard.m_nDropX = screenPoint.x;
    clipboard.m_nDropY = screenPoint.y;
    // The clipboard names its source without owning it; the builder keeps its definition.
    clipboard.m_pDataSource = const_cast<CDSPref*>(model->GetDataSource());

    // The first selected column names the single table entry under which the loop files the
    // columns; keys the model does not know are skipped.
    CColumnInfo first;
    CTableInfo table;
    if (model->GetColumn(GetItemData(selected.front()), first)) {
        table.SetName(first.GetTableName());
        table.SetOwner(first.GetOwner());
    }
    CTableInfo* entry = clipboard.AddTableEntry(&table);
    for (int index : selected) {
        CColumnInfo column;
        if (model->GetColumn(GetItemData(index), column))
            clipboard.AddColumn(&table, &column, entry);
    }
    return reinterpret_cast<DWORD_PTR>(&clipboard);
}

// ---- COrderbyListBox ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COrderbyListBox, CBitmapListBox)

BEGIN_MESSAGE_MAP(COrderbyListBox, CBitmapListBox)
ON_MESSAGE(WM_DRAGDROP_ENTER, &COrderbyListBox::OnBuilderDragEnter)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

COrderbyListBox::COrderbyListBox() {
    m_nAnchor = -1;
    m_bDrawDragInSelf = FALSE;
    m_nMinItemHeight = 16;
}

COrderbyListBox::~COrderbyListBox() = default;

LRESULT COrderbyListBox::OnBuilderDragEnter(WPARAM wParam, LPARAM) {
    return wParam == kDragDataDataSource ? 1 : 0;
}

void COrderbyListBox::MoveSelectionTo(int index) {
    MoveBuilderSelection(*this, index, m_pSortModel, cc::IBuilderColumnModel::Order::kSort);
}

void COrderbyListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    if (SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return;
    // A press on the picture reverses the entry's sort direction.
    if (GetCount() > 0 && point.x > 0 && point.x < 20) {
        const int index = ItemFromPoint(point);
        int direction = 0;
        if (index >= 0 && m_pSortModel != nullptr &&
            m_pSortModel->GetSortDirection(GetItemData(index), &direction)) {
            // Any direction other than descending turns into descending.
            m_pSortModel->SetSortDirection(GetItemData(index), direction == cc::kSortDescending
                                                                   ? cc::kSortAscending
                                                                   : cc::kSortDescending);
            SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
            CRect entry;
            // No erase is asked for, as DrawEntry fills the whole entry itself.
            if (GetItemRect(index, &entry) != LB_ERR)
                InvalidateRect(&entry, FALSE);
        }
    }
    // The press is passed on after a flip too, so the base class still handles it as a normal
    // click.
    CDragandDropListBox::OnLButtonDown(nFlags, point);
}

// Here the item data is a column key, not a picture id, so the direction is looked up in the model
// on each full or selection paint instead of calling LoadItemBitmap. An entry with no model or no
// sort record gets the ascending picture.
void COrderbyListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (dis->itemID >= static_cast<UINT>(GetCount()))
        return;
    CBitmap bitmap;
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        int direction = cc::kSortAscending;
        const bool descending = m_pSortModel != nullptr &&
                                m_pSortModel->GetSortDirection(dis->itemData, &direction) &&
                                direction == cc::kSortDescending;
        bitmap.LoadBitmap(descending ? cc::IDB_SORT_DESCENDING : cc::IDB_SORT_ASCENDING);
    }
    // Unlike in the base class, the focus rectangle is also drawn in a disabled list and is not
    // cut to the client width.
    DrawEntry(dis, bitmap, true, false);
}
