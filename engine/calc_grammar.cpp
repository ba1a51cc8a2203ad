// TCalcEvaluator: the grammar, from statement lists down to operands and function calls.

#include "engine/calc_evaluator.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/internal/calc_shared.h"
#include "foundation/ascii_compare.h"

using calc_internal::IsSpace;
using calc_internal::kSegmentMarker;
using calc_internal::OrderOf;
using calc_internal::TruncateToInt32;

namespace {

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

// Turns an order of -1, 0 or 1 into the truth of an operator. The default case stands for
// greater-or-equal, so callers check the token with IsComparisonOperator first.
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

// Whether `needle` occurs within `text`, ignoring the case of ASCII letters.
bool ContainsNoCase(const char* text, int32_t textLength, const char* needle,
                    int32_t needleLength) {
    // A needle longer than the text fails the condition at once, and the result is false.
    for (int32_t i = 0; i + needleLength <= textLength; ++i) {
        if (AsciiCompareBytesNoCase(text + i, needle, size_t(needleLength)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Grammar -----------------------------------------------------------------------------------

double TCalcEvaluator::StatementList() {
    // A text without any token has the value 0 and is no error.
    if (NextToken() == kCalcEnd) {
        return 0;
    }
    // The grammar looks one token ahead. Setting pushedBack_ makes the next NextToken return the
    // same token again, here for Statement.
    pushedBack_ = true;
    double value = Statement();
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (token == kCalcEnd) {
            break;
        }
        // After a statement only a semicolon or the end may follow. An error already set by the
        // tokenizer is kept; otherwise code 7 is set.
        if (token != kCalcSemicolon) {
            if (error_ == 0) {
                error_ = 7;
            }
            break;
        }
        // Remembered before the next token is read, so that a failure in the coming statement is
        // quoted from its own start and not from the beginning of the list.
        char* afterSemicolon = position_;
        // A semicolon at the very end is allowed and keeps the value of the statement before it,
        // so 1;2; gives 2.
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
        // Kept in a local, because reading the right side overwrites tokenLength_.
        const int32_t index = tokenLength_;
        // Peeks at raw characters without moving position_, so a register that is not being
        // assigned can be pushed back and read again as an operand.
        char* p = position_;
        while (IsSpace(*p)) {
            ++p;
        }
        if (p[0] == ':' && p[1] == '=') {
            position_ = p + 2;
            // The right side is a full statement, so assignments chain from the right: A:=B:=3
            // first stores 3 in B, then the returned 3 in A.
            const double value = Statement();
            // A failed right side leaves the register as it was.
            if (error_ == 0) {
                registers_[index] = value;
            }
            return value;
        }
        // A single colon directly after a register that opens a statement is a malformed operator.
        // The middle part of a question-mark choice is read by Additive, so its colon doesn't come
        // through here.
        if (p[0] == ':') {
            error_ = 10;
            return 0;
        }
    } else if (token == kCalcArrayRef) {
        char* p = position_;
        while (IsSpace(*p)) {
            ++p;
        }
        // Only an array reference followed by this word starts a loop. In other cases the
        // reference is pushed back and read as part of an expression.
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
    // Pinning keeps the array alive while the loop walks it. Without it, another array reference
    // in the body would make SetCurrentArray free this one.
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
            // Cells without data are skipped; the body doesn't run for them.
            if (data == nullptr) {
                continue;
            }
            // The body is read again from its text for each cell, so the position goes back to its
            // start and a pushed-back token from before is dropped.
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
            // Just behind the closing brace when the body ended normally; evaluation goes on from
            // here after the last cell.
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
    // The pin is gone by now, so the array is freed here if the body has made another one current
    // and nothing else holds it.
    ReleaseIfUnused(array);
    return value;
}

// Finds the end of a body by characters alone, without evaluating it, so mistakes inside an unrun
// body go unreported. Depth starts at 1 because Foreach has already consumed the opening brace;
// nested braces raise and lower it.
bool TCalcEvaluator::SkipBody(char* bodyStart) {
    int32_t depth = 1;
    for (char* p = bodyStart; *p != '\0'; ++p) {
        // Literal segments are jumped over whole, so braces inside quoted text don't count.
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

// Applies and/or strictly from left to right with equal rank: 1 or 1 and 0 is (1 or 1) and 0,
// which is 0. The right side is evaluated even when the left already decides, so an error there
// fails the expression.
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
    // The text forms are tried first, because Operand rejects a text token with error 9. When
    // nothing applies, the look-ahead has restored the position and the arithmetic reads the same
    // tokens again.
    double value = TextComparison(applied);
    if (error_ != 0) {
        return 0;
    }
    if (applied) {
        return value;
    }
    value = Additive();
    // Comparisons chain from the left on their 0 or 1 results: 3 > 2 > 1 becomes 1 > 1, which is
    // 0.
    while (error_ == 0) {
        const int32_t token = NextToken();
        if (IsComparisonOperator(token)) {
            const double right = Additive();
            if (error_ != 0) {
                break;
            }
            value = ComparisonHolds(token, OrderOf(value, right)) ? 1 : 0;
        } else if (token == kCalcQuestion) {
            // Both alternatives are evaluated before one is chosen, so a division by zero in the
            // unused one still fails the expression.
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
    // The whole token state is saved, since several tokens may be read before it is clear that
    // this is no text comparison.
    char* const savedPosition = position_;
    char* const savedErrorPosition = errorPosition_;
    const bool savedPushedBack = pushedBack_;
    const int32_t savedToken = token_;
    const double savedNumber = number_;
    const char* const savedText = tokenText_;
    const int32_t savedLength = tokenLength_;
    const CalcFunctionRecord* const savedFunction = currentFunction_;
    // Listing the current array as saved keeps ReleaseIfUnused from freeing it when the look-ahead
    // reads another array reference.
    savedArrays_.push_back(currentArray_);

    auto capture = [this](int32_t token) {
        return TokenInfo{token, tokenText_, tokenLength_, number_};
    };
    // Ends a look-ahead that did apply: the consumed tokens stay consumed, and only the hold on
    // the saved array is given up. It also serves the error exits, where Comparison checks error_
    // before it looks at applied.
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

    // Each token is copied at once, because the next NextToken overwrites the shared token
    // members.
    const TokenInfo a = capture(NextToken());
    const TokenInfo op = capture(error_ == 0 ? NextToken() : kCalcErrorToken);
    if (error_ == 0) {
        if (a.token == kCalcArrayRef && op.token == kCalcContains) {
            // Taken before the needle is read. A second array reference would replace the current
            // array, but it is refused with error 16 before this pointer is used.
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
            // Has to come before the pointer arithmetic: a longer ending would place the start in
            // front of the text.
            if (b.length > a.length) {
                return finish(0);
            }
            // For endswith the comparison starts at the last b.length characters: with lengths 10
            // and 3 it begins at offset 7.
            const char* at = op.token == kCalcBeginsWith ? a.text : a.text + a.length - b.length;
            return finish(AsciiCompareBytesNoCase(at, b.text, size_t(b.length)) == 0 ? 1 : 0);
        }
        // A number token of length 0 takes the text path below, not the numeric one.
        const bool aIsNumber = a.token == kCalcNumber && a.length > 0;
        const bool aIsText = a.token == kCalcText || (a.token == kCalcNumber && a.length == 0);
        if (aIsNumber && IsComparisonOperator(op.token)) {
            const TokenInfo b = capture(NextToken());
            if (b.token == kCalcNumber && b.length > 0) {
                // Two plain numbers are settled here only if nothing follows. In 1 < 2 + 3 a plus
                // comes after the 2, so the state is restored and the arithmetic compares 1 with
                // 5.
                if (NextToken() == kCalcEnd) {
                    pushedBack_ = true;
                    return finish(ComparisonHolds(op.token, OrderOf(a.number, b.number)) ? 1 : 0);
                }
            } else if (isValue(b)) {
                // A number against a text is compared by its characters, with the wildcard rules,
                // not by its value.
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
            // A text can't begin an arithmetic expression. A parenthesis after it is reported as a
            // nonexistent function, anything else as a missing comparison operator.
            if (a.token == kCalcText) {
                error_ = op.token == kCalcOpenParen ? 4 : 5;
                return finish(0);
            }
        }
    }

    // Not a text comparison: put everything back and let the arithmetic read it.
    CalcVariable* obtained = currentArray_;
    // The earlier array becomes current again before the one read meanwhile is released. If both
    // are the same, ReleaseIfUnused sees it as current and keeps it.
    currentArray_ = savedArrays_.back();
    savedArrays_.pop_back();
    ReleaseIfUnused(obtained);
    // error_ is not put back with the rest, so an error the tokenizer met during the look-ahead
    // still stops Comparison.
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

// Returns 1 at the first matching cell, row by row from row 1, so headings aren't searched. A
// number needle matches by value and only in cells that read wholly as numbers. A text needle
// follows the wildcard rules, with a cell without data taken as empty text.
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

// Works from left to right, so 10 - 3 - 2 is 7 - 2 = 5. The first token that is neither plus nor
// minus is pushed back for the caller.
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
        // Power has the same rank as the other three operators, and all are applied from the left:
        // 2*3^2 is 6^2 = 36.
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
                // Both sides are cut to whole numbers first, so 7.9 modulo 3.9 is 7 % 3 = 1, and a
                // divisor of 0.5 becomes 0 and is a division by zero. The result takes the sign of
                // the left side.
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
                // pow would return NaN for a negative base with a fractional exponent, so that is
                // reported as error 24. Whole exponents are fine with a negative base.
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
            // For a register token tokenLength_ holds the index, 0 for A to 25 for Z.
            return registers_[tokenLength_];
        case kCalcMinus:
            // Signs and not apply to the next operand alone and so bind tighter than any operator:
            // -2^2 is (-2)^2 = 4, and not 1 = 0 is (not 1) = 0, which is 1.
            return -Operand();
        case kCalcPlus:
            return Operand();
        case kCalcNot:
            return Operand() == 0 ? 1 : 0;
        case kCalcOpenParen: {
            // Parentheses hold a full statement, so comparisons, and/or and even assignments can
            // be used as operands.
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
        // The tokenizer has already set the error code, so it is left alone.
        case kCalcErrorToken:
            return 0;
        default:
            error_ = 2;
            return 0;
    }
}

double TCalcEvaluator::CallFunction() {
    // Kept in a local, because a function call inside the arguments changes currentFunction_.
    const CalcFunctionRecord* record = currentFunction_;
    if (NextToken() != kCalcOpenParen) {
        // A function name alone is 0.
        pushedBack_ = true;
        return 0;
    }
    if (record->kind == kCalcUnaryFunction) {
        // The argument is read as arithmetic only; a comparison needs parentheses of its own.
        const double argument = Additive();
        if (error_ == 0 && (argument < record->lowerBound || argument > record->upperBound)) {
            error_ = 23;
        }
        // Anything but a closing parenthesis gives error 19, which also replaces a code set while
        // reading the argument.
        if (NextToken() != kCalcCloseParen) {
            error_ = 19;
        }
        return error_ == 0 ? record->unary(argument) : 0;
    }

    // From here on the record is used through its list pointer, which is null for kinds other than
    // list functions; only unary and list records may arrive as function tokens.
    std::vector<double> values;
    for (;;) {
        const int32_t token = NextToken();
        if (token == kCalcCloseParen || error_ != 0) {
            break;
        }
        // An array contributes each cell that reads wholly as a number, and others are left out:
        // for cells 4, n/a and 6 the mean is 10 / 2 = 5.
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
        // No separator token is looked for between arguments; each one extends as far as Additive
        // can read. A sign therefore continues the argument before it: max(3 -5) has the single
        // argument -2.
        pushedBack_ = true;
        const double value = Additive();
        if (error_ != 0) {
            break;
        }
        values.push_back(value);
    }
    // When the text ends inside the list, Operand reports a missing operand; here that means the
    // closing parenthesis is missing, so sum(1 2 gives code 8.
    if (error_ == 21) {
        error_ = 8;
    }
    if (error_ != 0) {
        return 0;
    }
    // Reached by empty parentheses and also by arrays without a numeric cell. It keeps the list
    // functions from running on no values, where the mean would divide by zero.
    if (values.empty()) {
        error_ = 3;
        return 0;
    }
    return record->list(values.data(), int32_t(values.size()));
}
