// Movable memory blocks: their bytes, their closing NUL and the replacement of an old block.

#include "studio/shell/core/shell_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/global_memory.h"
#include "platform/core/local_memory.h"

namespace {

// The block pointer goes both ways: the old handle is passed in, and the new one replaces it. The
// old handle is kept aside here only to show that it was freed.
TEST(ShellMemoryTest, MovableBlockHoldsTheBytesAndANulAndReplacesTheOldOne) {
    const BYTE data[] = {'h', 'e', 'l', 'l', 'o'};
    HLOCAL block = LocalAlloc(LHND, 2);
    const HLOCAL old = block;
    ASSERT_NE(CopyToMovableMemory(data, 5, &block), nullptr);
    EXPECT_NE(block, old);
    EXPECT_EQ(LocalSize(old), 0u);  // freed
    // Five bytes and the NUL need six; the allocator may round the size up.
    ASSERT_GE(LocalSize(block), 6u);
    const auto* bytes = static_cast<const BYTE*>(LocalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "hello", 5), 0);
    EXPECT_EQ(bytes[5], 0);
    // Movable: the address is known only while locked.
    EXPECT_NE(static_cast<const void*>(bytes), block);
    LocalUnlock(block);

    // Without a source the block is filled with zeros, 3 asked for and 1 for the NUL.
    HLOCAL zeroed = nullptr;
    ASSERT_NE(CopyToMovableMemory(nullptr, 3, &zeroed), nullptr);
    ASSERT_EQ(LocalSize(zeroed), 4u);
    const auto* zeros = static_cast<const BYTE*>(LocalLock(zeroed));
    EXPECT_EQ(std::memcmp(zeros, "\0\0\0\0", 4), 0);
    LocalUnlock(zeroed);
    LocalFree(zeroed);
    LocalFree(block);
}

// The block's size decides how much is copied, so the zero at index 3 does not end it and the
// added NUL comes along: 5 + 1 = 6 bytes.
TEST(ShellMemoryTest, BlockCopiedToABuffer) {
    const BYTE data[] = {1, 2, 3, 0, 4};
    HLOCAL block = nullptr;
    ASSERT_NE(CopyToMovableMemory(data, 5, &block), nullptr);
    BYTE* buffer = new BYTE[2];
    size_t size = 99;
    CopyLocalMemoryToBuffer(block, &buffer, &size);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(buffer, "\1\2\3\0\4\0", 6), 0);

    // A null or empty block frees the old buffer and gives nothing.
    CopyLocalMemoryToBuffer(nullptr, &buffer, &size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    // A valid handle to a block of no bytes, a different case from the null handle above.
    HLOCAL empty = LocalAlloc(LHND, 0);
    buffer = new BYTE[1];
    size = 1;
    CopyLocalMemoryToBuffer(empty, &buffer, &size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    LocalFree(empty);
    LocalFree(block);
}

// Each block takes the length and one byte more: "abcdef" cut to 2 gives "ab" in 3 bytes. A null
// text ignores its length of 4 and gives 1 byte, whereas CopyToMovableMemory gives a zeroed block
// of the full length.
TEST(ShellMemoryTest, GlobalTextBlocksEndInANul) {
    struct Case {
        const char* text;
        size_t n;
        const char* expected;
        size_t size;
    };
    const Case cases[] = {
        {"", 0, "", 1},
        {"abc", 3, "abc", 4},
        {"abcdef", 2, "ab", 3},
        {nullptr, 4, "", 1},
    };
    for (const Case& c : cases) {
        const HGLOBAL block = CopyToGlobalMemory(c.text, c.n);
        ASSERT_NE(block, nullptr) << c.expected;
        EXPECT_EQ(GlobalSize(block), c.size) << c.expected;
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_NE(static_cast<const void*>(bytes), block);  // movable
        // The size counts the NUL, so this comparison covers it too.
        EXPECT_EQ(std::memcmp(bytes, c.expected, c.size), 0) << c.expected;
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

}  // namespace
