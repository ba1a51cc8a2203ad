/*
 * Computes the markup pane's first layout and gathers the column names it offers as snippets. The
 * collectors strip quotes from table and column separately, then join them through
 * ColumnSnippetName and append to the caller's list without clearing it.
 */
#include "studio/editors/core/markup_pane_rules.h"

#include "model/new_record_builder_action.h"
#include "model/search_action.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

BOOL FirstPaneSizesFor(int cx, int cy, FirstPaneSizes* pSizes) {
    // Only the width is checked; a height of 0 still succeeds and gives a row ideal of 0.
    if (cx <= 0 || pSizes == nullptr)
        return FALSE;
    pSizes->rowIdeal = cy / 2;
    pSizes->rowMinimum = kFirstPaneMinimum;
    // The ideal is not raised to the minimum here: a width of 240 gives an ideal of 80 beside a
    // minimum of 100.
    pSizes->columnIdeal = cx / 3;
    pSizes->columnMinimum = kFirstPaneMinimum;
    return TRUE;
}

CString ColumnSnippetName(const CString& table, const CString& column) {
    return table.IsEmpty() ? column : table + "." + column;
}

void CollectSearchColumnSnippets(const TSearchSpecification& search, CStringList& names) {
    CSearchColumnArray columns;
    search.GetSearchColumns(columns);
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        const TSearchColumnRec& column = columns.At(i);
        CString table(column.tableName);
        CString name(column.columnName);
        corvane::shell::StripEnclosingQuotes(table);
        corvane::shell::StripEnclosingQuotes(name);
        names.AddTail(ColumnSnippetName(table, name));
    }
}

CString InsertTableName(const TInsertGroupSpecification& builder) {
    TInsertColumnInfoArray columns;
    builder.GetInsertColumns(columns);
    if (columns.GetCount() == 0)
        return CString();
    const TInsertColumnRec& first = columns.At(0);
    const CString table(first.tableName);
    return first.tableOwner[0] != '\0' ? CString(first.tableOwner) + "." + table : table;
}

void CollectCatalogueColumnSnippets(const CStringArray& tables, const CStringArray& columns,
                                    MetaTagColumns metaTags, CStringList& names) {
    // The two arrays run in parallel, so the loop ends with the shorter one.
    for (INT_PTR i = 0; i < columns.GetSize() && i < tables.GetSize(); ++i) {
        CString table = tables[i];
        CString column = columns[i];
        corvane::shell::StripEnclosingQuotes(table);
        corvane::shell::StripEnclosingQuotes(column);
        // The brackets are removed from a copy, leaving the column text whole for the ordinary
        // case below. A meta tag name is added without its table.
        CString inner = column;
        if (StripMetaTagBrackets(inner)) {
            if (metaTags == MetaTagColumns::kInnerName)
                names.AddTail(inner);
            continue;
        }
        names.AddTail(ColumnSnippetName(table, column));
    }
}

}  // namespace corvane::editors
