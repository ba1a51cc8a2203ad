// The array stack and queue tags (@PUSH, @UNSHIFT, @POP, @SHIFT) and the array construction tag
// (@ARRAY). None changes an array in place: each builds a new array and assigns it, so a copy a
// loop or another tag holds stays as it was.

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/request_output.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

// The kind is checked before the cast, so null stands for a missing variable as well as for one
// that is no array. The pointer is borrowed: the unique_ptr has to outlive it.
const Array* AsArray(const std::unique_ptr<Variable>& variable) {
    return variable && variable->GetKind() == Variable::kKindArray
               ? static_cast<const Array*>(variable.get())
               : nullptr;
}

// Copies whole rows as wide as `from`; rows and columns count from 1. The caller must have made
// `to` at least that wide and toRow + count - 1 rows high. A count of 0 copies nothing.
void CopyRows(Array* to, uint32_t toRow, const Array& from, uint32_t fromRow, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t c = 1; c <= from.GetColumns(); ++c) {
            to->SetElement(toRow + i, c, from.GetElementData(fromRow + i, c),
                           from.GetElementLength(fromRow + i, c));
        }
    }
}

// The values of ARRAY, the second attribute and SCOPE, expanded with every encoding off.
struct StackArguments {
    CText name;
    CText second;
    CText scope;
    // Kept apart from the text so that InsertRows can refuse a missing VALUE and still accept an
    // empty one as a cell.
    bool hasSecond = false;
};

// The inserting tags pass VALUE as the second attribute and the removing tags NUM, hence the name
// and position as parameters.
StackArguments ReadStackArguments(CTagIterator* tags, TQueryThread* request, const char* secondName,
                                  int32_t secondPosition) {
    StackArguments arguments;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &arguments.name, false);
    arguments.hasSecond =
        ReadExpandedAttribute(tags, request, secondName, secondPosition, &arguments.second, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &arguments.scope, false);
    return arguments;
}

// Builds a new array from the old rows and the added ones and stores it under the same name. The
// checks that report an error come before StoreVariable, so after such a report the variable is as
// it was. If no variable of that name is found, the new rows alone become the array.
void InsertRows(CTagIterator* tags, TQueryThread* request, const char* tagName, bool atStart) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return;
    }
    const StackArguments args = ReadStackArguments(tags, request, "VALUE", 2);
    if (!args.hasSecond) {
        request->ReportError(-617, tagName);
        return;
    }
    if (!CheckTagScope(request, args.scope, args.name)) {
        return;
    }
    std::unique_ptr<Variable> target(FindRequestVariable(request, args.name, args.scope));
    // A missing variable passes this test; one that exists but is no array is refused.
    if (target && target->GetKind() != Variable::kKindArray) {
        request->ReportError(-614, tagName);
        return;
    }
    std::unique_ptr<Variable> referenced;
    std::unique_ptr<Array> scalar;
    // Borrowed from one of the two owners above, which therefore live to the end of the function.
    const Array* value = nullptr;
    if (IsObjectReference(args.second)) {
        // A reference whose array has gone gives no rows to add: nothing may change.
        referenced.reset(ResolveObjectReference(request, args.second));
        value = AsArray(referenced);
        if (value == nullptr) {
            request->ReportError(-614, tagName);
            return;
        }
    } else {
        // Plain text is wrapped as a 1 by 1 array, so that the code below handles arrays only. The
        // column check then lets plain text into one-column arrays alone.
        scalar = std::make_unique<Array>("", "", nullptr, 1, 1);
        scalar->SetElement(1, 1, args.second.GetString(), args.second.GetCharCount());
        value = scalar.get();
    }
    const Array* existing = AsArray(target);
    // Rows are copied cell by cell at their own width, so old and new rows must be equally wide.
    // Without an existing array the value sets the width.
    if (existing != nullptr && existing->GetColumns() != value->GetColumns()) {
        request->ReportError(-615, tagName);
        return;
    }
    const uint32_t targetRows = existing != nullptr ? existing->GetRows() : 0;
    // Added in 64 bits, since the sum of two 32-bit row counts could wrap and ask for too small an
    // array.
    std::unique_ptr<Array> result =
        MakeResultArray(request, uint64_t(targetRows) + value->GetRows(), value->GetColumns());
    if (!result) {
        return;
    }
    // With 3 old rows and 2 new ones, inserting at the start puts the new rows at 1 and 2 and the
    // old ones from 2 + 1 = 3. Appending puts the old rows at 1 to 3 and the new ones from 3 + 1 =
    // 4.
    if (atStart) {
        CopyRows(result.get(), 1, *value, 1, value->GetRows());
        if (existing != nullptr) {
            CopyRows(result.get(), value->GetRows() + 1, *existing, 1, targetRows);
        }
    } else {
        if (existing != nullptr) {
            CopyRows(result.get(), 1, *existing, 1, targetRows);
        }
        CopyRows(result.get(), targetRows + 1, *value, 1, value->GetRows());
    }
    if (server->StoreVariable(request, args.name, args.scope, result.get(), nullptr) == 0) {
        SetAssignmentTrace(request, args.scope, args.name, "[Array]");
    }
}

// Hands out the taken rows first and shortens the stored array afterwards, so if the result array
// cannot be made, the variable keeps its rows.
void RemoveRows(CText* output, CTagIterator* tags, bool* htmlEncode, int32_t* displayText,
                TQueryThread* request, const char* tagName, bool atStart) {
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return;
    }
    const StackArguments args = ReadStackArguments(tags, request, "NUM", 0);
    if (!CheckTagScope(request, args.scope, args.name)) {
        return;
    }
    std::unique_ptr<Variable> found(FindRequestVariable(request, args.name, args.scope));
    const Array* array = AsArray(found);
    if (array == nullptr) {
        request->ReportError(-614, tagName);
        return;
    }
    const uint32_t rows = array->GetRows();
    const uint32_t columns = array->GetColumns();
    // Compared unsigned: a negative count takes every row.
    const uint32_t count = args.hasSecond && !args.second.IsEmpty()
                               ? static_cast<uint32_t>(ReadTextInt32(args.second))
                               : 1u;
    // With 5 rows and NUM = 2, two rows are taken: from row 1 at the start, or from 5 - 2 + 1 = 4
    // at the end, where rows 4 and 5 keep their stored order. NUM = -1 turns into 4294967295 and
    // is cut to 5.
    const uint32_t taken = count < rows ? count : rows;
    const uint32_t first = atStart ? 1 : rows - taken + 1;
    // A single cell comes out as plain text and not as an array, which makes the default of one
    // row handy for one-column arrays.
    if (taken == 1 && columns == 1) {
        output->AssignBytes(array->GetElementData(first, 1), array->GetElementLength(first, 1));
    } else {
        std::unique_ptr<Array> result = MakeResultArray(request, taken, columns);
        if (!result) {
            return;
        }
        CopyRows(result.get(), 1, *array, first, taken);
        ReturnArrayResult(request, tags, result.get(), output, htmlEncode, displayText);
    }
    // Also true when NUM equals the row count: the variable is then removed and not kept as an
    // array without rows.
    if (count >= rows) {
        server->PurgeVariables(request, args.name, args.scope);
        if (request->GetLoggingLevel() >= 1) {
            CText line("[Warning] ");
            line.AppendString(tagName);
            line.AppendString(" exhausted all rows in array.");
            request->WriteDebugLine(line);
        }
        return;
    }
    std::unique_ptr<Array> rest = MakeResultArray(request, rows - taken, columns);
    if (!rest) {
        return;
    }
    // At least one row is left here. With 5 rows and 2 taken, rows 3 to 5 stay after taking from
    // the start and rows 1 to 3 after taking from the end.
    CopyRows(rest.get(), 1, *array, atStart ? taken + 1 : 1, rows - taken);
    if (server->StoreVariable(request, args.name, args.scope, rest.get(), nullptr) == 0) {
        SetAssignmentTrace(request, args.scope, args.name, "[Array]");
    }
}

// Runs a handler body; an allocation that fails reports -1 instead of leaving the handler.
template <typename Body>
void Guarded(TQueryThread* request, Body body) {
    // The body's local owners are released by unwinding before the error is reported. Exceptions
    // other than bad_alloc pass through.
    try {
        body();
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
    }
}

}  // namespace

bool PushTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                    TQueryThread* request) {
    if (early) {
        return false;
    }
    // Cleared here because InsertRows has no output of its own; RemoveRows clears what it is
    // given.
    output->Clear();
    Guarded(request, [&] { InsertRows(tags, request, "@PUSH", false); });
    // True even after InsertRows has reported an error; the tag then just produces nothing.
    return true;
}

bool UnshiftTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    Guarded(request, [&] { InsertRows(tags, request, "@UNSHIFT", true); });
    return true;
}

bool PopTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                   int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    Guarded(request,
            [&] { RemoveRows(output, tags, htmlEncode, displayText, request, "@POP", false); });
    return true;
}

bool ShiftTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    Guarded(request,
            [&] { RemoveRows(output, tags, htmlEncode, displayText, request, "@SHIFT", true); });
    return true;
}

// --- @ARRAY ---

namespace {

// The position found counts from the start of the text, not from `from`. An empty needle must give
// -1: a match of length zero would leave the callers' scan position where it was, and their loops
// would not end.
int32_t FindFrom(const CText& text, const CText& needle, uint32_t from) {
    if (needle.IsEmpty() || from >= text.GetCharCount()) {
        return -1;
    }
    return text.Find(needle.GetString(), static_cast<int32_t>(from), true);
}

// Rows of the initialisation string: one more than its row delimiters, scanned without overlap;
// a delimiter that ends the string adds no row.
int64_t CountRows(const CText& value, const CText& rowDelimiter) {
    // For "1,2;3,4;" with ";", the match at 3 moves p to 4 and counts a second row; the match at 7
    // moves p to 8, the end of the string, and adds none. The result is 2.
    int64_t rows = 1;
    const uint32_t length = value.GetCharCount();
    uint32_t p = 0;
    for (int32_t at = FindFrom(value, rowDelimiter, p); at >= 0;
         at = FindFrom(value, rowDelimiter, p)) {
        p = static_cast<uint32_t>(at) + rowDelimiter.GetCharCount();
        if (p < length) {
            ++rows;
        }
    }
    return rows;
}

// Measures the first row only; FillArray checks the others against it. In "1,2;3,4" the row ends
// at 3, so the comma at 1 counts, the one at 5 does not, and the result is 2.
int64_t CountColumns(const CText& value, const CText& rowDelimiter, const CText& columnDelimiter) {
    int32_t rowEnd = FindFrom(value, rowDelimiter, 0);
    if (rowEnd <= 0) {
        rowEnd = static_cast<int32_t>(value.GetCharCount());
    }
    int64_t columns = 1;
    uint32_t p = 0;
    for (int32_t at = FindFrom(value, columnDelimiter, p); at >= 0 && at < rowEnd;
         at = FindFrom(value, columnDelimiter, p)) {
        ++columns;
        p = static_cast<uint32_t>(at) + columnDelimiter.GetCharCount();
    }
    return columns;
}

// A delimiter given empty counts as not given: it would end nothing.
void DelimiterDefault(TQueryThread* request, CText* delimiter, const char* setting,
                      const char* fallback) {
    if (!delimiter->IsEmpty()) {
        return;
    }
    // The attribute comes first, then the variable named by `setting`, and the built-in fallback
    // last.
    GetVariableText(request, setting, "", delimiter, 0);
    if (delimiter->IsEmpty()) {
        delimiter->AssignString(fallback);
    }
}

// Fills the array from the string; 0, or the error number already reported.
int32_t FillArray(TQueryThread* request, Array* array, const CText& value, const CText& rowDelim,
                  const CText& columnDelim) {
    const uint32_t rows = array->GetRows();
    const uint32_t columns = array->GetColumns();
    const uint32_t length = value.GetCharCount();
    // p is where the current cell starts; r and c are its row and column, counted from 1. One pass
    // of the loop stores one cell.
    uint32_t p = 0;
    uint32_t r = 1;
    uint32_t c = 1;
    while (p < length) {
        const int32_t cp = FindFrom(value, columnDelim, p);
        const int32_t rp = FindFrom(value, rowDelim, p);
        // Refuses text after the last row, a row delimiter before the row has all its columns, a
        // column delimiter where the row should end, and text that runs out of delimiters too
        // soon. For a 2 by 2 array, "1;2,3" fails at the first cell: the ";" at 1 comes before the
        // "," at 3 while c is still 1.
        const bool inconsistent =
            r > rows ||
            (cp > 0 && rp > 0 && ((rp < cp && c < columns) || (cp < rp && c == columns))) ||
            (rp < 0 && r < rows) || (cp < 0 && c < columns);
        if (inconsistent) {
            request->ReportError(-612, &value);
            return -612;
        }
        // `end` closes the cell and `next` starts the following one behind the delimiter. In
        // "1,2;3,4" the cells are bytes 0 to 1, 2 to 3, 4 to 5 and 6 to 7; the last one finds no
        // delimiter and runs to the end of the string.
        uint32_t end = 0;
        uint32_t next = 0;
        if (cp < 0 && rp < 0) {
            end = length;
            next = length;
        } else if (c < columns) {
            end = static_cast<uint32_t>(cp);
            next = end + columnDelim.GetCharCount();
        } else {
            // In the last column only a row delimiter may close a cell. With 2 by 2 and
            // "1,2;3,4,5", the cell "4" is followed by a comma alone, so the string has more cells
            // than the array.
            if (rp <= 0) {
                request->ReportError(-612, &value);
                return -612;
            }
            end = static_cast<uint32_t>(rp);
            next = end + rowDelim.GetCharCount();
        }
        if (array->SetElement(r, c, value.GetString() + p, end - p) != Array::kStored) {
            const std::string detail = "row = " + std::to_string(r) + " col = " + std::to_string(c);
            request->ReportError(-603, detail.c_str());
            return -603;
        }
        if (++c > columns) {
            c = 1;
            ++r;
        }
        p = next;
    }
    // A filled array leaves r one past its last row. "1,2;" for two rows ends with r = 2 where 3
    // is needed, and is refused.
    if (r != rows + 1) {
        request->ReportError(-612, &value);
        return -612;
    }
    return 0;
}

// The stored variable's reference text.
bool OutputStoredReference(TQueryThread* request, const CText& name, const CText& scope,
                           CText* output) {
    // A "scope$name" form names its scope itself; the scope text then plays no part.
    const bool scoped = name.Find("$", 0, true) >= 0;
    // Looked up again after the store, so that the reference is made from the variable as it was
    // stored and not from the caller's array.
    std::unique_ptr<Variable> stored(FindRequestVariable(request, name, scoped ? CText() : scope));
    if (!stored) {
        return false;
    }
    MakeReferenceText(output, *stored);
    return true;
}

// Reads the attributes, checks scope and name, then either copies a referenced array or lays out
// and fills a new one. StoreVariable comes after these steps, so a failure in them leaves a
// variable of that name unchanged.
bool BuildArray(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                const CText& name, const CText& scope, const VariableAttributes* attributes) {
    if (early) {
        return false;
    }
    output->Clear();
    TServerContext* server = request->GetServerContext();
    if ((name.IsEmpty() && scope.IsEmpty()) || server == nullptr) {
        return false;
    }
    CText rowsText;
    CText columnsText;
    CText value;
    CText rowDelim;
    CText columnDelim;
    ReadExpandedAttribute(tags, request, "ROWS", 1, &rowsText, false);
    ReadExpandedAttribute(tags, request, "COLS", 2, &columnsText, false);
    ReadExpandedAttribute(tags, request, "VALUE", 0, &value, false);
    ReadExpandedAttribute(tags, request, "RDELIM", 0, &rowDelim, false);
    ReadExpandedAttribute(tags, request, "CDELIM", 0, &columnDelim, false);
    const bool isReference = IsObjectReference(value);

    if (!CheckTagScope(request, scope, name)) {
        return false;
    }
    CText plainName(name);
    CText key(scope);
    const int32_t dollar = name.Find("$", 0, true);
    // "app$list" splits into the key "app" and the plain name "list", and the prefix overrides
    // SCOPE. The parts serve the checks below; StoreVariable receives the name and scope as they
    // were given.
    if (dollar >= 0) {
        key.AssignText(name.Left(static_cast<uint32_t>(dollar)));
        plainName.AssignString(name.GetString() + dollar + 1);
    }
    int32_t code = 0;
    CText selected(key);
    // The store itself is not used further: the lookup shows early whether the scope can be
    // resolved. It works on `selected`, a copy, so that `key` keeps its text for the error
    // message.
    VariableStore* store = dollar < 0 && key.IsEmpty()
                               ? server->SelectDefaultStore(request, &selected, &code)
                               : server->SelectScopeStore(request, plainName, &selected, &code);
    if (store == nullptr) {
        request->ReportError(-9, key.IsEmpty() ? &name : &key);
        return false;
    }
    // Catches an empty name given with a scope, and a scoped form with nothing after the "$", such
    // as "app$".
    if (plainName.IsEmpty()) {
        request->ReportError(-10, &name);
        return false;
    }

    // The source array decides the shape, so ROWS, COLS and the delimiters play no part here.
    if (isReference) {
        std::unique_ptr<Variable> source(ResolveObjectReference(request, value));
        if (!AsArray(source)) {
            request->ReportError(-614, "@ARRAY");
            return false;
        }
        if (server->StoreVariable(request, name, scope, source.get(), nullptr) != 0) {
            return false;
        }
        return OutputStoredReference(request, name, scope, output);
    }

    int64_t rows = rowsText.IsEmpty() ? 0 : ReadTextInteger(rowsText);
    int64_t columns = columnsText.IsEmpty() ? 0 : ReadTextInteger(columnsText);
    if (!value.IsEmpty()) {
        DelimiterDefault(request, &rowDelim, "RDelim", ";");
        DelimiterDefault(request, &columnDelim, "CDelim", ",");
    }
    // Only a dimension that is missing or 0 is counted from the string, and counting needs
    // delimiters that cannot be confused. With ";" and ";;" a match of the shorter could be part
    // of the longer, so such a pair is refused.
    if ((rows == 0 || columns == 0) && !value.IsEmpty()) {
        if (rowDelim.Find(columnDelim.GetString(), 0, true) >= 0 ||
            columnDelim.Find(rowDelim.GetString(), 0, true) >= 0) {
            CText detail("Row: ");
            detail.AppendText(rowDelim);
            detail.AppendString(" Column: ");
            detail.AppendText(columnDelim);
            request->ReportError(-613, &detail);
            return false;
        }
        if (rows == 0) {
            rows = CountRows(value, rowDelim);
        }
        if (columns == 0) {
            columns = CountColumns(value, rowDelim, columnDelim);
        }
    }
    // Catches negative numbers, and a dimension left at 0 because there was no VALUE to count
    // from. ROWS = 2 with neither COLS nor VALUE reports -611 with the detail "0".
    if (rows <= 0 || columns <= 0) {
        CText detail;
        detail.AssignString(std::to_string(rows <= 0 ? rows : columns).c_str());
        request->ReportError(-611, &detail);
        return false;
    }
    std::unique_ptr<Array> array =
        MakeResultArray(request, static_cast<uint64_t>(rows), static_cast<uint64_t>(columns));
    if (!array) {
        return false;
    }
    array->SetAttributes(attributes);
    // Without VALUE the cells stay as MakeResultArray left them.
    if (!value.IsEmpty() && FillArray(request, array.get(), value, rowDelim, columnDelim) != 0) {
        return false;
    }
    if (server->StoreVariable(request, name, scope, array.get(), nullptr) != 0) {
        return false;
    }
    return OutputStoredReference(request, name, scope, output);
}

}  // namespace

bool BuildArrayFromTag(bool early, CText* output, CTagIterator* tags, TQueryThread* request,
                       const CText& name, const CText& scope,
                       const VariableAttributes* attributes) {
    // Stays false when an allocation fails inside the body, so that failure is handled like the
    // others and leaves no partial output. On an early call the output is not touched.
    bool built = false;
    Guarded(request,
            [&] { built = BuildArray(early, output, tags, request, name, scope, attributes); });
    if (!built && !early) {
        output->Clear();
    }
    return built;
}

bool ArrayTagHandler(bool early, CText* output, CTagIterator* tags, bool* htmlEncode,
                     int32_t* displayText, bool*, TQueryThread* request) {
    if (early) {
        return false;
    }
    CText name;
    // The tag's own result has no name, so the array is stored under a generated one in the local
    // scope and the output becomes a reference to it.
    request->NextGeneratedName(&name);
    CText key;
    request->GetScopeKey(kScopeLocal, &key);
    if (!BuildArrayFromTag(early, output, tags, request, name, key, nullptr)) {
        return false;
    }
    // Only the low byte of the flag counts. When it is set, the rendered array replaces the
    // reference text, and encoding is switched off for it.
    if ((*displayText & 0xFF) != 0 && IsObjectReference(*output)) {
        RenderVariable(request, tags, name, key, output);
        *htmlEncode = false;
    }
    return true;
}
