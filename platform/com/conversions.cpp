/*
 * Converts between automation values and their texts in one invariant form; the locale arguments
 * are ignored. Text going in is trimmed to ASCII, scanned into an intermediate record (DecimalText
 * or DateParts), checked, and only then turned into a CY or DATE. Values going out are formatted
 * as ASCII and end in MakeBstr, which allocates the string that the caller then owns. Currency
 * uses integer arithmetic on the way to and from text, and dates go through day counts relative to
 * 1899-12-30. Results are written only on success, and the functions keep no state between calls.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/com/internal/value_texts.h"

namespace {

using corvane::com::internal::kCurrencyUnits;
using corvane::com::internal::kDateAboveRange;
using corvane::com::internal::kDateBelowRange;
using corvane::com::internal::RoundHalfEven;

// A power of ten, not a factor: four decimal places are what the 1/10000 units of CY can hold.
constexpr int kCurrencyScale = 4;
// 2^63 is exact as a double while the largest int64_t is not, so range checks use "less than"
// against this value.
constexpr double kTwoPower63 = 9223372036854775808.0;
constexpr int64_t kSecondsPerDay = 86400;

// The text must not be null and is measured up to its first NUL, so a BSTR with an embedded NUL is
// read only that far.
bool TrimmedAscii(LPCOLESTR text, std::string* out) {
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return corvane::com::internal::TrimmedAscii(text, length, out);
}

// The null check comes before the allocation so that nothing can leak. On failure *out keeps its
// old value.
HRESULT MakeBstr(std::string_view text, BSTR* out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    BSTR string = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (string == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Passing through unsigned char keeps a byte above 0x7F from being sign-extended into an
        // unrelated UTF-16 unit.
        string[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
    }
    *out = string;
    return S_OK;
}

// The longest 64-bit value takes 20 characters, so 24 always suffice and the error code needs no
// check. to_chars writes no NUL; the length comes from result.ptr.
template <typename Integer>
HRESULT BstrFromInteger(Integer value, BSTR* out) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return MakeBstr(std::string_view(buffer, result.ptr - buffer), out);
}

// to_chars gives the shortest text that reads back as the same value, in at most 24 characters for
// a double. Only the exponent letter is changed, so 1e+30 becomes 1E+30.
template <typename Real>
HRESULT BstrFromReal(Real value, BSTR* out) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr - buffer);
    const size_t exponent = text.find('e');
    if (exponent != std::string::npos) {
        text[exponent] = 'E';
    }
    return MakeBstr(text, out);
}

// ---- Currency ----

// A decimal number as written: digits × 10^exponent.
struct DecimalText {
    // The point is not kept: "-12.50" is held as negative, digits "1250" and exponent -2. Leading
    // zeros stay until ScaledInteger strips them.
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

// [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent.
bool ScanDecimal(std::string_view text, DecimalText* number) {
    // Expects a freshly constructed record: digits are appended, and the sign is set only when one
    // is written.
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number->negative = text[at] == '-';
        ++at;
    }
    long fractionDigits = 0;
    bool seenPoint = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            number->digits.push_back(c);
            fractionDigits += seenPoint ? 1 : 0;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Refuses "", "-", "." and "e5", but lets "5." and ".5" through.
    if (number->digits.empty()) {
        return false;
    }
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        const size_t exponentStart = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            // Past a million the value is zero or out of every range anyway.
            if (exponent < 1000000) {
                // Further digits are still consumed once the limit is reached, so the end-of-text
                // test holds. The exponent stays below ten million, which fits a 32-bit long.
                exponent = exponent * 10 + (text[at] - '0');
            }
        }
        if (at == exponentStart) {
            return false;
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    // Each digit after the point lowers the exponent by one: "12.5e3" has digits 125 and exponent
    // 3 - 1 = 2, which is 12500.
    number->exponent = exponent - fractionDigits;
    // Leftover characters mean failure, which is also how the second point of "1.2.3" is caught.
    return at == text.size();
}

// The number × 10^scale rounded half to even; false when that leaves the 64-bit range.
bool ScaledInteger(const DecimalText& number, int scale, int64_t* out) {
    // Without leading zeros the digit count measures the size of the number. A number of zeros
    // only is 0 whatever its exponent, so it must return before the range checks.
    const size_t firstDigit = number.digits.find_first_not_of('0');
    if (firstDigit == std::string::npos) {
        *out = 0;
        return true;
    }
    std::string kept = number.digits.substr(firstDigit);
    // For "12.34567" at scale 4 the shift is -5 + 4 = -1: "123456" is kept, "7" is dropped and the
    // result rounds to 123457.
    const long shift = number.exponent + scale;
    std::string dropped;
    if (shift >= 0) {
        const size_t zeros = static_cast<size_t>(shift);
        // An int64_t has at most 19 digits. Testing zeros first keeps the unsigned 19 - zeros from
        // wrapping round.
        if (zeros > 19 || kept.size() > 19 - zeros) {
            return false;
        }
        kept.append(zeros, '0');
    } else if (static_cast<size_t>(-shift) > kept.size()) {
        // Below half of the last unit kept.
        *out = 0;
        return true;
    } else {
        // keep may be 0, leaving magnitude 0 and the decision to the rounding: at scale 4, 0.00006
        // becomes 1 unit and the tie 0.00005 stays 0.
        const size_t keep = kept.size() - static_cast<size_t>(-shift);
        dropped = kept.substr(keep);
        kept.erase(keep);
    }
    // Nineteen digits always fit a uint64_t, so the loop below cannot overflow and the exact limit
    // can wait until after rounding.
    if (kept.size() > 19) {
        return false;
    }
    uint64_t magnitude = 0;
    for (const char c : kept) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!dropped.empty()) {
        const bool restNonZero = dropped.find_first_not_of('0', 1) != std::string::npos;
        // An exact half goes to the even neighbour: at scale 4, 0.00015 becomes 2 units and
        // 0.00025 also becomes 2.
        if (dropped[0] > '5' || (dropped[0] == '5' && (restNonZero || magnitude % 2 == 1))) {
            ++magnitude;
        }
    }
    // The negative side reaches one unit further. The sign is applied in unsigned arithmetic,
    // because 2^63 has no positive int64_t form.
    const uint64_t limit = number.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) {
        return false;
    }
    *out = number.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// ---- Dates ----

struct DateParts {
    // The defaults are day zero of DATE, so a text with only a time becomes a plain fraction of a
    // day.
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day last. Whole 400-year eras have 146097
    // days, and 719468 moves the origin from 0000-03-01 to 1970-01-01.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates towards zero, so negative years are shifted first to make it
    // round down.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for April (1),
    // 61 for May (2).
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// The inverse of DaysFromCivil; it sets only the calendar fields and leaves the time alone.
void CivilFromDays(int64_t days, DateParts* parts) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365; without these terms the last
    // days of a leap cycle would fall into the next year.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counted from March as 0, so 10 and 11 are January and February and belong to the next
    // calendar year, hence the 1 added below.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    parts->day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    parts->month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    parts->year =
        static_cast<int>(static_cast<int64_t>(yearOfEra) + era * 400 + (parts->month <= 2 ? 1 : 0));
}

// Works out to -25569: a DATE of 25569 is 1970-01-01.
const int64_t kDateEpoch = DaysFromCivil(1899, 12, 30);

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year and 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The calendar day and the time of day to the nearest second; false outside the range.
bool SplitDate(DATE value, DateParts* parts) {
    // Written as a negated "inside" test so that NaN, for which comparisons are false, is refused
    // too.
    if (!(value > kDateBelowRange && value < kDateAboveRange)) {
        return false;
    }
    const double whole = std::trunc(value);
    int64_t day = static_cast<int64_t>(whole);
    // The whole part carries the sign while the fraction always counts forward from midnight:
    // -1.25 is 1899-12-29 at 06:00, not 18:00 the day before.
    int64_t seconds = std::llround(std::fabs(value - whole) * kSecondsPerDay);
    // Rounding can reach a full day: 1.999999 gives 86400 seconds and becomes midnight of day 2
    // instead of hour 24.
    if (seconds == kSecondsPerDay) {
        seconds = 0;
        ++day;
    }
    CivilFromDays(day + kDateEpoch, parts);
    parts->hour = static_cast<int>(seconds / 3600);
    parts->minute = static_cast<int>(seconds / 60 % 60);
    parts->second = static_cast<int>(seconds % 60);
    // The carry above can move the last moments of a year into the next one, so the year is
    // checked after it.
    return parts->year <= 9999;
}

DATE JoinDate(const DateParts& parts) {
    const int64_t day = DaysFromCivil(parts.year, parts.month, parts.day) - kDateEpoch;
    const double time = (parts.hour * 3600 + parts.minute * 60 + parts.second) /
                        static_cast<double>(kSecondsPerDay);
    // Before day zero the time is subtracted, to match SplitDate: 1899-12-29 06:00 is -1 - 0.25 =
    // -1.25.
    return day >= 0 ? day + time : day - time;
}

// Reads the digits of a date or time field at *at.
bool ReadField(std::string_view text, size_t* at, size_t minDigits, size_t maxDigits, int* value) {
    // Stops at maxDigits and leaves further digits unread, so an overlong field fails at whatever
    // the caller expects next. Callers ask for four digits at most, so the value cannot overflow.
    size_t count = 0;
    *value = 0;
    while (*at < text.size() && count < maxDigits && text[*at] >= '0' && text[*at] <= '9') {
        *value = *value * 10 + (text[*at] - '0');
        ++*at;
        ++count;
    }
    return count >= minDigits;
}

// Moves on only after a match, which lets callers probe for one separator and then another.
bool ReadSeparator(std::string_view text, size_t* at, char separator) {
    if (*at < text.size() && text[*at] == separator) {
        ++*at;
        return true;
    }
    return false;
}

// H:MM[:SS]
bool ReadTime(std::string_view text, size_t* at, DateParts* parts) {
    if (!ReadField(text, at, 1, 2, &parts->hour) || !ReadSeparator(text, at, ':') ||
        !ReadField(text, at, 2, 2, &parts->minute)) {
        return false;
    }
    // Seconds are optional, but a second colon commits to them: "9:05" is accepted and "9:05:" is
    // not.
    if (ReadSeparator(text, at, ':') && !ReadField(text, at, 2, 2, &parts->second)) {
        return false;
    }
    return parts->hour < 24 && parts->minute < 60 && parts->second < 60;
}

// YYYY-MM-DD or M/D/YYYY, the first field already read.
bool ReadDate(std::string_view text, size_t* at, int first, size_t firstDigits, DateParts* parts) {
    // The separator picks the order of the fields, so "2024-3-5" and "3/5/2024" are the same day.
    // A year needs four digits in both forms; the ranges are left to ParseDate.
    if (ReadSeparator(text, at, '-')) {
        parts->year = first;
        return firstDigits == 4 && ReadField(text, at, 1, 2, &parts->month) &&
               ReadSeparator(text, at, '-') && ReadField(text, at, 1, 2, &parts->day);
    }
    if (ReadSeparator(text, at, '/')) {
        parts->month = first;
        return firstDigits <= 2 && ReadField(text, at, 1, 2, &parts->day) &&
               ReadSeparator(text, at, '/') && ReadField(text, at, 4, 4, &parts->year);
    }
    return false;
}

HRESULT ParseDate(std::string_view text, DateParts* parts) {
    size_t at = 0;
    int first = 0;
    if (!ReadField(text, &at, 1, 4, &first)) {
        return DISP_E_TYPEMISMATCH;
    }
    const size_t firstDigits = at;
    if (at < text.size() && text[at] == ':') {
        // Starts again from the beginning so that ReadTime applies its own limit of two digits to
        // the hour.
        at = 0;
        return ReadTime(text, &at, parts) && at == text.size() ? S_OK : DISP_E_TYPEMISMATCH;
    }
    // The month is tested before DaysInMonth is called, which relies on it being in range.
    if (!ReadDate(text, &at, first, firstDigits, parts) || parts->month < 1 || parts->month > 12 ||
        parts->day < 1 || parts->day > DaysInMonth(parts->year, parts->month)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (at < text.size()) {
        const size_t timeStart = text.find_first_not_of(' ', at);
        // At least one space must part date and time, so "2024-03-05T10:00" is a type mismatch.
        if (timeStart == at || timeStart == std::string_view::npos) {
            return DISP_E_TYPEMISMATCH;
        }
        at = timeStart;
        if (!ReadTime(text, &at, parts) || at != text.size()) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // A well-formed date before the year 100 is reported as out of range rather than as unreadable
    // text.
    return parts->year < 100 ? DISP_E_OVERFLOW : S_OK;
}

std::string DateText(const DateParts& parts) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return buffer;
}

std::string TimeText(const DateParts& parts) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    return buffer;
}

}  // namespace

HRESULT VarCyFromStr(LPCOLESTR text, LCID, ULONG, CY* out) {
    if (text == nullptr || out == nullptr) {
        return E_INVALIDARG;
    }
    std::string ascii;
    DecimalText number;
    // Text that is no number gives a type mismatch; a number too large for CY gives an overflow
    // below. "1.23456" becomes 12346 units.
    if (!TrimmedAscii(text, &ascii) || !ScanDecimal(ascii, &number)) {
        return DISP_E_TYPEMISMATCH;
    }
    int64_t units = 0;
    if (!ScaledInteger(number, kCurrencyScale, &units)) {
        return DISP_E_OVERFLOW;
    }
    out->int64 = units;
    return S_OK;
}

HRESULT VarCyFromR8(DOUBLE value, CY* out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    const double units = RoundHalfEven(value * kCurrencyUnits);
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined. The negated form also turns NaN away.
    if (!(units >= -kTwoPower63 && units < kTwoPower63)) {
        return DISP_E_OVERFLOW;
    }
    out->int64 = static_cast<int64_t>(units);
    return S_OK;
}

// Beyond 2^53 units, about 900 billion, a double can no longer hold each unit exactly.
HRESULT VarR8FromCy(CY value, DOUBLE* out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = static_cast<double>(value.int64) / kCurrencyUnits;
    return S_OK;
}

HRESULT VarDateFromStr(LPCOLESTR text, LCID, ULONG flags, DATE* out) {
    if (text == nullptr || out == nullptr) {
        return E_INVALIDARG;
    }
    std::string ascii;
    if (!TrimmedAscii(text, &ascii)) {
        return DISP_E_TYPEMISMATCH;
    }
    DateParts parts;
    const HRESULT parsed = ParseDate(ascii, &parts);
    if (FAILED(parsed)) {
        return parsed;
    }
    // The flags act after the whole text has been validated, so a bad time fails even when only
    // the date is wanted. With both flags set the result is 0.
    if ((flags & VAR_DATEVALUEONLY) != 0) {
        parts.hour = parts.minute = parts.second = 0;
    }
    if ((flags & VAR_TIMEVALUEONLY) != 0) {
        parts.year = 1899;
        parts.month = 12;
        parts.day = 30;
    }
    *out = JoinDate(parts);
    return S_OK;
}

HRESULT VarBstrFromCy(CY value, LCID, ULONG, BSTR* out) {
    const bool negative = value.int64 < 0;
    // Negating in unsigned arithmetic keeps the most negative amount valid, whose magnitude has no
    // int64_t form.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value.int64) : static_cast<uint64_t>(value.int64);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 10000);
    const uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        // Padded to four digits so that 10050 units read 1.0050, then cut to "1.005". The fraction
        // is not zero here, so the trimming stops before the point.
        std::snprintf(digits, sizeof(digits), ".%04u", static_cast<unsigned>(fraction));
        text += digits;
        text.erase(text.find_last_not_of('0') + 1);
    }
    return MakeBstr(text, out);
}

HRESULT VarBstrFromDate(DATE value, LCID, ULONG flags, BSTR* out) {
    DateParts parts;
    if (!SplitDate(value, &parts)) {
        return E_INVALIDARG;
    }
    // Tested first, so the time wins when both flags are set.
    if ((flags & VAR_TIMEVALUEONLY) != 0) {
        return MakeBstr(TimeText(parts), out);
    }
    // A whole day is written without a time: 0 gives "1899-12-30" and 0.5 gives "1899-12-30
    // 12:00:00". VarDateFromStr reads both forms.
    const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
    if ((flags & VAR_DATEVALUEONLY) != 0 || midnight) {
        return MakeBstr(DateText(parts), out);
    }
    return MakeBstr(DateText(parts) + " " + TimeText(parts), out);
}

HRESULT VarBstrFromI1(CHAR value, LCID, ULONG, BSTR* out) {
    // Plain char may be unsigned on some platforms; the cast makes 0xFF read -1 everywhere.
    return BstrFromInteger(static_cast<int>(static_cast<signed char>(value)), out);
}

HRESULT VarBstrFromUI1(BYTE value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(static_cast<unsigned>(value), out);
}

HRESULT VarBstrFromI2(SHORT value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(static_cast<int>(value), out);
}

HRESULT VarBstrFromUI2(USHORT value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(static_cast<unsigned>(value), out);
}

HRESULT VarBstrFromI4(LONG value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

HRESULT VarBstrFromUI4(ULONG value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

HRESULT VarBstrFromI8(LONGLONG value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

HRESULT VarBstrFromUI8(ULONGLONG value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

HRESULT VarBstrFromInt(INT value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

HRESULT VarBstrFromUInt(UINT value, LCID, ULONG, BSTR* out) {
    return BstrFromInteger(value, out);
}

// The value stays a FLOAT on purpose: 0.1f gives "0.1", whereas widening to double first would
// print the extra digits of its binary form.
HRESULT VarBstrFromR4(FLOAT value, LCID, ULONG, BSTR* out) {
    return BstrFromReal(value, out);
}

HRESULT VarBstrFromR8(DOUBLE value, LCID, ULONG, BSTR* out) {
    return BstrFromReal(value, out);
}

HRESULT VarBstrFromBool(VARIANT_BOOL value, LCID, ULONG, BSTR* out) {
    // Any nonzero value counts as true, not just VARIANT_TRUE.
    return MakeBstr(value != VARIANT_FALSE ? "True" : "False", out);
}
