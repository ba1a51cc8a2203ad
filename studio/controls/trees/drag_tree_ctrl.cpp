/*
 * Extends SECTreeCtrl with its own drag and drop, run by messages sent up the window chain, and
 * with helpers for sorting, expanding and deleting. A press arms m_hPendingDragItem, movement
 * beyond the threshold calls BeginDrag, each further move goes through DragStep, and the release
 * calls EndDrag before it delivers the drop. m_bDragging, m_bNoDropShown and m_bTargetAccepts
 * carry the state between these steps. Points are kept in client coordinates and converted to
 * screen coordinates for window lookups and drag messages.
 */
#include "studio/controls/trees/drag_tree_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/win_app.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

// The comparison is strict on each axis: from a press at (10, 10), a move to (13, 7) is still a
// click and (14, 10) is a drag.
bool IsBeyondDragDistance(CPoint press, CPoint now) {
    return std::abs(now.x - press.x) > 3 || std::abs(now.y - press.y) > 3;
}

// With icon.left 40 the area starts at x 35 and ends at the label's right edge; a press further
// left does not arm a drag.
CRect DragPressArea(const CRect& icon, const CRect& label) {
    CRect area = label;
    area.left = icon.left - 5;
    return area;
}

// An answer of 1 moves the item when ascending, since 1 * -1 is below 0, and -1 moves it when
// descending. An answer of 0 moves nothing either way, which keeps equal items in their order.
bool SortMovesForward(int answer, bool ascending) {
    return answer * (ascending ? -1 : 1) < 0;
}

}  // namespace corvane::controls

namespace {

using corvane::controls::IsBeyondDragDistance;

// Screen points travel in lParam as two 16-bit halves, x in the low one.
LPARAM PackScreenPoint(CPoint screen) {
    // The WORD casts matter for negative coordinates on monitors left of or above the primary one:
    // x -5, y 10 packs to 0x000AFFFB. Without the cast the sign bits of x would overwrite y, and
    // the receiver has to sign-extend each half again.
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(screen.x)) |
                               (static_cast<DWORD>(static_cast<WORD>(screen.y)) << 16));
}

// The window whose client area carries the drag image.
CWnd* DragImageWindow(const CWnd* tree) {
    // DragEnter and DragLeave must name the same window, so the image functions all get it from
    // here.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && ::IsWindow(main->GetSafeHwnd()))
        return main;
    return tree->GetTopLevelParent();
}

// Where the drag image goes for a screen point: the main window's client coordinates, moved
// by the image offset.
CPoint ImagePoint(const CWnd* window, CPoint screen, CPoint offset) {
    // A null window leaves the origin at (0, 0), which yields plain screen coordinates. For a
    // window whose client area starts at (100, 50), screen point (500, 300) becomes (400, 250)
    // before the offset.
    CPoint origin(0, 0);
    if (window != nullptr)
        window->ClientToScreen(&origin);
    return CPoint(screen.x - origin.x + offset.x, screen.y - origin.y + offset.y);
}

HCURSOR NoDropCursor() {
    corvane::controls::RegisterTreeResources();
    return ::LoadCursor(AfxGetResourceHandle(),
                        MAKEINTRESOURCE(corvane::controls::IDC_DRAG_NO_DROP));
}

bool IsOfClass(const CWnd* window, const CRuntimeClass* wanted) {
    return window != nullptr && wanted != nullptr && window->IsKindOf(wanted);
}

CWnd* Up(CWnd* window, int levels) {
    for (int i = 0; i < levels && window != nullptr; ++i)
        window = window->GetParent();
    return window;
}

}  // namespace

HWND corvane::controls::ClassFileViewOf(CWnd* window) {
    auto* tree = dynamic_cast<CDragTreeCtrl*>(window);
    return tree != nullptr ? tree->GetClassFileView() : nullptr;
}

HWND CDragTreeCtrl::NearestAncestorOfClass(const CRuntimeClass* pClass) {
    CWnd* view = GetParent();
    // The loop ends at a match or at null, so the test is repeated below to tell the two apart. A
    // null pClass matches nothing and gives null.
    while (view != nullptr && !IsOfClass(view, pClass))
        view = view->GetParent();
    return IsOfClass(view, pClass) ? view->GetSafeHwnd() : nullptr;
}

// Tests exactly one window rather than searching: levels 0 is the owner itself, 1 its parent.
// Climbing past the top gives null.
HWND CDragTreeCtrl::OwnerAncestorOfClass(int levels, const CRuntimeClass* pClass) {
    CWnd* view = Up(GetOwner() != nullptr ? GetOwner() : GetParent(), levels);
    return IsOfClass(view, pClass) ? view->GetSafeHwnd() : nullptr;
}

IMPLEMENT_DYNAMIC(CDragTreeCtrl, SECTreeCtrl)

BEGIN_MESSAGE_MAP(CDragTreeCtrl, SECTreeCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, &CDragTreeCtrl::OnBeginDragNotify)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_RBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CDragTreeCtrl::CDragTreeCtrl() = default;

CDragTreeCtrl::~CDragTreeCtrl() {
    if (m_bDragging && ::IsWindow(GetSafeHwnd()))
        EndDrag();
}

CWnd* CDragTreeCtrl::OwnerWindow() const {
    if (CWnd* owner = GetOwner(); owner != nullptr)
        return owner;
    return GetParent();
}

// ---- Tree utilities ---------------------------------------------------------------------

void CDragTreeCtrl::ExpandBranch(HTREEITEM hItem, BOOL bExpand) {
    // hItem keeps its own state; only its descendants change. Expanding opens an item before its
    // children, collapsing closes the children first.
    for (HTREEITEM child = GetChildItem(hItem); child != nullptr;
         child = GetNextSiblingItem(child)) {
        if (bExpand) {
            // A leaf has nothing to show; most items of a big tree are leaves.
            if (GetChildItem(child) == nullptr)
                continue;
            if (!IsExpanded(child))
                Expand(child, TVE_EXPAND);
            ExpandBranch(child, TRUE);
        } else {
            ExpandBranch(child, FALSE);
            if (IsExpanded(child))
                Expand(child, TVE_COLLAPSE);
        }
    }
}

// An item counts as part of its own branch, which DeleteItemKeepSelection needs in order to drop
// the deleted item itself from its list.
BOOL CDragTreeCtrl::IsItemInBranch(HTREEITEM hItem, HTREEITEM hAncestor) const {
    for (HTREEITEM h = hItem; h != nullptr; h = GetParentItem(h)) {
        if (h == hAncestor)
            return TRUE;
    }
    return FALSE;
}

// The caller owns the array and must release it with delete[]. It ends with a null handle, hence
// the extra element, and with nothing selected it holds just that null.
HTREEITEM* CDragTreeCtrl::GetSelectedItemArray() const {
    const UINT count = GetSelectedCount();
    auto* items = new HTREEITEM[count + 1];
    UINT n = 0;
    for (HTREEITEM h = GetFirstSelectedItem(); h != nullptr && n < count;
         h = GetNextSelectedItem(h))
        items[n++] = h;
    items[n] = nullptr;
    return items;
}

BOOL CDragTreeCtrl::DeleteItemKeepSelection(HTREEITEM hItem) {
    // Collected before the deletion, while the parent links can still be walked; handles inside
    // the branch must not be used afterwards.
    std::vector<HTREEITEM> keep;
    for (HTREEITEM h = GetFirstSelectedItem(); h != nullptr; h = GetNextSelectedItem(h)) {
        if (!IsItemInBranch(h, hItem))
            keep.push_back(h);
    }
    const BOOL result = DeleteItem(hItem);
    // Clearing first leaves just the surviving items selected. The caret is not restored, since
    // TVXSEL_SELECT alone is passed.
    ClearSelection(nullptr, TRUE);
    for (HTREEITEM h : keep)
        SelectItem(h, TVXSEL_SELECT);
    return result;
}

void CDragTreeCtrl::SortLevel(HTREEITEM hParent, const TVSORTCB& sort, BOOL bAscending) {
    std::vector<HTREEITEM> children;
    for (HTREEITEM h = GetChildItem(hParent); h != nullptr; h = GetNextSiblingItem(h))
        children.push_back(h);
    if (children.size() < 2)
        return;
    // The bubble sort moves an item in front of its neighbour only on a strict answer, so
    // its order is the stable order of that same rule; stable_sort gets there in n log n.
    std::vector<HTREEITEM> order = children;
    // The arguments are swapped on purpose. For B, A in ascending order, stable_sort asks whether
    // A goes before B; the callback gets (B, A), answers above 0, and SortMovesForward says yes.
    // The callback has to be consistent, as stable_sort requires a strict weak ordering.
    std::stable_sort(order.begin(), order.end(), [&](HTREEITEM later, HTREEITEM earlier) {
        const int answer = sort.lpfnCompare(reinterpret_cast<LPARAM>(earlier),
                                            reinterpret_cast<LPARAM>(later), sort.lParam);
        return corvane::controls::SortMovesForward(answer, bAscending != FALSE);
    });
    if (order == children)
        return;
    // One reorder of the kit instead of a move per item: each child carries its rank in its
    // data word for the kit's own sort, then gets its word back.
    std::vector<DWORD_PTR> words(order.size());
    // This has to wait until the caller's callback has finished, because that callback receives
    // item handles and may read the data words that are now overwritten with ranks.
    for (size_t i = 0; i < order.size(); ++i) {
        words[i] = GetItemData(order[i]);
        SetItemData(order[i], static_cast<DWORD_PTR>(i));
    }
    TVSORTCB byRank{};
    byRank.hParent = hParent;
    // Unlike the caller's callback, this one gets the data words, here the ranks 0, 1, 2 and so
    // on.
    byRank.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : (a > b ? 1 : 0); };
    SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&byRank));
    // The handles survive the reordering, so each word goes back to the item it was taken from.
    for (size_t i = 0; i < order.size(); ++i)
        SetItemData(order[i], words[i]);
}

BOOL CDragTreeCtrl::SortChildren(LPTVSORTCB pSort, BOOL bOneMoreLevel, BOOL bAscending) {
    if (pSort == nullptr || pSort->lpfnCompare == nullptr)
        return TRUE;
    // A null parent means the top level.
    HTREEITEM parent = pSort->hParent == nullptr ? TVI_ROOT : pSort->hParent;
    const HTREEITEM caret = GetFocusedItem();
    SortLevel(parent, *pSort, bAscending);
    if (bOneMoreLevel) {
        // The same callback sees the same kind of arguments (item handles) on both levels.
        for (HTREEITEM child = GetChildItem(parent); child != nullptr;
             child = GetNextSiblingItem(child)) {
            if (GetChildItem(child) != nullptr)
                SortLevel(child, *pSort, bAscending);
        }
    }
    RefreshRows();
    UpdateWindow();
    // Reselects the caret item from before the sort; its handle is still valid because items were
    // only moved.
    if (caret != nullptr)
        SelectItem(caret, TVXSEL_SELECT | TVXSEL_CARET);
    return TRUE;
}

// ---- Dragging ---------------------------------------------------------------------------

DWORD CDragTreeCtrl::GetDragData() {
    // Gives 0 without an owner, and keeps only the low 32 bits of the answer. A nonzero
    // m_dwDragData makes the callers skip this question.
    CWnd* owner = OwnerWindow();
    if (owner == nullptr)
        return 0;
    return static_cast<DWORD>(
        SendMessageToAncestors(owner->GetSafeHwnd(), WM_DRAGDROP_GETDATA, 0, 0));
}

void CDragTreeCtrl::EnterSelf(CPoint client) {
    CPoint screen = client;
    ClientToScreen(&screen);
    const DWORD word = m_dwDragData != 0 ? m_dwDragData : GetDragData();
    m_bTargetAccepts = SendMessageToAncestors(GetSafeHwnd(), WM_DRAGDROP_ENTER, word,
                                              PackScreenPoint(screen)) != 0;
}

// The answer is 0 for a refusal, -1 for acceptance without a highlight, and otherwise the handle
// of the item to highlight. The item array lives only for the duration of the message, so a
// handler must not keep the pointer.
LRESULT CDragTreeCtrl::QueryDropOnSelf(CPoint screen) {
    HTREEITEM* items = GetSelectedItemArray();
    const LRESULT answer = SendMessageToAncestors(
        GetSafeHwnd(), WM_DRAGDROP_OVER, reinterpret_cast<WPARAM>(items), PackScreenPoint(screen));
    delete[] items;
    return answer;
}

BOOL CDragTreeCtrl::BeginDrag() {
    if ((m_dwFlags & kDragEnabled) == 0 || m_hPendingDragItem == nullptr)
        return FALSE;
    if (CWnd* owner = OwnerWindow(); owner != nullptr) {
        HTREEITEM* items = GetSelectedItemArray();
        // The owner can veto with 0. Nothing has been changed by then, so the caller only has to
        // drop the pending item.
        const LRESULT allowed = SendMessageToAncestors(owner->GetSafeHwnd(), WM_DRAGDROP_BEGIN, 0,
                                                       reinterpret_cast<LPARAM>(items));
        delete[] items;
        if (allowed == 0)
            return FALSE;
    }
    m_bDragging = TRUE;
    // Capture brings moves and the button release here even when the pointer is over another
    // window.
    SetCapture();
    BeginDragImage();
    // Seeding the last point makes the first DragStep see this tree as the previous window, so it
    // can go on to the drop query if EnterSelf was accepted.
    m_lastDragPoint = m_pointerPoint;
    EnterSelf(m_pointerPoint);
    return TRUE;
}

void CDragTreeCtrl::BeginDragImage() {
    CImageList::DragShowNolock(TRUE);
    m_dragImages.SetDragCursorImage(GetSelectedCount() > 1 ? 1 : 0, CPoint(0, 0));
    m_dragImages.BeginDrag(0, CPoint(0, 0));
    CWnd* main = DragImageWindow(this);
    CPoint screen = m_pointerPoint;
    ClientToScreen(&screen);
    const CPoint at = ImagePoint(main, screen, m_imageOffset);
    // Positioned before DragEnter shows it, so the image appears at the pointer.
    CImageList::DragMove(at);
    CImageList::DragEnter(main, at);
}

void CDragTreeCtrl::EndDragImage() {
    CImageList::DragLeave(DragImageWindow(this));
    CImageList::EndDrag();
}

void CDragTreeCtrl::ShowNoDrop() {
    // A second call would save the no-drop cursor itself as the one to restore.
    if (m_bNoDropShown)
        return;
    EndDragImage();
    m_hSavedCursor = ::SetCursor(NoDropCursor());
    m_bNoDropShown = TRUE;
}

// ShowNoDrop ended the image drag altogether, so a new one is begun here rather than the old one
// shown again.
void CDragTreeCtrl::HideNoDrop() {
    if (!m_bNoDropShown)
        return;
    ::SetCursor(m_hSavedCursor);
    m_hSavedCursor = nullptr;
    BeginDragImage();
    m_bNoDropShown = FALSE;
}

void CDragTreeCtrl::EndDrag() {
    // Without a drag, pending or shown, there is nothing to end and nothing to repaint.
    if (!m_bDragging && m_hPendingDragItem == nullptr && !m_bNoDropShown &&
        GetDropHilightItem() == nullptr && ::GetCapture() != m_hWnd)
        return;
    ::ReleaseCapture();
    // Read before the flags are reset. While the no-drop cursor is up the image has already been
    // ended, and must not be ended twice.
    const BOOL wasShowingImage = m_bDragging && !m_bNoDropShown;
    // Cleared before messages go out, so a handler that leads back here does not end the image
    // again. kDropAccepted is left alone because OnLButtonUp reads it after this call.
    m_bDragging = FALSE;
    m_hPendingDragItem = nullptr;
    if (wasShowingImage)
        EndDragImage();
    SelectDropTarget(nullptr);
    CPoint screen = m_lastDragPoint;
    ClientToScreen(&screen);
    // Uses the last handled drag point rather than the current pointer, to reach the window that
    // was dealt with last.
    if (CWnd* last = CWnd::WindowFromPoint(screen); last != nullptr)
        SendMessageToAncestors(last->GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
    if (m_bNoDropShown && m_hSavedCursor != nullptr)
        ::SetCursor(m_hSavedCursor);
    m_hSavedCursor = nullptr;
    Invalidate(TRUE);
    m_bNoDropShown = FALSE;
}

void CDragTreeCtrl::DragStep(CPoint client) {
    CWnd* main = DragImageWindow(this);
    CPoint screen = client;
    ClientToScreen(&screen);
    // Hidden for the update; an image that a no-drop cursor replaced is not shown at all.
    const BOOL imageHidden = !m_bNoDropShown;
    // Highlights and repaints below must not happen under a visible drag image, or traces of it
    // would stay on the screen.
    if (imageHidden) {
        CImageList::DragMove(ImagePoint(main, screen, m_imageOffset));
        CImageList::DragLeave(main);
    }
    CPoint lastScreen = m_lastDragPoint;
    ClientToScreen(&lastScreen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    CWnd* previous = CWnd::WindowFromPoint(lastScreen);
    const HWND previousHwnd = previous != nullptr ? previous->GetSafeHwnd() : nullptr;

    if (target == this) {
        // The query runs only when the pointer was already over this tree and the tree accepted.
        // Otherwise the enter message is repeated, so a tree that refused is asked again on every
        // move and can change its mind.
        if (previous == this && m_bTargetAccepts) {
            const LRESULT answer = QueryDropOnSelf(screen);
            if (answer == 0) {
                m_dwFlags &= ~kDropAccepted;
                SelectDropTarget(nullptr);
                ShowNoDrop();
            } else {
                m_dwFlags |= kDropAccepted;
                // -1 is no item handle; it accepts the drop and leaves the current highlight as it
                // is.
                if (answer != -1)
                    SelectDropTarget(reinterpret_cast<HTREEITEM>(answer));
                HideNoDrop();
            }
        } else {
            SendMessageToAncestors(previousHwnd, WM_DRAGDROP_LEAVE, 0, 0);
            EnterSelf(client);
            if (m_bTargetAccepts) {
                HideNoDrop();
                ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
            } else {
                ShowNoDrop();
            }
        }
    } else if (target != nullptr) {
        const HWND targetHwnd = target->GetSafeHwnd();
        // Same pattern for a foreign window, but wParam is 0: the selected items are passed only
        // to the tree's own chain.
        if (target == previous && m_bTargetAccepts) {
            const LRESULT answer =
                SendMessageToAncestors(targetHwnd, WM_DRAGDROP_OVER, 0, PackScreenPoint(screen));
            if (answer != 0)
                m_dwFlags |= kDropAccepted;
            else
                m_dwFlags &= ~kDropAccepted;
        } else {
            const DWORD word = m_dwDragData != 0 ? m_dwDragData : GetDragData();
            // Enter goes to the new window before leave goes to the previous one, the reverse of
            // the order used for this tree.
            m_bTargetAccepts = SendMessageToAncestors(targetHwnd, WM_DRAGDROP_ENTER, word,
                                                      PackScreenPoint(screen)) != 0;
            SendMessageToAncestors(previousHwnd, WM_DRAGDROP_LEAVE, 0, 0);
            if (m_bTargetAccepts) {
                HideNoDrop();
                ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
            } else {
                ShowNoDrop();
            }
        }
    }
    // Updated only after both windows were compared, since the old value is what identifies the
    // previous one.
    m_lastDragPoint = client;
    // HideNoDrop began a fresh image already shown; the one hidden above comes back here.
    if (m_bDragging && imageHidden && !m_bNoDropShown)
        CImageList::DragEnter(main, ImagePoint(main, screen, m_imageOffset));
}

BOOL CDragTreeCtrl::OnDragMove(int x, int y) {
    CPoint screen(x, y);
    ClientToScreen(&screen);
    return OnDragDrop(screen.x, screen.y);
}

// The owner receives the handle of the window under the point, or null, and carries out the drop.
// TRUE is returned whatever it answers.
BOOL CDragTreeCtrl::OnDragDrop(int x, int y) {
    CWnd* under = CWnd::WindowFromPoint(CPoint(x, y));
    if (CWnd* owner = OwnerWindow(); owner != nullptr)
        SendMessageToAncestors(owner->GetSafeHwnd(), WM_DRAGDROP_DROP, 0,
                               reinterpret_cast<LPARAM>(under ? under->GetSafeHwnd() : nullptr));
    return TRUE;
}

// ---- Messages ---------------------------------------------------------------------------

int CDragTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // -1 makes Windows abandon the creation, so nothing further is set up.
    if (SECTreeCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    corvane::controls::RegisterTreeResources();
    CBitmap strip;
    // White becomes the transparent colour. The image list copies the pixels, so the bitmap can be
    // deleted straight after.
    if (strip.LoadBitmap(corvane::controls::IDB_DRAG_TREE_IMAGES) &&
        m_dragImages.Create(16, 15, ILC_MASK, 2, 0))
        m_dragImages.Add(&strip, RGB(255, 255, 255));
    strip.DeleteObject();
    m_hLastTipItem = nullptr;
    m_toolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX);
    SetTreeCtrlStyle(TVXS_MULTISEL, 0);
    return 0;
}

void CDragTreeCtrl::OnDestroy() {
    // Must come first: ending a drag still needs the window and the drag image that are torn down
    // below.
    if (m_bDragging)
        EndDrag();
    m_toolTip.DestroyWindow();
    m_dragImages.DeleteImageList();
    SECTreeCtrl::OnDestroy();
}

// The kit's own drag notification is answered without action; drags start from the distance test
// in OnMouseMove instead.
void CDragTreeCtrl::OnBeginDragNotify(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
}

void CDragTreeCtrl::RepaintSelection() {
    // One repaint of the whole client area: after Select All in a big tree, one per selected
    // item would cost a message round trip each.
    if (GetSelectedCount() >= 2)
        Invalidate(TRUE);
}

void CDragTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
    SECTreeCtrl::OnSetFocus(pOldWnd);
    RepaintSelection();
}

void CDragTreeCtrl::OnKillFocus(CWnd* pNewWnd) {
    SECTreeCtrl::OnKillFocus(pNewWnd);
}

void CDragTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Escape cancels the drag and is still passed on to the base class.
    if (m_bDragging && nChar == VK_ESCAPE)
        EndDrag();
    if (::IsWindow(m_toolTip.GetSafeHwnd()))
        m_toolTip.Pop();
    SECTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CDragTreeCtrl::OnRButtonUp(UINT nFlags, CPoint point) {
    m_pointerPoint = point;
    // A right-button release during a drag cancels it without a drop.
    if (m_bDragging)
        EndDrag();
    if (HitTest(point, nullptr, nullptr) == nullptr)
        ClearSelection(nullptr, TRUE);
    SECTreeCtrl::OnRButtonUp(nFlags, point);
}

void CDragTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    m_pointerPoint = point;
    m_bDeferredClick = FALSE;
    m_hPendingDragItem = nullptr;
    m_pressPoint = point;
    // Shift leaves no drag pending, so a range selection goes to the base class at once.
    if ((m_dwFlags & kDragEnabled) != 0 && (nFlags & MK_SHIFT) == 0) {
        m_hPendingDragItem = HitTest(point, nullptr, nullptr);
        if (m_hPendingDragItem != nullptr) {
            const BOOL selected = IsSelected(m_hPendingDragItem);
            m_bItemNotSelectedAtPress = !selected;
            // A press on a selected item is held back, since handling it now could reduce a
            // multiple selection before it can be dragged. OnLButtonUp replays it if no drag came
            // of it.
            m_bDeferredClick = selected;
            CRect icon;
            CRect label;
            GetItemRect(m_hPendingDragItem, TVXIR_ICON, &icon);
            GetItemRect(m_hPendingDragItem, TVXIR_LABEL, &label);
            // Only the drag is called off here; m_bDeferredClick stays set, so the click itself is
            // still replayed on release.
            if (!corvane::controls::DragPressArea(icon, label).PtInRect(point))
                m_hPendingDragItem = nullptr;
        }
    }
    if (!m_bDeferredClick) {
        HideItemTip();
        SECTreeCtrl::OnLButtonDown(nFlags, point);
    } else if (CWnd::GetFocus() != this) {
        // The base handler was skipped, so focus has to be taken by hand.
        SetFocus();
    }
    // Both points were set to the same value above, so they differ only if a mouse move was
    // handled during the calls in between.
    if (IsBeyondDragDistance(m_pressPoint, m_pointerPoint) && !BeginDrag()) {
        m_bNoDropShown = FALSE;
        m_hPendingDragItem = nullptr;
    }
}

void CDragTreeCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    m_pointerPoint = point;
    if (m_bDragging) {
        DragStep(point);
        return;
    }
    if (m_hPendingDragItem != nullptr) {
        // Small moves are swallowed while a drag is pending; the item stays armed for the next
        // one.
        if (!IsBeyondDragDistance(m_pressPoint, point))
            return;
        // After a refusal the base class gets this move and the pending item is dropped, so the
        // owner is not asked again until the next press.
        if (!BeginDrag()) {
            SECTreeCtrl::OnMouseMove(nFlags, point);
            m_bNoDropShown = FALSE;
            m_hPendingDragItem = nullptr;
        }
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        HideItemTip();
    // The base class sees a plain move only if this tree has the focus, or another drag tree that
    // reports the same class file view has it.
    CWnd* focus = CWnd::GetFocus();
    const HWND view = corvane::controls::ClassFileViewOf(this);
    if (focus == this || (view != nullptr && corvane::controls::ClassFileViewOf(focus) == view))
        SECTreeCtrl::OnMouseMove(nFlags, point);
}

void CDragTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    m_pointerPoint = point;
    // Replays the held-back press at the point where it happened, not where the button came up.
    // After a drag it is discarded.
    if (m_bDeferredClick && !m_bDragging)
        SECTreeCtrl::OnLButtonDown(nFlags, m_pressPoint);
    m_bDeferredClick = FALSE;
    CRect client;
    GetClientRect(&client);
    const BOOL inside = client.PtInRect(point);
    if (m_bDragging) {
        // The drag is fully ended before any drop message, so a handler that opens a dialog does
        // not run with capture held or the image showing.
        EndDrag();
        SendMessageToAncestors(GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
        CPoint screen = point;
        ClientToScreen(&screen);
        // Outside the tree, or with Ctrl held, the owner gets the general drop message. A plain
        // release inside is offered as a move onto the hit item, and only if the last query
        // accepted.
        if (!inside || (nFlags & MK_CONTROL) != 0) {
            OnDragDrop(screen.x, screen.y);
        } else if ((m_dwFlags & kDropAccepted) != 0) {
            const HTREEITEM hit = HitTest(point, nullptr, nullptr);
            LRESULT handled = 0;
            if (CWnd* owner = OwnerWindow(); owner != nullptr) {
                HTREEITEM* items = GetSelectedItemArray();
                handled = SendMessageToAncestors(owner->GetSafeHwnd(), WM_DRAGDROP_MOVE,
                                                 reinterpret_cast<WPARAM>(hit),
                                                 reinterpret_cast<LPARAM>(items));
                delete[] items;
            }
            // An answer of 0, or no owner at all, falls back to the general drop at the same
            // point.
            if (handled == 0)
                OnDragMove(point.x, point.y);
        }
        SelectDropTarget(nullptr);
    }
    // A drop handler may have destroyed this window, so nothing below may run without the check.
    if (!::IsWindow(GetSafeHwnd()))
        return;
    // A click on empty space deselects everything, and the change is reported by hand with
    // NotifySelChanged.
    if (inside && HitTest(point, nullptr, nullptr) == nullptr && GetSelectedCount() > 0) {
        ClearSelection(nullptr, TRUE);
        NotifySelChanged(nullptr, nullptr, TVC_BYMOUSE);
        SetFocusedItem(nullptr);
    }
    m_hPendingDragItem = nullptr;
    SECTreeCtrl::OnLButtonUp(nFlags, point);
}

BOOL CDragTreeCtrl::PreTranslateMessage(MSG* pMsg) {
    if (::IsWindow(m_toolTip.GetSafeHwnd())) {
        if (pMsg->message == WM_MOUSEMOVE) {
            const HTREEITEM item = HitTest(CPoint(pMsg->lParam), nullptr, nullptr);
            // Popping the tip when the pointer reaches another item keeps the old item's text from
            // staying up; the move is relayed to the tip control afterwards.
            if (item != m_hLastTipItem) {
                m_hLastTipItem = item;
                m_toolTip.Pop();
            }
        }
        m_toolTip.RelayEvent(pMsg);
    }
    return SECTreeCtrl::PreTranslateMessage(pMsg);
}
