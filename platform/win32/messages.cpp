/*
 * Delivers window messages over Qt's event system. SendMessage goes straight to CallWndProc, while
 * PostMessage wraps the message in an event for one Dispatcher object, which hands it to
 * PreTranslateAndDispatch when Qt delivers it. g_pending ties the two ends together: posting
 * raises it, delivery lowers it, and GetQueueStatus and PumpMessages read it. A quit request
 * travels apart from the queue, as a flag and exit code that TakeQuitRequest collects.
 */
#include "platform/win32/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/win32/command_delivery.h"
#include "platform/win32/internal/window_record.h"

namespace {

// Carries one posted message through the Qt event queue, so posted messages keep their order
// among themselves and with other posted Qt events.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type Kind() {
        // Registered once per process and kept, because each registerEventType call hands out a
        // different number and event() must recognise the one the posted events carry.
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    explicit PostedMessageEvent(const MSG& msg) : QEvent(Kind()), msg_(msg) {}
    MSG msg_;
};

std::atomic<int> g_pending{0};
std::atomic<bool> g_quit{false};
std::atomic<int> g_quitCode{0};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != PostedMessageEvent::Kind())
            return QObject::event(e);
        MSG msg = static_cast<PostedMessageEvent*>(e)->msg_;
        // Lowered before dispatch, so a handler that asks for the queue status or pumps messages
        // itself does not count the message it is handling.
        --g_pending;
        LRESULT ignored = 0;
        corvane::win::PreTranslateAndDispatch(&msg, &ignored);
        return true;
    }
};

// Lives on the GUI thread; made on first use.
Dispatcher* TheDispatcher() {
    static Dispatcher* dispatcher = [] {
        auto* d = new Dispatcher;
        // A QObject's events run on the thread it belongs to. When a worker thread is the first to
        // need the dispatcher, it is moved so that handlers still run on the GUI thread.
        if (QCoreApplication::instance() != nullptr &&
            QThread::currentThread() != QCoreApplication::instance()->thread())
            d->moveToThread(QCoreApplication::instance()->thread());
        return d;
    }();
    return dispatcher;
}

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no thread to hop to, so the caller's own counts as the GUI
    // thread and SendMessage calls directly.
    return app == nullptr || QThread::currentThread() == app->thread();
}

struct RegisteredMessages {
    std::mutex lock;
    std::map<std::string, UINT> byName;
    UINT next = 0xC000;
};

RegisteredMessages& Registered() {
    static RegisteredMessages r;
    return r;
}

std::vector<corvane::win::MessageSpy*>& Spies() {
    static std::vector<corvane::win::MessageSpy*> spies;
    return spies;
}

}  // namespace

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!OnGuiThread()) {
        LRESULT result = 0;
        // Blocking keeps result and the captured arguments alive until the GUI thread has used
        // them. On the GUI thread itself this connection would deadlock, which the check above
        // rules out.
        QMetaObject::invokeMethod(
            TheDispatcher(), [&] { result = SendMessage(hWnd, message, wParam, lParam); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    CWnd* wnd = corvane::win::ObjectOf(hWnd);
    if (wnd == nullptr)
        return 0;
    return corvane::win::CallWndProc(hWnd, wnd, message, wParam, lParam);
}

namespace corvane::win {

LRESULT SendCommandFromWidget(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    WidgetDeliveryScope delivery;
    return ::SendMessage(hWnd, WM_COMMAND, wParam, lParam);
}

}  // namespace corvane::win

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hWnd != nullptr && !IsWindow(hWnd))
        return FALSE;
    if (QCoreApplication::instance() == nullptr)
        return FALSE;
    if (message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wParam));
        return TRUE;
    }
    MSG msg{hWnd, message, wParam, lParam, GetMessageTime(), POINT{0, 0}};
    // Raised before the event is posted: when a worker thread posts, the GUI thread could
    // otherwise deliver the message and lower the count first, below zero.
    ++g_pending;
    QCoreApplication::postEvent(TheDispatcher(), new PostedMessageEvent(msg));
    return TRUE;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (name == nullptr || *name == '\0')
        return 0;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    RegisteredMessages& r = Registered();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(key);
    if (it != r.byName.end())
        return it->second;
    // Numbers run from 0xC000 to 0xFFFF, so 16384 names fit; a further new name gets 0, while
    // known names are still found above.
    if (r.next > 0xFFFF)
        return 0;
    const UINT number = r.next++;
    r.byName.emplace(key, number);
    return number;
}

void PostQuitMessage(int exitCode) {
    // The code is stored before the flag is raised, since TakeQuitRequest tests the flag first and
    // then reads the code.
    g_quitCode = exitCode;
    g_quit = true;
    if (QCoreApplication::instance() != nullptr) {
        // Wakes a loop that waits for events.
        QMetaObject::invokeMethod(
            TheDispatcher(), [] {}, Qt::QueuedConnection);
    }
}

DWORD GetQueueStatus(UINT flags) {
    DWORD status = 0;
    if (g_pending > 0)
        status |= (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE) & flags;
    if (corvane::win::AnyTimerDue())
        status |= QS_TIMER & flags;
    // With a posted message waiting and flags of QS_POSTMESSAGE, status is 0x0008 and the result
    // 0x00080008.
    return status | (status << 16);
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr)
        return 0;
    MSG copy = *msg;
    LRESULT result = 0;
    corvane::win::PreTranslateAndDispatch(&copy, &result);
    return result;
}

DWORD GetMessageTime() {
    const MSG* msg = corvane::win::CurrentMessage();
    return msg ? msg->time : 0;
}

DWORD GetMessagePos() {
    const MSG* msg = corvane::win::CurrentMessage();
    if (msg == nullptr)
        return 0;
    return static_cast<DWORD>(MAKELONG(msg->pt.x, msg->pt.y));
}

const MSG* AfxGetCurrentMessage() {
    return corvane::win::CurrentMessage();
}

namespace corvane::win {

bool TakeQuitRequest(int* exitCode) {
    if (!g_quit.exchange(false))
        return false;
    if (exitCode != nullptr)
        *exitCode = g_quitCode;
    return true;
}

bool QuitRequested() {
    return g_quit;
}

int PumpMessages(int maxRounds) {
    if (QCoreApplication::instance() == nullptr)
        return 0;
    int delivered = 0;
    for (int round = 0; round < maxRounds; ++round) {
        const int before = g_pending;
        QCoreApplication::sendPostedEvents();
        // Qt holds deferred deletions back from the plain call above, so they are asked for by
        // type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        delivered += std::max(0, before - g_pending.load());
        if (g_pending == 0)
            break;
    }
    return delivered;
}

int PendingPostedMessages() {
    return g_pending;
}

MessageSpy::MessageSpy(HWND hWnd) : hwnd_(hWnd) {
    // The list holds plain pointers, so the destructor must take the spy out before Record runs
    // again.
    Spies().push_back(this);
}

MessageSpy::~MessageSpy() {
    auto& spies = Spies();
    spies.erase(std::remove(spies.begin(), spies.end(), this), spies.end());
}

std::vector<UINT> MessageSpy::Numbers(UINT first, UINT last) const {
    std::vector<UINT> out;
    for (const MSG& m : messages_) {
        if (m.message >= first && m.message <= last)
            out.push_back(m.message);
    }
    return out;
}

int MessageSpy::Count(UINT message) const {
    return static_cast<int>(
        std::count_if(messages_.begin(), messages_.end(),
                      [message](const MSG& m) { return m.message == message; }));
}

void MessageSpy::Record(const MSG& msg) {
    for (MessageSpy* spy : Spies()) {
        if (spy->hwnd_ == msg.hwnd)
            spy->messages_.push_back(msg);
    }
}

}  // namespace corvane::win
