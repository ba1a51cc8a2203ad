/*
 * Turns text into a struct tm and converts between calendar dates, day numbers, week dates and
 * ordinal dates. The text reader rewrites the caller's format into an sscanf format, scans once
 * into a local ScanState, then settles year, month name and noon word in tm. The calendar half
 * rests on DateToDayNumber and its inverse DayNumberToDate: the record functions go through the
 * day number to derive weekday and day of year or to detect impossible dates. Nothing is shared
 * between calls except constant tables.
 */
#include "engine/date_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const int32_t DaysInMonthTable[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char* const kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// The work copy of the rewritten format, "%n" included, and the name buffers.
constexpr size_t kWorkBytes = 256;
// Tied to the sscanf call in ParseDateTimeText, which spells out nine destinations: eight values
// and one for "%n". Raising this number alone would leave the added destinations unpassed.
constexpr int kMaxConversions = 8;
// Tied to the width 31 written into the text conversions: 31 characters and the terminator.
constexpr size_t kNameBytes = 32;

// Where each converting specifier of the rewritten format stores its value.
enum class Slot { kNumber, kWeekdayText, kMonthText, kNoonText, kYearText };

// The arrays run in parallel, indexed by the order of the converting specifiers. Numbers land in
// `numbers` first and are copied to the tm fields after the scan, so a field whose specifier was
// not reached keeps its preset value. `dest` points into this same object, so a copy would still
// write to the original.
struct ScanState {
    void* dest[kMaxConversions + 1] = {};
    Slot slot[kMaxConversions] = {};
    int* numberTarget[kMaxConversions] = {};
    unsigned numbers[kMaxConversions] = {};
    int count = 0;
    char weekdayText[kNameBytes] = {};
    char monthText[kNameBytes] = {};
    char noonText[kNameBytes] = {};
    char yearText[kNameBytes] = {};
};

// Does no bounds check: the caller must have made sure that count is below kMaxConversions.
void AddNumber(ScanState& s, int* target) {
    s.slot[s.count] = Slot::kNumber;
    s.numberTarget[s.count] = target;
    s.dest[s.count] = &s.numbers[s.count];
    ++s.count;
}

void AddText(ScanState& s, Slot slot, char* buffer) {
    s.slot[s.count] = slot;
    s.dest[s.count] = buffer;
    ++s.count;
}

// Index of the name among `names` that equals `text`, or -1. With `shortForm` the text must be
// exactly three letters equal to the first three letters of a name.
int FindName(const char* text, const char* const* names, int count, bool shortForm) {
    if (shortForm && std::strlen(text) != 3) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (shortForm ? std::strncmp(text, names[i], 3) == 0 : std::strcmp(text, names[i]) == 0) {
            return i;
        }
    }
    return -1;
}

// Must list exactly the letters whose case in ParseDateTimeText adds a slot, since the limit of
// eight is enforced through it. The test for '\0' is needed because strchr also finds the string's
// terminator.
bool IsConverting(char letter) {
    return std::strchr("aAbBdHImMpSyY", letter) != nullptr && letter != '\0';
}

}  // namespace

const char* ParseDateTimeText(const char* text, const char* format, struct tm& tm) {
    tm.tm_sec = tm.tm_min = tm.tm_hour = tm.tm_mday = tm.tm_year = tm.tm_wday = tm.tm_yday = 0;
    // One-based like the text; the decrement after the scan turns a month that was not read into
    // 0, January.
    tm.tm_mon = 1;
    tm.tm_isdst = -1;
    if (text == nullptr || format == nullptr) {
        return nullptr;
    }

    ScanState s;
    bool usedShortWeekday = false, usedWeekday = false, usedShortMonth = false;
    bool usedMonth = false, usedHour12 = false, usedYear4 = false, usedYear2 = false;
    std::string work;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            // Literal characters go over unchanged, so sscanf's rule holds for them: white space
            // in the format matches any run of white space in the text, even none.
            work += *p;
            continue;
        }
        const char letter = p[1];
        if (letter == '\0') {
            // A lone percent sign at the end stands for itself.
            work += "%%";
            break;
        }
        ++p;
        if (IsConverting(letter) && s.count == kMaxConversions) {
            // Refused: a ninth destination does not exist.
            return nullptr;
        }
        // Every text field is width-limited so it can never run past its 32-byte buffer.
        switch (letter) {
            case 'a':
            case 'A':
                // Unlike "%2u", a scanset does not skip leading white space and fails when no
                // character matches.
                work += "%31[a-zA-Z]";
                AddText(s, Slot::kWeekdayText, s.weekdayText);
                (letter == 'a' ? usedShortWeekday : usedWeekday) = true;
                break;
            case 'b':
            case 'B':
                work += "%31[a-zA-Z]";
                AddText(s, Slot::kMonthText, s.monthText);
                (letter == 'b' ? usedShortMonth : usedMonth) = true;
                break;
            case 'd':
                // At most two digits are taken, so adjoining fields separate: "0130" against
                // "%H%M" gives 1 and 30.
                work += "%2u";
                AddNumber(s, &tm.tm_mday);
                break;
            case 'H':
            case 'I':
                work += "%2u";
                AddNumber(s, &tm.tm_hour);
                usedHour12 = usedHour12 || letter == 'I';
                break;
            case 'm':
                work += "%2u";
                AddNumber(s, &tm.tm_mon);
                break;
            case 'M':
                work += "%2u";
                AddNumber(s, &tm.tm_min);
                break;
            case 'p':
                work += "%31[APM]";
                AddText(s, Slot::kNoonText, s.noonText);
                break;
            case 'S':
                work += "%2u";
                AddNumber(s, &tm.tm_sec);
                break;
            case 'y':
                work += "%2u";
                // tm_year holds the bare two-digit number only until the year step below.
                AddNumber(s, &tm.tm_year);
                usedYear2 = true;
                break;
            case 'Y':
                // Read as text because the number of digits typed later decides how the year is
                // understood.
                work += "%31[0-9]";
                AddText(s, Slot::kYearText, s.yearText);
                usedYear4 = true;
                break;
            case 't':
                // Needs at least one white space character. The star suppresses storing, so it
                // takes no slot and is not counted in sscanf's result.
                work += "%*[ \t\v\r\n]";
                break;
            case '%':
                work += "%%";
                break;
            default:
                // An unknown letter skips one word up to the next white space, again without a
                // slot.
                work += "%*s";
                break;
        }
    }
    work += "%n";
    if (work.size() + 1 > kWorkBytes) {
        return nullptr;
    }

    // "%n" is not counted in sscanf's result, so this preset reveals a mismatch after the last
    // value: "12x" against "%dh" scans one number as expected but leaves -1 here.
    int consumed = -1;
    s.dest[s.count] = &consumed;
    for (int i = s.count + 1; i <= kMaxConversions; ++i) {
        s.dest[i] = &consumed;  // never reached by the format; keeps every argument valid
    }
    const int scanned = std::sscanf(text, work.c_str(), s.dest[0], s.dest[1], s.dest[2], s.dest[3],
                                    s.dest[4], s.dest[5], s.dest[6], s.dest[7], s.dest[8]);
    const char* result = (scanned == s.count && consumed >= 0) ? text + consumed : nullptr;
    // The scanner fills its destinations in order, so the first `scanned` hold values.
    for (int i = 0; i < scanned && i < s.count; ++i) {
        if (s.slot[i] == Slot::kNumber) {
            *s.numberTarget[i] = static_cast<int>(s.numbers[i]);
        }
    }

    long year = 0;
    // With four digits or more, "2024" becomes 124 as tm counts from 1900. A format without any
    // year keeps 0, which the two-digit rule turns into 100, the year 2000.
    if (usedYear4) {
        year = std::strtol(s.yearText, nullptr, 10);
    } else if (usedYear2) {
        year = tm.tm_year;
    }
    if (usedYear4 && std::strlen(s.yearText) >= 4) {
        year = year > 99 ? year - 1900 : year;
    } else {
        // Two-digit years: 00-37 are 2000-2037, 38-99 are 1938-1999.
        year = year < 38 ? year + 100 : year;
    }
    // Up to 31 digits may exceed an int where long is wider; the text is refused before the
    // narrowing cast could change the value.
    if (year < INT32_MIN || year > INT32_MAX) {
        result = nullptr;
        year = 0;
    }
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon -= 1;

    // A month name overrides the number from %m. %b and %B share one buffer, so the later one in
    // the format wins, and once %B occurs the full name is demanded.
    if (usedMonth || usedShortMonth) {
        const int month = FindName(s.monthText, kMonthNames, 12, !usedMonth);
        if (month < 0) {
            result = nullptr;
        } else {
            tm.tm_mon = month;
        }
    }
    // The weekday name is only checked for being a name; it is neither stored nor compared with
    // the date.
    if ((usedWeekday || usedShortWeekday) &&
        FindName(s.weekdayText, kWeekdayNames, 7, !usedWeekday) < 0) {
        result = nullptr;
    }
    if (usedHour12) {
        if (std::strcmp(s.noonText, "PM") == 0) {
            if (tm.tm_hour < 12) {
                tm.tm_hour += 12;
            }
        } else if (tm.tm_hour == 12) {
            tm.tm_hour = 0;
        }
    }
    return result;
}

// Counts years from March, so that the leap day falls at the end, and shifts them by 4800 to keep
// the divisions on positive values. Years before 1 get 4801 because -1 directly precedes 1. For 1
// January 2000, y is 6799 and m is 10: 36159 + 2447124 + 306 + 1 - 32045 = 2451545.
int32_t DateToDayNumber(int32_t year, int32_t month, int32_t day) {
    if (year == 0 || year < -4714 || month < 1 || month > 12 || day < 1 || day > 31) {
        return 0;
    }
    if (year == -4714 && (month < 11 || (month == 11 && day < 25))) {
        return 0;
    }
    int64_t y = int64_t(year) + (year < 0 ? 4801 : 4800);
    int64_t m;
    if (month < 3) {
        m = month + 9;
        y -= 1;
    } else {
        m = month - 3;
    }
    // Each product is formed before its division, so the fractions drop off at the right point.
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for m = 1, 61
    // for m = 2.
    const int64_t n =
        (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + (153 * m + 2) / 5 + day - 32045;
    // Years so far ahead that their day number does not fit have none.
    return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

// Peels off centuries, then years, then months from March. For 2451545, c is 67, r / 1461 is 99, e
// is 306 and m is 10, which gives day 1, month 1 and, after the carry, the year 6800 - 4800 =
// 2000.
void DayNumberToDate(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day) {
    if (dayNumber < 1) {
        year = month = day = 0;
        return;
    }
    // Widened first, since four times a large day number does not fit in 32 bits.
    const int64_t a = 4 * int64_t(dayNumber) + 128179;
    const int64_t c = a / 146097;
    const int64_t r = 4 * ((a % 146097) / 4) + 3;
    int64_t y = 100 * c + r / 1461;
    const int64_t e = (r % 1461) / 4;
    const int64_t m = (5 * e + 2) / 153;
    day = static_cast<int32_t>(((5 * e + 2) % 153) / 5 + 1);
    if (m < 10) {
        month = static_cast<int32_t>(m + 3);
    } else {
        month = static_cast<int32_t>(m - 9);
        y += 1;
    }
    y -= 4800;
    if (y < 1) {
        y -= 1;  // no year 0
    }
    year = static_cast<int32_t>(y);
}

int32_t WeekdayOfDayNumber(int32_t dayNumber) {
    // Day number 0 is a Monday, hence the added 1: 2451546 % 7 is 6, a Saturday. The remainder of
    // a negative number is negative in C++, which the next line corrects.
    const int32_t w = static_cast<int32_t>((int64_t(dayNumber) + 1) % 7);
    return w < 0 ? w + 7 : w;
}

int32_t IsLeapYear(int32_t year) {
    if (year < 1) {
        return 0;
    }
    return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 1 : 0;
}

int32_t ValidateDate(DateTimeRec& rec) {
    // The month's range must be tested before the table is indexed with it.
    const bool valid = rec.year >= 1 && rec.month >= 1 && rec.month <= 12 && rec.day >= 1 &&
                       rec.day <= DaysInMonthTable[rec.month - 1] &&
                       !(rec.month == 2 && rec.day == 29 && !IsLeapYear(rec.year));
    const int32_t dayNumber = valid ? DateToDayNumber(rec.year, rec.month, rec.day) : 0;
    // Covers both a failed check and a year so large that DateToDayNumber returns 0. Weekday and
    // dayOfYear then keep their old values.
    if (dayNumber == 0) {
        rec.dateValid = 0;
        return 0;
    }
    const int32_t weekday = WeekdayOfDayNumber(dayNumber);
    rec.weekday = weekday == 0 ? 7 : weekday;
    // 1 March 2024 gives 61, as February had 29 days.
    rec.dayOfYear = dayNumber - DateToDayNumber(rec.year, 1, 1) + 1;
    rec.dateValid = 1;
    return 1;
}

int32_t ValidateTime(DateTimeRec& rec) {
    const bool valid = rec.hour >= 0 && rec.hour <= 23 && rec.minute >= 0 && rec.minute <= 59 &&
                       rec.second >= 0 && rec.second <= 59 && rec.nanosecond >= 0 &&
                       rec.nanosecond < 1000000000;
    rec.timeValid = valid ? 1 : 0;
    return rec.timeValid;
}

// Converts there and back to find dates that do not exist: 30 February 2023 gets the day number of
// 2 March, and the differing month gives -1.
int32_t DateRecToDayNumber(const DateTimeRec& rec) {
    const int32_t dayNumber = DateToDayNumber(rec.year, rec.month, rec.day);
    int32_t year, month, day;
    DayNumberToDate(dayNumber, year, month, day);
    if (year != rec.year || month != rec.month || day != rec.day) {
        return -1;
    }
    return dayNumber;
}

// A day number before year 1 still fills year, month and day, but ValidateDate refuses it and
// dateValid stays 0.
int32_t DayNumberToDateRec(int32_t dayNumber, DateTimeRec& rec) {
    rec.dateValid = 0;
    DayNumberToDate(dayNumber, rec.year, rec.month, rec.day);
    return ValidateDate(rec);
}

int32_t DateFromWeekDate(DateTimeRec& rec, int32_t year, int32_t week, int32_t weekday) {
    if (year < 1 || week < 1 || week > 53 || weekday < 1 || weekday > 7) {
        rec.dateValid = 0;
        return 0;
    }
    const int32_t jan1 = DateToDayNumber(year, 1, 1);
    // 1 January 2020 was a Wednesday (3), so week 1 starts two days earlier, on 30 December 2019.
    // 1 January 2021 was a Friday (5), so it starts three days later, on 4 January.
    const int32_t w = WeekdayOfDayNumber(jan1);
    // Week 1 is the week (from Monday) that holds the year's first Thursday.
    const int32_t weekOneStart = (w >= 1 && w <= 4) ? jan1 - w + 1 : jan1 - (w == 0 ? 7 : w) + 8;
    const int32_t dayNumber = weekOneStart + 7 * (week - 1) + (weekday - 1);
    DayNumberToDate(dayNumber, rec.year, rec.month, rec.day);
    rec.weekday = weekday;
    if (rec.year < 1) {
        rec.dateValid = 0;
        return 0;
    }
    // Counted from the year the date fell in, not from the argument: week 1, weekday 1 of 2020 is
    // day 364 of 2019.
    rec.dayOfYear = dayNumber - DateToDayNumber(rec.year, 1, 1) + 1;
    rec.dateValid = 1;
    return 1;
}

int32_t DateFromOrdinalDate(DateTimeRec& rec) {
    const int32_t daysInYear = IsLeapYear(rec.year) ? 366 : 365;
    if (rec.year < 1 || rec.dayOfYear < 1 || rec.dayOfYear > daysInYear) {
        rec.dateValid = 0;
        return 0;
    }
    // Day 60 of 2024 is 29 February. The range check above keeps the result within the year, so
    // the year that comes back below is not needed.
    const int32_t dayNumber = DateToDayNumber(rec.year, 1, 1) + rec.dayOfYear - 1;
    int32_t year;
    DayNumberToDate(dayNumber, year, rec.month, rec.day);
    const int32_t weekday = WeekdayOfDayNumber(dayNumber);
    rec.weekday = weekday == 0 ? 7 : weekday;
    rec.dateValid = 1;
    return 1;
}

int32_t DateRecToTm(struct tm& tm, const DateTimeRec& rec, bool clear) {
    if (rec.dateValid) {
        // Validating a copy leaves the caller's record alone and derives weekday and dayOfYear
        // afresh, whatever the record held.
        DateTimeRec checked = rec;
        if (!ValidateDate(checked)) {
            return 0;
        }
        tm.tm_mday = checked.day;
        tm.tm_mon = checked.month - 1;
        tm.tm_year = checked.year - 1900;
        tm.tm_wday = checked.weekday == 7 ? 0 : checked.weekday;
        tm.tm_yday = checked.dayOfYear - 1;
        tm.tm_isdst = -1;
    } else if (clear) {
        // A tm_mday of 0 is no real day; TmToDateRec reads it back as a time without a date.
        tm.tm_mday = tm.tm_mon = tm.tm_year = tm.tm_wday = tm.tm_yday = 0;
        tm.tm_isdst = -1;
    }
    // The date fields are already written here, so a 0 returned for the time does not mean tm is
    // unchanged. Nanoseconds are dropped, as struct tm has no field for them.
    if (rec.timeValid) {
        if (rec.hour < 0 || rec.hour > 23 || rec.minute < 0 || rec.minute > 59 || rec.second < 0 ||
            rec.second > 59 || rec.nanosecond > 999999999) {
            return 0;
        }
        tm.tm_hour = rec.hour;
        tm.tm_min = rec.minute;
        tm.tm_sec = rec.second;
    } else if (clear) {
        tm.tm_sec = tm.tm_min = tm.tm_hour = 0;
    }
    return 1;
}

// Ignores tm_wday and tm_yday, which ValidateDate works out anew. A second of 60, which struct tm
// allows for leap seconds, is refused.
int32_t TmToDateRec(DateTimeRec& rec, const struct tm& tm) {
    rec.timeValid = 0;
    rec.dateValid = 0;
    if (tm.tm_sec < 0 || tm.tm_sec > 59 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_hour < 0 ||
        tm.tm_hour > 23 || tm.tm_mday < 0 || tm.tm_mday > 31 || tm.tm_mon < 0 || tm.tm_mon > 11) {
        return 0;
    }
    // Added in 64 bits, since a tm_year near the top of int would overflow.
    const int64_t year = int64_t(tm.tm_year) + 1900;
    if (year > INT32_MAX) {
        return 0;
    }
    rec.nanosecond = 0;
    rec.second = tm.tm_sec;
    rec.minute = tm.tm_min;
    rec.hour = tm.tm_hour;
    // Set before the date is looked at: for 30 February the result is 0, yet the time stays valid.
    rec.timeValid = 1;
    rec.day = tm.tm_mday;
    rec.month = tm.tm_mon + 1;
    rec.year = static_cast<int32_t>(year);
    if (rec.day == 0 || rec.year == 0) {
        return 1;
    }
    return ValidateDate(rec);
}
