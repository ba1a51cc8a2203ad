// @ADDROWS and @DELROWS: rows inserted into or deleted from an array variable at a position,
// keeping the column names (row 0) and row names (column 0). Like the stack tags they build a
// new array and assign it through the checked assignment, so a read-only variable, the system
// scope without the administrator password or a cookie shadowing a system value stay as they
// were, and a copy that a loop holds is not changed under it.

#include <cstdint>
#include <memory>
#include <new>

#include "engine/builtin_tags.h"
#include "engine/query_thread.h"
#include "engine/scopes.h"
#include "engine/server_context.h"
#include "engine/tag_helpers.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"

namespace {

const Array* AsArray(const std::unique_ptr<Variable>& variable) {
    return variable && variable->GetKind() == Variable::kKindArray
               ? static_cast<const Array*>(variable.get())
               : nullptr;
}

// A number as strtol reads it (base 10, leading blanks); false when no digit is there, so that
// "abc" counts as absent rather than as 0.
bool ReadNumber(const CText& text, int64_t* value) {
    const char* p = TextOrEmpty(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    *value = ReadTextInteger(text);
    return true;
}

// Cells (row, 0..columns) of one array into another.
void CopyRow(Array* to, uint32_t toRow, const Array& from, uint32_t fromRow, uint32_t columns) {
    for (uint32_t c = 0; c <= columns; ++c) {
        to->SetElement(toRow, c, from.GetElementData(fromRow, c),
                       from.GetElementLength(fromRow, c));
    }
}

// False only when the variable could not be looked up (the tag then stays in the text).
bool AddRows(CTagIterator* tags, TQueryThread* request) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return true;
    }
    CText name;
    CText value;
    CText scope;
    CText positionText;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &name, false);
    const bool hasValue = ReadExpandedAttribute(tags, request, "VALUE", 2, &value, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "POSITION", 0, &positionText, false);
    if (!hasValue) {
        request->ReportError(-617, "@ADDROWS");
        return true;
    }
    int64_t position = -1;
    ReadNumber(positionText, &position);
    if (!CheckTagScope(request, scope, name)) {
        return false;
    }
    CText key(scope);
    VariableStore* store = nullptr;
    Variable* variable = nullptr;
    int32_t code = 0;
    const int32_t status = server->FindVariable(request, name, &key, &store, &variable, &code);
    std::unique_ptr<Variable> found(variable);
    if (status != 0) {
        return false;
    }
    if (store == nullptr) {
        key.AssignText(scope);
        if (server->SelectDefaultStore(request, &key, &code) == nullptr) {
            request->ReportError(-9, key.IsEmpty() ? &name : &key);
            return false;
        }
    }
    // An empty scalar is a variable declared but never given a value: it becomes the array.
    if (found && found->GetKind() == Variable::kKindScalar && found->GetLength() == 0 &&
        found->GetFlags() == 0) {
        found.reset();
    }
    if (found && found->GetKind() != Variable::kKindArray) {
        request->ReportError(-614, "@ADDROWS");
        return true;
    }
    std::unique_ptr<Variable> referenced;
    std::unique_ptr<Array> scalar;
    const Array* source = nullptr;
    if (IsObjectReference(value)) {
        // Without the referenced array there are no counts to insert by: nothing changes.
        referenced.reset(ResolveObjectReference(request, value));
        source = AsArray(referenced);
        if (source == nullptr) {
            request->ReportError(-614, "@ADDROWS");
            return true;
        }
    } else {
        scalar = std::make_unique<Array>("", "", nullptr, 1, 1);
        scalar->SetElement(1, 1, value.GetString(), value.GetCharCount());
        source = scalar.get();
    }
    const Array* existing = AsArray(found);
    const uint32_t columns = source->GetColumns();
    if (existing != nullptr && existing->GetColumns() != columns) {
        request->ReportError(-615, "@ADDROWS");
        return true;
    }
    const uint32_t oldRows = existing != nullptr ? existing->GetRows() : 0;
    const uint32_t newRows = source->GetRows();
    if (position < 0 || position > int64_t(oldRows)) {
        position = oldRows;
    }
    const auto before = static_cast<uint32_t>(position);
    std::unique_ptr<Array> result = MakeResultArray(request, uint64_t(oldRows) + newRows, columns);
    if (!result) {
        return true;
    }
    if (existing != nullptr) {
        if (oldRows > 0) {
            CopyRow(result.get(), 0, *existing, 0, columns);
        }
        for (uint32_t r = 1; r <= before; ++r) {
            CopyRow(result.get(), r, *existing, r, columns);
        }
        for (uint32_t r = before + 1; r <= oldRows; ++r) {
            CopyRow(result.get(), r + newRows, *existing, r, columns);
        }
        result->SetAttributes(existing->GetAttributes());
    }
    for (uint32_t r = 1; r <= newRows; ++r) {
        CopyRow(result.get(), before + r, *source, r, columns);
    }
    if (server->StoreVariable(request, name, scope, result.get(), nullptr) == 0) {
        SetAssignmentTrace(request, key, name, "[Array]");
    }
    return true;
}

void DeleteRows(CTagIterator* tags, TQueryThread* request) {
    TServerContext* server = request->GetServerContext();
    if (server == nullptr) {
        return;
    }
    CText name;
    CText scope;
    CText positionText;
    CText countText;
    ReadExpandedAttribute(tags, request, "ARRAY", 1, &name, false);
    ReadExpandedAttribute(tags, request, "SCOPE", 0, &scope, false);
    ReadExpandedAttribute(tags, request, "POSITION", 0, &positionText, false);
    ReadExpandedAttribute(tags, request, "NUM", 0, &countText, false);
    int64_t position = -1;
    ReadNumber(positionText, &position);
    int64_t count = 1;
    ReadNumber(countText, &count);
    if (count < 1) {
        return;
    }
    if (!CheckTagScope(request, scope, name)) {
        return;
    }
    std::unique_ptr<Variable> found(FindRequestVariable(request, name, scope));
    const Array* array = AsArray(found);
    // A reference names a temporary rather than a variable the page owns: there is no variable
    // under that text to write back to.
    if (array == nullptr || IsObjectReference(name)) {
        request->ReportError(-614, "@DELROWS");
        return;
    }
    const int64_t rows = array->GetRows();
    const uint32_t columns = array->GetColumns();
    if (position < 0) {
        count = count < rows ? count : rows;
        position = rows - count + 1;
    } else if (position <= rows && count > rows - position + 1) {
        count = rows - position + 1;
    }
    if (position <= 0 || position > rows) {
        return;
    }
    if (count == rows) {
        // Removing the variable is a change like any other: a read-only one stays.
        if ((found->GetFlags() & Variable::kReadOnly) != 0) {
            request->ReportError(-621, &name);
            return;
        }
        server->PurgeVariables(request, name, scope);
        if (request->GetLoggingLevel() >= 1) {
            request->WriteDebugLine(CText("[Warning] @DELROWS exhausted all rows in array."));
        }
        return;
    }
    const auto first = static_cast<uint32_t>(position);
    const auto removed = static_cast<uint32_t>(count);
    std::unique_ptr<Array> result = MakeResultArray(request, uint64_t(rows) - removed, columns);
    if (!result) {
        return;
    }
    CopyRow(result.get(), 0, *array, 0, columns);
    for (uint32_t r = 1; r < first; ++r) {
        CopyRow(result.get(), r, *array, r, columns);
    }
    for (uint32_t r = first + removed; r <= rows; ++r) {
        CopyRow(result.get(), r - removed, *array, r, columns);
    }
    result->SetAttributes(array->GetAttributes());
    if (server->StoreVariable(request, name, scope, result.get(), nullptr) == 0) {
        SetAssignmentTrace(request, scope, name, "[Array]");
    }
}

}  // namespace

bool AddRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    bool handled = true;
    try {
        handled = AddRows(tags, request);
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
    }
    return handled;
}

bool DelRowsTagHandler(bool early, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                       TQueryThread* request) {
    if (early) {
        return false;
    }
    output->Clear();
    try {
        DeleteRows(tags, request);
    } catch (const std::bad_alloc&) {
        request->ReportError(-1);
    }
    return true;
}
