#pragma once
// The calculation evaluator of the server language: expressions of numbers, registers A to Z,
// text comparisons, array loops and a fixed table of functions, computed in doubles and written
// back into the expression's text. Also answers whether a text is a number, how two values
// order, and orders array rows for the array handlers.
//
// An evaluator lives on its owner's stack and is used by one thread; the function and error
// tables are constants shared by all threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text.h"

// What the evaluator reads of a variable that an array reference names.
class CalcVariable {
public:
    virtual ~CalcVariable() = default;
    // 1 scalar, 2 array.
    virtual int32_t GetKind() const = 0;
    virtual uint32_t GetRowCount() const = 0;
    virtual uint32_t GetColumnCount() const = 0;
    // Bytes of the cell at a 1-based row and column (row 0 holds the headings); null outside
    // the table or for a cell without data.
    virtual const char* GetElementData(uint32_t row, uint32_t column) const = 0;
    virtual uint32_t GetElementLength(uint32_t row, uint32_t column) const = 0;
};

// The request services the evaluator uses; the request context implements them.
class CalcRequest {
public:
    virtual ~CalcRequest() = default;
    // The variable that an array-reference tag ("<@_...>") names, handed to the caller, or null.
    virtual std::unique_ptr<CalcVariable> GetObjectByReference(const CText& reference) = 0;
    // Adds a server error with an optional detail text to the request.
    virtual void ReportError(int16_t number, const char* text) = 0;
};

// Server error under which a failed evaluation is reported ("Error during expression
// evaluation.").
constexpr int16_t kCalcEvaluationError = -18;

// Token codes; the function table stores some of them.
enum CalcToken : int32_t {
    kCalcAnd = 0,
    kCalcArrayRef = 1,
    kCalcAssign = 2,
    kCalcBeginsWith = 3,
    kCalcCloseBrace = 4,
    kCalcOpenBrace = 5,
    kCalcColon = 6,
    kCalcDivide = 7,
    kCalcEnd = 8,
    kCalcEndsWith = 9,
    kCalcEqual = 10,
    kCalcErrorToken = 11,
    kCalcFunction = 12,
    kCalcGreater = 13,
    kCalcGreaterEqual = 14,
    kCalcContains = 15,
    kCalcLess = 17,
    kCalcLessEqual = 18,
    kCalcForeach = 19,
    kCalcMinus = 20,
    kCalcModulo = 21,
    kCalcMultiply = 22,
    kCalcRegister = 23,
    kCalcNot = 24,
    kCalcNotEqual = 25,
    kCalcNumber = 26,
    kCalcOr = 27,
    kCalcCloseParen = 28,
    kCalcOpenParen = 29,
    kCalcPlus = 30,
    kCalcPower = 31,
    kCalcQuestion = 32,
    kCalcSemicolon = 33,
    kCalcText = 34,
};

// Kinds of function-table records.
enum CalcFunctionKind : int32_t {
    kCalcUnaryFunction = 0,
    kCalcListFunction = 1,
    kCalcSpecialForm = 3,
    kCalcKeyword = 4,
    kCalcConstant = 5,
};

struct CalcFunctionRecord {
    const char* name;  // lower case
    int32_t nameLength;
    double (*unary)(double);                 // kind 0
    double (*list)(const double*, int32_t);  // kind 1
    int32_t code;                            // kind 3: id; kind 4: token code
    double constant;                         // kind 5
    int32_t kind;
    double lowerBound;  // argument range of a kind 0 function
    double upperBound;
};

// Sorted by name in ASCII order; searched by binary search.
constexpr int32_t kCalcFunctionCount = 31;
extern const CalcFunctionRecord CalcFunctionTable[kCalcFunctionCount];

// Message formats by error code; each "%-.*s" receives the statement's length and text.
constexpr int32_t kCalcErrorCount = 25;
extern const char* const CalcErrorMessages[kCalcErrorCount];

class TCalcEvaluator {
public:
    // Decimal and thousands characters are the first characters of their texts (defaults '.'
    // and none); the currency text may stand before or after a number.
    TCalcEvaluator(CalcRequest* request, const CText& decimalText, const CText& currencyText,
                   const CText& thousandsText);
    // With a precision text read by atoi: 0 to 15 decimals of the result, else none.
    TCalcEvaluator(CalcRequest* request, const CText& precisionText, const CText& decimalText,
                   const CText& currencyText, const CText& thousandsText);
    ~TCalcEvaluator();
    TCalcEvaluator(const TCalcEvaluator&) = delete;
    TCalcEvaluator& operator=(const TCalcEvaluator&) = delete;

    // Rewrites an expression so that its quoted strings, meta tags and @@ references become
    // literal segments that survive meta-tag expansion as one operand each. Run it before the
    // expression's tags are expanded.
    static void MarkLiterals(CText& expression);

    // Evaluates a marked and expanded expression and replaces it by the formatted result; on an
    // error the text becomes "0", the error is reported to the request and its code returned.
    int32_t Evaluate(CText& expression);

    // True when the text is, as the tokenizer reads it, a number with an optional sign.
    bool IsNumber(const CText& text);
    // -1, 0 or 1: as numbers when both texts read wholly as numbers, else as texts with
    // wildcards. Clears the error.
    int32_t CompareValues(const CText& a, const CText& b);

    int32_t GetError() const { return error_; }
    // The message of the last failed evaluation (empty after a success).
    const std::string& GetErrorMessage() const { return message_; }

    // Compares counted texts ignoring the case of a-z; a '*' as the last character of either
    // text matches the rest of the other.
    static int32_t CompareWildcard(const char* a, int32_t aLength, const char* b, int32_t bLength);
    // True when the whole cell reads as one number by the calculator's rules (blanks, the
    // currency text before or after, sign, thousands separators, decimal part, exponent).
    bool ReadsWhollyAsNumber(const char* data, uint32_t length, double& value) const;

private:
    struct TokenInfo {
        int32_t token;
        const char* text;
        int32_t length;
        double number;
    };

    void Reset(char* text);
    int32_t NextToken();
    int32_t ReadWord();
    int32_t ReadLiteral();
    int32_t ReadArrayReference();
    int32_t ReadSpecialForm(const CalcFunctionRecord& record, char* start);
    int32_t Fail(int32_t code);
    double ParseNumber(const char* start, const char** end) const;
    double CellNumber(const char* data, uint32_t length) const;

    double StatementList();
    double Statement();
    double Foreach();
    bool SkipBody(char* bodyStart);
    double Logical();
    double Comparison();
    double TextComparison(bool& applied);
    double ArraySearch(const CalcVariable* array, const TokenInfo& needle);
    double Additive();
    double Term();
    double Operand();
    double CallFunction();

    void FormatResult(double value, CText& out) const;
    void ReportFailure(CText& expression);

    void SetCurrentArray(std::unique_ptr<CalcVariable> array);
    void ReleaseIfUnused(CalcVariable* array);
    void ReleaseAllArrays();

    double registers_[26] = {};
    int32_t error_ = 0;
    char* position_ = nullptr;
    char* errorPosition_ = nullptr;
    bool pushedBack_ = false;
    int32_t token_ = 0;
    double number_ = 0;
    const char* tokenText_ = nullptr;
    int32_t tokenLength_ = 0;  // the register index for a register token
    const CalcFunctionRecord* currentFunction_ = nullptr;
    // Arrays obtained from the request, owned here; current, saved (one per running look-ahead)
    // and pinned (one per running foreach loop) point into this pool.
    std::vector<std::unique_ptr<CalcVariable>> arrays_;
    CalcVariable* currentArray_ = nullptr;
    std::vector<CalcVariable*> savedArrays_;
    std::vector<CalcVariable*> pinnedArrays_;
    int32_t precision_ = -1;
    char thousands_ = '\0';
    char decimal_ = '.';
    std::string currency_;
    CalcRequest* request_ = nullptr;
    std::string buffer_;
    std::string message_;
};

// One key of a row ordering: column, direction (0 ascending, 1 descending) and comparison kind
// (1 bytes, 2 text ignoring case, 3 value).
struct TCalcSortKey {
    uint32_t column;
    int32_t direction;
    int32_t kind;
};

// A row of an array under a list of sort keys, for sorting and removing duplicate rows.
class TCalcRowKey {
public:
    TCalcRowKey(const CalcVariable* array, uint32_t row, int32_t keyCount, const TCalcSortKey* keys,
                TCalcEvaluator* evaluator)
        : array_(array), row_(row), keyCount_(keyCount), keys_(keys), evaluator_(evaluator) {}

    bool IsLess(const TCalcRowKey& other) const;
    bool IsEqual(const TCalcRowKey& other) const;

private:
    int32_t CompareKey(const TCalcSortKey& key, const TCalcRowKey& other) const;

    const CalcVariable* array_;
    uint32_t row_;
    int32_t keyCount_;
    const TCalcSortKey* keys_;
    TCalcEvaluator* evaluator_;
};
