// Local memory blocks: the same checked blocks as the global family, found again by address.

#include "platform/core/local_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs blocks made by the local calls through both the local and the global functions, because a
// handle from one family is accepted by the other. The table drives one sequence for movable and
// fixed blocks: allocate, lock, look up by address, free, look up again. The later tests cover an
// address that was never allocated and a resize that keeps the old content.
TEST(LocalMemory, HandlesAreFoundFromTheirAddresses) {
    struct Case {
        const char* name;
        UINT flags;
        bool fixed;
    };
    const Case cases[] = {
        {"movable, zeroed", LHND, false},
        {"movable, no zeroing", NONZEROLHND, false},
        {"fixed, zeroed", LPTR, true},
        {"fixed, no zeroing", NONZEROLPTR, true},
    };
    for (const Case& c : cases) {
        const HLOCAL block = LocalAlloc(c.flags, 8);
        ASSERT_NE(block, nullptr) << c.name;
        auto* bytes = static_cast<char*>(LocalLock(block));
        ASSERT_NE(bytes, nullptr) << c.name;
        // Seven characters and the NUL fill the 8 bytes exactly, so the string comparison below
        // ends inside the block.
        std::memcpy(bytes, "local!!", 8);
        EXPECT_EQ(LocalHandle(bytes), block) << c.name;
        EXPECT_EQ(bytes == block, c.fixed) << c.name;
        // One table for both families.
        EXPECT_EQ(GlobalSize(block), 8u) << c.name;
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "local!!") << c.name;
        GlobalUnlock(block);
        LocalUnlock(block);
        EXPECT_EQ(LocalFree(block), nullptr) << c.name;
        EXPECT_EQ(LocalHandle(bytes), nullptr) << c.name;
    }
}

TEST(LocalMemory, UnknownAddressesAndHandlesFail) {
    int notABlock = 0;
    EXPECT_EQ(LocalHandle(&notABlock), nullptr);
    EXPECT_EQ(LocalHandle(nullptr), nullptr);
    EXPECT_EQ(LocalSize(&notABlock), 0u);
    EXPECT_EQ(LocalLock(&notABlock), nullptr);
    // A failed free hands the same handle back; null means success.
    EXPECT_EQ(LocalFree(&notABlock), &notABlock);
}

TEST(LocalMemory, ResizedBlocksKeepTheirBytesAndZeroTheRest) {
    HLOCAL block = LocalAlloc(LHND, 3);
    ASSERT_NE(block, nullptr);
    // No NUL is stored, which is why the check after the resize compares six raw bytes: the three
    // old ones and three new zeros.
    std::memcpy(LocalLock(block), "abc", 3);
    LocalUnlock(block);
    block = LocalReAlloc(block, 6, LMEM_MOVEABLE | LMEM_ZEROINIT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LocalSize(block), 6u);
    const auto* bytes = static_cast<const char*>(LocalLock(block));
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0\0", 6), 0);
    LocalUnlock(block);
    LocalFree(block);
}

}  // namespace
