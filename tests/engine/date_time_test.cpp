/*
 * Checks the date and time routines against hand-worked values, against one another and against
 * two outside references, glibc's strftime and Python's datetime. Text goes through the parser
 * into a struct tm, while the calendar routines turn year, month and day into a day number and
 * back, and DateTimeRec carries the fields with separate valid flags for date and time. Two
 * weekday numberings meet here: WeekdayOfDayNumber gives 0 for Sunday, as struct tm does, but a
 * DateTimeRec holds 7. The tests share no state and can run in any order.
 */
#include "engine/date_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/outside_tools.h"

namespace {

// Parses into a struct filled with 0x55 bytes, so that a field the parser leaves alone shows up as
// 0x55555555 instead of a plausible zero. Through end the caller gets the first unread character,
// or null when the text is refused.
struct tm ParsedTm(const char* text, const char* format, const char** end) {
    struct tm tm;
    std::memset(&tm, 0x55, sizeof tm);  // every field must be written
    *end = ParseDateTimeText(text, format, tm);
    return tm;
}

TEST(ParseDateTimeTextTest, ReadsTheFormatsOfTheTable) {
    struct Case {
        const char* text;
        const char* format;
        bool parsed;
        // Fields follow struct tm: mon counts from 0 and year from 1900, so January 2004 is 0 and
        // 104. Rows with parsed false stop at the null check, so their numbers are not compared.
        int mday, mon, year, hour, min, sec;
        size_t consumed;
    };
    const Case cases[] = {
        {"05/01/2004", "%d/%m/%Y", true, 5, 0, 104, 0, 0, 0, 10},
        {"05/01/04", "%d/%m/%y", true, 5, 0, 104, 0, 0, 0, 8},
        {"05/01/98", "%d/%m/%y", true, 5, 0, 98, 0, 0, 0, 8},
        {"05/01/37", "%d/%m/%y", true, 5, 0, 137, 0, 0, 0, 8},
        {"05/01/38", "%d/%m/%y", true, 5, 0, 38, 0, 0, 0, 8},
        {"Jan 5", "%b %d", true, 5, 0, 100, 0, 0, 0, 5},
        {"jan 5", "%b %d", false, 5, 0, 100, 0, 0, 0, 0},
        {"Sept 5", "%b %d", false, 5, 0, 100, 0, 0, 0, 0},
        {"March 5", "%B %d", true, 5, 2, 100, 0, 0, 0, 7},
        {"12:15 PM", "%I:%M %p", true, 0, 0, 100, 12, 15, 0, 8},
        {"12:15 AM", "%I:%M %p", true, 0, 0, 100, 0, 15, 0, 8},
        {"01:15 PM", "%I:%M %p", true, 0, 0, 100, 13, 15, 0, 8},
        {"12:15", "%I:%M", true, 0, 0, 100, 0, 15, 0, 5},
        {"23:59:58", "%H:%M:%S", true, 0, 0, 100, 23, 59, 58, 8},
        {"", "%d", false, 0, 0, 100, 0, 0, 0, 0},
        {"abcdef", "abc", true, 0, 0, 100, 0, 0, 0, 3},
        {"Monday 2004", "%A %Y", true, 0, 0, 104, 0, 0, 0, 11},
        {"Mon 2004", "%a %Y", true, 0, 0, 104, 0, 0, 0, 8},
        {"Monday 2004", "%a %Y", false, 0, 0, 104, 0, 0, 0, 0},
        {"Funday 2004", "%A %Y", false, 0, 0, 104, 0, 0, 0, 0},
        {"2004 99", "%Y %y", true, 0, 0, 104, 0, 0, 0, 7},
        {"99", "%Y", true, 0, 0, 99, 0, 0, 0, 2},
        {"13/2004", "%m/%Y", true, 0, 12, 104, 0, 0, 0, 7},
        {"5\t \n7", "%d%t%m", true, 5, 6, 100, 0, 0, 0, 5},
        {"50% 7", "%d%% %m", true, 50, 6, 100, 0, 0, 0, 5},
        {"5 skip 7", "%d %q %m", true, 5, 6, 100, 0, 0, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
        const char* end;
        const struct tm tm = ParsedTm(c.text, c.format, &end);
        if (!c.parsed) {
            EXPECT_EQ(end, nullptr);
            continue;
        }
        ASSERT_NE(end, nullptr);
        // Text left over after the format ends is no error: "abcdef" read with "abc" stops 3
        // characters in.
        EXPECT_EQ(size_t(end - c.text), c.consumed);
        EXPECT_EQ(tm.tm_mday, c.mday);
        EXPECT_EQ(tm.tm_mon, c.mon);
        EXPECT_EQ(tm.tm_year, c.year);
        EXPECT_EQ(tm.tm_hour, c.hour);
        EXPECT_EQ(tm.tm_min, c.min);
        EXPECT_EQ(tm.tm_sec, c.sec);
        // A weekday name is matched but not stored: "Monday 2004" still gives 0, where struct tm
        // would have 1 for Monday. A tm_isdst of -1 leaves daylight saving for mktime to work out.
        EXPECT_EQ(tm.tm_wday, 0);
        EXPECT_EQ(tm.tm_yday, 0);
        EXPECT_EQ(tm.tm_isdst, -1);
    }
}

// Name, year and noon fields are read into 32-byte buffers; longer runs must be refused or cut,
// never written past the buffer.
TEST(ParseDateTimeTextTest, NeverOverrunsItsTextBuffers) {
    const std::string longWord(200, 'J');
    const std::string longYear(200, '9');
    const std::string longNoon = "01 " + std::string(200, 'A');
    const char* end;
    ParsedTm(longWord.c_str(), "%B", &end);
    EXPECT_EQ(end, nullptr);
    ParsedTm(longWord.c_str(), "%a", &end);
    EXPECT_EQ(end, nullptr);
    const struct tm year = ParsedTm(longYear.c_str(), "%Y", &end);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(year.tm_year, 0);
    const struct tm noon = ParsedTm(longNoon.c_str(), "%I %p", &end);
    ASSERT_NE(end, nullptr);
    // The noon word is cut instead of refused: 3 characters for "01 " plus the 31 that fit a
    // 32-byte buffer beside its terminator. The cut word is not PM, so the hour stays 1.
    EXPECT_EQ(end, longNoon.c_str() + 3 + 31);
    EXPECT_EQ(noon.tm_hour, 1);
}

TEST(ParseDateTimeTextTest, RefusesFormatsBeyondItsWorkBuffers) {
    const char* end;
    // Eight converting specifiers are read; a ninth is refused.
    ParsedTm("1 2 3 4 5 6 7 8", "%d %m %H %M %S %y %d %m", &end);
    EXPECT_NE(end, nullptr);
    ParsedTm("1 2 3 4 5 6 7 8 9", "%d %m %H %M %S %y %d %m %H", &end);
    EXPECT_EQ(end, nullptr);
    const std::string longFormat = "%d" + std::string(300, 'x');
    const std::string text = "5" + std::string(300, 'x');
    ParsedTm(text.c_str(), longFormat.c_str(), &end);
    EXPECT_EQ(end, nullptr);
    ParsedTm(nullptr, "%d", &end);
    EXPECT_EQ(end, nullptr);
}

// glibc's strftime writes the text, the parser reads it back.
TEST(ParseDateTimeTextTest, ReadsBackWhatGlibcStrftimeWrites) {
    const char* formats[] = {"%d/%m/%Y", "%Y-%m-%d %H:%M:%S", "%b %d %Y",         "%A, %B %d, %Y",
                             "%I:%M %p", "%d.%m.%y %H:%M",    "%a %d %b %Y %H:%M"};
    // The step of 91 days is 13 whole weeks and would keep landing on one weekday, so i % 7 shifts
    // it to bring in the others. The last step, 399 * 91 = 36309 days, falls in 2037, still inside
    // the window.
    for (int32_t i = 0; i < 400; ++i) {
        // Dates spread over 1938-2037, the window the two-digit years cover.
        const int32_t dayNumber = DateToDayNumber(1938, 1, 1) + i * 91 + (i % 7);
        struct tm tm {};
        DateTimeRec rec{};
        DayNumberToDateRec(dayNumber, rec);
        rec.hour = (i * 7) % 24;
        rec.minute = (i * 13) % 60;
        rec.second = (i * 17) % 60;
        rec.timeValid = 1;
        ASSERT_EQ(DateRecToTm(tm, rec, true), 1);
        for (const char* format : formats) {
            char text[128];
            ASSERT_GT(std::strftime(text, sizeof text, format, &tm), 0u);
            SCOPED_TRACE(std::string(format) + " <- " + text);
            struct tm back;
            const char* end = ParseDateTimeText(text, format, back);
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(*end, '\0');
            const bool hasDate = std::strchr(format, 'd') != nullptr;
            if (hasDate) {
                EXPECT_EQ(back.tm_mday, tm.tm_mday);
                EXPECT_EQ(back.tm_mon, tm.tm_mon);
                EXPECT_EQ(back.tm_year, tm.tm_year);
            }
            EXPECT_EQ(back.tm_hour,
                      std::strstr(format, "%H") || std::strstr(format, "%I") ? tm.tm_hour : 0);
            EXPECT_EQ(back.tm_min, std::strstr(format, "%M") ? tm.tm_min : 0);
            EXPECT_EQ(back.tm_sec, std::strstr(format, "%S") ? tm.tm_sec : 0);
        }
    }
}

// Day numbers are Julian day numbers in a Gregorian calendar carried backwards, without a year 0:
// -1 is followed by 1, so 1721425 and 1721426 are neighbours. 0 means no date, and day 1 is 25
// November -4714. The weekday results fit (n + 1) mod 7: 2451545 + 1 leaves 6, a Saturday.
TEST(DayNumberTest, KnowsItsLandmarks) {
    EXPECT_EQ(DateToDayNumber(2000, 1, 1), 2451545);
    EXPECT_EQ(WeekdayOfDayNumber(2451545), 6);
    EXPECT_EQ(DateToDayNumber(0, 1, 1), 0);
    EXPECT_EQ(DateToDayNumber(-4714, 11, 25), 1);
    EXPECT_EQ(DateToDayNumber(-4714, 11, 24), 0);
    EXPECT_EQ(DateToDayNumber(-4715, 12, 31), 0);
    EXPECT_EQ(DateToDayNumber(1, 1, 1), 1721426);
    EXPECT_EQ(DateToDayNumber(-1, 12, 31), 1721425);
    EXPECT_EQ(DateToDayNumber(2004, 13, 1), 0);
    EXPECT_EQ(DateToDayNumber(2004, 2, 32), 0);
    EXPECT_EQ(DateToDayNumber(2004, 2, 0), 0);
    EXPECT_EQ(DateToDayNumber(6000000, 1, 1), 0);  // beyond 32-bit day numbers
    EXPECT_EQ(WeekdayOfDayNumber(0), 1);
    EXPECT_EQ(WeekdayOfDayNumber(-1), 0);

    int32_t y, m, d;
    DayNumberToDate(1721425, y, m, d);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    DayNumberToDate(1, y, m, d);
    EXPECT_EQ(y, -4714);
    EXPECT_EQ(m, 11);
    EXPECT_EQ(d, 25);
    DayNumberToDate(0, y, m, d);
    EXPECT_EQ(y | m | d, 0);
    DayNumberToDate(INT32_MAX, y, m, d);
    EXPECT_GT(y, 5000000);  // far, but no overflow
}

// The first range starts at the earliest valid day number. The second crosses from 1721425 to
// 1721426, where the year must jump from -1 to 1.
TEST(DayNumberTest, RoundTripsEveryDayAroundTheEarliestDateAndYearOne) {
    for (int32_t n = 1; n < 2000; ++n) {
        int32_t y, m, d;
        DayNumberToDate(n, y, m, d);
        EXPECT_EQ(DateToDayNumber(y, m, d), n);
    }
    for (int32_t n = 1721000; n < 1722000; ++n) {
        int32_t y, m, d;
        DayNumberToDate(n, y, m, d);
        EXPECT_NE(y, 0);
        EXPECT_EQ(DateToDayNumber(y, m, d), n);
    }
}

TEST(DayNumberTest, AppliesTheGregorianLeapRule) {
    EXPECT_EQ(IsLeapYear(2004), 1);
    EXPECT_EQ(IsLeapYear(2000), 1);
    EXPECT_EQ(IsLeapYear(1900), 0);
    EXPECT_EQ(IsLeapYear(2003), 0);
    EXPECT_EQ(IsLeapYear(0), 0);
    EXPECT_EQ(IsLeapYear(-4), 0);
    int32_t total = 0;
    for (int32_t days : DaysInMonthTable) {
        total += days;
    }
    // 366 means the table holds 29 days for February, so code using it must bring in IsLeapYear
    // for ordinary years.
    EXPECT_EQ(total, 366);
}

TEST(DateRecordTest, ValidatesDatesAndTimes) {
    DateTimeRec rec{};
    rec.year = 2004, rec.month = 2, rec.day = 29;
    EXPECT_EQ(ValidateDate(rec), 1);
    // Validation also fills in derived fields: 29 February 2004 was a Sunday, held as 7, and 31 +
    // 29 makes it day 60.
    EXPECT_EQ(rec.weekday, 7);
    EXPECT_EQ(rec.dayOfYear, 60);
    EXPECT_EQ(rec.dateValid, 1);
    rec.year = 2003;
    EXPECT_EQ(ValidateDate(rec), 0);
    // The flag was 1 from the call before, so a failed check has to clear it and not just return
    // 0.
    EXPECT_EQ(rec.dateValid, 0);
    rec = DateTimeRec{};
    rec.year = 2004, rec.month = 4, rec.day = 31;
    EXPECT_EQ(ValidateDate(rec), 0);
    rec.year = 0, rec.day = 1;
    EXPECT_EQ(ValidateDate(rec), 0);

    rec = DateTimeRec{};
    rec.hour = 23, rec.minute = 59, rec.second = 59, rec.nanosecond = 999999999;
    EXPECT_EQ(ValidateTime(rec), 1);
    EXPECT_EQ(rec.timeValid, 1);
    rec.nanosecond = 1000000000;
    EXPECT_EQ(ValidateTime(rec), 0);
    EXPECT_EQ(rec.timeValid, 0);
    rec.nanosecond = 0, rec.hour = 24;
    EXPECT_EQ(ValidateTime(rec), 0);

    rec = DateTimeRec{};
    rec.year = 2004, rec.month = 2, rec.day = 30;
    // An impossible date gives -1 here, while DateToDayNumber answers bad input with 0; callers
    // must test for the right one.
    EXPECT_EQ(DateRecToDayNumber(rec), -1);
    rec.day = 29;
    EXPECT_EQ(DateRecToDayNumber(rec), DateToDayNumber(2004, 2, 29));

    rec = DateTimeRec{};
    EXPECT_EQ(DayNumberToDateRec(2451545, rec), 1);
    EXPECT_EQ(rec.year, 2000);
    EXPECT_EQ(rec.weekday, 6);
    EXPECT_EQ(rec.dayOfYear, 1);
}

TEST(DateRecordTest, ReadsWeekAndOrdinalDates) {
    DateTimeRec rec{};
    // 1 January 2004 was a Thursday, so ISO week 1 began on Monday, 29 December 2003. The record
    // takes the calendar year, not the week year passed in, and the day of year is 365 - 2 = 363.
    EXPECT_EQ(DateFromWeekDate(rec, 2004, 1, 1), 1);
    EXPECT_EQ(rec.year, 2003);
    EXPECT_EQ(rec.month, 12);
    EXPECT_EQ(rec.day, 29);
    EXPECT_EQ(rec.weekday, 1);
    EXPECT_EQ(rec.dayOfYear, 363);
    // Week 53 is taken for every year, even one that has only 52.
    EXPECT_EQ(DateFromWeekDate(rec, 2003, 53, 1), 1);
    EXPECT_EQ(rec.year, 2003);
    EXPECT_EQ(rec.month, 12);
    EXPECT_EQ(rec.day, 29);
    EXPECT_EQ(DateFromWeekDate(rec, 2004, 54, 1), 0);
    EXPECT_EQ(DateFromWeekDate(rec, 2004, 1, 8), 0);
    EXPECT_EQ(DateFromWeekDate(rec, 0, 1, 1), 0);
    // Week 1 of year 1 begins on 1 January of year 1, a Monday.
    EXPECT_EQ(DateFromWeekDate(rec, 1, 1, 1), 1);
    EXPECT_EQ(rec.year, 1);

    rec = DateTimeRec{};
    rec.year = 2004, rec.dayOfYear = 366;
    EXPECT_EQ(DateFromOrdinalDate(rec), 1);
    EXPECT_EQ(rec.month, 12);
    EXPECT_EQ(rec.day, 31);
    EXPECT_EQ(rec.weekday, 5);
    rec.year = 2003, rec.dayOfYear = 366;
    EXPECT_EQ(DateFromOrdinalDate(rec), 0);
    rec.dayOfYear = 0;
    EXPECT_EQ(DateFromOrdinalDate(rec), 0);
}

TEST(DateRecordTest, ConvertsToAndFromStructTm) {
    struct tm tm {};
    tm.tm_year = 104, tm.tm_mon = 1, tm.tm_mday = 29, tm.tm_hour = 13, tm.tm_min = 5;
    tm.tm_sec = 9;
    DateTimeRec rec{};
    EXPECT_EQ(TmToDateRec(rec, tm), 1);
    EXPECT_EQ(rec.dateValid, 1);
    EXPECT_EQ(rec.timeValid, 1);
    EXPECT_EQ(rec.year, 2004);
    EXPECT_EQ(rec.weekday, 7);

    struct tm back;
    std::memset(&back, 0x55, sizeof back);
    EXPECT_EQ(DateRecToTm(back, rec, false), 1);
    EXPECT_EQ(back.tm_year, 104);
    EXPECT_EQ(back.tm_mon, 1);
    EXPECT_EQ(back.tm_mday, 29);
    // The two forms count differently: Sunday 7 becomes 0 and day of year 60 becomes 59.
    EXPECT_EQ(back.tm_wday, 0);
    EXPECT_EQ(back.tm_yday, 59);
    EXPECT_EQ(back.tm_isdst, -1);
    EXPECT_EQ(back.tm_hour, 13);
    EXPECT_EQ(back.tm_min, 5);
    EXPECT_EQ(back.tm_sec, 9);

    // A day of 0 gives a time alone; the date fields of tm are then kept or cleared.
    tm.tm_mday = 0;
    EXPECT_EQ(TmToDateRec(rec, tm), 1);
    EXPECT_EQ(rec.dateValid, 0);
    EXPECT_EQ(rec.timeValid, 1);
    std::memset(&back, 0x55, sizeof back);
    EXPECT_EQ(DateRecToTm(back, rec, false), 1);
    EXPECT_EQ(back.tm_mon, 0x55555555);
    EXPECT_EQ(DateRecToTm(back, rec, true), 1);
    EXPECT_EQ(back.tm_mon, 0);
    EXPECT_EQ(back.tm_year, 0);

    tm.tm_mday = 29, tm.tm_year = 103;
    EXPECT_EQ(TmToDateRec(rec, tm), 0);
    tm.tm_year = 104, tm.tm_min = 60;
    EXPECT_EQ(TmToDateRec(rec, tm), 0);
    EXPECT_EQ(rec.timeValid, 0);

    rec = DateTimeRec{};
    // The valid flags are set by hand on bad fields: DateRecToTm checks the fields again and
    // refuses despite the flags.
    rec.dateValid = 1, rec.year = 2003, rec.month = 2, rec.day = 29;
    EXPECT_EQ(DateRecToTm(back, rec, true), 0);
    rec = DateTimeRec{};
    rec.timeValid = 1, rec.hour = 25;
    EXPECT_EQ(DateRecToTm(back, rec, true), 0);
}

// Day numbers, ISO week dates and ordinal dates against Python's datetime.
TEST(DayNumberTest, AgreesWithPythonDatetime) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is not installed: the datetime cross-check cannot run";
    }
    // The shell sees the script inside double quotes, so it must hold no double quote, dollar sign
    // or backquote. It prints every 97th day from year 1 to 9999, each day from December 1999 to
    // January 2005, and the last day of 9999. Python counts 1 January of year 1 as 1, hence the
    // 1721425 added to reach 1721426.
    const std::string script = std::string(corvane::test::kPython) +
        " -c \""
        "import datetime as d\n"
        "o=d.date(1,1,1).toordinal()\n"
        "e=d.date(9999,12,31).toordinal()\n"
        "days=list(range(o,e+1,97))+list(range(d.date(1999,12,1).toordinal(),"
        "d.date(2005,2,1).toordinal()))+[e]\n"
        "for n in days:\n"
        "  x=d.date.fromordinal(n); i=x.isocalendar()\n"
        "  print(x.year,x.month,x.day,n+1721425,i[0],i[1],i[2],x.timetuple().tm_yday)\n"
        "\"";
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int32_t checked = 0;
    int y, m, d, jdn, isoYear, isoWeek, isoDay, yday;
    // Anything but eight numbers ends the loop, including the end of output, so a script that dies
    // early looks like a normal end here; the exit status and the count below tell them apart.
    while (std::fscanf(pipe, "%d %d %d %d %d %d %d %d", &y, &m, &d, &jdn, &isoYear, &isoWeek,
                       &isoDay, &yday) == 8) {
        const std::string date =
            std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
        ASSERT_EQ(DateToDayNumber(y, m, d), jdn) << date;
        int32_t by, bm, bd;
        DayNumberToDate(jdn, by, bm, bd);
        ASSERT_EQ(by * 10000 + bm * 100 + bd, y * 10000 + m * 100 + d) << date;
        ASSERT_EQ(WeekdayOfDayNumber(jdn), isoDay % 7) << date;

        DateTimeRec rec{};
        rec.year = y, rec.month = m, rec.day = d;
        ASSERT_EQ(ValidateDate(rec), 1) << date;
        ASSERT_EQ(rec.weekday, isoDay) << date;
        ASSERT_EQ(rec.dayOfYear, yday) << date;

        DateTimeRec week{};
        if (isoYear >= 1) {
            ASSERT_EQ(DateFromWeekDate(week, isoYear, isoWeek, isoDay), 1);
            ASSERT_EQ(week.year * 10000 + week.month * 100 + week.day, y * 10000 + m * 100 + d);
            ASSERT_EQ(week.dayOfYear, yday);
        }
        DateTimeRec ordinal{};
        ordinal.year = y, ordinal.dayOfYear = yday;
        ASSERT_EQ(DateFromOrdinalDate(ordinal), 1) << date;
        ASSERT_EQ(ordinal.month * 100 + ordinal.day, m * 100 + d) << date;
        ASSERT_EQ(ordinal.weekday, isoDay) << date;
        ++checked;
    }
    const int status = pclose(pipe);
    ASSERT_EQ(status, 0) << "python3 failed";
    // The script prints 37651 + 1889 + 1 = 39541 lines, so the bound catches a run that was cut
    // short.
    EXPECT_GT(checked, 39000);
}

}  // namespace
