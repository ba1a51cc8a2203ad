#include "platform/afx/frame_wnd.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "platform/afx/afx_res.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/afx/win_app.h"
#include "platform/win32/codepage.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
END_MESSAGE_MAP()

namespace {

const char* const kHookedProperty = "corvaneMenuHookedBy";

CString LoadText(UINT id) {
    const char* text = corvane::res::FindString(id);
    return CString(text ? text : "");
}

}  // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    delete m_pMenuObject;
}

QMainWindow* CFrameWnd::GetMainWindow() const {
    return qobject_cast<QMainWindow*>(GetWidget());
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    auto* window = new QMainWindow(parent);
    if ((cs.x == CW_USEDEFAULT || cs.cx == CW_USEDEFAULT || cs.cx == 0) &&
        !(static_cast<DWORD>(cs.style) & WS_CHILD))
        window->resize(800, 600);
    return window;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    m_strTitle = lpszWindowName;
    if (lpszMenuName != nullptr && m_pMenuObject == nullptr) {
        auto* menu = new CMenu;
        if (menu->LoadMenu(lpszMenuName)) {
            m_pMenuObject = menu;
            m_hMenuDefault = menu->m_hMenu;
        } else {
            delete menu;
        }
    }
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, 0, pContext))
        return FALSE;
    if (m_pMenuObject != nullptr)
        SetMenu(m_pMenuObject);
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    // The title is the first part of the resource's string.
    const CString full = LoadText(nIDResource);
    const int nl = full.Find('\n');
    m_strTitle = nl < 0 ? full : full.Left(nl);
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd,
                MAKEINTRESOURCE(nIDResource), 0, pContext))
        return FALSE;
    if (m_hAccelTable == nullptr)
        m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    const HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    if (icon != nullptr && GetWidget() != nullptr)
        GetWidget()->setWindowIcon(corvane::win::IconOf(icon));
    if (pContext == nullptr)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr)
            return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (view == nullptr) {
        delete object;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID,
                      pContext)) {
        if (view->m_hWnd == nullptr)
            delete view;
        return nullptr;
    }
    RecalcLayout();
    return view;
}

void CFrameWnd::RecalcLayout(BOOL) {
    QMainWindow* window = GetMainWindow();
    if (window == nullptr)
        return;
    CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
    QWidget* paneWidget = pane ? pane->GetWidget() : nullptr;
    if (paneWidget != nullptr && window->centralWidget() != paneWidget) {
        // The old central widget belongs to its own window; only take it out.
        if (window->centralWidget() != nullptr)
            window->takeCentralWidget();
        window->setCentralWidget(paneWidget);
        paneWidget->show();
    }
}

CView* CFrameWnd::GetActiveView() const {
    if (m_pViewActive != nullptr && !::IsWindow(m_pViewActive->m_hWnd))
        return nullptr;
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = GetActiveView();
    if (pViewNew == old)
        return;
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    if (old != nullptr)
        old->OnActivateView(FALSE, pViewNew, old);
    if (pViewNew != nullptr)
        pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame() {
    return this;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* view = nullptr;
    if (GetActiveView() == nullptr) {
        CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST);
        if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView))) {
            view = static_cast<CView*>(pane);
            SetActiveView(view, FALSE);
        }
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (view != nullptr)
            view->OnActivateFrame(WA_INACTIVE, this);
        int nCmdShow = -1;
        if (!IsWindowVisible()) {
            CWinApp* app = AfxGetApp();
            nCmdShow = (app != nullptr && app->m_pMainWnd == this) ? app->m_nCmdShow : SW_SHOW;
        }
        ActivateFrame(nCmdShow);
        if (view != nullptr)
            view->OnActivateView(TRUE, view, view);
    }
    if (pDoc != nullptr)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName) {
    CString title = m_strTitle;
    if (lpszDocName != nullptr && *lpszDocName != '\0') {
        CString doc = lpszDocName;
        if (m_nWindow > 0) {
            char number[16];
            std::snprintf(number, sizeof number, ":%d", m_nWindow);
            doc += number;
        }
        if (GetStyle() & FWS_PREFIXTITLE)
            title = title.IsEmpty() ? doc : doc + " - " + title;
        else
            title = title.IsEmpty() ? doc : title + " - " + doc;
    }
    SetWindowText(title);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU) {}

HACCEL CFrameWnd::GetDefaultAccelerator() {
    return m_hAccelTable;
}

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) {
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

CWnd* CFrameWnd::GetMessageBar() {
    return GetDescendantWindow(AFX_IDW_STATUS_BAR);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    return DYNAMIC_DOWNCAST(CControlBar, GetDescendantWindow(static_cast<int>(nID)));
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar != nullptr)
        pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    auto* bar = DYNAMIC_DOWNCAST(CStatusBar, GetMessageBar());
    if (bar == nullptr)
        return 0;
    CString text;
    if (lParam != 0)
        text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam != 0)
        text = LoadText(static_cast<UINT>(wParam));
    bar->SetPaneText(0, text);
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    return 0;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (bar == nullptr) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* bar = GetControlBar(nID);
    if (bar == nullptr)
        return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        const HACCEL accel = GetDefaultAccelerator();
        return accel != nullptr && ::TranslateAccelerator(m_hWnd, accel, pMsg);
    }
    return FALSE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* view = GetActiveView();
    if (view != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CWnd::OnCommand(wParam, lParam);
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        if (doc == nullptr && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        if (!::IsWindow(m_hWnd))
            return;
    }
    if (doc != nullptr && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
            CView* view = doc->GetNextView(pos);
            if (view->GetParentFrame() != this)
                otherFrame = true;
        }
        if (!otherFrame) {
            doc->OnCloseDocument();
            return;
        }
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    if (bSysMenu || pPopupMenu == nullptr)
        return;
    UpdateMenuCommandUI(pPopupMenu);
}

void CFrameWnd::UpdateMenuCommandUI(CMenu* pPopupMenu) {
    QMenu* menu = pPopupMenu ? pPopupMenu->GetQMenu() : nullptr;
    if (menu == nullptr)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const UINT id = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (id == 0 || id == 0xFFFFFFFF)
            continue;  // separators and popups are not routed
        state.m_nID = id;
        state.m_pSubMenu = nullptr;
        state.m_pAction = menu->actions().value(static_cast<qsizetype>(state.m_nIndex));
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
        // An update handler may have added or removed items (the recent-file list).
        const UINT count = pPopupMenu->GetMenuItemCount();
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - count);
            while (state.m_nIndex < count &&
                   pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        } else if (count > state.m_nIndexMax) {
            state.m_nIndex += count - state.m_nIndexMax;
        }
        state.m_nIndexMax = count;
    }
}

void CFrameWnd::RebuildMenuBar() {
    QMainWindow* window = GetMainWindow();
    if (window == nullptr || (GetStyle() & WS_CHILD))
        return;
    QMenuBar* bar = window->menuBar();
    bar->clear();
    CMenu* current = GetMenu();
    QMenu* root = current ? current->GetQMenu() : nullptr;
    if (root == nullptr)
        return;
    const HWND self = m_hWnd;
    const auto selfValue = static_cast<qulonglong>(reinterpret_cast<uintptr_t>(self));
    // Each popup routes its items' commands and updates their state before it opens.
    std::function<void(QMenu*, HMENU)> hook = [&](QMenu* menu, HMENU handle) {
        if (menu->property(kHookedProperty).toULongLong() != selfValue) {
            menu->setProperty(kHookedProperty, selfValue);
            QObject::connect(menu, &QMenu::aboutToShow, window, [self, handle]() {
                if (::IsWindow(self))
                    ::SendMessage(self, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
            });
            QObject::connect(menu, &QMenu::triggered, window, [self, menu](QAction* action) {
                if (!menu->actions().contains(action))
                    return;  // a submenu's item, reported by the submenu itself
                const UINT id = corvane::afx::ActionCommand(action);
                if (id != 0 && ::IsWindow(self))
                    ::SendMessage(self, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            });
        }
        for (QAction* a : menu->actions()) {
            if (a->menu() != nullptr) {
                CMenu* sub = nullptr;
                for (int i = 0; i < menu->actions().size(); ++i) {
                    if (menu->actions()[i] == a)
                        sub = CMenu::FromHandle(::GetSubMenu(handle, i));
                }
                if (sub != nullptr)
                    hook(a->menu(), sub->m_hMenu);
            }
        }
    };
    hook(root, current->m_hMenu);
    for (QAction* a : root->actions())
        bar->addAction(a);
}
