// Windows and messages: handles, sending and posting, translation of Qt events, message maps,
// reflection, pre-translation, timers, capture, coordinates and destruction order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/manual_timer_clock.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::WaitFor;

// The test messages start at WM_USER + 100 and need distinct numbers, because the message map
// picks a handler by number alone.
constexpr UINT UM_FIRST = WM_USER + 100;
constexpr UINT UM_SECOND = WM_USER + 101;
constexpr UINT UM_MESSAGE_POS = WM_USER + 102;
// Stays 0 until the first SetUp registers the name, so the message map must refer to this variable
// and not to a constant. Later fixtures in the same process find it set and reuse the number.
UINT g_registered = 0;

// Records what reaches its handlers as short texts.
class CLogWnd : public CWnd {
public:
    // Borrowed, not owned. Several windows point at the same vector, which is what lets a test
    // check the order of calls across windows. While it is null, Note does nothing, so a window
    // without a log stays silent.
    std::vector<std::string>* log = nullptr;
    std::string name;
    BOOL eatKeys = FALSE;
    BOOL refuseDigits = FALSE;
    BOOL preTranslateEats = FALSE;

    // Prefixes each entry with the window's name, so "top:first21" tells both who handled a
    // message and with which argument.
    void Note(const std::string& what) {
        if (log != nullptr)
            log->push_back(name + ":" + what);
    }

    // Logs before deciding, so a key that is eaten here still leaves its "pre-keydown" entry.
    // Returning TRUE ends the chain before the key becomes a keydown or char message.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN)
            Note("pre-keydown");
        return preTranslateEats && pMsg->message == WM_KEYDOWN;
    }

    // The doubled argument lets a sender prove that the handler's result came back to it: sending
    // 21 must return 42.
    LRESULT OnFirst(WPARAM wParam, LPARAM) {
        Note("first" + std::to_string(wParam));
        return static_cast<LRESULT>(wParam) * 2;
    }
    LRESULT OnSecond(WPARAM wParam, LPARAM) {
        Note("second" + std::to_string(wParam));
        return 0;
    }
    LRESULT OnRegistered(WPARAM wParam, LPARAM) {
        Note("registered" + std::to_string(wParam));
        return 7;
    }
    // Reads the message position twice: directly, and through a message sent to itself while the
    // click is still being handled. The two fields are compared later to show that a nested send
    // keeps the outer message's point.
    void OnLButtonDown(UINT nFlags, CPoint point) {
        Note("lbuttondown flags=" + std::to_string(nFlags) + " at=" + std::to_string(point.x) +
             "," + std::to_string(point.y));
        posAtButton = GetMessagePos();
        posInNested = static_cast<DWORD>(SendMessage(UM_MESSAGE_POS));
        CWnd::OnLButtonDown(nFlags, point);
    }
    // Answers with the position as seen from inside a nested send; OnLButtonDown stores it in
    // posInNested.
    LRESULT OnMessagePos(WPARAM, LPARAM) { return static_cast<LRESULT>(GetMessagePos()); }
    DWORD posAtButton = 0;
    DWORD posInNested = 0;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
        Note("keydown" + std::to_string(nChar));
        // The base call is what passes the key on to the control. Skipping it withholds the
        // character as well as the key down.
        if (!eatKeys)
            CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        Note(std::string("char ") + static_cast<char>(nChar));
        // The refused digit is already logged at this point, so a test sees "char 5" in the log
        // while the text of the control stays without it.
        if (refuseDigits && nChar >= '0' && nChar <= '9')
            return;
        CWnd::OnChar(nChar, nRepCnt, nFlags);
    }
    void OnTimer(UINT_PTR nIDEvent) {
        Note("timer" + std::to_string(nIDEvent));
        // Counts ticks of every timer id on this window and is not reset, so the self-kill below
        // happens once, at the third tick overall.
        ++timerCount;
        if (timerCount == 3)
            KillTimer(nIDEvent);
    }
    void OnContextMenu(CWnd*, CPoint pos) { Note("contextmenu " + std::to_string(pos.x)); }
    void OnCaptureChanged(CWnd*) { Note("capturechanged"); }
    void OnDestroy() {
        // Asks for a child before calling the base, and logs 1 or 0. This is how the destruction
        // test shows that children still exist when their parent gets WM_DESTROY.
        Note("destroy children=" + std::to_string(GetWindow(GW_CHILD) != nullptr));
        CWnd::OnDestroy();
    }
    // Must log before calling the base, because CWnd::OnNcDestroy is what leads to PostNcDestroy.
    // With the two lines swapped, "postncdestroy" would come first in the log.
    void OnNcDestroy() {
        Note("ncdestroy");
        CWnd::OnNcDestroy();
    }
    // Does not delete the object: these windows are locals or fixture members, and their C++
    // lifetime ends with their scope, not with the window.
    void PostNcDestroy() override { Note("postncdestroy"); }
    void OnSize(UINT, int cx, int cy) {
        Note("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    // The result 11 differs from the 22 of the reflected handler, so the sender can tell from the
    // return value which window answered last.
    void OnNotifyClick(NMHDR* hdr, LRESULT* result) {
        Note("parent-notify " + std::to_string(hdr->idFrom));
        *result = 11;
    }
    void OnChildClicked() { Note("parent-bnclicked"); }

    int timerCount = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

// The ids tie the parent handlers to particular controls: 501 is the fixture's child, and 502 is
// the button created in the notification test. A control with another id does not reach these two
// handlers.
BEGIN_MESSAGE_MAP(CLogWnd, CWnd)
ON_MESSAGE(UM_FIRST, &CLogWnd::OnFirst)
ON_MESSAGE(UM_SECOND, &CLogWnd::OnSecond)
ON_MESSAGE(UM_MESSAGE_POS, &CLogWnd::OnMessagePos)
ON_REGISTERED_MESSAGE(g_registered, &CLogWnd::OnRegistered)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_WM_CAPTURECHANGED()
ON_WM_DESTROY()
ON_WM_NCDESTROY()
ON_WM_SIZE()
ON_NOTIFY(NM_CLICK, 501, &CLogWnd::OnNotifyClick)
ON_BN_CLICKED(502, &CLogWnd::OnChildClicked)
END_MESSAGE_MAP()

// A control that handles its own notification first (reflection).
class CReflectingWnd : public CLogWnd {
public:
    // Chooses the outcome of the reflected WM_NOTIFY: TRUE ends it at the control, FALSE lets the
    // parent's handler run too and overwrite the result.
    BOOL handleReflected = TRUE;
    BOOL OnReflectedClick(NMHDR*, LRESULT* result) {
        Note("reflected");
        *result = 22;
        // Only this return value decides whether the parent is asked. The result is written in
        // both cases, so 22 survives only if the parent does not replace it with 11.
        return handleReflected ? TRUE : FALSE;
    }
    void OnReflectedCommand() { Note("reflected-command"); }

protected:
    DECLARE_MESSAGE_MAP()
};

// Naming CLogWnd as the base map keeps all its handlers working for the child; this map only adds
// the two reflected ones.
BEGIN_MESSAGE_MAP(CReflectingWnd, CLogWnd)
ON_NOTIFY_REFLECT_EX(NM_CLICK, &CReflectingWnd::OnReflectedClick)
ON_CONTROL_REFLECT(BN_CLICKED, &CReflectingWnd::OnReflectedCommand)
END_MESSAGE_MAP()

class WindowMessagesTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (g_registered == 0)
            g_registered = RegisterWindowMessage("CItemView::UM_RESOLVEDEPENDENCIES");
        // Clears what earlier tests left in the key table. The mouse test expects the toggle bit
        // of Shift to be 1 after one press, which holds only when it starts at 0.
        corvane::win::ResetKeyState();
        top.log = &log;
        top.name = "top";
        // An ASSERT, because the child below needs this window as its parent and no test can work
        // without it.
        ASSERT_TRUE(top.CreateEx(0, nullptr, "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                 200, nullptr, nullptr));
        child.log = &log;
        child.name = "child";
        // The rectangle gives left, top, right and bottom in the parent's client area, so the
        // child is 100 by 60 at (20, 30). The coordinate and capture tests build on these numbers,
        // and the notification tests on id 501.
        ASSERT_TRUE(child.Create(nullptr, "Child", WS_CHILD | WS_VISIBLE, CRect(20, 30, 120, 90),
                                 &top, 501));
        top.GetWidget()->activateWindow();
        // Delivers what creation and activation left in the queue before the log is cleared. In
        // the other order, late entries such as "size" would turn up in the exact comparisons of
        // the tests.
        corvane::win::PumpMessages();
        log.clear();
    }
    void TearDown() override {
        // Some tests destroy the top window themselves, so it is only destroyed here if its handle
        // is still alive. The child goes with it.
        if (::IsWindow(top.m_hWnd))
            top.DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // Declared before the windows, so it is destroyed after them, and their log pointers stay
    // valid for anything they note on the way out.
    std::vector<std::string> log;
    CLogWnd top;
    CReflectingWnd child;
};

TEST_F(WindowMessagesTest, HandlesMapToWindowsAndDieWithThem) {
    EXPECT_TRUE(::IsWindow(top.m_hWnd));
    EXPECT_EQ(CWnd::FromHandle(child.m_hWnd), &child);
    EXPECT_EQ(::GetParent(child.m_hWnd), top.m_hWnd);
    EXPECT_EQ(child.GetParent(), &top);
    EXPECT_EQ(child.GetOwner(), &top);
    EXPECT_TRUE(top.IsChild(&child));
    EXPECT_EQ(top.GetDlgItem(501), &child);
    EXPECT_EQ(child.GetTopLevelParent(), &top);
    EXPECT_EQ(::GetParent(top.m_hWnd), nullptr);

    // Owned top-level windows answer their owner as parent, without being its children.
    CLogWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, nullptr, "Popup", WS_POPUP, 0, 0, 50, 50, top.m_hWnd, nullptr));
    EXPECT_EQ(popup.GetOwner(), &top);
    EXPECT_FALSE(top.IsChild(&popup));

    // Kept as a copy because DestroyWindow sets the object's m_hWnd to null, and the checks below
    // need the old value of the handle.
    const HWND dead = child.m_hWnd;
    EXPECT_TRUE(child.DestroyWindow());
    EXPECT_FALSE(::IsWindow(dead));
    EXPECT_EQ(CWnd::FromHandle(dead), nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    // A dead handle fails quietly: the send returns 0 where a live window would have returned 6,
    // and the post reports FALSE.
    EXPECT_EQ(::SendMessage(dead, UM_FIRST, 3, 0), 0);
    EXPECT_FALSE(::PostMessage(dead, UM_FIRST, 3, 0));
    EXPECT_FALSE(::IsWindow(nullptr));
    EXPECT_FALSE(::IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0xDEAD0))));
    // The second call has no window left to destroy and reports that with FALSE.
    EXPECT_FALSE(child.DestroyWindow());
    popup.DestroyWindow();
}

TEST_F(WindowMessagesTest, SendIsImmediatePostIsQueuedInOrder) {
    ::PostMessage(top.m_hWnd, UM_FIRST, 1, 0);
    ::PostMessage(top.m_hWnd, UM_SECOND, 2, 0);
    // Overtakes the two messages posted before it, since a send calls the handler at once. The log
    // therefore holds only "first21" until the queue is pumped.
    EXPECT_EQ(::SendMessage(top.m_hWnd, UM_FIRST, 21, 0), 42);
    ::PostMessage(top.m_hWnd, UM_FIRST, 3, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"top:first21"}));
    EXPECT_NE(GetQueueStatus(QS_ALLINPUT) & QS_POSTMESSAGE, 0u);
    // The count covers the three posted messages; the sent one never entered the queue.
    EXPECT_EQ(corvane::win::PumpMessages(), 3);
    EXPECT_EQ(log,
              (std::vector<std::string>{"top:first21", "top:first1", "top:second2", "top:first3"}));
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & QS_POSTMESSAGE, 0u);

    // A window destroyed while its messages wait loses them.
    log.clear();
    CLogWnd other;
    other.log = &log;
    other.name = "other";
    ASSERT_TRUE(other.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ::PostMessage(other.m_hWnd, UM_FIRST, 5, 0);
    ::PostMessage(top.m_hWnd, UM_FIRST, 6, 0);
    other.DestroyWindow();
    // Drops the entries that the destruction itself wrote, so that what follows shows only what
    // the pump delivers. Message 5 died with its window and message 6 still arrives.
    log.clear();
    corvane::win::PumpMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"top:first6"}));
}

TEST_F(WindowMessagesTest, SendFromAWorkerThreadRunsOnTheGuiThread) {
    // Shared with the worker, which outlives the test when its call never comes back.
    struct Call {
        // Set after the result is written, so a reader that sees true also sees the finished
        // result.
        std::atomic<bool> returned{false};
        LRESULT result = 0;
    };
    const auto call = std::make_shared<Call>();
    std::thread worker([call, hwnd = top.m_hWnd] {
        call->result = ::SendMessage(hwnd, UM_FIRST, 8, 0);
        call->returned = true;
    });
    // The GUI thread keeps delivering until the worker's call has run.
    const bool returned = WaitFor([&] { return call->returned.load(); }, 5000);
    // The thread must be joined or detached before the ASSERT below can leave the function,
    // because destroying a joinable std::thread ends the process. Joining is only possible once
    // the call has returned; otherwise it would block forever.
    if (returned)
        worker.join();
    else
        worker.detach();
    ASSERT_TRUE(returned) << "the worker's SendMessage was not delivered within 5 s";
    EXPECT_EQ(call->result, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"top:first8"}));
}

TEST_F(WindowMessagesTest, RegisteredMessagesShareNumbersByName) {
    const UINT a = RegisterWindowMessage("WM_TREEDLX_GETTEXT");
    // RegisterWindowMessage hands out numbers from 0xC000 upwards, clear of the WM_USER range used
    // by the constants above.
    EXPECT_GE(a, 0xC000u);
    // The name is compared without regard to case, so this spelling gets the same number.
    EXPECT_EQ(RegisterWindowMessage("wm_treedlx_gettext"), a);
    EXPECT_NE(RegisterWindowMessage("CItemView::UM_RESOLVEDEPENDENCIES"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    EXPECT_EQ(::SendMessage(top.m_hWnd, g_registered, 4, 0), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"top:registered4"}));
}

TEST_F(WindowMessagesTest, MouseEventsBecomeMessagesWithKeyFlags) {
    QWidget* w = child.GetClientWidget();
    const QPoint local(15, 12);
    QMouseEvent press(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w, &press);
    // Also guards the access to log[0] below, and shows that the press produced a single entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              "child:lbuttondown flags=" + std::to_string(MK_LBUTTON | MK_SHIFT) + " at=15,12");
    // The message's point is the pointer's screen point, also for messages sent while it is
    // handled.
    POINT screen{15, 12};
    ::ClientToScreen(child.GetSafeHwnd(), &screen);
    // GetMessagePos packs the screen point into one value, x in the low word and y in the high
    // word, so the expected value is built the same way.
    EXPECT_EQ(child.posAtButton, static_cast<DWORD>(MAKELONG(screen.x, screen.y)));
    EXPECT_EQ(child.posInNested, child.posAtButton);
    // The key table saw the button and the modifier of the synthetic event.
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    // GetKeyState returns a signed value whose high bit means "down", so a held key is negative
    // and a released one is 0 or more.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // Carries neither buttons nor modifiers, which is what clears both the button and Shift in the
    // key table although no key event was sent.
    QMouseEvent release(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    EXPECT_EQ(keys[VK_SHIFT] & 0x80, 0);
    EXPECT_EQ(keys[VK_SHIFT] & 0x01, 1);  // toggled once by the press
}

TEST_F(WindowMessagesTest, KeysMakeKeyDownAndCharAndHandlersMayWithholdThem) {
    // An edit control whose subclass refuses digits: Qt only sees what the handlers pass on.
    CLogWnd edit;
    edit.log = &log;
    edit.name = "edit";
    edit.refuseDigits = TRUE;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 80, 20),
                            &top, 600));
    auto* line = qobject_cast<QLineEdit*>(edit.GetWidget());
    ASSERT_NE(line, nullptr);
    edit.SetFocus();
    // Removes what creating and focusing the edit control logged, since the comparison below
    // covers the whole log.
    log.clear();
    struct Key {
        int qt;
        const char* text;
    };
    for (const Key k : {Key{Qt::Key_A, "a"}, Key{Qt::Key_5, "5"}, Key{Qt::Key_B, "b"}}) {
        // Each press should log four entries: two from pre-translation, then keydown with the key
        // code (65 for A, 53 for 5), then the character. The releases add none.
        QKeyEvent press(QEvent::KeyPress, k.qt, Qt::NoModifier, QString::fromLatin1(k.text));
        QCoreApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, k.qt, Qt::NoModifier, QString::fromLatin1(k.text));
        QCoreApplication::sendEvent(line, &release);
    }
    // The 5 went through keydown and char like the others, but OnChar did not pass it to the base,
    // so the line edit never received it.
    EXPECT_EQ(line->text(), "ab");
    // The pre-translation chain saw each key down before the window did: the edit itself,
    // then its parent.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "edit:pre-keydown", "top:pre-keydown", "edit:keydown65", "edit:char a",
                       "edit:pre-keydown", "top:pre-keydown", "edit:keydown53", "edit:char 5",
                       "edit:pre-keydown", "top:pre-keydown", "edit:keydown66", "edit:char b"}));

    // A window eating the key down keeps even its character from Qt.
    edit.eatKeys = TRUE;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QCoreApplication::sendEvent(line, &press);
    EXPECT_EQ(line->text(), "ab");

    // A parent whose PreTranslateMessage takes the key stops it altogether.
    edit.eatKeys = FALSE;
    // The edit is asked first and lets the key pass; its parent then takes it. That is why both
    // pre-keydown entries appear but no "edit:keydown68" follows.
    top.preTranslateEats = TRUE;
    log.clear();
    QKeyEvent taken(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
    QCoreApplication::sendEvent(line, &taken);
    EXPECT_EQ(line->text(), "ab");
    EXPECT_EQ(log, (std::vector<std::string>{"edit:pre-keydown", "top:pre-keydown"}));
    edit.DestroyWindow();
}

TEST_F(WindowMessagesTest, NotificationsReflectToTheControlFirst) {
    NMHDR hdr{child.m_hWnd, 501, NM_CLICK};
    // The message is sent to the parent, yet 22 comes back: the control handled it by reflection,
    // and the parent's own handler was not called.
    EXPECT_EQ(::SendMessage(top.m_hWnd, WM_NOTIFY, 501, reinterpret_cast<LPARAM>(&hdr)), 22);
    EXPECT_EQ(log, (std::vector<std::string>{"child:reflected"}));

    // A control that declines (the _EX form) lets its parent see the notification.
    log.clear();
    child.handleReflected = FALSE;
    // Both handlers run now, the control first. The parent writes last, so its 11 replaces the 22.
    EXPECT_EQ(::SendMessage(top.m_hWnd, WM_NOTIFY, 501, reinterpret_cast<LPARAM>(&hdr)), 11);
    EXPECT_EQ(log, (std::vector<std::string>{"child:reflected", "top:parent-notify 501"}));

    // WM_COMMAND notifications reflect the same way; ON_CONTROL_REFLECT takes it.
    log.clear();
    ::SendMessage(top.m_hWnd, WM_COMMAND, MAKEWPARAM(501, BN_CLICKED),
                  reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(log, (std::vector<std::string>{"child:reflected-command"}));

    // A built-in button notifies its parent with BN_CLICKED when clicked.
    CWnd button;
    ASSERT_TRUE(button.Create("BUTTON", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                              CRect(0, 0, 40, 20), &top, 502));
    log.clear();
    // The button is a plain CWnd without reflecting handlers, so its click goes straight on to the
    // parent's entry for id 502.
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(log, (std::vector<std::string>{"top:parent-bnclicked"}));
    button.DestroyWindow();
}

TEST_F(WindowMessagesTest, TimersDeliverWmTimerUntilKilled) {
    // Static because a lambda can only convert to the plain function pointer TIMERPROC when it
    // captures nothing. Set to 0 separately so that a repeated run starts afresh.
    static int calls = 0;
    calls = 0;
    const TIMERPROC countCalls = [](HWND, UINT msg, UINT_PTR id, DWORD) {
        if (msg == WM_TIMER && id == 18)
            ++calls;
    };
    {
        // Time stands still in this block unless the test advances it, which makes the tick counts
        // exact. The steady clock is back once the block ends.
        corvane::test::ManualTimerClock clock;
        // A timer only shows in the queue status once its interval has passed.
        EXPECT_EQ(top.SetTimer(19, 60000, nullptr), 19u);
        // The high word of the status tells what is waiting now. With 60 seconds to go, it must be
        // empty.
        EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) >> 16, 0u);
        EXPECT_TRUE(top.KillTimer(19));
        EXPECT_EQ(top.SetTimer(17, 5, nullptr), 17u);
        // One millisecond short of the 5 ms interval, so nothing is due; the next step of 1
        // reaches it exactly.
        clock.AdvanceWithoutFiring(4);
        EXPECT_EQ(GetQueueStatus(QS_TIMER) & (QS_TIMER << 16), 0u);
        clock.AdvanceWithoutFiring(1);
        EXPECT_NE(GetQueueStatus(QS_TIMER) & (QS_TIMER << 16), 0u);
        // However many intervals passed unseen, one WM_TIMER makes up for them.
        clock.AdvanceWithoutFiring(20);
        // Moves no time but fires what is due. 25 ms have passed, which is five intervals, yet
        // timerCount becomes 1.
        clock.Advance(0);
        EXPECT_EQ(top.timerCount, 1);
        EXPECT_EQ(GetQueueStatus(QS_TIMER) & (QS_TIMER << 16), 0u);
        // Two more intervals of 5 ms bring the count from 1 to 3, where OnTimer kills the timer.
        clock.Advance(10);
        EXPECT_GE(top.timerCount, 3);
        // Killed by its own handler at the third: no fourth comes.
        clock.Advance(1000);
        EXPECT_EQ(top.timerCount, 3);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "top:timer17");
        // FALSE because the handler has already removed this timer.
        EXPECT_FALSE(top.KillTimer(17));

        // A timer procedure is called instead of the window, once per interval.
        top.SetTimer(18, 5, countCalls);
        clock.Advance(4);
        EXPECT_EQ(calls, 0);
        // Makes 15 ms in total, so the procedure has run at 5, 10 and 15.
        clock.Advance(11);
        EXPECT_EQ(calls, 3);
        EXPECT_TRUE(top.KillTimer(18));
        // Still the three entries of timer 17: the ticks of timer 18 went to the procedure and not
        // to OnTimer.
        EXPECT_EQ(log.size(), 3u);
    }

    // On the steady clock Qt's timers deliver them from the event loop.
    calls = 0;
    top.SetTimer(18, 5, countCalls);
    EXPECT_TRUE(WaitFor([] { return calls >= 1; }));
    EXPECT_TRUE(top.KillTimer(18));
}

TEST_F(WindowMessagesTest, CaptureTakesEveryMouseMessage) {
    EXPECT_EQ(::SetCapture(top.m_hWnd), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &top);
    // A click on the child goes to the capturing window in its own coordinates.
    QWidget* w = child.GetClientWidget();
    const QPoint local(5, 6);
    const QPoint global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    // The expected point is worked out by way of the screen. The child sits at (20, 30), so its
    // point (5, 6) is (25, 36) in the top window.
    const QPoint inTop = top.GetClientWidget()->mapFromGlobal(global);
    // One entry in all means that the child was passed over entirely and did not log the click as
    // well.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "top:lbuttondown flags=1 at=" + std::to_string(inTop.x()) + "," +
                          std::to_string(inTop.y()));
    EXPECT_TRUE(::ReleaseCapture());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(log.back(), "top:capturechanged");
}

TEST_F(WindowMessagesTest, CoordinatesMapBetweenWindowsAndScreen) {
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 100, 60));
    CPoint p(3, 4);
    child.ClientToScreen(&p);
    CPoint back = p;
    top.ScreenToClient(&back);
    // The child's offset is added on the way through the screen: 3 + 20 and 4 + 30.
    EXPECT_EQ(back, CPoint(23, 34));
    CRect r(0, 0, 10, 10);
    child.MapWindowPoints(&top, &r);
    EXPECT_EQ(r, CRect(20, 30, 30, 40));
    // Takes position and size, unlike the CRect used at creation, so width 70 and height 20 give
    // the right and bottom edges 110 and 70 checked below.
    child.MoveWindow(40, 50, 70, 20);
    CRect moved;
    child.GetWindowRect(&moved);
    top.ScreenToClient(&moved);
    EXPECT_EQ(moved, CRect(40, 50, 110, 70));
    EXPECT_EQ(log.back(), "child:size 70x20");

    top.GetWidget()->show();
    // Lies inside the moved child, which now covers 40 to 110 by 50 to 70. The point (5, 5) lies
    // outside it and so belongs to the top window itself.
    CPoint inside(45, 55);
    top.ClientToScreen(&inside);
    EXPECT_EQ(CWnd::WindowFromPoint(inside), &child);
    CPoint outside(5, 5);
    top.ClientToScreen(&outside);
    EXPECT_EQ(CWnd::WindowFromPoint(outside), &top);
    EXPECT_EQ(top.ChildWindowFromPoint(CPoint(45, 55)), &child);
    EXPECT_EQ(top.ChildWindowFromPoint(CPoint(5, 5)), &top);
}

TEST_F(WindowMessagesTest, ContextMenuFromTheKeyboardCarriesMinusOne) {
    QWidget* w = child.GetClientWidget();
    // The event has a real position, but with the Keyboard reason the handler must get -1 instead,
    // the Win32 sign that no pointer was involved.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            w->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(w, &byKey);
    EXPECT_EQ(log, (std::vector<std::string>{"child:contextmenu -1"}));
}

TEST_F(WindowMessagesTest, DestroySendsDestroyBeforeChildrenGoThenNcDestroy) {
    top.DestroyWindow();
    // The child's whole sequence lies between the parent's WM_DESTROY and WM_NCDESTROY. The parent
    // reports 1 child because its handler runs first.
    EXPECT_EQ(log, (std::vector<std::string>{"top:destroy children=1", "child:destroy children=0",
                                             "child:ncdestroy", "child:postncdestroy",
                                             "top:ncdestroy", "top:postncdestroy"}));
    EXPECT_FALSE(::IsWindow(child.m_hWnd));
}

TEST_F(WindowMessagesTest, WidgetDeletedBehindTheLayerStillEndsItsWindow) {
    CLogWnd doomed;
    doomed.log = &log;
    doomed.name = "doomed";
    ASSERT_TRUE(doomed.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &top, 9));
    // Saved beforehand, since m_hWnd is null once the widget is gone.
    const HWND hwnd = doomed.m_hWnd;
    log.clear();
    // Bypasses DestroyWindow and deletes the Qt widget directly. The window must still run its
    // closing messages to the end and give up its handle.
    delete doomed.GetWidget();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(doomed.m_hWnd, nullptr);
    EXPECT_EQ(log.back(), "doomed:postncdestroy");
}

TEST_F(WindowMessagesTest, DetachedWindowStillGoesWithItsParent) {
    CLogWnd detached;
    detached.log = &log;
    detached.name = "detached";
    ASSERT_TRUE(
        detached.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &top, 10));
    // Separates the object from the window but leaves the window alive. FromHandle then finds no
    // object, although the handle is still valid.
    const HWND hwnd = detached.Detach();
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    EXPECT_TRUE(::IsWindow(hwnd));
    log.clear();
    // The detached window is still a child of top and dies with it, but its messages no longer go
    // through the object, so no entry may start with "detached:".
    top.DestroyWindow();
    EXPECT_FALSE(::IsWindow(hwnd));
    // The object that let go of the window hears nothing of its end.
    for (const std::string& line : log)
        EXPECT_NE(line.rfind("detached:", 0), 0u) << line;
}

TEST_F(WindowMessagesTest, SubclassedWindowSeesMessagesBeforeItsFirstObject) {
    CWnd plain;
    ASSERT_TRUE(
        plain.Create("EDIT", "text", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &top, 700));
    CLogWnd sub;
    sub.log = &log;
    sub.name = "sub";
    // Puts a second object in front of the first on the same handle. FromHandle answers with the
    // newer one until it is taken off again.
    ASSERT_TRUE(sub.SubclassDlgItem(700, &top));
    EXPECT_EQ(CWnd::FromHandle(sub.m_hWnd), &sub);
    EXPECT_EQ(::SendMessage(sub.m_hWnd, UM_FIRST, 2, 0), 4);
    // Messages the subclass leaves alone reach the edit control's own behaviour.
    CString text;
    sub.GetWindowText(text);
    EXPECT_EQ(text, "text");
    // Returns the shared handle and makes the first object the window's object again, so the edit
    // can be destroyed through it afterwards.
    EXPECT_EQ(sub.UnsubclassWindow(), plain.m_hWnd);
    EXPECT_EQ(CWnd::FromHandle(plain.m_hWnd), &plain);
    plain.DestroyWindow();
}

// A global because the hook is a plain function and has no object to keep its count in.
int g_hookCalls = 0;
LRESULT SwallowX(int nCode, WPARAM wParam, LPARAM lParam) {
    ++g_hookCalls;
    // Bit 31 of lParam is set when a key goes up, so only the press of X is swallowed. A non-zero
    // return stops the key; any other call is handed on to the next hook.
    if (nCode == HC_ACTION && wParam == 'X' && !(lParam & (1u << 31)))
        return 1;
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

TEST_F(WindowMessagesTest, KeyboardHookSeesKeysFirstAndMaySwallowThem) {
    CWnd edit;
    ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &top, 601));
    auto* line = qobject_cast<QLineEdit*>(edit.GetWidget());
    g_hookCalls = 0;
    HHOOK hook = SetWindowsHookEx(WH_KEYBOARD, &SwallowX, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    for (const char c : {'X', 'Y'}) {
        // For capital letters Qt's key codes equal the character codes, so c serves both as the
        // key and as the text.
        QKeyEvent press(QEvent::KeyPress, c, Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(line, &press);
    }
    EXPECT_EQ(line->text(), "Y");
    // One call per press, with the swallowed X included, because the hook counts before it
    // decides.
    EXPECT_EQ(g_hookCalls, 2);
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    // With the hook removed, the same key gets through and is added after the Y.
    QKeyEvent again(QEvent::KeyPress, 'X', Qt::NoModifier, "X");
    QCoreApplication::sendEvent(line, &again);
    EXPECT_EQ(line->text(), "YX");
    edit.DestroyWindow();
}

class CDropWnd : public CWnd {
public:
    // The handler appends and never clears, so a test that drops more than once must empty it
    // between drops.
    std::vector<std::string> paths;
    CPoint at;
    void OnDropFiles(HDROP hDrop) {
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char buffer[MAX_PATH];
            DragQueryFile(hDrop, i, buffer, sizeof buffer);
            paths.push_back(buffer);
        }
        DragQueryPoint(hDrop, &at);
        // Must come last, since it releases the drop handle that the queries above still use.
        DragFinish(hDrop);
    }

protected:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDropWnd, CWnd)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

TEST_F(WindowMessagesTest, DroppedFilesArriveAsWmDropFiles) {
    CDropWnd target;
    ASSERT_TRUE(
        target.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 602));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/data/one.zaf"), QUrl::fromLocalFile("/data/two.zep")});
    QWidget* w = target.GetClientWidget();
    // Sent before DragAcceptFiles, so the window has not opted in and OnDropFiles must not run.
    QDropEvent refused(QPointF(4, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &refused);
    EXPECT_TRUE(target.paths.empty());  // not accepting files yet
    target.DragAcceptFiles();
    EXPECT_NE(target.GetExStyle() & WS_EX_ACCEPTFILES, 0u);
    QDragEnterEvent enter(QPoint(4, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(4, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_EQ(target.paths, (std::vector<std::string>{"/data/one.zaf", "/data/two.zep"}));
    EXPECT_EQ(target.at, CPoint(4, 5));
    target.DestroyWindow();
}

// A dropped name the code page cannot hold is refused and named, never handed on with '?'.
TEST_F(WindowMessagesTest, DroppedNamesOutsideTheCodePageAreRefusedAndNamed) {
    CDropWnd target;
    ASSERT_TRUE(
        target.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 603));
    target.DragAcceptFiles();
    QWidget* w = target.GetClientWidget();
    // The first case mixes both outcomes in one drop: the name with é fits the code page and
    // arrives, the other is refused because of U+0141 and U+017A. The second has nothing to hand
    // on. The third holds a real '?' beside the euro sign, which must not be taken for a
    // replacement character.
    const struct {
        std::vector<QString> dropped;
        std::vector<std::string> taken;
        // Each character that does not fit appears as its code point, while those that do fit keep
        // their byte, as \xF3 does in the first case.
        std::vector<std::string> named;  // in the one message; none: no message
    } cases[] = {
        {{QString::fromUtf8("/data/caf\u00e9.zaf"),
          QString::fromUtf8("/data/\u0141\u00f3d\u017a.zaf")},
         {"/data/caf\xE9.zaf"},
         {"/data/<U+0141>\xF3" "d<U+017A>.zaf"}},
        {{QString::fromUtf8("/data/\u4e2d.zep"), QString::fromUtf8("/data/\U0001F600.zaf")},
         {},
         {"/data/<U+4E2D>.zep", "/data/<U+1F600>.zaf"}},
        {{QString::fromUtf8("/data/\u20ac?.zaf")}, {"/data/\x80?.zaf"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken.size());
        target.paths.clear();
        corvane::modal::ClearRecords();
        // The expected box has to be set up before the drop, which is when it appears. In a case
        // without refused names no expectation is set.
        if (!c.named.empty())
            corvane::modal::ExpectMessageBox("cannot store", IDOK);
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : c.dropped)
            urls.push_back(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(4, 5), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(w, &enter);
        QDropEvent drop(QPointF(4, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &drop);
        EXPECT_EQ(target.paths, c.taken);
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        const auto records = corvane::modal::Records();
        // An ASSERT because the loop below reads records[0]. Two refused names still give one
        // record, as both are listed in the same message.
        ASSERT_EQ(records.size(), c.named.empty() ? 0u : 1u);
        for (const std::string& name : c.named)
            EXPECT_NE(records[0].text.find(name), std::string::npos) << records[0].text;
    }
    target.DestroyWindow();
}

// A window class with its own procedure, as raw Win32 code registers it.
LRESULT CALLBACK_Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answers just this message itself. The rest goes to DefWindowProc, which is how the window
    // text can be read back below.
    if (message == UM_FIRST)
        return 99;
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowMessagesTest, RegisteredClassesRunTheirProcedure) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &CALLBACK_Proc;
    wc.lpszClassName = "CorvaneTestClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Spelled in lower case on purpose of the lookup: class names match without regard to case.
    const HWND hwnd = ::CreateWindowEx(0, "corvanetestclass", "Raw", WS_CHILD | WS_VISIBLE, 0, 0,
                                       10, 10, top.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(::SendMessage(hwnd, UM_FIRST, 0, 0), 99);
    char buffer[16];
    // Returns the number of characters without the terminator, so "Raw" gives 3.
    EXPECT_EQ(::GetWindowText(hwnd, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Raw");
    EXPECT_EQ(::CreateWindowEx(0, "NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, top.m_hWnd, nullptr,
                               nullptr, nullptr),
              nullptr);
    // No CWnd stands behind this window, so it is destroyed through its handle.
    EXPECT_TRUE(::DestroyWindow(hwnd));
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
