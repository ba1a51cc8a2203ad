/*
 * Gives the tag handlers their common steps, working on the request passed in and keeping no state
 * between calls. Text from a page is read as attributes and numbers, with integers clamped and
 * array dimensions bounded before an array is made. Results leave through the FORMAT conversion,
 * or as an array stored in the local scope and shown by reference or in display form. Row ordering
 * and row equality go through one cell comparison, so the two agree. Failures come back as false,
 * in places after a reported error number or a logged warning.
 */
#include "engine/tag_helpers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "engine/calc_evaluator.h"
#include "engine/date_recognisers.h"
#include "engine/date_time.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_iterator.h"
#include "engine/value_formatter.h"
#include "engine/variable.h"

namespace {

bool StartsWithNoCase(const CText& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.GetCharCount() >= n && AsciiCompareNoCaseN(text.GetString(), prefix, n) == 0;
}

// The caller's rest brings its own punctuation, since nothing is put between it and the tag name:
// "DATEDIFF" and ": input text not valid" join directly.
void Warn(TQueryThread* request, const char* tagName, const std::string& rest) {
    if (request->GetLoggingLevel() <= 0) {
        return;
    }
    std::string line = "[Warning] ";
    line += tagName;
    line += rest;
    request->WriteDebugLine(CText(line.c_str()));
}

// Whether the whole text reads against the strftime-style format.
bool ParsesWhole(const CText& text, const CText& format) {
    if (format.IsEmpty()) {
        return false;
    }
    struct tm tm = {};
    const char* end = ParseDateTimeText(TextOrEmpty(text), format.GetString(), tm);
    // The parse must end at the text's NUL. A date format that reads only the front of a timestamp
    // is turned down here, which leaves the timestamp format its turn.
    return end != nullptr && *end == '\0';
}

}  // namespace

// --- Bounds ---

bool TagCellsAllowed(uint64_t rows, uint64_t columns) {
    if (rows == 0 || columns == 0) {
        return true;
    }
    // Each count is held to the limit before the two are multiplied, so the product stays within
    // 2^44 and cannot wrap 64 bits. 2048 x 2048 is exactly the 4194304 allowed; 2049 x 2048 is
    // refused.
    return rows <= kMaxTagCells && columns <= kMaxTagCells && rows * columns <= kMaxTagCells;
}

bool EqualsWord(const CText& text, const char* word) {
    return !text.IsEmpty() && AsciiCompareNoCase(text.GetString(), word) == 0;
}

int64_t ReadBytesInteger(const char* p, const char* end) {
    while (p < end &&
           (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    uint64_t value = 0;
    bool clamped = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        // Above this bound another digit could carry the value past INT64_MAX. The value then
        // stays where it is, so the later digits are consumed through the same branch and the sign
        // alone picks the limit returned.
        if (value > (static_cast<uint64_t>(INT64_MAX) - 9) / 10) {
            clamped = true;
            continue;
        }
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (clamped) {
        return negative ? INT64_MIN : INT64_MAX;
    }
    // The magnitude fits int64_t here, so the negation cannot overflow. "  -42abc" gives -42, and
    // a lone sign gives 0.
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int64_t ReadTextInteger(const CText& text) {
    const char* p = TextOrEmpty(text);
    return ReadBytesInteger(p, p + text.GetCharCount());
}

int32_t ReadTextInt32(const CText& text) {
    const int64_t value = ReadTextInteger(text);
    // The text is read in 64 bits and narrowed afterwards, so "3000000000" becomes 2147483647
    // instead of wrapping to a negative number.
    return value > INT32_MAX   ? INT32_MAX
           : value < INT32_MIN ? INT32_MIN
                               : static_cast<int32_t>(value);
}

// --- Attributes ---

bool ReadExpandedAttribute(CTagIterator* tags, TQueryThread* request, const char* name,
                           int32_t position, CText* out, bool display) {
    // GetAttribute writes nothing when the attribute is absent, so clearing first is what leaves
    // the output empty in that case.
    out->Clear();
    if (!tags->GetAttribute(name, position, out, true)) {
        return false;
    }
    request->ExpandMetaTags(out, {.displayText = display ? 1 : 0});
    return true;
}

bool CheckTagScope(TQueryThread* request, const CText& scope, const CText& name) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    // A "scope$name" form names its own scope, whatever the SCOPE text says.
    CText effective(scope);
    const int32_t dollar = name.Find("$", 0, true);
    // A "$" in first place has no scope before it, so the SCOPE text still counts. With the name
    // "user$cart" the text checked is "user".
    if (dollar > 0) {
        effective.AssignText(name.Left(static_cast<uint32_t>(dollar)));
    }
    if (effective.IsEmpty()) {
        return true;
    }
    // One of the three is enough: a scope name known to the engine, a key belonging to this
    // request, or custom scopes being on.
    if (GetScopeIdByName(effective, CText()) != kScopeUnknown ||
        request->GetScopeIdOfKey(effective) != kScopeUnknown ||
        server->AreCustomScopesOn(request)) {
        return true;
    }
    request->ReportError(-25, &effective);
    return false;
}

// --- FORMAT ---

bool ApplyFormatAttribute(const CText* inputFormat, TQueryThread* request, CText* text,
                          const CText* format, const char* tagName) {
    if (request == nullptr || format == nullptr || tagName == nullptr || text == nullptr) {
        return false;
    }
    CText work(*text);
    if (work.IsEmpty()) {
        return false;
    }
    CText input;
    // An input format given by the caller, even an empty one, switches off the guessing below.
    bool haveInput = inputFormat != nullptr;
    if (haveInput) {
        input.AssignText(*inputFormat);
    }
    if (!haveInput && StartsWithNoCase(*format, "datetime:")) {
        CText formats[3];
        request->GetDateFormat(&formats[0]);
        request->GetTimeFormat(&formats[1]);
        request->GetTimestampFormat(&formats[2]);
        // Tried in the order date, time, timestamp; the first format that consumes the whole text
        // wins.
        for (const CText& candidate : formats) {
            if (ParsesWhole(work, candidate)) {
                input.AssignString("datetime:");
                input.AppendText(candidate);
                haveInput = true;
                break;
            }
        }
        if (!haveInput) {
            DateTimeRec rec = {};
            // A result at or past the recogniser count means that none of them matched.
            if (RecognizeDateTime(work.GetString(), rec) >= kDateRecognizerCount) {
                Warn(request, tagName, ": input date unrecognized, text not formatted");
                return false;
            }
            std::string canonical;
            // The canonical format names only the parts that were recognised. A date with a time
            // gives "%Y-%m-%d %H:%M:%S", a time alone "%H:%M:%S". The text is then rewritten in
            // that form, so text and input format match when the formatter reads them.
            if (rec.dateValid != 0) {
                canonical += "%Y-%m-%d";
            }
            if (rec.dateValid != 0 && rec.timeValid != 0) {
                canonical += " ";
            }
            if (rec.timeValid != 0) {
                canonical += "%H:%M:%S";
            }
            struct tm tm = {};
            DateRecToTm(tm, rec, true);
            char buffer[100];
            const size_t n =
                canonical.empty() ? 0 : strftime(buffer, sizeof buffer, canonical.c_str(), &tm);
            work.AssignBytes(buffer, static_cast<uint32_t>(n));
            input.AssignString("datetime:");
            input.AppendString(canonical.c_str());
            haveInput = true;
        }
    }
    TValueFormatter formatter(format->GetString(), haveInput ? TextOrEmpty(input) : nullptr);
    if (formatter.GetKind() < 0) {
        Warn(request, tagName,
             std::string(": FORMAT=\"") + TextOrEmpty(*format) +
                 "\" unrecognized, text not formatted");
        return false;
    }
    // The room is twice the text plus 64 bytes, so 10 characters get 84. The sum is made in 64
    // bits, and the limit below also keeps the size within the int32_t that Format takes.
    const uint64_t size = uint64_t(work.GetCharCount()) * 2 + 64;
    if (size > kMaxTagBytes) {
        return false;
    }
    // The non-throwing new turns a lack of memory into a plain false, with the text left
    // unformatted, instead of an exception that would end the whole tag.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        return false;
    }
    const int32_t result =
        formatter.Format(buffer.get(), static_cast<int32_t>(size), work.GetString());
    if (result == 0) {
        text->AssignString(buffer.get());
        return true;
    }
    const char* why = result == 1   ? ": format string error"
                      : result == 2 ? ": formatted output excessively long"
                      : result == 3 ? ": input text not valid"
                                    : ": formatting error";
    Warn(request, tagName, std::string(why) + ", text not formatted");
    return false;
}

// Picks one of three routes. A "datetime:" format is used as it is, with the known input format.
// Another recognised kind is applied without an input format. Anything else gets the prefix, so
// "%d.%m" becomes "datetime:%d.%m".
bool ApplyDateTimeFormat(const CText* format, const CText* inputFormat, TQueryThread* request,
                         CText* text, const char* tagName) {
    if (format == nullptr || inputFormat == nullptr || request == nullptr || text == nullptr ||
        tagName == nullptr) {
        return false;
    }
    CText input("datetime:");
    input.AppendText(*inputFormat);
    if (StartsWithNoCase(*format, "datetime:")) {
        return ApplyFormatAttribute(&input, request, text, format, tagName);
    }
    // This formatter is built only to ask for its kind; it formats nothing.
    TValueFormatter probe(format->GetString(), nullptr);
    if (probe.GetKind() >= 0) {
        return ApplyFormatAttribute(nullptr, request, text, format, tagName);
    }
    CText prefixed("datetime:");
    prefixed.AppendText(*format);
    return ApplyFormatAttribute(&input, request, text, &prefixed, tagName);
}

// --- Dates ---

bool LocalTimeToGmt(struct tm* out, const struct tm* in) {
    if (out == nullptr || in == nullptr) {
        return false;
    }
    // time_t is 64 bits, so mktime knows the zone rules of the timestamp's own year; the 1970
    // stand-in is only for a time it refuses.
    struct tm local = *in;
    // A negative flag lets mktime decide whether daylight saving time applies, whatever the caller
    // left in the field.
    local.tm_isdst = -1;
    // mktime returns -1 also for the valid second just before the epoch. Clearing errno first
    // makes it possible to tell that value from a failure.
    errno = 0;
    time_t seconds = mktime(&local);
    bool moved = false;
    if (seconds == static_cast<time_t>(-1) && errno != 0) {
        local = *in;
        // tm_year counts from 1900, so 70 is the year 1970. The copy is taken again first, because
        // mktime may change the fields it is given.
        local.tm_year = 70;
        local.tm_isdst = -1;
        moved = true;
        seconds = mktime(&local);
        if (seconds == static_cast<time_t>(-1)) {
            return false;
        }
    }
    // The answer is built apart and copied out last, so a failure leaves the output alone and both
    // arguments may point to the same struct.
    struct tm gmt = {};
    if (gmtime_r(&seconds, &gmt) == nullptr) {
        return false;
    }
    if (moved) {
        // The difference is added rather than the year assigned. A local time late on 31 December
        // can already be January in Greenwich: tm_year is then 71, and the sum gives the year
        // after the input's.
        gmt.tm_year += in->tm_year - 70;
    }
    *out = gmt;
    return true;
}

// --- The action's result set ---

bool GetResultSetCell(CText* out, uint32_t row, uint32_t column, TQueryThread* request) {
    out->Clear();
    if (row == 0 || column == 0) {
        return false;
    }
    TServerContext* server = request->GetServerContext();
    // The found variable is owned here and released on return, so its cell has to be taken out
    // before then. The kind test comes before the cast to Array.
    std::unique_ptr<Variable> found(
        server != nullptr ? server->FindVariable(request, "resultSet", "local") : nullptr);
    if (!found || found->GetKind() != Variable::kKindArray) {
        request->ReportError(-11, "resultSet");
        return false;
    }
    const auto* array = static_cast<const Array*>(found.get());
    out->AssignBytes(array->GetElementData(row, column), array->GetElementLength(row, column));
    return true;
}

// --- Loops ---

void LoopCounter::Init(TLoopRecord* loopFrame, int32_t first, int32_t last, int32_t increment) {
    frame = loopFrame;
    start = first;
    stop = last;
    if (first < last && increment > 0) {
        frame->iteration = first;
        step = increment;
        direction = 0;
    } else if (last < first && increment < 0) {
        frame->iteration = first;
        step = increment;
        direction = 1;
    } else if (first != last) {
        direction = 2;
    } else {
        frame->iteration = first;
        step = 1;
        direction = 0;
    }
}

bool LoopCounter::InRange() const {
    if (frame == nullptr) {
        return false;
    }
    if (frame->array && frame->array->GetKind() == Variable::kKindArray) {
        const auto* array = static_cast<const Array*>(frame->array.get());
        // The array can end the loop before the stop value does: with 3 rows and a stop of 10, row
        // 4 is already out of range.
        if (frame->iteration < 0 || static_cast<uint32_t>(frame->iteration) > array->GetRows()) {
            return false;
        }
    }
    switch (direction) {
        case 0:
            return frame->iteration <= stop;
        case 1:
            return frame->iteration >= stop;
        default:
            return false;
    }
}

void LoopCounter::Advance() {
    // Past the 32-bit range the counter ends the loop rather than wrapping round into it.
    const int64_t next = int64_t(frame->iteration) + step;
    if (next > INT32_MAX || next < INT32_MIN) {
        direction = 2;
        return;
    }
    frame->iteration = static_cast<int32_t>(next);
}

// --- Rows ---

namespace {

// Cells longer than this are never numbers, as for the calculator's cell comparisons.
constexpr uint32_t kCellNumberChars = 20;

// Returns -1, 0 or 1 in ascending order; the callers apply a key's direction. The alpha kind
// compares exact bytes and the dictionary kind ignores ASCII case. The numeric kind ranks cells by
// class first, then compares within the class.
int32_t CompareCells(const RowReference& a, const RowReference& b, const RowKey& key) {
    const char* x = a.array->GetElementData(a.row, key.column);
    const char* y = b.array->GetElementData(b.row, key.column);
    uint32_t xn = a.array->GetElementLength(a.row, key.column);
    uint32_t yn = b.array->GetElementLength(b.row, key.column);
    // A cell without data counts as empty, so the byte loop below does not touch its null pointer.
    xn = x != nullptr ? xn : 0;
    yn = y != nullptr ? yn : 0;
    bool fold = key.type == kCompareDict;
    if (key.type == kCompareNum && a.calculator != nullptr) {
        // The calculator's own comparison mixes numbers, texts and wildcards: no order a sort
        // may rely on.
        double xv = 0;
        double yv = 0;
        const uint32_t xc = ClassifyNumCell(x, xn, *a.calculator, &xv);
        const uint32_t yc = ClassifyNumCell(y, yn, *a.calculator, &yv);
        // Cells of different classes are settled by the class alone: any number comes before any
        // text, and an empty cell before both.
        if (xc != yc) {
            return xc < yc ? -1 : 1;
        }
        if (xc == kNumCellNumber) {
            return xv < yv ? -1 : xv > yv ? 1 : 0;
        }
        fold = true;
    }
    const uint32_t n = xn < yn ? xn : yn;
    for (uint32_t i = 0; i < n; ++i) {
        // Bytes compare as unsigned, which puts those above 127 after ASCII. Folding goes to
        // capitals, so "_" sorts after the letters instead of before the small ones.
        unsigned char cx = static_cast<unsigned char>(x[i]);
        unsigned char cy = static_cast<unsigned char>(y[i]);
        if (fold) {
            cx = static_cast<unsigned char>(AsciiToUpper(static_cast<char>(cx)));
            cy = static_cast<unsigned char>(AsciiToUpper(static_cast<char>(cy)));
        }
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
    }
    // With a common beginning the shorter cell comes first: "ab" before "abc".
    return xn == yn ? 0 : xn < yn ? -1 : 1;
}

}  // namespace

uint32_t ClassifyNumCell(const char* data, uint32_t length, const TCalcEvaluator& calculator,
                         double* value) {
    if (data == nullptr || length == 0) {
        return kNumCellEmpty;
    }
    double number = 0;
    // A NaN is neither below nor above a number, so it would pass as equal to each of them and
    // break the order; it is classed as text instead. The value is written only when the cell is a
    // number.
    if (length <= kCellNumberChars && calculator.ReadsWhollyAsNumber(data, length, number) &&
        !std::isnan(number)) {
        *value = number;
        return kNumCellNumber;
    }
    return kNumCellText;
}

// Needs a key list that outlives the row reference. With an empty list no row is less than another
// and all are equal.
int32_t RowReference::RowLess(const RowReference& other) const {
    if (array == other.array && row == other.row) {
        return 0;
    }
    for (const RowKey& key : *keys) {
        const int32_t order = CompareCells(*this, other, key);
        if (order != 0) {
            // Descending reverses the test, not the keys: a row equal on one key still moves on to
            // the next.
            return (key.descending ? order > 0 : order < 0) ? 1 : 0;
        }
    }
    return 0;
}

int32_t RowReference::RowEqual(const RowReference& other) const {
    if (array == other.array && row == other.row) {
        return 1;
    }
    for (const RowKey& key : *keys) {
        if (CompareCells(*this, other, key) != 0) {
            return 0;
        }
    }
    return 1;
}

bool RowLessPredicate(const RowReference& a, const RowReference& b) {
    return a.RowLess(b) != 0;
}

bool RowEqualPredicate(const RowReference& a, const RowReference& b) {
    return a.RowEqual(b) != 0;
}

int32_t SampleColumnType(const Array& array, uint32_t column, TCalcEvaluator& calculator) {
    const uint32_t rows = array.GetRows();
    // Ten rows are sampled at 1, 10 and 6. Other cells may still be text; the numeric order has a
    // place for those too.
    for (const uint32_t row : {1u, rows, rows / 2 + 1}) {
        CText cell;
        cell.AssignBytes(array.GetElementData(row, column), array.GetElementLength(row, column));
        if (!calculator.IsNumber(cell)) {
            return kCompareDict;
        }
    }
    return kCompareNum;
}

// With row index 4 and the variable "t", "#2 > 5" becomes "@@t[5,2] > 5": the index counts from 0,
// the reference from 1.
bool RewriteColumnReferences(CText* expression, const Array& array, uint32_t rowIndex,
                             const CText& variableName) {
    const char* p = TextOrEmpty(*expression);
    const char* end = p + expression->GetCharCount();
    // Grows as it needs: many short references can make the text far more than twice as long.
    std::string out;
    out.reserve(expression->GetCharCount() * 2);
    while (p < end) {
        if (*p != '#') {
            out += *p++;
            continue;
        }
        ++p;
        uint64_t column = 0;
        if (p < end && *p >= '0' && *p <= '9') {
            for (; p < end && *p >= '0' && *p <= '9'; ++p) {
                column = column * 10 + static_cast<uint64_t>(*p - '0');
                // Clamping after each digit keeps the next multiplication by ten within 64 bits,
                // however many digits follow.
                if (column > UINT32_MAX) {
                    column = UINT32_MAX;
                }
            }
        } else {
            const char* nameStart = p;
            while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                               (*p >= '0' && *p <= '9') || *p == '_')) {
                ++p;
            }
            const std::string name(nameStart, p);
            column = array.FindColumnByName(name.c_str());
            if (column == 0) {
                // The result is collected apart, so leaving here keeps the expression as it was,
                // even after earlier references were rewritten.
                return false;
            }
        }
        out += "@@";
        out += TextOrEmpty(variableName);
        out += "[" + std::to_string(uint64_t(rowIndex) + 1) + "," + std::to_string(column) + "]";
    }
    expression->AssignBytes(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// --- Arrays as tag results ---

std::unique_ptr<Array> MakeResultArray(TQueryThread* request, uint64_t rows, uint64_t columns) {
    if (!TagCellsAllowed(rows, columns)) {
        request->ReportError(-1);
        return nullptr;
    }
    // The limit does not promise that the memory exists, so an allocation failure is reported with
    // the same -1 as excessive dimensions.
    try {
        return std::make_unique<Array>("", "", nullptr, static_cast<uint32_t>(rows),
                                       static_cast<uint32_t>(columns));
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
        return nullptr;
    }
}

bool ReturnArrayResult(TQueryThread* request, CTagIterator* tags, Array* array, CText* output,
                       bool* htmlEncode, int32_t* displayText) {
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if (server == nullptr || array == nullptr) {
        return false;
    }
    CText name;
    request->NextGeneratedName(&name);
    CText key;
    request->GetScopeKey(kScopeLocal, &key);
    // The array gets its name and scope key before it is stored, because the reference text made
    // afterwards is built from the array itself.
    array->SetName(name.GetString());
    array->SetUserRef(TextOrEmpty(key));
    if (server->StoreVariable(request, name, key, array, nullptr) != 0) {
        return false;
    }
    ShowLocalVariable(request, tags, *array, output, htmlEncode, displayText);
    return true;
}

void ShowLocalVariable(TQueryThread* request, CTagIterator* tags, const Variable& variable,
                       CText* output, bool* htmlEncode, int32_t* displayText) {
    MakeReferenceText(output, variable);
    // Only the low byte of the flag is looked at. Output that is not an object reference stays as
    // it is, and the HTML flag with it.
    if (displayText != nullptr && (*displayText & 0xFF) != 0 && IsObjectReference(*output)) {
        CText key;
        request->GetScopeKey(kScopeLocal, &key);
        RenderVariable(request, tags, variable.Name(), key, output);
        if (htmlEncode != nullptr) {
            *htmlEncode = false;
        }
    }
}

// --- Assignment trace ---

namespace {

// Both trace functions make their key here, so they reach the same entry. A scope that normalizes
// to nothing leaves the bare name, without a "$".
CText TraceKey(TQueryThread* request, const CText& scope, const CText& name) {
    CText key;
    NormalizeScope(request, scope, &key);
    if (!key.IsEmpty()) {
        key.AppendChar('$');
    }
    key.AppendText(name);
    return key;
}

}  // namespace

void SetAssignmentTrace(TQueryThread* request, const CText& scope, const CText& name,
                        const char* text) {
    if (request->GetLoggingLevel() < 3) {
        return;
    }
    request->FindAssignmentTrace(TraceKey(request, scope, name)).AssignString(text);
}

void RecordAssignmentTrace(const CText& scope, const CText& name, const CText& value,
                           TQueryThread* request) {
    if (request == nullptr || request->GetLoggingLevel() < 3) {
        return;
    }
    // The entry is written in place through this reference, replacing what an earlier assignment
    // left.
    CText& entry = request->FindAssignmentTrace(TraceKey(request, scope, name));
    TServerContext* server = request->GetServerContext();
    std::unique_ptr<Variable> found(
        server != nullptr ? server->FindVariable(request, TextOrEmpty(name), TextOrEmpty(scope))
                          : nullptr);
    const bool described =
        found && (found->GetKind() == Variable::kKindArray ||
                  (found->GetFlags() & (Variable::kDocument | Variable::kObjectReference |
                                        Variable::kNullObject)) != 0);
    // When no display form can be made, the plain value text below is recorded instead.
    if (described && FormatVariableForDisplay(*found, &entry)) {
        return;
    }
    entry.AssignText(value);
}
