/*
 * Rewrites the names in a search specification against two views of the catalogue:
 * QualifyTableNames works from the list its caller passes, while the aggregate functions ask the
 * current data source's catalogue. Both entry points that take a specification read an array out
 * of it, change the entries and set the array back, so the edits take effect through that last
 * call. The column dictionary is the exception, being extended in place through its pointer.
 * RequalifySearchColumns leaves the text of each expression to RequalifyAggregateExpression and
 * handles only storing and refusal.
 */
#include "studio/editors/core/search_qualification.h"

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "studio/shell/core/sql_names.h"

namespace sh = corvane::shell;
using corvane::shell::FieldString;
using corvane::shell::Unquoted;

namespace {

constexpr const char* kCountDistinct = "COUNT DISTINCT";
constexpr const char* kCount = "COUNT";

CString TextString(const CText* text) {
    if (text == nullptr)
        return CString();
    // The length is passed explicitly, so the copy does not depend on a terminating zero.
    return CString(text->PointerAt(0), static_cast<int>(text->GetCharCount()));
}

// The part of the name after its first full stop, or the whole name.
CString AfterOwner(const CString& name) {
    const int dot = name.Find('.');
    return dot < 0 ? name : name.Mid(dot + 1);
}

const CatalogueTable* FindCatalogueTable(const std::vector<CatalogueTable>& catalogue,
                                         const CString& name) {
    // Quotes are removed both before and after the owner is cut off, so a table part with its own
    // quotes can match too. The owner plays no part in the comparison: if two owners have a table
    // of the same name, the first in catalogue order is taken.
    const CString wanted = Unquoted(AfterOwner(Unquoted(name)));
    for (const CatalogueTable& table : catalogue) {
        if (table.name.CompareNoCase(wanted) == 0)
            return &table;
    }
    return nullptr;
}

bool HasColumnReference(const CColumnInfoArray& dictionary, const CString& table,
                        const CString& column) {
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        const TColumnInfoRec& entry = dictionary.At(i);
        if (Unquoted(FieldString(entry.columnName)).CompareNoCase(column) != 0)
            continue;
        const CString entryTable = FieldString(entry.tableName);
        CString quoted = table;
        sh::QuoteSqlIdentifier(quoted);
        // The table may be recorded quoted or plain, so both forms are tried. Quoting changes its
        // argument in place, hence the copy of table.
        if (entryTable.CompareNoCase(quoted) == 0 || Unquoted(entryTable).CompareNoCase(table) == 0)
            return true;
    }
    return false;
}

// The catalogue's qualified name of the table, looked up with its owner first and then without.
CString CatalogueQualified(const CString& owner, const CString& table) {
    sh::CCurrentDataSourceCatalog* catalogue = sh::GetCurrentDataSourceCatalog();
    if (catalogue == nullptr)
        return CString();
    const TTableCatalogRec* found =
        owner.IsEmpty() ? nullptr : catalogue->FindTable(owner + "." + table);
    if (found == nullptr)
        found = catalogue->FindTable(table);
    // The second lookup ignores the owner, so the name returned can carry a different owner from
    // the one asked for.
    if (found == nullptr)
        return CString();
    CString qualified = found->owner;
    if (!qualified.IsEmpty())
        qualified += ".";
    return qualified + found->table;
}

}  // namespace

CString CatalogueTable::QualifiedName() const {
    return owner.IsEmpty() ? name : owner + "." + name;
}

BOOL QualifyTableNames(TSearchSpecification& specification,
                       const std::vector<CatalogueTable>& catalogue) {
    if (catalogue.empty())
        return FALSE;
    CTextArray tables;
    specification.GetTables(tables);
    CColumnInfoArray* dictionary = specification.DataDictionaryArray();
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        CText* name = tables.GetTextAt(i);
        const CatalogueTable* table = FindCatalogueTable(catalogue, TextString(name));
        // A table that the catalogue does not hold keeps its name as written and gains no column
        // references.
        if (name == nullptr || table == nullptr)
            continue;
        CString qualified = table->QualifiedName();
        sh::QuoteSqlIdentifier(qualified);
        name->AssignString(qualified);
        for (const CatalogueTable::Column& column : table->columns) {
            // The check runs against the dictionary as it grows, so references appended for
            // earlier tables count as well. The unquoted qualified name is used here, unlike the
            // quoted one stored in the table list.
            if (!HasColumnReference(*dictionary, table->QualifiedName(), column.name)) {
                TColumnInfoRec reference;
                sh::MakeColumnReference(&reference, table->QualifiedName(), column.name,
                                        column.kind);
                dictionary->Append(reference);
            }
        }
    }
    specification.SetTables(&tables);
    tables.DeleteAll();
    return TRUE;
}

// Splits "dbo.Orders" at its first full stop into owner and table, then lets
// SplitAggregateExpression separate the function from the column. If that leaves column Id and
// function SUM, and neither the catalogue nor quoting alters the name, the result is
// SUM(dbo.Orders.Id); with COUNT DISTINCT it is COUNT(DISTINCT dbo.Orders.Id).
BOOL RequalifyAggregateExpression(const CString& expression, const CString& table,
                                  CString& rewritten) {
    CString column = Unquoted(expression);
    CString tableName = Unquoted(table);
    CString owner;
    const int dot = tableName.Find('.');
    if (dot >= 0) {
        owner = tableName.Left(dot);
        tableName = tableName.Mid(dot + 1);
    }
    CString function;
    sh::SplitAggregateExpression(tableName, owner, column, function);
    if (function.IsEmpty())
        return FALSE;

    CString argument = column;
    // Without a table the column stands alone as the argument. A table the catalogue cannot find
    // is still used, under the owner and name given.
    if (!tableName.IsEmpty()) {
        CString reference = owner.IsEmpty() ? tableName : owner + "." + tableName;
        const CString qualified = CatalogueQualified(owner, tableName);
        if (!qualified.IsEmpty())
            reference = qualified;
        // Quoting comes after the choice of name, so the catalogue's form and the fallback are
        // treated alike.
        sh::QuoteSqlIdentifier(reference);
        argument = reference + "." + column;
    }
    if (function == kCountDistinct)
        rewritten.Format("%s(DISTINCT %s)", kCount, static_cast<LPCSTR>(argument));
    else
        rewritten.Format("%s(%s)", static_cast<LPCSTR>(function), static_cast<LPCSTR>(argument));
    return TRUE;
}

BOOL RequalifySearchColumns(TSearchSpecification& specification, CStringArray* refused) {
    CSearchColumnArray columns;
    specification.GetSearchColumns(columns);
    BOOL allStored = TRUE;
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        TSearchColumnRec& record = columns.At(i);
        CString rewritten;
        // A column without an aggregate function is skipped and keeps its text.
        if (!RequalifyAggregateExpression(FieldString(record.columnName),
                                          FieldString(record.tableName), rewritten))
            continue;
        if (!StoreFieldText(record.columnName, static_cast<LPCSTR>(rewritten))) {
            allStored = FALSE;
            if (refused != nullptr)
                refused->Add(rewritten);
        }
    }
    // Runs even after a refusal, so the columns that did fit are still saved.
    specification.SetSearchColumns(&columns);
    return allStored;
}
