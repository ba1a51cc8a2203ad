/*
 * Keeps a heap record beside each inserted item and turns its flags into the state image that
 * shows the check box. The control's item data holds the record pointer, so the class's own
 * GetItemData and SetItemData go through the record to reach the caller's word. m_records owns the
 * records: insertion adds to it, and deletion must take a record out of both the list and the
 * item. Setters change the record first and then call UpdateCheckImage, and a click on a box takes
 * the same path before the parent and the tree are notified.
 */
#include "studio/controls/trees/check_tree_ctrl.h"

#include <cstring>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/win32/messages.h"
#include "platform/win32/tree_view_control.h"

namespace corvane::controls {

// A checked, disabled item gives 2 + 2 = 4. With alternate images starting at 6 it gives 4 + 6 - 1
// = 9, the fourth image of that strip. An item without a box gives 5 whatever the other flags say.
int CheckStateImage(bool hasCheckBox, bool checked, bool enabled, bool alternateImages,
                    int alternateBase) {
    if (!hasCheckBox)
        return 5;
    int image = checked ? 2 : 1;
    if (!enabled)
        image += 2;
    if (alternateImages)
        image += alternateBase - 1;
    return image;
}

}  // namespace corvane::controls

namespace {

using corvane::controls::CheckStateImage;

int StateImageOf(const CCheckTreeCtrlData& record, int alternateBase) {
    return CheckStateImage(record.m_bHasCheckBox != FALSE, record.m_dwCheck != 0,
                           record.m_bEnabled != FALSE, record.m_bAlternateImages != FALSE,
                           alternateBase);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCheckTreeCtrl, CDragTreeCtrl)

BEGIN_MESSAGE_MAP(CCheckTreeCtrl, CDragTreeCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT_EX(NM_CLICK, &CCheckTreeCtrl::OnClickNotify)
ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CCheckTreeCtrl::OnDblClkNotify)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CCheckTreeCtrl::CCheckTreeCtrl() : CCheckTreeCtrl(0) {}

CCheckTreeCtrl::CCheckTreeCtrl(DWORD dwStyle) : m_dwStyle(dwStyle) {
    const DWORD dragBits = 0x7;
    // The one style bit switches three flag bits of the base class together.
    if ((dwStyle & corvane::controls::kCheckTreeDraggable) != 0)
        m_dwFlags |= dragBits;
    else
        m_dwFlags &= ~dragBits;
}

CCheckTreeCtrl::~CCheckTreeCtrl() {
    // The list still owns records here if the window was never destroyed through OnDestroy; after
    // OnDestroy it is empty and this does nothing.
    FreeItemRecords();
}

CCheckTreeCtrlData* CCheckTreeCtrl::GetItemRecord(HTREEITEM hItem) const {
    if (hItem == nullptr || !::IsWindow(GetSafeHwnd()))
        return nullptr;
    // The qualified call is needed: the class's own GetItemData returns the caller's word, and
    // itself relies on this method.
    return reinterpret_cast<CCheckTreeCtrlData*>(CTreeCtrl::GetItemData(hItem));
}

// The caller's struct is borrowed: its lParam moves into the record, the record pointer travels in
// its place, and the changed fields are put back before returning so the struct can be reused.
HTREEITEM CCheckTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsert, BOOL bApplyState) {
    if (lpInsert == nullptr)
        return nullptr;
    using namespace corvane::controls;
    const UINT mask = lpInsert->item.mask;
    const UINT state = lpInsert->item.state;
    const UINT stateMask = lpInsert->item.stateMask;
    auto* record = new CCheckTreeCtrlData;
    // Without TVIF_PARAM the lParam is not meaningful input, so the data word starts at 0.
    record->m_dwUserData = (mask & TVIF_PARAM) != 0 ? static_cast<DWORD>(lpInsert->item.lParam) : 0;
    record->m_bEnabled = (m_dwStyle & kCheckTreeInsertDisabled) == 0;
    // An item inserted as checked holds the style bit itself, so GetCheck returns 4 rather than 1.
    // Callers should test for nonzero.
    record->m_dwCheck = m_dwStyle & kCheckTreeInsertChecked;
    record->m_bHasCheckBox = (m_dwStyle & kCheckTreeInsertNoBox) == 0;
    // The record has taken the style's state in either case; only the image is optional here, and
    // a later UpdateCheckImage can still supply it. The state bits the caller passed outside the
    // image field are kept.
    if (bApplyState && m_bCheckBoxesShown) {
        lpInsert->item.mask |= TVIF_STATE;
        lpInsert->item.state =
            (state & ~TVIS_STATEIMAGEMASK) |
            INDEXTOSTATEIMAGEMASK(static_cast<UINT>(StateImageOf(*record, m_nAlternateBase)));
        lpInsert->item.stateMask = stateMask | TVIS_STATEIMAGEMASK;
    }
    // Listing the record before the insertion means FreeItemRecords will release it even if the
    // control refuses the item.
    m_records.AddTail(record);
    const LPARAM userParam = lpInsert->item.lParam;
    lpInsert->item.mask |= TVIF_PARAM;
    lpInsert->item.lParam = reinterpret_cast<LPARAM>(record);
    // A message-map entry for the insertion must still see it, so the direct call is taken only
    // when there is none.
    const HTREEITEM item = ReachesControl(TVM_INSERTITEM)
                               ? corvane::win::tree::InsertItem(GetSafeHwnd(), lpInsert)
                               : CTreeCtrl::InsertItem(lpInsert);
    lpInsert->item.mask = mask;
    lpInsert->item.state = state;
    lpInsert->item.stateMask = stateMask;
    lpInsert->item.lParam = userParam;
    return item;
}

BOOL CCheckTreeCtrl::ReachesControl(UINT message) const {
    return FindMessageEntry(GetMessageMap(), message) == nullptr;
}

HTREEITEM CCheckTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage,
                                     HTREEITEM hParent, HTREEITEM hInsertAfter, BOOL bApplyState) {
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(lpszItem);
    insert.item.cchTextMax = lpszItem != nullptr ? static_cast<int>(std::strlen(lpszItem)) : 0;
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    // The mask has no TVIF_PARAM, so the new item's data word is 0; SetItemData can set it
    // afterwards.
    insert.item.lParam = 0;
    return InsertItem(&insert, bApplyState);
}

DWORD CCheckTreeCtrl::GetItemData(HTREEITEM hItem) const {
    const CCheckTreeCtrlData* record = GetItemRecord(hItem);
    return record != nullptr ? record->m_dwUserData : 0;
}

BOOL CCheckTreeCtrl::SetItemData(HTREEITEM hItem, DWORD dwData) {
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return FALSE;
    record->m_dwUserData = dwData;
    return TRUE;
}

DWORD CCheckTreeCtrl::GetCheck(HTREEITEM hItem) const {
    const CCheckTreeCtrlData* record = GetItemRecord(hItem);
    return record != nullptr ? record->m_dwCheck : 0;
}

DWORD CCheckTreeCtrl::SetCheck(HTREEITEM hItem, DWORD dwCheck) {
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return 0;
    const DWORD previous = record->m_dwCheck;
    // Comparing truth rather than value means SetCheck with 1 on an item holding 4 leaves the 4
    // and skips the image update.
    if ((previous != 0) != (dwCheck != 0)) {
        record->m_dwCheck = dwCheck;
        UpdateCheckImage(hItem);
    }
    return previous;
}

void CCheckTreeCtrl::SetItemEnabled(HTREEITEM hItem, BOOL bEnabled) {
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return;
    if ((record->m_bEnabled != FALSE) != (bEnabled != FALSE))
        record->m_bEnabled = bEnabled;
    // The image is written even when the flag did not change, so this call also gives an image to
    // an item inserted without one. The two setters below do the same.
    UpdateCheckImage(hItem);
}

void CCheckTreeCtrl::SetItemHasCheckBox(HTREEITEM hItem, BOOL bHasCheckBox) {
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return;
    if ((record->m_bHasCheckBox != FALSE) != (bHasCheckBox != FALSE))
        record->m_bHasCheckBox = bHasCheckBox;
    UpdateCheckImage(hItem);
}

void CCheckTreeCtrl::SetItemAlternateImages(HTREEITEM hItem, BOOL bAlternate) {
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return;
    if ((record->m_bAlternateImages != FALSE) != (bAlternate != FALSE))
        record->m_bAlternateImages = bAlternate;
    UpdateCheckImage(hItem);
}

BOOL CCheckTreeCtrl::UpdateCheckImage(HTREEITEM hItem) {
    const CCheckTreeCtrlData* record = GetItemRecord(hItem);
    if (record == nullptr)
        return FALSE;
    const UINT image = static_cast<UINT>(StateImageOf(*record, m_nAlternateBase));
    // The mask limits the change to the image index; selection, expansion and other state bits
    // stay as they are. Image 4, for example, is written as 0x4000.
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(image), TVIS_STATEIMAGEMASK);
}

BOOL CCheckTreeCtrl::SetCheckBoxes(BOOL bShow) {
    const BOOL previous = m_bCheckBoxesShown;
    // The list is swapped only on a real change. Hiding detaches it from the control while
    // m_stateImages keeps the pictures for the next showing.
    if (bShow && !previous)
        SetImageList(&m_stateImages, TVSIL_STATE);
    else if (!bShow && previous)
        SetImageList(nullptr, TVSIL_STATE);
    for (HTREEITEM h = GetFirstVisibleItem(); h != nullptr; h = GetNextVisibleItem(h))
        RedrawItem(h, TRUE);
    m_bCheckBoxesShown = bShow;
    return previous;
}

int CCheckTreeCtrl::AddStateImages(UINT nBitmapID, COLORREF crTransparent) {
    if (nBitmapID == 0) {
        m_nAlternateBase = 0;
        return 0;
    }
    CBitmap strip;
    if (!strip.LoadBitmap(nBitmapID))
        return 0;
    const int first = m_stateImages.Add(&strip, crTransparent);
    // The image list has copied the pixels by now, so the bitmap can go.
    strip.DeleteObject();
    if (first < 0)
        return 0;
    // Items already using alternate images keep the index they were given until UpdateCheckImage
    // runs for them.
    m_nAlternateBase = first;
    SetImageList(&m_stateImages, TVSIL_STATE);
    return first;
}

BOOL CCheckTreeCtrl::DeleteItem(HTREEITEM hItem) {
    // The deletion notices hand the record to their handlers: it goes once they are done.
    CCheckTreeCtrlData* record = GetItemRecord(hItem);
    // The record was fetched first because the handle can no longer be asked for it once the item
    // is gone.
    const BOOL deleted = DeleteItemKeepSelection(hItem);
    if (record != nullptr) {
        // An item that stays keeps no record rather than a freed one.
        if (!deleted)
            CTreeCtrl::SetItemData(hItem, 0);
        // The record must leave the list before it is deleted, or FreeItemRecords would delete it
        // a second time.
        if (POSITION pos = m_records.Find(record); pos != nullptr)
            m_records.RemoveAt(pos);
        delete record;
    }
    return deleted;
}

// Unlike DeleteItem, this drops the records first, so a handler that runs during the deletion gets
// null from GetItemRecord and 0 from GetItemData.
BOOL CCheckTreeCtrl::DeleteAllItems() {
    FreeItemRecords();
    return CTreeCtrl::DeleteAllItems();
}

void CCheckTreeCtrl::FreeItemRecords() {
    // Items that outlive their records must not point at freed memory.
    if (::IsWindow(GetSafeHwnd()) && !m_records.IsEmpty()) {
        // The walk uses its own stack instead of recursion, so a deep tree costs heap rather than
        // call stack. The visiting order does not matter, since each item is only cleared.
        std::vector<HTREEITEM> pending;
        for (HTREEITEM h = GetChildItem(TVI_ROOT); h != nullptr; h = GetNextSiblingItem(h))
            pending.push_back(h);
        while (!pending.empty()) {
            const HTREEITEM item = pending.back();
            pending.pop_back();
            // Clearing needs the base call; this class's SetItemData would write into the record
            // and leave the pointer in place.
            CTreeCtrl::SetItemData(item, 0);
            for (HTREEITEM h = GetChildItem(item); h != nullptr; h = GetNextSiblingItem(h))
                pending.push_back(h);
        }
    }
    for (POSITION pos = m_records.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CCheckTreeCtrlData*>(m_records.GetNext(pos));
    // Emptying the list makes a repeated call harmless, as happens when OnDestroy is followed by
    // the destructor.
    m_records.RemoveAll();
}

int CCheckTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDragTreeCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_nAlternateBase = 0;
    corvane::controls::RegisterTreeResources();
    // A failed load leaves the tree without state images but does not fail the window's creation.
    if (m_stateImages.Create(corvane::controls::IDB_CHECK_TREE_STATES, 16, 60, RGB(255, 0, 0)))
        SetImageList(&m_stateImages, TVSIL_STATE);
    return 0;
}

void CCheckTreeCtrl::OnDestroy() {
    m_stateImages.DeleteImageList();
    // This runs before the base handler, while the window still exists, so the items can be
    // cleared along with their records.
    FreeItemRecords();
    CDragTreeCtrl::OnDestroy();
}

HTREEITEM CCheckTreeCtrl::StateIconUnderMessage() const {
    UINT flags = 0;
    const HTREEITEM item = HitTest(m_pointerPoint, &flags, nullptr);
    // A hit on the label or elsewhere in the row also names an item; only the state icon counts as
    // the check box.
    return (flags & TVHT_ONITEMSTATEICON) != 0 ? item : nullptr;
}

// FALSE lets the parent receive the click notice as well, while TRUE ends it here. A disabled item
// or one without a box therefore behaves like an ordinary click.
BOOL CCheckTreeCtrl::OnClickNotify(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (!m_bCheckBoxesShown)
        return FALSE;
    const HTREEITEM item = StateIconUnderMessage();
    if (item == nullptr)
        return FALSE;
    const CCheckTreeCtrlData* record = GetItemRecord(item);
    if (record == nullptr || !record->m_bEnabled || !record->m_bHasCheckBox)
        return FALSE;
    // Toggling an item outside the selection makes it the sole selection first; one already
    // selected leaves a multiple selection intact.
    if (!IsSelected(item)) {
        ClearSelection(nullptr, TRUE);
        SelectItem(item, TVXSEL_SELECT | TVXSEL_CARET | TVXSEL_ANCHOR);
    }
    // Any nonzero word becomes 0 and 0 becomes 1, so an item inserted with 4 goes 4, 0, 1.
    SetCheck(item, GetCheck(item) != 0 ? 0 : 1);
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return FALSE;
    // The parent's handler may destroy the tree, so the handle is kept in a local and tested
    // before the tree notifies itself.
    const HWND self = GetSafeHwnd();
    parent->SendMessage(WM_TREEDLX_ENDEDIT, reinterpret_cast<WPARAM>(self),
                        reinterpret_cast<LPARAM>(item));
    if (::IsWindow(self))
        SendMessage(WM_TREEDLX_ENDEDIT, reinterpret_cast<WPARAM>(self),
                    reinterpret_cast<LPARAM>(item));
    return TRUE;
}

void CCheckTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    // Stored before the base handler runs, so that StateIconUnderMessage tests this double click's
    // position.
    m_pointerPoint = point;
    SECTreeCtrl::OnLButtonDblClk(nFlags, point);
}

BOOL CCheckTreeCtrl::OnDblClkNotify(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (!m_bCheckBoxesShown)
        return FALSE;
    // A double click on the state icon is kept from the parent and toggles nothing here; one
    // elsewhere passes on.
    return StateIconUnderMessage() != nullptr;
}
