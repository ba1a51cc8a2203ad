/*
 * Moves a table action between its stored specification and the editor's grid rows, and computes
 * where the controls go. On loading, ShowActionTable yields the owner and table that
 * LoadTableCriteria and LoadTableValues give to the rows. SaveTableAction goes the other way: it
 * converts all rows first, and only when none is refused does it write the table, criteria and
 * values and rebuild the data dictionary. The layout functions at the end are arithmetic on their
 * arguments and touch no rows.
 */
#include "studio/dbeditors/core/modify_rules.h"

#include <memory>

#include "studio/dbeditors/core/dictionary_rules.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dbeditors {
namespace {

// The cast is unchecked, so the list may hold only rows derived from CColumnBaseInfo.
bool HasColumn(const CObject* row) {
    return !static_cast<const CColumnBaseInfo*>(row)->GetColumnName().IsEmpty();
}

// The table of a stored table text: "owner.table" quoted as a whole or by its parts, or a bare
// table; the part after the first full stop without its quotes.
CString StoredTablePart(const CString& stored) {
    // "dbo.Orders" in one pair of quotes loses them first, so that the split finds dbo and Orders.
    // When each part has its own quotes, stripping the outer pair first would leave stray ones in
    // the middle; that text is split as it stands and the table part is unquoted at the end.
    CString table = stored;
    // A name quoted as a whole, not part by part.
    if (table.Find("\".\"") < 0 && table.Find("'.'") < 0)
        table = shell::Unquoted(table);
    CString owner;
    SplitQualifiedName(table, owner);
    return shell::Unquoted(table);
}

}  // namespace

ActionTable ShowActionTable(const TSearchSpecification& specification,
                            const std::function<bool(const CString&)>& useBareName) {
    ActionTable shown;
    CTextArray tables;
    specification.GetTables(tables);
    if (tables.GetCount() > 0 && tables.GetTextAt(0) != nullptr)
        shown.shown = shell::Unquoted(ToCString(*tables.GetTextAt(0)));
    // The array hands its texts to the caller.
    tables.DeleteAll();
    // The split cuts its argument in place, so it works on a copy and `shown` keeps the full name
    // for the question below.
    shown.table = shown.shown;
    SplitQualifiedName(shown.table, shown.owner);
    // The callback is asked about the full name, and only if there is one. For dbo.Orders a yes
    // changes what is shown to Orders, while owner and table stay as split.
    if (!shown.shown.IsEmpty() && useBareName && useBareName(shown.shown))
        shown.shown = shown.table;
    return shown;
}

void LoadTableCriteria(const TSearchSpecification& specification, const ActionTable& table,
                       CObList& criteria) {
    LoadCriteria(specification, criteria);
    CCriteriaArray stored;
    specification.GetCriteria(stored);
    // The index runs along with the rows, which relies on LoadCriteria having made one row per
    // stored record in the same order. The records are read again because the table text is taken
    // from them.
    uint32_t i = 0;
    for (POSITION pos = criteria.GetHeadPosition(); pos != nullptr; ++i) {
        auto* criterion = static_cast<CCriteriaInfo*>(criteria.GetNext(pos));
        if (criterion->GetConjunction().IsEmpty())
            criterion->SetConjunction("and ");
        criterion->SetTableRef(StoredTablePart(shell::FieldString(stored.At(i).tableName)));
        // The action has one table, so its owner replaces whatever LoadCriteria put there.
        criterion->m_strOwner = table.owner;
    }
}

void LoadTableValues(const TInsertSpecification& specification, const ActionTable& table,
                     CObList& values) {
    DeleteObListContents(values);
    CValueArray stored;
    specification.GetValues(stored);
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const TValueRec& record = stored.At(i);
        // The unique_ptr holds the row until it is filled in; after release() the list owns it.
        auto value = std::make_unique<CValueInfo>();
        value->SetColumnName(shell::FieldString(record.name));
        value->SetTableName(table.table);
        value->m_strOwner = table.owner;
        value->SetValue(shell::FieldString(record.value));
        value->SetQuoteValue(shell::FieldString(record.quoteValue));
        value->SetNullValue(shell::FieldString(record.nullValue));
        value->SetIncludeIfEmpty(shell::FieldString(record.includeIfEmpty));
        values.AddTail(value.release());
    }
}

CString RowsTableName(const CObList& rows) {
    for (POSITION pos = rows.GetHeadPosition(); pos != nullptr;) {
        // The checked cast lets rows of another type be passed over. The first row with a table
        // decides, even if later rows name a different one.
        const auto* row = dynamic_cast<const CColumnBaseInfo*>(rows.GetNext(pos));
        if (row != nullptr && !row->GetQualifiedTable().IsEmpty())
            return row->GetQualifiedTable();
    }
    return CString();
}

StoreRefusal WriteValues(const CObList& values, CValueArray& out) {
    out.RemoveAll();
    for (POSITION pos = values.GetHeadPosition(); pos != nullptr;) {
        const auto* value = static_cast<const CValueInfo*>(values.GetNext(pos));
        // Quoting changes this copy only; the grid's row keeps the plain name.
        CString column = value->GetColumnName();
        if (!value->GetTableName().IsEmpty())
            shell::QuoteSqlIdentifier(column);
        TValueRec record = EmptyRecord<TValueRec>();
        // The chain stops at the first text that does not fit. The half-filled record is then
        // dropped, and the refusal carries the name the row is shown by.
        const bool stored =
            StoreFieldText(record.name, column.GetString()) &&
            StoreFieldText(record.value, value->GetValue().GetString()) &&
            StoreFieldText(record.nullValue, value->GetNullValue().GetString()) &&
            StoreFieldText(record.includeIfEmpty, value->GetIncludeIfEmpty().GetString()) &&
            StoreFieldText(record.quoteValue, value->GetQuoteValue().GetString());
        if (!stored)
            return {true, RowShownName(*value)};
        out.Append(record);
    }
    return {};
}

StoreRefusal WriteTableCriteria(const CObList& criteria, CCriteriaArray& out) {
    // The rows the user is still filling in stay in the grid; the stored form never has them.
    POSITION first = criteria.GetHeadPosition();
    // Rows empty, A, empty, B, empty give A to B, with the empty row between them included. If no
    // row has a column, both positions end up null and nothing is passed on.
    while (first != nullptr && !HasColumn(criteria.GetAt(first)))
        criteria.GetNext(first);
    POSITION last = criteria.GetTailPosition();
    while (last != nullptr && !HasColumn(criteria.GetAt(last)))
        criteria.GetPrev(last);
    // This list only borrows the rows, which `criteria` still owns. It must be emptied with
    // RemoveAll and never with a routine that deletes the contents, or the grid would lose its
    // records.
    CObList between;
    for (POSITION pos = first; pos != nullptr;) {
        const POSITION at = pos;
        between.AddTail(criteria.GetNext(pos));
        if (at == last)
            break;
    }
    const StoreRefusal refusal = WriteCriteria(between, out);
    between.RemoveAll();
    return refusal;
}

bool WriteActionTable(const CString& rowsTable, TSearchSpecification& specification) {
    // An unknown table returns before WriteTableList, which keeps the stored list. An empty name
    // skips the check, since clearing the list needs no catalogue.
    if (!rowsTable.IsEmpty()) {
        shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
        if (catalog == nullptr || catalog->FindTable(rowsTable) == nullptr)
            return false;
    }
    CStringList names(10);
    names.AddTail(rowsTable);
    return WriteTableList(names, specification);
}

StoreRefusal SaveTableAction(TDeleteSpecification& specification, CObList* criteria,
                             CObList* values, bool editorClosing) {
    // Both stored forms are completed before the specification is touched, so a refused value also
    // keeps the criteria from being stored.
    CCriteriaArray storedCriteria;
    CValueArray storedValues;
    if (criteria != nullptr) {
        if (StoreRefusal refusal = WriteTableCriteria(*criteria, storedCriteria))
            return refusal;
    }
    // Null for a specification that takes no values, in which case given value rows are not
    // written.
    auto* insert = dynamic_cast<TInsertSpecification*>(&specification);
    if (values != nullptr && insert != nullptr) {
        if (StoreRefusal refusal = WriteValues(*values, storedValues))
            return refusal;
    }
    // This waits until nothing can be refused any more, so a refused save leaves the user's rows
    // alone. The stored form is unaffected, as WriteTableCriteria has already left the outer rows
    // out.
    if (criteria != nullptr && editorClosing)
        TrimSeparatorRows(*criteria);

    // Update names its table by its values first.
    CString table = values != nullptr ? RowsTableName(*values) : CString();
    if (table.IsEmpty() && criteria != nullptr)
        table = RowsTableName(*criteria);
    // An unknown table does not stop the save: criteria and values are still stored below, and
    // only the dictionary is left as it was.
    const bool known = WriteActionTable(table, specification);
    if (criteria != nullptr)
        specification.SetCriteria(&storedCriteria);
    if (values != nullptr && insert != nullptr)
        insert->SetValues(&storedValues);
    if (known) {
        RebuildTableActionDictionary(specification, criteria != nullptr,
                                     values != nullptr ? &storedValues : nullptr, table);
    }
    return {};
}

// ---- Layout -------------------------------------------------------------------------------

TableEditorFrame TableEditorFrameSizes(bool update) {
    // Both kinds share the width of 461; Update is taller because it stacks two grids.
    return update ? TableEditorFrame{CSize(461, 265), CSize(461, 370)}
                  : TableEditorFrame{CSize(461, 136), CSize(461, 250)};
}

std::vector<int> DefaultTableGridWidths(TableGrid grid, bool largeFont, int clientWidth,
                                        int widestColumnText, int widestValueText) {
    // One more edge than there are columns: the criteria edges give widths of 53, 87, 64, 87, 65
    // and 71.
    std::vector<int> edges;
    switch (grid) {
        case TableGrid::kCriteria:
            edges = {9, 62, 149, 213, 300, 365, 436};
            break;
        case TableGrid::kInsertValues:
            edges = {9, 139, 269, 340};
            break;
        case TableGrid::kUpdateValues:
            edges = {9, 187, 365, 436};
            break;
    }
    // The edges are in normal-font pixels, so the client width is scaled down here and the
    // differences are scaled up again below. A criteria grid in a client 600 wide gets a last edge
    // of 480 - 8 + 1 = 473, so its last column is 473 - 365 = 108, or 135 after scaling.
    if (largeFont) {
        edges.front() = 11;
        edges.back() =
            clientWidth * 8 / 10 - edges.front() * 8 / 10 + (grid == TableGrid::kCriteria ? 1 : -1);
    }
    std::vector<int> widths;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        widths.push_back(ScaleForFont(edges[i + 1] - edges[i], largeFont));
    // This follows the scaling because the texts are compared with the final widths. A column 87
    // wide becomes 200 for a text of 200, but stops at 261 for one of 300; it never shrinks.
    if (grid == TableGrid::kCriteria) {
        auto widen = [](int& width, int widest) {
            if (width < widest)
                width = 3 * width < widest ? 3 * width : widest;
        };
        widen(widths[1], widestColumnText);
        widen(widths[3], widestValueText);
    }
    return widths;
}

std::vector<int> InsertValueColumnWidths(int gridWidth) {
    // The division rounds down and the last column takes what is left: a grid of 400 gives 152,
    // 152 and 91.
    const int share = gridWidth * 38 / 100;
    return {share, share, gridWidth - 2 * share - 5};
}

TableEditorLayout LayOutTableEditor(const CRect& client, bool update, CSize label, int tableHeight,
                                    CSize midLabel, CSize lowLabel, bool largeFont) {
    const int m = PageMargin(largeFont);
    TableEditorLayout layout;
    layout.label = CRect(client.left + m, client.top + m, client.left + m + label.cx,
                         client.top + m + label.cy);
    layout.table = CRect(layout.label.right + 5, layout.label.top, client.right - m,
                         layout.label.top + tableHeight);
    // Delete and Insert have one grid, which takes all the height under the label. The rectangles
    // for Update's controls keep their default value and are not to be used.
    if (!update) {
        layout.firstGrid =
            CRect(client.left + m, layout.label.bottom + m, client.right - m, client.bottom - m);
        return layout;
    }
    // From here each rectangle hangs from the one above it, so the order of these steps matters.
    const int midTop = layout.label.bottom + 15;
    layout.midLabel =
        CRect(client.left + m, midTop, client.left + m + midLabel.cx, midTop + midLabel.cy);
    const int gridTop = layout.midLabel.bottom + 5;
    // The 40 covers the gap of 20 above the lower label, the 5 below it and 15 for the label
    // itself. With the client bottom at 265, a margin of 7 and gridTop at 60, the first grid is 79
    // high; a label 15 high leaves the second grid 79 too. A taller label takes its extra height
    // from the second grid alone.
    const int gridHeight = (client.bottom - m - gridTop - 40) / 2;
    layout.firstGrid = CRect(client.left + m, gridTop, client.right - m, gridTop + gridHeight);
    const int lowTop = layout.firstGrid.bottom + 20;
    layout.lowLabel =
        CRect(client.left + m, lowTop, client.left + m + lowLabel.cx, lowTop + lowLabel.cy);
    layout.secondGrid =
        CRect(client.left + m, layout.lowLabel.bottom + 5, client.right - m, client.bottom - m);
    return layout;
}

}  // namespace corvane::dbeditors
