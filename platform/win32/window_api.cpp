#include "platform/win32/window_api.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/internal/window_record.h"

using corvane::win::FindRecord;
using corvane::win::FindRecordOfWidget;
using corvane::win::ObjectHooks;
using corvane::win::ObjectOf;
using corvane::win::WindowRecord;

namespace {

QWidget* Outer(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->widget.data() : nullptr;
}

QWidget* Client(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->client.data() : nullptr;
}

// The widget that moves and shows for the window: an MDI child's sub-window carries it.
QWidget* Placed(QWidget* w) {
    if (w != nullptr) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return sub;
    }
    return w;
}

void CollectChildren(const QWidget* w, HWND self, std::vector<HWND>& out) {
    for (QObject* o : w->children()) {
        auto* cw = qobject_cast<QWidget*>(o);
        if (cw == nullptr || (cw->isWindow() && qobject_cast<QMdiSubWindow*>(cw) == nullptr))
            continue;
        WindowRecord* r = FindRecordOfWidget(cw);
        if (r != nullptr && r->hwnd != self && r->widget == cw) {
            out.push_back(r->hwnd);
            continue;
        }
        CollectChildren(cw, self, out);
    }
}

std::vector<HWND> ChildrenOf(HWND hWnd) {
    std::vector<HWND> out;
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return out;
    CollectChildren(rec->widget, hWnd, out);
    return out;
}

QPoint ToQ(POINT p) {
    return QPoint(p.x, p.y);
}

HWND g_locked = nullptr;

// Timers of windows live as QObjects owned by the window record.
class WindowTimer : public QObject {
public:
    WindowTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc, int interval)
        : hwnd_(hwnd), id_(id), proc_(proc) {
        timerId_ = startTimer(std::max(1, interval));
    }
    // Stops at once; the object itself goes later (it may be inside its own timer event).
    void Retire() {
        if (timerId_ != 0)
            killTimer(timerId_);
        timerId_ = 0;
        deleteLater();
    }
    void timerEvent(QTimerEvent*) override {
        if (timerId_ == 0)
            return;
        if (hwnd_ == nullptr) {
            if (proc_ != nullptr)
                proc_(nullptr, WM_TIMER, id_, 0);
            return;
        }
        MSG msg{hwnd_, WM_TIMER, id_, reinterpret_cast<LPARAM>(proc_), 0, POINT{0, 0}};
        LRESULT ignored = 0;
        corvane::win::PreTranslateAndDispatch(&msg, &ignored);
    }

private:
    HWND hwnd_;
    UINT_PTR id_;
    TIMERPROC proc_;
    int timerId_ = 0;
};

void Retire(QObject* timer) {
    if (timer != nullptr)
        static_cast<WindowTimer*>(timer)->Retire();
}

std::map<UINT_PTR, QObject*>& ThreadTimers() {
    static std::map<UINT_PTR, QObject*> timers;
    return timers;
}

struct DeferredPos {
    HWND hwnd;
    HWND after;
    int x, y, cx, cy;
    UINT flags;
};

}  // namespace

namespace corvane::win {

void KillAllTimers(WindowRecord* rec) {
    for (auto& [id, timer] : rec->timers)
        Retire(timer);
    rec->timers.clear();
}

bool AnyTimerRunning() {
    if (!ThreadTimers().empty())
        return true;
    for (HWND h : AllWindows()) {
        WindowRecord* rec = FindRecord(h);
        if (rec != nullptr && !rec->timers.empty())
            return true;
    }
    return false;
}

bool DestroyHandle(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || rec->destroying)
        return false;
    rec->destroying = true;
    // Null when the object let go of the window (Detach): the window still goes, silently.
    CWnd* head = rec->wnd;
    if (GetCaptureHandle() == hwnd)
        SetCaptureHandle(nullptr);
    if (g_locked == hwnd)
        g_locked = nullptr;
    if (head != nullptr)
        CallWndProc(hwnd, head, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(hwnd))
        DestroyHandle(child);
    rec = FindRecord(hwnd);
    if (rec == nullptr)
        return true;
    KillAllTimers(rec);
    if (head != nullptr)
        CallWndProc(hwnd, head, WM_NCDESTROY, 0, 0);
    rec = FindRecord(hwnd);
    if (rec == nullptr)
        return true;
    const WindowObjectHooks* hooks = ObjectHooks();
    hooks->windowEnding(hwnd);
    QWidget* widget = rec->widget.data();
    if (widget != nullptr) {
        QObject::disconnect(widget, &QObject::destroyed, rec->bridge, nullptr);
        widget->removeEventFilter(rec->bridge);
        if (rec->client)
            rec->client->removeEventFilter(rec->bridge);
        QWidget* placed = Placed(widget);
        placed->hide();
        placed->deleteLater();
    }
    CWnd* layerOwned = rec->layerOwned;
    if (head != nullptr)
        hooks->forgetHandle(head);
    ForgetWindow(hwnd);
    if (head != nullptr && head != layerOwned)
        hooks->postNcDestroy(head);
    if (layerOwned != nullptr)
        hooks->deleteObject(layerOwned);
    return true;
}

LRESULT BaseDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr)
        return 0;
    EventFrame* frame = CurrentEventFrame();
    if (frame != nullptr && frame->event != nullptr && frame->msg.hwnd == hwnd &&
        frame->msg.message == message) {
        frame->defaulted = true;
        if (message == WM_CONTEXTMENU) {
            // Qt's own menu of the widget, then the parent window, as the system does.
            if (!frame->passedToQt) {
                frame->passedToQt = true;
                frame->event->setAccepted(false);
                frame->receiver->event(frame->event);
            }
            if (!frame->event->isAccepted() && (rec->style & WS_CHILD)) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr)
                    return ::SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
            }
            return 0;
        }
        if (!frame->deferDefault)
            PassEventToQt(frame);
        return 0;
    }
    QWidget* widget = rec->widget.data();
    switch (message) {
        case WM_CLOSE:
            ::DestroyWindow(hwnd);
            return 0;
        case WM_CONTEXTMENU:
        case WM_SETCURSOR:
        case WM_MOUSEWHEEL:
            if (rec->style & WS_CHILD) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr)
                    return ::SendMessage(parent, message, wParam, lParam);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            if (rec->style & WS_CHILD) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr) {
                    const LRESULT r = ::SendMessage(parent, message, wParam, lParam);
                    if (r != 0)
                        return r;
                }
            }
            return MA_ACTIVATE;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETREDRAW:
            if (widget != nullptr)
                widget->setUpdatesEnabled(wParam != 0);
            rec->redrawOff = wParam == 0;
            return 0;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (widget != nullptr && widget->isWindow()) {
                if (message == WM_SETTEXT) {
                    widget->setWindowTitle(QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam)));
                    return TRUE;
                }
                const std::string title = Cp1252FromQString(widget->windowTitle());
                if (message == WM_GETTEXTLENGTH)
                    return static_cast<LRESULT>(title.size());
                auto* buffer = reinterpret_cast<LPSTR>(lParam);
                const size_t max = static_cast<size_t>(wParam);
                if (buffer == nullptr || max == 0)
                    return 0;
                const size_t n = std::min(title.size(), max - 1);
                std::memcpy(buffer, title.data(), n);
                buffer[n] = '\0';
                return static_cast<LRESULT>(n);
            }
            break;
        default:
            break;
    }
    LRESULT result = 0;
    WidgetDefaultProc(rec, message, wParam, lParam, &result);
    return result;
}

}  // namespace corvane::win

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU hMenu, HINSTANCE, LPVOID param) {
    const corvane::win::WindowObjectHooks* hooks = ObjectHooks();
    if (hooks == nullptr)
        return nullptr;
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hMenu = hMenu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    return hooks->createWindow(cs);
}

BOOL DestroyWindow(HWND hWnd) {
    CWnd* wnd = ObjectOf(hWnd);
    if (wnd == nullptr)
        return FALSE;
    return ObjectHooks()->destroyWindow(wnd);
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return corvane::win::BaseDefWindowProc(hWnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hWnd, message, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hWnd) {
    return hWnd != nullptr && FindRecord(hWnd) != nullptr;
}

HWND GetParent(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return nullptr;
    if (!(rec->style & WS_CHILD) && rec->owner != nullptr)
        return ::IsWindow(rec->owner) ? rec->owner : nullptr;
    QWidget* w = rec->widget.data();
    if (w == nullptr)
        return nullptr;
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        WindowRecord* pr = FindRecordOfWidget(p);
        if (pr != nullptr && pr != rec)
            return pr->hwnd;
    }
    return nullptr;
}

HWND SetParent(HWND hWnd, HWND newParent) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return nullptr;
    const HWND old = GetParent(hWnd);
    QWidget* parentWidget = newParent ? Client(newParent) : nullptr;
    if (newParent != nullptr && parentWidget == nullptr)
        return nullptr;
    const bool visible = rec->widget->isVisible();
    rec->widget->setParent(parentWidget, parentWidget ? Qt::Widget : Qt::Window);
    if (parentWidget != nullptr)
        rec->style = (rec->style | WS_CHILD) & ~WS_POPUP;
    if (visible)
        rec->widget->show();
    return old;
}

HWND GetWindow(HWND hWnd, UINT relation) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return nullptr;
    if (relation == GW_CHILD) {
        const std::vector<HWND> children = ChildrenOf(hWnd);
        return children.empty() ? nullptr : children.front();
    }
    if (relation == GW_OWNER)
        return ::IsWindow(rec->owner) ? rec->owner : nullptr;
    const HWND parent = GetParent(hWnd);
    if (parent == nullptr || !(rec->style & WS_CHILD))
        return nullptr;
    const std::vector<HWND> siblings = ChildrenOf(parent);
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    if (it == siblings.end())
        return nullptr;
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return ++it == siblings.end() ? nullptr : *it;
        case GW_HWNDPREV:
            return it == siblings.begin() ? nullptr : *(--it);
        default:
            return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd) {
    return GetWindow(hWnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hWnd) {
    if (parent == nullptr || hWnd == nullptr)
        return FALSE;
    for (HWND p = hWnd; p != nullptr;) {
        WindowRecord* rec = FindRecord(p);
        if (rec == nullptr || !(rec->style & WS_CHILD))
            return FALSE;
        p = GetParent(p);
        if (p == parent)
            return TRUE;
    }
    return FALSE;
}

HWND GetDlgItem(HWND hDlg, int id) {
    for (HWND child : ChildrenOf(hDlg)) {
        WindowRecord* rec = FindRecord(child);
        if (rec != nullptr && rec->id == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->id : 0;
}

HWND GetDesktopWindow() {
    return nullptr;
}

HWND WindowFromPoint(POINT point) {
    const QPoint global = ToQ(point);
    QWidget* w = QApplication::widgetAt(global);
    if (w == nullptr) {
        // Platforms without a window stack: the last top-level window under the point.
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        for (auto it = tops.rbegin(); it != tops.rend() && w == nullptr; ++it) {
            QWidget* top = *it;
            if (!top->isVisible() ||
                !QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).contains(global))
                continue;
            w = top->childAt(top->mapFromGlobal(global));
            if (w == nullptr)
                w = top;
        }
    }
    for (; w != nullptr; w = w->parentWidget()) {
        WindowRecord* rec = FindRecordOfWidget(w);
        if (rec != nullptr && rec->widget && rec->widget->isVisible() && rec->widget->isEnabled())
            return rec->hwnd;
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    QWidget* client = Client(parent);
    if (client == nullptr)
        return nullptr;
    if (!client->rect().contains(ToQ(point)))
        return nullptr;
    const QPoint global = client->mapToGlobal(ToQ(point));
    for (HWND child : ChildrenOf(parent)) {
        QWidget* w = Placed(Outer(child));
        if (w != nullptr && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global))
            return child;
    }
    return parent;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    QWidget* client = Client(hWnd);
    if (client == nullptr || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, client->width(), client->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
    QWidget* w = Placed(Outer(hWnd));
    if (w == nullptr || rect == nullptr)
        return FALSE;
    const QPoint origin = w->isWindow() ? w->frameGeometry().topLeft() : w->mapToGlobal(QPoint());
    const QSize size = w->isWindow() ? w->frameGeometry().size() : w->size();
    *rect = RECT{origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT point) {
    QWidget* client = Client(hWnd);
    if (client == nullptr || point == nullptr)
        return FALSE;
    const QPoint p = client->mapToGlobal(ToQ(*point));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT point) {
    QWidget* client = Client(hWnd);
    if (client == nullptr || point == nullptr)
        return FALSE;
    const QPoint p = client->mapFromGlobal(ToQ(*point));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    QWidget* src = from ? Client(from) : nullptr;
    QWidget* dst = to ? Client(to) : nullptr;
    if ((from != nullptr && src == nullptr) || (to != nullptr && dst == nullptr))
        return 0;
    const QPoint srcOrigin = src ? src->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const QPoint dstOrigin = dst ? dst->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const QPoint delta = srcOrigin - dstOrigin;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += delta.x();
        points[i].y += delta.y();
    }
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(delta.x())),
                    static_cast<WORD>(static_cast<SHORT>(delta.y())));
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return FALSE;
    QWidget* w = Placed(rec->widget);
    if (!(flags & SWP_NOMOVE)) {
        QPoint pos(x, y);
        if (!w->isWindow() && w->parentWidget() != nullptr) {
            // Child positions are in the parent window's client coordinates.
            const HWND parent = GetParent(hWnd);
            QWidget* parentClient = parent ? Client(parent) : nullptr;
            if (parentClient != nullptr && parentClient != w->parentWidget())
                pos = w->parentWidget()->mapFromGlobal(parentClient->mapToGlobal(pos));
        }
        w->move(pos);
    }
    if (!(flags & SWP_NOSIZE))
        w->resize(std::max(0, cx), std::max(0, cy));
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOP) {
            w->raise();
        } else if (insertAfter == HWND_BOTTOM) {
            w->lower();
        } else if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            if (w->isWindow()) {
                const bool visible = w->isVisible();
                w->setWindowFlag(Qt::WindowStaysOnTopHint, insertAfter == HWND_TOPMOST);
                if (visible)
                    w->show();
            }
            w->raise();
        } else if (QWidget* other = Placed(Outer(insertAfter))) {
            w->stackUnder(other);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

HDWP BeginDeferWindowPos(int count) {
    auto* list = new std::vector<DeferredPos>;
    list->reserve(static_cast<size_t>(std::max(0, count)));
    return list;
}

HDWP DeferWindowPos(HDWP info, HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
    if (info == nullptr)
        return nullptr;
    static_cast<std::vector<DeferredPos>*>(info)->push_back(
        DeferredPos{hWnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    if (info == nullptr)
        return FALSE;
    auto* list = static_cast<std::vector<DeferredPos>*>(info);
    BOOL ok = TRUE;
    for (const DeferredPos& p : *list) {
        if (!SetWindowPos(p.hwnd, p.after, p.x, p.y, p.cx, p.cy, p.flags))
            ok = FALSE;
    }
    delete list;
    return ok;
}

BOOL ShowWindow(HWND hWnd, int command) {
    QWidget* widget = Outer(hWnd);
    if (widget == nullptr)
        return FALSE;
    QWidget* w = Placed(widget);
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    const bool window = w->isWindow() || w != widget;
    if (w != widget)
        widget->show();
    switch (command) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (window)
                w->showMinimized();
            else
                w->hide();
            break;
        case SW_SHOWMAXIMIZED:
            if (window)
                w->showMaximized();
            else
                w->show();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            if (window && (w->isMinimized() || w->isMaximized()))
                w->showNormal();
            else
                w->show();
            break;
        default:
            w->show();
            break;
    }
    WindowRecord* rec = FindRecord(hWnd);
    if (rec != nullptr) {
        if (command == SW_HIDE)
            rec->style &= ~WS_VISIBLE;
        else
            rec->style |= WS_VISIBLE;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    QWidget* w = Outer(hWnd);
    return w != nullptr && w->isVisible();
}

BOOL IsIconic(HWND hWnd) {
    QWidget* w = Placed(Outer(hWnd));
    return w != nullptr && w->isMinimized();
}

BOOL IsZoomed(HWND hWnd) {
    QWidget* w = Placed(Outer(hWnd));
    return w != nullptr && w->isMaximized();
}

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return FALSE;
    const BOOL wasDisabled = rec->widget->isEnabled() ? FALSE : TRUE;
    rec->widget->setEnabled(enable != FALSE);
    if (enable)
        rec->style &= ~WS_DISABLED;
    else
        rec->style |= WS_DISABLED;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    QWidget* w = Outer(hWnd);
    return w != nullptr && w->isEnabled();
}

BOOL BringWindowToTop(HWND hWnd) {
    QWidget* w = Placed(Outer(hWnd));
    if (w == nullptr)
        return FALSE;
    w->raise();
    if (w->isWindow())
        w->activateWindow();
    return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    QWidget* w = Outer(hWnd);
    if (w == nullptr)
        return FALSE;
    w->window()->raise();
    w->window()->activateWindow();
    return TRUE;
}

HWND GetForegroundWindow() {
    return corvane::win::HandleOfWidget(QApplication::activeWindow());
}

HWND SetActiveWindow(HWND hWnd) {
    const HWND previous = GetActiveWindow();
    QWidget* w = Outer(hWnd);
    if (w == nullptr)
        return nullptr;
    w->window()->activateWindow();
    return previous;
}

HWND GetActiveWindow() {
    return corvane::win::HandleOfWidget(QApplication::activeWindow());
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL) {
    if (hWnd == nullptr) {
        for (QWidget* top : QApplication::topLevelWidgets())
            top->update();
        return TRUE;
    }
    QWidget* client = Client(hWnd);
    if (client == nullptr)
        return FALSE;
    if (rect == nullptr)
        client->update();
    else
        client->update(
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    return IsWindow(hWnd);
}

BOOL UpdateWindow(HWND hWnd) {
    QWidget* client = Client(hWnd);
    if (client == nullptr)
        return FALSE;
    if (client->isVisible())
        client->repaint();
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* rect, void*, UINT flags) {
    QWidget* client = Client(hWnd);
    if (client == nullptr)
        return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_INTERNALPAINT))
        InvalidateRect(hWnd, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_ALLCHILDREN) {
        for (QWidget* child : client->findChildren<QWidget*>())
            child->update();
    }
    if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) && client->isVisible())
        client->repaint();
    return TRUE;
}

BOOL LockWindowUpdate(HWND hWnd) {
    if (hWnd != nullptr && g_locked != nullptr && g_locked != hWnd)
        return FALSE;
    if (hWnd == nullptr) {
        if (QWidget* w = Outer(g_locked))
            w->setUpdatesEnabled(true);
        g_locked = nullptr;
        return TRUE;
    }
    QWidget* w = Outer(hWnd);
    if (w == nullptr)
        return FALSE;
    w->setUpdatesEnabled(false);
    g_locked = hWnd;
    return TRUE;
}

int GetWindowText(HWND hWnd, LPSTR buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0)
        return 0;
    buffer[0] = '\0';
    if (!IsWindow(hWnd))
        return 0;
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hWnd) {
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hWnd, LPCSTR text) {
    if (!IsWindow(hWnd))
        return FALSE;
    SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return TRUE;
}

LONG_PTR GetWindowLong(HWND hWnd, int index) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return 0;
    switch (index) {
        case GWL_STYLE: {
            DWORD style = rec->style;
            if (rec->widget) {
                style = rec->widget->isVisible() ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
                style = rec->widget->isEnabled() ? (style & ~WS_DISABLED) : (style | WS_DISABLED);
            }
            return static_cast<LONG_PTR>(style);
        }
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(rec->exStyle);
        case GWL_USERDATA:
            return rec->userData;
        case GWL_ID:
            return rec->id;
        case GWL_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(GetParent(hWnd));
        default:
            return 0;
    }
}

LONG_PTR SetWindowLong(HWND hWnd, int index, LONG_PTR value) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return 0;
    LONG_PTR old = GetWindowLong(hWnd, index);
    switch (index) {
        case GWL_STYLE:
            rec->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            rec->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            rec->userData = value;
            break;
        case GWL_ID:
            rec->id = static_cast<int>(value);
            break;
        default:
            return 0;
    }
    return old;
}

BOOL SetDlgItemText(HWND hDlg, int id, LPCSTR text) {
    return SetWindowText(GetDlgItem(hDlg, id), text);
}

UINT GetDlgItemText(HWND hDlg, int id, LPSTR buffer, int maxCount) {
    return static_cast<UINT>(GetWindowText(GetDlgItem(hDlg, id), buffer, maxCount));
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
    const HWND item = GetDlgItem(hDlg, id);
    if (item == nullptr)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    const HWND item = GetDlgItem(hDlg, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) {
        const HWND item = GetDlgItem(hDlg, id);
        if (item != nullptr)
            SendMessage(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND item = GetDlgItem(hDlg, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

HWND SetFocus(HWND hWnd) {
    const HWND previous = GetFocus();
    if (hWnd == nullptr) {
        if (QWidget* f = QApplication::focusWidget())
            f->clearFocus();
        return previous;
    }
    QWidget* w = Outer(hWnd);
    if (w == nullptr)
        return nullptr;
    if (w->focusPolicy() == Qt::NoFocus)
        w->setFocusPolicy(Qt::StrongFocus);
    w->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    return corvane::win::HandleOfWidget(QApplication::focusWidget());
}

HWND SetCapture(HWND hWnd) {
    const HWND previous = corvane::win::GetCaptureHandle();
    if (!IsWindow(hWnd))
        return previous;
    corvane::win::SetCaptureHandle(hWnd);
    if (previous != nullptr && previous != hWnd)
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

BOOL ReleaseCapture() {
    const HWND previous = corvane::win::GetCaptureHandle();
    corvane::win::SetCaptureHandle(nullptr);
    if (previous != nullptr)
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return corvane::win::GetCaptureHandle();
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (QCoreApplication::instance() == nullptr)
        return 0;
    if (hWnd == nullptr) {
        // Thread timers get a fresh id; they only make sense with a procedure.
        static UINT_PTR nextId = 0x7FFF0000;
        auto& timers = ThreadTimers();
        UINT_PTR timerId = id != 0 && timers.count(id) ? id : ++nextId;
        Retire(timers[timerId]);
        timers[timerId] = new WindowTimer(nullptr, timerId, proc, static_cast<int>(elapse));
        return timerId;
    }
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return 0;
    auto it = rec->timers.find(id);
    if (it != rec->timers.end()) {
        Retire(it->second);
        rec->timers.erase(it);
    }
    rec->timers[id] = new WindowTimer(hWnd, id, proc, static_cast<int>(elapse));
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    if (hWnd == nullptr) {
        auto& timers = ThreadTimers();
        auto it = timers.find(id);
        if (it == timers.end())
            return FALSE;
        Retire(it->second);
        timers.erase(it);
        return TRUE;
    }
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return FALSE;
    auto it = rec->timers.find(id);
    if (it == rec->timers.end())
        return FALSE;
    Retire(it->second);
    rec->timers.erase(it);
    return TRUE;
}

UINT GetDoubleClickTime() {
    return static_cast<UINT>(QApplication::doubleClickInterval());
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr)
        return FALSE;
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    return TRUE;
}

namespace {

struct DropData {
    std::vector<std::string> paths;
    POINT point;
};

}  // namespace

void DragAcceptFiles(HWND hWnd, BOOL accept) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return;
    if (accept)
        rec->exStyle |= WS_EX_ACCEPTFILES;
    else
        rec->exStyle &= ~WS_EX_ACCEPTFILES;
    if (rec->widget)
        rec->widget->setAcceptDrops(accept != FALSE);
}

UINT DragQueryFile(HDROP hDrop, UINT index, LPSTR buffer, UINT bufferSize) {
    auto* drop = reinterpret_cast<DropData*>(hDrop);
    if (drop == nullptr)
        return 0;
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size())
        return 0;
    const std::string& path = drop->paths[index];
    if (buffer == nullptr || bufferSize == 0)
        return static_cast<UINT>(path.size());
    const size_t n = std::min(path.size(), static_cast<size_t>(bufferSize) - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT point) {
    auto* drop = reinterpret_cast<DropData*>(hDrop);
    if (drop == nullptr || point == nullptr)
        return FALSE;
    *point = drop->point;
    return TRUE;
}

void DragFinish(HDROP hDrop) {
    delete reinterpret_cast<DropData*>(hDrop);
}

namespace corvane::win {

HDROP MakeDrop(const std::vector<std::string>& paths, POINT point) {
    return reinterpret_cast<HDROP>(new DropData{paths, point});
}

QWidget* WidgetOf(HWND hWnd) {
    return Outer(hWnd);
}

HWND HandleOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        WindowRecord* rec = FindRecordOfWidget(w);
        if (rec != nullptr)
            return rec->hwnd;
    }
    return nullptr;
}

}  // namespace corvane::win
