/*
 * Translates columns between the stored pair of texts and the record the page works on.
 * DecodeStoredColumn fills the names and the function but no kind; ResolveColumnTables then
 * completes table, owner and kind, trying the data dictionary, the current catalogue and finally
 * the text itself. EncodeStoredColumn goes the other way, and StripAggregateFunction takes an
 * aggregate apart on bare strings. Results therefore depend on which data source is current when a
 * function runs.
 */
#include "studio/dbeditors/core/select_columns.h"

#include <cstring>

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

using corvane::shell::FieldString;
using corvane::shell::QuoteSqlIdentifier;
using corvane::shell::Unquoted;

namespace corvane::dbeditors {

const char* const kAggregateMax = "MAX";
const char* const kAggregateCount = "COUNT";
const char* const kAggregateNone = "NONE";
const char* const kAggregateCountDistinct = "COUNT DISTINCT";

namespace {

const char* const kAggregateLabels[] = {"MAX",   "MIN",  "AVG",           "SUM",
                                        "COUNT", "NONE", "COUNT DISTINCT"};

// Asked for anew at each use and possibly null, which callers have to rule out before following
// it.
corvane::shell::CCurrentDataSourceCatalog* Catalogue() {
    return corvane::shell::GetCurrentDataSourceCatalog();
}

// The text after the first full stop, or the whole text.
CString AfterFirstDot(const CString& text) {
    const int dot = text.Find('.');
    return dot < 0 ? text : text.Mid(dot + 1);
}

// A missing name matches anything, so a record without an owner accepts an entry of any owner, and
// the order of the dictionary decides between several.
bool SameOrEitherEmpty(const CString& a, const CString& b) {
    return a.IsEmpty() || b.IsEmpty() || a.CompareNoCase(b) == 0;
}

// The data dictionary's entry for the record, as ResolveColumnTables matches it.
const TColumnInfoRec* DictionaryEntryFor(TSearchSpecification& specification,
                                         const CColumnBaseInfo& record) {
    const CColumnInfoArray& dictionary = *specification.DataDictionaryArray();
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        const TColumnInfoRec& entry = dictionary.At(i);
        // Only the entry's name is unquoted here, so the record must already hold its column name
        // without quotes, as DecodeStoredColumn leaves it.
        if (Unquoted(FieldString(entry.columnName)).CompareNoCase(record.GetColumnName()) != 0)
            continue;
        CString table = Unquoted(FieldString(entry.tableName));
        CString owner;
        SplitQualifiedName(table, owner);
        if (SameOrEitherEmpty(table, record.GetTableName()) &&
            SameOrEitherEmpty(owner, record.GetOwner()))
            return &entry;
    }
    return nullptr;
}

}  // namespace

bool IsAggregateLabel(const CString& function) {
    for (const char* label : kAggregateLabels) {
        if (function.Compare(label) == 0)
            return true;
    }
    return false;
}

void DecodeStoredColumn(const CString& storedColumn, const CString& storedTable,
                        CColumnBaseInfo& record) {
    CString column = Unquoted(storedColumn);
    CString table = Unquoted(storedTable);
    CString owner;
    SplitQualifiedName(table, owner);
    CString function;
    // Table and owner are split beforehand because this call works on all four texts and can fill
    // them from the aggregate's argument; the record is therefore written only afterwards.
    corvane::shell::SplitAggregateExpression(table, owner, column, function);
    record.SetColumnName(column);
    record.SetTableName(AfterFirstDot(table));
    record.m_strOwner = owner;
    record.SetAggregate(function);
}

StoredColumn EncodeStoredColumn(const CColumnBaseInfo& record, const CString& function) {
    CString qualified = record.GetQualifiedTable();
    CString column = record.GetColumnName();
    // Text without a table may be an expression such as a + b, which quoting would turn into a
    // single identifier.
    if (!qualified.IsEmpty())
        QuoteSqlIdentifier(column);
    StoredColumn stored;
    // Only an empty function means no aggregate; the label "NONE" passed here would be written out
    // as a function call.
    if (function.IsEmpty()) {
        stored.table = qualified;
        QuoteSqlIdentifier(stored.table);
        stored.column = column;
        return stored;
    }
    CString argument = column;
    if (!qualified.IsEmpty()) {
        // The lookup comes before quoting, so it uses the plain name. For a record on orders
        // without an owner, where the catalogue gives the owner sales, SUM on amount becomes
        // SUM(sales.orders.amount) if no name needs quotes. A table the catalogue does not find
        // keeps the record's own name.
        if (record.GetOwner().IsEmpty() && Catalogue() != nullptr) {
            if (const TTableCatalogRec* table = Catalogue()->FindTable(qualified)) {
                qualified = table->table;
                if (table->owner[0] != 0)
                    qualified = CString(table->owner) + "." + qualified;
            }
        }
        QuoteSqlIdentifier(qualified);
        argument.Format("%s.%s", static_cast<LPCSTR>(qualified), static_cast<LPCSTR>(column));
    }
    // This label is not a function name in SQL, so it is rewritten as COUNT with DISTINCT inside
    // the parentheses.
    if (function.Compare(kAggregateCountDistinct) == 0) {
        stored.column.Format("%s(DISTINCT %s)", kAggregateCount, static_cast<LPCSTR>(argument));
    } else {
        stored.column.Format("%s(%s)", static_cast<LPCSTR>(function),
                             static_cast<LPCSTR>(argument));
    }
    return stored;
}

DWORD ClassifyColumnRecord(const CColumnBaseInfo* record) {
    if (record == nullptr)
        return kColumnKindPlain;
    // A record that names a table but has no kind returns kColumnKindPlain here, so the text tests
    // below see only records without a table.
    if (record->GetKind() != kColumnKindPlain || !record->GetTableName().IsEmpty())
        return record->GetKind();
    const CString text = record->GetColumnName();
    if (text.IsEmpty())
        return kColumnKindSeparator;
    if (text.Left(2) == "<@" && text.Right(1) == ">")
        return kColumnKindVariable;
    return kColumnKindCustom;
}

void ResolveColumnTables(TSearchSpecification* specification, CObList& records) {
    if (specification == nullptr)
        return;
    // GetNext moves pos on before the record is examined, so each continue below goes to the next
    // one.
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
        auto* record = dynamic_cast<CColumnBaseInfo*>(records.GetNext(pos));
        if (record == nullptr)
            continue;
        if (const TColumnInfoRec* entry = DictionaryEntryFor(*specification, *record)) {
            CString table = Unquoted(FieldString(entry->tableName));
            CString owner;
            SplitQualifiedName(table, owner);
            record->SetTableName(table);
            record->m_strOwner = owner;
            record->SetKind(entry->dataType);
            continue;
        }
        const CString qualified = record->GetQualifiedTable();
        // A column found implies that the catalogue exists, which is why FindTable is called below
        // without another null test.
        const TColumnCatalogRec* column =
            Catalogue() != nullptr && !qualified.IsEmpty()
                ? Catalogue()->FindColumn(qualified, record->GetColumnName())
                : nullptr;
        if (column != nullptr) {
            const TTableCatalogRec* table = Catalogue()->FindTable(qualified);
            record->SetTableName(column->table);
            record->m_strOwner = table != nullptr ? CString(table->owner) : CString();
            record->SetKind(column->typeCode);
            continue;
        }
        // The names are saved and cleared before classifying, since ClassifyColumnRecord does not
        // look at the text while a table is set. A kind set earlier still survives. For a custom
        // text x+1 with table t and owner o, the column becomes o.t.x+1; as the table is then
        // empty, a second run does not add the prefix again.
        const CString formerTable = record->GetTableName();
        const CString formerOwner = record->GetOwner();
        record->SetTableName(CString());
        record->m_strOwner.Empty();
        record->SetKind(ClassifyColumnRecord(record));
        if (record->GetKind() == kColumnKindCustom && !formerTable.IsEmpty()) {
            CString text = formerTable + "." + record->GetColumnName();
            if (!formerOwner.IsEmpty())
                text = formerOwner + "." + text;
            record->m_strColumnName = text;
        }
    }
}

void StripAggregateFunction(CString& expression, CString& table) {
    const int open = expression.Find('(');
    // No parenthesis, or one at the very start, means there is no function name to test.
    if (open < 1)
        return;
    const CString function = expression.Left(open);
    // Searching from the end keeps nested calls whole: MAX(ABS(x)) yields ABS(x).
    const int close = expression.ReverseFind(')');
    CString argument = close > open ? expression.Mid(open + 1, close - open - 1) : CString();
    if (const int distinct = argument.Find("DISTINCT "); distinct >= 0)
        argument.Delete(distinct, static_cast<int>(std::strlen("DISTINCT ")));
    // Neither parameter has been changed up to this point, so an unknown function leaves both as
    // they came.
    if (!IsAggregateLabel(function))
        return;
    if (!table.IsEmpty()) {
        // Without a full stop ReverseFind gives -1, and Mid(0) keeps the whole argument.
        argument = argument.Mid(argument.ReverseFind('.') + 1);
    } else if (const int dot = argument.ReverseFind('.'); dot >= 0) {
        table = argument.Left(dot);
        argument = argument.Mid(dot + 1);
    }
    expression = argument;
    // Quotes go only after the split, because each part carries its own pair: "t"."c" becomes t
    // and c.
    corvane::shell::StripEnclosingQuotes(table);
    corvane::shell::StripEnclosingQuotes(expression);
}

}  // namespace corvane::dbeditors
