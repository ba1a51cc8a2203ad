// The parts of the generated Search, Update and Delete actions filled from the page models.
// Every text goes through the record's field setter, which refuses a text longer than its field
// rather than cutting it: a cut name would be another table's or column's name in the SQL.

#include <memory>
#include <vector>

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/builders/core/page_models.h"
#include "studio/builders/core/search_build.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"

using corvane::builders::AddColumnInfoRecord;
using corvane::builders::FillCriterionRecord;
using corvane::builders::MakeCode;
using corvane::builders::MakeFieldName;
using corvane::builders::MakeIdentifier;

namespace {

// Quotes a copy, so the model's own name stays as it is; the comparisons further down use the
// model's names, not quoted ones.
CString Quoted(const CString& name) {
    CString text = name;
    corvane::shell::QuoteSqlIdentifier(text);
    return text;
}

// False when the setter refuses the text. Callers chain the stores, so the first refusal ends the
// filling; the record is then only partly set and must not be appended.
bool Store(char* field, const CString& text) {
    return StoreFieldText(field, static_cast<LPCSTR>(text));
}

const char* TrueFalse(BOOL flag) {
    return flag ? "true" : "false";
}

}  // namespace

namespace corvane::builders {

// Builds the entry from an empty record, so nothing the caller's record held before survives. On
// FALSE it may be half filled, which is why AddColumnInfoRecord appends it only after a TRUE.
BOOL FillColumnInfoRecord(TColumnInfoRec& record, const TColumnInfo& column) {
    record = EmptyRecord<TColumnInfoRec>();
    record.dataType = column.m_dwDataType;
    record.flags[0] = 1;
    record.columnType = column.m_dwDataType == MakeCode("rowi") ? 3 : 0;
    return Store(record.columnName, Quoted(column.m_strColumnName)) &&
           Store(record.tableName, Quoted(column.GetQualifiedTable()));
}

// A null conjunction becomes none and a null operator becomes iseq. Whether the value is quoted
// follows from the column, not from the value's text; a caller that needs it otherwise has to
// store quoteValue again afterwards.
BOOL FillCriterionRecord(TCriteriaRec& record, const TColumnInfo& column, const CString& value,
                         const char* conjunction, const char* op, BOOL includeIfEmpty) {
    record = EmptyRecord<TCriteriaRec>();
    return Store(record.conjunction, conjunction != nullptr ? conjunction : "none") &&
           Store(record.operatorCode, op != nullptr ? op : "iseq") &&
           Store(record.columnName, Quoted(column.m_strColumnName)) &&
           Store(record.tableName, Quoted(column.GetQualifiedTable())) &&
           Store(record.value, value) && Store(record.includeIfEmpty, TrueFalse(includeIfEmpty)) &&
           Store(record.quoteValue, TrueFalse(column.NeedsQuotes()));
}

// TRUE means the dictionary holds the column, whether it was there before or is appended now. So
// criteria and values can share one dictionary without looking for duplicates themselves.
BOOL AddColumnInfoRecord(CColumnInfoArray& dictionary, const TColumnInfo& column) {
    const CString table = column.GetQualifiedTable();
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        CString held = dictionary.At(i).tableName;
        CString name = dictionary.At(i).columnName;
        // The records hold names as QuoteSqlIdentifier left them, so the quotes come off these
        // copies before the comparison; the dictionary itself stays quoted.
        shell::StripEnclosingQuotes(held);
        shell::StripEnclosingQuotes(name);
        if (held.CompareNoCase(table) == 0 && name.CompareNoCase(column.m_strColumnName) == 0)
            return TRUE;
    }
    TColumnInfoRec record;
    return FillColumnInfoRecord(record, column) && dictionary.Append(record) >= 0;
}

// A name the user wrote without its owner is the table the catalogue qualified.
BOOL SameTable(const CString& a, const CString& b) {
    if (a.CompareNoCase(b) == 0)
        return TRUE;
    CString tableA = a;
    CString ownerA;
    CString tableB = b;
    CString ownerB;
    SplitQualifiedName(tableA, ownerA);
    SplitQualifiedName(tableB, ownerB);
    // Owners decide only when both names have one: orders matches dbo.Orders, since the first
    // owner is empty, but sales.orders and dbo.orders stay different although their table parts
    // agree.
    return (ownerA.IsEmpty() || ownerB.IsEmpty()) && tableA.CompareNoCase(tableB) == 0;
}

// The action is touched only once the text is in the array, so on FALSE it keeps the tables it
// had.
BOOL SetOnlyTable(TSearchSpecification& action, const CString& table) {
    auto text = std::make_unique<CText>(static_cast<LPCSTR>(table));
    CTextArray tables;
    if (tables.AddObject(text.get()) < 0)
        return FALSE;
    // The array refers to the text now, so the unique_ptr must let go of it or would delete it on
    // return. When AddObject fails, the unique_ptr still frees it.
    text.release();
    action.SetTables(&tables);
    return TRUE;
}

// A name that carries an owner keeps it. A bare one takes the owner from the current data source's
// catalogue: orders becomes dbo.orders when its entry names dbo. Without a catalogue, an entry or
// an owner there, the name stays bare.
CString QualifiedTableName(const CString& qualified) {
    CString name = qualified;
    CString table = name;
    CString owner;
    SplitQualifiedName(table, owner);
    if (owner.IsEmpty()) {
        if (auto* catalog = shell::GetCurrentDataSourceCatalog()) {
            if (const TTableCatalogRec* found = catalog->FindTable(table)) {
                if (found->owner[0] != 0)
                    name.Format("%s.%s", found->owner, static_cast<LPCSTR>(table));
            }
        }
    }
    // Quoting comes last, because the split and the catalogue search need the plain name and the
    // owner may only just have been added.
    shell::QuoteSqlIdentifier(name);
    return name;
}

}  // namespace corvane::builders

BOOL TInfoBase::AddTables(CTextArray& tables) const {
    for (POSITION pos = m_tables.GetHeadPosition(); pos != nullptr;) {
        const CString name = corvane::builders::QualifiedTableName(m_tables.GetNext(pos));
        if (tables.AddObject(new CText(static_cast<LPCSTR>(name))) < 0)
            return FALSE;
    }
    return TRUE;
}

BOOL TInfoBase::AddSearchColumns(CSearchColumnArray& columns) const {
    auto add = [&columns](const TColumnInfo& column) {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        return Store(record.columnName, Quoted(column.m_strColumnName)) &&
               Store(record.tableName, Quoted(column.GetQualifiedTable())) &&
               columns.Append(record) >= 0;
    };
    TColumnList keys;
    CollectKeyColumns(keys);
    for (POSITION pos = keys.GetHeadPosition(); pos != nullptr;) {
        const TColumnInfo* key = keys.GetNext(pos);
        // A key gets a record here, ahead of the page's columns, only when GetKeyColumnPosition
        // gives 0 for it; other keys are left to the loop below.
        if (GetKeyColumnPosition(key) == 0 && !add(*key))
            return FALSE;
    }
    for (const TColumnInfo* column : OrderedColumns()) {
        if (!add(*column))
            return FALSE;
    }
    return TRUE;
}

// May run before or after the key criteria and update values on the same dictionary, as
// AddColumnInfoRecord passes over repeats; only the order of the records differs.
BOOL TInfoBase::AddColumnInfoRecords(CColumnInfoArray& dictionary) const {
    for (const TColumnInfo* column : OrderedColumns()) {
        if (!AddColumnInfoRecord(dictionary, *column))
            return FALSE;
    }
    return TRUE;
}

BOOL TRecordsInfo::AddOrderColumns(COrderInfoArray& order) const {
    const auto count = static_cast<DWORD>(m_sortColumns.GetCount());
    for (DWORD i = 0; i < count; ++i) {
        // m_sortOrder turns the place into a key and m_sortColumns the key into the column, so the
        // records follow the sort order. A place without a column is passed over and leaves no
        // empty record.
        const TSortColumn* sort = m_sortColumns.Get(m_sortOrder.KeyAt(i));
        if (sort == nullptr || sort->m_pColumn == nullptr)
            continue;
        TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
        // Only a flag of exactly 1 is written as ascending; any other value, even a nonzero one,
        // is stored as false.
        if (!Store(record.columnName, Quoted(sort->m_pColumn->m_strColumnName)) ||
            !Store(record.tableName, Quoted(sort->m_pColumn->GetQualifiedTable())) ||
            !Store(record.ascending, sort->m_bAscending == 1 ? "true" : "false") ||
            order.Append(record) < 0)
            return FALSE;
    }
    return TRUE;
}

// Writes one criterion per search column in page order. queryNames may be null; a column found in
// it passes its text on to GetValueText, and the others pass null.
BOOL TInfoBase::AddListCriteria(CCriteriaArray& criteria,
                                const std::map<const TColumnInfo*, CString>* queryNames) const {
    const BOOL multiTable = IsMultiTable();
    // Only the fields the Search page writes take up names, so both sides number alike.
    CStringList usedNames;
    const auto count = static_cast<DWORD>(m_columns.GetCount());
    for (DWORD i = 0; i < count; ++i) {
        const TColumnInfo* column = m_columns.Get(m_order.KeyAt(i));
        if (column == nullptr)
            continue;
        CString name =
            MakeFieldName(*column, multiTable, column->m_bUserEntersValue ? &usedNames : nullptr);
        // inul and nnul compare with nothing, so the value stays empty and is not quoted, whatever
        // the column's type.
        const bool nullOperator =
            column->m_dwOperator == MakeCode("inul") || column->m_dwOperator == MakeCode("nnul");
        CString value;
        if (!nullOperator) {
            // GetValueText works on a copy, so GetOperatorText below gets the name just as
            // MakeFieldName made it.
            CString valueName = name;
            const CString* queryAction = nullptr;
            if (queryNames != nullptr) {
                const auto found = queryNames->find(column);
                if (found != queryNames->end())
                    queryAction = &found->second;
            }
            column->GetValueText(value, valueName, queryAction);
        }
        TCriteriaRec record;
        // The iseq and FALSE given here are placeholders; the column's own operator and
        // include-if-empty flag replace them below, before the record is appended.
        if (!FillCriterionRecord(record, *column, value, i == 0 ? "none" : "and ", "iseq", FALSE))
            return FALSE;
        CString op;
        column->GetOperatorText(op, name);
        if (!Store(record.operatorCode, op) ||
            !Store(record.includeIfEmpty, TrueFalse(column->m_bIncludeIfEmpty)))
            return FALSE;
        if (nullOperator)
            Store(record.quoteValue, "false");
        if (criteria.Append(record) < 0)
            return FALSE;
    }
    return TRUE;
}

// Compares each key with the page argument that carries it. An empty onlyTable takes the keys of
// every table, and a null dictionary means the columns are not recorded.
BOOL TInfoBase::AddKeyCriteria(const TColumnList& keys, BOOL includeIfEmpty,
                               CCriteriaArray& criteria, CColumnInfoArray* dictionary,
                               const CString& onlyTable) const {
    // Keys are numbered over the whole list, as the page's link numbers them, also when only
    // one table's keys are compared.
    int n = 0;
    // Kept apart from n: the first criterion written needs the conjunction none, even when it
    // belongs to the second or third key.
    bool first = true;
    for (POSITION pos = keys.GetHeadPosition(); pos != nullptr;) {
        const TColumnInfo* key = keys.GetNext(pos);
        ++n;
        if (!onlyTable.IsEmpty() &&
            !corvane::builders::SameTable(key->GetQualifiedTable(), onlyTable))
            continue;
        CString table = key->GetQualifiedTable();
        // Only the argument's name uses the converted table name; FillCriterionRecord reads the
        // qualified name from the key again.
        MakeIdentifier(table);
        CString value;
        // With the keys orders.id and items.id and onlyTable set to items, the first key only
        // raises n to 1, and the single criterion compares items.id with <@ARG items_uid2>.
        value.Format("<@ARG %s_uid%d>", static_cast<LPCSTR>(table), n);
        TCriteriaRec record;
        if (!FillCriterionRecord(record, *key, value, first ? "none" : "and ", "iseq",
                                 includeIfEmpty) ||
            criteria.Append(record) < 0)
            return FALSE;
        first = false;
        if (dictionary != nullptr && !AddColumnInfoRecord(*dictionary, *key))
            return FALSE;
    }
    return TRUE;
}

BOOL TInfoBase::AddKeyCriteria(CCriteriaArray& criteria) const {
    TColumnList keys;
    CollectKeyColumns(keys);
    return AddKeyCriteria(keys, FALSE, criteria, nullptr);
}

BOOL TInfoBase::AddUpdateKeyCriteria(CCriteriaArray& criteria, CColumnInfoArray& dictionary) const {
    TColumnList keys;
    CollectKeyColumns(keys);
    return AddKeyCriteria(keys, TRUE, criteria, &dictionary);
}

// Collects the keys of all tables and lets onlyTable pick, rather than collecting just this
// table's keys, because a shorter list would change the numbers in the argument names.
BOOL TInfoBase::AddUpdateKeyCriteria(const CString& table, CCriteriaArray& criteria,
                                     CColumnInfoArray& dictionary) const {
    TColumnList keys;
    CollectKeyColumns(keys);
    return AddKeyCriteria(keys, TRUE, criteria, &dictionary, table);
}

// Here the list holds only the keys collected for the delete table, so the argument numbers count
// within that table and not over all the page's keys.
BOOL TDetailsInfo::AddDeleteKeyCriteria(CCriteriaArray& criteria,
                                        CColumnInfoArray& dictionary) const {
    TColumnList keys;
    CollectTableKeyColumns(GetDeleteTable(), keys);
    return AddKeyCriteria(keys, TRUE, criteria, &dictionary);
}

BOOL TInfoBase::AddUpdateValues(const CString& table, CValueArray& values,
                                CColumnInfoArray& dictionary) const {
    const BOOL multiTable = IsMultiTable();
    // Named as the Record Detail page names its editable fields.
    CStringList usedNames;
    for (const TColumnInfo* column : OrderedColumns()) {
        if (!column->m_bEditable)
            continue;
        // The name is made before the table is tested, so editable fields of other tables take up
        // their names too. Testing first could give a field of the second table a name that the
        // page uses for a field of the first.
        const CString name = MakeFieldName(*column, multiTable, &usedNames);
        // Unlike SameTable, this compares the whole name, so the table must be passed with its
        // owner when GetQualifiedTable gives one.
        if (column->GetQualifiedTable().CompareNoCase(table) != 0)
            continue;
        TValueRec record = EmptyRecord<TValueRec>();
        CString value;
        value.Format("<@ARG %s>", static_cast<LPCSTR>(name));
        if (!Store(record.name, Quoted(column->m_strColumnName)) || !Store(record.value, value) ||
            !Store(record.nullValue, "false") || !Store(record.includeIfEmpty, "true") ||
            !Store(record.quoteValue, TrueFalse(column->NeedsQuotes())) ||
            values.Append(record) < 0 || !AddColumnInfoRecord(dictionary, *column))
            return FALSE;
    }
    return TRUE;
}
