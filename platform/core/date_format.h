#pragma once
// Dates and times as texts (GetDateFormat, GetTimeFormat) and the clock (GetLocalTime,
// GetSystemTime).
//
// Pictures are those of Windows: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg (era) for dates;
// h hh (12-hour) H HH m mm s ss t tt for times; text between single quotes is copied ('' is a
// quote), every other character too. Names and default pictures come from the C library's
// current LC_TIME locale (nl_langinfo), so the layer prints dates as strftime does in that
// locale: the short date is its date format translated into a picture, the time its time
// format; the long date is "dddd, MMMM d, yyyy" and the year-month "MMMM yyyy" with the
// locale's names. LOCALE_INVARIANT uses the "C" locale's names with the pictures MM/dd/yyyy,
// dddd, dd MMMM yyyy and HH:mm:ss. Any other locale id means the current locale.
//
// Results are Windows-1252. Both calls answer the bytes written with the NUL; with a size of 0
// the bytes needed (buffer untouched); 0 on failure, with the thread's last error (file_api.h)
// set to ERROR_INSUFFICIENT_BUFFER (buffer too small, left untouched), ERROR_INVALID_FLAGS or
// ERROR_INVALID_PARAMETER (an invalid date or time, a negative size, a missing buffer).
//
// Thread-safe as the C library's locale is (nl_langinfo on the current locale).

#include "platform/core/file_api.h"  // SYSTEMTIME, SetLastError
#include "platform/win32/win_defs.h"

constexpr LONG ERROR_INVALID_FLAGS = 1004;

using LCID = DWORD;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;

constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr DWORD DATE_USE_ALT_CALENDAR = 0x00000004;
constexpr DWORD DATE_YEARMONTH = 0x00000008;

constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

// time null: now (local). picture null: the locale's default of the flags (DATE_SHORTDATE
// when none); a picture with DATE_SHORTDATE, DATE_LONGDATE or DATE_YEARMONTH fails, as do two
// of them together. The time fields are not looked at.
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer,
                  int size);
inline int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture,
                          LPSTR buffer, int size) {
    return GetDateFormat(locale, flags, time, picture, buffer, size);
}

// time null: now (local). picture null: the locale's time format. The TIME_ flags apply to a
// given picture too: a field left out takes the separator before it along ("h:mm:ss tt" with
// TIME_NOSECONDS gives "h:mm tt"). The date fields are not looked at.
int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer,
                  int size);
inline int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture,
                          LPSTR buffer, int size) {
    return GetTimeFormat(locale, flags, time, picture, buffer, size);
}
