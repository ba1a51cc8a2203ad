#pragma once
// The engine's date and time library: reading a text against a strftime-style format into a
// struct tm, day numbers of the proleptic Gregorian calendar (Julian day numbers), ISO 8601 week
// and ordinal dates, and the checked date and time record that the recognisers fill.
//
// Every function works on the caller's data only and may run on any thread.

#include <cstdint>
#include <ctime>

// A date, a time or both, each part valid only while its flag is 1.
struct DateTimeRec {
    int32_t timeValid;   // 1 when hour to nanosecond hold a checked time
    int32_t dateValid;   // 1 when year to dayOfYear hold a checked date
    int32_t hour;        // 0-23
    int32_t minute;      // 0-59
    int32_t second;      // 0-59
    int32_t nanosecond;  // 0-999,999,999
    int32_t year;        // full year, 1 and up for a valid date (there is no year 0)
    int32_t month;       // 1-12
    int32_t day;         // 1 to the month's length
    int32_t weekday;     // 1 Monday ... 7 Sunday
    int32_t dayOfYear;   // 1 for 1 January
};

// Month lengths with February at 29; 29 February is refused outside leap years separately.
extern const int32_t DaysInMonthTable[12];

// Reads `text` against `format` (strftime conversion letters) into `tm`, writing all nine fields.
// Returns the position just after the consumed characters, or null when the text does not match,
// a name or noon word is not one of the English names, or the format is beyond what the reader
// takes (more than eight converting specifiers, or longer than its 256-byte work buffer once
// rewritten). Names, noon words and year texts longer than 31 characters are refused. Numbers
// are not range-checked (%m 13 gives tm_mon 12); tm_wday and tm_yday stay 0.
const char* ParseDateTimeText(const char* text, const char* format, struct tm& tm);

// Day number of year/month/day (1 January 2000 is 2,451,545); years before 1 are negative and
// there is no year 0. 0 for year 0, a date before 25 November -4714, a month outside 1-12 or a
// day outside 1-31 (the month's length is not checked).
int32_t DateToDayNumber(int32_t year, int32_t month, int32_t day);
// The inverse; all three are 0 for a day number below 1.
void DayNumberToDate(int32_t dayNumber, int32_t& year, int32_t& month, int32_t& day);
// 0 Sunday, 1 Monday ... 6 Saturday.
int32_t WeekdayOfDayNumber(int32_t dayNumber);
// 1 or 0 by the Gregorian rule; a year below 1 is never a leap year.
int32_t IsLeapYear(int32_t year);

// 1 when year, month and day form a date from 1 January of year 1 on; then weekday and dayOfYear
// are set and dateValid is 1. Otherwise dateValid is 0.
int32_t ValidateDate(DateTimeRec& rec);
// 1 when hour, minute, second and nanosecond are in range; timeValid becomes the result.
int32_t ValidateTime(DateTimeRec& rec);
// The day number of the record's date, or -1 when the date does not exist (30 February).
int32_t DateRecToDayNumber(const DateTimeRec& rec);
// Fills the date from a day number and validates it; returns ValidateDate's answer.
int32_t DayNumberToDateRec(int32_t dayNumber, DateTimeRec& rec);
// ISO 8601 week date: year >= 1, week 1-53, weekday 1 (Monday) to 7. Week 53 is taken for every
// year and may fall in the next one.
int32_t DateFromWeekDate(DateTimeRec& rec, int32_t year, int32_t week, int32_t weekday);
// ISO 8601 ordinal date from the record's year and dayOfYear.
int32_t DateFromOrdinalDate(DateTimeRec& rec);

// Copies the valid parts of the record into tm; with `clear` set the parts that are not valid
// are zeroed. 0 when a valid-flagged part is out of range.
int32_t DateRecToTm(struct tm& tm, const DateTimeRec& rec, bool clear);
// Reads tm into the record. A tm_mday of 0 or a year of 0 gives a time alone (result 1);
// otherwise the result is ValidateDate's.
int32_t TmToDateRec(DateTimeRec& rec, const struct tm& tm);
