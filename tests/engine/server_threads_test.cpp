/*
 * Exercises the registry that maps the running thread to its thread object, and the two locks
 * shared across the server. Registration is per thread: an object is visible to the thread that
 * registered it and must vanish when it is unregistered or destroyed. The lock tests use a second
 * thread to observe ownership, since a reentrant lock looks free to the thread that holds it.
 */
#include "engine/server_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "engine/query_thread.h"
#include "support/blocked_thread.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::BlocksBeforeGettingThrough;
using corvane::test::KernelThreadId;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

TEST(ServerThreads, UnregisteredThreadFindsNoThreadObject) {
    EXPECT_EQ(FindCurrentThread(), nullptr);
    uint32_t id = 0;
    // The id is available without registration; 0 reports success and -1 a null output pointer.
    EXPECT_EQ(QueryCurrentThreadId(&id), 0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(QueryCurrentThreadId(nullptr), -1);
}

TEST(ServerThreads, EachThreadFindsItsOwnObject) {
    TestServerContext server;
    TestRequest main(&server);
    RegisterCurrentThread(&main);
    // The registry hands back the base type, so a dynamic_cast tells a request from a plain thread
    // object.
    EXPECT_EQ(dynamic_cast<TQueryThread*>(FindCurrentThread()), &main);

    TThread plain;  // a thread object that is not a request
    std::thread other([&plain] {
        EXPECT_EQ(FindCurrentThread(), nullptr);
        RegisterCurrentThread(&plain);
        EXPECT_EQ(FindCurrentThread(), &plain);
        EXPECT_EQ(dynamic_cast<TQueryThread*>(FindCurrentThread()), nullptr);
        UnregisterCurrentThread(&plain);
        EXPECT_EQ(FindCurrentThread(), nullptr);
    });
    other.join();
    EXPECT_EQ(FindCurrentThread(), &main);

    UnregisterCurrentThread(&plain);  // not this thread's entry: nothing changes
    EXPECT_EQ(FindCurrentThread(), &main);
    UnregisterCurrentThread(&main);
    EXPECT_EQ(FindCurrentThread(), nullptr);
}

TEST(ServerThreads, ADestroyedThreadObjectLeavesTheRegistry) {
    std::promise<void> registered;
    std::promise<void> destroyed;
    auto* object = new TThread;
    std::thread runner([&] {
        RegisterCurrentThread(object);
        registered.set_value();
        // The two promises force the order: register, delete elsewhere, then look up. Without them
        // the lookup could run before the delete.
        destroyed.get_future().wait();
        EXPECT_EQ(FindCurrentThread(), nullptr) << "no dangling entry after the delete";
    });
    registered.get_future().wait();
    delete object;  // on another thread than the one it ran on
    destroyed.set_value();
    runner.join();
}

TEST(ServerThreads, ServerMutexIsReentrant) {
    LockServerGlobal();
    LockServerGlobal();
    UnlockServerGlobal();
    std::atomic<pid_t> otherId{0};
    std::atomic<bool> taken{false};
    std::thread other([&] {
        // Stored before the lock attempt, so the blocking check can identify this thread while it
        // waits.
        otherId = KernelThreadId();
        LockServerGlobal();
        taken = true;
        UnlockServerGlobal();
    });
    // Two locks and one unlock leave the mutex held, so the other thread must wait until the
    // second unlock.
    EXPECT_TRUE(BlocksBeforeGettingThrough(otherId, taken)) << "still held once";
    UnlockServerGlobal();
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(ServerThreads, TransactionLockIsGivenUpOnlyByItsHolder) {
    SetTransactionLockHeld(true);
    EXPECT_TRUE(IsTransactionLockHeld());
    EXPECT_TRUE(IsTransactionLockHeldByCurrentThread());

    std::thread stranger([] {
        EXPECT_FALSE(IsTransactionLockHeldByCurrentThread());
        // A release from a thread that does not hold the lock must have no effect.
        SetTransactionLockHeld(false);  // never took it
    });
    stranger.join();
    EXPECT_TRUE(IsTransactionLockHeld()) << "another thread cannot strand the holder's lock";

    SetTransactionLockHeld(false);
    EXPECT_FALSE(IsTransactionLockHeld());
    std::thread after([] {
        // If the holder's release had left the server mutex taken, this call would block and the
        // join would not return.
        LockServerGlobal();  // free again
        UnlockServerGlobal();
    });
    after.join();
}

}  // namespace
