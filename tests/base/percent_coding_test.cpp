#include "base/percent_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/hex_digits.h"

namespace {

using namespace std::string_literals;

// The sets the callers keep, built as they build them.
const ByteSet kUrlHost = kUrlUnreserved.With(":[]");
const ByteSet kWorkspaceName = kAsciiAlphanumerics.With("-_");
const ByteSet kRegistryKeyName = ByteSet::Range(0x20, 0x7E).Without("%[]\\");
const ByteSet kTabSeparated = ByteSet::Range(0x00, 0xFF).Without("%\t\n\r");

TEST(PercentCoding, EncodedBytesPerKeptSet) {
    // Every edge byte: NUL, the escape, '+', a blank, DEL, the first and last high bytes,
    // reserved marks, the unreserved marks and a letter and digit of each kind.
    const std::string edges = "\x00%+ \x7F\x80\xFF:/?#[]@!$&'()*,;=-._~aZ09\t\\"s;
    struct {
        const char* name;
        const ByteSet& kept;
        std::string encoded;
    } cases[] = {
        {"alphanumerics", kAsciiAlphanumerics,
         "%00%25%2B%20%7F%80%FF%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%3D%2D%2E%5F%7E"
         "aZ09%09%5C"},
        {"unreserved", kUrlUnreserved,
         "%00%25%2B%20%7F%80%FF%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%3D-._~aZ09%09%5C"},
        {"host", kUrlHost,
         "%00%25%2B%20%7F%80%FF:%2F%3F%23[]%40%21%24%26%27%28%29%2A%2C%3B%3D-._~aZ09%09%5C"},
        {"workspace", kWorkspaceName,
         "%00%25%2B%20%7F%80%FF%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%3D-%2E_%7EaZ09%09%"
         "5C"},
        {"registry key", kRegistryKeyName, "%00%25+ %7F%80%FF:/?#%5B%5D@!$&'()*,;=-._~aZ09%09%5C"},
        {"tab separated", kTabSeparated, "\x00%25+ \x7F\x80\xFF:/?#[]@!$&'()*,;=-._~aZ09%09\\"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncoded(edges, c.kept), c.encoded) << c.name;
        std::string decoded;
        EXPECT_TRUE(PercentDecode(c.encoded, decoded, {.brokenEscapeFails = true})) << c.name;
        EXPECT_EQ(decoded, edges) << c.name;
    }
    std::string appended = "x/";
    AppendPercentEncoded(appended, "a b", kAsciiAlphanumerics);
    EXPECT_EQ(appended, "x/a%20b");
    // A NUL given in the keep marks stays out of the set.
    EXPECT_EQ(PercentEncoded("\x00/"s, kUrlUnreserved.With("/")), "%00/");
}

// Every byte goes out and back under the narrowest and the widest set.
TEST(PercentCoding, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const ByteSet* kept : {&kAsciiAlphanumerics, &kTabSeparated}) {
        const std::string encoded = PercentEncoded(all, *kept);
        std::string decoded;
        EXPECT_TRUE(PercentDecode(encoded, decoded, {.brokenEscapeFails = true}));
        EXPECT_EQ(decoded, all);
        EXPECT_EQ(PercentDecoded(encoded, false), all);
    }
    // '+' as a blank pairs only with a set that escapes '+'.
    EXPECT_EQ(PercentDecoded(PercentEncoded(all, kAsciiAlphanumerics), true), all);
}

TEST(PercentCoding, DecodingRules) {
    struct {
        std::string text;
        std::string lenient;    // broken escapes kept, '+' as it is
        std::string plusBlank;  // broken escapes kept, '+' a blank
        bool strictDecodes;     // broken escapes fail
    } cases[] = {
        {"a+b", "a+b", "a b", true},
        {"%41%6a%6A", "Ajj", "Ajj", true},
        {"%00%ff%80%7F", "\x00\xFF\x80\x7F"s, "\x00\xFF\x80\x7F"s, true},
        {"%2B%20%25", "+ %", "+ %", true},
        {"%%41", "%A", "%A", false},
        {"%zz%", "%zz%", "%zz%", false},
        {"%4", "%4", "%4", false},
        {"%4g", "%4g", "%4g", false},
        {"%", "%", "%", false},
        {"x%41", "xA", "xA", true},
        {"% 1%+1%-1", "% 1%+1%-1", "% 1% 1%-1", false},
        {"\xC1%C1", "\xC1\xC1", "\xC1\xC1", true},
        {"", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentDecoded(c.text, false), c.lenient) << c.text;
        EXPECT_EQ(PercentDecoded(c.text, true), c.plusBlank) << c.text;
        std::string out = "stale";
        EXPECT_EQ(PercentDecode(c.text, out, {.brokenEscapeFails = true}), c.strictDecodes)
            << c.text;
        if (c.strictDecodes) {
            EXPECT_EQ(out, c.lenient) << c.text;
        }
    }
}

TEST(HexDigits, TablesAndValues) {
    EXPECT_STREQ(kHexDigits, "0123456789ABCDEF");
    EXPECT_STREQ(kLowerHexDigits, "0123456789abcdef");
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        const char* upper = std::char_traits<char>::find(kHexDigits, 16, static_cast<char>(c));
        const char* lower = std::char_traits<char>::find(kLowerHexDigits, 16, static_cast<char>(c));
        const int expected = upper != nullptr   ? int(upper - kHexDigits)
                             : lower != nullptr ? int(lower - kLowerHexDigits)
                                                : -1;
        EXPECT_EQ(HexValue(c), expected) << b;
    }
}

}  // namespace
