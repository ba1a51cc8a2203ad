#include "engine/value_formatter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "md5_hex.h"

namespace {

using corvane::test::Md5Hex;

struct FormatCase {
    const char* format;
    const char* inputFormat;
    const char* value;
    int32_t result;
    const char* expected;  // checked when the result is 0
    int32_t size = 0;      // 0: twice the value's length plus 64, as the engine sizes it
};

void RunCases(const FormatCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const FormatCase& c = cases[i];
        SCOPED_TRACE(std::string(c.format) + " <- [" + c.value + "]");
        TValueFormatter formatter(c.format, c.inputFormat);
        ASSERT_GE(formatter.GetKind(), 0);
        const int32_t size = c.size > 0 ? c.size : int32_t(2 * std::strlen(c.value) + 64);
        // Guard bytes behind the buffer catch a write past its size.
        std::vector<char> out(size_t(size) + 8, '#');
        EXPECT_EQ(formatter.Format(out.data(), size, c.value), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(out.data(), c.expected);
        }
        EXPECT_EQ(std::string(out.data() + size, 8), "########");
    }
}

TEST(ValueFormatterTest, FormatsNumbers) {
    const std::string longNumber(99, '1');
    const std::string tooLong(100, '1');
    const FormatCase cases[] = {
        {"num:US-accounting", nullptr, "1234.5", 0, "$ 1,234.50"},
        {"NUM:us-ACCOUNTING", nullptr, "1234.5", 0, "$ 1,234.50"},
        {"num:US-accounting", nullptr, "-1234.5", 0, "($ 1,234.50)"},
        {"num:US-accounting", nullptr, "1234.567", 0, "$ 1,234.56"},
        {"num:US-accounting", nullptr, "", 0, "$ .00"},
        {"num:CA-accounting", nullptr, "0", 0, "$ 0.00"},
        {"num:comma-integer", nullptr, "1234567", 0, "1,234,567"},
        {"num:comma-integer", nullptr, "-1234567", 0, "-1,234,567"},
        {"num:comma-integer", nullptr, "123", 0, "123"},
        {"num:comma-float", nullptr, "1234", 0, "1,234."},
        {"num:simple-integer", nullptr, "12.9", 0, "12"},
        {"num:simple-float", nullptr, "  42.125  ", 0, "42.125"},
        {"num:3-2-*,\\,,0,,,,-,", nullptr, "123456789", 0, "12,34,56,789"},
        {"num:4,_,3,.,,,,", nullptr, "123456.7", 0, "12_3456.700"},
        {"num:3,',',2,.,,,-,", nullptr, "1234567", 0, "1234,567.00"},
        {"num:3-*,\\,,,.,+,,-,", nullptr, "1234", 0, "+1,234."},
        {"num:comma-float", nullptr, "1.5e3", 0, "1,500.000000"},
        {"num:comma-float", nullptr, "2.5E-3", 0, "0.00250000000000000"},
        {"num:comma-float", nullptr, " +1e2 ", 0, "100.000000"},
        {"num:comma-float", nullptr, "0e5", 0, "0.000000"},
        {"num:comma-float", nullptr, "-1.5e3", 0, "-1,500.000000"},
        {"num:comma-float", nullptr, "1e81", 3, ""},
        {"num:comma-float", nullptr, "1e-70", 3, ""},
        {"num:comma-float", nullptr, "1e3x", 3, ""},
        {"num:comma-float", nullptr, "e", 3, ""},
        {"num:simple-integer", nullptr, "12 abc", 0, "12"},
        {"num:simple-integer", nullptr, "+12", 3, ""},
        {"num:simple-integer", nullptr, "12a", 3, ""},
        {"num:simple-integer", nullptr, "1.2.3", 3, ""},
        {"num:simple-integer", nullptr, longNumber.c_str(), 0, longNumber.c_str()},
        {"num:simple-integer", nullptr, tooLong.c_str(), 3, ""},
        {"num:comma-integer", nullptr, "1234567", 0, "1,234,567", 10},
        {"num:comma-integer", nullptr, "1234567", 2, "", 9},
        {"num:US-accounting", nullptr, "1", 2, "", 6},
    };
    RunCases(cases, std::size(cases));
}

TEST(ValueFormatterTest, RefusesMalformedNumberFormats) {
    const std::string fifteen = "num:1-1-1-1-1-1-1-1-1-1-1-1-1-1-1,,,,,,,";
    const std::string sixteen = "num:1-1-1-1-1-1-1-1-1-1-1-1-1-1-1-1,,,,,,,";
    const char* refused[] = {
        "num:3-*",       "num:*,,,,,,,",  "num:0,,,,,,,",   "num:127,,,,,,,",
        "num:3a,,,,,,,", "num:3,,x,,,,,", "num:3,,-1,,,,,", "num:,0123456789abcdef,,,,,,",
        "num:,,,,,,,,",  "num:,,,,,,,\\", "num:,,,,,,,'",   sixteen.c_str()};
    for (const char* format : refused) {
        EXPECT_EQ(TValueFormatter(format, nullptr).GetKind(), -1) << format;
    }
    EXPECT_EQ(TValueFormatter(fifteen.c_str(), nullptr).GetKind(), 3);
    EXPECT_EQ(TValueFormatter("num:,'a,b',,,,,,", nullptr).GetKind(), 3);
    EXPECT_EQ(TValueFormatter("num:,,,,,,,", nullptr).GetKind(), 3);
    EXPECT_EQ(TValueFormatter("num:3-*-5,,,,,,,", nullptr).GetKind(), 3);
}

TEST(ValueFormatterTest, FormatsCase) {
    const FormatCase cases[] = {
        {"case:word", nullptr, "hello  big world", 0, "Hello  Big World"},
        {"CASE:Word", nullptr, "  mIXED case\tTAB", 0, "  Mixed Case\tTab"},
        {"case:upper", nullptr, "abc\xe9z", 0, "ABC\xe9Z"},
        {"case:lower", nullptr, "ABC\xc9Z", 0, "abc\xc9z"},
        {"case:upper", nullptr, "abcd", 2, "", 4},
        {"case:upper", nullptr, "abcd", 0, "ABCD", 5},
    };
    RunCases(cases, std::size(cases));
    EXPECT_EQ(TValueFormatter("case:title", nullptr).GetKind(), -1);
    EXPECT_EQ(TValueFormatter("case:", nullptr).GetKind(), -1);
}

TEST(ValueFormatterTest, FormatsTelephoneNumbers) {
    const FormatCase cases[] = {
        {"tel:us-long", nullptr, "415.555.1234", 0, "(415) 555-1234"},
        {"tel:ca-intl", nullptr, "4155551234", 0, "+1 415 555-1234"},
        {"tel:US-INTL", nullptr, "2 415 555 1234", 0, "+2 415 555-1234"},
        {"tel:us-hyphen", nullptr, "1 (415) 555-1234", 0, "1-415-555-1234"},
        {"tel:us-short", nullptr, "555-1234", 0, "555-1234"},
        {"tel:us-short", nullptr, "4155551234", 0, "555-1234"},
        {"tel:us-short", nullptr, "555-123", 3, ""},
        {"tel:us-long", nullptr, "555-1234", 3, ""},
        {"tel:us-long", nullptr, "415x5551234", 3, ""},
        {"tel:us-long", nullptr, "1 415 555 1234 5", 3, ""},
        {"tel:us-long", nullptr,
         "415\xa0"
         "5551234",
         3, ""},
        {"tel:us-long", nullptr, "415.555.1234", 2, "", 14},
        {"tel:us-long", nullptr, "415.555.1234", 0, "(415) 555-1234", 15},
        {"tel:us-intl", nullptr, "415.555.1234", 2, "", 15},
        {"tel:us-short", nullptr, "555-1234", 2, "", 8},
    };
    RunCases(cases, std::size(cases));
    EXPECT_EQ(TValueFormatter("tel:uk-long", nullptr).GetKind(), -1);
    EXPECT_EQ(TValueFormatter("tel:us-longer", nullptr).GetKind(), -1);
    EXPECT_EQ(TValueFormatter("tel:us-", nullptr).GetKind(), -1);
}

TEST(ValueFormatterTest, RewritesDatesAndTimes) {
    const FormatCase cases[] = {
        {"datetime:%Y", "datetime:%d/%m/%Y", "05/01/2004", 0, "2004"},
        {"datetime:%Y", "datetime:%d/%m/%Y", "05/01/2004 x", 1, ""},
        {"datetime:%Y", "datetime:%d/%m/%Y", "31/02/2004", 3, ""},
        {"datetime:http", "datetime:%d/%m/%Y %H:%M:%S", "05/01/2004 13:45:00", 0,
         "Monday, 05-Jan-2004 13:45:00 GMT"},
        {"datetime:%H.%M", "DATETIME:%I:%M %p", "01:15 PM", 0, "13.15"},
        {"datetime:%Y-%m-%d", "datetime:%d/%m/%Y", "05/01/2004", 2, "", 10},
        {"datetime:%Y-%m-%d", "datetime:%d/%m/%Y", "05/01/2004", 0, "2004-01-05", 11},
    };
    RunCases(cases, std::size(cases));
    EXPECT_EQ(TValueFormatter("datetime:%Y", nullptr).GetKind(), -1);
    EXPECT_EQ(TValueFormatter("datetime:%Y", "").GetKind(), -1);
    EXPECT_EQ(TValueFormatter("datetime:%Y", "num:,,,,,,,").GetKind(), -1);
}

TEST(ValueFormatterTest, RefusesUnknownAndUnusableFormats) {
    for (const char* format : {"text:anything", "misc:anything", "xyz:1", "", "num"}) {
        TValueFormatter formatter(format, nullptr);
        EXPECT_EQ(formatter.GetKind(), -1) << format;
        char out[16] = "unchanged";
        EXPECT_EQ(formatter.Format(out, sizeof out, "1"), 1);
        EXPECT_STREQ(out, "unchanged");
    }
    EXPECT_EQ(TValueFormatter(nullptr, nullptr).GetKind(), -1);

    TValueFormatter usable("num:comma-integer", nullptr);
    char out[16];
    EXPECT_EQ(usable.Format(nullptr, 16, "1"), 1);
    EXPECT_EQ(usable.Format(out, 1, "1"), 1);
    EXPECT_EQ(usable.Format(out, sizeof out, nullptr), 1);
    EXPECT_EQ(usable.Format(out, sizeof out, "1234"), 0);
    EXPECT_EQ(usable.Format(out, sizeof out, "5678"), 0);  // one formatter, many values
    EXPECT_STREQ(out, "5,678");
}

TEST(ValueFormatterTest, NamedFormatsAndKindsAreTranscribedByteForByte) {
    std::string named;
    for (const auto& entry : NamedValueFormats) {
        named += std::string(entry.name) + "=" + entry.format + "\n";
    }
    EXPECT_EQ(std::size(NamedValueFormats), 7u);
    EXPECT_EQ(Md5Hex(named), "fd857190553661ea3b30b6a342650b4d");

    const char* prefixes[] = {"case:", "datetime:", "misc:", "num:", "tel:", "text:"};
    for (int32_t i = 0; i < kValueFormatKindCount; ++i) {
        EXPECT_STREQ(ValueFormatKinds[i].prefix, prefixes[i]);
    }
    EXPECT_EQ(ValueFormatKinds[kValueFormatKindCount].prefix, nullptr);

    EXPECT_STREQ(LookupNamedFormat("NUM:comma-FLOAT"), "num:3-*,\\,,,.,,,-,");
    EXPECT_STREQ(LookupNamedFormat("datetime:HTTP"), "datetime:%A, %d-%b-%Y %H:%M:%S GMT");
    EXPECT_EQ(LookupNamedFormat("num:zzz"), nullptr);
    EXPECT_EQ(LookupNamedFormat("a"), nullptr);
    EXPECT_EQ(LookupNamedFormat(nullptr), nullptr);
}

TEST(ValueFormatterTest, SplitsFormatFields) {
    struct Case {
        const char* text;
        char separator;
        int32_t count;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a,b", ',', 2, {"a", "b"}},
        {"'a,b',c", ',', 2, {"a,b", "c"}},
        {"\"it's\",x", ',', 2, {"it's", "x"}},
        {"a\\,b", ',', 1, {"a,b"}},
        {"'a\\'b'", ',', 1, {"a'b"}},
        {"", ',', 1, {""}},
        {",,", ',', 3, {"", "", ""}},
        {"3-2-*", '-', 3, {"3", "2", "*"}},
        {"a\\", ',', -1, {}},
        {"'abc", ',', -1, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        EXPECT_EQ(SplitFormatFields(c.text, c.separator, fields), c.count) << c.text;
        if (c.count >= 0) {
            EXPECT_EQ(fields, c.fields) << c.text;
        }
    }
}

}  // namespace
