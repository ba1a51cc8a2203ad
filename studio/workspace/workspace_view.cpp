/*
 * Gives a workspace tab its default behaviour: neutral answers (nothing selected, nothing
 * deletable, no menu entries) that a concrete view overrides, the creation of its window, and a
 * shared right-click menu. A right-click builds a popup from the bar's standard entries, hands it
 * to FillContextMenu for the view's own, then tracks it. The workspace pointer stored at window
 * creation decides whether the bar's entries appear.
 */
#include "studio/workspace/workspace_view.h"

#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_wnd.h"

IMPLEMENT_DYNAMIC(CWorkspaceView, CWnd)

BEGIN_MESSAGE_MAP(CWorkspaceView, CWnd)
ON_WM_CONTEXTMENU()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

BOOL CWorkspaceView::CanDelete() {
    return FALSE;
}

BOOL CWorkspaceView::CreateViewWindow(CWorkspaceWnd* pWorkspace, LPCSTR lpszWindowName,
                                      DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID) {
    // Stored before the window is made, so handlers that run during creation can already use
    // GetWorkspace.
    workspace = pWorkspace;
    return CWnd::Create(nullptr, lpszWindowName, dwStyle, rect, pParent, nID, nullptr);
}

int CWorkspaceView::GetSelectedItems(CProjectItemList& list, DWORD kindMask) {
    (void)list;
    (void)kindMask;
    return 0;
}

void CWorkspaceView::FreeSelectedItems(CProjectItemList& list) {
    (void)list;
}

void CWorkspaceView::FillContextMenu(CMenu* pMenu, int x, int y) {
    (void)pMenu;
    (void)x;
    (void)y;
}

void CWorkspaceView::OnAddedToWorkspace(CWorkspaceWnd* pWorkspace) {
    (void)pWorkspace;
}

void CWorkspaceView::OnRemovedFromWorkspace(CWorkspaceWnd* pWorkspace) {
    (void)pWorkspace;
}

void CWorkspaceView::OnActivateView() {}

void CWorkspaceView::OnDeactivateView() {}

BOOL CWorkspaceView::InsertMenuItems(CMenu* pDestination, CMenu* pSource) {
    if (pDestination == nullptr || pSource == nullptr)
        return FALSE;
    const int count = static_cast<int>(pSource->GetMenuItemCount());
    // Win32 reports a failed count as -1, so after the cast this one test covers both an empty and
    // an invalid source.
    if (count <= 0)
        return FALSE;
    // From the last item to the first, each at position 0, so they keep their order.
    for (int position = count - 1; position >= 0; --position) {
        CString text;
        pSource->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        // Submenus must be handled before the state is read: for them GetMenuState packs the item
        // count into the high byte, so a submenu of 8 items gives 0x0800, the value of
        // MF_SEPARATOR.
        if (CMenu* pSub = pSource->GetSubMenu(position)) {
            CMenu popup;
            popup.CreatePopupMenu();
            // The result is ignored, so an empty submenu is still copied, as an empty popup.
            InsertMenuItems(&popup, pSub);
            // Detach gives the handle up to the destination; otherwise the local CMenu would
            // destroy the submenu at the end of this block.
            pDestination->InsertMenu(0, MF_BYPOSITION | MF_POPUP,
                                     reinterpret_cast<UINT_PTR>(popup.Detach()), text);
            continue;
        }
        const UINT state = pSource->GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
        if ((state & MF_SEPARATOR) != 0) {
            pDestination->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
            continue;
        }
        const UINT id = pSource->GetMenuItemID(position);
        pDestination->InsertMenu(0, MF_BYPOSITION | MF_STRING, id, text);
        // Position 0 is the item just inserted, so its states are set before the next pass pushes
        // it down.
        pDestination->CheckMenuItem(
            0, MF_BYPOSITION | ((state & MF_CHECKED) != 0 ? MF_CHECKED : MF_UNCHECKED));
        if ((state & (MF_GRAYED | MF_DISABLED)) != 0)
            pDestination->EnableMenuItem(0, MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED)));
    }
    return TRUE;
}

void CWorkspaceView::OnContextMenu(CWnd* pWnd, CPoint point) {
    (void)pWnd;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // An embedded view has no workspace, so its menu holds just what FillContextMenu adds.
    if (workspace != nullptr &&
        (workspace->GetExBarStyle() & SECControlBar::kExStyleContextMenu) != 0) {
        menu.AppendMenu(MF_SEPARATOR);
        const CString allowDocking =
            "&" + ResourceText(SECControlBar::kCommandAllowDocking, "Allow Docking");
        menu.AppendMenu(
            MF_STRING |
                ((workspace->m_dwDockStyle & CBRS_ALIGN_ANY) != 0 ? MF_CHECKED : MF_UNCHECKED),
            SECControlBar::kCommandAllowDocking, allowDocking);
        menu.AppendMenu(MF_STRING, SECControlBar::kCommandHide,
                        "&" + ResourceText(SECControlBar::kCommandHide, "Hide"));
    }
    // Runs after the bar's entries are in: items a view appends land below "Hide", items it merges
    // with InsertMenuItems land above the separator.
    FillContextMenu(&menu, point.x, point.y);
    CWinApp* app = AfxGetApp();
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y,
                        app != nullptr ? app->GetMainWnd() : nullptr);
    menu.DestroyMenu();
}

void CWorkspaceView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    SetFocus();
}

void CWorkspaceView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
    SetFocus();
}
