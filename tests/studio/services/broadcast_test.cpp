// Broadcasts between real windows: sent and posted delivery, exclusion, and windows that went
// away or unregistered while a broadcast was running.

#include "studio/services/broadcast.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"

namespace {

// Each test registers some of three real windows with one CBroadcastNotify, broadcasts, and
// compares a shared log with the exact list of window, code and data it expects, so the order of
// delivery counts as much as its content. The windows write to the log from their own window
// procedures. A sent broadcast is therefore in the log when the call returns, while a posted one
// appears only after the message queue has been pumped. Tests that broadcast more than once either
// clear the log in between or extend the expected list.
struct Delivery {
    std::string window;
    UINT code;
    LPARAM data;
    bool operator==(const Delivery&) const = default;
};

// Lets a failed comparison print readable entries: the code in hex, as the expected lists write
// it, and the data in decimal. Switching back to std::dec also keeps the hex mode from leaking
// into whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Delivery& d) {
    return out << d.window << ":" << std::hex << d.code << ":" << std::dec << d.data;
}

// A window that writes down every broadcast it gets and may run a reaction inside it.
class CListener : public CWnd {
public:
    CListener(std::string name, std::vector<Delivery>* log) : m_name(std::move(name)), m_log(log) {}

    bool Make() {
        return CreateEx(0, nullptr, m_name.c_str(), WS_POPUP, 0, 0, 20, 20, nullptr, nullptr) !=
               FALSE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            // The entry is written before the reaction runs, so anything the reaction causes is
            // logged after this window's own delivery. The code travels in wParam and the data in
            // lParam.
            m_log->push_back({m_name, static_cast<UINT>(wParam), lParam});
            // This runs inside the window procedure. During a sent broadcast the notifier is still
            // in the middle of its round, which lets a test change the registrations under it.
            if (onBroadcast)
                onBroadcast();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::function<void()> onBroadcast;

private:
    std::string m_name;
    std::vector<Delivery>* m_log;
};

class BroadcastTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Drains messages left in the queue before the test's own windows exist.
        corvane::win::PumpMessages();
        ASSERT_TRUE(a.Make());
        ASSERT_TRUE(b.Make());
        ASSERT_TRUE(c.Make());
    }
    void TearDown() override {
        // The listeners are members and still exist here, so messages still posted to them are
        // dispatched now and do not linger into the next test.
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // Declared before the listeners, which keep its address: members are destroyed in reverse
    // order, so the log outlives them.
    std::vector<Delivery> log;
    CListener a{"a", &log};
    CListener b{"b", &log};
    CListener c{"c", &log};
    CBroadcastNotify notify;
};

TEST_F(BroadcastTest, SentBroadcastsReachListenersOfTheCodeInRegistrationOrder) {
    notify.Register(&b, kBroadcastProjectOpened);
    notify.Register(&a, kBroadcastProjectOpened);
    notify.Register(&a, kBroadcastProjectOpened);  // twice: still one message
    notify.Register(&c, kBroadcastDocumentSaved);
    // A null window is accepted and adds no delivery to the list below.
    notify.Register(nullptr, kBroadcastProjectOpened);

    notify.Broadcast(kBroadcastProjectOpened, 42, FALSE, nullptr);
    // b comes first because it registered first, although a was created earlier.
    const std::vector<Delivery> expected = {{"b", 0x1011, 42}, {"a", 0x1011, 42}};
    EXPECT_EQ(log, expected);

    log.clear();
    notify.Broadcast(kBroadcastWordWrap, 1, FALSE, nullptr);  // nobody listens
    EXPECT_TRUE(log.empty());
}

TEST_F(BroadcastTest, ExcludedWindowGetsNothingEvenWhenRegistered) {
    notify.Register(&a, kBroadcastActionCurrent);
    notify.Register(&b, kBroadcastActionCurrent);
    // The last argument names the window to leave out; a's registration itself stays in place.
    notify.Broadcast(kBroadcastActionCurrent, 7, FALSE, &a);
    const std::vector<Delivery> expected = {{"b", 0x6002, 7}};
    EXPECT_EQ(log, expected);
}

TEST_F(BroadcastTest, DestroyedAndUnregisteredWindowsAreSkipped) {
    notify.Register(&a, kBroadcastProjectSaved);
    notify.Register(&b, kBroadcastProjectSaved);
    notify.Register(&c, kBroadcastProjectSaved);
    // Only the window goes away; the CListener object and its entry with the notifier remain, so
    // the broadcast has to cope with a registered object that has no window.
    ASSERT_TRUE(b.DestroyWindow());  // forgot to unregister
    notify.Unregister(&c);
    EXPECT_FALSE(notify.IsRegistered(&c, kBroadcastProjectSaved));

    notify.Broadcast(kBroadcastProjectSaved, 0, FALSE, nullptr);
    const std::vector<Delivery> expected = {{"a", 0x1015, 0}};
    EXPECT_EQ(log, expected);
}

TEST_F(BroadcastTest, ListenerUnregisteringALaterOneDuringASentBroadcast) {
    notify.Register(&a, kBroadcastProjectClosing);
    notify.Register(&b, kBroadcastProjectClosing);
    notify.Register(&c, kBroadcastProjectClosing);
    // a is served first, so b loses its registration before its turn comes and must be skipped,
    // even though it was registered when the broadcast began.
    a.onBroadcast = [this] { notify.Unregister(&b); };
    // A listener registering for the code while it runs is not served in this broadcast.
    c.onBroadcast = [this] { notify.Register(&b, kBroadcastProjectClosing); };

    notify.Broadcast(kBroadcastProjectClosing, 5, FALSE, nullptr);
    // Traced: a is served and removes b, b is passed over, then c is served and registers b again.
    // That new entry sits at the end of the list but does not extend the running round.
    std::vector<Delivery> expected = {{"a", 0x1012, 5}, {"c", 0x1012, 5}};
    EXPECT_EQ(log, expected);

    // b is registered again, now after c.
    a.onBroadcast = nullptr;
    c.onBroadcast = nullptr;
    log.clear();
    notify.Broadcast(kBroadcastProjectClosing, 6, FALSE, nullptr);
    expected = {{"a", 0x1012, 6}, {"c", 0x1012, 6}, {"b", 0x1012, 6}};
    EXPECT_EQ(log, expected);
}

TEST_F(BroadcastTest, PostedBroadcastsArriveAfterTheSenderReturnsInOrder) {
    notify.Register(&c, kBroadcastProgressStep);
    notify.Register(&a, kBroadcastProgressStep);
    notify.Broadcast(kBroadcastProgressStep, 1, TRUE, nullptr);
    notify.Broadcast(kBroadcastProgressStep, 2, TRUE, nullptr);
    EXPECT_TRUE(log.empty());

    corvane::win::PumpMessages();
    // All listeners get data 1 before any gets data 2, and within each broadcast the registration
    // order c, a holds.
    const std::vector<Delivery> expected = {
        {"c", 0x1851, 1}, {"a", 0x1851, 1}, {"c", 0x1851, 2}, {"a", 0x1851, 2}};
    EXPECT_EQ(log, expected);
}

TEST_F(BroadcastTest, RegisterCodesTakesAZeroTerminatedList) {
    // A list that starts with its terminator is empty, so nothing is registered; the null list in
    // the next call counts the same.
    const UINT none[] = {0};
    notify.RegisterCodes(&a, none);
    notify.RegisterCodes(&a, nullptr);
    const UINT codes[] = {kBroadcastDocumentSaved, kBroadcastDocumentClosed, 0,
                          kBroadcastDebugFlagToggled};
    notify.RegisterCodes(nullptr, codes);
    EXPECT_FALSE(notify.IsRegistered(&a, kBroadcastDocumentSaved));

    notify.RegisterCodes(&b, codes);
    EXPECT_TRUE(notify.IsRegistered(&b, kBroadcastDocumentSaved));
    EXPECT_TRUE(notify.IsRegistered(&b, kBroadcastDocumentClosed));
    EXPECT_FALSE(notify.IsRegistered(&b, kBroadcastDebugFlagToggled));  // after the end

    notify.Broadcast(kBroadcastDocumentClosed, 9, FALSE, nullptr);
    const std::vector<Delivery> expected = {{"b", 0x7004, 9}};
    EXPECT_EQ(log, expected);
}

TEST_F(BroadcastTest, SendToWindowIgnoresRegistrations) {
    // Nothing is registered with any notifier here. The sent message to a is logged at once, the
    // posted one to b only after the pump, hence the two-stage comparison.
    CBroadcastNotify::SendToWindow(&a, kBroadcastShowWorkspace, 3, FALSE);
    CBroadcastNotify::SendToWindow(&b, kBroadcastShowWorkspace, 4, TRUE);
    std::vector<Delivery> expected = {{"a", 0x2011, 3}};
    EXPECT_EQ(log, expected);
    corvane::win::PumpMessages();
    expected.push_back({"b", 0x2011, 4});
    EXPECT_EQ(log, expected);

    ASSERT_TRUE(c.DestroyWindow());
    // c is still a valid object but has no window any more; like the null target below, it
    // receives nothing, and the log stays as it was.
    CBroadcastNotify::SendToWindow(&c, kBroadcastShowWorkspace, 5, FALSE);
    CBroadcastNotify::SendToWindow(nullptr, kBroadcastShowWorkspace, 6, FALSE);
    corvane::win::PumpMessages();
    EXPECT_EQ(log, expected);
}

// Pins the numbers themselves, so renumbering a constant fails here. The values are decimal: 8209
// is the 0x2011 that the SendToWindow test sees in its log.
TEST(BroadcastCodesTest, MessageAndCodeValues) {
    EXPECT_EQ(BroadcastMessage, WM_USER + 829u);
    struct Case {
        UINT code;
        UINT value;
    };
    const Case cases[] = {
        {kBroadcastProjectItemOpened, 4097},
        {kBroadcastProjectSelectionChanged, 4102},
        {kBroadcastSourceControlRefresh, 4146},
        {kBroadcastWordWrap, 6067},
        {kBroadcastProgressFinish, 6230},
        {kBroadcastActionEditorActive, 8199},
        {kBroadcastShowWorkspace, 8209},
        {kBroadcastActionWrittenBack, 24583},
        {kBroadcastSiteChosen, 24832},
        {kBroadcastApplicationFileOpened, 28673},
        {kBroadcastMethodSelectionChanged, 36869},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.value);
}

}  // namespace
