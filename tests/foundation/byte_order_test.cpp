#include "foundation/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteOrder, WritesMostSignificantByteFirst) {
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

TEST(ByteOrder, InPlaceSwapGivesBigEndianAndBack) {
    uint32_t value = 0x11223344u;
    SwapBigEndian32InPlace(&value);
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[3], 0x44);
    SwapBigEndian32InPlace(&value);
    EXPECT_EQ(value, 0x11223344u);

    uint16_t shortValue = 0x5566;
    SwapBigEndian16InPlace(&shortValue);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&shortValue)[0], 0x55);
    SwapBigEndian16InPlace(&shortValue);
    EXPECT_EQ(shortValue, 0x5566);
}

}  // namespace
