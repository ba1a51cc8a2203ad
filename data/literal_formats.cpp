#include "data/literal_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/date_time.h"
#include "engine/locale_picture.h"

namespace {

// strftime into the buffer; the answer counts the terminator (1 for nothing written).
uint32_t StrftimeInto(char* buffer, uint32_t size, const char* format, const struct tm& when) {
    size_t written = strftime(buffer, size, format, &when);
    if (written == 0) {
        buffer[0] = '\0';
    }
    return static_cast<uint32_t>(written) + 1;
}

// Fills weekday and day of the year, as the date library's record computes them.
void CompleteDate(struct tm& when) {
    DateTimeRec rec{};
    if (TmToDateRec(rec, when) != 0 && rec.dateValid == 1) {
        DateRecToTm(when, rec, false);
    }
}

// The year rule shared by dates and timestamps: the C library's calendar for 1900 to 1900 and
// 1970 to 2035, the locale picture formatter for the rest. A failed picture falls back to the
// ISO form of the same kind, never to a text of another kind.
uint32_t FormatDatePart(char* buffer, uint32_t size, struct tm& when, const char* format,
                        const char* isoFallback) {
    int yearsSince1900 = when.tm_year;
    if ((yearsSince1900 < 1 || yearsSince1900 >= 70) && yearsSince1900 < 136) {
        return StrftimeInto(buffer, size, format, when);
    }
    struct tm full = when;
    full.tm_year = yearsSince1900 + 1900;
    CText picture;
    ConvertToLocalePicture(format, picture);
    if (FormatWithLocale(full, picture, buffer, static_cast<int32_t>(size))) {
        return static_cast<uint32_t>(strnlen(buffer, size - 1)) + 1;
    }
    return StrftimeInto(buffer, size, isoFallback, when);
}

std::string FormatOrDefault(const CText& format, const char* fallback) {
    return format.IsEmpty() ? std::string(fallback)
                            : std::string(format.GetString(), format.GetCharCount());
}

}  // namespace

bool DbmsNameStartsWith(const CText& dbmsName, const char* text, uint32_t length) {
    if (dbmsName.IsEmpty()) {
        return false;
    }
    uint32_t n = std::min(dbmsName.GetCharCount(), length);
    return AsciiCompareNoCaseN(dbmsName.GetString(), text, n) == 0;
}

void FormatEscapeLiteral(CText* value, const CText* inputFormat, const char* pattern) {
    if (value == nullptr || inputFormat == nullptr || value->IsEmpty() || inputFormat->IsEmpty()) {
        return;
    }
    struct tm when {};
    // A text that does not read in the format still becomes a literal (of the zero date), so
    // that the user's text never reaches the statement unquoted.
    ParseDateTimeText(value->GetString(), inputFormat->GetString(), when);
    char buffer[255];
    StrftimeInto(buffer, sizeof buffer, pattern, when);
    value->AssignString(buffer);
}

uint32_t FormatDateText(char* buffer, uint32_t size, const CText& format) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    sscanf(buffer, "%d-%d-%d", &year, &month, &day);
    struct tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_isdst = -1;
    CompleteDate(when);
    std::string pattern = FormatOrDefault(format, "%Y/%m/%d");
    return FormatDatePart(buffer, size, when, pattern.c_str(), "%Y-%m-%d");
}

uint32_t FormatTimestampText(char* buffer, uint32_t size, const CText& format) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fraction = 0;
    sscanf(buffer, "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second, &fraction);
    struct tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    CompleteDate(when);
    std::string pattern = FormatOrDefault(format, "%Y/%m/%d %H:%M:%S");
    return FormatDatePart(buffer, size, when, pattern.c_str(), "%Y-%m-%d %H:%M:%S");
}

uint32_t FormatTimeText(char* buffer, uint32_t size, const CText& format) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fraction = 0;
    sscanf(buffer, "%d:%d:%d.%d", &hour, &minute, &second, &fraction);
    time_t now = time(nullptr);
    struct tm when {};
    localtime_r(&now, &when);
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    std::string pattern = FormatOrDefault(format, "%H:%M:%S");
    return StrftimeInto(buffer, size, pattern.c_str(), when);
}

uint32_t FormatThroughText(const char* text, uint32_t (*formatter)(char*, uint32_t, const CText&),
                           char* buffer, uint32_t size, const CText& format) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    char work[256];
    std::snprintf(work, sizeof work, "%s", text);
    formatter(work, sizeof work, format);
    const size_t length = std::min(strnlen(work, sizeof work - 1), static_cast<size_t>(size - 1));
    std::memcpy(buffer, work, length);
    buffer[length] = 0;
    return static_cast<uint32_t>(length) + 1;
}
