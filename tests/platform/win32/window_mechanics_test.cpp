// Mechanisms under the message maps: synchronous focus, activation, destruction while a handler
// runs, double clicks by class style, capture as a real grab, background erasing, cursor
// requests, scroll bars, tracking limits, icons, client widgets, subclassing and enabling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::WaitFor;
using corvane::win::MessageSpy;

// Lies above WM_USER, in the range left to window classes, so no system message shares its number.
constexpr UINT UM_PROBE = WM_USER + 300;

// Delivers the event straight to the widget and returns after its handlers have run, so callers
// can check results without pumping. The buttons argument is the state after the event: left for a
// press, none for a release.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // Qt expects a move to name no causing button; held buttons travel in the separate argument.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at) {
    SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Writes the focus and activation messages it receives as short texts.
class CNoteWnd : public CWnd {
public:
    // Null keeps the window silent. The fixture points its windows at one shared list, so the
    // order of messages between windows can be checked too.
    std::vector<std::string>* log = nullptr;
    std::string name;

    // Turns a handle into text for the log: the name of a window of this class, "?" for some other
    // window, "-" for none.
    static std::string NameOf(HWND hwnd) {
        auto* w = dynamic_cast<CNoteWnd*>(CWnd::FromHandle(hwnd));
        return w != nullptr ? w->name : (hwnd != nullptr ? "?" : "-");
    }
    void Note(const std::string& text) {
        if (log != nullptr)
            log->push_back(name + ":" + text);
    }
    void OnSetFocus(CWnd* pOldWnd) {
        // Asks for the focus from inside the handler, which shows that GetFocus already names the
        // new window when the message arrives.
        Note("setfocus<" + NameOf(pOldWnd ? pOldWnd->m_hWnd : nullptr) +
             " getfocus=" + NameOf(::GetFocus()));
        CWnd::OnSetFocus(pOldWnd);
    }
    void OnKillFocus(CWnd* pNewWnd) {
        Note("killfocus>" + NameOf(pNewWnd ? pNewWnd->m_hWnd : nullptr));
        CWnd::OnKillFocus(pNewWnd);
    }
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL) {
        Note(std::string(nState == WA_INACTIVE ? "inactive" : "active") +
             " other=" + NameOf(pWndOther ? pWndOther->m_hWnd : nullptr));
    }
    void OnActivateApp(BOOL bActive, DWORD) { Note(bActive ? "app-on" : "app-off"); }
    void OnEnable(BOOL bEnable) { Note(bEnable ? "enable" : "disable"); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNoteWnd, CWnd)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_ACTIVATE()
ON_WM_ACTIVATEAPP()
ON_WM_ENABLE()
END_MESSAGE_MAP()

class WindowMechanicsTest : public GuiTest {
protected:
    // The log and name are set before creation so that messages sent while the window is being
    // made are noted as well. A failed assertion leaves only this helper, not the calling test.
    void MakeTop(CNoteWnd& wnd, const char* name, int x) {
        wnd.log = &log;
        wnd.name = name;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, name, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 10, 200,
                                 150, nullptr, nullptr));
    }
    // The id also picks the row: id 1 spans y 40 to 60 and id 2 spans 70 to 90, so siblings don't
    // overlap.
    void MakeChild(CNoteWnd& wnd, const char* name, CWnd& parent, int id) {
        wnd.log = &log;
        wnd.name = name;
        ASSERT_TRUE(wnd.Create(nullptr, name, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                               CRect(10, 10 + id * 30, 90, 30 + id * 30), &parent,
                               static_cast<UINT>(id)));
    }
    // The windows local to the test are gone by now; pumping lets work they posted finish before
    // the base fixture takes its own things down.
    void TearDown() override {
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    // Whatever activation showing the windows asked of the platform has come and gone, so
    // the test's own activation is the last word.
    static void SettleActivation() {
        // The result is ignored on purpose: a platform that activates nothing costs the wait but
        // doesn't fail the test.
        WaitFor([] { return QApplication::activeWindow() != nullptr; }, 500);
        corvane::win::PumpMessages();
    }
    std::vector<std::string> log;
};

// Two top-level windows are needed, so that focus can move both inside the active window and
// across to a window that isn't active.
TEST_F(WindowMechanicsTest, SetFocusSendsBothMessagesBeforeItReturns) {
    CNoteWnd top, other, a, b, c;
    MakeTop(top, "top", 10);
    MakeTop(other, "other", 300);
    MakeChild(a, "a", top, 1);
    MakeChild(b, "b", top, 2);
    MakeChild(c, "c", other, 1);
    SettleActivation();
    QApplication::setActiveWindow(top.GetWidget());
    a.SetFocus();
    corvane::win::PumpMessages();
    // The first case expects "a" to lose the focus, so the table means nothing unless this holds.
    ASSERT_EQ(::GetFocus(), a.m_hWnd);

    struct Case {
        const char* what;
        CNoteWnd* target;
        std::vector<std::string> expected;
    };
    // The cases run in order and each starts from the focus the last one left: a to b, b to c,
    // then c again, which must send nothing.
    const Case cases[] = {
        {"within the active window", &b, {"a:killfocus>b", "b:setfocus<a getfocus=b"}},
        {"into a window not active yet", &c, {"b:killfocus>c", "c:setfocus<b getfocus=c"}},
        {"the focus it has already", &c, {}},
    };
    for (const Case& k : cases) {
        log.clear();
        ::SetFocus(k.target->m_hWnd);
        EXPECT_EQ(::GetFocus(), k.target->m_hWnd) << k.what;
        // Moving to another top-level window may log activation too. Only lines with "focus" are
        // compared, and this is done before any pumping, so just the messages sent inside SetFocus
        // count.
        std::vector<std::string> focusLog;
        for (const std::string& line : log) {
            if (line.find("focus") != std::string::npos)
                focusLog.push_back(line);
        }
        EXPECT_EQ(focusLog, k.expected) << k.what;
        // Qt's own focus events follow; they repeat nothing.
        WaitFor([&] { return k.target->GetWidget()->hasFocus(); }, 500);
        corvane::win::PumpMessages();
        // Counts the whole log again after Qt has delivered its own focus events. A setfocus line
        // holds the word twice but counts once, so the total must still equal the expected number
        // of lines.
        size_t focusLines = 0;
        for (const std::string& line : log)
            focusLines += line.find("focus") != std::string::npos ? 1 : 0;
        EXPECT_EQ(focusLines, k.expected.size()) << k.what;
        EXPECT_EQ(::GetFocus(), k.target->m_hWnd) << k.what;
    }
    log.clear();
    ::SetFocus(nullptr);
    // With no new window there is a single message, and its other window is null, written "-".
    EXPECT_EQ(log, (std::vector<std::string>{"c:killfocus>-"}));
    EXPECT_EQ(::GetFocus(), nullptr);
    top.DestroyWindow();
    other.DestroyWindow();
}

TEST_F(WindowMechanicsTest, ActivationNamesTheOtherWindowAndTellsTheApplication) {
    CNoteWnd first, second;
    MakeTop(first, "first", 10);
    MakeTop(second, "second", 300);
    SettleActivation();
    // Puts the first window in front, which is the state the first step starts from.
    QApplication::setActiveWindow(first.GetWidget());
    corvane::win::PumpMessages();

    struct Step {
        const char* what;
        CNoteWnd* activate;  // null: the program loses the activation
        std::vector<std::string> expected;
    };
    // The steps depend on their order. Between two windows of the program each side names the
    // other and no application message is sent. Leaving the program sends the deactivation first
    // and then tells both windows; coming back tells both first and activates last, with no other
    // window to name.
    const Step steps[] = {
        {"to another window of the program",
         &second,
         {"first:inactive other=second", "second:active other=first"}},
        {"to another program",
         nullptr,
         {"second:inactive other=-", "first:app-off", "second:app-off"}},
        {"back from the other program",
         &first,
         {"first:app-on", "second:app-on", "first:active other=-"}},
    };
    for (const Step& s : steps) {
        log.clear();
        // A null active window is how Qt shows that the program has no active window, so it stands
        // in for switching to another program.
        QApplication::setActiveWindow(s.activate ? s.activate->GetWidget() : nullptr);
        corvane::win::PumpMessages();
        std::vector<std::string> seen;
        for (const std::string& line : log) {
            // Activation may move the focus as well; those lines belong to the focus test and are
            // left out here.
            if (line.find("focus") == std::string::npos)
                seen.push_back(line);
        }
        EXPECT_EQ(seen, s.expected) << s.what;
    }
    first.DestroyWindow();
    second.DestroyWindow();
}

// Destroys itself from its own click handler and then waits, pumping messages; what it sees
// there is kept outside the object, which is gone afterwards.
struct SeenInHandler {
    bool windowGone = false;
    bool objectAlive = false;
    bool widgetAlive = false;
};

class CSelfDestroying : public CWnd {
public:
    // Static, because the test reads it after the object has been deleted. It outlives a single
    // run, so the test resets it first.
    static inline bool deleted = false;
    static inline SeenInHandler seen;
    // Becomes null by itself when the widget is deleted, which is how the handler can tell whether
    // its widget still exists.
    QPointer<QWidget> widget;

    ~CSelfDestroying() override { deleted = true; }
    // The object owns itself: it must be made with new, and nobody else may delete it.
    void PostNcDestroy() override { delete this; }
    void OnLButtonDown(UINT, CPoint) {
        // Copied first because the member no longer holds the handle once the window is destroyed.
        const HWND self = m_hWnd;
        DestroyWindow();
        corvane::win::PumpMessages();
        // A nested pump may hold deferred deletions back, so they are asked for outright. Even
        // then the widget must survive, as its own event is still being delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seen.windowGone = !::IsWindow(self);
        seen.objectAlive = !deleted;
        seen.widgetAlive = !widget.isNull();
        widget = nullptr;  // the object is still there to write to
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfDestroying, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, WindowDestroyedInItsOwnHandlerIsDeletedOnlyAfterIt) {
    CNoteWnd top;
    MakeTop(top, "top", 10);
    CSelfDestroying::deleted = false;
    CSelfDestroying::seen = SeenInHandler{};
    // Never deleted by the test, since PostNcDestroy does that. The pointer must not be used after
    // the press below.
    auto* doomed = new CSelfDestroying;
    ASSERT_TRUE(
        doomed->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(5, 5, 60, 60), &top, 3));
    doomed->widget = doomed->GetWidget();
    // A second guarded pointer kept outside the object, so the widget can still be checked when
    // the object is gone.
    QPointer<QWidget> widget = doomed->GetWidget();
    SendMouse(widget, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton);
    EXPECT_TRUE(CSelfDestroying::seen.windowGone);
    EXPECT_TRUE(CSelfDestroying::seen.objectAlive) << "deleted under its own handler";
    EXPECT_TRUE(CSelfDestroying::seen.widgetAlive) << "widget deleted under its own event";
    // Checked with no pumping in between: the object goes as soon as the outermost handler
    // returns, whereas the widget may wait for the pump that follows.
    EXPECT_TRUE(CSelfDestroying::deleted) << "deleted once no handler runs";
    corvane::win::PumpMessages();
    EXPECT_TRUE(widget.isNull());
    top.DestroyWindow();
}

TEST_F(WindowMechanicsTest, DoubleClicksNeedTheClassStyle) {
    CNoteWnd top;
    MakeTop(top, "top", 10);
    // One class with the double-click style and one without; all other fields stay zero, so the
    // style is the only difference that matters.
    WNDCLASS withDbl{};
    withDbl.style = CS_DBLCLKS;
    withDbl.lpszClassName = "MechanicsDoubleClicks";
    WNDCLASS without{};
    without.lpszClassName = "MechanicsSingleClicks";
    ASSERT_TRUE(AfxRegisterClass(&withDbl));
    ASSERT_TRUE(AfxRegisterClass(&without));
    struct Case {
        const char* className;
        // The message expected for the second press; the first press and both releases are the
        // same in each case.
        UINT second;
    };
    const Case cases[] = {
        {nullptr, WM_LBUTTONDBLCLK},  // the class library's default class has CS_DBLCLKS
        {"MechanicsDoubleClicks", WM_LBUTTONDBLCLK},
        {"MechanicsSingleClicks", WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        CWnd wnd;
        ASSERT_TRUE(
            wnd.Create(c.className, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &top, 4));
        MessageSpy spy(wnd.m_hWnd);
        QWidget* client = wnd.GetClientWidget();
        Click(client, QPoint(5, 5));
        // Qt sends a double-click event in place of a second press. For a class without the style
        // it has to be turned back into a plain button-down.
        SendMouse(client, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
        SendMouse(client, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
        // The three message numbers follow one another, so this range takes in down, up and double
        // click and leaves out mouse moves and the rest.
        EXPECT_EQ(spy.Numbers(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, c.second, WM_LBUTTONUP}))
            << (c.className ? c.className : "default class");
        wnd.DestroyWindow();
    }
    top.DestroyWindow();
}

TEST_F(WindowMechanicsTest, CaptureHoldsARealMouseGrab) {
    CNoteWnd top, a, b;
    MakeTop(top, "top", 10);
    MakeChild(a, "a", top, 1);
    MakeChild(b, "b", top, 2);
    ::SetCapture(a.m_hWnd);
    // The grab sits on the client widget, which isn't always the window's outer widget.
    EXPECT_EQ(QWidget::mouseGrabber(), a.GetClientWidget());
    ::SetCapture(b.m_hWnd);
    // Capture passes straight from one window to the other with no release between them.
    EXPECT_EQ(QWidget::mouseGrabber(), b.GetClientWidget());
    ::ReleaseCapture();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ::SetCapture(a.m_hWnd);
    // Destroyed while it still holds the capture, so both Qt's grab and the window layer's own
    // record have to be cleared.
    a.DestroyWindow();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "a destroyed window keeps no grab";
    EXPECT_EQ(::GetCapture(), nullptr);
    top.DestroyWindow();
}

// Notes the order of erasing and painting; erases itself only when told to.
class CPaintOrderWnd : public CWnd {
public:
    std::vector<UINT> order;
    BOOL ownErase = FALSE;
    BOOL OnEraseBkgnd(CDC* pDC) {
        order.push_back(WM_ERASEBKGND);
        // Returning TRUE without painting claims that the background is done, which must keep the
        // class brush away.
        return ownErase ? TRUE : CWnd::OnEraseBkgnd(pDC);
    }
    void OnPaint() {
        // Noted before BeginPaint, so an erase sent from inside that call would come second in the
        // list. Nothing is drawn between the two calls, so the pixels show the erase alone.
        order.push_back(WM_PAINT);
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintOrderWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, BackgroundIsErasedWithTheClassBrushBeforePainting) {
    // One registered class serves both cases, so only the handler's answer decides whether the
    // green appears.
    const LPCSTR green = AfxRegisterWndClass(0, nullptr, ::CreateSolidBrush(RGB(0, 128, 0)));
    struct Case {
        const char* what;
        BOOL ownErase;
        bool green;
    };
    const Case cases[] = {
        {"default erase paints the class brush", FALSE, true},
        {"a handler that erases keeps the brush off", TRUE, false},
    };
    for (const Case& c : cases) {
        CPaintOrderWnd wnd;
        wnd.ownErase = c.ownErase;
        ASSERT_TRUE(wnd.CreateEx(0, green, "Green", WS_POPUP | WS_VISIBLE, 10, 10, 80, 60, nullptr,
                                 nullptr));
        corvane::win::PumpMessages();
        // Showing the window has already painted it; clearing the list leaves only the paint that
        // grab causes.
        wnd.order.clear();
        // Renders the widget before returning, so the order and the pixels belong to the same
        // paint.
        const QImage image = wnd.GetClientWidget()->grab().toImage();
        ASSERT_GE(wnd.order.size(), 2u) << c.what;
        EXPECT_EQ(wnd.order[0], WM_ERASEBKGND) << c.what;
        EXPECT_EQ(wnd.order[1], WM_PAINT) << c.what;
        // The point (40, 30) is the middle of the 80 by 60 window.
        EXPECT_EQ(image.pixelColor(40, 30) == QColor(0, 128, 0), c.green) << c.what;
        wnd.DestroyWindow();
    }
}

// Answers WM_SETCURSOR when told to, and notes what it was asked.
class CCursorWnd : public CWnd {
public:
    std::vector<std::string> asked;
    BOOL take = FALSE;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
        // Writes "own:hit:message", where the first part is 1 if the mouse is over this very
        // window and 0 if a child passed the question up.
        asked.push_back(std::to_string(pWnd == this) + ":" + std::to_string(nHitTest) + ":" +
                        std::to_string(message));
        // The base handler puts the question to the parent and falls back to the class cursor, so
        // calling it is what makes the parent hear of it.
        return take ? TRUE : CWnd::OnSetCursor(pWnd, nHitTest, message);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCursorWnd, CWnd)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, CursorIsAskedForBeforeMovesAndClicks) {
    // Only the child gets the class with the cross, so a cross on its widget shows that the
    // child's class cursor was used.
    const LPCSTR cross = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_CROSS));
    CCursorWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100,
                                nullptr, nullptr));
    CCursorWnd child;
    ASSERT_TRUE(
        child.Create(cross, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 60), &parent, 5));
    QWidget* client = child.GetClientWidget();
    client->unsetCursor();

    struct Case {
        const char* what;
        BOOL parentTakes;
        bool capture;
        std::vector<std::string> childAsked;
        std::vector<std::string> parentAsked;
        bool crossShown;
    };
    const std::string move = std::to_string(WM_MOUSEMOVE);
    // Hit code 1 is the client area. The child is asked first and sees itself, "1:1:", then its
    // parent sees a window other than itself, "0:1:". A parent that answers TRUE stops the class
    // cursor from being set.
    const Case cases[] = {
        {"nobody answers: the class cursor", FALSE, false, {"1:1:" + move}, {"0:1:" + move}, true},
        {"the parent answers first", TRUE, false, {"1:1:" + move}, {"0:1:" + move}, false},
        {"never while a window has the capture", FALSE, true, {}, {}, false},
    };
    for (const Case& c : cases) {
        parent.take = c.parentTakes;
        parent.asked.clear();
        child.asked.clear();
        // Removes the cross a previous case may have left, which would otherwise pass for this
        // case's result.
        client->unsetCursor();
        // With the capture set, the same move must ask nobody and leave the cursor alone.
        if (c.capture)
            child.SetCapture();
        SendMouse(client, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton);
        if (c.capture)
            ::ReleaseCapture();
        EXPECT_EQ(child.asked, c.childAsked) << c.what;
        EXPECT_EQ(parent.asked, c.parentAsked) << c.what;
        EXPECT_EQ(client->cursor().shape() == Qt::CrossCursor, c.crossShown) << c.what;
    }
    parent.DestroyWindow();
}

// Scrolls as a program usually does: it moves the bar itself on what it is told.
class CScrollWnd : public CWnd {
public:
    std::vector<std::string> told;
    BOOL follow = TRUE;
    CWnd* lastBar = nullptr;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
        // Kept only to be compared by address. It is null when the window's own bar reports and
        // names the control otherwise.
        lastBar = reinterpret_cast<CWnd*>(pScrollBar);
        std::string line = std::to_string(nSBCode);
        // The position argument carries meaning only for the two thumb codes, so it is written for
        // those alone.
        if (nSBCode == SB_THUMBTRACK || nSBCode == SB_THUMBPOSITION)
            line += "@" + std::to_string(nPos);
        if (nSBCode == SB_THUMBTRACK) {
            SCROLLINFO info{};
            // Reads the tracking position while the message is being handled, to compare it with
            // the one passed in the message.
            GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
            line += " track=" + std::to_string(info.nTrackPos);
        }
        told.push_back(line);
        // A control's messages are noted but not acted on, because the code below moves the
        // window's own bar.
        if (!follow || pScrollBar != nullptr)
            return;
        SCROLLINFO info{};
        GetScrollInfo(SB_VERT, &info, SIF_ALL);
        // Tracking has no branch, so the stored position stays put during a drag and changes when
        // the thumb is let go.
        if (nSBCode == SB_LINEDOWN)
            SetScrollPos(SB_VERT, info.nPos + 1);
        else if (nSBCode == SB_PAGEDOWN)
            SetScrollPos(SB_VERT, info.nPos + static_cast<int>(info.nPage));
        else if (nSBCode == SB_THUMBPOSITION)
            SetScrollPos(SB_VERT, static_cast<int>(nPos));
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScrollWnd, CWnd)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

QRect BarPart(QScrollBar* bar, QStyle::SubControl part) {
    // Fills in the style option by hand, because QScrollBar keeps its own method for that
    // protected. The rectangle depends on the current value and page, so it must be computed anew
    // after each move.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    // Styles read the direction from this flag as well as from the orientation field.
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

TEST_F(WindowMechanicsTest, ScrollBarsReportAndLeaveThePositionToTheProgram) {
    CScrollWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Scrolling", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 10, 10,
                             200, 300, nullptr, nullptr));
    // The window has just the vertical bar and no other scroll bar yet, so the first one found is
    // the right one.
    QScrollBar* bar = wnd.GetWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(wnd.GetClientWidget(), wnd.GetWidget()) << "the client area lies beside the bar";
    SCROLLINFO set{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 5, 0};
    wnd.SetScrollInfo(SB_VERT, &set);
    corvane::win::PumpMessages();
    SCROLLINFO got{};
    ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &got));
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 5);
    // The last reachable position leaves a full page in view: 99 - 10 + 1 = 90.
    EXPECT_EQ(wnd.GetScrollLimit(SB_VERT), 90);
    EXPECT_TRUE(bar->isVisible());

    const std::string line = std::to_string(SB_LINEDOWN);
    const std::string page = std::to_string(SB_PAGEDOWN);
    const std::string end = std::to_string(SB_ENDSCROLL);
    struct Case {
        const char* what;
        QStyle::SubControl part;
        BOOL follow;
        std::vector<std::string> told;
        int pos;
    };
    // The position carries over from case to case: a line from 5 gives 6, the ignored line leaves
    // 6, and a page of 10 gives 16. The second case shows that Qt's bar doesn't move by itself.
    const Case cases[] = {
        {"arrow, program moves the bar", QStyle::SC_ScrollBarAddLine, TRUE, {line, end}, 6},
        {"arrow, program leaves it", QStyle::SC_ScrollBarAddLine, FALSE, {line, end}, 6},
        {"page below the thumb", QStyle::SC_ScrollBarAddPage, TRUE, {page, end}, 16},
    };
    for (const Case& c : cases) {
        wnd.told.clear();
        wnd.follow = c.follow;
        Click(bar, BarPart(bar, c.part).center());
        EXPECT_EQ(wnd.told, c.told) << c.what;
        EXPECT_EQ(wnd.GetScrollPos(SB_VERT), c.pos) << c.what;
        // Qt's value must agree with the stored position, or the thumb would show a place the
        // program never chose.
        EXPECT_EQ(bar->value(), c.pos) << c.what;
    }

    // Dragging the thumb tracks, then sets the position where it was let go.
    wnd.told.clear();
    wnd.follow = TRUE;
    // Taken after the clicks, when the thumb stands at 16; the drag then goes 60 pixels down,
    // inside the bar's length.
    const QPoint from = BarPart(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint to = from + QPoint(0, 60);
    SendMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
    // The press on the thumb reports nothing. The move gives the tracking message and the release
    // gives the position and the end.
    ASSERT_EQ(wnd.told.size(), 3u);
    const int dropped = wnd.GetScrollPos(SB_VERT);
    EXPECT_GT(dropped, 16);
    const std::string at = std::to_string(dropped);
    // The exact distance depends on the style, so the drop position is read back and used as the
    // expected text. Message and GetScrollInfo must give the same number.
    EXPECT_EQ(wnd.told[0], std::to_string(SB_THUMBTRACK) + "@" + at + " track=" + at);
    EXPECT_EQ(wnd.told[1], std::to_string(SB_THUMBPOSITION) + "@" + at);
    EXPECT_EQ(wnd.told[2], end);

    // Nothing to scroll: the bar goes, or stays disabled when asked to.
    SCROLLINFO small{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    wnd.SetScrollInfo(SB_VERT, &small);
    EXPECT_FALSE(bar->isVisible());
    // Same range and page; the added flag alone turns hiding into disabling.
    small.fMask |= SIF_DISABLENOSCROLL;
    wnd.SetScrollInfo(SB_VERT, &small);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());

    // A scroll bar control tells its parent, naming itself.
    CWnd control;
    ASSERT_TRUE(control.Create("SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | 1 /* vertical */,
                               CRect(5, 5, 25, 200), &wnd, 77));
    SCROLLINFO ctl{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 50, 0, 0, 0};
    ::SetScrollInfo(control.m_hWnd, SB_CTL, &ctl, TRUE);
    // For the control the widget is the scroll bar itself, not a frame with a bar inside it.
    auto* ctlBar = qobject_cast<QScrollBar*>(control.GetWidget());
    ASSERT_NE(ctlBar, nullptr);
    wnd.told.clear();
    Click(ctlBar, BarPart(ctlBar, QStyle::SC_ScrollBarAddLine).center());
    // The codes match those of the window's own bar, so the bar passed along is what tells the two
    // sources apart.
    EXPECT_EQ(wnd.told, (std::vector<std::string>{line, end}));
    EXPECT_EQ(wnd.lastBar, &control);
    wnd.DestroyWindow();
}

class CTrackWnd : public CWnd {
public:
    // Public and changeable, so a test can give a different limit after the window exists.
    POINT minTrack{220, 160};
    int asked = 0;
    void OnGetMinMaxInfo(MINMAXINFO* info) {
        ++asked;
        // Sets the minimum alone; the other limits stay as the caller filled them in.
        info->ptMinTrackSize = minTrack;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTrackWnd, CWnd)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, TrackingLimitsComeFromGetMinMaxInfoAndMayChange) {
    CTrackWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Tracked", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                             nullptr));
    wnd.ShowWindow(SW_SHOW);
    // Creating and showing must already have asked for the limits, before any explicit move.
    EXPECT_GT(wnd.asked, 0);
    EXPECT_EQ(wnd.GetWidget()->minimumSize(), QSize(220, 160));
    wnd.MoveWindow(10, 10, 50, 50);
    // The 50 by 50 request is raised to the minimum in both directions.
    EXPECT_EQ(wnd.GetWidget()->size(), QSize(220, 160));
    // Nothing tells the window that the limit changed. The next move reaches 100 by 80 only if the
    // message is sent again, since the old minimum of 220 by 160 would stop it.
    wnd.minTrack = POINT{60, 40};
    // The size given is the window's with its frame, as GetWindowRect reads it back.
    wnd.MoveWindow(10, 10, 100, 80);
    CRect rect;
    wnd.GetWindowRect(&rect);
    EXPECT_EQ(QSize(rect.Width(), rect.Height()), QSize(100, 80));
    wnd.DestroyWindow();
}

TEST_F(WindowMechanicsTest, IconsAreSetThroughWmSetIcon) {
    CNoteWnd top;
    MakeTop(top, "top", 10);
    const HICON app = ::LoadIcon(nullptr, IDI_APPLICATION);
    const HICON question = ::LoadIcon(nullptr, IDI_QUESTION);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(question, nullptr);
    // SetIcon returns the icon that was there before: null the first time, then the one set just
    // above.
    EXPECT_EQ(top.SetIcon(app, TRUE), nullptr);
    EXPECT_EQ(top.SetIcon(question, TRUE), app);
    EXPECT_EQ(top.GetIcon(TRUE), question);
    EXPECT_EQ(top.GetIcon(FALSE), question) << "the small icon falls back to the big one";
    // Null although GetIcon has just answered for the small icon: the fallback is worked out on
    // reading and never stored.
    EXPECT_EQ(top.SetIcon(app, FALSE), nullptr);
    EXPECT_EQ(top.GetIcon(FALSE), app);
    top.DestroyWindow();
}

// Shows a caption line above its client area, which is an inner widget.
class CCaptionedWnd : public CWnd {
public:
    // Both pointers are filled in by CreateWidget and belong to the outer widget through Qt's
    // parent links, so they dangle once the window is gone.
    QWidget* inner = nullptr;
    QLabel* caption = nullptr;
    std::vector<CPoint> clicks;

    // The outer widget carries the window and the layout stacks the caption over the inner one.
    // Zero margins and stretch 1 give the inner widget all the space left by the label.
    QWidget* CreateWidget(const CREATESTRUCT&, QWidget* parent) override {
        auto* outer = new QWidget(parent);
        auto* layout = new QVBoxLayout(outer);
        layout->setContentsMargins(0, 0, 0, 0);
        caption = new QLabel("caption", outer);
        caption->setFixedHeight(20);
        layout->addWidget(caption);
        inner = new QWidget(outer);
        layout->addWidget(inner, 1);
        return outer;
    }
    // Depends on CreateWidget having run, as the inner widget is null before that.
    QWidget* ChooseClientWidget(QWidget*) override { return inner; }
    void OnLButtonDown(UINT, CPoint point) { clicks.push_back(point); }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCaptionedWnd, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, WindowNamesItsClientWidgetAndItsOverlayGoesWithIt) {
    CCaptionedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Captioned", WS_POPUP | WS_VISIBLE, 10, 10, 200, 120,
                             nullptr, nullptr));
    corvane::win::PumpMessages();
    ASSERT_EQ(wnd.GetClientWidget(), wnd.inner);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(wnd.inner->width(), wnd.inner->height()));
    Click(wnd.inner, QPoint(7, 8));
    Click(wnd.caption, QPoint(7, 8));
    // The click on the inner widget arrives with its coordinates unchanged, not shifted by the
    // caption's height. The one on the caption isn't client input and is dropped.
    EXPECT_EQ(wnd.clicks, (std::vector<CPoint>{CPoint(7, 8)}));

    const HDC dc = ::GetDC(wnd.m_hWnd);
    RECT focus{2, 2, 20, 20};
    ::DrawFocusRect(dc, &focus);
    ::ReleaseDC(wnd.m_hWnd, dc);
    // The focus rectangle is kept as an overlay shape, so it is still there after the device
    // context has been released.
    ASSERT_EQ(corvane::gdi::OverlayShapes(wnd.m_hWnd).size(), 1u);
    QPointer<QWidget> overlay = corvane::gdi::OverlayWidget(wnd.m_hWnd);
    ASSERT_FALSE(overlay.isNull());
    // The overlay hangs on the client widget, not the outer one, so client coordinates fit it
    // without an offset.
    EXPECT_EQ(overlay->parentWidget(), wnd.inner);

    // Moved later (a bar whose contents change): input follows the new widget.
    wnd.SetClientWidget(wnd.caption);
    // The roles are now swapped: clicks on the inner widget are dropped and those on the caption
    // arrive.
    wnd.clicks.clear();
    Click(wnd.inner, QPoint(1, 1));
    Click(wnd.caption, QPoint(3, 4));
    EXPECT_EQ(wnd.clicks, (std::vector<CPoint>{CPoint(3, 4)}));

    // Kept for the lookup after destruction, when the object no longer has a handle.
    const HWND hwnd = wnd.m_hWnd;
    wnd.DestroyWindow();
    // The shapes must be gone at once, while the overlay widget may last until the pump below.
    EXPECT_TRUE(corvane::gdi::OverlayShapes(hwnd).empty());
    corvane::win::PumpMessages();
    EXPECT_TRUE(overlay.isNull());
}

class CPreSubWnd : public CWnd {
public:
    int calls = 0;
    bool hadHandle = false;
    void PreSubclassWindow() override {
        ++calls;
        // Noted at the moment of the call, because the hook is of use only if the window can
        // already be reached through the object.
        hadHandle = m_hWnd != nullptr && ::IsWindow(m_hWnd);
    }
};

class CProbeWnd : public CWnd {
public:
    int probes = 0;
    // The answer is the running count, so a sender learns both that the probe arrived and how many
    // came before it.
    LRESULT OnProbe(WPARAM, LPARAM) { return ++probes; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
ON_MESSAGE(UM_PROBE, &CProbeWnd::OnProbe)
END_MESSAGE_MAP()

TEST_F(WindowMechanicsTest, SubclassingCallsPreSubclassWindowAndDestroyEndsTheChain) {
    CNoteWnd top;
    MakeTop(top, "top", 10);
    CPreSubWnd created;
    ASSERT_TRUE(created.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &top, 1));
    // Ordinary creation runs the hook too, exactly once, not just an explicit SubclassWindow.
    EXPECT_EQ(created.calls, 1);
    EXPECT_TRUE(created.hadHandle);

    CProbeWnd first;
    ASSERT_TRUE(first.Create("EDIT", "x", WS_CHILD, CRect(0, 0, 50, 20), &top, 2));
    CPreSubWnd sub;
    // Both objects now refer to one window: the new one hears messages first and passes on what it
    // doesn't handle.
    ASSERT_TRUE(sub.SubclassWindow(first.m_hWnd));
    EXPECT_EQ(sub.calls, 1);
    EXPECT_EQ(::SendMessage(sub.m_hWnd, UM_PROBE, 0, 0), 1) << "unhandled: the first object";

    // After the window's end the object starts afresh: the old object hears nothing more.
    sub.DestroyWindow();
    // Destroying through the second object also clears the first one's handle.
    EXPECT_EQ(first.m_hWnd, nullptr);
    ASSERT_TRUE(sub.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &top, 3));
    ::SendMessage(sub.m_hWnd, UM_PROBE, 0, 0);
    // Still 1 from the earlier probe. A chain left over from the old window would have made it 2.
    EXPECT_EQ(first.probes, 1);
    top.DestroyWindow();
}

TEST_F(WindowMechanicsTest, EnabledStateIsTheWindowsOwn) {
    CNoteWnd top, child, owned;
    MakeTop(top, "top", 10);
    MakeChild(child, "child", top, 1);
    owned.log = &log;
    owned.name = "owned";
    // A popup created with a window handle is owned by that window and isn't its child, which is
    // why disabling the top window leaves it alone.
    ASSERT_TRUE(owned.CreateEx(0, nullptr, "Owned", WS_POPUP | WS_VISIBLE, 300, 10, 100, 80,
                               top.m_hWnd, nullptr));
    log.clear();

    // EnableWindow returns whether the window was disabled before, so FALSE here means that it had
    // been enabled.
    EXPECT_FALSE(::EnableWindow(top.m_hWnd, FALSE));
    EXPECT_FALSE(top.IsWindowEnabled());
    EXPECT_TRUE(child.IsWindowEnabled()) << "a child keeps its own state";
    EXPECT_FALSE(child.GetStyle() & WS_DISABLED);
    // Qt's effective state includes the parents, whereas the style above records just what was set
    // on this window.
    EXPECT_FALSE(child.GetWidget()->isEnabled()) << "yet takes no input";
    EXPECT_TRUE(owned.IsWindowEnabled());
    EXPECT_TRUE(owned.GetWidget()->isEnabled()) << "an owned window stays usable";

    EXPECT_FALSE(::EnableWindow(child.m_hWnd, FALSE));
    // TRUE because the window was disabled; the repeated call finds it enabled and returns FALSE.
    EXPECT_TRUE(::EnableWindow(top.m_hWnd, TRUE));
    EXPECT_FALSE(::EnableWindow(top.m_hWnd, TRUE)) << "no change, no message";
    EXPECT_FALSE(child.IsWindowEnabled());
    // Enabling the parent must not undo the child's own disabling, which was set while the parent
    // was disabled.
    EXPECT_FALSE(child.GetWidget()->isEnabled());
    std::vector<std::string> enables;
    for (const std::string& line : log) {
        // The piece "able" matches both "enable" and "disable" and keeps focus and activation
        // lines out.
        if (line.find("able") != std::string::npos)
            enables.push_back(line);
    }
    // The child hears only of its own change; disabling and enabling the parent sends it nothing.
    EXPECT_EQ(enables, (std::vector<std::string>{"top:disable", "child:disable", "top:enable"}));
    owned.DestroyWindow();
    top.DestroyWindow();
}

// The visible style is the window's own, as the enabled state is: a child made visible in a
// hidden frame says so, though it is not on the screen until the frame shows.
TEST_F(WindowMechanicsTest, VisibleStyleIsTheWindowsOwn) {
    CNoteWnd top, shown, hidden;
    top.log = shown.log = hidden.log = &log;
    // Created without WS_VISIBLE, so the children exist for a while inside a frame that isn't
    // shown.
    ASSERT_TRUE(
        top.CreateEx(0, nullptr, "top", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr));
    ASSERT_TRUE(
        shown.Create(nullptr, "shown", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 30), &top, 1));
    ASSERT_TRUE(hidden.Create(nullptr, "hidden", WS_CHILD, CRect(10, 40, 90, 60), &top, 2));
    EXPECT_TRUE(shown.GetStyle() & WS_VISIBLE);
    // IsWindowVisible also needs the parents to be visible, while the style bit looks at this
    // window alone.
    EXPECT_FALSE(shown.IsWindowVisible()) << "its frame is hidden";
    EXPECT_FALSE(hidden.GetStyle() & WS_VISIBLE);
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(shown.IsWindowVisible());
    EXPECT_FALSE(hidden.IsWindowVisible());
    top.ShowWindow(SW_HIDE);
    // Hiding the frame clears its own bit and leaves the child's, so showing it again would bring
    // the child back.
    EXPECT_TRUE(shown.GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(top.GetStyle() & WS_VISIBLE);
    top.DestroyWindow();
}

// Hears WM_DESTROY while its own child (a control) still exists, as an owned window must.
class COwnedWnd : public CWnd {
public:
    bool destroyed = false;
    bool childThereAtDestroy = false;
    CWnd child;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Looks before the base class handles the message, so the answer describes the moment the
        // window is told.
        if (message == WM_DESTROY) {
            destroyed = true;
            childThereAtDestroy = ::IsWindow(child.GetSafeHwnd()) != FALSE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(WindowMechanicsTest, OwnedWindowsGoWithTheirOwnerBeforeIt) {
    CNoteWnd owner;
    MakeTop(owner, "owner", 10);
    COwnedWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, nullptr, "owned", WS_POPUP | WS_CAPTION, 0, 0, 80, 60,
                               owner.GetSafeHwnd(), nullptr));
    ASSERT_TRUE(owned.child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(2, 2, 20, 20),
                                   &owned, 5));
    // The handle given at creation has to lead back to the owner's object.
    EXPECT_EQ(owned.GetOwner(), &owner);
    // Saved now, since the object gives up its handle when the owner takes it down.
    const HWND ownedHandle = owned.GetSafeHwnd();
    owner.DestroyWindow();
    // Gone at once, not when Qt deletes the owner's widget later, and whole when told.
    EXPECT_TRUE(owned.destroyed);
    // The owned window has to hear of its end before its children are destroyed, so a handler can
    // still read its controls.
    EXPECT_TRUE(owned.childThereAtDestroy);
    EXPECT_FALSE(::IsWindow(ownedHandle));
    // Lets the deferred widget deletions run while the window objects on the stack still exist.
    corvane::win::PumpMessages();
}

}  // namespace
