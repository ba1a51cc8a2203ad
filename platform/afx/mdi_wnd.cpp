#include "platform/afx/mdi_wnd.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QVariant>
#include <algorithm>

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/menu.h"
#include "platform/afx/menu_keys.h"
#include "platform/afx/win_app.h"
#include "platform/win32/internal/restored_place.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"

namespace {

// Set on a sub-window added to an empty area: the area maximises it when it is first shown.
constexpr char kMaximiseWhenShown[] = "corvaneMaximiseWhenShown";
// Set on the area while Tile or Cascade restores its windows one by one: a window activated
// meanwhile is not maximised like the others still are.
constexpr char kArranging[] = "corvaneArranging";

// Left to itself, the area restores the maximised window it leaves and maximises the one it
// shows, each laid out and painted afresh at every switch. The windows stay maximised instead,
// so that a switch only raises one: a window shown is maximised when it came into an empty area
// or another is maximised, and restoring the shown window restores the others
// (KeepOthersRestored), so that the windows share one state as before.
void MaximiseLikeTheOthers(QMdiArea* area, QMdiSubWindow* sub) {
    if (area->property(kArranging).toBool())
        return;
    const bool first = sub->property(kMaximiseWhenShown).toBool();
    if (first)
        sub->setProperty(kMaximiseWhenShown, QVariant());
    if (area->viewMode() != QMdiArea::TabbedView || sub->isMaximized() || sub->isMinimized())
        return;
    if (first) {
        sub->showMaximized();
        return;
    }
    for (QMdiSubWindow* other : area->subWindowList()) {
        if (other != sub && other->isVisible() && other->isMaximized()) {
            sub->showMaximized();
            return;
        }
    }
}

void KeepOthersRestored(QMdiArea* area, QMdiSubWindow* sub) {
    QPointer<QMdiArea> watched(area);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [watched, sub](Qt::WindowStates before, Qt::WindowStates now) {
                         if (!(before & Qt::WindowMaximized) ||
                             (now & (Qt::WindowMaximized | Qt::WindowMinimized)) || !watched ||
                             watched->activeSubWindow() != sub)
                             return;
                         for (QMdiSubWindow* other : watched->subWindowList()) {
                             if (other != sub && other->isMaximized())
                                 other->showNormal();
                         }
                     });
}

// Where the n-th window of a cascade lies, as Windows places a new MDI child: each one a title
// bar further down and right, all of one size, as many steps as fit in a third of the area's
// height before the next one starts at the top again.
QRect CascadePlace(QMdiArea* area, int n) {
    const QSize room = area->viewport()->size();
    if (room.width() < 2 || room.height() < 2)
        return QRect(0, 0, 400, 300);
    QStyle* style = area->style();
    const int step = std::max(8, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area) +
                                     style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr,
                                                        area));
    const int steps = room.height() / (3 * step);
    const int at = (n % (steps + 1)) * step;
    return QRect(at, at, room.width() - steps * step, room.height() - steps * step);
}

// The windows arranged by Tile and Cascade: those shown and not minimised, restored; a place a
// frame asked while it was maximised is not taken afterwards, over the arrangement.
QList<QMdiSubWindow*> RestoreForArranging(QMdiArea* area) {
    QList<QMdiSubWindow*> arranged;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        corvane::win::ForgetRestoredGeometry(sub);
        arranged.append(sub);
    }
    return arranged;
}

// The MDI client window: a tabbed QMdiArea answering the MDI messages.
class CMDIClientWnd : public CWnd {
public:
    explicit CMDIClientWnd(CMDIFrameWnd* frame) : frame_(frame) {}

    QWidget* CreateWidget(const CREATESTRUCT&, QWidget* parent) override {
        auto* area = new QMdiArea(parent);
        // The area maximises the window it shows by itself (MaximiseLikeTheOthers).
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        area->setViewMode(QMdiArea::TabbedView);
        area->setTabsClosable(true);
        area->setTabsMovable(true);
        area->setDocumentMode(true);
        CMDIFrameWnd* frame = frame_;
        const HWND frameHwnd = frame->m_hWnd;
        QObject::connect(area, &QMdiArea::subWindowActivated, area,
                         [area, frame, frameHwnd](QMdiSubWindow* sub) {
                             if (sub == nullptr || !::IsWindow(frameHwnd))
                                 return;
                             MaximiseLikeTheOthers(area, sub);
                             const HWND child = corvane::win::HandleOfWidget(sub->widget());
                             auto* wnd = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandle(child));
                             if (wnd != nullptr)
                                 frame->OnActiveChildChanged(wnd);
                         });
        return area;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        auto* area = qobject_cast<QMdiArea*>(GetWidget());
        if (area == nullptr)
            return CWnd::WindowProc(message, wParam, lParam);
        switch (message) {
            case WM_MDIACTIVATE: {
                auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd,
                                               CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
                QWidget* w = child ? child->GetWidget() : nullptr;
                auto* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
                if (sub == nullptr)
                    return 0;
                if (!sub->isVisible())
                    sub->show();
                area->setActiveSubWindow(sub);
                frame_->OnActiveChildChanged(child);
                return 0;
            }
            case WM_MDIGETACTIVE: {
                CMDIChildWnd* child = frame_->MDIGetActive();
                if (lParam != 0)
                    *reinterpret_cast<BOOL*>(lParam) = child && child->IsZoomed();
                return reinterpret_cast<LRESULT>(child ? child->m_hWnd : nullptr);
            }
            case WM_MDICASCADE:
            case WM_MDITILE: {
                QMdiSubWindow* active = area->activeSubWindow();
                area->setProperty(kArranging, true);
                const QList<QMdiSubWindow*> arranged = RestoreForArranging(area);
                if (message == WM_MDITILE) {
                    area->tileSubWindows();
                } else {
                    // The active window last, on top of the others.
                    for (int i = 0; i < arranged.size(); ++i) {
                        arranged[i]->setGeometry(CascadePlace(area, i));
                        arranged[i]->raise();
                    }
                }
                area->setProperty(kArranging, QVariant());
                // The window that was active stays so, its tab the current one.
                if (active != nullptr)
                    area->setActiveSubWindow(active);
                return TRUE;
            }
            case WM_MDIICONARRANGE: {
                // Minimised windows in rows from the bottom left, in the order they were made.
                const QSize room = area->viewport()->size();
                int x = 0;
                int bottom = room.height();
                int rowHeight = 0;
                for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
                    if (!sub->isMinimized() || !sub->isVisible())
                        continue;
                    const QSize size = sub->size();
                    if (x > 0 && x + size.width() > room.width()) {
                        bottom -= rowHeight;
                        x = 0;
                        rowHeight = 0;
                    }
                    rowHeight = std::max(rowHeight, size.height());
                    sub->move(x, bottom - size.height());
                    x += size.width();
                }
                return TRUE;
            }
            case WM_MDINEXT:
                area->activateNextSubWindow();
                return 0;
            case WM_MDIDESTROY:
                ::DestroyWindow(reinterpret_cast<HWND>(wParam));
                return 0;
            case WM_MDIMAXIMIZE:
                ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_SHOWMAXIMIZED);
                return 0;
            case WM_MDIRESTORE:
                ::ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
                return 0;
            default:
                return CWnd::WindowProc(message, wParam, lParam);
        }
    }

private:
    CMDIFrameWnd* frame_;
};

// The sub-window activates itself whenever the focus moves inside it, and repaints its frame
// (so every pane along its edges) even when it is active already. A frame's views move the focus
// among themselves at every selection, so the sub-window is told only of moves that can change
// its activation: into it while another is active, or onto the sub-window itself.
void KeepFrameOnInnerFocus(QMdiArea* area, QMdiSubWindow* sub) {
    if (!QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), sub,
                             SLOT(_q_processFocusChanged(QWidget*, QWidget*))))
        return;
    QPointer<QMdiArea> watched(area);
    QObject::connect(
        qApp, &QApplication::focusChanged, sub, [watched, sub](QWidget* old, QWidget* now) {
            if (now == nullptr || (now != sub && !sub->isAncestorOf(now)))
                return;
            if (now != sub && watched && watched->activeSubWindow() == sub)
                return;
            QMetaObject::invokeMethod(sub, "_q_processFocusChanged", Qt::DirectConnection,
                                      Q_ARG(QWidget*, old), Q_ARG(QWidget*, now));
        });
}

QMdiSubWindow* SubWindowOf(const CWnd* child) {
    QWidget* w = child ? child->GetWidget() : nullptr;
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

// A document frame's title begins with its file's path (shortened for display) and goes on with
// " : " and the part shown. The tab names the file by its name; its tool tip gives the whole path.
constexpr char kTitleSeparator[] = " : ";

void SetTabTexts(QMdiArea* area, QMdiSubWindow* sub, const QString& title, const QString& path) {
    auto* tabs = area != nullptr ? area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)
                                 : nullptr;
    if (tabs == nullptr)
        return;
    // The area keeps its tabs in the order of its windows (a moved tab moves its window).
    const int index = area->subWindowList(QMdiArea::CreationOrder).indexOf(sub);
    if (index < 0 || index >= tabs->count())
        return;
    const qsizetype cut = title.indexOf(QLatin1String(kTitleSeparator));
    const QString head = cut < 0 ? title : title.left(cut);
    const QString rest = cut < 0 ? QString() : title.mid(cut);
    const qsizetype slash = std::max(head.lastIndexOf('/'), head.lastIndexOf('\\'));
    if (slash < 0 && path.isEmpty())
        return;
    tabs->setTabText(index, head.mid(slash + 1) + rest);
    tabs->setTabToolTip(index, (path.isEmpty() ? head : path) + rest);
}

}  // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTile)
ON_COMMAND(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnWindowTile)
ON_COMMAND(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowArrange)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    return CreateClient(lpcs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu*) {
    auto* client = new CMDIClientWnd(this);
    if (!client->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                          m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)))) {
        delete client;
        return FALSE;
    }
    client->Record()->layerOwned = client;
    m_hWndMDIClient = client->m_hWnd;
    return TRUE;
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    CMenu* menu = GetMenu();
    if (m_hMenuDefault == nullptr && menu != nullptr)
        m_hMenuDefault = menu->m_hMenu;
    return TRUE;
}

QMdiArea* CMDIFrameWnd::GetMdiArea() const {
    return qobject_cast<QMdiArea*>(corvane::win::WidgetOf(m_hWndMDIClient));
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    CMDIChildWnd* child = m_pActiveChild;
    if (child != nullptr && !::IsWindow(child->m_hWnd))
        child = nullptr;
    if (child == nullptr) {
        if (QMdiArea* area = GetMdiArea()) {
            QMdiSubWindow* sub = area->currentSubWindow();
            if (sub != nullptr && sub->isVisible())
                child = DYNAMIC_DOWNCAST(
                    CMDIChildWnd, CWnd::FromHandle(corvane::win::HandleOfWidget(sub->widget())));
        }
    }
    if (pbMaximized != nullptr)
        *pbMaximized = child != nullptr && child->IsZoomed();
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    if (pWndActivate != nullptr)
        ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE,
                      reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}

void CMDIFrameWnd::MDICascade() {
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMDIFrameWnd::MDITile() {
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0);
}

void CMDIFrameWnd::MDIIconArrange() {
    ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

void CMDIFrameWnd::MDINext() {
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::OnActiveChildChanged(CMDIChildWnd* pNew) {
    CMDIChildWnd* old = m_pActiveChild;
    if (old != nullptr && !::IsWindow(old->m_hWnd))
        old = nullptr;
    if (pNew == old) {
        m_pActiveChild = pNew;
        return;
    }
    m_pActiveChild = pNew;
    const auto oldHwnd = reinterpret_cast<WPARAM>(old ? old->m_hWnd : nullptr);
    const auto newHwnd = reinterpret_cast<LPARAM>(pNew ? pNew->m_hWnd : nullptr);
    if (old != nullptr)
        old->SendMessage(WM_MDIACTIVATE, oldHwnd, newHwnd);
    if (pNew != nullptr && ::IsWindow(pNew->m_hWnd))
        pNew->SendMessage(WM_MDIACTIVATE, oldHwnd, newHwnd);
    if (pNew == nullptr)
        OnUpdateFrameMenu(nullptr);
    OnUpdateFrameTitle(TRUE);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CView* CMDIFrameWnd::GetActiveView() const {
    return CFrameWnd::GetActiveView();
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    HMENU menu = hMenuAlt;
    CMDIChildWnd* child = MDIGetActive();
    if (menu == nullptr && child != nullptr)
        menu = child->m_hMenuShared;
    if (menu == nullptr)
        menu = m_hMenuDefault;
    CMenu* current = GetMenu();
    if (current != nullptr && current->m_hMenu == menu)
        return;
    SetMenu(CMenu::FromHandle(menu));
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        CMDIChildWnd* child = MDIGetActive();
        if (child != nullptr && child->m_hAccelTable != nullptr &&
            ::TranslateAccelerator(m_hWnd, child->m_hAccelTable, pMsg))
            return TRUE;
        if (m_hAccelTable != nullptr && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
        return corvane::afx::TranslateMenuKey(this, pMsg);
    }
    return FALSE;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CMDIChildWnd* child = MDIGetActive();
    if (child != nullptr && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnWindowCascade() {
    MDICascade();
}

void CMDIFrameWnd::OnWindowTile() {
    MDITile();
}

void CMDIFrameWnd::OnWindowArrange() {
    MDIIconArrange();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

QWidget* CMDIChildWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parent) {
    QMdiArea* area = nullptr;
    for (QWidget* w = parent; w != nullptr && area == nullptr; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    if (area == nullptr)
        return nullptr;
    auto* inner = new QMainWindow;
    inner->setWindowFlags(Qt::Widget);
    const bool first = area->subWindowList().isEmpty();
    QMdiSubWindow* sub = area->addSubWindow(inner);
    if (first)
        sub->setProperty(kMaximiseWhenShown, true);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    KeepFrameOnInnerFocus(area, sub);
    KeepOthersRestored(area, sub);
    corvane::win::KeepRestoredPlace(sub);
    // Told after the area has titled the tab with the whole title.
    QPointer<QMdiArea> watched(area);
    QObject::connect(sub, &QWidget::windowTitleChanged, sub,
                     [watched, sub](const QString& title) {
                         const HWND self = corvane::win::HandleOfWidget(sub->widget());
                         auto* frame = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandle(self));
                         if (watched && frame != nullptr)
                             SetTabTexts(watched, sub, title, frame->GetTitlePath().ToQString());
                     });
    // A frame's PreCreateWindow may choose its place and size (MDI-client coordinates); without
    // a place of its own the window takes the next place of a cascade, where it can be seen
    // beside the others restored, and without a size of its own that place's size.
    const bool sized = cs.cx != CW_USEDEFAULT && cs.cx > 0 && cs.cy != CW_USEDEFAULT && cs.cy > 0;
    const bool placed = cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT;
    QRect place = CascadePlace(area, static_cast<int>(area->subWindowList().size()) - 1);
    if (placed)
        place.moveTo(cs.x, cs.y);
    if (sized)
        place.setSize(QSize(cs.cx, cs.cy));
    sub->setGeometry(place);
    return inner;
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    if (pParentWnd == nullptr)
        pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (pParentWnd == nullptr || pParentWnd->m_hWndMDIClient == nullptr)
        return FALSE;
    m_strTitle = lpszWindowName;
    // The sub-window carries the geometry, so the frame itself is made without one.
    const BOOL visible = (dwStyle & WS_VISIBLE) != 0;
    if (!CreateEx(0, lpszClassName, lpszWindowName, (dwStyle | WS_CHILD) & ~WS_VISIBLE,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  pParentWnd->m_hWndMDIClient, nullptr, pContext))
        return FALSE;
    QMdiSubWindow* sub = SubWindowOf(this);
    if (sub != nullptr && rect.left != CW_USEDEFAULT && rect.right > rect.left) {
        sub->move(rect.left, rect.top);
        sub->resize(rect.right - rect.left, rect.bottom - rect.top);
    }
    if (sub != nullptr)
        sub->setWindowTitle(GetWidget()->windowTitle());
    if (visible)
        ActivateFrame();
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    const char* text = corvane::res::FindString(nIDResource);
    const CString full(text ? text : "");
    const int nl = full.Find('\n');
    m_strTitle = nl < 0 ? full : full.Left(nl);
    auto* frame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
    if (pContext != nullptr) {
        auto* t = DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate);
        if (t != nullptr) {
            m_hMenuShared = t->m_hMenuShared;
            m_hAccelTable = t->m_hAccelTable;
        }
    }
    if (m_hMenuShared == nullptr)
        m_hMenuShared = corvane::afx::MenuFromResource(nIDResource);
    if (m_hAccelTable == nullptr)
        m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    return Create(nullptr, m_strTitle, dwDefaultStyle & ~WS_VISIBLE, rectDefault, frame, pContext);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, GetParentFrame());
}

void CMDIChildWnd::MDIActivate() {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame != nullptr)
        frame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy() {
    DestroyWindow();
}

void CMDIChildWnd::MDIMaximize() {
    ShowWindow(SW_SHOWMAXIMIZED);
}

void CMDIChildWnd::MDIRestore() {
    ShowWindow(SW_RESTORE);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1)
        nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame != nullptr)
        frame->OnUpdateFrameMenu(hMenuAlt ? hMenuAlt : m_hMenuShared);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    if (bAddToTitle && doc != nullptr) {
        title = doc->GetTitle();
        if (m_nWindow > 0) {
            char number[16];
            std::snprintf(number, sizeof number, ":%d", m_nWindow);
            title += number;
        }
    }
    SetWindowText(title);
    if (QMdiSubWindow* sub = SubWindowOf(this))
        sub->setWindowTitle(title.ToQString());
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame != nullptr && frame->MDIGetActive() == this)
        frame->OnUpdateFrameTitle(TRUE);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG*) {
    // The main frame translates the child's accelerators.
    return FALSE;
}

BOOL CMDIChildWnd::DestroyWindow() {
    CMDIFrameWnd* frame = GetMDIFrame();
    QMdiSubWindow* dying = SubWindowOf(this);
    const bool wasActive = frame != nullptr && frame->MDIGetActive() == this;
    if (dying != nullptr)
        dying->hide();
    if (wasActive) {
        // The most recently active other child takes over, as the MDI client does.
        CMDIChildWnd* next = nullptr;
        if (QMdiArea* area = frame->GetMdiArea()) {
            const auto list = area->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = list.rbegin(); it != list.rend() && next == nullptr; ++it) {
                if (*it == dying || !(*it)->isVisible())
                    continue;
                next = DYNAMIC_DOWNCAST(
                    CMDIChildWnd, CWnd::FromHandle(corvane::win::HandleOfWidget((*it)->widget())));
            }
        }
        if (next != nullptr)
            frame->MDIActivate(next);
        else
            frame->OnActiveChildChanged(nullptr);
    }
    return CFrameWnd::DestroyWindow();
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*) {
    CView* view = GetActiveView();
    if (!bActivate && view != nullptr)
        view->OnActivateView(FALSE, view, view);
    if (bActivate) {
        OnUpdateFrameMenu(nullptr);
        if (view != nullptr)
            view->OnActivateView(TRUE, view, view);
    }
}

CString CMDIChildWnd::GetTitlePath() {
    CDocument* doc = GetActiveDocument();
    return doc != nullptr ? doc->GetPathName() : CString();
}

void CMDIChildWnd::SetMinTrackSize(SIZE size) {
    if (QMdiSubWindow* sub = SubWindowOf(this))
        corvane::win::SetRestoredSizeLimits(sub, QSize(size.cx, size.cy),
                                            corvane::win::RestoredMaximumSize(sub));
}

void CMDIChildWnd::SetMaxTrackSize(SIZE size) {
    if (QMdiSubWindow* sub = SubWindowOf(this))
        corvane::win::SetRestoredSizeLimits(
            sub, corvane::win::RestoredMinimumSize(sub),
            QSize(size.cx > 0 ? size.cx : QWIDGETSIZE_MAX, size.cy > 0 ? size.cy : QWIDGETSIZE_MAX));
}
