#pragma once
// Recognisers of free-form date and time texts: ISO 8601, the SQL literal forms, numeric dates
// with separators and dates written with month and weekday names in thirteen languages.
//
// The compiled patterns are process-wide: compiled once before the first recognition (guarded,
// so any thread may be first), read-only afterwards and freed when the process ends. Everything
// else works on the caller's data only.

#include <cstdint>

#include "engine/date_time.h"

constexpr int32_t kDateNameRows = 13;
constexpr int32_t kDateNamesPerRow = 40;

// Per language: 12 short month names, 12 month names, 7 short weekday names, 7 weekday names
// (Monday first), then the before-noon and after-noon words. Latin-1 bytes.
extern const char* const DateNameTable[kDateNameRows][kDateNamesPerRow];

// The patterns in the order the recognisers use them: ISO calendar date, week date, ordinal date
// and time; SQL date and time; the numeric form; the free-text time and date.
constexpr int32_t kDateRecognizerPatternCount = 9;
extern const char* const DateRecognizerPatterns[kDateRecognizerPatternCount];

// One recogniser: compile (1 when all its patterns compiled), match (1 accepted, 0 refused) and
// free. The compile and free operations are run by the process-wide guard; callers only match.
struct DateRecognizer {
    const char* name;
    int32_t (*compile)();
    int32_t (*match)(const char* text, DateTimeRec& rec);
    void (*release)();
};

constexpr int32_t kDateRecognizerCount = 4;
extern const DateRecognizer RecognizerTable[kDateRecognizerCount];

// Index (0-3) of the first recogniser that accepts the text, which then holds its result in
// `rec`; 4 when none does. A recogniser whose patterns did not compile refuses every text.
int32_t RecognizeDateTime(const char* text, DateTimeRec& rec);

// 0 when equal ignoring the case of A-Z and of the Latin-1 letters 0xC0-0xDE (except 0xD7);
// otherwise the difference of the folded bytes at the first difference, or of the raw bytes
// where one text ends. A null argument gives 0.
int32_t CompareNamesNoCase(const char* a, const char* b);

// The first row of DateNameTable whose names fit the given words (each may be null) and the
// indexes found in it (-1 for a word not given); 13 when no row fits.
int32_t FindDateNames(const char* monthWord, const char* weekdayWord, const char* noonWord,
                      int32_t& monthIndex, int32_t& weekdayIndex, int32_t& noonIndex);

// Value of the decimal digits in [begin, end); 0 when empty.
int32_t DigitsToNumber(const char* begin, const char* end);

// Years since 1900 at which the century of the given moment begins (100 for 2000-2099), in
// local time. Seconds are 64-bit, so moments past 2038 keep their century.
int32_t CenturyOffset(int64_t secondsSinceEpoch);

// Resolves the three numbers of a numeric date (values and digit counts, in written order) into
// rec's year, month and day and validates them. Two-digit years are placed in the century that
// `centuryOffset` names. 1 when the numbers form a valid date.
int32_t ResolveNumericDate(int32_t a, int32_t aDigits, int32_t b, int32_t bDigits, int32_t c,
                           int32_t cDigits, int32_t centuryOffset, DateTimeRec& rec);
