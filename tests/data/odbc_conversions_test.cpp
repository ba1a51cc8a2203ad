/*
 * Checks the conversions of the ODBC data source that need no connection: choosing an isolation
 * level, mapping SQL types to type codes, writing fetched dates and times as text, and building
 * literals for statements. The formatters for fetched values work in place: the buffer holds an
 * ODBC structure on entry and the text on return, and the returned length counts the terminator.
 * The literal functions likewise overwrite the value they are given.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <ctime>
#include <string>

#include "data/odbc_data_source.h"
#include "odbc_test_support.h"

namespace {

// Packs four characters into one number with the first in the highest byte, so "bool" becomes
// 0x626F6F6C. The text needs four readable bytes. Going through uint8_t keeps a negative char from
// spreading its sign into the higher bytes.
uint32_t CodeOf(const char* text) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

TEST(ODBCConversions, IsolationOfEachLevel) {
    const uint32_t all = SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED |
                         SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE;
    struct Case {
        uint32_t level;
        uint32_t mask;
        bool chosen;
        uint32_t isolation;
    };
    // Level 2 takes the strongest isolation in the mask and steps down as far as it must. Level 1
    // asks for read committed and does not step up to serializable, and level 0 chooses nothing.
    const Case cases[] = {
        {2, all, true, SQL_TXN_SERIALIZABLE},
        {2, SQL_TXN_SERIALIZABLE, true, SQL_TXN_SERIALIZABLE},
        // Exclusive never takes less than the driver has.
        {2, SQL_TXN_READ_UNCOMMITTED | SQL_TXN_REPEATABLE_READ, true, SQL_TXN_REPEATABLE_READ},
        {2, SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED, true, SQL_TXN_READ_COMMITTED},
        {2, SQL_TXN_READ_UNCOMMITTED, true, SQL_TXN_READ_UNCOMMITTED},
        {2, 0, false, 0},
        {1, all, true, SQL_TXN_READ_COMMITTED},
        {1, SQL_TXN_SERIALIZABLE, false, 0},  // the driver's default stays
        {0, all, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t isolation = 0;
        EXPECT_EQ(ChooseIsolationLevel(c.level, c.mask, &isolation), c.chosen)
            << c.level << " " << c.mask;
        // The isolation is compared only after a choice, so these cases promise nothing about the
        // output value when the function returns false.
        if (c.chosen) {
            EXPECT_EQ(isolation, c.isolation) << c.level << " " << c.mask;
        }
    }
}

TEST(ODBCConversions, TypeCodesOfSQLTypes) {
    struct Case {
        int32_t sqlType;
        const char* code;
    };
    // Several SQL types share a code: 2 and 3 are both "deci", 6 and 8 both "dobl". Dates and
    // times use the ODBC 2 numbers 9, 10 and 11.
    const Case cases[] = {
        {-10, "ulch"}, {-9, "uvch"}, {-8, "uchr"}, {-7, "bool"}, {-6, "shor"}, {-5, "long"},
        {-4, "lbin"},  {-3, "vbin"}, {-2, "biny"}, {-1, "lcha"}, {1, "text"},  {2, "deci"},
        {3, "deci"},   {4, "long"},  {5, "shor"},  {6, "dobl"},  {7, "floa"},  {8, "dobl"},
        {9, "date"},   {10, "time"}, {11, "tims"}, {12, "vcha"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeCodeOfSQLType(c.sqlType), CodeOf(c.code)) << c.sqlType;
    }
    // 13 and -11 lie just past the ends of the table, 0 is the gap in its middle, and 91 is the
    // date type of ODBC 3, which is not mapped.
    for (int32_t unknown : {0, 13, 91, -11}) {
        EXPECT_EQ(TypeCodeOfSQLType(unknown), kColumnTypeUnknown) << unknown;
    }
}

std::string FormatDate(int16_t year, uint16_t month, uint16_t day, const char* format) {
    char buffer[256];
    SQL_DATE_STRUCT date{year, month, day};
    // The formatter reads the structure from the start of the buffer and then writes its text over
    // it, so the date has to be copied in before each call.
    std::memcpy(buffer, &date, sizeof date);
    const uint32_t length = FormatDateValue(buffer, sizeof buffer, CText(format));
    EXPECT_EQ(length, std::strlen(buffer) + 1);
    return buffer;
}

TEST(ODBCConversions, FetchedDatesByYear) {
    struct Case {
        int16_t year;
        uint16_t month;
        uint16_t day;
        const char* format;
        const char* text;
    };
    // The year decides which formatter runs. 1975 and 1965 use the same request and must read
    // alike, so that a caller cannot tell which one did the work.
    const Case cases[] = {
        {1999, 12, 31, "", "1999/12/31"},  // the default without a request
        {1999, 12, 31, "%d.%m.%Y", "31.12.1999"},
        {1975, 3, 4, "%d %B %Y", "04 March 1975"},  // the C library's calendar
        {1965, 3, 4, "%d %B %Y", "04 March 1965"},  // the locale picture formatter
        {1900, 1, 1, "%Y-%m-%d", "1900-01-01"},
        {1965, 3, 4, "%j", "%j"},  // no day of the year before 1970
        // A date the locale formatter refuses is written as an ISO date, never as a time.
        {2040, 2, 31, "%d %B %Y", "2040-02-31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDate(c.year, c.month, c.day, c.format), c.text)
            << c.year << "-" << c.month << "-" << c.day << " " << c.format;
    }
}

TEST(ODBCConversions, FetchedTimesAndTimestamps) {
    char buffer[256];
    SQL_TIMESTAMP_STRUCT stamp{2001, 2, 3, 4, 5, 6, 0};
    std::memcpy(buffer, &stamp, sizeof stamp);
    // "2001/02/03 04:05:06" has 19 characters, and the terminator makes 20.
    EXPECT_EQ(FormatTimestampValue(buffer, sizeof buffer, CText("")), 20u);
    EXPECT_STREQ(buffer, "2001/02/03 04:05:06");

    // February has no 31st, so the date is refused. The fallback ignores the request and writes
    // the seconds too, although only hours and minutes were asked for.
    SQL_TIMESTAMP_STRUCT refused{2040, 2, 31, 10, 11, 12, 0};
    std::memcpy(buffer, &refused, sizeof refused);
    FormatTimestampValue(buffer, sizeof buffer, CText("%d %B %Y %H:%M"));
    EXPECT_STREQ(buffer, "2040-02-31 10:11:12");

    // A time carries today's date.
    SQL_TIME_STRUCT time{13, 45, 30};
    std::memcpy(buffer, &time, sizeof time);
    FormatTimeValue(buffer, sizeof buffer, CText("%Y %H:%M:%S"));
    const time_t now = std::time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    EXPECT_EQ(std::string(buffer), std::to_string(today.tm_year + 1900) + " 13:45:30");
    // The first call replaced the structure with text, so it is copied in again.
    std::memcpy(buffer, &time, sizeof time);
    FormatTimeValue(buffer, sizeof buffer, CText(""));
    EXPECT_STREQ(buffer, "13:45:30");
}

TEST(ODBCConversions, LiteralsAndDecimalCharacters) {
    TODBCDataSource source(nullptr, nullptr, nullptr);
    struct Case {
        void (TODBCDataSource::*format)(CText*, CText*);
        const char* value;
        const char* inputFormat;
        const char* literal;
    };
    // The input format says how to read the value, and the result is an ODBC escape with fixed ISO
    // order. An empty value stays empty, and without an input format the value passes through
    // unchanged and unquoted.
    const Case cases[] = {
        {&TODBCDataSource::FormatDateLiteral, "12/31/1999", "%m/%d/%Y", "{ d '1999-12-31' }"},
        {&TODBCDataSource::FormatTimeLiteral, "13.45.30", "%H.%M.%S", "{ t '13:45:30' }"},
        {&TODBCDataSource::FormatTimestampLiteral, "31.12.1999 23:59:58", "%d.%m.%Y %H:%M:%S",
         "{ ts '1999-12-31 23:59:58' }"},
        {&TODBCDataSource::FormatDateLiteral, "", "%m/%d/%Y", ""},
        {&TODBCDataSource::FormatDateLiteral, "12/31/1999", "", "12/31/1999"},
    };
    for (const Case& c : cases) {
        CText value(c.value);
        CText inputFormat(c.inputFormat);
        (source.*c.format)(&value, &inputFormat);
        EXPECT_EQ(corvane::test::Str(value), c.literal) << c.value << " " << c.inputFormat;
    }
    CText number("1234.5");
    CText comma(",");
    source.ConvertDecimalChar(&number, &comma);
    EXPECT_EQ(corvane::test::Str(number), "1234,5");
    CText null;
    source.GetNullLiteral(&null);
    EXPECT_EQ(corvane::test::Str(null), "NULL");
    CText kind;
    source.GetKindName(&kind);
    EXPECT_EQ(corvane::test::Str(kind), "ODBC");
    EXPECT_EQ(source.GetKindCode(), kDataSourceKindODBC);
}

TEST(ODBCConversions, FormattedValuesStayInsideTheBuffer) {
    char buffer[16];
    // The filler shows whether a byte past the allowed length was touched: with room for 7 bytes,
    // buffer[7] is the first that must still be Z.
    std::memset(buffer, 'Z', sizeof buffer);
    SQL_DATE_STRUCT date{1999, 12, 31};
    std::memcpy(buffer, &date, sizeof date);
    // Room for 7 bytes: six characters and the terminator.
    EXPECT_EQ(FormatDateValue(buffer, 7, CText("%d %B %Y")), 7u);
    EXPECT_STREQ(buffer, "31 Dec");
    EXPECT_EQ(buffer[7], 'Z');
    // The date structure takes 6 bytes, three fields of two. It fits the 7 bytes above but not
    // these 4, so nothing is read and the length is 0.
    EXPECT_EQ(FormatDateValue(buffer, 4, CText("")), 0u) << "no room for a date structure";
}

}  // namespace
