// Global and local memory blocks: handles checked on every call, locking, resizing.

#include "platform/core/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(GlobalMemory, BlocksAreCheckedHandlesWithCountedLocks) {
    struct Case {
        const char* name;
        UINT flags;
        bool fixed;
    };
    const Case cases[] = {
        {"movable, shared with other programs", GMEM_MOVEABLE | GMEM_DDESHARE, false},
        {"movable, zeroed", GHND, false},
        {"fixed, zeroed", GPTR, true},
        {"local movable", LHND, false},
    };
    for (const Case& c : cases) {
        const HGLOBAL block = GlobalAlloc(c.flags, 6);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(GlobalSize(block), 6u) << c.name;
        auto* bytes = static_cast<char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr) << c.name;
        if (c.flags & GMEM_ZEROINIT) {
            EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0\0", 6), 0) << c.name;
        }
        std::memcpy(bytes, "hello", 6);
        EXPECT_EQ(block == bytes, c.fixed) << c.name;
        EXPECT_EQ(GlobalHandle(bytes), block) << c.name;
        // A second lock gives the same bytes; the first unlock leaves the block locked.
        EXPECT_EQ(GlobalLock(block), bytes) << c.name;
        EXPECT_TRUE(GlobalUnlock(block)) << c.name;
        EXPECT_FALSE(GlobalUnlock(block)) << c.name;
        EXPECT_FALSE(GlobalUnlock(block)) << c.name << ": more unlocks than locks";
        EXPECT_STREQ(static_cast<char*>(LocalLock(block)), "hello") << c.name;
        LocalUnlock(block);

        EXPECT_EQ(GlobalFree(block), nullptr) << c.name;
        // A freed handle is recognised, never used.
        EXPECT_EQ(GlobalFree(block), block) << c.name;
        EXPECT_EQ(GlobalLock(block), nullptr) << c.name;
        EXPECT_EQ(GlobalSize(block), 0u) << c.name;
        EXPECT_EQ(GlobalReAlloc(block, 10, GMEM_MOVEABLE), nullptr) << c.name;
    }
    int onStack = 0;
    EXPECT_EQ(GlobalLock(&onStack), nullptr);
    EXPECT_EQ(GlobalFree(&onStack), &onStack);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, GrowingMovesABlockOnlyWhenAllowed) {
    // A movable block nobody holds grows in place of its handle, keeping its bytes.
    HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(movable), "abc", 4);
    GlobalUnlock(movable);
    ASSERT_EQ(GlobalReAlloc(movable, 8, GMEM_ZEROINIT), movable);
    EXPECT_EQ(GlobalSize(movable), 8u);
    EXPECT_EQ(std::memcmp(GlobalLock(movable), "abc\0\0\0\0\0", 8), 0);
    // Locked, it may not move unless the caller says so; the failed call changes nothing.
    EXPECT_EQ(GlobalReAlloc(movable, 64, 0), nullptr);
    EXPECT_EQ(GlobalSize(movable), 8u);
    EXPECT_EQ(GlobalReAlloc(movable, 64, GMEM_MOVEABLE), movable);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(movable)), "abc");
    // Shrinking never moves.
    EXPECT_EQ(GlobalReAlloc(movable, 2, 0), movable);
    EXPECT_EQ(GlobalSize(movable), 2u);
    GlobalFree(movable);

    // A fixed block's handle is its address: growing it gives a new handle, the old one dies.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    std::memcpy(fixed, "xyz", 4);
    EXPECT_EQ(GlobalReAlloc(fixed, 4096, 0), nullptr);
    HGLOBAL moved = GlobalReAlloc(fixed, 4096, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(static_cast<char*>(moved), "xyz");
    EXPECT_EQ(GlobalSize(moved), 4096u);
    if (moved != fixed) {
        EXPECT_EQ(GlobalSize(fixed), 0u);
    }
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, ThreadsAllocateAndFreeTheirOwnBlocksTogether) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string text = "thread " + std::to_string(t);
            for (int i = 0; i < 2000; ++i) {
                HGLOBAL block = GlobalAlloc(GHND, text.size() + 1);
                std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
                GlobalUnlock(block);
                if (GlobalSize(block) != text.size() + 1 ||
                    text != static_cast<const char*>(GlobalLock(block)))
                    ++wrong[t];
                GlobalUnlock(block);
                if (GlobalFree(block) != nullptr)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
