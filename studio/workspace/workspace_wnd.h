#pragma once
// The generic tabbed workspace bar: a docking control bar with a 3-D tab window inside, one tab
// per workspace view. It keeps one record per view in tab order, routes commands to the views
// (the tab in front first), tracks the active view and cycles through the tabs. The records are
// the bar's; the views are not.
//
// GUI thread only.

#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_collections.h"
#include "platform/sec/sec_tab_wnd.h"
#include "studio/services/workspace_window.h"

class CWorkspaceView;

struct CWorkspaceViewTracker {
    CWorkspaceView* view = nullptr;
    // Picture of the tab, loaded at 16 x 16.
    UINT iconId = 0;
    // String-table id of the label; 0 leaves the label empty (icon-only tabs).
    UINT labelId = 0;
};

// The tab window's id inside the bar.
constexpr UINT kWorkspaceTabWndId = 0xE900;

class CWorkspaceWnd : public corvane::shell::CWorkspaceWindowBase {
    DECLARE_DYNAMIC(CWorkspaceWnd)
public:
    CWorkspaceWnd();
    ~CWorkspaceWnd() override;

    // Appends a record; the tab is added when both windows exist. The number of records, -1
    // for a null view.
    int AddView(CWorkspaceView* pView, UINT labelId, UINT iconId);
    // Inserts a record before the one at the position (at the head when the list is shorter);
    // the tab goes to that index when both windows exist. The number of records, -1 for null.
    int InsertView(CWorkspaceView* pView, int position, UINT labelId, UINT iconId);
    // The new tab's index, -1 for a null record.
    int AddViewTab(CWorkspaceViewTracker* pTracker);
    // 1, or -1 for a null record; tells the view it was added.
    int InsertViewTab(CWorkspaceViewTracker* pTracker, int index);
    // FALSE for a null view; TRUE otherwise, also when the view has no record.
    BOOL RemoveView(CWorkspaceView* pView);
    void RemoveAllViews();
    BOOL HasView(CWorkspaceView* pView);
    BOOL EnableView(CWorkspaceView* pView, BOOL bEnable);
    // FALSE when the view has no tab; the previous active view is deactivated first.
    BOOL ActivateView(CWorkspaceView* pView);
    void CycleView(BOOL bPrevious);

    // The active tab's view first, then the other views (an executed command brings the view
    // that handled it to the front), then the bar's own routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CWorkspaceView* GetActiveView() const { return activeView; }
    SEC3DTabWnd& GetTabWnd() { return tabWnd; }
    const CList<CWorkspaceViewTracker*, CWorkspaceViewTracker*>& GetTrackers() const {
        return trackers;
    }

    // Creates the views and their tabs, once, while the bar's window is created.
    virtual BOOL CreateViews() = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CList<CWorkspaceViewTracker*, CWorkspaceViewTracker*> trackers{10};
    SEC3DTabWnd tabWnd;
    CFont tabFont;
    // The view whose tab is in front; null until a tab is activated.
    CWorkspaceView* activeView = nullptr;
};

// The main frame's workspace window as this bar; null without a main frame or bar.
CWorkspaceWnd* GetMainWorkspaceWnd();
// The view whose tab is in front in the main frame's workspace window; null when none.
CWorkspaceView* GetActiveWorkspaceView();
