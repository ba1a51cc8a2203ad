#pragma once
// CDragTreeCtrl: the studio's base tree. Several items can be selected at once and dragged
// with a drag image that follows the pointer over the whole main window. The tree never moves
// or copies anything itself: the windows under the pointer accept or refuse the dragged items
// through the WM_DRAGDROP_ messages, and the tree's owner learns where they were dropped.
//
// Drag protocol (every message goes to a window and, while the answer is 0, up its parents):
//   WM_DRAGDROP_BEGIN   owner    (0, item array)            non-zero allows the drag
//   WM_DRAGDROP_GETDATA owner    (0, 0)                     the drag-data word, when ours is 0
//   WM_DRAGDROP_ENTER   target   (drag-data word, point)    non-zero accepts
//   WM_DRAGDROP_OVER    target   (0 / to the tree itself the item array, point)
//                                0 refuses, -1 accepts, else the item to highlight
//   WM_DRAGDROP_LEAVE   target   (0, 0)
//   WM_DRAGDROP_MOVE    owner    (item under the drop, item array)   non-zero: handled
//   WM_DRAGDROP_DROP    owner    (0, window under the drop)
// Points are screen points, x in the low 16 bits. Item arrays end with 0; they live for one
// message only.
//
// GUI thread only.

#include "platform/afx/image_list.h"
#include "platform/afx/tool_tip_ctrl.h"
#include "platform/sec/sec_tree_ctrl.h"
#include "studio/controls/control_messages.h"

namespace corvane::controls {

// Resource ids of the trees' pictures.
constexpr UINT IDB_DRAG_TREE_IMAGES = 405;   // two 16 x 15 images: one item, several items
constexpr UINT IDB_CHECK_TREE_STATES = 667;  // six 16 x 16 check-box state images
constexpr UINT IDB_ACTION_IMAGES = 389;      // seventy 16 x 18 action-type images
constexpr UINT IDC_DRAG_NO_DROP = 106;       // the cursor over a refused drop position

// Registers the pictures above with the program's resources (once; needs the GUI).
void RegisterTreeResources();

// A drag starts once the pointer is more than 3 pixels away from the press, in x or in y.
bool IsBeyondDragDistance(CPoint press, CPoint now);

// Where a press may start a drag: the label, widened to 5 pixels left of the icon.
CRect DragPressArea(const CRect& icon, const CRect& label);

// The sort's rule for a callback answer about (item before, current item): the current item
// moves in front of the one before it.
bool SortMovesForward(int answer, bool ascending);

// The class-file view a class-file tree belongs to (the tree's GetClassFileView): null for other
// windows. Pointer moves pass between the trees of one class-file window while a drag is on.
HWND ClassFileViewOf(CWnd* window);

}  // namespace corvane::controls

class CDragTreeCtrl : public SECTreeCtrl {
    DECLARE_DYNAMIC(CDragTreeCtrl)
public:
    // Bits of m_dwFlags.
    static constexpr DWORD kDropAccepted = 0x1;  // the position under the pointer accepts
    static constexpr DWORD kDragEnabled = 0x2;

    CDragTreeCtrl();
    ~CDragTreeCtrl() override;

    // The class-file view the tree belongs to; null for a tree of no class file. The class-file
    // trees, and the view's class, are the editors' own.
    virtual HWND GetClassFileView() { return nullptr; }

    // For each child of the item, depth first: expanded (children after their parent) or
    // collapsed (children first). The item itself stays as it is.
    void ExpandBranch(HTREEITEM hItem, BOOL bExpand);
    // The item or one of its ancestors is hAncestor.
    BOOL IsItemInBranch(HTREEITEM hItem, HTREEITEM hAncestor) const;
    // The selected items in display order and a 0; the caller frees it with delete[].
    HTREEITEM* GetSelectedItemArray() const;
    // Deletes the item with its subtree; every other selected item stays selected.
    BOOL DeleteItemKeepSelection(HTREEITEM hItem);
    // Sorts the children of pSort->hParent (0 or TVI_ROOT: the top level) by its callback,
    // which is given (first item, second item, lParam) as handles; with bOneMoreLevel the
    // children's children too. The order is that of a bubble sort (equal items keep their
    // order) at the cost of a merge sort.
    BOOL SortChildren(LPTVSORTCB pSort, BOOL bOneMoreLevel, BOOL bAscending);
    // Ends a drag in progress (capture, image, highlight, cursor); the window under the last
    // drag point is told that the drag left.
    void EndDrag();

    // The end of a drag: inside the tree at an accepted position the owner did not take (x, y
    // client coordinates), or elsewhere or with Ctrl held (screen coordinates). Both tell the
    // owner with WM_DRAGDROP_DROP which window lies under the point.
    virtual BOOL OnDragMove(int x, int y);
    virtual BOOL OnDragDrop(int x, int y);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    DWORD m_dwFlags = 0xFFFFFFFF;
    CImageList m_dragImages;
    BOOL m_bDragging = FALSE;
    BOOL m_bNoDropShown = FALSE;
    CPoint m_imageOffset{12, 60};
    CPoint m_pressPoint;
    // Read by subclasses: the item under the last press was not selected before it.
    BOOL m_bItemNotSelectedAtPress = TRUE;
    // The press landed on a selected item: its selection waits for the release.
    BOOL m_bDeferredClick = FALSE;
    CPoint m_lastDragPoint{0, 0};
    HTREEITEM m_hPendingDragItem = nullptr;
    HCURSOR m_hSavedCursor = nullptr;
    // 0: ask the owner (WM_DRAGDROP_GETDATA).
    DWORD m_dwDragData = 0;
    BOOL m_bTargetAccepts = FALSE;
    CToolTipCtrl m_toolTip;
    HTREEITEM m_hLastTipItem = nullptr;
    // Client point of the last mouse message the tree handled. The tree reads the pointer
    // here rather than from the live cursor, which synthetic input leaves where it was.
    CPoint m_pointerPoint{0, 0};

protected:
    // For GetClassFileView: the nearest window above the tree of the class; or the window the
    // levels above the tree's owner (its parent when it has none) when it is of the class. Null
    // when there is none or the class is null.
    HWND NearestAncestorOfClass(const CRuntimeClass* pClass);
    HWND OwnerAncestorOfClass(int levels, const CRuntimeClass* pClass);

    BOOL BeginDrag();
    void EnterSelf(CPoint client);
    DWORD GetDragData();
    LRESULT QueryDropOnSelf(CPoint screen);
    void BeginDragImage();
    void EndDragImage();
    void RepaintSelection();
    // The owner when there is one, else the parent.
    CWnd* OwnerWindow() const;
    void ShowNoDrop();
    void HideNoDrop();
    void DragStep(CPoint client);
    void SortLevel(HTREEITEM hParent, const TVSORTCB& sort, BOOL bAscending);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnBeginDragNotify(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
