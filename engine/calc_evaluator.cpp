/*
 * Holds the evaluator's function and message tables, its entry points, the formatting of results
 * and the ownership of arrays. Evaluate copies the expression into buffer_, resets the token
 * state, loads the registers and hands control to StatementList; afterwards error_ decides whether
 * FormatResult or ReportFailure writes the text back. The grammar signals failure only through
 * error_, whose value is also the index of its message. Arrays read on the way belong to the
 * arrays_ pool, and the other array members merely point into it, so a pointer has to leave those
 * members before its array is freed.
 */
#include "engine/calc_evaluator.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/internal/calc_shared.h"

using calc_internal::kSegmentMarker;
using calc_internal::OrderOf;
using calc_internal::ToUpper;
using calc_internal::TruncateToInt32;

namespace {

// The argument is cut to a whole number first, so 4.9 gives 2 * 3 * 4 = 24, while 0 and 1 skip the
// loop and give 1.
double CalcFactorial(double x) {
    const int32_t n = TruncateToInt32(x);
    double product = 1;
    // Past 170 the product is infinite; stop there instead of looping to n.
    for (int32_t i = 2; i <= n && !std::isinf(product); ++i) {
        product *= i;
    }
    return product;
}

double CalcSum(const double* values, int32_t count) {
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        sum += values[i];
    }
    return sum;
}

double CalcProduct(const double* values, int32_t count) {
    double product = 1;
    for (int32_t i = 0; i < count; ++i) {
        product *= values[i];
    }
    return product;
}

// Needs count above zero; CallFunction ensures it by refusing an empty argument list with error 3.
double CalcMean(const double* values, int32_t count) {
    return CalcSum(values, count) / count;
}

// Divides by count - 1, the sample variance: 1, 2, 3 have mean 2 and squares adding up to 2, so
// the result is 2 / 2 = 1.
double CalcVariance(const double* values, int32_t count) {
    const double mean = CalcMean(values, count);
    double squares = 0;
    for (int32_t i = 0; i < count; ++i) {
        squares += (values[i] - mean) * (values[i] - mean);
    }
    return squares / (count - 1);
}

// Starts from the largest finite double, so the first smaller value replaces it. A NaN fails the
// comparison and is passed over.
double CalcMin(const double* values, int32_t count) {
    double least = DBL_MAX;
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] < least) {
            least = values[i];
        }
    }
    return least;
}

double CalcMax(const double* values, int32_t count) {
    double most = -DBL_MAX;
    for (int32_t i = 0; i < count; ++i) {
        if (values[i] > most) {
            most = values[i];
        }
    }
    return most;
}

// CallFunction tests the bounds inclusively, so acos accepts exactly -1 and 1. With the default
// bounds every finite argument passes, but an infinite one is out of range.
constexpr CalcFunctionRecord Unary(const char* name, int32_t length, double (*f)(double),
                                   double lower = -DBL_MAX, double upper = DBL_MAX) {
    return {name, length, f, nullptr, 0, 0, kCalcUnaryFunction, lower, upper};
}
constexpr CalcFunctionRecord List(const char* name, int32_t length,
                                  double (*f)(const double*, int32_t)) {
    return {name, length, nullptr, f, 0, 0, kCalcListFunction, 0, 0};
}
// The token code travels in the record's code field, the same field in which Special stores its
// id; the kind tells the two apart.
constexpr CalcFunctionRecord Keyword(const char* name, int32_t length, int32_t token) {
    return {name, length, nullptr, nullptr, token, 0, kCalcKeyword, 0, 0};
}
constexpr CalcFunctionRecord Special(const char* name, int32_t length, int32_t id) {
    return {name, length, nullptr, nullptr, id, 0, kCalcSpecialForm, 0, 0};
}
constexpr CalcFunctionRecord Constant(const char* name, int32_t length, double value) {
    return {name, length, nullptr, nullptr, 0, value, kCalcConstant, 0, 0};
}

}  // namespace

// A new entry must go in at its sorted place, with the exact length of its name, and
// kCalcFunctionCount must grow with it: too large a count would leave records with a null name at
// the end. A name that is the beginning of another sorts first, as log does before log10.
const CalcFunctionRecord CalcFunctionTable[kCalcFunctionCount] = {
    Unary("abs", 3, [](double x) { return std::fabs(x); }),
    Unary(
        "acos", 4, [](double x) { return std::acos(x); }, -1, 1),
    Keyword("and", 3, kCalcAnd),
    Unary(
        "asin", 4, [](double x) { return std::asin(x); }, -1, 1),
    Unary("atan", 4, [](double x) { return std::atan(x); }),
    Keyword("beginswith", 10, kCalcBeginsWith),
    Unary("ceil", 4, [](double x) { return std::ceil(x); }),
    Keyword("contains", 8, kCalcContains),
    Unary("cos", 3, [](double x) { return std::cos(x); }),
    Keyword("endswith", 8, kCalcEndsWith),
    Unary("exp", 3, [](double x) { return std::exp(x); }),
    Unary("fac", 3, CalcFactorial, 0, DBL_MAX),
    Constant("false", 5, 0),
    Unary("floor", 5, [](double x) { return std::floor(x); }),
    Keyword("foreach", 7, kCalcForeach),
    Special("len", 3, 16),
    Unary(
        "log", 3, [](double x) { return std::log(x); }, 0, DBL_MAX),
    Unary(
        "log10", 5, [](double x) { return std::log10(x); }, 0, DBL_MAX),
    List("max", 3, CalcMax),
    List("mean", 4, CalcMean),
    List("min", 3, CalcMin),
    Keyword("not", 3, kCalcNot),
    Special("num", 3, 26),
    Keyword("or", 2, kCalcOr),
    List("prod", 4, CalcProduct),
    Unary("sin", 3, [](double x) { return std::sin(x); }),
    Unary(
        "sqrt", 4, [](double x) { return std::sqrt(x); }, 0, DBL_MAX),
    List("sum", 3, CalcSum),
    Unary("tan", 3, [](double x) { return std::tan(x); }),
    Constant("true", 4, 1),
    List("var", 3, CalcVariance),
};

// The position of a message is its error code, and the grammar sets these codes as plain numbers,
// so entries can't be reordered or removed. The last three take no statement text; printf-style
// formatting ignores the surplus arguments.
const char* const CalcErrorMessages[kCalcErrorCount] = {
    "No error",
    "Illegal symbol in statement [%-.*s]",
    "Unexpected symbol in statement [%-.*s]",
    "Function argument(s) expected in statement [%-.*s]",
    "Nonexistent function in statement [%-.*s]",
    "Comparison operator expected in statement [%-.*s]",
    "String expected in statement [%-.*s]",
    "Statement end missing inside [%-.*s]",
    "Closing bracket missing in statement [%-.*s]",
    "String not allowed in statement [%-.*s]",
    "Malformed operator near [%-.*s]",
    "Unexpected end of EXPR attribute near [%-.*s]",
    "Invalid digit in bin/oct/hex string in statement [%-.*s]",
    "Array reference expected in statement [%-.*s]",
    "Array reference not allowed in statement [%-.*s]",
    "Brackets don't match in statement [%-.*s]",
    "Missing argument in 'contains' clause near [%-.*s]",
    "Opening brace expected in 'foreach' clause near [%-.*s]",
    "Closing brace expected in 'foreach' clause near [%-.*s]",
    "Invalid number of arguments in statement [%-.*s]",
    "Missing quote in statement [%-.*s]",
    "Right operand missing in statement [%-.*s]",
    "Division by zero",
    "Function argument is out of range",
    "Negative number in fractional power",
};

namespace {

// "%.*g" with 15 digits, independent of the process's numeric locale.
std::string FormatSignificant(double value) {
    // Large enough for the sign, 15 digits, the point, leading zeros and the exponent, so the
    // conversion can't run out of room.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    // to_chars writes no terminating zero; the end pointer it returns gives the length.
    return std::string(text, result.ptr);
}

// "%0*.0f" of an integral value at the given width (the sign counts), locale-independent.
std::string FormatPadded(double integral, int32_t width) {
    // The largest double has 309 digits before the point, which fits here together with a sign.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, integral, std::chars_format::fixed, 0);
    std::string digits(text, result.ptr);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) {
        digits.erase(0, 1);
    }
    // The zeros go between sign and digits, so the sign is taken off before padding and put back
    // last. For example, 5 at width 3 needs two zeros and becomes 005.
    const int32_t pad = width - int32_t(digits.size()) - (negative ? 1 : 0);
    if (pad > 0) {
        digits.insert(0, size_t(pad), '0');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

TCalcEvaluator::TCalcEvaluator(CalcRequest* request, const CText& decimalText,
                               const CText& currencyText, const CText& thousandsText)
    : request_(request) {
    // An empty text leaves the member's default in place: a point as decimal character, no
    // currency and no thousands character.
    if (!decimalText.IsEmpty()) {
        decimal_ = decimalText.GetString()[0];
    }
    if (!currencyText.IsEmpty()) {
        currency_ = currencyText.GetString();
    }
    if (!thousandsText.IsEmpty()) {
        thousands_ = thousandsText.GetString()[0];
    }
}

TCalcEvaluator::TCalcEvaluator(CalcRequest* request, const CText& precisionText,
                               const CText& decimalText, const CText& currencyText,
                               const CText& thousandsText)
    : TCalcEvaluator(request, decimalText, currencyText, thousandsText) {
    if (!precisionText.IsEmpty()) {
        // atoi returns 0 for text that doesn't start with a number, so such a text selects zero
        // decimals. A value outside 0 to 15 leaves precision_ at -1, which FormatResult takes as
        // 15 significant digits.
        const int precision = std::atoi(precisionText.GetString());
        if (precision >= 0 && precision <= 15) {
            precision_ = precision;
        }
    }
}

TCalcEvaluator::~TCalcEvaluator() = default;

// ---- Evaluation --------------------------------------------------------------------------------

void TCalcEvaluator::Reset(char* text) {
    // Registers and message_ are not touched here; Evaluate sets those itself. The given text must
    // outlive the reading of tokens, because position_ and errorPosition_ point into it.
    error_ = 0;
    position_ = text;
    errorPosition_ = text;
    pushedBack_ = false;
    token_ = 0;
    number_ = 0;
    tokenText_ = nullptr;
    tokenLength_ = 0;
    currentFunction_ = nullptr;
    ReleaseAllArrays();
}

int32_t TCalcEvaluator::Evaluate(CText& expression) {
    message_.clear();
    // Tokens are read from this private copy, so the caller's expression stays unchanged until the
    // result or the 0 of a failure is written.
    buffer_.assign(expression.IsEmpty() ? "" : expression.GetString());
    Reset(buffer_.data());
    // An empty expression counts as 0 and is formatted like any result, so with two decimals it
    // becomes 0.00.
    if (expression.IsEmpty()) {
        FormatResult(0, expression);
        return 0;
    }
    // Clears what an earlier evaluation left in the registers. The five preset ones are loaded
    // after this and are otherwise ordinary: an assignment in the expression replaces them until
    // the next evaluation.
    std::fill(std::begin(registers_), std::end(registers_), 0.0);
    registers_['E' - 'A'] = 2.718281828459045;
    registers_['G' - 'A'] = 0.381966011250105;
    registers_['L' - 'A'] = 0.434294481903252;
    registers_['P' - 'A'] = 3.141592653589793;
    registers_['Q' - 'A'] = 1.414213562373095;

    const double value = StatementList();
    // Arrays are released on success and failure alike. ReportFailure needs only errorPosition_,
    // which points into buffer_ and stays valid.
    ReleaseAllArrays();
    if (error_ != 0) {
        ReportFailure(expression);
        return error_;
    }
    FormatResult(value, expression);
    return 0;
}

void TCalcEvaluator::ReportFailure(CText& expression) {
    const char* start = errorPosition_;
    // Quotes from errorPosition_ up to the next semicolon or the end of the text, so the message
    // shows one statement and not the whole list.
    const char* end = std::strchr(start, ';');
    const int32_t length = end != nullptr ? int32_t(end - start) : int32_t(std::strlen(start));
    const char* format = (error_ >= 0 && error_ < kCalcErrorCount) ? CalcErrorMessages[error_]
                                                                   : CalcErrorMessages[0];
    // The first call only measures; the second writes. Its terminating zero falls on the string's
    // own terminator, hence the size plus one.
    const int size = std::snprintf(nullptr, 0, format, length, start);
    message_.assign(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(message_.data(), message_.size() + 1, format, length, start);
    // Segment markers show as the quotes they stood for.
    std::replace(message_.begin(), message_.end(), kSegmentMarker, '"');
    if (request_ != nullptr) {
        request_->ReportError(kCalcEvaluationError, message_.c_str());
    }
    expression.AssignString("0");
}

void TCalcEvaluator::FormatResult(double value, CText& out) const {
    std::string text;
    // Without a precision, or for an infinity or NaN, which can't be scaled and padded, the value
    // is written with up to 15 significant digits.
    if (precision_ < 0 || !std::isfinite(value)) {
        text = FormatSignificant(value);
    } else {
        double scaled = value;
        if (value != 0) {
            scaled = value * std::pow(10.0, precision_);
            // Rounds halves away from zero: with no decimals 2.5 becomes 3 and -2.5 becomes -3.
            scaled = std::trunc(scaled > 0 ? scaled + 0.5 : scaled - 0.5);
        }
        // Scaling can overflow, as 1e300 with 15 decimals does; the unscaled value is then written
        // with significant digits instead.
        if (!std::isfinite(scaled)) {
            text = FormatSignificant(value);
        } else {
            // The scaled value holds the decimals as its last digits, and the width of precision_
            // + 1 leaves a digit in front of them. With two decimals 0.05 scales to 5, is padded
            // to 005 and becomes 0.05.
            text = FormatPadded(scaled, precision_ + 1);
            if (precision_ > 0) {
                text.insert(text.size() - size_t(precision_), 1, '.');
            }
        }
    }
    // Done last, because the steps above work with a point whatever decimal character is set.
    if (decimal_ != '.') {
        std::replace(text.begin(), text.end(), '.', decimal_);
    }
    out.AssignString(text.c_str());
}

// Returns the error token it stores, so a caller can pass the result straight on as its token.
int32_t TCalcEvaluator::Fail(int32_t code) {
    error_ = code;
    token_ = kCalcErrorToken;
    return token_;
}

// ---- Arrays ------------------------------------------------------------------------------------

void TCalcEvaluator::SetCurrentArray(std::unique_ptr<CalcVariable> array) {
    // The new array becomes current before the previous one is offered for release; in the other
    // order ReleaseIfUnused would still see the old one as current and keep it.
    CalcVariable* previous = currentArray_;
    currentArray_ = array.get();
    arrays_.push_back(std::move(array));
    ReleaseIfUnused(previous);
}

// Frees an array that nothing refers to any more; the current array, one saved by a running
// look-ahead and one walked by a running foreach loop all stay.
void TCalcEvaluator::ReleaseIfUnused(CalcVariable* array) {
    if (array == nullptr || array == currentArray_) {
        return;
    }
    if (std::find(savedArrays_.begin(), savedArrays_.end(), array) != savedArrays_.end() ||
        std::find(pinnedArrays_.begin(), pinnedArrays_.end(), array) != pinnedArrays_.end()) {
        return;
    }
    // The pool owns the array, so erasing its entry destroys it. The search ends there, as the
    // erase invalidates the iterator.
    for (auto it = arrays_.begin(); it != arrays_.end(); ++it) {
        if (it->get() == array) {
            arrays_.erase(it);
            return;
        }
    }
}

void TCalcEvaluator::ReleaseAllArrays() {
    // The plain pointers go first and the pool that owns the arrays last, so none of them is left
    // dangling.
    currentArray_ = nullptr;
    savedArrays_.clear();
    pinnedArrays_.clear();
    arrays_.clear();
}

// ---- Other questions ---------------------------------------------------------------------------

bool TCalcEvaluator::IsNumber(const CText& text) {
    if (text.IsEmpty()) {
        return false;
    }
    std::string copy(text.GetString());
    Reset(copy.data());
    // One leading sign token is skipped; after it there must be exactly one number and then the
    // end of the text.
    int32_t token = NextToken();
    if (token == kCalcMinus || token == kCalcPlus) {
        token = NextToken();
    }
    const bool number = token == kCalcNumber && NextToken() == kCalcEnd;
    ReleaseAllArrays();
    // These point into the local copy, which is gone after the return.
    position_ = errorPosition_ = nullptr;
    return number;
}

int32_t TCalcEvaluator::CompareValues(const CText& a, const CText& b) {
    error_ = 0;
    // An empty text equals another empty one and sorts before everything else.
    if (a.IsEmpty()) {
        return b.IsEmpty() ? 0 : -1;
    }
    if (b.IsEmpty()) {
        return 1;
    }
    const char* ta = a.GetString();
    const char* tb = b.GetString();
    const char* endA = ta;
    const char* endB = tb;
    const double va = ParseNumber(ta, &endA);
    const double vb = ParseNumber(tb, &endB);
    // Both parses must have reached the end of their texts. If one reads 12 and the other 12abc,
    // the second stops early and the two are compared as texts.
    if (endA == ta + a.GetCharCount() && endB == tb + b.GetCharCount()) {
        return OrderOf(va, vb);
    }
    return CompareWildcard(ta, int32_t(a.GetCharCount()), tb, int32_t(b.GetCharCount()));
}

int32_t TCalcEvaluator::CompareWildcard(const char* a, int32_t aLength, const char* b,
                                        int32_t bLength) {
    const int32_t n = std::min(aLength, bLength);
    for (int32_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so those above 127 sort after all ASCII characters.
        const auto ca = static_cast<unsigned char>(ToUpper(a[i]));
        const auto cb = static_cast<unsigned char>(ToUpper(b[i]));
        if (ca != cb) {
            // A star counts as a wildcard here only as the last character of its text: ab* against
            // abcd differs at the third character and gives 0. Elsewhere it is compared like any
            // other character.
            if ((i == aLength - 1 && a[i] == '*') || (i == bLength - 1 && b[i] == '*')) {
                return 0;
            }
            return ca < cb ? -1 : 1;
        }
    }
    if (aLength == bLength) {
        return 0;
    }
    // The shorter text has run out without a difference. A star at the next place matches the
    // empty rest, so ab* equals ab; otherwise the longer text sorts later.
    if (aLength > bLength) {
        return a[n] == '*' ? 0 : 1;
    }
    return b[n] == '*' ? 0 : -1;
}
