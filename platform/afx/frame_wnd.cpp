/*
 * Runs a frame window on top of a QMainWindow: menu, title, accelerators, the first view, docked
 * and floating control bars, and command routing. LoadFrame calls Create, whose window creation
 * reaches OnCreate, which makes the view and puts it in the centre; InitialUpdateFrame then
 * activates the view and shows the frame. Docking state lives in m_dockSites, keyed by the bar's
 * window handle. OnBarFloatingChanged keeps the mini frames in step with it, whether the program
 * or the user moved the bar. Commands go to the active view, then the frame, then the application.
 */
#include "platform/afx/frame_wnd.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>

#include "platform/afx/control_bar.h"
#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/afx/menu_keys.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_res.h"
#include "platform/core/codepage.h"
#include "platform/win32/command_delivery.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

// Where one bar docks and how it floats.
struct CFrameWnd::DockSite {
    // The same handle that keys m_dockSites. It is looked up again when needed, so a bar that has
    // gone is noticed.
    HWND bar = nullptr;
    // Turns null by itself when Qt deletes the dock widget. A toolbar docked as a real toolbar
    // also has none, so a null test tells the two ways of docking apart.
    QPointer<QDockWidget> dock;
    UINT side = 0;  // AFX_IDW_DOCKBAR_* while docked
    int col = 0;
    int row = 0;
    // Share of the column's length, used only when strictly between 0 and 1; the default 1 asks
    // for no split.
    float proportion = 1.0f;
    // Size across the side in pixels; 0 leaves it to Qt.
    int thick = 0;
    HWND mini = nullptr;  // the mini frame while floating
};

// The CW_USEDEFAULT values are what CreateWidget tests to give a new frame its default size.
const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// The two ID_VIEW_STATUS_BAR handlers find the bar by the command's id, so they work only for a
// bar whose control id equals its menu command.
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

// Dynamic property on a QMenu that holds the handle of the frame whose signal handlers are already
// connected to it. RebuildMenuBar uses it to avoid connecting twice.
const char* const kHookedProperty = "corvaneMenuHookedBy";

// An id without a string gives an empty text, never a null one.
CString LoadText(UINT id) {
    const char* text = corvane::res::FindString(id);
    return CString(text ? text : "");
}

}  // namespace

CFrameWnd::CFrameWnd() = default;

// Frees the menu loaded by Create and the docking records. The dock widgets are not deleted here,
// because they are children of the QMainWindow.
CFrameWnd::~CFrameWnd() {
    delete m_pMenuObject;
    for (auto& [bar, site] : m_dockSites)
        delete site;
}

// Null before the window exists and for a frame whose widget is no QMainWindow, such as
// CMiniDockFrameWnd. Callers have to test the result.
QMainWindow* CFrameWnd::GetMainWindow() const {
    return qobject_cast<QMainWindow*>(GetWidget());
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    auto* window = new QMainWindow(parent);
    // Only frames that are not children get the default size, and only when the caller left the
    // position or width open.
    if ((cs.x == CW_USEDEFAULT || cs.cx == CW_USEDEFAULT || cs.cx == 0) &&
        !(static_cast<DWORD>(cs.style) & WS_CHILD))
        window->resize(800, 600);
    return window;
}

// The menu is loaded before the window and attached after it, since SetMenu needs a window. A name
// that loads no menu is not an error, and a menu object that is already set wins over the name.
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
    // One resource id serves for the title string, the menu, the accelerators and the icon.
    m_nIDHelp = nIDResource;
    // The title is the first part of the resource's string.
    const CString full = LoadText(nIDResource);
    // A string "Editor\nText" gives the title "Editor"; a string without a line break is the title
    // as a whole.
    const int nl = full.Find('\n');
    m_strTitle = nl < 0 ? full : full.Left(nl);
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd,
                MAKEINTRESOURCE(nIDResource), 0, pContext))
        return FALSE;
    // An accelerator table set earlier is kept.
    if (m_hAccelTable == nullptr)
        m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    const HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    if (icon != nullptr && GetWidget() != nullptr)
        GetWidget()->setWindowIcon(corvane::win::IconOf(icon));
    // With a context, the initial update is left to InitialUpdateFrame, so views do not get it
    // before their document is ready.
    if (pContext == nullptr)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The create parameter is the context handed to Create, and is null when the caller gave none.
    // Returning -1 makes the window creation fail.
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context))
        return -1;
    RecalcLayout();
    return 0;
}

// A frame without a context or view class is valid and simply starts with an empty centre.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr)
            return FALSE;
    }
    return TRUE;
}

// Makes the view from its runtime class and creates it as a child with the given id. RecalcLayout
// finds the central pane by AFX_IDW_PANE_FIRST, so a view with another id does not become the
// centre.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    // The class may name an object that is no window; that object is still owned here and has to
    // be freed.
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

// Places only the central pane, because Qt lays out toolbars and dock widgets itself. Calling it
// again with the same pane changes nothing, so it may run after any change.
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
        // Qt deletes a central widget that is still in place when a new one is set, which is why
        // the old one is taken out first.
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
    // Stored before either view is told, so a handler that asks the frame for its active view
    // already gets the new one. Without bNotify nothing more happens.
    m_pViewActive = pViewNew;
    if (!bNotify)
        return;
    // The old view is deactivated before the new one is activated, and both calls name both views.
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

// The value -1 lets the frame choose: a hidden frame is shown, a minimised one restored, and a
// visible one keeps its state and only comes to the top.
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
    // The local view stays null when the frame already has an active view, which also skips the
    // activation calls further down.
    if (GetActiveView() == nullptr) {
        CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST);
        if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView))) {
            view = static_cast<CView*>(pane);
            // Recorded silently. The view is told by OnActivateView below, once it has had its
            // initial update and the frame is shown.
            SetActiveView(view, FALSE);
        }
    }
    if (bMakeVisible) {
        // Sent before the frame is shown, so the views are filled when they first appear.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (view != nullptr)
            view->OnActivateFrame(WA_INACTIVE, this);
        int nCmdShow = -1;
        if (!IsWindowVisible()) {
            CWinApp* app = AfxGetApp();
            // The main window follows the show state the application was started with; other
            // frames are plainly shown. A frame that is already visible keeps -1 and lets
            // ActivateFrame decide.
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

// Frames without FWS_ADDTOTITLE keep the text they have. With no active document, or bAddToTitle
// FALSE, the title falls back to m_strTitle alone.
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

// With m_strTitle "App", document "Note" and m_nWindow 2, the result is "Note:2 - App" under
// FWS_PREFIXTITLE and "App - Note:2" otherwise. A window number of 0 adds no suffix, and an empty
// m_strTitle leaves the document part alone.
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

// Both overloads go through WM_SETMESSAGESTRING, so one handler sees every text set this way. The
// message is sent, not posted, so the string only has to live until the call returns.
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
    // A floating bar is no descendant of the frame's window.
    for (CControlBar* bar : GetControlBars()) {
        if (bar->GetDlgCtrlID() == static_cast<int>(nID))
            return bar;
    }
    // Catches bars that were never added to the list. A window with this id that is no control bar
    // gives null.
    return DYNAMIC_DOWNCAST(CControlBar, GetDescendantWindow(static_cast<int>(nID)));
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar == nullptr || !::IsWindow(pBar->m_hWnd))
        return;
    DockSite* site = FindSite(pBar);
    if (site != nullptr && site->dock) {
        // The dock widget carries the visibility; the bar inside stays shown so that a
        // restored layout showing the dock shows the bar too.
        if (bShow) {
            if (QWidget* w = pBar->GetWidget())
                w->show();
            // While the bar floats, its mini frame lies between dock widget and bar, so it has to
            // be visible as well.
            if (CWnd* mini = CWnd::FromHandle(site->mini))
                mini->GetWidget()->show();
        }
        site->dock->setVisible(bShow != FALSE);
        return;
    }
    // A bar without a dock widget, such as a docked toolbar, carries its own visibility.
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

namespace {

// One row joins the four names of the same side: dock bar id, alignment flag, dock widget area and
// toolbar area.
struct SideInfo {
    UINT dockBar;
    DWORD align;
    Qt::DockWidgetArea dockArea;
    Qt::ToolBarArea toolArea;
};

// In the order a bar without a chosen side tries them.
constexpr SideInfo kSides[] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP, Qt::TopDockWidgetArea, Qt::TopToolBarArea},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM, Qt::BottomDockWidgetArea, Qt::BottomToolBarArea},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT, Qt::LeftDockWidgetArea, Qt::LeftToolBarArea},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT, Qt::RightDockWidgetArea, Qt::RightToolBarArea},
};

// A dock bar id of 0 means any side: with only left and right allowed it gives left, the first
// match in the table. A named side that is not allowed gives null and never another side.
const SideInfo* SideOf(UINT dockBar, DWORD allowed) {
    for (const SideInfo& side : kSides) {
        if ((dockBar == 0 || dockBar == side.dockBar) && (allowed & side.align))
            return &side;
    }
    return nullptr;
}

// Flags that name no side are ignored. With none left the result is NoDockWidgetArea, and the user
// cannot dock the bar anywhere.
Qt::DockWidgetAreas AreasOf(DWORD align) {
    Qt::DockWidgetAreas areas = Qt::NoDockWidgetArea;
    for (const SideInfo& side : kSides) {
        if (align & side.align)
            areas |= side.dockArea;
    }
    return areas;
}

// On these sides the thickness runs horizontally and the bars of one column lie above each other;
// on top and bottom it is the other way round.
bool IsVerticalSide(UINT dockBar) {
    return dockBar == AFX_IDW_DOCKBAR_LEFT || dockBar == AFX_IDW_DOCKBAR_RIGHT;
}

}  // namespace

// Only looks up. A bar that was never docked or floated gives null, where SiteOf would add a
// record.
CFrameWnd::DockSite* CFrameWnd::FindSite(const CControlBar* pBar) const {
    if (pBar == nullptr)
        return nullptr;
    auto it = m_dockSites.find(pBar->m_hWnd);
    return it == m_dockSites.end() ? nullptr : it->second;
}

// The bar must be non-null and have its window. The record is allocated on its own, so the
// returned reference stays valid when the map grows.
CFrameWnd::DockSite& CFrameWnd::SiteOf(CControlBar* pBar) {
    DockSite*& site = m_dockSites[pBar->m_hWnd];
    if (site == nullptr) {
        site = new DockSite;
        site->bar = pBar->m_hWnd;
    }
    return *site;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    // A bar may dock only where both the frame and the bar allow it. Dock widgets that already
    // exist get the new limits below.
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    for (auto& [bar, site] : m_dockSites) {
        auto* barWnd = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandle(bar));
        if (site->dock && barWnd != nullptr)
            site->dock->setAllowedAreas(AreasOf(barWnd->m_dwDockStyle & m_dwDockStyle));
    }
}

// Adding a bar twice keeps one entry, and the list order is the order GetControlBars returns.
void CFrameWnd::AddControlBar(CControlBar* pBar) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr)
        return;
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar->m_hWnd) ==
        m_listControlBars.end())
        m_listControlBars.push_back(pBar->m_hWnd);
}

// Takes the bar off the list only; its docking record stays. The entry is found by handle, so the
// bar must still have its window.
void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    if (pBar == nullptr)
        return;
    std::erase(m_listControlBars, pBar->m_hWnd);
}

// Resolves the handles afresh on each call and leaves out those that no longer lead to a control
// bar.
std::vector<CControlBar*> CFrameWnd::GetControlBars() const {
    std::vector<CControlBar*> bars;
    for (HWND h : m_listControlBars) {
        if (auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandle(h)))
            bars.push_back(bar);
    }
    return bars;
}

QDockWidget* CFrameWnd::GetDockWidget(const CControlBar* pBar) const {
    const DockSite* site = FindSite(pBar);
    return site ? site->dock.data() : nullptr;
}

BOOL CFrameWnd::IsBarFloating(const CControlBar* pBar) const {
    const DockSite* site = FindSite(pBar);
    // Only a bar held by a dock widget can count as floating here.
    return site != nullptr && site->dock && site->dock->isFloating();
}

CMiniDockFrameWnd* CFrameWnd::GetFloatingFrame(const CControlBar* pBar) const {
    const DockSite* site = FindSite(pBar);
    return site ? DYNAMIC_DOWNCAST(CMiniDockFrameWnd, CWnd::FromHandle(site->mini)) : nullptr;
}

// Gives 0 for a bar that floats or has no docking record. The recorded side is not used, because
// it only tells where the program last docked the bar.
UINT CFrameWnd::GetBarDockSide(const CControlBar* pBar) const {
    const DockSite* site = FindSite(pBar);
    QMainWindow* window = GetMainWindow();
    if (site == nullptr || window == nullptr || IsBarFloating(pBar))
        return 0;
    // The user and restoreState move bars too: ask the main window where the bar is now.
    auto* toolBar = qobject_cast<QToolBar*>(pBar->GetWidget());
    for (const SideInfo& side : kSides) {
        if (site->dock ? window->dockWidgetArea(site->dock) == side.dockArea
                       : toolBar != nullptr && window->toolBarArea(toolBar) == side.toolArea)
            return side.dockBar;
    }
    return 0;
}

QDockWidget* CFrameWnd::EnsureDockWidget(CControlBar* pBar, DockSite& site) {
    if (site.dock) {
        // The bar's EnableDocking may have changed since.
        site.dock->setAllowedAreas(AreasOf(pBar->m_dwDockStyle & m_dwDockStyle));
        return site.dock;
    }
    QMainWindow* window = GetMainWindow();
    QWidget* barWidget = pBar->GetWidget();
    if (window == nullptr || barWidget == nullptr)
        return nullptr;
    // removeToolBar hides the toolbar: its visibility must be read before.
    const bool hidden = barWidget->isHidden();
    // A toolbar has to leave the main window's toolbar areas before a dock widget can hold it.
    if (auto* toolBar = qobject_cast<QToolBar*>(barWidget))
        window->removeToolBar(toolBar);
    CString title;
    pBar->GetWindowText(title);
    auto* dock = new QDockWidget(title.ToQString(), window);
    // restoreState finds the dock widgets by name: the bar's id keeps it across instances.
    dock->setObjectName(QStringLiteral("CorvaneBar%1").arg(pBar->GetDlgCtrlID()));
    dock->setAllowedAreas(AreasOf(pBar->m_dwDockStyle & m_dwDockStyle));
    dock->setWidget(barWidget);
    // From here on the dock widget carries the visibility. The bar itself is shown, and its
    // earlier hidden state passes to the dock widget.
    barWidget->show();
    dock->setVisible(!hidden);
    // The lambda keeps handles, not pointers, and looks them up when the signal comes. If the
    // frame or the bar has gone by then, the signal does nothing.
    const HWND frame = m_hWnd;
    const HWND bar = pBar->m_hWnd;
    // Reports floating changes made by the user's dragging as well as by setFloating. The dock
    // widget is the context object, so the connection ends with it.
    QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [frame, bar](bool floating) {
        auto* self = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandle(frame));
        auto* barWnd = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandle(bar));
        if (self != nullptr && barWnd != nullptr)
            self->OnBarFloatingChanged(barWnd, floating);
    });
    site.dock = dock;
    return dock;
}

BOOL CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    QMainWindow* window = GetMainWindow();
    if (pBar == nullptr || !::IsWindow(pBar->m_hWnd) || window == nullptr)
        return FALSE;
    DockSite& site = SiteOf(pBar);
    // Combines the side asked for with what the bar and the frame both allow; if nothing is left,
    // the bar stays where it is.
    const SideInfo* side = SideOf(nDockBarID, pBar->m_dwDockStyle & m_dwDockStyle);
    if (side == nullptr)
        return FALSE;
    AddControlBar(pBar);
    site.side = side->dockBar;
    QWidget* barWidget = pBar->GetWidget();
    if (auto* toolBar = qobject_cast<QToolBar*>(barWidget)) {
        bool hidden = toolBar->isHidden();
        if (site.dock) {
            // Leaving the dock widget hides the toolbar; the dock widget held its visibility.
            hidden = site.dock->isHidden();
            // Takes the toolbar back out of its mini frame. This must come before site.dock is
            // cleared, since OnBarFloatingChanged returns at once without a dock widget.
            OnBarFloatingChanged(pBar, false);
            site.dock->setWidget(nullptr);
            // Given back to the main window before the dock widget goes, or the toolbar would be
            // deleted as its child.
            toolBar->setParent(window);
            window->removeDockWidget(site.dock);
            site.dock->deleteLater();
            site.dock = nullptr;
        }
        // QMainWindow saves and restores toolbars by object name, so one is needed; a name set
        // elsewhere is kept.
        if (toolBar->objectName().isEmpty())
            toolBar->setObjectName(QStringLiteral("CorvaneBar%1").arg(pBar->GetDlgCtrlID()));
        bool rowTaken = false;
        for (QToolBar* other : window->findChildren<QToolBar*>()) {
            if (other != toolBar && window->toolBarArea(other) == side->toolArea)
                rowTaken = true;
        }
        // Without a rectangle the toolbar starts a new row if the side already holds one. Any
        // rectangle puts it in the current row instead; its coordinates are not read.
        if (rowTaken && lpRect == nullptr)
            window->addToolBarBreak(side->toolArea);
        window->addToolBar(side->toolArea, toolBar);
        toolBar->setVisible(!hidden);
        return TRUE;
    }
    QDockWidget* dock = EnsureDockWidget(pBar, site);
    if (dock == nullptr)
        return FALSE;
    window->addDockWidget(side->dockArea, dock);
    // Leaving the floating state emits topLevelChanged, which already runs OnBarFloatingChanged.
    // The call that follows then finds no mini frame and does nothing.
    if (dock->isFloating())
        dock->setFloating(false);
    OnBarFloatingChanged(pBar, false);
    return TRUE;
}

BOOL CFrameWnd::DockControlBarAt(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                 float fProportion, int cxThick) {
    QMainWindow* window = GetMainWindow();
    if (pBar == nullptr || !::IsWindow(pBar->m_hWnd) || window == nullptr)
        return FALSE;
    // Toolbars have no columns, shares or thickness here, so they take the plain path and start a
    // row of their own.
    if (qobject_cast<QToolBar*>(pBar->GetWidget()) != nullptr)
        return DockControlBar(pBar, nDockBarID, nullptr);
    DockSite& site = SiteOf(pBar);
    const SideInfo* side = SideOf(nDockBarID, pBar->m_dwDockStyle & m_dwDockStyle);
    if (side == nullptr)
        return FALSE;
    QDockWidget* dock = EnsureDockWidget(pBar, site);
    if (dock == nullptr)
        return FALSE;
    AddControlBar(pBar);
    // A bar already docked in the same column of the side is the one the new bar splits.
    const bool vertical = IsVerticalSide(side->dockBar);
    QDockWidget* sameColumn = nullptr;
    // Looks for a docked bar with the same recorded side and column. If several match, the last
    // one in the map's order is split.
    for (auto& [h, other] : m_dockSites) {
        if (other == &site || !other->dock || other->dock->isFloating() ||
            other->side != side->dockBar || !::IsWindow(h))
            continue;
        if (other->col == nCol)
            sameColumn = other->dock;
    }
    // Docked first, so the split below works between two docked widgets.
    if (dock->isFloating())
        dock->setFloating(false);
    // A new column spans the side's whole length beside the others; a new row shares its
    // column's length.
    if (sameColumn != nullptr)
        window->splitDockWidget(sameColumn, dock, vertical ? Qt::Vertical : Qt::Horizontal);
    else
        window->addDockWidget(side->dockArea, dock, vertical ? Qt::Horizontal : Qt::Vertical);
    OnBarFloatingChanged(pBar, false);
    // Recorded once the bar is placed. A later call for another bar compares its side and column
    // with these values to find the bar to split.
    site.side = side->dockBar;
    site.col = nCol;
    site.row = nRow;
    site.proportion = fProportion;
    site.thick = cxThick;
    // On the left and right the thickness is a width, on top and bottom a height.
    if (cxThick > 0)
        window->resizeDocks({dock}, {cxThick}, vertical ? Qt::Horizontal : Qt::Vertical);
    // The window's size stands for the column's length. With a height of 600 and a share of 0.25
    // the new bar is asked to take 150 and its neighbour 450.
    if (sameColumn != nullptr && fProportion > 0.0f && fProportion < 1.0f) {
        const int length = vertical ? window->height() : window->width();
        const int share = static_cast<int>(static_cast<float>(length) * fProportion);
        window->resizeDocks({dock, sameColumn}, {share, length - share},
                            vertical ? Qt::Vertical : Qt::Horizontal);
    }
    return TRUE;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD) {
    QMainWindow* window = GetMainWindow();
    if (pBar == nullptr || !::IsWindow(pBar->m_hWnd) || window == nullptr)
        return;
    DockSite& site = SiteOf(pBar);
    QDockWidget* dock = EnsureDockWidget(pBar, site);
    if (dock == nullptr)
        return;
    AddControlBar(pBar);
    // restoreState only knows dock widgets the main window holds, floating ones included.
    if (window->dockWidgetArea(dock) == Qt::NoDockWidgetArea) {
        // A bar that was never docked has side 0, for which SideOf gives the top. The right side
        // serves only when the recorded id matches no side.
        const SideInfo* side = SideOf(site.side, CBRS_ALIGN_ANY);
        window->addDockWidget(side ? side->dockArea : Qt::RightDockWidgetArea, dock);
    }
    // Read before the dock widget floats and put back at the end, so a hidden bar stays hidden.
    const bool hidden = dock->isHidden();
    dock->setFloating(true);
    // Makes the mini frame now if the signal from setFloating has not done so, so the size hint
    // below includes it.
    OnBarFloatingChanged(pBar, true);
    // Takes the larger of hint and bar in each direction: a hint of 120 by 30 and a bar of 200 by
    // 24 give 200 by 30.
    if (QWidget* barWidget = pBar->GetWidget())
        dock->resize(dock->sizeHint().expandedTo(barWidget->size()));
    dock->move(point.x, point.y);
    dock->setVisible(!hidden);
}

// Brings the mini frame in line with the floating state: floating without one makes it, docked
// with one removes it, and the other cases do nothing. It may therefore be called repeatedly, by
// the signal and by the docking methods.
void CFrameWnd::OnBarFloatingChanged(CControlBar* pBar, bool floating) {
    DockSite* site = FindSite(pBar);
    if (site == nullptr || !site->dock)
        return;
    QDockWidget* dock = site->dock;
    QWidget* barWidget = pBar->GetWidget();
    CWnd* mini = CWnd::FromHandle(site->mini);
    if (floating && mini == nullptr && barWidget != nullptr) {
        CObject* object =
            m_pFloatingFrameClass != nullptr ? m_pFloatingFrameClass->CreateObject() : nullptr;
        auto* frame = dynamic_cast<CMiniDockFrameWnd*>(object);
        // A floating frame class that is missing or does not derive from CMiniDockFrameWnd is
        // replaced by the standard one.
        if (frame == nullptr) {
            delete object;
            frame = new CMiniDockFrameWnd;
        }
        if (!frame->Create(this, pBar, dock)) {
            if (frame->m_hWnd == nullptr)
                delete frame;
            return;
        }
        site->mini = frame->m_hWnd;
        return;
    }
    if (!floating && mini != nullptr) {
        // The bar leaves the mini frame before it goes, or it would be destroyed with it.
        if (barWidget != nullptr) {
            barWidget->setParent(dock);
            dock->setWidget(barWidget);
            barWidget->show();
        }
        // Cleared before the window goes, so code that runs during its destruction no longer finds
        // this mini frame.
        site->mini = nullptr;
        mini->DestroyWindow();
    }
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    auto* bar = DYNAMIC_DOWNCAST(CStatusBar, GetMessageBar());
    if (bar == nullptr)
        return 0;
    CString text;
    // A text in lParam wins over a string id in wParam. With both zero the text stays empty and
    // pane 0 is cleared.
    if (lParam != 0) {
        text = reinterpret_cast<LPCSTR>(lParam);
    } else if (wParam != 0) {
        text = corvane::afx::CommandStringPart(static_cast<UINT>(wParam), false);
    }
    bar->SetPaneText(0, text);
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Floating bars are outside the frame's window tree, where the idle update goes.
    std::vector<HWND> minis;
    for (auto& [bar, site] : m_dockSites) {
        if (site->mini != nullptr)
            minis.push_back(site->mini);
    }
    // Works on the collected handles, because an update handler may dock or float a bar and so
    // change the sites. A mini frame that has gone meanwhile is skipped.
    for (HWND mini : minis) {
        if (CWnd* wnd = CWnd::FromHandle(mini))
            wnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE, TRUE);
    }
    return 0;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    // With no bar of this id here, the update goes on to the next handler in the route.
    if (bar == nullptr) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* bar = GetControlBar(nID);
    // FALSE reports the command as not handled, so it can travel on.
    if (bar == nullptr)
        return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    // Only keyboard messages are looked at. The accelerator table goes first, so a key it defines
    // never reaches the menu titles.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        const HACCEL accel = GetDefaultAccelerator();
        if (accel != nullptr && ::TranslateAccelerator(m_hWnd, accel, pMsg))
            return TRUE;
        return corvane::afx::TranslateMenuKey(this, pMsg);
    }
    return FALSE;
}

namespace corvane::afx {
namespace {

// The underlined letter of a menu title, upper case; 0 for none.
QChar MnemonicOf(const QString& text) {
    // A doubled ampersand stands for the character itself and is skipped as a pair: "A && B&c"
    // gives C. An ampersand at the very end marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

}  // namespace

BOOL TranslateMenuKey(CFrameWnd* pFrame, const MSG* pMsg) {
    if (pMsg->message != WM_SYSKEYDOWN && pMsg->message != WM_KEYDOWN)
        return FALSE;
    // Child frames have no menu bar of their own. Ctrl rules the key out, which also covers AltGr,
    // since Windows reports that as Ctrl with Alt.
    if ((pFrame->GetStyle() & WS_CHILD) != 0 || GetKeyState(VK_CONTROL) < 0)
        return FALSE;
    // Keys of another top-level window (a modeless dialog) are that window's.
    CWnd* target = CWnd::FromHandle(pMsg->hwnd);
    if (target == nullptr || (target != pFrame && target->GetTopLevelParent() != pFrame))
        return FALSE;
    const auto vk = static_cast<UINT>(pMsg->wParam);
    // Shift+F10 is left alone, being the usual key for a context menu.
    const bool f10 = vk == VK_F10 && GetKeyState(VK_SHIFT) >= 0;
    // The virtual key codes of letters and digits equal their upper-case characters, so the key
    // can be compared directly with what MnemonicOf returns.
    const bool letter = pMsg->message == WM_SYSKEYDOWN && GetKeyState(VK_MENU) < 0 &&
                        ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'));
    if (!f10 && !letter)
        return FALSE;
    CMenu* menu = pFrame->GetMenu();
    QMenu* root = menu != nullptr ? menu->GetQMenu() : nullptr;
    QMainWindow* window = pFrame->GetMainWindow();
    if (root == nullptr || window == nullptr)
        return FALSE;
    QAction* wanted = nullptr;
    for (QAction* popup : root->actions()) {
        if (popup->menu() == nullptr || !popup->isVisible() || !popup->isEnabled())
            continue;
        // F10 takes the first popup that is visible and enabled; a letter takes the first such
        // popup with that mnemonic.
        if (f10 || MnemonicOf(popup->text()) == QChar(static_cast<char16_t>(vk))) {
            wanted = popup;
            break;
        }
    }
    if (wanted == nullptr)
        return FALSE;
    // The menu titles are the frame's menu bar or, in its place, a toolbar's buttons.
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        if (button->defaultAction() != wanted || !button->isVisible())
            continue;
        // Opened once the key is done with: the popup runs a loop of its own.
        QPointer<QToolButton> guarded(button);
        // The button is the timer's context object, so deleting it cancels the call; visibility is
        // tested again because it can change before the timer fires.
        QTimer::singleShot(0, button, [guarded]() {
            if (guarded != nullptr && guarded->isVisible())
                guarded->showMenu();
        });
        return TRUE;
    }
    QMenuBar* bar = window->menuBar();
    if (bar == nullptr || bar->isHidden())
        return FALSE;
    bar->setActiveAction(wanted);
    return TRUE;
}

}  // namespace corvane::afx

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* view = GetActiveView();
    // The first handler that returns TRUE ends the walk, so a view can take over a command that
    // the frame or the application also handles.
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
    // The document can refuse, and the frame then stays open.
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
    // Finds out whether another frame still shows the document, by comparing the parent frame of
    // each of its views with this one.
    if (doc != nullptr && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
            CView* view = doc->GetNextView(pos);
            if (view->GetParentFrame() != this)
                otherFrame = true;
        }
        if (!otherFrame) {
            // This is the document's last frame, so closing passes to the document and no
            // DestroyWindow follows here.
            doc->OnCloseDocument();
            return;
        }
        // Other frames keep the document open; it is only told that this one is leaving.
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // Floating bars are not in the frame's window tree: their mini frames go with the frame.
    for (auto& [bar, site] : m_dockSites) {
        if (CWnd* mini = CWnd::FromHandle(site->mini)) {
            site->mini = nullptr;
            mini->DestroyWindow();
        }
    }
    CWnd::OnDestroy();
}

// The frame deletes itself after its window is destroyed. Frames must therefore be made with new
// and must not be deleted again by their creator; the mini frames inherit this.
void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    // The system menu holds no commands of the frame and is left as it is.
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
        // Relies on the QMenu's actions standing in the same order as the menu items, separators
        // included.
        state.m_pAction = menu->actions().value(static_cast<qsizetype>(state.m_nIndex));
        // Items without a handler are disabled automatically only if the frame wants it and the id
        // lies below 0xF000.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
        // An update handler may have added or removed items (the recent-file list).
        const UINT count = pPopupMenu->GetMenuItemCount();
        // Items were removed. With 10 items, index 5 and 7 left, the index goes back by 3 to 2 and
        // then passes items that still carry the handled id, so that no item after the removed
        // ones is missed.
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - count);
            while (state.m_nIndex < count &&
                   pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        } else if (count > state.m_nIndexMax) {
            // Items were added. Growing from 5 to 8 at index 3 moves the index to 6, and the loop
            // goes on at 7, past the three new items.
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
    // Empties only the bar. The popups belong to the menu object and are added again below.
    bar->clear();
    CMenu* current = GetMenu();
    QMenu* root = current ? current->GetQMenu() : nullptr;
    if (root == nullptr)
        return;
    // The handlers keep the handle and test it with IsWindow, so a signal that comes after the
    // window has gone does nothing.
    const HWND self = m_hWnd;
    const auto selfValue = static_cast<qulonglong>(reinterpret_cast<uintptr_t>(self));
    // Each popup routes its items' commands and updates their state before it opens.
    std::function<void(QMenu*, HMENU)> hook = [&](QMenu* menu, HMENU handle) {
        // The bar can be rebuilt often with the same popups. Without this mark each rebuild would
        // connect again, and one click would send its command several times.
        if (menu->property(kHookedProperty).toULongLong() != selfValue) {
            menu->setProperty(kHookedProperty, selfValue);
            // Ends up in OnInitMenuPopup, so checks and enabled states are current when the popup
            // appears. The zero lParam says that it is not the system menu.
            QObject::connect(menu, &QMenu::aboutToShow, window, [self, handle]() {
                if (::IsWindow(self))
                    ::SendMessage(self, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
            });
            QObject::connect(menu, &QMenu::triggered, window, [self, menu](QAction* action) {
                if (!menu->actions().contains(action))
                    return;  // a submenu's item, reported by the submenu itself
                const UINT id = corvane::afx::ActionCommand(action);
                if (id != 0 && ::IsWindow(self))
                    corvane::win::SendCommandFromWidget(self, MAKEWPARAM(id, 0), 0);
            });
        }
        for (QAction* a : menu->actions()) {
            if (a->menu() != nullptr) {
                CMenu* sub = nullptr;
                // GetSubMenu takes a position, so the action's place among its siblings is
                // searched first; actions and menu items must match one to one.
                for (int i = 0; i < menu->actions().size(); ++i) {
                    if (menu->actions()[i] == a)
                        sub = CMenu::FromHandle(::GetSubMenu(handle, i));
                }
                if (sub != nullptr)
                    hook(a->menu(), sub->m_hMenu);
            }
        }
    };
    // Starts at the root and goes down through the submenus. The hook itself lives only during
    // this call, while the handlers it connects copy what they need.
    hook(root, current->m_hMenu);
    for (QAction* a : root->actions())
        bar->addAction(a);
}

BOOL CMiniDockFrameWnd::Create(CFrameWnd* pParent, CControlBar* pBar, QDockWidget* pDock) {
    if (pParent == nullptr || pBar == nullptr || pDock == nullptr)
        return FALSE;
    m_pBar = pBar;
    m_pDock = pDock;
    CString title;
    pBar->GetWindowText(title);
    // Created as a child of the frame, so it starts without a caption of its own; the bar's text
    // is passed on as the window text.
    if (!CreateEx(0, nullptr, title, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pParent->m_hWnd, nullptr))
        return FALSE;
    QWidget* inner = GetWidget();
    QWidget* barWidget = pBar->GetWidget();
    // The nesting becomes dock widget, mini frame, bar. OnBarFloatingChanged undoes it when the
    // bar is docked again.
    pDock->setWidget(inner);
    if (barWidget != nullptr) {
        barWidget->setParent(inner);
        inner->layout()->addWidget(barWidget);
        // Qt hides a widget when its parent changes, so the bar has to be shown again.
        barWidget->show();
    }
    inner->show();
    return TRUE;
}

// A plain widget, not a QMainWindow, so GetMainWindow gives null and the inherited RecalcLayout
// does nothing. The layout has no margins, which lets the bar fill the mini frame; Create relies
// on that layout being there.
QWidget* CMiniDockFrameWnd::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* inner = new QWidget(parent);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    return inner;
}

// The base class handles the message first and its result is returned unchanged. The text arrives
// in code page 1252 and is converted for Qt; a null text leaves the title alone.
LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
    // The caption the user sees is the floating dock widget's title.
    if (message == WM_SETTEXT && m_pDock != nullptr && lParam != 0)
        m_pDock->setWindowTitle(QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam)));
    return result;
}
