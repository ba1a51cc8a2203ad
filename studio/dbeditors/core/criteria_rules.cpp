/*
 * Converts search criteria between fixed-size stored records and the row objects that a page
 * edits. Loading empties the list and builds one row per record. Saving goes the other way through
 * a local array, and the specification is touched only once every row has fitted its fields. Rows
 * without a column act as separators: they are what gets trimmed at the ends, and they decide
 * where a conjunction is dropped.
 */
#include "studio/dbeditors/core/criteria_rules.h"

#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dbeditors {
namespace {

// The cast is unchecked, so the list must hold nothing but CCriteriaInfo objects.
bool HasColumn(const CObject* row) {
    return !static_cast<const CCriteriaInfo*>(row)->GetColumnName().IsEmpty();
}

}  // namespace

CString RefusedColumnMessage(const CString& column) {
    CString message;
    // The limit is written into the text rather than taken from the record's fields, so a change
    // of their size has to be repeated here.
    message.Format(
        "The text of the column %s is longer than 127 characters, more than the action can "
        "hold. Please shorten it.",
        column.GetString());
    return message;
}

CString RowShownName(const CColumnBaseInfo& row) {
    const CString table = row.GetQualifiedTable();
    return table.IsEmpty() ? row.GetColumnName() : table + "." + row.GetColumnName();
}

std::unique_ptr<CCriteriaInfo> MakeCriterion(const TCriteriaRec& record) {
    auto criterion = std::make_unique<CCriteriaInfo>();
    criterion->SetColumnName(shell::FieldString(record.columnName));
    // The split works on table in place and so has to come before SetTableRef: "dbo.orders" leaves
    // "dbo" in owner and "orders" in table.
    CString table = shell::FieldString(record.tableName);
    CString owner;
    SplitQualifiedName(table, owner);
    criterion->SetOwner(owner);
    criterion->SetTableRef(table);
    criterion->SetConjunction(shell::FieldString(record.conjunction));
    criterion->SetOperator(shell::FieldString(record.operatorCode));
    criterion->SetValue(shell::FieldString(record.value));
    criterion->SetNullValue(shell::FieldString(record.nullValue));
    criterion->SetQuoteValue(shell::FieldString(record.quoteValue));
    criterion->SetIncludeIfEmpty(shell::FieldString(record.includeIfEmpty));
    criterion->SetKind(kColumnKindPlain);
    return criterion;
}

void LoadCriteria(const TSearchSpecification& specification, CObList& criteria) {
    DeleteObListContents(criteria);
    CCriteriaArray stored;
    specification.GetCriteria(stored);
    // The list holds raw pointers, so release() hands it the ownership; DeleteObListContents frees
    // the rows at the next load.
    for (uint32_t i = 0; i < stored.GetCount(); ++i)
        criteria.AddTail(MakeCriterion(stored.At(i)).release());
}

void TrimSeparatorRows(CObList& criteria) {
    // Emptiness is tested first in both loops because a list of separators alone is used up
    // entirely by this one.
    while (!criteria.IsEmpty() && !HasColumn(criteria.GetHead()))
        delete criteria.RemoveHead();
    while (!criteria.IsEmpty() && !HasColumn(criteria.GetTail()))
        delete criteria.RemoveTail();
}

StoreRefusal WriteCriteria(const CObList& criteria, CCriteriaArray& out) {
    out.RemoveAll();
    bool previousHasColumn = false;
    for (POSITION pos = criteria.GetHeadPosition(); pos != nullptr;) {
        const auto* criterion = static_cast<const CCriteriaInfo*>(criteria.GetNext(pos));
        CString column = criterion->GetColumnName();
        CString table = criterion->GetQualifiedTable();
        // A column without a table is written exactly as the row holds it, with no quoting.
        if (!table.IsEmpty()) {
            shell::QuoteSqlIdentifier(column);
            shell::QuoteSqlIdentifier(table);
        }
        const CString operatorCode = criterion->GetOperator();
        const bool noValue = operatorCode == "inul" || operatorCode == "nnul";
        // For the rows A, separator, B, each with "and", the separator keeps its conjunction
        // because A has a column, while A and B are stored with an empty one.
        const CString conjunction = previousHasColumn ? criterion->GetConjunction() : CString();
        const CString value = noValue ? CString() : criterion->GetValue();

        TCriteriaRec record = EmptyRecord<TCriteriaRec>();
        // The chain stops at the first text that does not fit; the half-filled record is then
        // dropped, and the refusal names the row but not the field.
        const bool stored =
            StoreFieldText(record.conjunction, conjunction.GetString()) &&
            StoreFieldText(record.operatorCode, operatorCode.GetString()) &&
            StoreFieldText(record.columnName, column.GetString()) &&
            StoreFieldText(record.tableName, table.GetString()) &&
            StoreFieldText(record.value, value.GetString()) &&
            StoreFieldText(record.nullValue, criterion->GetNullValue().GetString()) &&
            StoreFieldText(record.includeIfEmpty, criterion->GetIncludeIfEmpty().GetString()) &&
            StoreFieldText(record.quoteValue, criterion->GetQuoteValue().GetString());
        if (!stored)
            return {true, RowShownName(*criterion)};
        out.Append(record);
        previousHasColumn = !criterion->GetColumnName().IsEmpty();
    }
    return {};
}

StoreRefusal SaveCriteria(CObList& criteria, bool editorClosing,
                          TSearchSpecification* specification) {
    // Trimming changes the page's own list, and the removed rows stay removed even if the write
    // below is refused.
    if (editorClosing)
        TrimSeparatorRows(criteria);
    CCriteriaArray stored;
    StoreRefusal refusal = WriteCriteria(criteria, stored);
    // The rows are converted even without a specification, so the caller still learns of a text
    // that is too long.
    if (!refusal && specification != nullptr)
        specification->SetCriteria(&stored);
    return refusal;
}

}  // namespace corvane::dbeditors
