/*
 * Checks the helpers that store and load 16-bit and 32-bit integers in a fixed byte order. Values
 * go in through a Put function, the raw bytes are compared, and the matching Get function reads
 * them back, so two errors that cancel out in the round trip still show in the bytes. Reading
 * little-endian bytes with the big-endian getters ties the two families together.
 */
#include "foundation/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteOrder, WritesMostSignificantByteFirst) {
    // The 0xEE bytes are guards on both sides of the four-byte write at offset 1.
    uint8_t bytes[6] = {0xEE, 0, 0, 0, 0, 0xEE};
    PutBigEndian32(bytes + 1, 0x01020304u);
    const uint8_t expected[6] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
    EXPECT_EQ(GetBigEndian32(bytes + 1), 0x01020304u);

    // A four-character code reads as its characters.
    EXPECT_EQ(GetBigEndian32("srch"), 0x73726368u);
    PutBigEndian16(bytes, 0xA1B2);
    EXPECT_EQ(bytes[0], 0xA1);
    EXPECT_EQ(bytes[1], 0xB2);
    EXPECT_EQ(GetBigEndian16(bytes), 0xA1B2);
}

TEST(ByteOrder, HighBitsAndUnalignedAccess) {
    struct {
        uint32_t value;
    } cases[] = {{0}, {0xFFFFFFFFu}, {0x80000000u}, {0x000000FFu}, {0xFE02FFFAu}};
    // Aligned to 8, so offsets 1 to 3 are certain to be misaligned for a 32-bit access.
    alignas(8) uint8_t buffer[16] = {};
    for (const auto& c : cases) {
        for (int offset = 0; offset < 4; ++offset) {
            PutBigEndian32(buffer + offset, c.value);
            EXPECT_EQ(GetBigEndian32(buffer + offset), c.value) << offset;
            EXPECT_EQ(buffer[offset], uint8_t(c.value >> 24));
            EXPECT_EQ(buffer[offset + 3], uint8_t(c.value));
        }
    }
}

TEST(ByteOrder, LittleEndianWritesLeastSignificantByteFirst) {
    uint8_t bytes[6] = {0xEE, 0, 0, 0, 0, 0xEE};
    PutLittleEndian32(bytes + 1, 0x01020304u);
    const uint8_t expected[6] = {0xEE, 0x04, 0x03, 0x02, 0x01, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
    EXPECT_EQ(GetLittleEndian32(bytes + 1), 0x01020304u);
    // The same bytes read the other way round.
    EXPECT_EQ(GetBigEndian32(bytes + 1), 0x04030201u);

    // Bytes 0 and 1 are replaced here, while byte 2 keeps the 0x03 of the 32-bit write above.
    PutLittleEndian16(bytes, 0xA1B2);
    EXPECT_EQ(bytes[0], 0xB2);
    EXPECT_EQ(bytes[1], 0xA1);
    EXPECT_EQ(bytes[2], 0x03) << "a 16-bit write stays within its two bytes";
    EXPECT_EQ(GetLittleEndian16(bytes), 0xA1B2);
    EXPECT_EQ(GetBigEndian16(bytes), 0xB2A1);
}

TEST(ByteOrder, LittleEndianHighBitsAndUnalignedAccess) {
    const uint32_t values[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x000000FFu, 0xFE02FFFAu};
    alignas(8) uint8_t buffer[16] = {};
    for (const uint32_t value : values) {
        for (int offset = 0; offset < 4; ++offset) {
            PutLittleEndian32(buffer + offset, value);
            EXPECT_EQ(GetLittleEndian32(buffer + offset), value) << offset;
            EXPECT_EQ(buffer[offset], uint8_t(value));
            EXPECT_EQ(buffer[offset + 3], uint8_t(value >> 24));
            // Overwrites two of the four bytes just checked, so it must follow those checks. For
            // 0xFE02FFFA it stores 0xFE02.
            PutLittleEndian16(buffer + offset, uint16_t(value >> 16));
            EXPECT_EQ(GetLittleEndian16(buffer + offset), uint16_t(value >> 16)) << offset;
        }
    }
}

}  // namespace
