// The handle table, the event bridge that turns Qt events into window messages, and the
// application-wide filter (key state, mouse capture, keyboard hooks).

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/paths.h"
#include "platform/core/codepage.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"

namespace corvane::win {
namespace {

// Holds the handle and widget indexes of the window records. The lock covers the maps, the order
// list and the counter, not the records they point to. A record with a separate client widget has
// two entries in byWidget, both leading to the same record.
struct Table {
    std::mutex lock;  // IsWindow may be asked from any thread
    std::unordered_map<uintptr_t, WindowRecord*> byHandle;
    std::unordered_map<const QWidget*, WindowRecord*> byWidget;
    // Handles in order of creation, which the unordered maps cannot give; AllWindows copies it
    // out.
    std::vector<uintptr_t> order;
    // Grows by 4 per window and never goes back: 0x10000, 0x10004, 0x10008. FindRecord's cache
    // relies on a handle never naming a second window.
    uintptr_t next = 0x10000;
};

// Built on first use, so a call made during static initialization still finds a constructed table.
Table& TheTable() {
    static Table table;
    return table;
}

// Counts the windows taken out of the table; a change tells FindRecord's cache to ask again.
std::atomic<uint64_t> g_forgotten{0};

// Set through SetWindowObjectHooks. It must be in place before a message reaches a window object,
// because CallWndProc and RunDeferred call through it directly.
const WindowObjectHooks* g_hooks = nullptr;

// Frames of the Deliver calls in progress, innermost last. They point at locals of those calls, so
// a frame has to be popped before its Deliver returns.
thread_local std::vector<EventFrame*> t_eventFrames;
// Events PassEventToQt is sending right now. Both filters let these through, otherwise the same
// event would be translated into a message a second time.
thread_local std::vector<const QEvent*> t_passing;
// Messages whose handlers are running, innermost last; a nested send takes its time and point from
// the last entry.
thread_local std::vector<MSG> t_currentMessages;

// While set, ApplicationFilter sends mouse events to this window and the bridges of other windows
// ignore them.
HWND g_capture = nullptr;
// Screen position of the last mouse message, used as the point of messages that carry none.
POINT g_lastPointer{0, 0};
// The window that lost the focus last, reported as the other window in WM_SETFOCUS.
HWND g_lastFocus = nullptr;
// The focus as the windows were told of it. It can run ahead of Qt's focus widget, and the FocusIn
// and FocusOut cases compare against it to avoid telling a window twice.
HWND g_focus = nullptr;
// Activation as the windows were told of it (WM_ACTIVATE's other window, WM_ACTIVATEAPP).
HWND g_active = nullptr;
// Set when Qt's deactivation event comes before the matching activation; the next activation uses
// it to name the other window and then clears it.
HWND g_lastDeactivated = nullptr;
HWND g_deactivatedEarly = nullptr;  // told before Qt's own deactivation event came
bool g_appActive = false;

// Number of open DispatchScope objects. Deferred work waits until it is back at zero.
int g_dispatchDepth = 0;
// Number of open WidgetDeliveryScope objects. RunDeferred does nothing while it is above zero.
int g_widgetDeliveries = 0;
// Frees and final object calls put off until no handler or widget delivery that might still use
// the objects is on the stack.
struct Deferred {
    std::vector<QPointer<QObject>> deletes;
    std::vector<std::pair<CWnd*, bool>> postNcDestroys;  // object, delete it instead
    // Stops a nested RunDeferred: a hook called from the loop may open and close a DispatchScope,
    // whose destructor comes back here.
    bool running = false;
};
Deferred& TheDeferred() {
    static Deferred deferred;
    return deferred;
}

bool Deferring() {
    return g_dispatchDepth > 0 || g_widgetDeliveries > 0;
}

// Drains both lists, including what the hooks add while it runs. It is reached from the outermost
// DispatchScope or from a DeferredRunner's destructor.
void RunDeferred() {
    Deferred& d = TheDeferred();
    if (d.running || g_widgetDeliveries > 0)
        return;
    d.running = true;
    while (!d.deletes.empty() || !d.postNcDestroys.empty()) {
        // The list is moved out first, since appending to a vector while it is being iterated
        // would invalidate the loop.
        auto deletes = std::move(d.deletes);
        d.deletes.clear();
        for (QPointer<QObject>& o : deletes) {
            // The QPointer is null if the object died while it waited, for example along with its
            // parent.
            if (!o.isNull())
                o->deleteLater();
        }
        // Taken out for the same reason: a hook may destroy further windows, and their calls then
        // go to the emptied list for the next round of the outer loop.
        auto calls = std::move(d.postNcDestroys);
        d.postNcDestroys.clear();
        for (auto [wnd, deleteObject] : calls) {
            if (deleteObject)
                g_hooks->deleteObject(wnd);
            else
                g_hooks->postNcDestroy(wnd);
        }
    }
    d.running = false;
}
// The widget a key event was first delivered to (Qt hands an unhandled key to the parents).
const QEvent* g_keyEvent = nullptr;
// Set together with g_keyEvent by ApplicationFilter and read by EventBridge::IsOwnKeyEvent.
QObject* g_keyReceiver = nullptr;

// Message times have the tick's coarse resolution; the coarse clock reads without a system call,
// which matters at one reading per message.
DWORD Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // The sum is made in 64 bits and then cut to 32, so the value wraps about every 49.7 days.
    // Unsigned subtraction of two times still gives the right distance across one wrap.
    return static_cast<DWORD>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

POINT ToPoint(const QPoint& p) {
    return POINT{p.x(), p.y()};
}

UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The casts through SHORT keep negative coordinates: x = -5 is stored as 0xFFFB, and CallWndProc's
// cast back to short gives -5 again.
LPARAM PackPoint(const QPoint& p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())),
                      static_cast<WORD>(static_cast<SHORT>(p.y())));
}

// The message of a mouse event, 0 for buttons the messages do not cover.
UINT MouseMessage(const QMouseEvent* me) {
    const bool dbl = me->type() == QEvent::MouseButtonDblClick;
    // A double click counts as a press here; the dbl test in the choices below comes first and
    // separates the two.
    const bool down = me->type() == QEvent::MouseButtonPress || dbl;
    switch (me->type()) {
        case QEvent::MouseMove:
            return WM_MOUSEMOVE;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Looks at the button that changed, not at the set of buttons held, which goes into
            // the key flags instead.
            switch (me->button()) {
                case Qt::LeftButton:
                    return dbl ? WM_LBUTTONDBLCLK : (down ? WM_LBUTTONDOWN : WM_LBUTTONUP);
                case Qt::RightButton:
                    return dbl ? WM_RBUTTONDBLCLK : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
                case Qt::MiddleButton:
                    return dbl ? WM_MBUTTONDBLCLK : (down ? WM_MBUTTONDOWN : WM_MBUTTONUP);
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

// The wheel is left out on purpose of the callers: wheel events neither update the button state
// nor follow the capture.
bool IsMouseEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

// Runs one translated message for a Qt event. Returns whether Qt must not see the event.
struct Delivery {
    // Set as well when the window is gone or has no object, since PreTranslateAndDispatch answers
    // true for those too.
    bool taken = false;  // pre-translation took it
    // Copied from the frame after the handler returns. For input events, false means the program
    // dealt with the message itself, so the bridge keeps the event from Qt.
    bool defaulted = false;
    // PassEventToQt has already sent the event to its receiver, so letting it through again would
    // make the widget handle it twice.
    bool passed = false;
    LRESULT result = 0;
};

// Publishes an EventFrame for the time of the call, so that code running under the handler can
// find the Qt event with CurrentEventFrame and pass it on. Input goes through pre-translation;
// other notifications go straight to the window procedure. A null receiver and event mean there is
// nothing to pass on.
Delivery Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, QObject* receiver,
                 QEvent* event, bool preTranslate, bool deferDefault, const QPoint& globalPos) {
    Delivery d;
    EventFrame frame;
    frame.msg = MSG{hwnd, message, wParam, lParam, Now(), ToPoint(globalPos)};
    frame.receiver = receiver;
    frame.event = event;
    frame.deferDefault = deferDefault;
    t_eventFrames.push_back(&frame);
    // Declared after the frame and therefore destroyed before it, on both return paths, so the
    // stack never keeps a pointer to a dead frame.
    struct Pop {
        ~Pop() { t_eventFrames.pop_back(); }
    } pop;
    if (preTranslate) {
        if (PreTranslateAndDispatch(&frame.msg, &d.result)) {
            d.taken = true;
            return d;
        }
    } else {
        // A window without an object gets no call, and the delivery comes back with its flags
        // unset.
        CWnd* wnd = ObjectOf(hwnd);
        if (wnd != nullptr)
            d.result = CallWndProc(hwnd, wnd, message, wParam, lParam);
    }
    d.defaulted = frame.defaulted;
    d.passed = frame.passedToQt;
    return d;
}

// WM_ACTIVATEAPP goes to every top-level window of the program.
void BroadcastActivateApp(bool active) {
    // The list is a copy taken beforehand. A handler may destroy windows that are still to come,
    // so each handle is looked up again before use.
    for (HWND h : AllWindows()) {
        WindowRecord* r = FindRecord(h);
        if (r != nullptr && !(r->style & WS_CHILD) && r->widget && r->widget->isWindow())
            ::SendMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }
}

// Climbs the parents until there is none; a window without a parent is its own top-level window.
HWND TopLevelHandle(HWND hwnd) {
    HWND top = hwnd;
    for (HWND p = GetParent(hwnd); p != nullptr; p = GetParent(p))
        top = p;
    return top;
}

// Keyboard hooks.
struct Hook {
    HOOKPROC proc;
};
// Holds pointers because a hook's address serves as its HHOOK and has to stay the same when the
// vector grows or shifts.
std::vector<Hook*>& Hooks() {
    static std::vector<Hook*> hooks;
    return hooks;
}

// Packs the key data of a key message. With scan code 0x1E and no Alt, a first press gives
// 0x001E0001 and the release 0xC01E0001.
LPARAM KeyLParam(const QKeyEvent* ke, bool up) {
    LPARAM lp = 1;  // repeat count
    lp |= static_cast<LPARAM>((ke->nativeScanCode() & 0xFF) << 16);
    if (ke->modifiers() & Qt::AltModifier)
        lp |= 1 << 29;
    // Bit 30 says the key was already down before this message, which holds for an auto-repeat and
    // for a release.
    if (ke->isAutoRepeat() || up)
        lp |= 1 << 30;
    if (up)
        lp |= static_cast<LPARAM>(1u << 31);
    return lp;
}

// Asks the key table first and falls back to the typed text: "a" becomes 'A', 0x41. The result is
// 0 when neither works, and the filter then skips the key state and the hooks for it.
UINT VirtualKeyOf(const QKeyEvent* ke) {
    UINT vk = corvane::win::VirtualKeyFromQt(ke->key());
    if (vk == 0 && !ke->text().isEmpty()) {
        // Only the first character counts, and only ASCII is accepted, because above it a
        // character code says nothing about a virtual key.
        const QChar c = ke->text().at(0).toUpper();
        if (c.unicode() < 0x80)
            vk = c.unicode();
    }
    return vk;
}

// The last argument is the key whose state the caller has just set from the event itself; mouse
// events pass 0.
void SyncModifiers(Qt::KeyboardModifiers modifiers, UINT except) {
    corvane::win::SyncModifierKeys((modifiers & Qt::ShiftModifier) != 0,
                                   (modifiers & Qt::ControlModifier) != 0,
                                   (modifiers & Qt::AltModifier) != 0, except);
}

// Installed on the application object, so it sees an event before the filters on the widgets do.
// That order keeps the key state current when a window handles the message, and lets a hook or the
// capture stop an event before a bridge translates it.
class ApplicationFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This event was counted when it first came through; PassEventToQt is only sending it on.
        if (IsPassingThrough(event))
            return false;
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            // Propagation hands the same event to each parent; count it once. (A new event may
            // reuse the address of the last one, so the receiver must be an ancestor too.)
            auto* watchedWidget = qobject_cast<QWidget*>(watched);
            auto* lastWidget = qobject_cast<QWidget*>(lastWatched_.data());
            // The type is compared too, since a press and its release may be built at the same
            // address.
            if (event == lastKey_ && t == lastKeyType_ && watchedWidget != nullptr &&
                lastWidget != nullptr && watchedWidget != lastWidget &&
                watchedWidget->isAncestorOf(lastWidget)) {
                lastWatched_ = watched;
                // Repeats the answer given for the first receiver, so the hooks do not run again
                // for a parent and a swallowed key stays swallowed.
                return swallowedLast_;
            }
            lastWatched_ = watched;
            lastKey_ = event;
            lastKeyType_ = t;
            swallowedLast_ = false;
            // Recorded before the bridges run, so they can tell a key typed in their window from
            // one left over by a child.
            g_keyEvent = event;
            g_keyReceiver = watched;
            auto* ke = static_cast<QKeyEvent*>(event);
            const bool down = t == QEvent::KeyPress;
            const UINT vk = VirtualKeyOf(ke);
            if (vk != 0)
                corvane::win::SetKeyDown(vk, down);
            // Runs after the key's own state is set and hands that key over as the exception.
            SyncModifiers(ke->modifiers(), vk);
            if (!Hooks().empty() && vk != 0) {
                const LPARAM lp = KeyLParam(ke, !down);
                for (Hook* h : std::vector<Hook*>(Hooks())) {
                    // A non-zero answer ends the chain: later hooks and the window's bridge do not
                    // get this key. The most recently added hook is asked first.
                    if (h->proc(HC_ACTION, vk, lp) != 0) {
                        swallowedLast_ = true;
                        return true;
                    }
                }
            }
            return false;
        }
        if (IsMouseEvent(t)) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The event carries the full set of held buttons, so a press or release that went
            // unseen is made good by the next mouse event.
            corvane::win::SetKeyDown(VK_LBUTTON, (me->buttons() & Qt::LeftButton) != 0);
            corvane::win::SetKeyDown(VK_RBUTTON, (me->buttons() & Qt::RightButton) != 0);
            corvane::win::SetKeyDown(VK_MBUTTON, (me->buttons() & Qt::MiddleButton) != 0);
            SyncModifiers(me->modifiers(), 0);
            return RedirectToCapture(watched, me);
        }
        return false;
    }

private:
    // While a window has the capture, mouse input anywhere goes to it.
    bool RedirectToCapture(QObject* watched, QMouseEvent* me) {
        // An application filter also sees events for QWindow objects. Those pass, because Qt turns
        // them into the widget events that are redirected here.
        if (g_capture == nullptr || !watched->isWidgetType())
            return false;
        WindowRecord* rec = FindRecord(g_capture);
        // The captured window or its client widget is gone; the capture is dropped so the mouse
        // works normally again.
        if (rec == nullptr || rec->client.isNull()) {
            g_capture = nullptr;
            return false;
        }
        if (watched == rec->client.data())
            return false;  // its own bridge translates it
        const UINT message = MouseMessage(me);
        // A button without a message is swallowed, so it cannot reach another window during the
        // capture.
        if (message == 0)
            return true;
        const QPoint global = me->globalPosition().toPoint();
        // Relative to the captured client even when the pointer is outside it, so the values may
        // be negative or larger than the client.
        const QPoint local = rec->client->mapFromGlobal(global);
        // No receiver or event is given: the event belongs to a different widget, and
        // PassEventToQt then has nothing to send.
        Deliver(g_capture, message, MouseKeyFlags(me->buttons(), me->modifiers()), PackPoint(local),
                nullptr, nullptr, true, false, global);
        return true;
    }

    // Compared by address and not dereferenced, as the event may be long gone.
    const QEvent* lastKey_ = nullptr;
    // Guarded because a widget may be deleted between two key events.
    QPointer<QObject> lastWatched_;
    QEvent::Type lastKeyType_ = QEvent::None;
    bool swallowedLast_ = false;
};

// A name for a message, in the code page: each character the code page lacks is spelled as its
// code point ("<U+0142>"), so the user can tell which name is meant.
std::string ShownName(const QString& name) {
    std::string shown;
    // Goes by code points, not UTF-16 units, so a character outside the basic plane is spelled
    // once and not as two surrogates.
    for (const char32_t c : name.toUcs4()) {
        uint8_t byte = 0;
        if (UnicodeToCp1252(c, &byte)) {
            shown += static_cast<char>(byte);
        } else {
            // Room for the longest form, "<U+10FFFF>", which is 10 characters and the terminator.
            char spelled[16];
            std::snprintf(spelled, sizeof spelled, "<U+%04X>", static_cast<unsigned>(c));
            shown += spelled;
        }
    }
    return shown;
}

// Dropped local files as the program's texts; a name the code page cannot hold is refused and
// named to the user, never handed on with a look-alike in place of its characters.
std::vector<std::string> DroppedPaths(HWND hwnd, const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    std::string refused;
    for (const QUrl& url : urls) {
        // Web links and the like are skipped without a word; only local files can be refused by
        // name.
        if (!url.isLocalFile())
            continue;
        const QString local = url.toLocalFile();
        if (std::optional<std::string> stored = StoredNameOf(local.toStdString()))
            paths.push_back(std::move(*stored));
        else
            refused += "\n" + ShownName(local);
    }
    // One box lists the refused names together. It is shown before the function returns, so the
    // accepted files reach the window after the user has closed it.
    if (!refused.empty()) {
        const std::string text =
            "These files have characters in their names that this program cannot store; they "
            "were not taken:\n" +
            refused;
        ::MessageBox(hwnd, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
    return paths;
}

}  // namespace

// Keeps the pointer and copies nothing, so the hooks must outlive the windows that use them.
void SetWindowObjectHooks(const WindowObjectHooks* hooks) {
    g_hooks = hooks;
}

const WindowObjectHooks* ObjectHooks() {
    return g_hooks;
}

// Creates the record, gives it a handle and attaches the bridge that translates its events. A null
// client means the outer widget is its own client.
HWND RegisterWindow(CWnd* wnd, QWidget* widget, QWidget* client) {
    EnsureApplicationFilter();
    // Freed by ForgetWindow, which first takes it out of the table.
    auto* rec = new WindowRecord;
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        rec->hwnd = reinterpret_cast<HWND>(table.next);
        table.next += 4;
        table.byHandle[reinterpret_cast<uintptr_t>(rec->hwnd)] = rec;
        table.order.push_back(reinterpret_cast<uintptr_t>(rec->hwnd));
        table.byWidget[widget] = rec;
        // With a separate client both widgets must lead to the record, as events and look-ups
        // arrive for either.
        if (client != nullptr && client != widget)
            table.byWidget[client] = rec;
    }
    rec->wnd = wnd;
    rec->widget = widget;
    rec->client = client ? client : widget;
    // Not a child of the widget: it must outlive the widget's children to see it go.
    rec->bridge = new EventBridge(rec->hwnd, nullptr);
    widget->installEventFilter(rec->bridge);
    // Otherwise Qt would offer an ignored mouse event to the parent widget, whose bridge would
    // turn it into a second message for the parent window.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    if (rec->client != widget) {
        rec->client->installEventFilter(rec->bridge);
        rec->client->setAttribute(Qt::WA_NoMousePropagation);
    }
    // Without tracking Qt reports moves only while a button is held, but WM_MOUSEMOVE is due for
    // every move.
    rec->client->setMouseTracking(true);
    // The lambda below keeps the handle, not the record pointer: the record may be freed by the
    // time the widget dies, and a look-up by handle then simply finds nothing.
    const HWND hwnd = rec->hwnd;
    // A widget deleted behind the layer's back still ends its window properly.
    QObject::connect(
        widget, &QObject::destroyed, rec->bridge,
        [hwnd]() {
            WindowRecord* r = FindRecord(hwnd);
            if (r != nullptr && !r->destroying)
                DestroyHandle(hwnd);
        },
        Qt::DirectConnection);
    return rec->hwnd;
}

// Answers a repeated look-up from the thread's cache without taking the lock, and returns null for
// an unknown handle. The record can be freed by any message handler, so callers ask again after
// sending a message.
WindowRecord* FindRecord(HWND hWnd) {
    // Messages come in runs to one window: the last answer holds until a window goes (handles
    // are never reused, so a window made meanwhile cannot change it).
    // One thread-local object, so that a look-up finds its thread's copy once.
    struct LastAnswer {
        HWND handle = nullptr;
        WindowRecord* record = nullptr;
        uint64_t generation = 0;
    };
    thread_local LastAnswer t_last;
    LastAnswer& last = t_last;
    // Read before the look-up. If a window goes in between, the answer is stored under the old
    // count and is not used next time.
    const uint64_t generation = g_forgotten.load(std::memory_order_acquire);
    if (hWnd != nullptr && hWnd == last.handle && generation == last.generation)
        return last.record;
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.byHandle.find(reinterpret_cast<uintptr_t>(hWnd));
    WindowRecord* rec = it == table.byHandle.end() ? nullptr : it->second;
    // A miss is not kept, so the cache holds nothing but records found in the table.
    if (rec != nullptr)
        last = {hWnd, rec, generation};
    return rec;
}

// Knows the outer and the client widget of a window; other widgets inside it give null.
WindowRecord* FindRecordOfWidget(const QWidget* widget) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.byWidget.find(widget);
    return it == table.byWidget.end() ? nullptr : it->second;
}

// Takes the window out of the indexes and the shared state, then frees its record. An unknown
// handle is ignored, so a second call does no harm.
void ForgetWindow(HWND hWnd) {
    Table& table = TheTable();
    WindowRecord* rec = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.byHandle.find(reinterpret_cast<uintptr_t>(hWnd));
        if (it == table.byHandle.end())
            return;
        rec = it->second;
        table.byHandle.erase(it);
        // Counted under the lock and after the erase: a thread that sees the new count goes to the
        // table and no longer finds the handle.
        g_forgotten.fetch_add(1, std::memory_order_acq_rel);
        // The map is keyed by widget, and a record may have two entries, so the whole map is
        // searched by value.
        for (auto w = table.byWidget.begin(); w != table.byWidget.end();) {
            if (w->second == rec)
                w = table.byWidget.erase(w);
            else
                ++w;
        }
        table.order.erase(
            std::remove(table.order.begin(), table.order.end(), reinterpret_cast<uintptr_t>(hWnd)),
            table.order.end());
    }
    // A capture, focus or activation left on a dead handle is cleared without messages.
    // g_lastFocus can stay, as LastFocus checks that the window still exists.
    if (g_capture == hWnd)
        g_capture = nullptr;
    if (g_focus == hWnd)
        g_focus = nullptr;
    if (g_active == hWnd)
        g_active = nullptr;
    // The bridge may be inside its own event filter right now.
    DeferDelete(rec->bridge);
    delete rec;
}

CWnd* ObjectOf(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    WindowRecord* rec = FindRecord(hWnd);
    return rec ? rec->wnd : nullptr;
}

// A snapshot in creation order. The lock is released before the caller sends messages, whose
// handlers take the same non-recursive lock through FindRecord.
std::vector<HWND> AllWindows() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    std::vector<HWND> out;
    out.reserve(table.order.size());
    for (uintptr_t h : table.order)
        out.push_back(reinterpret_cast<HWND>(h));
    return out;
}

// Opened around handler calls; while one is open, DeferDelete and DeferPostNcDestroy queue their
// work.
DispatchScope::DispatchScope() {
    ++g_dispatchDepth;
}

DispatchScope::~DispatchScope() {
    // Only the outermost scope runs the queue; an inner one would free objects that the handlers
    // further out still use.
    if (--g_dispatchDepth == 0)
        RunDeferred();
}

int DispatchDepth() {
    return g_dispatchDepth;
}

namespace {

// Deleted by Qt's deferred deletion, which every message loop here runs (CWinThread::Run also
// before it looks for the quit request), so the deferred frees come before the program ends.
class DeferredRunner : public QObject {
public:
    // Its destruction is the signal: the runner has no other work than to drain the queue when Qt
    // gets round to deleting it.
    ~DeferredRunner() override { RunDeferred(); }
};

}  // namespace

WidgetDeliveryScope::WidgetDeliveryScope() {
    ++g_widgetDeliveries;
}

// Leaving the outermost delivery does not drain the queue on the spot, as the widget's own code
// may still be on the stack. It posts a DeferredRunner if there is something to do.
WidgetDeliveryScope::~WidgetDeliveryScope() {
    if (--g_widgetDeliveries > 0)
        return;
    const Deferred& d = TheDeferred();
    // Under a handler (a menu run inside a message), the handler's scope runs them on return.
    if (g_dispatchDepth > 0 || (d.deletes.empty() && d.postNcDestroys.empty()))
        return;
    (new DeferredRunner)->deleteLater();
}

// Under a handler even deleteLater is held back, because a message loop started by that handler
// could carry it out too early.
void DeferDelete(QObject* object) {
    if (object == nullptr)
        return;
    if (!Deferring()) {
        object->deleteLater();
        return;
    }
    TheDeferred().deletes.emplace_back(object);
}

void DeferPostNcDestroy(CWnd* wnd, bool deleteObject) {
    // While RunDeferred is working the call is queued too, so one object's final call does not run
    // inside another's; the running loop picks it up.
    if (!Deferring() && !TheDeferred().running) {
        if (deleteObject)
            g_hooks->deleteObject(wnd);
        else
            g_hooks->postNcDestroy(wnd);
        return;
    }
    TheDeferred().postNcDestroys.emplace_back(wnd, deleteObject);
}

// The queue holds plain pointers, so an object that goes away by other means has to be taken out
// before its turn comes.
void CancelDeferred(CWnd* wnd) {
    auto& calls = TheDeferred().postNcDestroys;
    calls.erase(
        std::remove_if(calls.begin(), calls.end(), [wnd](const auto& c) { return c.first == wnd; }),
        calls.end());
}

// Makes another widget the window's client, moving the look-up entry, the event filter and the
// record together. Null goes back to the outer widget.
void SetClientWidget(HWND hwnd, QWidget* client) {
    WindowRecord* rec = FindRecord(hwnd);
    if (rec == nullptr || rec->widget.isNull())
        return;
    if (client == nullptr)
        client = rec->widget;
    QWidget* old = rec->client.data();
    if (old == client)
        return;
    Table& table = TheTable();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        // The outer widget keeps its entry when it stops being the client, because it still
        // belongs to this window.
        if (old != nullptr && old != rec->widget.data())
            table.byWidget.erase(old);
        table.byWidget[client] = rec;
    }
    // Likewise the outer widget keeps the bridge, which still has to see its show, close and
    // activation events.
    if (old != nullptr && old != rec->widget.data())
        old->removeEventFilter(rec->bridge);
    rec->client = client;
    if (client != rec->widget.data()) {
        client->installEventFilter(rec->bridge);
        client->setAttribute(Qt::WA_NoMousePropagation);
    }
    client->setMouseTracking(true);
}

// A handle whose window has gone is reported as no focus.
HWND FocusHandle() {
    return ::IsWindow(g_focus) ? g_focus : nullptr;
}

void MoveFocus(HWND to) {
    const HWND from = FocusHandle();
    if (from == to)
        return;
    // Set before the messages go out, so handlers see the new focus and a FocusIn event arriving
    // for the new window finds it already told.
    g_focus = to;
    if (from != nullptr) {
        g_lastFocus = from;
        ::SendMessage(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    }
    // A WM_KILLFOCUS handler may have moved the focus elsewhere already.
    if (to != nullptr && g_focus == to && ::IsWindow(to))
        ::SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

// The common path to a window object: it fixes the message's time and point, makes it the current
// message and calls the window procedure hook.
LRESULT CallWndProc(HWND hwnd, CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DispatchScope scope;
    // The message's point and time: where the pointer was at the last mouse message and now,
    // or those of the message being handled when this one is sent from its handler.
    const bool nested = !t_currentMessages.empty();
    POINT pt = nested ? t_currentMessages.back().pt : g_lastPointer;
    const DWORD time = nested ? t_currentMessages.back().time : Now();
    // Mouse messages carry their own point in client coordinates. With the client area at (100,
    // 50) on the screen, a message at (10, 20) gets the screen point (110, 70).
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (message != WM_MOUSEWHEEL)  // its point is a screen point already
            ::ClientToScreen(hwnd, &pt);
        g_lastPointer = pt;
    }
    MSG msg{hwnd, message, wParam, lParam, time, pt};
    // Recorded before the handler runs, so a message sent from that handler appears after the one
    // that caused it.
    corvane::win::MessageSpy::Record(msg);
    t_currentMessages.push_back(msg);
    struct Pop {
        ~Pop() { t_currentMessages.pop_back(); }
    } pop;
    return g_hooks->windowProc(wnd, message, wParam, lParam);
}

// Points into the vector. A nested message may move the storage, so a caller that sends messages
// must copy what it needs first.
const MSG* CurrentMessage() {
    return t_currentMessages.empty() ? nullptr : &t_currentMessages.back();
}

// Returns true when the message goes no further: its window is gone, pre-translation took it or
// the window has no object. False means it was dispatched, or that it has no window and is left to
// the caller.
bool PreTranslateAndDispatch(MSG* msg, LRESULT* result) {
    DispatchScope scope;
    *result = 0;
    // A queued message may outlive its window.
    if (msg->hwnd != nullptr && !::IsWindow(msg->hwnd))
        return true;
    if (g_hooks != nullptr && g_hooks->preTranslateMessage(msg))
        return true;
    if (msg->hwnd == nullptr)
        return false;
    CWnd* wnd = ObjectOf(msg->hwnd);
    if (wnd == nullptr)
        return true;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // A timer with its own procedure calls it instead of the window.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // The answer is still false with a result of 0, as the timer message was carried out and
        // not taken by pre-translation.
        proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), msg->time);
        return false;
    }
    *result = CallWndProc(msg->hwnd, wnd, msg->message, msg->wParam, msg->lParam);
    return false;
}

EventFrame* CurrentEventFrame() {
    return t_eventFrames.empty() ? nullptr : t_eventFrames.back();
}

// Comparing addresses is enough, because a listed event stays alive for as long as it is being
// sent.
bool IsPassingThrough(const QEvent* event) {
    return std::find(t_passing.begin(), t_passing.end(), event) != t_passing.end();
}

// Gives the Qt event to its widget while the message handler is still running, so code after this
// call sees what the widget did with it. Works once per frame.
void PassEventToQt(EventFrame* frame) {
    if (frame->passedToQt || frame->receiver == nullptr || frame->event == nullptr)
        return;
    // Set before sending, so a nested request from the widget's own code does not send the event
    // again.
    frame->passedToQt = true;
    t_passing.push_back(frame->event);
    struct Pop {
        ~Pop() { t_passing.pop_back(); }
    } pop;
    QCoreApplication::sendEvent(frame->receiver, frame->event);
}

// Called for every new window but installs one filter. Before the application object exists it
// does nothing and a later call tries again; the guarded pointer lets a new application object get
// a new filter.
void EnsureApplicationFilter() {
    static QPointer<ApplicationFilter> filter;
    if (!filter.isNull() || qApp == nullptr)
        return;
    filter = new ApplicationFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

EventBridge::EventBridge(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

// Judges by the widget that got the key first, not by the one watched now. A receiver that is no
// widget counts as the window's own.
bool EventBridge::IsOwnKeyEvent(const QEvent* event, QObject* watched) const {
    // A key left unhandled by a child window comes here again; it is not ours.
    QObject* original = g_keyEvent == event && g_keyReceiver != nullptr ? g_keyReceiver : watched;
    auto* widget = qobject_cast<QWidget*>(original);
    return widget == nullptr || corvane::win::HandleOfWidget(widget) == hwnd_;
}

// Translates an event for the client or outer widget into messages; true keeps it from Qt. Input
// goes on to Qt only if the program left the message to default handling and it was not passed
// yet. State changes such as focus and size go on to Qt unless already passed, since the widget
// needs them whatever the program answered.
bool EventBridge::eventFilter(QObject* watched, QEvent* event) {
    if (IsPassingThrough(event))
        return false;
    WindowRecord* rec = FindRecord(hwnd_);
    // A window being torn down gets no more messages from Qt events.
    if (rec == nullptr || rec->destroying)
        return false;
    // Keeps this bridge alive: if a handler destroys the window, the bridge's deletion waits for
    // this scope. The record is freed at once, though, which is why the cases below ask FindRecord
    // again before touching rec.
    DispatchScope scope;
    // Both this and isOuter are true for a window without a separate client widget.
    const bool isClient = watched == rec->client.data();
    const bool isOuter = watched == rec->widget.data();
    const QEvent::Type t = event->type();
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (g_capture != nullptr && g_capture != hwnd_)
                return false;  // the application filter redirected it
            // Outside the client widget (a caption, a scroll bar) is no client input.
            if (!isClient && g_capture == nullptr)
                return false;
            // A double click may be lowered to a button down below. The two messages lie 2 apart
            // for each button, 0x203 and 0x201 for the left one, so one subtraction serves all
            // three.
            UINT message = MouseMessage(me);
            if (message == 0)
                return false;
            // Without CS_DBLCLKS the second click is a plain button down.
            if (t == QEvent::MouseButtonDblClick && !(rec->classStyle & CS_DBLCLKS))
                message -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            const QPoint global = me->globalPosition().toPoint();
            // Mapped through the client and not taken from the event, since under capture the
            // watched widget can be the outer one.
            const QPoint local = rec->client ? rec->client->mapFromGlobal(global) : QPoint();
            if (t != QEvent::MouseButtonRelease && t != QEvent::MouseMove) {
                // Asked for presses and double clicks only, before the click itself is delivered.
                const LRESULT ma = ::SendMessage(hwnd_, WM_MOUSEACTIVATE,
                                                 reinterpret_cast<WPARAM>(TopLevelHandle(hwnd_)),
                                                 MAKELPARAM(HTCLIENT, message));
                // These two answers drop the click: neither the window nor Qt gets it.
                if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                    return true;
                if (FindRecord(hwnd_) == nullptr)
                    return true;
            }
            if (t != QEvent::MouseButtonRelease && g_capture == nullptr) {
                // The system asks for the cursor before each move and click, never while
                // a window has the capture.
                ::SendMessage(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_),
                              MAKELPARAM(HTCLIENT, message));
                if (FindRecord(hwnd_) == nullptr)
                    return true;
            }
            const Delivery d =
                Deliver(hwnd_, message, MouseKeyFlags(me->buttons(), me->modifiers()),
                        PackPoint(local), watched, event, true, false, global);
            return d.taken || d.passed || !d.defaulted;
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            const QPoint global = we->globalPosition().toPoint();
            // The vertical turn wins and the horizontal one is used only if there is none. A usual
            // notch is 120 in Qt's units, the same as in the message; one notch back, -120,
            // becomes 0xFF88 in the high word.
            const int delta =
                we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
            const WPARAM wp = MAKEWPARAM(MouseKeyFlags(we->buttons(), we->modifiers()),
                                         static_cast<WORD>(static_cast<SHORT>(delta)));
            // The point stays in screen coordinates, and CallWndProc accordingly does not convert
            // it for this message.
            const Delivery d = Deliver(hwnd_, WM_MOUSEWHEEL, wp, PackPoint(global), watched, event,
                                       true, false, global);
            return d.taken || d.passed || !d.defaulted;
        }
        // One Qt press becomes a key-down message and, if it typed a character the code page
        // holds, a character message. Qt can get the event once only, so its fate is settled after
        // both.
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (!IsOwnKeyEvent(event, watched))
                return false;
            const UINT vk = VirtualKeyOf(ke);
            const bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
            uint8_t byte = 0;
            bool hasChar = false;
            const QString text = ke->text();
            if (!text.isEmpty()) {
                const char32_t cp = text.toUcs4().value(0);
                hasChar = UnicodeToCp1252(cp, &byte);
            }
            const QPoint global = QCursor::pos();
            // With a character to follow, hasChar asks for the default handling to be put off,
            // because the same Qt event also stands for the character message.
            const Delivery down =
                Deliver(hwnd_, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, KeyLParam(ke, false), watched,
                        event, true, hasChar, global);
            // A key taken in pre-translation, such as a shortcut, produces no character.
            if (down.taken)
                return true;
            if (!hasChar || FindRecord(hwnd_) == nullptr)
                return down.passed || !down.defaulted;
            // The default handling is put off again if the program handled the key-down itself.
            const Delivery ch =
                Deliver(hwnd_, alt ? WM_SYSCHAR : WM_CHAR, byte, KeyLParam(ke, false), watched,
                        event, true, !down.defaulted, global);
            if (ch.taken || ch.passed)
                return true;
            // A character typed with Alt picks a mnemonic or a menu: the default handling of a
            // system character never gives it to the widget as text.
            if (alt)
                return true;
            // Qt may act on the key only if both messages were left to default handling; otherwise
            // the widget would insert text the program had already dealt with.
            return !(down.defaulted && ch.defaulted);
        }
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (!IsOwnKeyEvent(event, watched))
                return false;
            const bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
            const Delivery d =
                Deliver(hwnd_, alt ? WM_SYSKEYUP : WM_KEYUP, VirtualKeyOf(ke), KeyLParam(ke, true),
                        watched, event, true, false, QCursor::pos());
            return d.taken || d.passed || !d.defaulted;
        }
        case QEvent::Paint: {
            if (!isClient)
                return false;
            // One painter serves the erase and the paint (Qt allows one per widget at a time).
            corvane::gdi::PaintScope paint(rec->client);
            ::SendMessage(hwnd_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint.dc()), 0);
            // The erase handler may have destroyed the window, and then there is nothing left to
            // paint.
            if (FindRecord(hwnd_) == nullptr)
                return true;
            const Delivery d =
                Deliver(hwnd_, WM_PAINT, 0, 0, watched, event, false, false, QPoint());
            return d.passed || !d.defaulted;
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(event);
            // A menu asked for by keyboard has no pointer position; both words are 0xFFFF, which
            // reads as (-1, -1).
            const LPARAM lp = ce->reason() == QContextMenuEvent::Keyboard
                                  ? MAKELPARAM(0xFFFF, 0xFFFF)
                                  : PackPoint(ce->globalPos());
            // The default procedure hands it to Qt and then to the parent window; Qt's own
            // propagation to parent widgets never runs.
            Deliver(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), lp, watched, event,
                    false, false, ce->globalPos());
            return true;
        }
        case QEvent::FocusIn: {
            // SetFocus told both windows already; Qt follows later when the window activates.
            if (FocusHandle() == hwnd_)
                return false;
            // Taken before the stale window is dealt with, which replaces it if there is one.
            HWND previous = LastFocus();
            if (const HWND stale = FocusHandle()) {
                // Qt moved the focus without a focus-out the old window saw.
                g_focus = nullptr;
                g_lastFocus = stale;
                previous = stale;
                ::SendMessage(stale, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd_), 0);
                if (FindRecord(hwnd_) == nullptr)
                    return true;
            }
            // Set before the message, so a handler that asks for the focus gets this window.
            g_focus = hwnd_;
            const Delivery d = Deliver(hwnd_, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0,
                                       watched, event, false, false, QPoint());
            return d.passed;
        }
        case QEvent::FocusOut: {
            // MoveFocus has already sent this window its WM_KILLFOCUS, or it never had the focus.
            if (FocusHandle() != hwnd_)
                return false;
            // The focus may still be on this window's own widget, for instance when the whole
            // program loses it; the message then names no other window.
            HWND next = corvane::win::HandleOfWidget(QApplication::focusWidget());
            if (next == hwnd_)
                next = nullptr;
            g_focus = nullptr;
            g_lastFocus = hwnd_;
            const Delivery d = Deliver(hwnd_, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0,
                                       watched, event, false, false, QPoint());
            return d.passed;
        }
        case QEvent::Resize: {
            if (!isClient)
                return false;
            const QSize s = rec->client->size();
            UINT type = SIZE_RESTORED;
            // Minimized is tested first, as a window can be both. The size goes in as two words:
            // 640 by 480 gives 0x01E00280.
            if (rec->widget && rec->widget->isMinimized())
                type = SIZE_MINIMIZED;
            else if (rec->widget && rec->widget->isMaximized())
                type = SIZE_MAXIMIZED;
            const Delivery d = Deliver(hwnd_, WM_SIZE, type, MAKELPARAM(s.width(), s.height()),
                                       watched, event, false, false, QPoint());
            return d.passed;
        }
        case QEvent::Move: {
            if (!isOuter)
                return false;
            const QPoint p =
                rec->client ? rec->client->mapTo(rec->widget->window(), QPoint(0, 0)) : QPoint();
            const QPoint origin = rec->widget->isWindow() ? rec->widget->mapToGlobal(QPoint(0, 0))
                                                          : rec->widget->pos() + p;
            const Delivery d = Deliver(hwnd_, WM_MOVE, 0, PackPoint(origin), watched, event, false,
                                       false, QPoint());
            return d.passed;
        }
        case QEvent::Show:
        case QEvent::Hide: {
            // Spontaneous events come from the window system, for example on minimizing, and are
            // not a show or hide by the program.
            if (!isOuter || event->spontaneous())
                return false;
            if (t == QEvent::Show) {
                // Comes before WM_SHOWWINDOW, so the size limits apply when the window appears. It
                // may run handlers, hence the check after it.
                ApplyMinMaxInfo(hwnd_);
                if (FindRecord(hwnd_) == nullptr)
                    return false;
            }
            const Delivery d = Deliver(hwnd_, WM_SHOWWINDOW, t == QEvent::Show ? TRUE : FALSE, 0,
                                       watched, event, false, false, QPoint());
            return d.passed;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            if (!isOuter || !rec->widget->isWindow())
                return false;
            const WORD minimized = rec->widget->isMinimized() ? 1 : 0;
            if (t == QEvent::WindowActivate) {
                if (g_active == hwnd_)
                    return false;
                // The window losing the activation, whichever of the two events Qt sent first;
                // none when the program itself was inactive.
                HWND other = nullptr;
                // If the program was inactive, a window remembered from before is not the one
                // losing the activation now.
                if (g_appActive) {
                    if (::IsWindow(g_active))
                        other = g_active;
                    else if (::IsWindow(g_lastDeactivated) && g_lastDeactivated != hwnd_)
                        other = g_lastDeactivated;
                }
                g_lastDeactivated = nullptr;
                if (other != nullptr && other == g_active) {
                    // Qt activates the new window first; the system tells the old one first.
                    g_active = nullptr;
                    // Qt's own deactivation event for that window is still to come; the mark makes
                    // it pass without a second WM_ACTIVATE.
                    g_deactivatedEarly = other;
                    WindowRecord* old = FindRecord(other);
                    const WORD oldMinimized = old && old->widget && old->widget->isMinimized();
                    ::SendMessage(other, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldMinimized),
                                  reinterpret_cast<LPARAM>(hwnd_));
                    if (FindRecord(hwnd_) == nullptr)
                        return false;
                }
                g_active = hwnd_;
                // The first activation after the program was inactive: the windows hear
                // WM_ACTIVATEAPP before this one gets its WM_ACTIVATE.
                if (!g_appActive) {
                    g_appActive = true;
                    BroadcastActivateApp(true);
                    if (FindRecord(hwnd_) == nullptr)
                        return false;
                }
                const Delivery d = Deliver(hwnd_, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized),
                                           reinterpret_cast<LPARAM>(other), watched, event, false,
                                           false, QPoint());
                return d.passed;
            }
            // The activation of the other window has already told this one.
            if (g_deactivatedEarly == hwnd_) {
                g_deactivatedEarly = nullptr;
                return false;
            }
            HWND other = corvane::win::HandleOfWidget(QApplication::activeWindow());
            if (other == hwnd_)
                other = nullptr;
            if (g_active == hwnd_)
                g_active = nullptr;
            // Kept for the activation that may follow, so the next window can be told which one it
            // took over from.
            g_lastDeactivated = hwnd_;
            const Delivery d =
                Deliver(hwnd_, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized),
                        reinterpret_cast<LPARAM>(other), watched, event, false, false, QPoint());
            // With no active window left the whole program has lost the activation. The broadcast
            // follows the window's own WM_ACTIVATE, the reverse of the order on activation.
            if (QApplication::activeWindow() == nullptr && g_appActive) {
                g_appActive = false;
                BroadcastActivateApp(false);
            }
            return d.passed;
        }
        case QEvent::Close: {
            if (!isOuter)
                return false;
            // Qt must not close the widget by itself: what happens is up to the WM_CLOSE handler,
            // and a window that does nothing there stays open.
            event->ignore();
            ::SendMessage(hwnd_, WM_CLOSE, 0, 0);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Without the style the drag is left to the widget's own Qt handling.
            if (!(rec->exStyle & WS_EX_ACCEPTFILES))
                return false;
            auto* de = static_cast<QDropEvent*>(event);
            if (!de->mimeData()->hasUrls())
                return false;
            // Qt delivers the drop only if the drag was accepted here.
            de->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            if (!(rec->exStyle & WS_EX_ACCEPTFILES))
                return false;
            auto* de = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = DroppedPaths(hwnd_, de->mimeData()->urls());
            // Nothing usable was dropped, so the window gets no empty WM_DROPFILES.
            if (paths.empty())
                return false;
            de->acceptProposedAction();
            // The event's position is relative to the watched widget, while the message wants
            // client coordinates.
            const QPoint at = rec->client ? rec->client->mapFrom(static_cast<QWidget*>(watched),
                                                                 de->position().toPoint())
                                          : QPoint();
            // The receiver frees the drop with DragFinish, as on the system.
            ::SendMessage(hwnd_, WM_DROPFILES,
                          reinterpret_cast<WPARAM>(corvane::win::MakeDrop(paths, ToPoint(at))), 0);
            return true;
        }
        case QEvent::EnabledChange: {
            // Only the window's own state counts (a disabled parent changes no child's);
            // EnableWindow records it first and sends WM_ENABLE itself.
            if (!isOuter)
                return false;
            // Qt sets this attribute when the widget itself was disabled, and not when it merely
            // follows a disabled parent.
            const bool own = !rec->widget->testAttribute(Qt::WA_ForceDisabled);
            // The style already agrees, for example own is true and WS_DISABLED is clear, so the
            // window has been told or nothing changed for it.
            if (own == !(rec->style & WS_DISABLED))
                return false;
            if (own)
                rec->style &= ~WS_DISABLED;
            else
                rec->style |= WS_DISABLED;
            Deliver(hwnd_, WM_ENABLE, own ? TRUE : FALSE, 0, watched, event, false, false,
                    QPoint());
            return false;
        }
        default:
            return false;
    }
}

// Null once that window is gone, so WM_SETFOCUS does not name a dead handle.
HWND LastFocus() {
    return ::IsWindow(g_lastFocus) ? g_lastFocus : nullptr;
}

void SetLastFocus(HWND hwnd) {
    g_lastFocus = hwnd;
}

HWND GetCaptureHandle() {
    return g_capture;
}

// Only records the handle; no message is sent from here.
void SetCaptureHandle(HWND hwnd) {
    g_capture = hwnd;
}

void AddKeyboardHook(HOOKPROC proc, HHOOK* handle) {
    auto* hook = new Hook{proc};
    // Put in front, so the newest hook is called first and can stop the key before the older ones.
    Hooks().insert(Hooks().begin(), hook);
    *handle = reinterpret_cast<HHOOK>(hook);
}

bool RemoveKeyboardHook(HHOOK handle) {
    auto& hooks = Hooks();
    // The handle is only compared as an address, so an unknown or already removed one gives false
    // without being read.
    auto it = std::find(hooks.begin(), hooks.end(), reinterpret_cast<Hook*>(handle));
    if (it == hooks.end())
        return false;
    // Freed while the iterator is still valid; the erase after it drops the pointer.
    delete *it;
    hooks.erase(it);
    return true;
}

}  // namespace corvane::win
