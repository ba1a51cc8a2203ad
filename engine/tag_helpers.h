#pragma once
// What the tag handlers share: reading attributes, the bounds on what one tag may make from
// numbers a page gives, the FORMAT attribute, dates for the date tags, reading the action's
// result set, the loop counter, row comparisons and the column rewriting of the array tags,
// handing an array back as a tag's result, the assignment trace and the check of a SCOPE text.
//
// Everything here runs on the request's thread, with the request it is given.

#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/text.h"

class Array;
class CTagIterator;
class TCalcEvaluator;
class TQueryThread;
class Variable;
struct TLoopRecord;

// --- Bounds on what a page's numbers may make ---

// The most cells and bytes one tag may create from counts a page gives (array dimensions,
// repetitions). Past them the tag reports -1 and makes nothing.
constexpr uint64_t kMaxTagCells = 4u * 1024u * 1024u;
constexpr uint64_t kMaxTagBytes = 64u * 1024u * 1024u;

// True when rows x columns cells stay within kMaxTagCells.
bool TagCellsAllowed(uint64_t rows, uint64_t columns);

// Reads the leading decimal integer of a text as strtol does (blanks, a sign, digits), clamped
// to the 64-bit range; 0 when the text holds no digits. Never overflows.
int64_t ReadTextInteger(const CText& text);
// The same over bytes that need not end in a NUL (a NUL ends the number there too).
int64_t ReadBytesInteger(const char* p, const char* end);
// The same clamped to 32 bits.
int32_t ReadTextInt32(const CText& text);

// True when the text is the word, ASCII case ignored (an empty text is no word).
bool EqualsWord(const CText& text, const char* word);

// --- Attributes ---

// Reads the attribute (by name, or at its position when position > 0) unquoted, and expands it.
// `display` asks the expansion for display text. False, and out empty, when it is absent.
bool ReadExpandedAttribute(CTagIterator* tags, TQueryThread* request, const char* name,
                           int32_t position, CText* out, bool display);

// The one check of a SCOPE text that the tags make before they reach a scope: a text that names
// no scope and none of the request's own keys (a custom scope, or another user's "USR@..." key)
// is reachable only while custom scopes are switched on; otherwise -25 is reported with the scope
// text and the answer is false. An empty scope is fine.
bool CheckTagScope(TQueryThread* request, const CText& scope, const CText& name);

// --- FORMAT ---

// Reformats the text in place by a value-formatter specification ("num:", "datetime:", ...).
// Without an input format a "datetime:" format finds one: the request's date, time and
// timestamp formats, else a canonical rewrite of what the recognisers read. Failures leave the
// text and, above logging level 0, trace a warning naming the tag ("DATEDIFF", ...). True when
// the text was reformatted.
bool ApplyFormatAttribute(const CText* inputFormat, TQueryThread* request, CText* text,
                          const CText* format, const char* tagName);
// A FORMAT for a date or time result written in `inputFormat`: a format without a kind prefix
// is taken as "datetime:".
bool ApplyDateTimeFormat(const CText* format, const CText* inputFormat, TQueryThread* request,
                         CText* text, const char* tagName);

// --- Dates ---

// Converts a local broken-down time to Greenwich time with the zone rules of its own year; only
// a time that mktime cannot take is converted with the rules of the same day in 1970 and moved
// back to its year. False when the conversion fails.
bool LocalTimeToGmt(struct tm* out, const struct tm* in);

// --- The action's result set ---

// One cell of the local "resultSet" as text. False for row or column 0; -11 ("resultSet") is
// reported when there is no such array.
bool GetResultSetCell(CText* out, uint32_t row, uint32_t column, TQueryThread* request);

// --- Loops ---

// The counter of a counting loop over one frame: the frame's current row runs from start to
// stop by step.
struct LoopCounter {
    TLoopRecord* frame = nullptr;
    int32_t start = 0;
    int32_t stop = 0;
    int32_t step = 0;
    int32_t direction = 2;  // 0 up, 1 down, 2 no pass

    void Init(TLoopRecord* loopFrame, int32_t first, int32_t last, int32_t increment);
    // Whether the frame's current row is still inside the loop (and its array, when it has one).
    bool InRange() const;
    // Moves the frame's current row by the step, without passing the 32-bit range.
    void Advance();
};

// --- Tokens ---

// The tokens of the text between runs of delimiter bytes, as strtok finds them (no empty
// tokens), without strtok's position shared between threads.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delimiters);

// --- Rows of arrays ---

// The kinds of a sort key.
constexpr int32_t kCompareAlpha = 1;
constexpr int32_t kCompareDict = 2;
constexpr int32_t kCompareNum = 3;

struct RowKey {
    uint32_t column = 1;
    bool descending = false;
    int32_t type = kCompareAlpha;
};

// One row of an array compared under a key list; the keys and calculator are shared by the rows
// of one sort.
struct RowReference {
    const Array* array = nullptr;
    uint32_t row = 0;
    const std::vector<RowKey>* keys = nullptr;
    TCalcEvaluator* calculator = nullptr;  // for kCompareNum: the sort tags' NUM order

    // Nonzero when this row sorts before the other (the first unequal key decides).
    int32_t RowLess(const RowReference& other) const;
    // Nonzero when every key compares equal.
    int32_t RowEqual(const RowReference& other) const;
};

bool RowLessPredicate(const RowReference& a, const RowReference& b);
bool RowEqualPredicate(const RowReference& a, const RowReference& b);

// The NUM order of the sort tags, one consistent order for any mix of cells: empty cells first,
// then numbers by value, then other texts with a-z read as A-Z.
constexpr uint32_t kNumCellEmpty = 0;
constexpr uint32_t kNumCellNumber = 1;
constexpr uint32_t kNumCellText = 2;
// The cell's place in that order; a number's value goes to *value.
uint32_t ClassifyNumCell(const char* data, uint32_t length, const TCalcEvaluator& calculator,
                         double* value);

// kCompareNum when the first, last and middle cells of the column are numbers, else
// kCompareDict.
int32_t SampleColumnType(const Array& array, uint32_t column, TCalcEvaluator& calculator);

// Rewrites each "#n" and "#name" of the expression as "@@variable[row + 1,n]". False, and the
// expression unchanged, when a named column does not exist.
bool RewriteColumnReferences(CText* expression, const Array& array, uint32_t rowIndex,
                             const CText& variableName);

// --- Arrays as tag results ---

// Files the array in the request's local scope under a new temporary name and makes the output
// its value reference; with the display flag set, the output becomes the array's display form
// and the HTML flag is cleared. False (nothing stored) when the store refuses it.
bool ReturnArrayResult(TQueryThread* request, CTagIterator* tags, Array* array, CText* output,
                       bool* htmlEncode, int32_t* displayText);
// The output as the value reference of a variable filed in the request's local scope; with the
// display flag set, the variable's display form instead, and the HTML flag cleared.
void ShowLocalVariable(TQueryThread* request, CTagIterator* tags, const Variable& variable,
                       CText* output, bool* htmlEncode, int32_t* displayText);
// A new array of the dimensions for a result, or null (after reporting -1) when the dimensions
// pass the tag limits or cannot be had.
std::unique_ptr<Array> MakeResultArray(TQueryThread* request, uint64_t rows, uint64_t columns);

// Runs a tag's work with an empty output; memory running out reports -1. When the work fails
// (or runs out of memory) the output is emptied and the tag stays in the text.
// (A template on the request too: TQueryThread is only declared here.)
template <typename Request, typename Body>
bool GuardedTag(CText* output, Request* request, Body body) {
    output->Clear();
    try {
        if (body()) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
    }
    output->Clear();
    return false;
}

// --- Assignment trace ---

// At logging level 3 and above: the trace entry of "scope$name" holds the value's short form
// (arrays "[Array:RxC]", documents, objects) or the value text.
void RecordAssignmentTrace(const CText& scope, const CText& name, const CText& value,
                           TQueryThread* request);
// The entry of the key (scope name, "$", name) set to the text, at logging level 3 and above.
void SetAssignmentTrace(TQueryThread* request, const CText& scope, const CText& name,
                        const char* text);
