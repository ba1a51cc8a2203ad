#include "studio/shell/query_doc_frame.h"

#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "studio/services/action_windows.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

using corvane::shell::CActionTreeWindow;
using corvane::shell::CMetatagBrowser;

IMPLEMENT_DYNCREATE(CMDIChildQueryDocWnd, SECMDIChildWnd)

BEGIN_MESSAGE_MAP(CMDIChildQueryDocWnd, SECMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
ON_MESSAGE(TWM_TABACTIVATED, &CMDIChildQueryDocWnd::OnTabActivated)
ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {

CView* BrowserTree(CWnd* pBrowser) {
    auto* pMetatag = dynamic_cast<CMetatagBrowser*>(pBrowser);
    return pMetatag != nullptr ? pMetatag->GetActionsTree() : nullptr;
}

}  // namespace

int CMDIChildQueryDocWnd::ReadFirstTab() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    DWORD value = 0;
    profile.GetDword("GeneralOptions", "BrowserView", 0, &value);
    return value == 1 ? kBrowserTab : kActionsTab;
}

BOOL CMDIChildQueryDocWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return SECMDIChildWnd::PreCreateWindow(cs);
}

BOOL CMDIChildQueryDocWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (CWnd* pClient = GetParent()) {
        CRect area;
        pClient->GetClientRect(&area);
        MoveWindow(&area, TRUE);
    }
    if (!m_tabWnd.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    m_tabWnd.AddTab(CRuntimeClass::FromName("CZAFActionsWindow"), "Actions", pContext);
    m_tabWnd.AddTab(CRuntimeClass::FromName("CMetatagView"), "Browser", pContext);

    const int first = ReadFirstTab();
    m_tabWnd.ActivateTab(first);
    int active = kActionsTab;
    m_tabWnd.GetActiveTab(active);
    // The trees take the front only on a tab change; the tree of the tab shown first is the
    // active view from the start, so commands reach the document before any change.
    if (GetActiveView() == nullptr) {
        CWnd* pWnd = m_tabWnd.GetTabWnd(active);
        CView* pTree = active == kBrowserTab ? BrowserTree(pWnd) : dynamic_cast<CView*>(pWnd);
        if (pTree != nullptr)
            SetActiveView(pTree, FALSE);
    }
    if (CWnd* pWnd = m_tabWnd.GetTabWnd(active))
        pWnd->SetFocus();
    return TRUE;
}

void CMDIChildQueryDocWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = kMinTrackWidth;
    lpMMI->ptMinTrackSize.y = kMinTrackHeight;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CMDIChildQueryDocWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    RefreshMenusOnActivation();
    if (bActivate && pDeactivateWnd != nullptr)
        RefreshMenusOnActivation();
}

LRESULT CMDIChildQueryDocWnd::OnTabActivated(WPARAM wParam, LPARAM lParam) {
    const auto* pNotify = reinterpret_cast<const SECTabNotify*>(lParam);
    if (pNotify == nullptr || pNotify->nPrevTab < 0)
        return 0;
    auto* pBrowserTree =
        dynamic_cast<CActionTreeWindow*>(BrowserTree(m_tabWnd.GetTabWnd(kBrowserTab)));
    switch (static_cast<int>(wParam)) {
        case kActionsTab:
            if (pBrowserTree != nullptr)
                pBrowserTree->OnDeactivateTab();
            if (auto* pActions = dynamic_cast<CActionTreeWindow*>(m_tabWnd.GetTabWnd(kActionsTab)))
                pActions->Reactivate();
            break;
        case kBrowserTab:
            if (pBrowserTree != nullptr)
                pBrowserTree->Reactivate();
            break;
        default:
            break;
    }
    return 0;
}

void CMDIChildQueryDocWnd::OnClose() {
    // The browser's tree stands for the file while the frame asks to close, whichever view is in
    // front (an editor beside that tree belongs to a document of its own). The views are not
    // told: an activated tree becomes the one the file is saved from, and the browser's tree,
    // unless its tab is in front, does not hold the file's actions. A cancelled close gives the
    // front back.
    CView* pBefore = GetActiveView();
    const HWND hBefore = pBefore != nullptr ? pBefore->GetSafeHwnd() : nullptr;
    if (m_tabWnd.GetActiveWnd() != nullptr) {
        auto* pBrowser = dynamic_cast<CMetatagBrowser*>(m_tabWnd.GetTabWnd(kBrowserTab));
        if (CView* pMain = pBrowser != nullptr ? pBrowser->GetMainView() : nullptr)
            SetActiveView(pMain, FALSE);
    }
    const HWND hSelf = m_hWnd;
    SECMDIChildWnd::OnClose();
    // Closed, the frame is gone with its views.
    if (::IsWindow(hSelf) && (pBefore == nullptr || ::IsWindow(hBefore)))
        SetActiveView(pBefore, FALSE);
}
