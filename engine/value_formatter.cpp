/*
 * Turns a value string into display text under a format spec for letter case, dates, numbers or
 * telephone numbers. The constructor swaps a named format for its full spec, finds the kind by its
 * prefix and runs that kind's validator, which may store parsed settings in the formatter. Format
 * later calls the formatting function from the same table row. kind_ links the two steps: it is
 * set only when the validator returns 0, which is why FormatNumber can use the parsed spec without
 * a null test. Text goes into the caller's buffer, and a status code reports success or the reason
 * for refusal.
 */
#include "engine/value_formatter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/date_time.h"
#include "foundation/text.h"

// The constructor walks the rows until the null prefix, so that row must stay last. The index
// found is kept in kind_ and used by Format. The misc: and text: prefixes are recognised, but
// their validator refuses, so kind_ is not set for them.
const ValueFormatKind ValueFormatKinds[kValueFormatKindCount + 1] = {
    {"case:", TValueFormatter::ValidateCaseFormat, TValueFormatter::FormatCase},
    {"datetime:", TValueFormatter::ValidateDateTimeFormat, TValueFormatter::FormatDateTime},
    {"misc:", TValueFormatter::RefuseValidation, TValueFormatter::RefuseFormat},
    {"num:", TValueFormatter::ValidateNumberFormat, TValueFormatter::FormatNumber},
    {"tel:", TValueFormatter::ValidatePhoneFormat, TValueFormatter::FormatPhone},
    {"text:", TValueFormatter::RefuseValidation, TValueFormatter::RefuseFormat},
    {nullptr, nullptr, nullptr},
};

// Keep the names sorted without regard to case: LookupNamedFormat stops at the first name past the
// one sought, so an entry out of place can be missed. In the num: specs a backslash before a comma
// makes it a literal comma and not a field break. The GMT in the date pattern is fixed text.
const NamedValueFormat NamedValueFormats[kNamedValueFormatCount] = {
    {"datetime:http", "datetime:%A, %d-%b-%Y %H:%M:%S GMT"},
    {"num:CA-accounting", "num:3-*,\\,,2,.,$ ,,($ ,)"},
    {"num:comma-float", "num:3-*,\\,,,.,,,-,"},
    {"num:comma-integer", "num:3-*,\\,,0,,,,-,"},
    {"num:simple-float", "num:,,,.,,,-,"},
    {"num:simple-integer", "num:,,0,,,,-,"},
    {"num:US-accounting", "num:3-*,\\,,2,.,$ ,,($ ,)"},
};

namespace {

constexpr size_t kCasePrefix = 5;      // "case:"
constexpr size_t kDateTimePrefix = 9;  // "datetime:"
constexpr size_t kNumberPrefix = 4;    // "num:"
constexpr size_t kPhonePrefix = 4;     // "tel:"
constexpr size_t kSpecTextLimit = 16;  // every num: text field is shorter than this
// Markers within groupSizes: 0 repeats the size before it without end, 127 puts the remaining
// digits into one group. Real sizes are held to 1 through 126, so they cannot be taken for a
// marker.
constexpr uint8_t kGroupRepeat = 0;
constexpr uint8_t kGroupRest = 127;
constexpr size_t kMaxNumberChars = 99;

// Covers the space and the codes from tab through carriage return, independent of the locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    return AsciiCompareNoCaseN(text, prefix, std::strlen(prefix)) == 0;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// A whole decimal number within [low, high], or -1.
int64_t WholeNumber(const std::string& text, int64_t low, int64_t high) {
    // Ten digits fit in 64 bits, so the length test keeps std::stoll from throwing on overflow. As
    // -1 means refusal, low must not be negative.
    if (!AllDigits(text) || text.size() > 10) {
        return -1;
    }
    const int64_t value = std::stoll(text);
    return value >= low && value <= high ? value : -1;
}

bool CopySpecText(char (&out)[16], const std::string& text) {
    // Text and ending zero must fit 16 bytes: 15 characters pass, 16 are refused and not cut
    // short.
    if (text.size() >= kSpecTextLimit) {
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Parses a group-size field ("3-*", "3-2-*", "4", "") into sizes ending in 0 or 127.
bool ParseGroupSizes(const std::string& field, uint8_t (&sizes)[16]) {
    if (field.empty()) {
        sizes[0] = kGroupRest;
        return true;
    }
    std::vector<std::string> parts;
    if (SplitFormatFields(field.c_str(), '-', parts) < 0) {
        return false;
    }
    int32_t count = 0;
    for (const std::string& part : parts) {
        // Leaves index 15 free for the closing marker.
        if (count >= 15) {
            return false;
        }
        // A star needs a size before it to repeat, and it ends the parsing. "3-2-*" is stored as
        // 3, 2, 0.
        if (part == "*") {
            if (count == 0) {
                return false;
            }
            sizes[count] = kGroupRepeat;
            return true;
        }
        if (part.empty()) {
            sizes[count++] = kGroupRest;
            continue;
        }
        const int64_t size = WholeNumber(part, 1, 126);
        if (size < 0) {
            return false;
        }
        sizes[count++] = static_cast<uint8_t>(size);
    }
    // Without a star, digits beyond the last size stay together: "4" is stored as 4, 127 and
    // splits 1234567 into 123 and 4567.
    sizes[count] = kGroupRest;
    return true;
}

// Lengths of the digit groups of `digits` integer digits, leftmost group first.
std::vector<size_t> GroupLengths(const uint8_t (&sizes)[16], size_t digits) {
    std::vector<size_t> groups;
    size_t left = digits;
    size_t index = 0;
    uint8_t previous = kGroupRest;
    // Works from the right end of the number, inserting each group in front. With "3-*" and 7
    // digits it takes 3, then 3 again through the repeat marker, then the 1 left over, giving 1,
    // 3, 3. With no digits the list is empty.
    while (left > 0) {
        uint8_t size = sizes[index];
        // On the repeat marker index stays put, so the same marker is met again on the next round.
        if (size == kGroupRepeat) {
            size = previous;
        } else if (index + 1 < 16) {
            ++index;
        }
        // Using >= keeps an exact fit from leaving an empty group in front: 6 digits in threes
        // give 3, 3 and no leading separator.
        if (size == kGroupRest || size == kGroupRepeat || size >= left) {
            groups.insert(groups.begin(), left);
            break;
        }
        groups.insert(groups.begin(), size_t(size));
        left -= size;
        previous = size;
    }
    return groups;
}

}  // namespace

const char* LookupNamedFormat(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    // Returns the table's own text, which the caller does not free. Null means the text is not a
    // known name, and the constructor then keeps the text as given.
    for (const NamedValueFormat& named : NamedValueFormats) {
        const int order = AsciiCompareNoCase(named.name, text);
        if (order == 0) {
            return named.format;
        }
        if (order > 0) {
            break;
        }
    }
    return nullptr;
}

// Returns the number of fields, one more than the separators outside quotes and escapes, so an
// empty text gives one empty field. A backslash takes the next character literally, even inside
// quotes. A backslash at the very end or an unclosed quote gives -1, with fields possibly part
// filled.
int32_t SplitFormatFields(const char* text, char separator, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    char quote = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\\') {
            if (p[1] == '\0') {
                return -1;
            }
            field += *++p;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                field += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (quote != 0) {
        return -1;
    }
    fields.push_back(field);
    return int32_t(fields.size());
}

TValueFormatter::TValueFormatter(const char* outputFormat, const char* inputFormat) {
    if (const char* named = LookupNamedFormat(outputFormat)) {
        outputFormat = named;
    }
    if (const char* named = LookupNamedFormat(inputFormat)) {
        inputFormat = named;
    }
    // Stored after the lookup because the validators and formatters skip a fixed prefix length and
    // need the full spec, not its name.
    outputFormat_.AssignString(outputFormat);
    inputFormat_.AssignString(inputFormat);
    if (outputFormat == nullptr) {
        return;
    }
    for (int32_t i = 0; ValueFormatKinds[i].prefix != nullptr; ++i) {
        if (StartsWithNoCase(outputFormat, ValueFormatKinds[i].prefix)) {
            // The first matching prefix settles the search. If its validator refuses, kind_ keeps
            // its earlier value and no other row is tried.
            if (ValueFormatKinds[i].validate(*this) == 0) {
                kind_ = i;
            }
            return;
        }
    }
}

TValueFormatter::~TValueFormatter() = default;

int32_t TValueFormatter::Format(char* out, int32_t size, const char* value) const {
    // A buffer of 1 has room for the ending zero alone, so it is refused as well. The range test
    // on kind_ protects the table lookup below.
    if (out == nullptr || value == nullptr || size <= 1 || kind_ < 0 ||
        kind_ >= kValueFormatKindCount) {
        return kFormatNotFormatted;
    }
    return ValueFormatKinds[kind_].format(*this, out, size, value);
}

int32_t TValueFormatter::RefuseValidation(TValueFormatter&) {
    return 1;
}

int32_t TValueFormatter::RefuseFormat(const TValueFormatter&, char*, int32_t, const char*) {
    return kFormatNotFormatted;
}

// ---- case: -------------------------------------------------------------------------------------

int32_t TValueFormatter::ValidateCaseFormat(TValueFormatter& formatter) {
    // The constructor has already matched the prefix, so skipping its length stays within the
    // text.
    const char* style = formatter.outputFormat_.GetString() + kCasePrefix;
    for (const char* known : {"upper", "lower", "word"}) {
        if (AsciiCompareNoCase(style, known) == 0) {
            return 0;
        }
    }
    return 1;
}

int32_t TValueFormatter::FormatCase(const TValueFormatter& formatter, char* out, int32_t size,
                                    const char* value) {
    const size_t length = std::strlen(value);
    // One byte more than the value is needed for the ending zero; changing case never changes the
    // length.
    if (size_t(size) <= length) {
        return kFormatNoRoom;
    }
    // The first letter is enough, as validation admitted only upper, lower and word, which start
    // differently.
    const char style = AsciiToLower(formatter.outputFormat_.GetString()[kCasePrefix]);
    if (style != 'u' && style != 'l' && style != 'w') {
        return kFormatUnknownStyle;
    }
    // Starts true so that the first word gets its capital. Under word, "hELLO wORLD" becomes
    // "Hello World"; only white space starts a word, so "o'neil" becomes "O'neil". Bytes from 128
    // up are copied unchanged in each style.
    bool afterSpace = true;
    for (size_t i = 0; i < length; ++i) {
        const char c = value[i];
        if (static_cast<unsigned char>(c) >= 128) {
            out[i] = c;
        } else if (style == 'u') {
            out[i] = AsciiToUpper(c);
        } else if (style == 'l') {
            out[i] = AsciiToLower(c);
        } else if (IsSpace(c)) {
            out[i] = c;
        } else {
            out[i] = afterSpace ? AsciiToUpper(c) : AsciiToLower(c);
        }
        afterSpace = IsSpace(c);
    }
    out[length] = '\0';
    return kFormatDone;
}

// ---- datetime: ---------------------------------------------------------------------------------

int32_t TValueFormatter::ValidateDateTimeFormat(TValueFormatter& formatter) {
    const char* input = formatter.inputFormat_.GetString();
    // The value is read with the input format, so without one of the datetime: kind there is no
    // way to interpret it.
    if (input == nullptr || *input == '\0' || !StartsWithNoCase(input, "datetime:")) {
        return 1;
    }
    return 0;
}

int32_t TValueFormatter::FormatDateTime(const TValueFormatter& formatter, char* out, int32_t size,
                                        const char* value) {
    struct tm tm {};
    DateTimeRec rec{};
    const char* end =
        ParseDateTimeText(value, formatter.inputFormat_.GetString() + kDateTimePrefix, tm);
    // The pattern must account for the whole value; text left over after the date is a refusal.
    if (end == nullptr || *end != '\0') {
        return kFormatNotFormatted;
    }
    // The output is built from the record and not straight from the parsed fields, so a date that
    // the record cannot take stops here.
    if (!TmToDateRec(rec, tm)) {
        return kFormatBadValue;
    }
    DateRecToTm(tm, rec, false);
    const size_t written = std::strftime(
        out, size_t(size), formatter.outputFormat_.GetString() + kDateTimePrefix, &tm);
    // strftime gives 0 when the text does not fit, and the buffer's content is then not to be
    // used.
    return written == 0 ? kFormatNoRoom : kFormatDone;
}

// ---- num: --------------------------------------------------------------------------------------

int32_t TValueFormatter::ValidateNumberFormat(TValueFormatter& formatter) {
    std::vector<std::string> fields;
    // The eight fields in order: group sizes, thousands separator, decimals, decimal point,
    // positive prefix and suffix, negative prefix and suffix.
    if (SplitFormatFields(formatter.outputFormat_.GetString() + kNumberPrefix, ',', fields) != 8) {
        return 1;
    }
    auto spec = std::make_unique<TNumberFormatSpec>();
    std::memset(spec.get(), 0, sizeof(TNumberFormatSpec));
    if (!ParseGroupSizes(fields[0], spec->groupSizes) ||
        !CopySpecText(spec->thousandsSeparator, fields[1]) ||
        !CopySpecText(spec->decimalPoint, fields[3]) ||
        !CopySpecText(spec->positivePrefix, fields[4]) ||
        !CopySpecText(spec->positiveSuffix, fields[5]) ||
        !CopySpecText(spec->negativePrefix, fields[6]) ||
        !CopySpecText(spec->negativeSuffix, fields[7])) {
        return 1;
    }
    // An empty decimals field is stored as -1, meaning that the value's own decimals are kept; 0
    // means none at all.
    if (fields[2].empty()) {
        spec->decimals = -1;
    } else {
        const int64_t decimals = WholeNumber(fields[2], 0, INT32_MAX);
        if (decimals < 0) {
            return 1;
        }
        spec->decimals = int32_t(decimals);
    }
    // Handed over only once the whole spec has parsed, so a refused format leaves no half-filled
    // spec in the formatter.
    formatter.numberFormat_ = std::move(spec);
    return 0;
}

int32_t TValueFormatter::FormatNumber(const TValueFormatter& formatter, char* out, int32_t size,
                                      const char* value) {
    const TNumberFormatSpec& spec = *formatter.numberFormat_;
    std::string number;
    if (std::strpbrk(value, "eE") != nullptr) {
        // Scientific notation is rewritten as plain decimals first.
        const char* p = value;
        // from_chars accepts neither leading white space nor a plus sign, so both are stepped over
        // here.
        while (IsSpace(*p)) {
            ++p;
        }
        if (*p == '+') {
            ++p;
        }
        const char* end = p + std::strlen(p);
        double x = 0;
        const auto parsed = std::from_chars(p, end, x);
        if (parsed.ec != std::errc() || parsed.ptr == p) {
            return kFormatBadValue;
        }
        for (const char* rest = parsed.ptr; rest < end; ++rest) {
            if (!IsSpace(*rest)) {
                return kFormatBadValue;
            }
        }
        const double magnitude = std::fabs(x);
        // Written as a negated <= so that a NaN would be refused too. The limit also bounds the
        // digits before the point, which keeps the fixed notation within the buffer.
        if (!(magnitude <= 1e80)) {
            return kFormatBadValue;
        }
        // Small numbers get more decimals so that their digits are not lost. For 1.5e-3, -log10 is
        // about 2.8, the floor is 2, and 17 decimals are written. From 1 up it is six, so 1.5e3
        // becomes 1500.000000.
        int32_t decimals = 6;
        if (magnitude != 0 && magnitude < 1) {
            decimals = int32_t(std::floor(-std::log10(magnitude))) + 15;
        }
        // Refuses magnitudes from about 1e-66 downwards, where the floor of 66 plus 15 gives 81.
        if (decimals > 80) {
            return kFormatBadValue;
        }
        char text[200];
        const auto written =
            std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
        if (written.ec != std::errc()) {
            return kFormatBadValue;
        }
        number.assign(text, written.ptr);
    } else {
        const char* p = value;
        while (IsSpace(*p)) {
            ++p;
        }
        const char* end = p;
        // The number ends at the next white space or at the end of the text. No plus sign is
        // skipped on this path, so "+5" is refused by the check further down.
        while (*end != '\0' && !IsSpace(*end)) {
            ++end;
        }
        if (size_t(end - p) > kMaxNumberChars) {
            return kFormatBadValue;
        }
        number.assign(p, end);
    }

    // An optional minus, digits, and optionally a point and more digits.
    size_t pos = 0;
    const bool negative = !number.empty() && number[0] == '-';
    if (negative) {
        ++pos;
    }
    const size_t integerStart = pos;
    while (pos < number.size() && IsDigit(number[pos])) {
        ++pos;
    }
    const size_t integerDigits = pos - integerStart;
    // Without a point, fractionStart stays at the end of the number, a valid position for the
    // append of zero characters later.
    size_t fractionStart = pos, fractionDigits = 0;
    if (pos < number.size() && number[pos] == '.') {
        fractionStart = ++pos;
        while (pos < number.size() && IsDigit(number[pos])) {
            ++pos;
        }
        fractionDigits = pos - fractionStart;
    }
    if (pos != number.size()) {
        return kFormatBadValue;
    }

    const char* prefix = negative ? spec.negativePrefix : spec.positivePrefix;
    const char* suffix = negative ? spec.negativeSuffix : spec.positiveSuffix;
    const std::vector<size_t> groups = GroupLengths(spec.groupSizes, integerDigits);
    const size_t separators = groups.empty() ? 0 : groups.size() - 1;
    const size_t fraction = spec.decimals < 0 ? fractionDigits : size_t(spec.decimals);
    // Worked out in 64 bits and compared before the text is built, because decimals may be as
    // large as INT32_MAX. For "-1234.567" under num:US-accounting it is 3 + 4 + 1 + 1 + 2 + 1 =
    // 12, so the buffer needs 13 bytes, and the result is "($ 1,234.56)".
    const uint64_t needed = uint64_t(std::strlen(prefix)) + integerDigits +
                            separators * std::strlen(spec.thousandsSeparator) +
                            std::strlen(spec.decimalPoint) + fraction + std::strlen(suffix);
    if (uint64_t(size) <= needed) {
        return kFormatNoRoom;
    }

    std::string result = prefix;
    size_t at = integerStart;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            result += spec.thousandsSeparator;
        }
        result.append(number, at, groups[g]);
        at += groups[g];
    }
    // The point is written even when no decimals follow, which is why the integer formats leave
    // that field empty.
    result += spec.decimalPoint;
    // Extra decimals are cut, never rounded; missing ones are zeros.
    const size_t kept = std::min(fraction, fractionDigits);
    result.append(number, fractionStart, kept);
    result.append(fraction - kept, '0');
    result += suffix;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return kFormatDone;
}

// ---- tel: --------------------------------------------------------------------------------------

int32_t TValueFormatter::ValidatePhoneFormat(TValueFormatter& formatter) {
    const char* spec = formatter.outputFormat_.GetString() + kPhonePrefix;
    // Both country prefixes lead to the same output, and which one was given is not stored.
    if (!StartsWithNoCase(spec, "us-") && !StartsWithNoCase(spec, "ca-")) {
        return 1;
    }
    const char* const styles[] = {"short", "long", "intl", "hyphen"};
    for (int32_t i = 0; i < 4; ++i) {
        if (AsciiCompareNoCase(spec + 3, styles[i]) == 0) {
            // Stored from 1 up, to match the rows of kStyles and the switch in FormatPhone; row 0
            // there is a filler.
            formatter.telephoneStyle_ = i + 1;
            return 0;
        }
    }
    return 1;
}

int32_t TValueFormatter::FormatPhone(const TValueFormatter& formatter, char* out, int32_t size,
                                     const char* value) {
    struct Style {
        int32_t minSize, minDigits, maxDigits;
    };
    // minSize is the length of the finished text plus the ending zero: "555-1234" needs 9, "(212)
    // 555-1234" needs 15. Testing it first means snprintf never cuts the text.
    static constexpr Style kStyles[5] = {
        {0, 0, 0}, {9, 7, 11}, {15, 10, 11}, {16, 10, 11}, {15, 10, 11}};
    const int32_t styleIndex = formatter.telephoneStyle_;
    if (styleIndex < 1 || styleIndex > 4) {
        return kFormatNotFormatted;
    }
    const Style& style = kStyles[styleIndex];
    if (size < style.minSize) {
        return kFormatNoRoom;
    }
    char digits[12];
    int32_t count = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsDigit(*p)) {
            // Digits past the eleventh are counted but not stored, so a number that is too long
            // fails the range check without overrunning the array.
            if (count < 11) {
                digits[count] = *p;
            }
            ++count;
        } else if (c >= 128 || !(std::ispunct(c) || IsSpace(*p))) {
            return kFormatBadValue;
        }
    }
    if (count < style.minDigits || count > style.maxDigits) {
        return kFormatBadValue;
    }
    // Country digit, area code, exchange and line, right-aligned; the country defaults to 1.
    char field[12] = "1          ";
    // Ten digits start at index 1 and leave the default 1 in place; eleven start at index 0 and
    // replace it. Seven start at index 4 and leave the area blank, which only the short style
    // allows, and that style does not print it.
    std::memcpy(field + 11 - count, digits, size_t(count));
    const char* area = field + 1;
    const char* exchange = field + 4;
    const char* line = field + 7;
    switch (styleIndex) {
        case 1:
            std::snprintf(out, size_t(size), "%.3s-%.4s", exchange, line);
            break;
        case 2:
            std::snprintf(out, size_t(size), "(%.3s) %.3s-%.4s", area, exchange, line);
            break;
        case 3:
            std::snprintf(out, size_t(size), "+%c %.3s %.3s-%.4s", field[0], area, exchange, line);
            break;
        default:
            std::snprintf(out, size_t(size), "%c-%.3s-%.3s-%.4s", field[0], area, exchange, line);
            break;
    }
    return kFormatDone;
}
