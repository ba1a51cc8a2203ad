/*
 * Converts between calendar fields and the second count that a CTime holds, using the C library's
 * time zone rules. Both formatting paths break the count into a tm, local or UTC, and share one
 * strftime helper.
 */
#include "platform/core/afx_time.h"

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = isDst;
    // mktime normalises fields out of range, so month 13 becomes January of the next year; it
    // answers -1 for a time it cannot represent.
    time_ = static_cast<int64_t>(mktime(&tm));
}

CTime CTime::GetCurrentTime() {
    return CTime(time(nullptr));
}

std::tm CTime::Local() const {
    std::tm tm{};
    const time_t t = GetTime();
    localtime_r(&t, &tm);
    return tm;
}

namespace {

CString FormatTm(const std::tm& tm, const char* picture) {
    if (!picture || !*picture) {
        return CString();
    }
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // strftime returns 0 when the text does not fit in 512 bytes, which gives an empty string.
    const size_t n = strftime(buffer, sizeof buffer, picture, &tm);
#pragma GCC diagnostic pop
    return CString(buffer, static_cast<int>(n));
}

}  // namespace

CString CTime::Format(const char* picture) const {
    return FormatTm(Local(), picture);
}

CString CTime::FormatGmt(const char* picture) const {
    std::tm tm{};
    const time_t t = GetTime();
    gmtime_r(&t, &tm);
    return FormatTm(tm, picture);
}
