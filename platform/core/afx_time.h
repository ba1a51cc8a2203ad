/*
 * Holds points in time and differences between them as plain 64-bit second counts, so comparison
 * and arithmetic are integer operations that no time zone affects. The zone enters where calendar
 * fields are turned into a count or read back from it: each field getter breaks the count down
 * again through Local(). Subtracting two times gives a span, and adding or subtracting a span
 * gives a time.
 */
#pragma once
// CTime: a calendar time in whole seconds since 1970 (64-bit), shown in local time.
// CTimeSpan: a signed difference of two times.
//
// Value types; safe to copy between threads.

#include <cstdint>
#include <ctime>

#include "platform/core/afx_string.h"

class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(int64_t seconds) : seconds_(seconds) {}
    // Widening days before the first multiplication keeps the whole sum in 64 bits. The parts need
    // not be normalised: 0 days, 25 hours is the same span as 1 day, 1 hour.
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : seconds_(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    int64_t GetTotalSeconds() const { return seconds_; }
    // The totals cut toward zero: 119 seconds is 1 minute, and -119 seconds is -1.
    int64_t GetTotalMinutes() const { return seconds_ / 60; }
    int64_t GetTotalHours() const { return seconds_ / 3600; }
    int64_t GetDays() const { return seconds_ / 86400; }
    // The remainder after whole days, so 90061 seconds reads as 1 day, 1 hour, 1 minute, 1 second.
    // In a negative span the parts are negative or zero.
    int GetHours() const { return static_cast<int>(seconds_ / 3600 % 24); }
    int GetMinutes() const { return static_cast<int>(seconds_ / 60 % 60); }
    int GetSeconds() const { return static_cast<int>(seconds_ % 60); }

    friend bool operator==(CTimeSpan a, CTimeSpan b) { return a.seconds_ == b.seconds_; }
    friend bool operator<(CTimeSpan a, CTimeSpan b) { return a.seconds_ < b.seconds_; }

private:
    int64_t seconds_ = 0;
};

class CTime {
public:
    CTime() = default;
    explicit CTime(time_t t) : time_(static_cast<int64_t>(t)) {}
    // Local time; DST is left to the C library (isDst -1).
    CTime(int year, int month, int day, int hour, int minute, int second, int isDst = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return static_cast<time_t>(time_); }
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    // 1 = Sunday .. 7 = Saturday.
    int GetDayOfWeek() const { return Local().tm_wday + 1; }

    // strftime pictures ("%x %X", "%Y-%m-%d"), in local time.
    CString Format(const char* picture) const;
    CString FormatGmt(const char* picture) const;

    friend bool operator==(CTime a, CTime b) { return a.time_ == b.time_; }
    friend bool operator!=(CTime a, CTime b) { return a.time_ != b.time_; }
    friend bool operator<(CTime a, CTime b) { return a.time_ < b.time_; }
    friend bool operator>(CTime a, CTime b) { return a.time_ > b.time_; }
    friend bool operator<=(CTime a, CTime b) { return a.time_ <= b.time_; }
    friend bool operator>=(CTime a, CTime b) { return a.time_ >= b.time_; }
    friend CTimeSpan operator-(CTime a, CTime b) { return CTimeSpan(a.time_ - b.time_); }
    // Adds elapsed seconds, not calendar days: a span of one day across a daylight saving change
    // lands on a different local hour.
    friend CTime operator+(CTime a, CTimeSpan s) {
        return CTime(static_cast<time_t>(a.time_ + s.GetTotalSeconds()));
    }
    friend CTime operator-(CTime a, CTimeSpan s) {
        return CTime(static_cast<time_t>(a.time_ - s.GetTotalSeconds()));
    }

private:
    std::tm Local() const;

    int64_t time_ = 0;
};
