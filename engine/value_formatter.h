#pragma once
// Display formats for values: "case:" styles for texts, "datetime:" re-writing of dates and
// times, "num:" numbers with grouping, decimals, prefixes and suffixes, and "tel:" North
// American telephone numbers. A format is decided once, in the constructor; one formatter then
// formats any number of values.
//
// A formatter is used by the thread that built it; the tables are constants.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/strings.h"

// A parsed "num:" format; texts are NUL-terminated, at most 15 characters.
struct TNumberFormatSpec {
    // Digits per group from the decimal point leftwards (1-126); 0 repeats the previous size,
    // 127 ends the grouping.
    uint8_t groupSizes[16];
    char thousandsSeparator[16];
    int32_t decimals;  // -1: as many as the value has
    char decimalPoint[16];
    char positivePrefix[16];
    char positiveSuffix[16];
    char negativePrefix[16];
    char negativeSuffix[16];
};
static_assert(sizeof(TNumberFormatSpec) == 116);

// Result codes of TValueFormatter::Format.
enum ValueFormatResult : int32_t {
    kFormatDone = 0,
    kFormatNotFormatted = 1,
    kFormatNoRoom = 2,
    kFormatBadValue = 3,
    kFormatUnknownStyle = 5,
};

class TValueFormatter;

struct ValueFormatKind {
    const char* prefix;  // null ends the table
    int32_t (*validate)(TValueFormatter& formatter);
    int32_t (*format)(const TValueFormatter& formatter, char* out, int32_t size, const char* value);
};
constexpr int32_t kValueFormatKindCount = 6;
// "case:", "datetime:", "misc:", "num:", "tel:", "text:", then a null prefix.
extern const ValueFormatKind ValueFormatKinds[kValueFormatKindCount + 1];

struct NamedValueFormat {
    const char* name;
    const char* format;
};
constexpr int32_t kNamedValueFormatCount = 7;
// Sorted by name, ignoring case.
extern const NamedValueFormat NamedValueFormats[kNamedValueFormatCount];

// The format text a named format stands for, or null when the text names none.
const char* LookupNamedFormat(const char* text);

// Splits a text at every unquoted, unescaped separator. Quotes (' or ") group characters and are
// dropped; a backslash takes the next character as it is. Returns the number of fields, or -1
// for a trailing backslash or an open quote.
int32_t SplitFormatFields(const char* text, char separator, std::vector<std::string>& fields);

class TValueFormatter {
public:
    // Either format may be null; named formats are replaced by their texts.
    TValueFormatter(const char* outputFormat, const char* inputFormat);
    ~TValueFormatter();
    TValueFormatter(const TValueFormatter&) = delete;
    TValueFormatter& operator=(const TValueFormatter&) = delete;

    // Index into ValueFormatKinds, or -1 when the format is missing, unknown or refused.
    int32_t GetKind() const { return kind_; }
    // Formats `value` into `out` of `size` bytes; a ValueFormatResult. Never writes beyond size.
    int32_t Format(char* out, int32_t size, const char* value) const;

    const Strings& GetOutputFormat() const { return outputFormat_; }
    const Strings& GetInputFormat() const { return inputFormat_; }

    static int32_t ValidateCaseFormat(TValueFormatter& formatter);
    static int32_t ValidateDateTimeFormat(TValueFormatter& formatter);
    static int32_t ValidateNumberFormat(TValueFormatter& formatter);
    static int32_t ValidatePhoneFormat(TValueFormatter& formatter);
    static int32_t RefuseValidation(TValueFormatter& formatter);
    static int32_t FormatCase(const TValueFormatter& formatter, char* out, int32_t size,
                              const char* value);
    static int32_t FormatDateTime(const TValueFormatter& formatter, char* out, int32_t size,
                                  const char* value);
    static int32_t FormatNumber(const TValueFormatter& formatter, char* out, int32_t size,
                                const char* value);
    static int32_t FormatPhone(const TValueFormatter& formatter, char* out, int32_t size,
                               const char* value);
    static int32_t RefuseFormat(const TValueFormatter& formatter, char* out, int32_t size,
                                const char* value);

private:
    int32_t kind_ = -1;
    Strings outputFormat_;
    Strings inputFormat_;
    int32_t telephoneStyle_ = 0;  // 1 short, 2 long, 3 intl, 4 hyphen
    std::unique_ptr<TNumberFormatSpec> numberFormat_;
};
