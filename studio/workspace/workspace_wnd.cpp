/*
 * Runs a docking bar that keeps a list of view records beside a strip of tabs. Creating the window
 * makes the tab window, lets the derived class create its views, then sets the fonts and brings
 * the first tab forward. A view or bar still without a window gets a record but no tab. Activation
 * has two entrances, ActivateView from code and OnTabActivated from the tab window, which share
 * activeView so that a view is told once per switch. Commands go to the view in front, then to the
 * others in record order, then to the base bar.
 */
#include "studio/workspace/workspace_wnd.h"

#include "platform/afx/wnd.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/workspace_view.h"

IMPLEMENT_DYNAMIC(CWorkspaceWnd, corvane::shell::CWorkspaceWindowBase)

BEGIN_MESSAGE_MAP(CWorkspaceWnd, corvane::shell::CWorkspaceWindowBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(TWM_TABACTIVATED, &CWorkspaceWnd::OnTabActivated)
END_MESSAGE_MAP()

namespace {

// The style bit the bar gives its tab window besides the child styles.
constexpr DWORD kTabWndStyleBit = 0x10;

// Id 0 is not looked up, and a string that fails to load gives an empty label, so the tab is still
// made.
CString LabelOf(UINT labelId) {
    CString label;
    if (labelId != 0 && !label.LoadString(labelId))
        label.Empty();
    return label;
}

}  // namespace

CWorkspaceWnd::CWorkspaceWnd() = default;

CWorkspaceWnd::~CWorkspaceWnd() {
    // Frees the records alone: the views are neither deleted nor told, so a derived class may
    // already have destroyed its views when this runs.
    RemoveAllViews();
    tabFont.DeleteObject();
}

int CWorkspaceWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (corvane::shell::CWorkspaceWindowBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The tab window must exist before CreateViews, because views are created as its children and
    // AddView puts tabs into it.
    if (!tabWnd.Create(this, WS_CHILD | WS_VISIBLE | kTabWndStyleBit, kWorkspaceTabWndId))
        return -1;
    CreateViews();
    tabFont.CreateStockObject(ANSI_VAR_FONT);
    tabWnd.SetFontActiveTab(&tabFont);
    tabWnd.SetFontInactiveTab(&tabFont);
    if (!trackers.IsEmpty())
        tabWnd.ActivateTab(0);
    return 0;
}

void CWorkspaceWnd::OnSize(UINT nType, int cx, int cy) {
    // A size message that comes before OnCreate has made the tab window finds no handle here and
    // goes straight to the base class.
    if (tabWnd.m_hWnd != nullptr) {
        CRect inside;
        GetClientRect(&inside);
        tabWnd.SetWindowPos(nullptr, inside.left, inside.top, inside.Width(), inside.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
    }
    corvane::shell::CWorkspaceWindowBase::OnSize(nType, cx, cy);
}

// Handles the tab window's report that the tab at index wParam is in front. The cast gives null
// for a tab whose window is not a workspace view; the old view is then still deactivated and no
// view counts as active.
LRESULT CWorkspaceWnd::OnTabActivated(WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    auto* pNew = dynamic_cast<CWorkspaceView*>(tabWnd.GetTabWnd(static_cast<int>(wParam)));
    // ActivateView has already switched to this view before the tab window reports it; the
    // view must not be told twice.
    if (pNew != nullptr && pNew == activeView)
        return 0;
    if (activeView != nullptr)
        activeView->OnDeactivateView();
    activeView = pNew;
    if (activeView != nullptr)
        activeView->OnActivateView();
    return 0;
}

// Returns the new number of records, not an index: a third view gives 3 although its tab stands at
// index 2. Unlike InsertView, it does not call OnAddedToWorkspace.
int CWorkspaceWnd::AddView(CWorkspaceView* pView, UINT labelId, UINT iconId) {
    if (pView == nullptr)
        return -1;
    auto* pTracker = new CWorkspaceViewTracker{pView, iconId, labelId};
    trackers.AddTail(pTracker);
    if (m_hWnd != nullptr && pView->m_hWnd != nullptr)
        AddViewTab(pTracker);
    return static_cast<int>(trackers.GetCount());
}

int CWorkspaceWnd::InsertView(CWorkspaceView* pView, int position, UINT labelId, UINT iconId) {
    if (pView == nullptr)
        return -1;
    auto* pTracker = new CWorkspaceViewTracker{pView, iconId, labelId};
    // With three records, position 2 goes before the last one and asks for tab 2; position 3 or a
    // negative one finds no record, so the view goes to the head with tab 0.
    POSITION before = position >= 0 ? trackers.FindIndex(position) : nullptr;
    // The records mirror the strip: a record that goes to the head puts its tab first too.
    int tabIndex = 0;
    if (before != nullptr) {
        trackers.InsertBefore(before, pTracker);
        tabIndex = position;
    } else {
        trackers.AddHead(pTracker);
    }
    if (m_hWnd != nullptr && pView->m_hWnd != nullptr)
        InsertViewTab(pTracker, tabIndex);
    return static_cast<int>(trackers.GetCount());
}

int CWorkspaceWnd::AddViewTab(CWorkspaceViewTracker* pTracker) {
    if (pTracker == nullptr)
        return -1;
    // Read before the tab is added, because an appended tab takes the old count as its index: with
    // three tabs present the new one is 3.
    const int index = tabWnd.GetTabCount();
    tabWnd.AddTab(pTracker->view, LabelOf(pTracker->labelId));
    tabWnd.SetTabIcon(index, pTracker->iconId);
    return index;
}

int CWorkspaceWnd::InsertViewTab(CWorkspaceViewTracker* pTracker, int index) {
    if (pTracker == nullptr)
        return -1;
    tabWnd.InsertTab(pTracker->view, index, LabelOf(pTracker->labelId));
    // The tab window appends past its end; the icon goes where the tab went.
    int placed = index;
    if (!tabWnd.FindTab(pTracker->view, placed))
        placed = index;
    tabWnd.SetTabIcon(placed, pTracker->iconId);
    pTracker->view->OnAddedToWorkspace(this);
    return 1;
}

BOOL CWorkspaceWnd::RemoveView(CWorkspaceView* pView) {
    if (pView == nullptr)
        return FALSE;
    for (POSITION pos = trackers.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following record, so the place of this one is kept for
        // RemoveAt.
        const POSITION at = pos;
        CWorkspaceViewTracker* pTracker = trackers.GetNext(pos);
        if (pTracker == nullptr || pTracker->view != pView)
            continue;
        // The view is told first, while its record and tab are still in place.
        pView->OnRemovedFromWorkspace(this);
        int index = -1;
        if (m_hWnd != nullptr && tabWnd.FindTab(pView, index))
            tabWnd.RemoveTab(index);
        trackers.RemoveAt(at);
        // The view's window outlives its tab, so it is hidden here; the same view can be inserted
        // again later.
        if (pView->m_hWnd != nullptr)
            pView->ShowWindow(SW_HIDE);
        delete pTracker;
        break;
    }
    return TRUE;
}

void CWorkspaceWnd::RemoveAllViews() {
    while (!trackers.IsEmpty())
        delete trackers.RemoveHead();
}

// Asks the tab strip, not the records: a view that was added but has no tab yet gives FALSE.
BOOL CWorkspaceWnd::HasView(CWorkspaceView* pView) {
    int index = -1;
    return pView != nullptr && tabWnd.m_hWnd != nullptr && tabWnd.FindTab(pView, index);
}

BOOL CWorkspaceWnd::EnableView(CWorkspaceView* pView, BOOL bEnable) {
    if (pView == nullptr)
        return FALSE;
    if (tabWnd.m_hWnd != nullptr)
        tabWnd.EnableTab(pView, bEnable);
    return TRUE;
}

BOOL CWorkspaceWnd::ActivateView(CWorkspaceView* pView) {
    int index = -1;
    if (pView == nullptr || tabWnd.m_hWnd == nullptr || !tabWnd.FindTab(pView, index))
        return FALSE;
    // A disabled tab cannot come to the front, so its view does not become the active one.
    if (!tabWnd.IsTabEnabled(index))
        return FALSE;
    // Activating the view that is already active is not filtered out: it gets OnDeactivateView and
    // then OnActivateView again.
    if (activeView != nullptr)
        activeView->OnDeactivateView();
    // Must be set before ActivateTab: OnTabActivated compares the reported view with activeView
    // and returns early when they match. Set afterwards, the view would get OnActivateView twice.
    activeView = pView;
    tabWnd.ActivateTab(pView);
    pView->OnActivateView();
    return TRUE;
}

void CWorkspaceWnd::CycleView(BOOL bPrevious) {
    CWnd* pActive = tabWnd.m_hWnd != nullptr ? tabWnd.GetActiveWnd() : nullptr;
    if (pActive == nullptr)
        return;
    POSITION pos = trackers.GetHeadPosition();
    for (; pos != nullptr; trackers.GetNext(pos)) {
        const CWorkspaceViewTracker* pTracker = trackers.GetAt(pos);
        if (pTracker != nullptr && pTracker->view == pActive)
            break;
    }
    if (pos == nullptr)
        return;
    // Views whose tab is gone or disabled cannot come to the front; the cycle passes them by.
    for (INT_PTR step = 1; step < trackers.GetCount(); ++step) {
        if (bPrevious)
            trackers.GetPrev(pos);
        else
            trackers.GetNext(pos);
        // Running off either end wraps round to the opposite one.
        if (pos == nullptr)
            pos = bPrevious ? trackers.GetTailPosition() : trackers.GetHeadPosition();
        CWorkspaceViewTracker* pTracker = trackers.GetAt(pos);
        if (pTracker != nullptr && pTracker->view != nullptr && ActivateView(pTracker->view))
            return;
    }
}

BOOL CWorkspaceWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CWnd* pActive = tabWnd.m_hWnd != nullptr ? tabWnd.GetActiveWnd() : nullptr;
    if (pActive != nullptr && pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Update queries walk the same path as commands, so a menu item handled by a view behind the
    // front tab can still be enabled. The first view that takes the message ends the walk.
    for (POSITION pos = trackers.GetHeadPosition(); pos != nullptr;) {
        CWorkspaceViewTracker* pTracker = trackers.GetNext(pos);
        if (pTracker == nullptr || pTracker->view == nullptr || pTracker->view == pActive)
            continue;
        CWorkspaceView* pView = pTracker->view;
        // A view without a window has no commands yet.
        if (pView->m_hWnd == nullptr)
            continue;
        if (!pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            continue;
        // Only a command being carried out brings its view forward; update and handler queries
        // must leave the strip as it is.
        if (nCode == CN_COMMAND && pHandlerInfo == nullptr)
            ActivateView(pView);
        return TRUE;
    }
    return corvane::shell::CWorkspaceWindowBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CWorkspaceWnd* GetMainWorkspaceWnd() {
    // The cast also gives null when the frame's workspace window is of another class.
    auto* pFrame = corvane::shell::MainFrameServices();
    return pFrame != nullptr ? dynamic_cast<CWorkspaceWnd*>(pFrame->GetWorkspaceWindow()) : nullptr;
}

CWorkspaceView* GetActiveWorkspaceView() {
    CWorkspaceWnd* pWorkspace = GetMainWorkspaceWnd();
    return pWorkspace != nullptr ? pWorkspace->GetActiveView() : nullptr;
}
