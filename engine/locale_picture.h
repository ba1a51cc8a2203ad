#pragma once
// Formatting dates through locale pictures instead of strftime: a strftime-style format is
// translated into a date picture (d, M, y letters, quoted literal text), formatted, then the
// result is translated again into a time picture (h, H, m, s, t) and formatted once more. The
// data sources use this road for years that they do not send through strftime.
//
// The locale is the C library's LC_TIME locale: the thread's current one, or one given
// explicitly. Names and default formats come from nl_langinfo, so a date prints the same way as
// strftime prints it in that locale. Safe on any thread.

#include <locale.h>

#include <cstdint>
#include <ctime>

#include "foundation/text.h"

// The translation tables, applied in order, every occurrence each.
struct LocalePictureReplacement {
    const char* find;
    const char* replacement;
};
constexpr int32_t kLocalePictureReplacementCount = 20;
extern const LocalePictureReplacement LocaleDateReplacements[kLocalePictureReplacementCount];
extern const LocalePictureReplacement LocaleTimeReplacements[kLocalePictureReplacementCount];

// Translates a strftime-style format into a date picture. Runs of literal characters are
// quoted; %a %A %b %B %d %m %y %Y become picture letters; the other conversions stay as quoted
// text for the time pass, %c, %x and %X as the locale's default date ("%v") and time ("%V").
void ConvertToLocalePicture(const char* format, CText& picture);
// Translates the output of the date pass into a time picture: %H %I %M %p %S become picture
// letters, every other conversion stays quoted.
void ConvertToTimePicture(const char* text, CText& picture);

// Formats tm (tm_year holding the full year) with a picture from ConvertToLocalePicture; the
// picture is replaced by the intermediate time picture. True when both passes wrote their text
// into `out` of `outSize` bytes.
bool FormatWithLocale(const struct tm& tm, CText& picture, char* out, int32_t outSize);
bool FormatWithLocale(const struct tm& tm, CText& picture, char* out, int32_t outSize,
                      locale_t locale);

// The moment a picture formats; years 1 to 9999.
struct PictureTime {
    int32_t year;
    int32_t month;  // 1-12
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// The two passes. A quote opens literal text up to the next quote (or the end), so adjacent
// quoted runs join. Letters: d day, dd two digits, ddd short and dddd full weekday name; M, MM,
// MMM, MMMM for the month; y, yy, yyyy for the year; h, hh (12-hour), H, HH, m, mm, s, ss; t
// and tt for the first letter or the whole before/after-noon word. Every other character is
// copied. Each returns the bytes written with the NUL, or 0 for an invalid date or time or too
// small a buffer. `locale` may be (locale_t)0 for the current locale.
int32_t FormatDatePicture(const PictureTime& time, const char* picture, char* out, int32_t size,
                          locale_t locale);
int32_t FormatTimePicture(const PictureTime& time, const char* picture, char* out, int32_t size,
                          locale_t locale);
