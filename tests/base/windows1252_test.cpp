#include "base/windows1252.h"

#include <gtest/gtest.h>

namespace {

// Two bytes sharing a code point would make one of them fail here.
TEST(Windows1252, EveryByteComesBackFromItsCodePoint) {
    for (int b = 0; b < 256; ++b) {
        const char16_t codePoint = Windows1252ToUnicode(static_cast<uint8_t>(b));
        EXPECT_EQ(UnicodeToWindows1252(codePoint), b) << b;
    }
}

TEST(Windows1252, MapsTheCodePageCharacters) {
    struct Case {
        uint8_t byte;
        char16_t codePoint;
    };
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned in the code page: their own C1 controls.
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x96, 0x2013}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Windows1252ToUnicode(c.byte), c.codePoint) << int(c.byte);
    }
    static_assert(Windows1252ToUnicode(0x80) == 0x20AC && UnicodeToWindows1252(0x20AC) == 0x80);
}

TEST(Windows1252, CodePointsWithoutAByteHaveNone) {
    // C1 controls whose bytes stand for other characters, characters outside the code page, and
    // two that would land in the table if cut to 16 bits.
    const char32_t none[] = {0x0080, 0x009F,  0x0100,     0x0141,  0xFFFD,
                             0xD800, 0x1F600, 0x7FFFFFFF, 0x120AC, 0x10081};
    for (char32_t codePoint : none) {
        EXPECT_EQ(UnicodeToWindows1252(codePoint), -1) << std::hex << uint32_t(codePoint);
    }
}

}  // namespace
