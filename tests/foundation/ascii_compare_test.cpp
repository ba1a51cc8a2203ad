#include "foundation/ascii_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/text.h"

namespace {

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Both compares of foundation must order every pair of bytes alike, or a name sorted by one is
// not found by the other.
TEST(AsciiCompare, OrdersEveryPairOfBytesAsTheTextCompareDoes) {
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            const char a = static_cast<char>(x);
            const char b = static_cast<char>(y);
            ASSERT_EQ(AsciiCompareBytesNoCase(&a, &b, 1), Sign(AsciiCompareNoCaseN(&a, &b, 1)))
                << x << " " << y;
        }
    }
}

TEST(AsciiCompare, ComparesCountedBytes) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view a;
        std::string_view b;
        size_t n;  // compared bytes
        int expected;
    };
    const Case cases[] = {
        {"Hello", "hELLO", 5, 0},
        {"@[`{", "`{@[", 4, -1},            // neighbours of the letters do not fold
        {"a_", "aZ", 2, -1},                // letters compare as lower case
        {"\xC9t\xC9", "\xE9T\xE9", 3, -1},  // only ASCII letters fold; bytes order unsigned
        {"\x80", "z", 1, 1},
        {"A\0B"sv, "a\0b"sv, 3, 0},  // a NUL is an ordinary byte
        {"a\0b"sv, "a\0c"sv, 3, -1},
        {"abc", "xyz", 0, 0},
        {"abX", "ABy", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(AsciiCompareBytesNoCase(c.a.data(), c.b.data(), c.n), c.expected);
        EXPECT_EQ(AsciiCompareBytesNoCase(c.b.data(), c.a.data(), c.n), -c.expected);
    }
}

TEST(AsciiCompare, ComparesWholeRangesByLengthAfterTheirCommonPart) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view a;
        std::string_view b;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},         {"ab", "ABC", -1},       {"abd", "ABC", 1},
        {"a\0"sv, "A"sv, 1}, {"a\0x"sv, "A\0X"sv, 0}, {"", "\0"sv, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(AsciiCompareBytesNoCase(c.a, c.b), c.expected);
        EXPECT_EQ(AsciiCompareBytesNoCase(c.b, c.a), -c.expected);
    }
    static_assert(AsciiCompareBytesNoCase("Foreach", "FOREACH") == 0);
}

}  // namespace
