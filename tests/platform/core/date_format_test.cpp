// GetDateFormat and GetTimeFormat: pictures, the locale's defaults, the TIME_ flags, the
// buffer rules and invalid input.

#include "platform/core/date_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Thursday 5 March 2026, 14:07:09.
SYSTEMTIME Moment(WORD hour = 14, WORD minute = 7, WORD second = 9) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 5;
    t.wDayOfWeek = 0;  // wrong on purpose: the calls work the weekday out themselves
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// Runs under one LC_TIME locale and restores the one before.
class DateFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_TIME, nullptr);
        ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_TIME, previous_.c_str()); }

    static std::string Date(const SYSTEMTIME& t, const char* picture, DWORD flags = 0,
                            LCID locale = LOCALE_USER_DEFAULT) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        const int n = GetDateFormat(locale, flags, &t, picture, buffer, sizeof buffer);
        if (n == 0) {
            return "<failed>";
        }
        EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)) + 1);
        return buffer;
    }

    static std::string Time(const SYSTEMTIME& t, const char* picture, DWORD flags = 0,
                            LCID locale = LOCALE_USER_DEFAULT) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        const int n = GetTimeFormat(locale, flags, &t, picture, buffer, sizeof buffer);
        if (n == 0) {
            return "<failed>";
        }
        EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)) + 1);
        return buffer;
    }

private:
    std::string previous_;
};

TEST_F(DateFormatTest, DatePictures) {
    const struct {
        const char* picture;
        const char* expected;
    } cases[] = {
        {"dd.MM.yyyy", "05.03.2026"},
        {"d/M/yy", "5/3/26"},
        {"y", "26"},
        {"yyyyMMdd", "20260305"},
        {"ddd, MMM d", "Thu, Mar 5"},
        {"dddd, MMMM dd, yyyy", "Thursday, March 05, 2026"},
        {"'Date:' yyyy-MM-dd", "Date: 2026-03-05"},
        {"'It''s' d", "It's 5"},
        {"d 'o''clock", "5 o'clock"},  // an unclosed quote runs to the end
        {"HH:mm d", "HH:mm 5"},        // time letters are plain text in a date
        {"gg yyyy", "A.D. 2026"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Date(Moment(), c.picture), c.expected) << c.picture;
    }
    // Single-digit fields have no leading zero; two digits of the year roll over.
    SYSTEMTIME leap = Moment();
    leap.wYear = 2000;
    leap.wMonth = 2;
    leap.wDay = 29;
    EXPECT_EQ(Date(leap, "dddd d M y yy"), "Tuesday 29 2 0 00");
    SYSTEMTIME december = Moment();
    december.wMonth = 12;
    december.wDay = 31;
    EXPECT_EQ(Date(december, "ddd MMM dd"), "Thu Dec 31");
}

TEST_F(DateFormatTest, TimePicturesAndFlags) {
    const struct {
        WORD hour, minute, second;
        const char* picture;
        DWORD flags;
        const char* expected;
    } cases[] = {
        {14, 7, 9, "HH:mm:ss", 0, "14:07:09"},
        {14, 7, 9, "H:m:s", 0, "14:7:9"},
        {14, 7, 9, "h:mm tt", 0, "2:07 PM"},
        {14, 7, 9, "hh 'at' t", 0, "02 at P"},
        {0, 5, 0, "h:mm tt", 0, "12:05 AM"},
        {12, 0, 0, "h tt", 0, "12 PM"},
        {9, 3, 4, "HH:mm:ss", TIME_NOSECONDS, "09:03"},
        {14, 7, 9, "h:mm:ss tt", TIME_NOSECONDS, "2:07 PM"},
        {14, 7, 9, "h:mm:ss tt", TIME_NOMINUTESORSECONDS, "2 PM"},
        {14, 7, 9, "h:mm:ss tt", TIME_NOTIMEMARKER, "2:07:09"},
        {14, 7, 9, "tt h:mm", TIME_NOTIMEMARKER, "2:07"},
        {14, 7, 9, "hh:mm tt", TIME_FORCE24HOURFORMAT, "14:07 PM"},
        {14, 7, 9, "dd HH", 0, "dd 14"},  // date letters are plain text in a time
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Time(Moment(c.hour, c.minute, c.second), c.picture, c.flags), c.expected)
            << c.picture << " flags " << c.flags;
    }
}

TEST_F(DateFormatTest, DefaultsFollowTheLocale) {
    // The C locale: %m/%d/%y and %H:%M:%S.
    EXPECT_EQ(Date(Moment(), nullptr), "03/05/26");
    EXPECT_EQ(Date(Moment(), nullptr, DATE_SHORTDATE), "03/05/26");
    EXPECT_EQ(Date(Moment(), nullptr, DATE_LONGDATE), "Thursday, March 5, 2026");
    EXPECT_EQ(Date(Moment(), nullptr, DATE_YEARMONTH), "March 2026");
    EXPECT_EQ(Date(Moment(), nullptr, DATE_SHORTDATE | LOCALE_NOUSEROVERRIDE), "03/05/26");
    EXPECT_EQ(Time(Moment(), nullptr), "14:07:09");
    EXPECT_EQ(Time(Moment(), nullptr, TIME_NOSECONDS), "14:07");
    // The invariant locale does not follow the C library's.
    EXPECT_EQ(Date(Moment(), nullptr, 0, LOCALE_INVARIANT), "03/05/2026");
    EXPECT_EQ(Time(Moment(), nullptr, 0, LOCALE_INVARIANT), "14:07:09");

    // Names of a UTF-8 locale come out as Windows-1252.
    ASSERT_NE(std::setlocale(LC_TIME, "C.UTF-8"), nullptr);
    EXPECT_EQ(Date(Moment(), "dddd d MMMM"), "Thursday 5 March");
    EXPECT_EQ(Time(Moment(), "h tt"), "2 PM");

    if (std::setlocale(LC_TIME, "en_US.UTF-8") == nullptr) {
        GTEST_SKIP() << "en_US.UTF-8 is not installed";
    }
    EXPECT_EQ(Date(Moment(), nullptr), "03/05/2026");
    EXPECT_EQ(Time(Moment(), nullptr), "02:07:09 PM");
    EXPECT_EQ(Time(Moment(), nullptr, TIME_NOSECONDS), "02:07 PM");
    EXPECT_EQ(Date(Moment(), nullptr, 0, LOCALE_INVARIANT), "03/05/2026");
}

TEST_F(DateFormatTest, BufferRulesAsWindows) {
    const SYSTEMTIME t = Moment();
    // Size 0 asks for the length with the NUL and leaves the buffer alone.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "dd.MM.yyyy", buffer, 0), 11);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "dd.MM.yyyy", nullptr, 0), 11);
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, "HH:mm:ss", nullptr, 0), 9);
    EXPECT_EQ(buffer[0], '#');
    // Exactly enough, and one byte short (nothing written past the size, nothing at all).
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "dd.MM.yyyy", buffer, 11), 11);
    EXPECT_STREQ(buffer, "05.03.2026");
    std::memset(buffer, '#', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "dd.MM.yyyy", buffer, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, "HH:mm:ss", buffer, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    for (char c : buffer) {
        EXPECT_EQ(c, '#');
    }
    // Negative sizes and a missing buffer.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "d", buffer, -1), 0);
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, "d", nullptr, 5), 0);
    SetLastError(0);
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, "H", nullptr, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DateFormatTest, InvalidInputFails) {
    const struct {
        WORD year, month, day;
    } badDates[] = {{2025, 2, 29}, {1900, 2, 29}, {2026, 13, 1}, {2026, 0, 1},
                    {2026, 4, 31}, {2026, 1, 0},  {1600, 1, 1}};
    for (const auto& d : badDates) {
        SYSTEMTIME t = Moment();
        t.wYear = d.year;
        t.wMonth = d.month;
        t.wDay = d.day;
        SetLastError(0);
        EXPECT_EQ(Date(t, "d"), "<failed>") << d.year << "-" << d.month << "-" << d.day;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        // The time call does not look at the date.
        EXPECT_EQ(Time(t, "HH"), "14");
    }
    const struct { WORD hour, minute, second; } badTimes[] = {{24, 0, 0}, {0, 60, 0}, {0, 0, 60}};
    for (const auto& b : badTimes) {
        SYSTEMTIME t = Moment(b.hour, b.minute, b.second);
        EXPECT_EQ(Time(t, "H"), "<failed>") << b.hour << ":" << b.minute << ":" << b.second;
        EXPECT_EQ(Date(t, "d"), "5");
    }
    SYSTEMTIME slow = Moment();
    slow.wMilliseconds = 1000;
    EXPECT_EQ(Time(slow, "H"), "<failed>");
    // A picture excludes the default kinds; two kinds exclude each other.
    SetLastError(0);
    EXPECT_EQ(Date(Moment(), "d", DATE_SHORTDATE), "<failed>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(Date(Moment(), nullptr, DATE_SHORTDATE | DATE_LONGDATE), "<failed>");
    EXPECT_EQ(Date(Moment(), nullptr, DATE_LONGDATE | DATE_YEARMONTH), "<failed>");
}

// The precise real-time clock: time() reads the kernel's coarse copy, which can lag the clock
// the calls read by a tick and so miss a second turning over in between.
time_t PreciseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST_F(DateFormatTest, NullTimeIsNow) {
    // Compared with the C library's clock; retried when the second turns over in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t before = PreciseNow();
        char date[32] = {};
        char time[32] = {};
        GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, "yyyy-MM-dd", date, sizeof date);
        GetTimeFormat(LOCALE_USER_DEFAULT, 0, nullptr, "HH:mm:ss", time, sizeof time);
        SYSTEMTIME local{};
        GetLocalTime(&local);
        if (PreciseNow() != before) {
            continue;
        }
        struct tm tm {};
        localtime_r(&before, &tm);
        char expected[64];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &tm);
        EXPECT_EQ(std::string(date) + " " + time, expected);
        EXPECT_EQ(local.wYear, tm.tm_year + 1900);
        EXPECT_EQ(local.wMonth, tm.tm_mon + 1);
        EXPECT_EQ(local.wDay, tm.tm_mday);
        EXPECT_EQ(local.wDayOfWeek, tm.tm_wday);
        EXPECT_EQ(local.wSecond, tm.tm_sec);
        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        struct tm gm {};
        gmtime_r(&before, &gm);
        EXPECT_EQ(utc.wHour, gm.tm_hour);
        return;
    }
    FAIL() << "the clock kept turning over";
}

}  // namespace
