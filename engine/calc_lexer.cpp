// TCalcEvaluator: marking the literals of an expression and reading its tokens.

#include "engine/calc_evaluator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hex_digits.h"
#include "engine/internal/calc_shared.h"
#include "foundation/ascii_compare.h"

using calc_internal::IsAlnum;
using calc_internal::IsAlpha;
using calc_internal::IsDigit;
using calc_internal::IsSpace;
using calc_internal::kSegmentMarker;
using calc_internal::ToUpper;

namespace {

// Turns expression text into calculator tokens in two stages. MarkLiterals first puts a marker
// character around quoted text, tags and @@ variables, so that operators inside them are not taken
// for operators; it has to run first, because a bare quote reaching NextToken ends in error 1.
// NextToken then moves position_ forward one token per call and leaves the result in token_,
// tokenText_, tokenLength_ and number_, handing marked segments to ReadLiteral and words or
// numbers to ReadWord. ParseNumber serves both of these and also the array cell helpers, so one
// set of separators and currency applies throughout.
constexpr char kEscapedApostrophe = '\x02';
constexpr char kEscapedQuote = '\x03';
constexpr char kEscapedBackslash = '\x04';

// Array cells are read into a buffer of this many characters when only their number is wanted.
constexpr uint32_t kCellNumberChars = 20;

// The record whose name the text begins with (ignoring ASCII case) and that is not followed by
// a letter or digit; a name followed by one compares lower, so "log10" is found beside "log".
const CalcFunctionRecord* FindFunction(const char* text) {
    // A binary search, so CalcFunctionTable must stay sorted by name without regard to case, with
    // a name placed before longer names that begin with it. The character after the name is looked
    // at only once the name itself has matched, which keeps that read inside the text.
    int32_t low = 0, high = kCalcFunctionCount - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        const CalcFunctionRecord& record = CalcFunctionTable[mid];
        int32_t cmp = AsciiCompareBytesNoCase(text, record.name, size_t(record.nameLength));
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

}  // namespace

// ---- Literal marking ---------------------------------------------------------------------------

void TCalcEvaluator::MarkLiterals(CText& expression) {
    // One state per kind of text being copied. Only kPlain looks for the start of a segment; the
    // other states copy characters through until their own end condition, so an operator or a tag
    // opening inside them has no effect on the segments.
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
    // The state to return to also decides what happens to the outer quotes. Coming from kPlain
    // they are replaced by segment markers; inside a tag or brackets they are part of that text,
    // so the caller and the closing branch copy them.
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
                            // Removing the closing marker just written reopens the previous
                            // segment. With M for the marker, "a"<@b> first gives MaM, then Ma,
                            // and ends as Ma<@b>M. Any other character copied in between clears
                            // justClosed, so "a" + <@b> stays two segments.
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
                            // The loop's own ++i steps over the last character of the opening.
                            i += n - 1;
                        }
                    } else {
                        emit(c);
                    }
                    break;
                case State::kTag:
                    if (isQuote(c)) {
                        // A quoted part of a tag is handled by kQuoted, so a > inside it neither
                        // lowers tagDepth nor ends the tag.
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
                        // The character is not part of the name, so it has not been copied yet.
                        // Reading it again in kPlain lets it act as an operator or open a tag,
                        // which then joins the segment just closed: @@a<@b> becomes one segment.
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
                    // The backslash itself is dropped. An escaped quote or backslash is stored as
                    // a one-byte placeholder, which ReadLiteral turns back into the real
                    // character; any other escaped character is copied as it is. Backslashes in
                    // nested quotes, at depth 2 or more, are ordinary text.
                    if (escapePending) {
                        escapePending = false;
                        emit(c == '"'    ? kEscapedQuote
                             : c == '\'' ? kEscapedApostrophe
                             : c == '\\' ? kEscapedBackslash
                                         : c);
                    } else if (c == '\\' && quoteDepth == 1) {
                        escapePending = true;
                    } else if (isQuote(c)) {
                        // toggle is the direction of nesting: false opens a level, true closes
                        // one, and meeting the same quote character twice running reverses it. In
                        // "a'b'c" the first ' differs from ", so depth goes to 2; the second '
                        // repeats, so toggle turns true and depth falls to 1; the final " differs,
                        // toggle stays true and depth reaches 0.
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
    // A variable name has no closing character of its own, so one that runs to the end of the
    // expression is closed here.
    if (state == State::kVariable) {
        emitClose();
    }
    // The whole expression was one literal: it stands for itself.
    if (segments == 1 && out.size() >= 2 && out.front() == kSegmentMarker &&
        out.back() == kSegmentMarker) {
        // The segment count matters because "a"+"b" also begins and ends with a marker, yet its
        // outer markers belong to two different literals and must stay.
        out = out.substr(1, out.size() - 2);
    }
    expression.AssignString(out.c_str());
}

// ---- Tokens ------------------------------------------------------------------------------------

int32_t TCalcEvaluator::NextToken() {
    // A pushed-back token is handed out again without scanning; number_, tokenText_ and the other
    // fields are taken to hold still what they held for it.
    if (pushedBack_) {
        pushedBack_ = false;
        return token_;
    }
    while (IsSpace(*position_)) {
        ++position_;
    }
    char* p = position_;
    // The token text is a pointer into the expression buffer, not a copy, and has no terminator of
    // its own, so it is read together with tokenLength_ and lasts only as long as the buffer.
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
            // position_ stays on the terminator, so further calls keep returning kCalcEnd.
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
            // Tested before the comparisons, since an array reference starts with the same
            // character as "less than".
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

// Tries the readings in a fixed order: number, single-letter register, table name, plain word. An
// operator sign never arrives here as the first character, because NextToken takes + and - itself;
// in 3-2 the number ends before the minus.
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
        // For a register tokenLength_ carries the register index instead of a text length: c or C
        // gives 2. number_ already holds the register's current value.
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
                // For keywords the table's code is itself the token value, so it has to agree with
                // the token constants.
                token_ = record->code;
                return token_;
            case kCalcConstant:
                number_ = record->constant;
                position_ = after;
                token_ = kCalcNumber;
                return token_;
            default:
                // The parenthesis must follow the name directly; with a space between, the name is
                // read as a plain word.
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
    // One asterisk touching the word belongs to it: ab* is a single text token of length 3, while
    // in ab * the asterisk is left to become kCalcMultiply.
    if (*q == '*') {
        ++q;
    }
    tokenText_ = p;
    tokenLength_ = int32_t(q - p);
    position_ = q;
    token_ = kCalcText;
    return token_;
}

// Reads the name, the parentheses and the argument as one number token. The argument is taken as
// raw characters and is not evaluated as an expression. The caller has already checked for the
// opening parenthesis.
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
            // Counts the bytes between the markers, so len("abc") is 3; an escaped quote is still
            // a one-byte placeholder at this point and counts as one.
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
        // The digits gather in 32 unsigned bits, higher bits falling off, and are then read as
        // signed: 0x1F gives 31, 017 gives 15, 101 gives 5 and 0xFFFFFFFF gives -1. With no digits
        // at all the result is 0.
        uint32_t bits = 0;
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
            q += 2;
            for (;; ++q) {
                const int digit = HexValue(static_cast<unsigned char>(*q));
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
        // A letter or digit left over does not belong to the chosen base: in num(12) the base is
        // 2, reading stops at the 2, and this is error 12.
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

// Expects position_ on the opening marker and tries the segment as an array reference, then as a
// number, then as text. Each successful reading leaves position_ just past the closing marker.
int32_t TCalcEvaluator::ReadLiteral() {
    char* start = position_ + 1;
    if (start[0] == '<' && start[1] == '@' && start[2] == '_') {
        position_ = start;
        if (ReadArrayReference() == kCalcErrorToken) {
            return token_;
        }
        // The reference must fill the whole segment; text or another tag joined to it gives error
        // 11.
        if (*position_ != kSegmentMarker) {
            return Fail(11);
        }
        ++position_;
        return token_;
    }
    const char* end = start;
    const double value = ParseNumber(start, &end);
    // A number counts only if parsing stops exactly at the closing marker, so "12" is a number and
    // "12a" is text. An empty segment also passes, as end is still at start, and yields 0 with
    // length 0.
    if (*end == kSegmentMarker) {
        number_ = value;
        tokenText_ = start;
        tokenLength_ = int32_t(end - start);
        position_ = const_cast<char*>(end) + 1;
        token_ = kCalcNumber;
        return token_;
    }
    char* q = start;
    // Placeholders are restored in the expression buffer itself. Each swap is one byte for one
    // byte, so no position or length shifts, and reading the same literal a second time gives the
    // same text.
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

// The reference runs from position_ to the first > and is passed on with both its brackets. A
// missing >, no request, an unknown name or a variable whose kind is not 2 all give error 13.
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
    // The row count has to be fetched before the move on the next line, which leaves variable
    // null.
    number_ = double(variable->GetRowCount());
    SetCurrentArray(std::move(variable));
    tokenText_ = p;
    tokenLength_ = int32_t(close + 1 - p);
    token_ = kCalcArrayRef;
    return token_;
}

// Skips blanks, then reads an optional currency, sign, digits, fraction and exponent. The end
// pointer moves off start only if a digit was seen, which is how callers tell a number from other
// text; without digits the result is normally 0. Trailing blanks are consumed too, so they count
// in the token length.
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
    // Separators are skipped wherever they stand and group sizes are not checked: with a comma as
    // separator, 1,234 gives 1234. The test for an unset separator is essential, because '\0'
    // would otherwise match the terminator and the loop would run past the text.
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
            // Further digits are still consumed but no longer added, which keeps exponent below a
            // million and clear of integer overflow: 1e1234567 uses 123456 and becomes infinity.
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
    // The currency may stand before or after the number but is accepted only once, and after it
    // only if there were digits.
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
    // An empty cell must be refused here: with no characters, end would equal the end of the cell
    // and it would pass as a number.
    if (data == nullptr || length == 0) {
        return false;
    }
    char cell[kCellNumberChars + 1];
    // Cells longer than the buffer are judged by their first kCellNumberChars characters. The copy
    // also supplies the terminator ParseNumber relies on, which the cell data need not have.
    const uint32_t n = std::min(length, kCellNumberChars);
    std::memcpy(cell, data, n);
    cell[n] = '\0';
    if (std::strlen(cell) != n) {
        return false;  // a NUL inside the cell
    }
    const char* end = cell;
    // value is written even when the answer turns out to be false, so callers should use it only
    // after true.
    value = ParseNumber(cell, &end);
    return end == cell + n;
}

// The lenient counterpart of ReadsWhollyAsNumber: whatever follows the leading number is ignored,
// so 12abc gives 12 and abc gives 0.
double TCalcEvaluator::CellNumber(const char* data, uint32_t length) const {
    char cell[kCellNumberChars + 1];
    const uint32_t n = std::min(length, kCellNumberChars);
    std::memcpy(cell, data, n);
    cell[n] = '\0';
    return ParseNumber(cell, nullptr);
}
