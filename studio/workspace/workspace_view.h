#pragma once
// The base of every tab of the docking workspace window (project, data sources, objects,
// snippets) and of the views that other windows embed (the dependency view): a plain child
// window with the virtual operations through which the workspace window and the main frame talk
// to a tab, the shared right-click menu and the menu merging the tabs use to build theirs.
//
// The main frame finds the view that has the focus by its run-time class "CWorkspaceView".
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/project_item.h"

class CMenu;
class CScrollBar;
class CWorkspaceWnd;

class CWorkspaceView : public CWnd, public corvane::shell::CDeletableSelection {
    DECLARE_DYNAMIC(CWorkspaceView)
public:
    CWorkspaceView() = default;
    ~CWorkspaceView() override = default;

    // Whether the view's current selection may be deleted or removed.
    virtual BOOL CanDelete();
    // Creates the view's window as a visible child of the parent through CreateViewWindow.
    virtual BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) = 0;
    // Remembers the workspace window (null for embedded views), then creates the window with no
    // class name and no creation context.
    virtual BOOL CreateViewWindow(CWorkspaceWnd* pWorkspace, LPCSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, CWnd* pParent, UINT nID);
    // Appends the project items of the selection whose kind bit meets the mask; the list's
    // count.
    virtual int GetSelectedItems(CProjectItemList& list, DWORD kindMask);
    // Views whose GetSelectedItems makes the items it returns delete them here.
    virtual void FreeSelectedItems(CProjectItemList& list);
    // Adds the view's entries to the right-click menu being built (x, y on the screen).
    virtual void FillContextMenu(CMenu* pMenu, int x, int y);
    // After the view's tab was inserted at a position (not when appended).
    virtual void OnAddedToWorkspace(CWorkspaceWnd* pWorkspace);
    // Before the view's tab is taken away.
    virtual void OnRemovedFromWorkspace(CWorkspaceWnd* pWorkspace);
    virtual void OnActivateView();
    // On the active view before another one is activated.
    virtual void OnDeactivateView();

    // Copies the source's items, in order, to the front of the destination (sub-menus copied
    // deeply; string items with their checked, grayed and disabled states). FALSE when the
    // source has no items.
    static BOOL InsertMenuItems(CMenu* pDestination, CMenu* pSource);

    CWorkspaceWnd* GetWorkspace() const { return workspace; }
    // Edit > Delete asks the view that holds the focused tree.
    BOOL CanDeleteSelection() override { return CanDelete(); }

protected:
    // Builds the menu: with the bar's standard context menu, a separator, "&Allow Docking"
    // (checked while the bar may dock) and "&Hide"; then FillContextMenu; tracked at the point
    // for the main window.
    void OnContextMenu(CWnd* pWnd, CPoint point);
    // Scrolling gives the view the keyboard focus.
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    CWorkspaceWnd* workspace = nullptr;
};
