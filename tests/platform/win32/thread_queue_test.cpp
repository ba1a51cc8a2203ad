/*
 * Posts thread messages to real queues and checks what GetMessage and PeekMessage hand back.
 * Helper threads report their id through a promise, so the test posts after the id is known and,
 * where a queue was asked for, after it exists. The last test posts to its own thread, so each
 * message it posts has to be taken out again before its checks for an empty queue can hold.
 */
#include "platform/win32/thread_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/core/file_api.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kOther = WM_USER + 2;

// Starts a thread that makes its queue (or not), tells its id and then runs `body`.
template <typename Body>
std::thread StartThread(bool makeQueue, std::promise<DWORD>& id, Body body) {
    // The promise is captured by reference and must outlive the thread, so callers join before it
    // leaves scope; `body` is copied.
    return std::thread([makeQueue, &id, body] {
        if (makeQueue) {
            MSG msg;
            // Peeking makes the queue without taking a message. It has to come before the id is
            // published, or a post could arrive before there is a queue.
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        id.set_value(GetCurrentThreadId());
        body();
    });
}

TEST(ThreadQueue, BlockedGetMessageReceivesPostsUntilQuit) {
    std::promise<DWORD> id;
    MSG received{};
    // GetMessage does not answer -2, so a call that never ran can't pass for a real answer.
    BOOL firstAnswer = -2;
    BOOL quitAnswer = -2;
    std::thread worker = StartThread(true, id, [&] {
        firstAnswer = GetMessage(&received, nullptr, 0, 0);
        MSG quit{};
        quitAnswer = GetMessage(&quit, nullptr, 0, 0);
        EXPECT_EQ(quit.message, WM_QUIT);
        EXPECT_EQ(quit.wParam, 3u);
    });
    const DWORD workerId = id.get_future().get();
    EXPECT_NE(workerId, 0u);
    EXPECT_NE(workerId, GetCurrentThreadId());
    EXPECT_TRUE(PostThreadMessage(workerId, kPing, 11, 22));
    EXPECT_TRUE(PostThreadMessage(workerId, WM_QUIT, 3, 0));
    worker.join();

    EXPECT_NE(firstAnswer, 0);
    EXPECT_NE(firstAnswer, -1);
    EXPECT_EQ(received.hwnd, nullptr);
    EXPECT_EQ(received.message, kPing);
    EXPECT_EQ(received.wParam, 11u);
    EXPECT_EQ(received.lParam, 22);
    EXPECT_EQ(quitAnswer, 0);
}

TEST(ThreadQueue, PostingNeedsALiveThreadThatAskedForMessages) {
    std::promise<DWORD> quietId;
    std::promise<void> release;
    // Holds the thread alive but without a queue, so the failed post below can't be put down to a
    // thread that ended.
    std::thread quiet = StartThread(false, quietId, [&] { release.get_future().wait(); });
    const DWORD quietThread = quietId.get_future().get();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(quietThread, kPing, 0, 0));
    EXPECT_EQ(GetLastError(), 1444u);
    release.set_value();
    quiet.join();

    std::promise<DWORD> endedId;
    std::thread ended = StartThread(true, endedId, [] {});
    const DWORD endedThread = endedId.get_future().get();
    ended.join();
    EXPECT_FALSE(PostThreadMessage(endedThread, kPing, 0, 0));
}

TEST(ThreadQueue, FiltersAndPeekLeaveOtherMessagesWaiting) {
    MSG msg{};
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kOther, 1, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kPing, 2, 0));

    // kOther was posted first, yet the filter passes over it and takes kPing with wParam 2.
    EXPECT_TRUE(GetMessage(&msg, nullptr, kPing, kPing));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, kPing, kPing, PM_REMOVE));
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kOther);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, kOther, kOther, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // WM_QUIT passes any filter.
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_QUIT, 0, 0));
    EXPECT_EQ(GetMessage(&msg, nullptr, kPing, kPing), 0);

    // A thread's queue has no windows.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(&msg), 0, 0), -1);
}

}  // namespace
