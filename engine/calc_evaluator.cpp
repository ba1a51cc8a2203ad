#include "engine/calc_evaluator.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSegmentMarker = '\x01';
constexpr char kEscapedApostrophe = '\x02';
constexpr char kEscapedQuote = '\x03';
constexpr char kEscapedBackslash = '\x04';

// Array cells are read into a buffer of this many characters when only their number is wanted.
constexpr uint32_t kCellNumberChars = 20;

// Character classes of the C locale, whatever locale the process runs in.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) {
    return IsAlpha(c) || IsDigit(c);
}
char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Saturating truncation toward zero; NaN gives 0.
int32_t TruncateToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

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

double CalcMean(const double* values, int32_t count) {
    return CalcSum(values, count) / count;
}

double CalcVariance(const double* values, int32_t count) {
    const double mean = CalcMean(values, count);
    double squares = 0;
    for (int32_t i = 0; i < count; ++i) {
        squares += (values[i] - mean) * (values[i] - mean);
    }
    return squares / (count - 1);
}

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

constexpr CalcFunctionRecord Unary(const char* name, int32_t length, double (*f)(double),
                                   double lower = -DBL_MAX, double upper = DBL_MAX) {
    return {name, length, f, nullptr, 0, 0, kCalcUnaryFunction, lower, upper};
}
constexpr CalcFunctionRecord List(const char* name, int32_t length,
                                  double (*f)(const double*, int32_t)) {
    return {name, length, nullptr, f, 0, 0, kCalcListFunction, 0, 0};
}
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

// The record whose name the text begins with (ignoring ASCII case) and that is not followed by
// a letter or digit; a name followed by one compares lower, so "log10" is found beside "log".
const CalcFunctionRecord* FindFunction(const char* text) {
    int32_t low = 0, high = kCalcFunctionCount - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        const CalcFunctionRecord& record = CalcFunctionTable[mid];
        int32_t cmp = 0;
        for (int32_t i = 0; i < record.nameLength; ++i) {
            const int32_t c = static_cast<unsigned char>(AsciiToLower(text[i]));
            const int32_t n = static_cast<unsigned char>(record.name[i]);
            if (c != n) {
                cmp = c - n;
                break;
            }
        }
        if (cmp == 0 && IsAlnum(text[record.nameLength])) {
            cmp = 1;
        }
        if (cmp == 0) {
            return &record;
        }
        if (cmp < 0) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return nullptr;
}

bool IsComparisonOperator(int32_t token) {
    switch (token) {
        case kCalcEqual:
        case kCalcNotEqual:
        case kCalcLess:
        case kCalcLessEqual:
        case kCalcGreater:
        case kCalcGreaterEqual:
            return true;
        default:
            return false;
    }
}

bool ComparisonHolds(int32_t token, int32_t order) {
    switch (token) {
        case kCalcEqual:
            return order == 0;
        case kCalcNotEqual:
            return order != 0;
        case kCalcLess:
            return order < 0;
        case kCalcLessEqual:
            return order <= 0;
        case kCalcGreater:
            return order > 0;
        default:
            return order >= 0;
    }
}

int32_t OrderOf(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool EqualNoCase(const char* a, const char* b, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (ToUpper(a[i]) != ToUpper(b[i])) {
            return false;
        }
    }
    return true;
}

// Whether `needle` occurs within `text`, ignoring the case of ASCII letters.
bool ContainsNoCase(const char* text, int32_t textLength, const char* needle,
                    int32_t needleLength) {
    for (int32_t i = 0; i + needleLength <= textLength; ++i) {
        if (EqualNoCase(text + i, needle, needleLength)) {
            return true;
        }
    }
    return false;
}

// "%.*g" with 15 digits, independent of the process's numeric locale.
std::string FormatSignificant(double value) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

// "%0*.0f" of an integral value at the given width (the sign counts), locale-independent.
std::string FormatPadded(double integral, int32_t width) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, integral, std::chars_format::fixed, 0);
    std::string digits(text, result.ptr);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) {
        digits.erase(0, 1);
    }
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
        const int precision = std::atoi(precisionText.GetString());
        if (precision >= 0 && precision <= 15) {
            precision_ = precision;
        }
    }
}

TCalcEvaluator::~TCalcEvaluator() = default;

// ---- Literal marking ---------------------------------------------------------------------------

void TCalcEvaluator::MarkLiterals(CText& expression) {
    enum class State { kPlain, kTag, kVariable, kBrackets, kQuoted };
    const char* text = expression.IsEmpty() ? "" : expression.GetString();
    std::string out;
    out.reserve(2 * expression.GetCharCount() + 1);

    State state = State::kPlain, returnState = State::kPlain;
    int32_t segments = 0, tagDepth = 0, bracketDepth = 0, quoteDepth = 0;
    char lastQuote = 0;
    bool toggle = false, escapePending = false, justClosed = false;
    auto emit = [&](char c) {
        out += c;
        justClosed = false;
    };
    auto emitClose = [&] {
        out += kSegmentMarker;
        justClosed = true;
    };
    auto enterQuoted = [&](char quote, State back) {
        quoteDepth = 1;
        lastQuote = quote;
        toggle = false;
        returnState = back;
        state = State::kQuoted;
    };
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };

    for (size_t i = 0; text[i] != '\0'; ++i) {
        const char c = text[i];
        // A character that ends a variable reference is read again in the plain state.
        bool again = true;
        while (again) {
            again = false;
            switch (state) {
                case State::kPlain:
                    if (isQuote(c)) {
                        ++segments;
                        emit(kSegmentMarker);
                        enterQuoted(c, State::kPlain);
                    } else if ((c == '<' && text[i + 1] == '@') ||
                               (c == '<' && text[i + 1] == '/' && text[i + 2] == '@') ||
                               (c == '@' && text[i + 1] == '@')) {
                        ++segments;
                        // A tag right after a closed segment continues it, so a value and the
                        // tags around it stay one operand.
                        if (justClosed) {
                            out.pop_back();
                        } else {
                            emit(kSegmentMarker);
                        }
                        if (c == '@') {
                            state = State::kVariable;
                            emit('@');
                            emit('@');
                            i += 1;
                        } else {
                            tagDepth = 1;
                            state = State::kTag;
                            const size_t n = text[i + 1] == '/' ? 3 : 2;
                            for (size_t k = 0; k < n; ++k) {
                                emit(text[i + k]);
                            }
                            i += n - 1;
                        }
                    } else {
                        emit(c);
                    }
                    break;
                case State::kTag:
                    if (isQuote(c)) {
                        enterQuoted(c, State::kTag);
                        emit(c);
                    } else if (c == '<') {
                        ++tagDepth;
                        emit(c);
                    } else if (c == '>') {
                        emit(c);
                        if (--tagDepth == 0) {
                            emitClose();
                            state = State::kPlain;
                        }
                    } else {
                        emit(c);
                    }
                    break;
                case State::kVariable:
                    if (isQuote(c)) {
                        emitClose();
                        emit(kSegmentMarker);
                        enterQuoted(c, State::kPlain);
                    } else if (c == '[') {
                        emit(c);
                        bracketDepth = 1;
                        state = State::kBrackets;
                    } else if (IsAlnum(c) || c == '_' || c == '$') {
                        emit(c);
                    } else {
                        emitClose();
                        state = State::kPlain;
                        again = true;
                    }
                    break;
                case State::kBrackets:
                    if (isQuote(c)) {
                        enterQuoted(c, State::kBrackets);
                        emit(c);
                    } else if (c == '[') {
                        ++bracketDepth;
                        emit(c);
                    } else if (c == ']') {
                        emit(c);
                        if (--bracketDepth == 0) {
                            emitClose();
                            state = State::kPlain;
                        }
                    } else {
                        emit(c);
                    }
                    break;
                case State::kQuoted:
                    if (escapePending) {
                        escapePending = false;
                        emit(c == '"'    ? kEscapedQuote
                             : c == '\'' ? kEscapedApostrophe
                             : c == '\\' ? kEscapedBackslash
                                         : c);
                    } else if (c == '\\' && quoteDepth == 1) {
                        escapePending = true;
                    } else if (isQuote(c)) {
                        toggle = toggle != (c == lastQuote);
                        lastQuote = c;
                        quoteDepth += toggle ? -1 : 1;
                        if (quoteDepth == 0) {
                            toggle = false;
                            lastQuote = 0;
                            state = returnState;
                            if (returnState == State::kPlain) {
                                emitClose();
                            } else {
                                emit(c);
                            }
                        } else {
                            emit(c);
                        }
                    } else {
                        emit(c);
                    }
                    break;
            }
        }
    }
    if (state == State::kVariable) {
        emitClose();
    }
    // The whole expression was one literal: it stands for itself.
    if (segments == 1 && out.size() >= 2 && out.front() == kSegmentMarker &&
        out.back() == kSegmentMarker) {
        out = out.substr(1, out.size() - 2);
    }
    expression.AssignString(out.c_str());
}

// ---- Evaluation --------------------------------------------------------------------------------

void TCalcEvaluator::Reset(char* text) {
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
    buffer_.assign(expression.IsEmpty() ? "" : expression.GetString());
    Reset(buffer_.data());
    if (expression.IsEmpty()) {
        FormatResult(0, expression);
        return 0;
    }
    std::fill(std::begin(registers_), std::end(registers_), 0.0);
    registers_['E' - 'A'] = 2.718281828459045;
    registers_['G' - 'A'] = 0.381966011250105;
    registers_['L' - 'A'] = 0.434294481903252;
    registers_['P' - 'A'] = 3.141592653589793;
    registers_['Q' - 'A'] = 1.414213562373095;

    const double value = StatementList();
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
    const char* end = std::strchr(start, ';');
    const int32_t length = end != nullptr ? int32_t(end - start) : int32_t(std::strlen(start));
    const char* format = (error_ >= 0 && error_ < kCalcErrorCount) ? CalcErrorMessages[error_]
                                                                   : CalcErrorMessages[0];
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
    if (precision_ < 0 || !std::isfinite(value)) {
        text = FormatSignificant(value);
    } else {
        double scaled = value;
        if (value != 0) {
            scaled = value * std::pow(10.0, precision_);
            scaled = std::trunc(scaled > 0 ? scaled + 0.5 : scaled - 0.5);
        }
        if (!std::isfinite(scaled)) {
            text = FormatSignificant(value);
        } else {
            text = FormatPadded(scaled, precision_ + 1);
            if (precision_ > 0) {
                text.insert(text.size() - size_t(precision_), 1, '.');
            }
        }
    }
    if (decimal_ != '.') {
        std::replace(text.begin(), text.end(), '.', decimal_);
    }
    out.AssignString(text.c_str());
}

int32_t TCalcEvaluator::Fail(int32_t code) {
    error_ = code;
    token_ = kCalcErrorToken;
    return token_;
}

// ---- Arrays ------------------------------------------------------------------------------------

void TCalcEvaluator::SetCurrentArray(std::unique_ptr<CalcVariable> array) {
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
    for (auto it = arrays_.begin(); it != arrays_.end(); ++it) {
        if (it->get() == array) {
            arrays_.erase(it);
            return;
        }
    }
}

void TCalcEvaluator::ReleaseAllArrays() {
    currentArray_ = nullptr;
    savedArrays_.clear();
    pinnedArrays_.clear();
    arrays_.clear();
}

// ---- Tokens ------------------------------------------------------------------------------------

int32_t TCalcEvaluator::NextToken() {
    if (pushedBack_) {
        pushedBack_ = false;
        return token_;
    }
    while (IsSpace(*position_)) {
        ++position_;
    }
    char* p = position_;
    tokenText_ = p;
    tokenLength_ = 1;
    auto take = [&](int32_t token, int32_t length) {
        position_ = p + length;
        tokenLength_ = length;
        token_ = token;
        return token;
    };
    switch (*p) {
        case '\0':
            tokenLength_ = 0;
            token_ = kCalcEnd;
            return token_;
        case kSegmentMarker:
            return ReadLiteral();
        case '!':
            return p[1] == '=' ? take(kCalcNotEqual, 2) : take(kCalcNot, 1);
        case '%':
            return take(kCalcModulo, 1);
        case '&':
            if (p[1] == '&') {
                return take(kCalcAnd, 2);
            }
            position_ = p + 1;
            return Fail(10);
        case '|':
            if (p[1] == '|') {
                return take(kCalcOr, 2);
            }
            position_ = p + 1;
            return Fail(10);
        case '(':
            return take(kCalcOpenParen, 1);
        case ')':
            return take(kCalcCloseParen, 1);
        case '*':
            return take(kCalcMultiply, 1);
        case '+':
            return take(kCalcPlus, 1);
        case '-':
            return take(kCalcMinus, 1);
        case '/':
            return take(kCalcDivide, 1);
        case ':':
            return p[1] == '=' ? take(kCalcAssign, 2) : take(kCalcColon, 1);
        case ';':
            return take(kCalcSemicolon, 1);
        case '<':
            if (p[1] == '@' && p[2] == '_') {
                return ReadArrayReference();
            }
            return p[1] == '=' ? take(kCalcLessEqual, 2) : take(kCalcLess, 1);
        case '>':
            return p[1] == '=' ? take(kCalcGreaterEqual, 2) : take(kCalcGreater, 1);
        case '=':
            return take(kCalcEqual, 1);
        case '?':
            return take(kCalcQuestion, 1);
        case '^':
            return take(kCalcPower, 1);
        case '{':
            return take(kCalcOpenBrace, 1);
        case '}':
            return take(kCalcCloseBrace, 1);
        default:
            return ReadWord();
    }
}

int32_t TCalcEvaluator::ReadWord() {
    char* p = position_;
    if (p[0] == '<' && p[1] == '@' && p[2] == '_') {
        return ReadArrayReference();
    }
    const char* end = p;
    const double value = ParseNumber(p, &end);
    if (end > p) {
        number_ = value;
        tokenText_ = p;
        tokenLength_ = int32_t(end - p);
        position_ = const_cast<char*>(end);
        token_ = kCalcNumber;
        return token_;
    }
    if (IsAlpha(*p) && !IsAlnum(p[1])) {
        const int32_t index = ToUpper(*p) - 'A';
        number_ = registers_[index];
        tokenText_ = p;
        tokenLength_ = index;
        position_ = p + 1;
        token_ = kCalcRegister;
        return token_;
    }
    if (const CalcFunctionRecord* record = FindFunction(p)) {
        char* after = p + record->nameLength;
        tokenText_ = p;
        tokenLength_ = record->nameLength;
        switch (record->kind) {
            case kCalcUnaryFunction:
            case kCalcListFunction:
                currentFunction_ = record;
                position_ = after;
                token_ = kCalcFunction;
                return token_;
            case kCalcKeyword:
                position_ = after;
                token_ = record->code;
                return token_;
            case kCalcConstant:
                number_ = record->constant;
                position_ = after;
                token_ = kCalcNumber;
                return token_;
            default:
                if (*after == '(') {
                    return ReadSpecialForm(*record, p);
                }
                break;  // a special-form name alone is an ordinary word
        }
    }
    const auto c = static_cast<unsigned char>(*p);
    if (!IsAlnum(*p) && c < 128 && c != '_') {
        position_ = p + 1;
        return Fail(1);
    }
    char* q = p;
    while (IsAlnum(*q) || *q == '_' || static_cast<unsigned char>(*q) >= 128) {
        ++q;
    }
    if (*q == '*') {
        ++q;
    }
    tokenText_ = p;
    tokenLength_ = int32_t(q - p);
    position_ = q;
    token_ = kCalcText;
    return token_;
}

int32_t TCalcEvaluator::ReadSpecialForm(const CalcFunctionRecord& record, char* start) {
    char* q = start + record.nameLength + 1;  // after "("
    double value = 0;
    if (record.code == 16) {  // len
        if (*q == kSegmentMarker) {
            char* close = std::strchr(q + 1, kSegmentMarker);
            if (close == nullptr || close[1] != ')') {
                position_ = q + std::strlen(q);
                return Fail(8);
            }
            value = double(close - (q + 1));
            q = close + 2;
        } else {
            char* close = std::strchr(q, ')');
            if (close == nullptr) {
                position_ = q + std::strlen(q);
                return Fail(8);
            }
            value = double(close - q);
            q = close + 1;
        }
    } else {  // num: binary, octal after a leading 0, hexadecimal after 0x
        if (*q == kSegmentMarker) {
            ++q;
        }
        uint32_t bits = 0;
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
            q += 2;
            for (;; ++q) {
                const char c = *q;
                const int digit = IsDigit(c)               ? c - '0'
                                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                           : -1;
                if (digit < 0) {
                    break;
                }
                bits = bits * 16 + uint32_t(digit);
            }
        } else {
            const uint32_t base = q[0] == '0' ? 8 : 2;
            for (; IsDigit(*q) && uint32_t(*q - '0') < base; ++q) {
                bits = bits * base + uint32_t(*q - '0');
            }
        }
        if (IsAlnum(*q)) {
            position_ = q;
            return Fail(12);
        }
        if (*q == ')') {
            q += 1;
        } else if (*q == kSegmentMarker && q[1] == ')') {
            q += 2;
        } else {
            position_ = q;
            return Fail(8);
        }
        value = double(static_cast<int32_t>(bits));
    }
    number_ = value;
    tokenText_ = start;
    tokenLength_ = int32_t(q - start);
    position_ = q;
    token_ = kCalcNumber;
    return token_;
}

int32_t TCalcEvaluator::ReadLiteral() {
    char* start = position_ + 1;
    if (start[0] == '<' && start[1] == '@' && start[2] == '_') {
        position_ = start;
        if (ReadArrayReference() == kCalcErrorToken) {
            return token_;
        }
        if (*position_ != kSegmentMarker) {
            return Fail(11);
        }
        ++position_;
        return token_;
    }
    const char* end = start;
    const double value = ParseNumber(start, &end);
    if (*end == kSegmentMarker) {
        number_ = value;
        tokenText_ = start;
        tokenLength_ = int32_t(end - start);
        position_ = const_cast<char*>(end) + 1;
        token_ = kCalcNumber;
        return token_;
    }
    char* q = start;
    for (; *q != '\0' && *q != kSegmentMarker; ++q) {
        if (*q == kEscapedApostrophe) {
            *q = '\'';
        } else if (*q == kEscapedQuote) {
            *q = '"';
        } else if (*q == kEscapedBackslash) {
            *q = '\\';
        }
    }
    if (*q == '\0') {
        position_ = q;
        return Fail(20);
    }
    tokenText_ = start;
    tokenLength_ = int32_t(q - start);
    position_ = q + 1;
    token_ = kCalcText;
    return token_;
}

int32_t TCalcEvaluator::ReadArrayReference() {
    char* p = position_;
    char* close = std::strchr(p, '>');
    if (close == nullptr) {
        position_ = p + std::strlen(p);
        return Fail(13);
    }
    position_ = close + 1;
    if (request_ == nullptr) {
        return Fail(13);
    }
    CText reference;
    reference.AssignBytes(p, uint32_t(close + 1 - p));
    std::unique_ptr<CalcVariable> variable = request_->GetObjectByReference(reference);
    if (variable == nullptr || variable->GetKind() != 2) {
        return Fail(13);
    }
    number_ = double(variable->GetRowCount());
    SetCurrentArray(std::move(variable));
    tokenText_ = p;
    tokenLength_ = int32_t(close + 1 - p);
    token_ = kCalcArrayRef;
    return token_;
}

double TCalcEvaluator::ParseNumber(const char* start, const char** end) const {
    const char* p = start;
    if (end != nullptr) {
        *end = start;
    }
    while (IsSpace(*p)) {
        ++p;
    }
    const size_t currencyLength = currency_.size();
    bool currencySeen = false;
    if (currencyLength > 0 && std::strncmp(p, currency_.c_str(), currencyLength) == 0) {
        p += currencyLength;
        currencySeen = true;
        while (IsSpace(*p)) {
            ++p;
        }
    }
    double sign = 1;
    if (*p == '-') {
        sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    bool digitSeen = false;
    double value = 0;
    for (;; ++p) {
        if (IsDigit(*p)) {
            value = value * 10 + (*p - '0');
            digitSeen = true;
        } else if (thousands_ == '\0' || *p != thousands_) {
            break;
        }
    }
    if (*p == decimal_) {
        ++p;
        double scale = 10;
        for (; IsDigit(*p); ++p) {
            value += (*p - '0') / scale;
            scale *= 10;
            digitSeen = true;
        }
    }
    value *= sign;
    if ((*p == 'E' || *p == 'e') && p != start) {
        ++p;
        int32_t exponentSign = 1;
        if (*p == '-') {
            exponentSign = -1;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        int32_t exponent = 0;
        for (; IsDigit(*p); ++p) {
            if (exponent < 100000) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        value *= std::pow(10.0, exponentSign * exponent);
    }
    // "1," keeps its comma: it separates arguments rather than thousands.
    if (p > start && p[-1] == ',' && thousands_ == ',') {
        --p;
    }
    while (IsSpace(*p)) {
        ++p;
    }
    if (!currencySeen && digitSeen && currencyLength > 0 &&
        std::strncmp(p, currency_.c_str(), currencyLength) == 0) {
        p += currencyLength;
    }
    if (digitSeen && end != nullptr) {
        *end = p;
    }
    return value;
}

bool TCalcEvaluator::ReadsWhollyAsNumber(const char* data, uint32_t length, double& value) const {
    if (data == nullptr || length == 0) {
        return false;
    }
    char cell[kCellNumberChars + 1];
    const uint32_t n = std::min(length, kCellNumberChars);
    std::memcpy(cell, data, n);
    cell[n] = '\0';
    if (std::strlen(cell) != n) {
        return false;  // a NUL inside the cell
    }
    const char* end = cell;
    value = ParseNumber(cell, &end);
    return end == cell + n;
}

double TCalcEvaluator::CellNumber(const char* data, uint32_t length) const {
    char cell[kCellNumberChars + 1];
    const uint32_t n = std::min(length, kCellNumberChars);
    std::memcpy(cell, data, n);
    cell[n] = '\0';
    return ParseNumber(cell, nullptr);
}

// ---- Grammar -----------------------------------------------------------------------------------

double TCalcEvaluator::StatementList() {
    if (NextToken() == kCalcEnd) {
        return 0;
    }
    pushedBack_ = true;
    double value = Statement();
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (token == kCalcEnd) {
            break;
        }
        if (token != kCalcSemicolon) {
            if (error_ == 0) {
                error_ = 7;
            }
            break;
        }
        char* afterSemicolon = position_;
        if (NextToken() == kCalcEnd) {
            break;
        }
        pushedBack_ = true;
        errorPosition_ = afterSemicolon;
        value = Statement();
    }
    return value;
}

double TCalcEvaluator::Statement() {
    const int32_t token = NextToken();
    if (token == kCalcRegister) {
        const int32_t index = tokenLength_;
        char* p = position_;
        while (IsSpace(*p)) {
            ++p;
        }
        if (p[0] == ':' && p[1] == '=') {
            position_ = p + 2;
            const double value = Statement();
            if (error_ == 0) {
                registers_[index] = value;
            }
            return value;
        }
        if (p[0] == ':') {
            error_ = 10;
            return 0;
        }
    } else if (token == kCalcArrayRef) {
        char* p = position_;
        while (IsSpace(*p)) {
            ++p;
        }
        if (AsciiCompareNoCaseN(p, "foreach", 7) == 0) {
            position_ = p + 7;
            return Foreach();
        }
    }
    pushedBack_ = true;
    return Logical();
}

double TCalcEvaluator::Foreach() {
    if (NextToken() != kCalcOpenBrace) {
        error_ = 17;
        return 0;
    }
    // The loop walks its own array even when its body reads other arrays.
    CalcVariable* array = currentArray_;
    if (array == nullptr) {
        error_ = 13;
        return 0;
    }
    pinnedArrays_.push_back(array);
    char* bodyStart = position_;
    char* bodyEnd = nullptr;
    const double savedX = registers_['X' - 'A'];
    const double savedI = registers_['I' - 'A'];
    const double savedJ = registers_['J' - 'A'];
    double value = 0;
    const uint32_t rows = array->GetRowCount();
    const uint32_t columns = array->GetColumnCount();
    for (uint32_t row = 1; row <= rows && error_ == 0; ++row) {
        for (uint32_t column = 1; column <= columns && error_ == 0; ++column) {
            const char* data = array->GetElementData(row, column);
            if (data == nullptr) {
                continue;
            }
            position_ = bodyStart;
            pushedBack_ = false;
            registers_['X' - 'A'] = CellNumber(data, array->GetElementLength(row, column));
            registers_['I' - 'A'] = row;
            registers_['J' - 'A'] = column;
            for (;;) {
                const int32_t token = NextToken();
                if (token == kCalcCloseBrace || error_ != 0) {
                    break;
                }
                if (token == kCalcSemicolon) {
                    continue;
                }
                if (token == kCalcEnd) {
                    error_ = 18;
                    break;
                }
                pushedBack_ = true;
                value = Statement();
                if (error_ != 0) {
                    break;
                }
            }
            bodyEnd = position_;
        }
    }
    registers_['X' - 'A'] = savedX;
    registers_['I' - 'A'] = savedI;
    registers_['J' - 'A'] = savedJ;
    pinnedArrays_.pop_back();
    if (error_ == 0) {
        pushedBack_ = false;
        // A loop that never ran its body still moves past it.
        if (bodyEnd != nullptr) {
            position_ = bodyEnd;
        } else if (!SkipBody(bodyStart)) {
            error_ = 18;
        }
    }
    ReleaseIfUnused(array);
    return value;
}

bool TCalcEvaluator::SkipBody(char* bodyStart) {
    int32_t depth = 1;
    for (char* p = bodyStart; *p != '\0'; ++p) {
        if (*p == kSegmentMarker) {
            char* close = std::strchr(p + 1, kSegmentMarker);
            if (close == nullptr) {
                return false;
            }
            p = close;
        } else if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            position_ = p + 1;
            return true;
        }
    }
    return false;
}

double TCalcEvaluator::Logical() {
    double value = Comparison();
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (token != kCalcAnd && token != kCalcOr) {
            pushedBack_ = true;
            break;
        }
        const double right = Comparison();
        if (error_ != 0) {
            break;
        }
        value = token == kCalcAnd ? (value != 0 && right != 0) : (value != 0 || right != 0);
    }
    return error_ == 0 ? value : 0;
}

double TCalcEvaluator::Comparison() {
    bool applied = false;
    double value = TextComparison(applied);
    if (error_ != 0) {
        return 0;
    }
    if (applied) {
        return value;
    }
    value = Additive();
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (IsComparisonOperator(token)) {
            const double right = Additive();
            if (error_ != 0) {
                break;
            }
            value = ComparisonHolds(token, OrderOf(value, right)) ? 1 : 0;
        } else if (token == kCalcQuestion) {
            const double first = Additive();
            if (error_ != 0) {
                break;
            }
            if (NextToken() != kCalcColon) {
                error_ = 10;
                break;
            }
            const double second = Additive();
            if (error_ != 0) {
                break;
            }
            value = value != 0 ? first : second;
        } else {
            pushedBack_ = true;
            break;
        }
    }
    return error_ == 0 ? value : 0;
}

double TCalcEvaluator::TextComparison(bool& applied) {
    applied = false;
    char* const savedPosition = position_;
    char* const savedErrorPosition = errorPosition_;
    const bool savedPushedBack = pushedBack_;
    const int32_t savedToken = token_;
    const double savedNumber = number_;
    const char* const savedText = tokenText_;
    const int32_t savedLength = tokenLength_;
    const CalcFunctionRecord* const savedFunction = currentFunction_;
    savedArrays_.push_back(currentArray_);

    auto capture = [this](int32_t token) {
        return TokenInfo{token, tokenText_, tokenLength_, number_};
    };
    auto finish = [&](double value) {
        applied = true;
        CalcVariable* saved = savedArrays_.back();
        savedArrays_.pop_back();
        ReleaseIfUnused(saved);
        return value;
    };
    auto isValue = [](const TokenInfo& t) {
        return t.token == kCalcNumber || t.token == kCalcText;
    };

    const TokenInfo a = capture(NextToken());
    const TokenInfo op = capture(error_ == 0 ? NextToken() : kCalcErrorToken);
    if (error_ == 0) {
        if (a.token == kCalcArrayRef && op.token == kCalcContains) {
            CalcVariable* array = currentArray_;
            const TokenInfo b = capture(NextToken());
            if (error_ != 0) {
                return finish(0);
            }
            if (!isValue(b)) {
                error_ = 16;
                return finish(0);
            }
            return finish(ArraySearch(array, b));
        }
        if (op.token == kCalcBeginsWith || op.token == kCalcEndsWith) {
            const TokenInfo b = capture(NextToken());
            if (error_ != 0) {
                return finish(0);
            }
            if (a.token == kCalcArrayRef || b.token == kCalcArrayRef) {
                error_ = 14;
                return finish(0);
            }
            if (!isValue(a) || !isValue(b)) {
                error_ = 6;
                return finish(0);
            }
            if (b.length > a.length) {
                return finish(0);
            }
            const char* at = op.token == kCalcBeginsWith ? a.text : a.text + a.length - b.length;
            return finish(EqualNoCase(at, b.text, b.length) ? 1 : 0);
        }
        const bool aIsNumber = a.token == kCalcNumber && a.length > 0;
        const bool aIsText = a.token == kCalcText || (a.token == kCalcNumber && a.length == 0);
        if (aIsNumber && IsComparisonOperator(op.token)) {
            const TokenInfo b = capture(NextToken());
            if (b.token == kCalcNumber && b.length > 0) {
                if (NextToken() == kCalcEnd) {
                    pushedBack_ = true;
                    return finish(ComparisonHolds(op.token, OrderOf(a.number, b.number)) ? 1 : 0);
                }
            } else if (isValue(b)) {
                const int32_t order = CompareWildcard(a.text, a.length, b.text, b.length);
                return finish(ComparisonHolds(op.token, order) ? 1 : 0);
            }
        } else if (aIsNumber && op.token == kCalcContains) {
            const TokenInfo b = capture(NextToken());
            if (isValue(b)) {
                return finish(ContainsNoCase(a.text, a.length, b.text, b.length) ? 1 : 0);
            }
        } else if (aIsText) {
            if (IsComparisonOperator(op.token) || op.token == kCalcContains) {
                const TokenInfo b = capture(NextToken());
                if (error_ != 0) {
                    return finish(0);
                }
                if (!isValue(b)) {
                    error_ = 6;
                    return finish(0);
                }
                if (op.token == kCalcContains) {
                    return finish(ContainsNoCase(a.text, a.length, b.text, b.length) ? 1 : 0);
                }
                const int32_t order = CompareWildcard(a.text, a.length, b.text, b.length);
                return finish(ComparisonHolds(op.token, order) ? 1 : 0);
            }
            if (a.token == kCalcText) {
                error_ = op.token == kCalcOpenParen ? 4 : 5;
                return finish(0);
            }
        }
    }

    // Not a text comparison: put everything back and let the arithmetic read it.
    CalcVariable* obtained = currentArray_;
    currentArray_ = savedArrays_.back();
    savedArrays_.pop_back();
    ReleaseIfUnused(obtained);
    position_ = savedPosition;
    errorPosition_ = savedErrorPosition;
    pushedBack_ = savedPushedBack;
    token_ = savedToken;
    number_ = savedNumber;
    tokenText_ = savedText;
    tokenLength_ = savedLength;
    currentFunction_ = savedFunction;
    return 0;
}

double TCalcEvaluator::ArraySearch(const CalcVariable* array, const TokenInfo& needle) {
    const uint32_t rows = array->GetRowCount();
    const uint32_t columns = array->GetColumnCount();
    for (uint32_t row = 1; row <= rows; ++row) {
        for (uint32_t column = 1; column <= columns; ++column) {
            const char* data = array->GetElementData(row, column);
            const uint32_t length = data != nullptr ? array->GetElementLength(row, column) : 0;
            if (needle.token == kCalcNumber) {
                double value;
                if (ReadsWhollyAsNumber(data, length, value) && value == needle.number) {
                    return 1;
                }
            } else if (CompareWildcard(data != nullptr ? data : "", int32_t(length), needle.text,
                                       needle.length) == 0) {
                return 1;
            }
        }
    }
    return 0;
}

double TCalcEvaluator::Additive() {
    double value = Term();
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (token != kCalcPlus && token != kCalcMinus) {
            pushedBack_ = true;
            break;
        }
        const double right = Term();
        if (error_ != 0) {
            break;
        }
        value = token == kCalcPlus ? value + right : value - right;
    }
    return error_ == 0 ? value : 0;
}

double TCalcEvaluator::Term() {
    double value = Operand();
    if (error_ == 2) {
        error_ = 21;
    }
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (token != kCalcMultiply && token != kCalcDivide && token != kCalcModulo &&
            token != kCalcPower) {
            pushedBack_ = true;
            break;
        }
        const double right = Operand();
        if (error_ == 2) {
            error_ = 21;
        }
        if (error_ != 0) {
            break;
        }
        switch (token) {
            case kCalcMultiply:
                value *= right;
                break;
            case kCalcDivide:
                if (right == 0) {
                    error_ = 22;
                } else {
                    value /= right;
                }
                break;
            case kCalcModulo: {
                const int32_t left = TruncateToInt32(value);
                const int32_t divisor = TruncateToInt32(right);
                if (divisor == 0) {
                    error_ = 22;
                } else {
                    // -1 divides everything; INT32_MIN % -1 would trap.
                    value = divisor == -1 ? 0 : left % divisor;
                }
                break;
            }
            default:
                if (value < 0 && right != std::floor(right)) {
                    error_ = 24;
                } else {
                    value = std::pow(value, right);
                }
                break;
        }
    }
    return error_ == 0 ? value : 0;
}

double TCalcEvaluator::Operand() {
    switch (NextToken()) {
        case kCalcNumber:
        case kCalcArrayRef:
            return number_;
        case kCalcRegister:
            return registers_[tokenLength_];
        case kCalcMinus:
            return -Operand();
        case kCalcPlus:
            return Operand();
        case kCalcNot:
            return Operand() == 0 ? 1 : 0;
        case kCalcOpenParen: {
            const double value = Statement();
            if (error_ != 0) {
                return 0;
            }
            if (NextToken() != kCalcCloseParen) {
                error_ = 8;
                return 0;
            }
            return value;
        }
        case kCalcFunction:
            return CallFunction();
        case kCalcEnd:
            error_ = 21;
            return 0;
        case kCalcCloseParen:
            error_ = 15;
            return 0;
        case kCalcText:
            error_ = 9;
            return 0;
        case kCalcErrorToken:
            return 0;
        default:
            error_ = 2;
            return 0;
    }
}

double TCalcEvaluator::CallFunction() {
    const CalcFunctionRecord* record = currentFunction_;
    if (NextToken() != kCalcOpenParen) {
        // A function name alone is 0.
        pushedBack_ = true;
        return 0;
    }
    if (record->kind == kCalcUnaryFunction) {
        const double argument = Additive();
        if (error_ == 0 && (argument < record->lowerBound || argument > record->upperBound)) {
            error_ = 23;
        }
        if (NextToken() != kCalcCloseParen) {
            error_ = 19;
        }
        return error_ == 0 ? record->unary(argument) : 0;
    }

    std::vector<double> values;
    for (;;) {
        const int32_t token = NextToken();
        if (token == kCalcCloseParen || error_ != 0) {
            break;
        }
        if (token == kCalcArrayRef) {
            const CalcVariable* array = currentArray_;
            const uint32_t rows = array->GetRowCount();
            const uint32_t columns = array->GetColumnCount();
            for (uint32_t row = 1; row <= rows; ++row) {
                for (uint32_t column = 1; column <= columns; ++column) {
                    double cell;
                    if (ReadsWhollyAsNumber(array->GetElementData(row, column),
                                            array->GetElementLength(row, column), cell)) {
                        values.push_back(cell);
                    }
                }
            }
            continue;
        }
        pushedBack_ = true;
        const double value = Additive();
        if (error_ != 0) {
            break;
        }
        values.push_back(value);
    }
    if (error_ == 21) {
        error_ = 8;
    }
    if (error_ != 0) {
        return 0;
    }
    if (values.empty()) {
        error_ = 3;
        return 0;
    }
    return record->list(values.data(), int32_t(values.size()));
}

// ---- Other questions ---------------------------------------------------------------------------

bool TCalcEvaluator::IsNumber(const CText& text) {
    if (text.IsEmpty()) {
        return false;
    }
    std::string copy(text.GetString());
    Reset(copy.data());
    int32_t token = NextToken();
    if (token == kCalcMinus || token == kCalcPlus) {
        token = NextToken();
    }
    const bool number = token == kCalcNumber && NextToken() == kCalcEnd;
    ReleaseAllArrays();
    position_ = errorPosition_ = nullptr;
    return number;
}

int32_t TCalcEvaluator::CompareValues(const CText& a, const CText& b) {
    error_ = 0;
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
    if (endA == ta + a.GetCharCount() && endB == tb + b.GetCharCount()) {
        return OrderOf(va, vb);
    }
    return CompareWildcard(ta, int32_t(a.GetCharCount()), tb, int32_t(b.GetCharCount()));
}

int32_t TCalcEvaluator::CompareWildcard(const char* a, int32_t aLength, const char* b,
                                        int32_t bLength) {
    const int32_t n = std::min(aLength, bLength);
    for (int32_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(ToUpper(a[i]));
        const auto cb = static_cast<unsigned char>(ToUpper(b[i]));
        if (ca != cb) {
            if ((i == aLength - 1 && a[i] == '*') || (i == bLength - 1 && b[i] == '*')) {
                return 0;
            }
            return ca < cb ? -1 : 1;
        }
    }
    if (aLength == bLength) {
        return 0;
    }
    if (aLength > bLength) {
        return a[n] == '*' ? 0 : 1;
    }
    return b[n] == '*' ? 0 : -1;
}

// ---- Row keys ----------------------------------------------------------------------------------

int32_t TCalcRowKey::CompareKey(const TCalcSortKey& key, const TCalcRowKey& other) const {
    const char* a = array_->GetElementData(row_, key.column);
    const char* b = other.array_->GetElementData(other.row_, key.column);
    const uint32_t aLength = a != nullptr ? array_->GetElementLength(row_, key.column) : 0;
    const uint32_t bLength =
        b != nullptr ? other.array_->GetElementLength(other.row_, key.column) : 0;
    if (key.kind == 3) {
        CText ta, tb;
        ta.AssignBytes(a, aLength);
        tb.AssignBytes(b, bLength);
        return evaluator_->CompareValues(ta, tb);
    }
    const uint32_t n = std::min(aLength, bLength);
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (key.kind == 2) {
            ca = static_cast<unsigned char>(ToUpper(char(ca)));
            cb = static_cast<unsigned char>(ToUpper(char(cb)));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

bool TCalcRowKey::IsLess(const TCalcRowKey& other) const {
    if (array_ == other.array_ && row_ == other.row_) {
        return false;
    }
    for (int32_t i = 0; i < keyCount_; ++i) {
        const int32_t order = CompareKey(keys_[i], other);
        if (order != 0) {
            return keys_[i].direction == 0 ? order < 0 : order > 0;
        }
    }
    return false;
}

bool TCalcRowKey::IsEqual(const TCalcRowKey& other) const {
    if (array_ == other.array_ && row_ == other.row_) {
        return true;
    }
    for (int32_t i = 0; i < keyCount_; ++i) {
        if (CompareKey(keys_[i], other) != 0) {
            return false;
        }
    }
    return true;
}
