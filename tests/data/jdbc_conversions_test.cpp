// The JDBC kind's conversions that need no Java: type numbers, fetched dates and times, escape
// literals and the DBMS-name test.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "data/jdbc_data_source.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// The two directions are not inverses of each other. Several codes share one Java number, as shor
// and long share 4, and 4 comes back as kColumnLong. Numbers such as 16 and -9 come back as
// kColumnObject, the same as 1111.
TEST(JDBCTypeMapTest, CodesAndJavaNumbersMapBothWays) {
    struct ToJava {
        const char* code;
        int32_t sqlType;
    };
    const ToJava toJava[] = {
        {"bool", -7},   {"shor", 4},    {"long", 4},    {"lbin", -4},   {"vbin", -3}, {"biny", -2},
        {"lcha", -1},   {"ulch", -1},   {"text", 1},    {"uchr", 1},    {"deci", 8},  {"dobl", 8},
        {"floa", 8},    {"vcha", 12},   {"uvch", 12},   {"date", 91},   {"time", 92}, {"tims", 93},
        {"blob", 2004}, {"clob", 2005}, {"rowi", 1111}, {"obj ", 1111},
    };
    for (const ToJava& c : toJava) {
        // A type code is four characters packed with the first in the highest byte, so bool is
        // 0x626f6f6c and obj needs its trailing space. The uint8_t cast keeps a signed char from
        // spreading its sign into the other bytes.
        uint32_t code = (uint32_t(uint8_t(c.code[0])) << 24) |
                        (uint32_t(uint8_t(c.code[1])) << 16) | (uint32_t(uint8_t(c.code[2])) << 8) |
                        uint32_t(uint8_t(c.code[3]));
        EXPECT_EQ(JavaSqlTypeOfTypeCode(code), c.sqlType) << c.code;
    }
    struct FromJava {
        int32_t sqlType;
        uint32_t code;
    };
    const FromJava fromJava[] = {
        {-7, kColumnBit},       {-6, kColumnShort},    {5, kColumnShort},
        {-5, kColumnLong},      {4, kColumnLong},      {-4, kColumnLongBinary},
        {-3, kColumnVarBinary}, {-2, kColumnBinary},   {-1, kColumnLongChar},
        {1, kColumnText},       {2, kColumnDecimal},   {3, kColumnDecimal},
        {6, kColumnDouble},     {8, kColumnDouble},    {7, kColumnFloat},
        {12, kColumnVarChar},   {91, kColumnDate},     {92, kColumnTime},
        {93, kColumnTimestamp}, {2004, kColumnBlob},   {2005, kColumnClob},
        {16, kColumnObject},    {1111, kColumnObject}, {-9, kColumnObject},
    };
    for (const FromJava& c : fromJava) {
        EXPECT_EQ(TypeCodeOfJavaSqlType(c.sqlType), c.code) << c.sqlType;
    }
}

// The formatters rewrite their buffer in place, so the value is put in first and the text is read
// back from the same bytes. strncpy fills the first size - 1 bytes and leaves the last one as
// 0x7f. With size 8 the value is cut to 1999-12 and has no terminator until the formatter writes
// one, which the check below then requires.
uint32_t Format(uint32_t (*formatter)(char*, uint32_t, const CText&), const char* value,
                const char* format, std::string* out, uint32_t size = 256) {
    std::string buffer(size, '\x7f');
    strncpy(buffer.data(), value, size - 1);
    uint32_t length = formatter(buffer.data(), size, CText(format));
    *out = buffer.c_str();
    EXPECT_EQ(buffer[size - 1] == '\0' || buffer.find('\0') < size, true);
    return length;
}

TEST(JDBCFetchedDateTest, DatesAndTimestampsFollowTheFormatAndTheYearRule) {
    struct Case {
        uint32_t (*formatter)(char*, uint32_t, const CText&);
        const char* value;
        const char* format;
        const char* expected;
    };
    // An empty format falls back to year/month/day, and the fraction .123 of a timestamp is
    // dropped. The dates lie on both sides of 1970, at 1900, the year struct tm counts from, and
    // past 2038, where a signed 32-bit count of seconds runs out.
    const Case cases[] = {
        {FormatDateText, "1999-12-31", "", "1999/12/31"},
        {FormatDateText, "1999-12-31", "%d.%m.%Y", "31.12.1999"},
        // Before 1970 the locale picture formatter serves; both roads print alike.
        {FormatDateText, "1965-03-07", "%d %B %Y", "07 March 1965"},
        {FormatDateText, "1975-03-07", "%d %B %Y", "07 March 1975"},
        {FormatDateText, "2040-01-02", "%A %Y-%m-%d", "Monday 2040-01-02"},
        {FormatDateText, "1900-01-01", "%Y-%m-%d", "1900-01-01"},
        {FormatTimestampText, "2024-02-29 13:04:05.123", "", "2024/02/29 13:04:05"},
        {FormatTimestampText, "1965-03-07 23:59:58", "%Y-%m-%d %H.%M.%S", "1965-03-07 23.59.58"},
        {FormatTimeText, "07:08:09", "", "07:08:09"},
        {FormatTimeText, "23:00:01.5", "%H-%M-%S", "23-00-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.format);
        std::string out;
        uint32_t length = Format(c.formatter, c.value, c.format, &out);
        EXPECT_EQ(out, c.expected);
        // The returned length counts the terminator: 1999/12/31 has 10 characters and gives 11.
        EXPECT_EQ(length, out.size() + 1);
    }

    // A time takes today's date for the date parts of its format.
    char today[32];
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(today, sizeof today, "%Y-%m-%d", &local);
    std::string out;
    Format(FormatTimeText, "10:11:12", "%Y-%m-%d %H", &out);
    EXPECT_EQ(out, std::string(today) + " 10");

    // A buffer too small for the text is never written past.
    uint32_t length = Format(FormatDateText, "1999-12-31", "%A, %d %B %Y", &out, 8);
    EXPECT_LE(length, 8u);
    EXPECT_LT(out.size(), 8u);
}

TEST(JDBCLiteralTest, EscapeFormsAndDbmsNames) {
    struct Case {
        const char* value;
        const char* input;
        const char* pattern;
        const char* expected;
    };
    // FormatEscapeLiteral reads the value by its input format and rewrites it in place by the
    // pattern: 12/31/1999 read as month, day, year becomes 1999-12-31 inside the d escape. An
    // empty value stays empty, and an empty input format leaves the value as it was.
    const Case cases[] = {
        {"12/31/1999", "%m/%d/%Y", kDateEscapeFormat, "{ d '1999-12-31' }"},
        {"13:14:15", "%H:%M:%S", kTimeEscapeFormat, "{ t '13:14:15' }"},
        {"12/31/1999 01:02:03", "%m/%d/%Y %H:%M:%S", kTimestampEscapeFormat,
         "{ ts '1999-12-31 01:02:03' }"},
        {"", "%m/%d/%Y", kDateEscapeFormat, ""},
        {"12/31/1999", "", kDateEscapeFormat, "12/31/1999"},
    };
    for (const Case& c : cases) {
        CText value(c.value);
        CText input(c.input);
        FormatEscapeLiteral(&value, &input, c.pattern);
        EXPECT_EQ(Str(value), c.expected) << c.value;
    }
    // A text that does not read in the format never reaches the statement as it is.
    CText hostile("x'); DROP TABLE t; --");
    CText input("%m/%d/%Y");
    FormatEscapeLiteral(&hostile, &input, kDateEscapeFormat);
    EXPECT_EQ(Str(hostile).find("DROP"), std::string::npos);

    // Case is ignored and a name shorter than the wanted one can match as far as it goes, so SQL
    // passes, but an empty name does not. The last two calls pass 8 for a seven-letter name, which
    // takes in the position after it, so a name with one more letter fails.
    EXPECT_TRUE(DbmsNameStartsWith(CText("SQL"), "SQL Server", 10));
    EXPECT_TRUE(DbmsNameStartsWith(CText("sql server 2019"), "SQL Server", 10));
    EXPECT_FALSE(DbmsNameStartsWith(CText(""), "SQL Server", 10));
    EXPECT_FALSE(DbmsNameStartsWith(CText("PostgreSQL"), "SQL Server", 10));
    EXPECT_TRUE(DbmsNameStartsWith(CText("KORVELL"), "KORVELL", 8));
    EXPECT_FALSE(DbmsNameStartsWith(CText("KORVELLX"), "KORVELL", 8));
}

}  // namespace
