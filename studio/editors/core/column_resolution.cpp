/*
 * Settles a column row by trying three sources in turn; the first that matches writes table and
 * kind and ends the search. ResolveColumnRow compares unquoted copies of the row's text and table
 * with the dictionary, then asks the current catalogue, and last lets ColumnKindOf judge the text
 * alone. The row is changed in place, so its earlier table and kind are input until a source
 * answers.
 */
#include "studio/editors/core/column_resolution.h"

#include "data/catalog_records.h"
#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"

using corvane::shell::FieldString;
using corvane::shell::Unquoted;

namespace {

// The part after the last full stop, so that "owner.table" and "table" name the same table
// when only one side knows the owner.
CString TablePart(const CString& table) {
    const int dot = table.ReverseFind('.');
    return dot < 0 ? table : table.Mid(dot + 1);
}

bool SameTable(const CString& a, const CString& b) {
    if (a.CompareNoCase(b) == 0)
        return true;
    const bool aQualified = a.Find('.') >= 0;
    const bool bQualified = b.Find('.') >= 0;
    // Two qualified names must match in full, so "a.orders" and "b.orders" differ, while
    // "a.orders" and "orders" match on the table part.
    return aQualified != bQualified &&
           Unquoted(TablePart(a)).CompareNoCase(Unquoted(TablePart(b))) == 0;
}

bool IsExpressionKind(DWORD kind) {
    return kind == kColumnConstantKind || kind == kColumnVariableKind;
}

}  // namespace

DWORD ColumnKindOf(DWORD kind, const CString& table, const CString& text) {
    if (kind != kColumnNoKind || !table.IsEmpty())
        return kind;
    if (text.IsEmpty())
        return kColumnSeparatorKind;
    if (text.GetLength() >= 3 && text.Left(2) == "<@" && text.Right(1) == ">")
        return kColumnVariableKind;
    return kColumnConstantKind;
}

void ResolveColumnRow(const CColumnInfoArray& dictionary, ColumnRow& row) {
    const CString text = Unquoted(row.text);
    const CString table = Unquoted(row.table);
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        const TColumnInfoRec& entry = dictionary.At(i);
        const CString entryColumn = Unquoted(FieldString(entry.columnName));
        const CString entryTable = Unquoted(FieldString(entry.tableName));
        if (entryColumn.CompareNoCase(text) != 0)
            continue;
        // A missing table on either side rules nothing out, so for a row without one the first
        // entry with the right column name decides.
        if (!entryTable.IsEmpty() && !table.IsEmpty() && !SameTable(entryTable, table))
            continue;
        row.kind = entry.dataType;
        if (IsExpressionKind(entry.dataType))
            row.table.Empty();
        else if (!entryTable.IsEmpty())
            row.table = entryTable;
        return;
    }
    corvane::shell::CCurrentDataSourceCatalog* catalogue =
        corvane::shell::GetCurrentDataSourceCatalog();
    const TColumnCatalogRec* column =
        catalogue != nullptr && !table.IsEmpty() ? catalogue->FindColumn(table, text) : nullptr;
    if (column != nullptr) {
        row.kind = column->typeCode;
        if (IsExpressionKind(column->typeCode)) {
            row.table.Empty();
        } else {
            // Keep the owner the row was given: the catalogue's column names its table only.
            const CString owner =
                table.Find('.') >= 0 ? table.Left(table.Find('.') + 1) : CString();
            // A row table of "sales.orders" gives the prefix "sales.", full stop included; an
            // unqualified one gives an empty prefix.
            row.table = owner + column->table;
        }
        return;
    }
    // Emptied before the call because ColumnKindOf returns the kind unchanged when a table is
    // given, which would leave kColumnNoKind unsettled.
    row.table.Empty();
    row.kind = ColumnKindOf(row.kind, row.table, row.text);
}
