/*
 * Carries out the Win32 window, timer, focus, capture, scroll bar and dropped-file calls on Qt
 * widgets. A handle is turned into its WindowRecord by FindRecord, and the record leads to the
 * outer widget, the client widget and state such as styles, timers and scroll positions. Messages
 * that are left to the default end in BaseDefWindowProc, which tries the control's own procedure,
 * then the Qt event being delivered, then the built-in answers. A handler run by a sent message
 * may destroy the window, so a record needed after a send has to be looked up again. DestroyHandle
 * takes a window down in a fixed order and leaves the deletion of its widget and object for later.
 */
#include "platform/win32/window_api.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/internal/restored_place.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/modal_windows.h"
#include "platform/win32/resources.h"
#include "platform/win32/timer_clock.h"

using corvane::win::FindRecord;
using corvane::win::FindRecordOfWidget;
using corvane::win::ObjectHooks;
using corvane::win::ObjectOf;
using corvane::win::ScrollState;
using corvane::win::WindowRecord;

namespace {

// The widget of the whole window, including any scroll bars around the client area. It is null for
// an unknown handle and for a record whose widget pointer is empty, so callers test the result.
QWidget* Outer(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->widget.data() : nullptr;
}

// The widget that client coordinates, painting and the mouse grab refer to. It is the same as the
// outer widget until something such as AttachScrollBars puts a separate one inside.
QWidget* Client(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->client.data() : nullptr;
}

// The widget that moves and shows for the window: an MDI child's sub-window carries it.
QWidget* Placed(QWidget* w) {
    // Null passes straight through, so Placed(Outer(handle)) can be written without testing the
    // handle first.
    if (w != nullptr) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return sub;
    }
    return w;
}

// Walks the Qt children depth first and stops at each widget that is a window of its own, so the
// result holds direct child windows and no grandchildren. Widgets without a record, such as helper
// containers, are walked through.
void CollectChildren(const QWidget* w, HWND self, std::vector<HWND>& out) {
    for (QObject* o : w->children()) {
        auto* cw = qobject_cast<QWidget*>(o);
        // Separate top-level widgets are Qt children of their owner but not child windows. A
        // QMdiSubWindow is let through even when it counts as a window, because the MDI child sits
        // inside it.
        if (cw == nullptr || (cw->isWindow() && qobject_cast<QMdiSubWindow*>(cw) == nullptr))
            continue;
        WindowRecord* r = FindRecordOfWidget(cw);
        // A record can also be found through its client widget, so only its outer widget counts as
        // the child. The window's own client widget fails the test against self and is searched
        // for children instead.
        if (r != nullptr && r->hwnd != self && r->widget == cw) {
            out.push_back(r->hwnd);
            continue;
        }
        CollectChildren(cw, self, out);
    }
}

// Returns a list of handles rather than a live view, so callers can destroy or restack children
// while they loop. The order is that of Qt's child list, and the list is empty for an unknown
// handle.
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

// The one window whose updates LockWindowUpdate is holding back, or null. DestroyHandle clears it
// so that a dead handle does not block later locks.
HWND g_locked = nullptr;

// The real mouse grab that goes with the capture.
void GrabMouse(HWND hwnd) {
    // Qt lets only visible widgets grab the mouse. For a hidden client nothing is grabbed here,
    // while the capture handle set by SetCapture stays in force.
    QWidget* client = Client(hwnd);
    if (client != nullptr && client->isVisible())
        client->grabMouse();
}

// Releases the grab only if this client holds it, so a grab that another widget has taken
// meanwhile is left alone.
void ReleaseGrab(HWND hwnd) {
    QWidget* client = Client(hwnd);
    if (client != nullptr && QWidget::mouseGrabber() == client)
        client->releaseMouse();
}

// Null means the steady clock with real Qt timers. While a clock is installed no Qt timer runs,
// and timers fire only when FireDueTimers is called. The pointer is not owned here, so the clock
// must outlive its installation.
corvane::win::TimerClock* g_timerClock = nullptr;

// The steady clock does not jump when the system time is changed, so due times computed from it
// stay valid.
int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Timers of windows live as QObjects owned by the window record.
class WindowTimer : public QObject {
public:
    // An interval of 0 is raised to 1 ms. With 0 the timer would be due again in the moment it
    // fired, and AnyTimerDue would answer true for as long as it lived.
    WindowTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc, int interval)
        : hwnd_(hwnd), id_(id), proc_(proc), interval_(std::max(1, interval)) {
        Arm();
    }
    // Starts the interval over on the installed clock; Qt's timer fires it only on the steady
    // clock, a test's clock fires it through FireDueTimers.
    void Arm() {
        // Arm also runs on a timer that is already going, when SetTimerClock changes the clock.
        // Without this kill the old Qt timer would keep firing beside the new one.
        if (qtTimer_ != 0)
            killTimer(qtTimer_);
        qtTimer_ = 0;
        due_ = corvane::win::TimerClockNow() + interval_;
        // Timers due at the same time fire in the order they were set.
        order_ = ++s_armed;
        if (g_timerClock == nullptr)
            qtTimer_ = startTimer(interval_);
    }
    bool IsRunning() const { return !retired_; }
    // Its interval has passed since it started or last fired: a WM_TIMER waits.
    bool IsDue() const { return !retired_ && corvane::win::TimerClockNow() >= due_; }
    int64_t Due() const { return due_; }
    uint64_t Order() const { return order_; }
    // Stops at once; the object itself goes later (it may be inside its own timer event).
    void Retire() {
        if (qtTimer_ != 0)
            killTimer(qtTimer_);
        qtTimer_ = 0;
        // From here IsRunning and IsDue answer false, so a FireDueTimers loop that still holds
        // this timer in its list passes over it.
        retired_ = true;
        deleteLater();
    }
    // Common end of both ways to fire, Qt's timerEvent and FireDueTimers. The handler may retire
    // this timer while it runs. Since Retire uses deleteLater, the object is still there when the
    // call returns.
    void Fire() {
        if (retired_)
            return;
        // The next due time counts from now and is set before the handler runs, so a late timer
        // does not make up for missed rounds. With an interval of 100, a timer due at 1000 but
        // fired at 1250 is next due at 1350, not at 1100.
        due_ = corvane::win::TimerClockNow() + interval_;
        // A thread timer has no window to receive a message, so its procedure is called directly,
        // with 0 as the time argument. Without a procedure nothing happens.
        if (hwnd_ == nullptr) {
            if (proc_ != nullptr)
                proc_(nullptr, WM_TIMER, id_, 0);
            return;
        }
        // A window timer travels as a WM_TIMER message with the procedure in lParam, and goes
        // through the same pre-translation and dispatch as other messages.
        MSG msg{hwnd_, WM_TIMER, id_, reinterpret_cast<LPARAM>(proc_), 0, POINT{0, 0}};
        LRESULT ignored = 0;
        corvane::win::PreTranslateAndDispatch(&msg, &ignored);
    }
    void timerEvent(QTimerEvent*) override { Fire(); }

private:
    // Counter shared by all timers that gives each arming a rising number. It breaks ties between
    // equal due times, and arming a timer again moves it behind the others.
    static inline uint64_t s_armed = 0;

    HWND hwnd_;
    UINT_PTR id_;
    TIMERPROC proc_;
    int interval_;
    int qtTimer_ = 0;
    bool retired_ = false;
    int64_t due_ = 0;
    uint64_t order_ = 0;
};

// The timer maps store plain QObject pointers, hence the cast. Null is accepted because SetTimer
// passes the empty map entry it has just created for a new id.
void Retire(QObject* timer) {
    if (timer != nullptr)
        static_cast<WindowTimer*>(timer)->Retire();
}

// Timers set without a window, by id. Window timers live in the map of their WindowRecord instead.
std::map<UINT_PTR, QObject*>& ThreadTimers() {
    static std::map<UINT_PTR, QObject*> timers;
    return timers;
}

// Every timer not yet killed: the thread's, then each window's.
std::vector<WindowTimer*> RunningTimers() {
    // Builds a snapshot of raw pointers that stays usable only until a handler runs. FireDueTimers
    // therefore wraps what it keeps in QPointer.
    std::vector<WindowTimer*> out;
    const auto collect = [&out](const std::map<UINT_PTR, QObject*>& timers) {
        for (const auto& [id, timer] : timers) {
            auto* windowTimer = static_cast<WindowTimer*>(timer);
            if (windowTimer != nullptr && windowTimer->IsRunning())
                out.push_back(windowTimer);
        }
    };
    collect(ThreadTimers());
    for (HWND h : corvane::win::AllWindows()) {
        if (WindowRecord* rec = FindRecord(h))
            collect(rec->timers);
    }
    return out;
}

// The arguments of one DeferWindowPos call, kept until EndDeferWindowPos replays them through
// SetWindowPos.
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

bool AnyTimerDue() {
    for (WindowTimer* timer : RunningTimers()) {
        if (timer->IsDue())
            return true;
    }
    return false;
}

// Due times were measured on the old clock and mean nothing on the new one, so each running timer
// starts its full interval again. A 500 ms timer with 20 ms left waits another 500. The previous
// clock is returned so that the caller can put it back.
TimerClock* SetTimerClock(TimerClock* clock) {
    TimerClock* const previous = g_timerClock;
    g_timerClock = clock;
    for (WindowTimer* timer : RunningTimers())
        timer->Arm();
    return previous;
}

int64_t TimerClockNow() {
    return g_timerClock != nullptr ? g_timerClock->Now() : SteadyMilliseconds();
}

// Gives an absolute time on the clock of TimerClockNow, not a delay, and it may already lie in the
// past. The value -1 means no timer is running; inside the loop it also marks that no candidate
// has been found yet.
int64_t NextTimerDue() {
    int64_t next = -1;
    for (const WindowTimer* timer : RunningTimers()) {
        if (next < 0 || timer->Due() < next)
            next = timer->Due();
    }
    return next;
}

// Collects the due timers first and then fires them, so a timer that a handler sets, or that
// becomes due meanwhile, waits for the next call. Each timer fires at most once per call, and the
// result counts those that did.
int FireDueTimers() {
    std::vector<QPointer<WindowTimer>> due;
    for (WindowTimer* timer : RunningTimers()) {
        if (timer->IsDue())
            due.emplace_back(timer);
    }
    // Sorting has to happen before the first handler runs, because the comparison dereferences the
    // pointers without a null test. Timers due at 30, 10 and 10 with order numbers 1, 5 and 2 fire
    // as number 2, then 5, then 1.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->Due() != b->Due() ? a->Due() < b->Due() : a->Order() < b->Order();
    });
    int fired = 0;
    // A handler may kill, or destroy the window of, a timer still in the list.
    for (const QPointer<WindowTimer>& timer : due) {
        if (timer.isNull() || !timer->IsRunning())
            continue;
        timer->Fire();
        ++fired;
    }
    return fired;
}

// Takes down a window in order: capture and lock, owned windows, WM_DESTROY, child windows,
// timers, WM_NCDESTROY, then the widget and the record. Parents thus hear WM_DESTROY while their
// children still exist, and WM_NCDESTROY after they are gone. False means the handle is unknown or
// its destruction is already under way.
bool DestroyHandle(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || rec->destroying)
        return false;
    // Set before any message goes out. A handler that destroys the same window again gets false
    // instead of starting a second teardown inside the first.
    rec->destroying = true;
    // Null when the object let go of the window (Detach): the window still goes, silently.
    CWnd* head = rec->wnd;
    // The capture ends here without a WM_CAPTURECHANGED to the dying window.
    if (GetCaptureHandle() == hwnd) {
        ReleaseGrab(hwnd);
        SetCaptureHandle(nullptr);
    }
    if (g_locked == hwnd)
        g_locked = nullptr;
    // Owned windows go first, as the system destroys them. Left to Qt they would go only when
    // the owner's widget is deleted, their controls already gone when they hear WM_DESTROY.
    for (HWND other : AllWindows()) {
        // Looked up for each handle in turn, because destroying one owned window can take others
        // in the list with it.
        const WindowRecord* owned = FindRecord(other);
        if (owned != nullptr && owned->owner == hwnd && !owned->destroying)
            DestroyHandle(other);
    }
    if (head != nullptr)
        CallWndProc(hwnd, head, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(hwnd))
        DestroyHandle(child);
    // The WM_DESTROY handler and the children's handlers may have removed the record, so the
    // earlier pointer is not used again. If it is gone the work is done and the answer is still
    // true.
    rec = FindRecord(hwnd);
    if (rec == nullptr)
        return true;
    // Timers end after WM_DESTROY, so its handler can still kill them by id, and before
    // WM_NCDESTROY, so none is left running for a window on its last message.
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
        // The bridge is cut off before the deferred deletion. Otherwise it would still receive
        // events and the destroyed signal of a widget whose window has already been forgotten.
        QObject::disconnect(widget, &QObject::destroyed, rec->bridge, nullptr);
        widget->removeEventFilter(rec->bridge);
        if (rec->client)
            rec->client->removeEventFilter(rec->bridge);
        QWidget* placed = Placed(widget);
        placed->hide();
        // A handler of this window may still be on the stack (a destroy inside a message, a
        // pumping wait): the widget and the object go when no handler runs any more.
        DeferDelete(placed);
    }
    corvane::gdi::RemoveOverlay(hwnd);
    // Copied out now because the record is not touched after ForgetWindow below.
    CWnd* layerOwned = rec->layerOwned;
    if (head != nullptr)
        hooks->forgetHandle(head);
    ForgetWindow(hwnd);
    // When the attached object is also the one the layer owns, it gets a single deferred
    // PostNcDestroy, the one with true. Queuing both would run it twice for the same object.
    if (head != nullptr && head != layerOwned)
        DeferPostNcDestroy(head, false);
    if (layerOwned != nullptr)
        DeferPostNcDestroy(layerOwned, true);
    return true;
}

// The last stop for a message nobody answered. A control's procedure comes first, then the Qt
// event that caused the message, and only a message with neither reaches the switch below.
LRESULT BaseDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr)
        return 0;
    if (rec->control != nullptr) {
        // A control answers its messages, also the input it handles itself.
        LRESULT answer = 0;
        // False means the control leaves the message to the defaults. Its procedure may have
        // destroyed the window, so the record is fetched again before going on.
        if (CallControlProcedure(rec, message, wParam, lParam, &answer))
            return answer;
        rec = FindRecord(hwnd);
        if (rec == nullptr)
            return 0;
    }
    EventFrame* frame = CurrentEventFrame();
    // Both window and message must match the frame. A different message sent from inside the
    // handler thus does not use up the event that the outer message stands for.
    if (frame != nullptr && frame->event != nullptr && frame->msg.hwnd == hwnd &&
        frame->msg.message == message) {
        frame->defaulted = true;
        if (message == WM_CONTEXTMENU) {
            // Qt's own menu of the widget, then the parent window, as the system does.
            if (!frame->passedToQt) {
                // The flag keeps a second default call for the same message from giving the event
                // to Qt twice. Acceptance is cleared first, so that afterwards it tells whether
                // the widget really took the event; if it did not, the message climbs to the
                // parent.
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
        // A character typed with Alt picks a mnemonic or a menu; no control takes it as text.
        if (!frame->deferDefault && message != WM_SYSCHAR)
            PassEventToQt(frame);
        return 0;
    }
    QWidget* widget = rec->widget.data();
    switch (message) {
        case WM_CLOSE:
            ::DestroyWindow(hwnd);
            return 0;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
            // A child hands the message to its parent, whose own default does the same, until a
            // window handles it or one without WS_CHILD is reached. The parameters need no
            // conversion because both messages carry screen coordinates.
            if (rec->style & WS_CHILD) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr)
                    return ::SendMessage(parent, message, wParam, lParam);
            }
            return 0;
        case WM_SETCURSOR: {
            // The parent decides first; else the class cursor of the window under the mouse.
            if (rec->style & WS_CHILD) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr && ::SendMessage(parent, message, wParam, lParam) != 0)
                    return TRUE;
                rec = FindRecord(hwnd);
                if (rec == nullptr)
                    return 0;
            }
            // wParam names the window under the mouse. A parent asked on behalf of a child fails
            // the comparison and answers 0, which lets the child go on to its own class cursor.
            if (reinterpret_cast<HWND>(wParam) == hwnd && LOWORD(lParam) == HTCLIENT &&
                rec->classCursor != nullptr && rec->client) {
                rec->client->setCursor(corvane::win::CursorOf(rec->classCursor));
                return TRUE;
            }
            return 0;
        }
        case WM_SETICON:
        case WM_GETICON: {
            // Slot 1 holds the big icon and slot 0 every other kind. Reading an empty slot falls
            // back to the other one through 1 - which.
            const size_t which = wParam == ICON_BIG ? 1 : 0;
            const HICON previous = rec->icons[which];
            if (message == WM_GETICON)
                return reinterpret_cast<LRESULT>(previous != nullptr ? previous
                                                                     : rec->icons[1 - which]);
            rec->icons[which] = reinterpret_cast<HICON>(lParam);
            if (widget != nullptr && widget->isWindow()) {
                // Qt takes one icon per window, so the big one is preferred and the small one
                // serves when there is none. With both empty a blank QIcon clears the old picture.
                const HICON shown = rec->icons[1] != nullptr ? rec->icons[1] : rec->icons[0];
                widget->setWindowIcon(shown != nullptr ? corvane::win::IconOf(shown) : QIcon());
            }
            return reinterpret_cast<LRESULT>(previous);
        }
        // The structure is left as ApplyMinMaxInfo filled it, which that function reads as no
        // change to the limits.
        case WM_GETMINMAXINFO:
            return 0;
        case WM_MOUSEACTIVATE:
            if (rec->style & WS_CHILD) {
                const HWND parent = ::GetParent(hwnd);
                if (parent != nullptr) {
                    // A non-zero answer from the parent settles the matter; 0 counts as no opinion
                    // and falls through to MA_ACTIVATE.
                    const LRESULT r = ::SendMessage(parent, message, wParam, lParam);
                    if (r != 0)
                        return r;
                }
            }
            return MA_ACTIVATE;
        case WM_ERASEBKGND: {
            // The class background, if the class has one (a colour index + 1 names a system
            // colour); without one the background stays as it was and the answer is 0.
            HBRUSH brush = rec->classBackground;
            if (brush == nullptr || wParam == 0)
                return 0;
            // Small values are colour indexes plus one rather than brush handles: a class
            // background of 6 becomes the system brush with index 5.
            const auto raw = reinterpret_cast<uintptr_t>(brush);
            if (raw <= 31)
                brush = GetSysColorBrush(static_cast<int>(raw) - 1);
            RECT client{};
            ::GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_SETREDRAW:
            if (widget != nullptr)
                widget->setUpdatesEnabled(wParam != 0);
            rec->redrawOff = wParam == 0;
            return 0;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            // Only a top-level window keeps its text as a Qt window title. For the others the text
            // messages leave the switch and go to WidgetDefaultProc.
            if (widget != nullptr && widget->isWindow()) {
                if (message == WM_SETTEXT) {
                    widget->setWindowTitle(QStringFromCp1252(reinterpret_cast<LPCSTR>(lParam)));
                    return TRUE;
                }
                // Converted before measuring, so that the length given for WM_GETTEXTLENGTH
                // matches the bytes WM_GETTEXT copies.
                const std::string title = Cp1252FromQString(widget->windowTitle());
                if (message == WM_GETTEXTLENGTH)
                    return static_cast<LRESULT>(title.size());
                auto* buffer = reinterpret_cast<LPSTR>(lParam);
                const size_t max = static_cast<size_t>(wParam);
                if (buffer == nullptr || max == 0)
                    return 0;
                // One byte is kept for the terminator. A title of 10 bytes read into a buffer of 8
                // gives 7 bytes and the terminator, and the answer is 7.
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

// Only packs its arguments; the installed hook makes the window and its object. The instance
// handle is ignored, and without hooks the result is null.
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

// Goes through the window's object so that the object layer takes part in the destruction. A
// handle without an object gives FALSE and nothing is destroyed.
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

// Cuts the name to fit and returns the length without the terminator: "Button" into a buffer of 4
// gives "But" and 3.
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || lpClassName == nullptr || nMaxCount <= 0)
        return 0;
    const size_t n = std::min(rec->className.size(), static_cast<size_t>(nMaxCount - 1));
    std::memcpy(lpClassName, rec->className.data(), n);
    lpClassName[n] = '\0';
    return static_cast<int>(n);
}

BOOL IsWindow(HWND hWnd) {
    return hWnd != nullptr && FindRecord(hWnd) != nullptr;
}

HWND GetParent(HWND hWnd) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return nullptr;
    // A window without WS_CHILD answers with its owner, if it has one that still exists. Code that
    // wants real parents only, such as IsChild, has to test WS_CHILD itself.
    if (!(rec->style & WS_CHILD) && rec->owner != nullptr)
        return ::IsWindow(rec->owner) ? rec->owner : nullptr;
    QWidget* w = rec->widget.data();
    if (w == nullptr)
        return nullptr;
    // Climbs past widgets that have no record, such as layout containers, to the first ancestor
    // that belongs to another window.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        WindowRecord* pr = FindRecordOfWidget(p);
        if (pr != nullptr && pr != rec)
            return pr->hwnd;
    }
    return nullptr;
}

// Moves the widget into the new parent's client widget and marks it WS_CHILD. With a null parent
// it becomes a top-level widget and the style bits stay as they were. The old parent is returned,
// so null can mean either failure or that there was none.
HWND SetParent(HWND hWnd, HWND newParent) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return nullptr;
    const HWND old = GetParent(hWnd);
    QWidget* parentWidget = newParent ? Client(newParent) : nullptr;
    if (newParent != nullptr && parentWidget == nullptr)
        return nullptr;
    // Qt hides a widget when its parent changes, so the visibility is noted here and restored
    // after the move.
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
    // The sibling relations work for child windows with a parent only. For a top-level window they
    // answer null.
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

// Follows the parents upward but stops at the first window without WS_CHILD. A dialog owned by the
// frame is thus not its child, although GetParent names the frame. The step up comes before the
// comparison, so a window is not its own child.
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

// Searches direct children only and returns the first match in child order when an id occurs more
// than once. An unknown or null dialog gives null.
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
    // Climbs from the widget that was hit to the nearest window that is visible and enabled. A
    // disabled control is passed over and the window around it answers.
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
    // Compared in screen coordinates, because a child may sit inside a helper widget and its
    // position would then not be relative to this client. Hidden children are not skipped. A point
    // in the client area outside every child gives the parent itself.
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
    // A top-level window is measured with its title bar and borders, a child by its own widget.
    // Right and bottom are exclusive: left 10 with width 100 gives right 110.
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

// Null on either side means the screen, whose origin is 0,0. From a client at 100,50 to one at
// 30,20 the shift is 70,30, so point 5,5 becomes 75,35 and the result packs 70 in the low word and
// 30 in the high word. An unknown window gives 0 and leaves the points alone.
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

// Applies the parts in order: place, size, stacking, then showing and hiding. When both the show
// and the hide flag are set, the window ends up hidden.
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return FALSE;
    QWidget* w = Placed(rec->widget);
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    if (sub != nullptr && sub->isMaximized() &&
        (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        // It fills its area: the place is its restored window's.
        QRect restored = corvane::win::RestoredGeometry(sub);
        if (!(flags & SWP_NOMOVE))
            restored.moveTo(x, y);
        if (!(flags & SWP_NOSIZE)) {
            corvane::win::ApplyMinMaxInfo(hWnd);
            restored.setSize(QSize(std::max(0, cx), std::max(0, cy)));
        }
        corvane::win::SetRestoredGeometry(sub, restored);
        // Place and size have gone into the restored geometry, so the steps below must not touch
        // the maximised sub-window. Stacking and visibility still apply.
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    if (!(flags & SWP_NOMOVE)) {
        QPoint pos(x, y);
        if (!w->isWindow() && w->parentWidget() != nullptr) {
            // Child positions are in the parent window's client coordinates.
            const HWND parent = GetParent(hWnd);
            // The Qt parent may not be the parent window's client widget, as when an MDI
            // sub-window stands in between. The position is then carried over through screen
            // coordinates.
            QWidget* parentClient = parent ? Client(parent) : nullptr;
            if (parentClient != nullptr && parentClient != w->parentWidget())
                pos = w->parentWidget()->mapFromGlobal(parentClient->mapToGlobal(pos));
        }
        w->move(pos);
    }
    if (!(flags & SWP_NOSIZE)) {
        // Asks the window for its size limits before resizing, because Qt holds the new size
        // within the limits set on the widget.
        corvane::win::ApplyMinMaxInfo(hWnd);
        // A window's size includes its frame, as GetWindowRect reports it; Qt sizes the inside.
        if (w->isWindow()) {
            // If the frame adds 16 by 39, a request for 400 by 300 resizes the inside to 384 by
            // 261. A size smaller than the frame ends at 0 rather than below it.
            const QSize frame = w->frameGeometry().size() - w->geometry().size();
            cx -= frame.width();
            cy -= frame.height();
        }
        w->resize(std::max(0, cx), std::max(0, cy));
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOP) {
            w->raise();
        } else if (insertAfter == HWND_BOTTOM) {
            w->lower();
        } else if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            if (w->isWindow()) {
                // Changing a window flag makes Qt hide the widget, so a visible window has to be
                // shown again.
                const bool visible = w->isVisible();
                w->setWindowFlag(Qt::WindowStaysOnTopHint, insertAfter == HWND_TOPMOST);
                if (visible)
                    w->show();
            }
            w->raise();
        } else if (QWidget* other = Placed(Outer(insertAfter))) {
            // Places the window directly beneath the given one. An unknown handle leaves the
            // stacking as it is.
            w->stackUnder(other);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

// The handle is a heap-allocated list that the caller must pass to EndDeferWindowPos, which frees
// it. The count only reserves room, and more entries may follow.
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
    // The moves are carried out one after another in the order they were added. One that fails
    // makes the result FALSE but does not stop the rest.
    for (const DeferredPos& p : *list) {
        if (!SetWindowPos(p.hwnd, p.after, p.x, p.y, p.cx, p.cy, p.flags))
            ok = FALSE;
    }
    delete list;
    return ok;
}

// Returns whether the window was visible before, not whether the command worked.
BOOL ShowWindow(HWND hWnd, int command) {
    QWidget* widget = Outer(hWnd);
    if (widget == nullptr)
        return FALSE;
    QWidget* w = Placed(widget);
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    // An MDI child counts as a window because its sub-window can be minimised and maximised. The
    // inner widget is shown up front, even for a hide, so that the sub-window alone decides what
    // is seen.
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
    // Showing or hiding can run handlers that destroy the window, so the record is looked up only
    // now.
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

// Returns whether the window was disabled before. The style bit and the widget are changed
// together, and WM_ENABLE goes out last, so its handler sees the new state.
BOOL EnableWindow(HWND hWnd, BOOL enable) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || rec->widget.isNull())
        return FALSE;
    const BOOL wasDisabled = IsWindowEnabled(hWnd) ? FALSE : TRUE;
    if (enable)
        rec->style &= ~WS_DISABLED;
    else
        rec->style |= WS_DISABLED;
    QWidget* widget = rec->widget.data();
    widget->setEnabled(enable != FALSE);
    if (!enable) {
        // Qt disables the windows a widget parents; the system leaves owned windows alone
        // (a modal dialog stays usable over its disabled owner).
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            if (child->isWindow() && !child->isEnabled() &&
                !child->testAttribute(Qt::WA_ForceDisabled))
                child->setEnabled(true);
        }
    }
    // True exactly when the state changes: a disabled window being enabled (TRUE, TRUE) or an
    // enabled one being disabled (FALSE, FALSE). Repeating the present state sends no message.
    if ((wasDisabled != FALSE) == (enable != FALSE))
        SendMessage(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    // Qt's isEnabled() also answers for disabled ancestors; the window's own state is this.
    QWidget* w = Outer(hWnd);
    return w != nullptr && !w->testAttribute(Qt::WA_ForceDisabled);
}

BOOL BringWindowToTop(HWND hWnd) {
    QWidget* w = Placed(Outer(hWnd));
    if (w == nullptr)
        return FALSE;
    // Already the active top-level window: raising it again costs a round trip to the display
    // and wakes the idle loop that asked, which then asks again.
    if (w->isWindow() && w->isActiveWindow())
        return TRUE;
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

// Only schedules a paint for later; a null window marks all top-level widgets.
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL) {
    if (hWnd == nullptr) {
        for (QWidget* top : QApplication::topLevelWidgets())
            top->update();
        return TRUE;
    }
    QWidget* client = Client(hWnd);
    if (client == nullptr)
        return FALSE;
    // RECT excludes its right and bottom edge while a QRect built from two points includes the
    // second, hence the - 1. Left 0 and right 10 become columns 0 to 9, still ten wide.
    if (rect == nullptr)
        client->update();
    else
        client->update(
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    return TRUE;
}

// Qt keeps the pending paint region, so nothing is removed from it and the answer only says
// whether the window exists.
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
    // Marking comes before the immediate repaint below, so that a call with both kinds of flags
    // paints the area it has just invalidated.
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

// One window at a time can be locked: locking another fails until a call with null releases the
// first. Locking the same window again succeeds.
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
    // Terminated before the message goes out, so a window that writes nothing leaves an empty
    // string rather than old buffer contents.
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
            // The stored bits for visible and disabled can lag behind the widget, so both are
            // replaced by what the widget reports. The other bits come from the record unchanged.
            DWORD style = rec->style;
            if (rec->widget) {
                // The window's own visibility, as shown, also while an ancestor is hidden: a
                // child made in a frame that shows later still counts as visible.
                QWidget* parent = rec->widget->parentWidget();
                const bool shown =
                    parent != nullptr ? rec->widget->isVisibleTo(parent) : rec->widget->isVisible();
                style = shown ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
                style = rec->widget->testAttribute(Qt::WA_ForceDisabled) ? (style | WS_DISABLED)
                                                                         : (style & ~WS_DISABLED);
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

// Returns the previous value, which may itself be 0, so 0 does not prove failure. An index not
// handled here changes nothing and gives 0.
LONG_PTR SetWindowLong(HWND hWnd, int index, LONG_PTR value) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return 0;
    LONG_PTR old = GetWindowLong(hWnd, index);
    switch (index) {
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The window may amend the new style first, and learns of the change after, as
            // controls whose behaviour follows their style (word wrap, selection modes) must.
            STYLESTRUCT change{rec->style, static_cast<DWORD>(value)};
            if (index == GWL_EXSTYLE)
                change.styleOld = rec->exStyle;
            SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&change));
            // The WM_STYLECHANGING handler may have destroyed the window, so the record is fetched
            // again before the style, as the handler left it, is stored.
            rec = FindRecord(hWnd);
            if (rec == nullptr)
                return 0;
            (index == GWL_STYLE ? rec->style : rec->exStyle) = change.styleNew;
            SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&change));
            rec = FindRecord(hWnd);
            if (rec == nullptr)
                return old;
            break;
        }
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

// Goes through each id in the range, checks the one asked for and clears the others, skipping ids
// without a control. If checkId lies outside the range, the whole group ends up unchecked.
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
        // The layer's own focus moves first, so that it is already null when Qt's focus events
        // follow.
        corvane::win::MoveFocus(nullptr);
        if (QWidget* f = QApplication::focusWidget())
            f->clearFocus();
        return previous;
    }
    QWidget* w = Outer(hWnd);
    if (w == nullptr)
        return nullptr;
    if (w->focusPolicy() == Qt::NoFocus)
        w->setFocusPolicy(Qt::StrongFocus);
    // The messages go now; Qt's own focus events follow (at once in the active window, on
    // activation in another) and find the layer's focus already moved.
    corvane::win::MoveFocus(hWnd);
    // The focus messages have just run handlers, and one of them may have destroyed the window.
    // The widget is touched again only if the handle is still known.
    if (!::IsWindow(hWnd))
        return previous;
    QWidget* top = w->window();
    if (top->isVisible() && !top->isActiveWindow())
        top->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    // The layer's focus wins over Qt's, because SetFocus moves it ahead of Qt's events. Without
    // one, the window around Qt's focus widget answers.
    if (const HWND focus = corvane::win::FocusHandle())
        return focus;
    return corvane::win::HandleOfWidget(QApplication::focusWidget());
}

// The new handle is stored before the previous window is told, so its WM_CAPTURECHANGED handler
// already sees the new holder through GetCapture. Capturing again for the same window sends no
// message.
HWND SetCapture(HWND hWnd) {
    const HWND previous = corvane::win::GetCaptureHandle();
    if (!IsWindow(hWnd))
        return previous;
    if (previous != nullptr && previous != hWnd)
        ReleaseGrab(previous);
    corvane::win::SetCaptureHandle(hWnd);
    GrabMouse(hWnd);
    if (previous != nullptr && previous != hWnd)
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

BOOL ReleaseCapture() {
    const HWND previous = corvane::win::GetCaptureHandle();
    if (previous != nullptr)
        ReleaseGrab(previous);
    // Cleared before the message goes out, so a handler that asks for the capture finds none.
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
        // An id is reused only if a thread timer with it exists; any other is replaced by a new
        // one from the counter, the first being 0x7FFF0001. Callers must therefore keep the
        // returned id for KillTimer.
        UINT_PTR timerId = id != 0 && timers.count(id) ? id : ++nextId;
        // Indexing creates a null entry for a new id, which Retire ignores. For an existing id the
        // old timer stops before the new one takes its place.
        Retire(timers[timerId]);
        timers[timerId] = new WindowTimer(nullptr, timerId, proc, static_cast<int>(elapse));
        return timerId;
    }
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr)
        return 0;
    // Setting an id that is already running replaces that timer, so the new interval starts from
    // now and the old timer cannot fire as well.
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

// What an HDROP points to: the dropped paths and the drop point. MakeDrop allocates it and
// DragFinish deletes it, after which the handle must not be used.
struct DropData {
    std::vector<std::string> paths;
    POINT point;
};

}  // namespace

// The extended style bit and Qt's accept flag are set together, so that what GetWindowLong reports
// matches what the widget does.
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

// The index 0xFFFFFFFF asks for the number of paths, and a missing buffer for the length of one
// path without its terminator. Otherwise the path is cut to fit: 8 bytes into a buffer of 5 copies
// 4, adds the terminator and returns 4.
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

namespace {

// Climbs while the window is a child and has a parent. A child window without a parent is its own
// answer.
HWND TopLevelOf(HWND w) {
    for (HWND parent = nullptr;
         (GetWindowLong(w, GWL_STYLE) & WS_CHILD) && (parent = GetParent(w)) != nullptr;)
        w = parent;
    return w;
}

// The top-level windows a modal window with this owner holds off, nearest first.
std::vector<HWND> OwnerChain(HWND owner) {
    std::vector<HWND> chain;
    // Bounded: an owner chain that loops must not hang the program.
    HWND w = owner;
    for (int step = 0; w != nullptr && step < 64; ++step) {
        // The owner may be a control, so each step goes to its top-level window first. A button in
        // a dialog owned by a frame gives the dialog, then the frame.
        const HWND top = TopLevelOf(w);
        chain.push_back(top);
        w = GetWindow(top, GW_OWNER);
    }
    return chain;
}

// The windows now running modally, in the order their scopes began. ModalWindowScope adds and
// removes the entries and IsHeldOffByModal reads them.
std::vector<HWND>& ModalWindows() {
    static std::vector<HWND> windows;
    return windows;
}

}  // namespace

// Returns only the windows it disabled itself. Passing that list to EnableWindows leaves alone
// those that were already disabled, for example by an outer modal window.
std::vector<HWND> DisableOwnerChain(HWND owner) {
    std::vector<HWND> disabled;
    for (HWND top : OwnerChain(owner)) {
        if (IsWindowEnabled(top)) {
            EnableWindow(top, FALSE);
            disabled.push_back(top);
        }
    }
    return disabled;
}

ModalWindowScope::ModalWindowScope(HWND hWnd) : hwnd_(hWnd) {
    ModalWindows().push_back(hWnd);
}

ModalWindowScope::~ModalWindowScope() {
    auto& windows = ModalWindows();
    const auto it = std::find(windows.rbegin(), windows.rend(), hwnd_);
    // The search runs from the back, so a handle entered twice loses its latest entry, and scopes
    // need not end in strict reverse order. The reverse iterator must be advanced once before
    // base() points at the same element: for A, B with a match on B, the erased element is B.
    if (it != windows.rend())
        windows.erase(std::next(it).base());
}

bool IsHeldOffByModal(HWND hWnd) {
    if (!IsWindow(hWnd))
        return false;
    const HWND top = TopLevelOf(hWnd);
    for (HWND modal : ModalWindows()) {
        if (!IsWindow(modal))
            continue;
        // The chain begins at the modal window's owner, so the modal window does not hold itself
        // off. A control is judged by its top-level window.
        const std::vector<HWND> chain = OwnerChain(GetWindow(TopLevelOf(modal), GW_OWNER));
        if (std::find(chain.begin(), chain.end(), top) != chain.end())
            return true;
    }
    return false;
}

void EnableWindows(const std::vector<HWND>& windows) {
    // The list runs from the nearest owner outward, so going backward enables the nearest owner
    // last. Windows destroyed in the meantime are skipped.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (IsWindow(*it))
            EnableWindow(*it, TRUE);
    }
}

// Climbs from any widget to the nearest one with a record, so an inner part such as a viewport
// answers with the window it belongs to. Null in gives null out.
HWND HandleOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        WindowRecord* rec = FindRecordOfWidget(w);
        if (rec != nullptr)
            return rec->hwnd;
    }
    return nullptr;
}

}  // namespace corvane::win

namespace {

// The bar code is the index into the record's scroll states, so SB_BOTH is refused and has to be
// split by the caller. The pointer leads into the record and must be fetched again after a message
// is sent.
ScrollState* ScrollOf(HWND hWnd, int bar) {
    WindowRecord* rec = FindRecord(hWnd);
    if (rec == nullptr || bar < SB_HORZ || bar > SB_CTL)
        return nullptr;
    return &rec->scroll[bar];
}

// The largest position the program can reach: a page shows the last nPage units.
int MaxPosition(const ScrollState& s) {
    // With a range of 0 to 99 and a page of 10 the last position is 90, which shows units 90 to
    // 99. Without a page it is the maximum itself, and a page larger than the range gives the
    // minimum.
    const int last = s.page > 0 ? s.max - static_cast<int>(s.page) + 1 : s.max;
    return std::max(s.min, last);
}

void ShowState(ScrollState& s, bool disableNoScroll) {
    QScrollBar* bar = s.bar.data();
    if (bar == nullptr)
        return;
    // Signals are blocked so that a change made by the program does not come back through
    // ScrollBarWatcher as if the user had scrolled.
    const QSignalBlocker quiet(bar);
    bar->setRange(s.min, MaxPosition(s));
    bar->setPageStep(s.page > 0 ? static_cast<int>(s.page) : 1);
    // During a drag the slider stays where the user holds it, even if the program sets another
    // position meanwhile.
    bar->setSliderPosition(s.tracking ? s.trackPos : s.pos);
    bar->setValue(s.tracking ? s.trackPos : s.pos);
    // A page that covers the whole range leaves nothing to scroll. For 0 to 99 a page of 100 fails
    // the test, while 99 passes with one step left.
    const bool scrollable =
        s.max > s.min && (s.page == 0 || static_cast<int>(s.page) <= s.max - s.min);
    // A control is shown and hidden by its own window state only.
    if (bar->property("corvaneScrollCtl").toBool()) {
        bar->setEnabled(scrollable || !disableNoScroll);
        return;
    }
    // With this option a bar that has nothing to scroll stays in place but disabled; otherwise it
    // disappears until there is something to scroll.
    if (disableNoScroll) {
        bar->setVisible(s.shown);
        bar->setEnabled(scrollable);
    } else {
        bar->setVisible(s.shown && scrollable);
        bar->setEnabled(true);
    }
}

// Sends what a scroll bar did to its window (or, for a control, to the control's parent).
void SendScroll(HWND hwnd, int which, UINT code, int pos) {
    ScrollState* s = ScrollOf(hwnd, which);
    if (s == nullptr || s->bar.isNull())
        return;
    const bool vertical = s->bar->orientation() == Qt::Vertical;
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    // Only the low 16 bits of the position fit: 70000 arrives as 4464. A window with a larger
    // range reads the full value during a drag through GetScrollInfo with SIF_TRACKPOS.
    const WPARAM wp = MAKEWPARAM(code, static_cast<WORD>(pos));
    if (which == SB_CTL) {
        const HWND parent = GetParent(hwnd);
        if (parent != nullptr)
            SendMessage(parent, message, wp, reinterpret_cast<LPARAM>(hwnd));
        return;
    }
    SendMessage(hwnd, message, wp, 0);
}

// Turns a Qt scroll bar's actions into scroll messages.
class ScrollBarWatcher : public QObject {
public:
    // The watcher is a Qt child of its bar and is deleted with it, so nobody else has to keep the
    // pointer. It stores the handle rather than the record, which may go away during any message
    // it sends.
    ScrollBarWatcher(HWND hwnd, int which, QScrollBar* bar)
        : QObject(bar), hwnd_(hwnd), which_(which) {
        bar->installEventFilter(this);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) { Act(action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this]() { Released(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Line and page clicks end with the button; a drag ends in Released. (A control's
        // own window hands the same release to Qt once more.)
        if (event->type() == QEvent::MouseButtonRelease && !corvane::win::IsPassingThrough(event)) {
            // While a drag is on, Released sends the SB_ENDSCROLL; sending one here too would end
            // the scroll twice.
            ScrollState* s = ScrollOf(hwnd_, which_);
            if (s != nullptr && !s->tracking && static_cast<QScrollBar*>(watched)->isEnabled())
                SendScroll(hwnd_, which_, SB_ENDSCROLL, 0);
        }
        return false;
    }

private:
    void Act(int action) {
        ScrollState* s = ScrollOf(hwnd_, which_);
        if (s == nullptr || s->bar.isNull())
            return;
        UINT code = 0;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = SB_TOP;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = SB_BOTTOM;
                break;
            case QAbstractSlider::SliderMove: {
                // The drag position is kept apart from pos, which changes only when the program
                // sets it. Setting tracking first lets the SB_THUMBTRACK handler read the position
                // through GetScrollInfo.
                s->tracking = true;
                s->trackPos = s->bar->sliderPosition();
                SendScroll(hwnd_, which_, SB_THUMBTRACK, s->trackPos);
                return;
            }
            default:
                return;
        }
        SendScroll(hwnd_, which_, code, 0);
        // The program moved the bar (SetScrollInfo) or left it: Qt must not move it itself.
        s = ScrollOf(hwnd_, which_);
        if (s != nullptr && !s->bar.isNull())
            s->bar->setSliderPosition(s->pos);
    }

    void Released() {
        ScrollState* s = ScrollOf(hwnd_, which_);
        if (s == nullptr || !s->tracking)
            return;
        const int at = s->trackPos;
        // Sent while tracking is still true, so a handler asking for SIF_TRACKPOS gets the place
        // where the user let go. After SB_ENDSCROLL, ShowState puts the slider at pos, so it
        // springs back if the program did not accept the new position.
        SendScroll(hwnd_, which_, SB_THUMBPOSITION, at);
        s = ScrollOf(hwnd_, which_);
        if (s == nullptr)
            return;
        s->tracking = false;
        SendScroll(hwnd_, which_, SB_ENDSCROLL, 0);
        s = ScrollOf(hwnd_, which_);
        if (s != nullptr)
            ShowState(*s, false);
    }

    HWND hwnd_;
    int which_;
};

}  // namespace

namespace corvane::win {

void AttachScrollBars(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || rec->widget.isNull() || !(rec->style & (WS_HSCROLL | WS_VSCROLL)))
        return;
    QWidget* outer = rec->widget.data();
    // Controls and scroll areas scroll themselves; only plain windows get the system's bars.
    if (outer->metaObject() != &QWidget::staticMetaObject || rec->client.data() != outer)
        return;
    // The outer widget becomes a grid with the client at the top left, the vertical bar to its
    // right and the horizontal one below. The client takes the space the bars leave.
    auto* client = new QWidget(outer);
    auto* grid = new QGridLayout(outer);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(client, 0, 0);
    if (rec->style & WS_VSCROLL) {
        auto* bar = new QScrollBar(Qt::Vertical, outer);
        grid->addWidget(bar, 0, 1);
        rec->scroll[SB_VERT].bar = bar;
        new ScrollBarWatcher(hwnd, SB_VERT, bar);
        ShowState(rec->scroll[SB_VERT], false);
    }
    if (rec->style & WS_HSCROLL) {
        auto* bar = new QScrollBar(Qt::Horizontal, outer);
        grid->addWidget(bar, 1, 0);
        rec->scroll[SB_HORZ].bar = bar;
        new ScrollBarWatcher(hwnd, SB_HORZ, bar);
        ShowState(rec->scroll[SB_HORZ], false);
    }
    // From here Client answers with the inner widget, so client coordinates and sizes leave out
    // the bars.
    SetClientWidget(hwnd, client);
}

void AttachScrollBarControl(HWND hwnd, QScrollBar* bar) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || bar == nullptr)
        return;
    // The mark makes ShowState change only whether the bar is enabled; its visibility stays with
    // the control's own window state.
    bar->setProperty("corvaneScrollCtl", true);
    rec->scroll[SB_CTL].bar = bar;
    new ScrollBarWatcher(hwnd, SB_CTL, bar);
    ShowState(rec->scroll[SB_CTL], false);
}

// Asks the window for its size limits with WM_GETMINMAXINFO and puts the answer on the widget. It
// does so for top-level windows and MDI children and returns at once for ordinary children. Only
// the two track sizes are read back.
void ApplyMinMaxInfo(HWND hwnd) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || rec->widget.isNull())
        return;
    QWidget* placed = Placed(rec->widget.data());
    if (!placed->isWindow() && placed == rec->widget.data())
        return;
    // An MDI child's limits are its restored window's: a maximised one fills its area.
    auto* sub = qobject_cast<QMdiSubWindow*>(placed);
    const QSize minimum = sub != nullptr ? RestoredMinimumSize(sub) : placed->minimumSize();
    const QSize maximum = sub != nullptr ? RestoredMaximumSize(sub) : placed->maximumSize();
    const QScreen* screen = placed->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    MINMAXINFO info{};
    info.ptMaxSize = POINT{area.width(), area.height()};
    info.ptMaxPosition = POINT{area.left(), area.top()};
    info.ptMinTrackSize = POINT{minimum.width(), minimum.height()};
    info.ptMaxTrackSize = POINT{maximum.width(), maximum.height()};
    // Kept to compare with the answer. A limit the handler left alone is not written back, so
    // limits set on the widget by other means survive.
    const MINMAXINFO asked = info;
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!IsWindow(hwnd))
        return;
    QSize newMinimum = minimum;
    QSize newMaximum = maximum;
    if (info.ptMinTrackSize.x != asked.ptMinTrackSize.x ||
        info.ptMinTrackSize.y != asked.ptMinTrackSize.y)
        newMinimum = QSize(std::max(0, static_cast<int>(info.ptMinTrackSize.x)),
                           std::max(0, static_cast<int>(info.ptMinTrackSize.y)));
    if (info.ptMaxTrackSize.x != asked.ptMaxTrackSize.x ||
        info.ptMaxTrackSize.y != asked.ptMaxTrackSize.y)
        newMaximum = QSize(std::clamp(static_cast<int>(info.ptMaxTrackSize.x), 0, QWIDGETSIZE_MAX),
                           std::clamp(static_cast<int>(info.ptMaxTrackSize.y), 0, QWIDGETSIZE_MAX));
    if (newMinimum == minimum && newMaximum == maximum)
        return;
    if (sub != nullptr) {
        SetRestoredSizeLimits(sub, newMinimum, newMaximum);
        return;
    }
    placed->setMinimumSize(newMinimum);
    placed->setMaximumSize(newMaximum);
}

}  // namespace corvane::win

int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL) {
    ScrollState* s = ScrollOf(hWnd, bar);
    if (s == nullptr || info == nullptr)
        return 0;
    // Range, page and position are applied in this order because each is limited by the one
    // before. A maximum below the minimum is raised to it, and the page is held to the number of
    // units in the range.
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s->page = std::min(info->nPage, static_cast<UINT>(s->max - s->min + 1));
    if (info->fMask & SIF_POS)
        s->pos = info->nPos;
    // Runs even when no position was given, since a new range or page can push the old one out.
    // With 0 to 99 and a page of 10, position 95 becomes 90, which is also the value returned.
    s->pos = std::clamp(s->pos, s->min, MaxPosition(*s));
    ShowState(*s, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    return s->pos;
}

BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info) {
    ScrollState* s = ScrollOf(hWnd, bar);
    if (s == nullptr || info == nullptr)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s->page;
    if (info->fMask & SIF_POS)
        info->nPos = s->pos;
    // Gives the drag position at full width, unlike the 16 bits in the scroll message. Outside a
    // drag it is the normal position.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw) {
    ScrollState* s = ScrollOf(hWnd, bar);
    if (s == nullptr)
        return 0;
    // Read before the change because the caller gets the old position, whereas SetScrollInfo
    // returns the new one.
    const int previous = s->pos;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hWnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hWnd, int bar) {
    ScrollState* s = ScrollOf(hWnd, bar);
    return s != nullptr ? s->pos : 0;
}

BOOL SetScrollRange(HWND hWnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (ScrollOf(hWnd, bar) == nullptr)
        return FALSE;
    // Only the range is masked in, so page and position are kept, though SetScrollInfo still pulls
    // the position into the new range.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hWnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int bar, int* minPos, int* maxPos) {
    ScrollState* s = ScrollOf(hWnd, bar);
    if (s == nullptr)
        return FALSE;
    if (minPos != nullptr)
        *minPos = s->min;
    if (maxPos != nullptr)
        *maxPos = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int bar, BOOL show) {
    // SB_BOTH is not a valid index for ScrollOf, so it is turned into a loop over the horizontal
    // and the vertical bar.
    const int first = bar == SB_BOTH ? SB_HORZ : bar;
    const int last = bar == SB_BOTH ? SB_VERT : bar;
    BOOL any = FALSE;
    for (int b = first; b <= last; ++b) {
        ScrollState* s = ScrollOf(hWnd, b);
        if (s == nullptr || s->bar.isNull())
            continue;
        // Records the program's wish. For a window's own bar, ShowState still hides it while there
        // is nothing to scroll; a scroll bar control follows the wish directly.
        s->shown = show != FALSE;
        if (b == SB_CTL)
            s->bar->setVisible(s->shown);
        else
            ShowState(*s, false);
        any = TRUE;
    }
    return any;
}

// Hands over to the object layer's dialog hook; -1 means that no such hook is installed.
INT_PTR DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
    const corvane::win::WindowObjectHooks* hooks = ObjectHooks();
    if (hooks == nullptr || hooks->dialogBox == nullptr)
        return -1;
    return hooks->dialogBox(templateName, owner, proc, initParam);
}

BOOL EndDialog(HWND hDlg, INT_PTR result) {
    const corvane::win::WindowObjectHooks* hooks = ObjectHooks();
    if (hooks == nullptr || hooks->endDialog == nullptr || !IsWindow(hDlg))
        return FALSE;
    return hooks->endDialog(hDlg, result);
}
