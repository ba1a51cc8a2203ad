/*
 * Holds the Select page's column, ORDER BY, GROUP BY and group-criteria lists, filled from a
 * search specification by Load and written back by Save. The lists own their records. A selected
 * column's m_nIndex is its link to ORDER BY: the zero-based position of its entry there, or
 * negative for none. Because links are positions, code that deletes or adds ORDER BY entries must
 * renumber them, and code that changes a column's function calls SyncLinkedOrderColumns to pass it
 * on to the linked entry. ApplySelectType makes the lists agree with the chosen select type, and
 * Load ends with it.
 */
#include "studio/dbeditors/core/select_rules.h"

#include <cctype>
#include <cstdio>

#include "data/catalog_records.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

using corvane::shell::FieldString;
using corvane::shell::QuoteSqlIdentifier;
using corvane::shell::Unquoted;

namespace corvane::dbeditors {

namespace {

// Takes a snapshot of the list's pointers, so a caller may change the list while looping over the
// result. The list keeps ownership. Objects of another class are skipped, so an index into the
// result equals a list position only if the list holds nothing else.
template <class Record>
std::vector<Record*> RecordsOf(const CObList& list) {
    std::vector<Record*> records;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        if (auto* record = dynamic_cast<Record*>(list.GetNext(pos)))
            records.push_back(record);
    }
    return records;
}

// Counts every object of the list, as links do, unlike an index into RecordsOf. A negative index
// gives null, which lets callers pass the m_nIndex of an unlinked column directly. The range is
// checked first because GetAt needs a valid position.
template <class Record>
Record* RecordAt(const CObList& list, INT_PTR index) {
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    return dynamic_cast<Record*>(list.GetAt(list.FindIndex(index)));
}

// Each object leaves the list before it is deleted, so the list never holds a dangling pointer.
void DeleteRecords(CObList& list) {
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

// The loosest match: case and owner are ignored, so equally named tables of two owners count as
// the same.
bool SameTableAndColumn(const CColumnBaseInfo& a, const CColumnBaseInfo& b) {
    return a.GetTableName().CompareNoCase(b.GetTableName()) == 0 &&
           a.GetColumnName().CompareNoCase(b.GetColumnName()) == 0;
}

// Stricter than SameTableAndColumn, since it compares the qualified table instead of the bare
// table name.
bool SameQualifiedColumn(const CColumnBaseInfo& a, const CColumnBaseInfo& b) {
    return a.GetQualifiedTable().CompareNoCase(b.GetQualifiedTable()) == 0 &&
           a.GetColumnName().CompareNoCase(b.GetColumnName()) == 0;
}

// Also tells apart two uses of one column: MAX and SUM of the same column do not match.
bool SameShownColumn(const CColumnBaseInfo& a, const CColumnBaseInfo& b) {
    return SameTableAndColumn(a, b) && a.GetAggregate().CompareNoCase(b.GetAggregate()) == 0;
}

// Copies what identifies a column, its function and its kind. An ORDER BY entry's own settings,
// such as its direction, stay as they were.
void TakeIdentity(CColumnBaseInfo& entry, const CColumnBaseInfo& column) {
    entry.SetTableName(column.GetTableName());
    entry.m_strOwner = column.GetOwner();
    entry.m_strColumnName = column.GetColumnName();
    entry.SetAggregate(column.GetAggregate());
    entry.SetKind(column.GetKind());
}

// The column as the page names it to the user.
CString ShownName(const CColumnBaseInfo& record) {
    const CString table = record.GetQualifiedTable();
    return table.IsEmpty() ? record.GetColumnName() : table + "." + record.GetColumnName();
}

// Stores the text into the field; a text too long for it names the record in the refusal.
bool StoreText(char* field, const CString& text, const CColumnBaseInfo& record,
               SelectSaveRefusal& refusal) {
    if (StoreFieldText(field, text.GetString()))
        return true;
    // One record may fail in several fields, and a column may be in several lists, so a name
    // already in the refusal is not added again.
    const CString name = ShownName(record);
    for (INT_PTR i = 0; i < refusal.columns.GetSize(); ++i) {
        if (refusal.columns.GetAt(i) == name)
            return false;
    }
    refusal.columns.Add(name);
    return false;
}

// Column types for which MakeGroupCriterion sets quoting to "false" when the stored criterion says
// nothing about it.
const DWORD kUnquotedTypes[] = {MakeKind("long"), MakeKind("dobl"), MakeKind("bool"),
                                MakeKind("deci"), MakeKind("floa"), MakeKind("mone"),
                                MakeKind("rowi"), MakeKind("shor")};

}  // namespace

// Any index other than 1 or 2, including a negative one for no selection, means the Normal type.
SelectType SelectTypeOfIndex(int index) {
    switch (index) {
        case 1:
            return SelectType::kGroupSummaries;
        case 2:
            return SelectType::kTotalSummary;
        default:
            return SelectType::kNormal;
    }
}

// The answer depends on both type and target: Normal refuses the two lists, Group Summaries
// accepts just the page and the selected columns, and Total Summary refuses just the summary grid.
// The last return is reached only by a value outside the enumerators.
bool PageTakesDrop(SelectType type, SelectDropTarget target) {
    switch (type) {
        case SelectType::kNormal:
            return target != SelectDropTarget::kSelectedColumns &&
                   target != SelectDropTarget::kOrderBy;
        case SelectType::kGroupSummaries:
            return target == SelectDropTarget::kPage ||
                   target == SelectDropTarget::kSelectedColumns;
        case SelectType::kTotalSummary:
            return target != SelectDropTarget::kSummaryGrid;
    }
    return false;
}

SelectLists::SelectLists() = default;

// CObList does not delete the objects it points to, so they must be deleted here.
SelectLists::~SelectLists() {
    DeleteAll();
}

// Empties the four lists but keeps the select type and the specification pointer.
void SelectLists::DeleteAll() {
    DeleteRecords(columns);
    DeleteRecords(orderBy);
    DeleteRecords(groupBy);
    DeleteRecords(groupCriteria);
}

// ---- Loading ----------------------------------------------------------------------------

CSearchColumnInfo* SelectLists::MakeSearchColumn(const TSearchColumnRec& stored) const {
    auto* column = new CSearchColumnInfo;
    DecodeStoredColumn(FieldString(stored.columnName), FieldString(stored.tableName), *column);
    column->SetAlias(FieldString(stored.columnAlias));
    column->SetKind(kColumnKindPlain);
    return column;
}

// Tries three readings of the stored name in turn: a position among the selected columns, an
// alias, then a column name. A match sets the column's m_nIndex to index, so index must be the
// place the entry will take in orderBy. The columns must already be loaded.
COrderInfo* SelectLists::MakeOrderColumn(const TOrderInfoRec& stored, int index) {
    auto* entry = new COrderInfo;
    CString table = Unquoted(FieldString(stored.tableName));
    CString owner;
    SplitQualifiedName(table, owner);
    entry->SetTableName(table);
    entry->m_strOwner = owner;
    // Any text other than exactly "true" loads as descending.
    entry->SetAscending(FieldString(stored.ascending) == "true");
    const CString name = FieldString(stored.columnName);
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);

    // A position among the selected columns, as saving writes a linked entry.
    int position = 0;
    // With three selected columns, "2" links to the second one, while "0" or "4" is out of range
    // and is tried as an alias next. The cast is needed because isdigit is undefined for negative
    // char values.
    if (!name.IsEmpty() && std::isdigit(static_cast<unsigned char>(name[0])) &&
        std::sscanf(name.GetString(), "%d", &position) == 1 && position >= 1 &&
        position <= static_cast<int>(selected.size())) {
        CSearchColumnInfo* column = selected[position - 1];
        column->m_nIndex = index;
        TakeIdentity(*entry, *column);
        return entry;
    }
    CSearchColumnInfo* aliased = nullptr;
    for (CSearchColumnInfo* column : selected) {
        if (!name.IsEmpty() && column->GetAlias().Compare(name) == 0) {
            column->m_nIndex = index;
            aliased = column;
        }
    }
    // The entry keeps the alias as its unquoted name but takes table, column and function from the
    // aliased column, so that later comparisons by table and column find it.
    if (aliased != nullptr) {
        entry->SetUnquotedName(name);
        TakeIdentity(*entry, *aliased);
        return entry;
    }
    // The last reading is as a column name. An entry that matches no selected column is still
    // returned, without a link, since a Normal select may order by a column it does not show.
    DecodeStoredColumn(name, FieldString(stored.tableName), *entry);
    for (CSearchColumnInfo* column : selected) {
        if (column->GetAggregate() == entry->GetAggregate() &&
            column->GetColumnName() == entry->GetColumnName() &&
            column->GetTableName() == entry->GetTableName() &&
            column->GetOwner() == entry->GetOwner()) {
            column->m_nIndex = index;
            entry->SetKind(column->GetKind());
            break;
        }
    }
    return entry;
}

// Keeps a stored GROUP BY column only if a selected column has the same table and column name. One
// without a match does not enter the list, so the next Save does not write it.
void SelectLists::LoadGroupColumns() {
    CColumnReferenceArray stored;
    m_pSpecification->GetGroupColumns(stored);
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const CString column = Unquoted(FieldString(stored.At(i).columnName));
        CString table = Unquoted(FieldString(stored.At(i).tableName));
        CString owner;
        SplitQualifiedName(table, owner);
        for (const CSearchColumnInfo* candidate : selected) {
            if (candidate->GetTableName().CompareNoCase(table) != 0 ||
                candidate->GetColumnName().CompareNoCase(column) != 0)
                continue;
            // Owners are compared only when both sides name one. A stored table without owner
            // therefore matches a column of any owner, and the entry takes the owner from that
            // column.
            if (!owner.IsEmpty() && !candidate->GetOwner().IsEmpty() &&
                owner.CompareNoCase(candidate->GetOwner()) != 0)
                continue;
            auto* entry = new CColumnBaseInfo;
            entry->SetTableName(table);
            entry->m_strColumnName = column;
            entry->m_strOwner = candidate->GetOwner();
            entry->SetKind(candidate->GetKind());
            groupBy.AddTail(entry);
            // The first match ends the search, so a column selected twice, say with MAX and MIN,
            // gives one GROUP BY entry.
            break;
        }
    }
}

CGroupCriteriaInfo* SelectLists::MakeGroupCriterion(const TCriteriaRec& stored) const {
    auto* criterion = new CGroupCriteriaInfo;
    const CString conjunction = FieldString(stored.conjunction);
    // Gives a criterion stored without a conjunction a usable one, so the text is never empty
    // after loading.
    criterion->SetConjunction(conjunction.IsEmpty() ? CString("and ") : conjunction);
    criterion->SetOperator(FieldString(stored.operatorCode));
    criterion->SetValue(FieldString(stored.value));
    criterion->SetNullValue(FieldString(stored.nullValue));
    criterion->SetIncludeIfEmpty(FieldString(stored.includeIfEmpty));

    const CString columnText = FieldString(stored.columnName);
    const CString tableText = FieldString(stored.tableName);
    shell::CCurrentDataSourceCatalog* catalogue = shell::GetCurrentDataSourceCatalog();
    const TColumnCatalogRec* found = nullptr;
    const TTableCatalogRec* foundTable = nullptr;
    // The catalogue lookup needs a catalogue and both names. Otherwise found stays null, and the
    // kind below comes from ClassifyColumnRecord instead of the catalogue.
    if (catalogue != nullptr && !columnText.IsEmpty() && !tableText.IsEmpty()) {
        found = catalogue->FindColumn(Unquoted(tableText), Unquoted(columnText));
        if (found != nullptr)
            foundTable = catalogue->FindTable(Unquoted(tableText));
    }
    DecodeStoredColumn(columnText, tableText, *criterion);
    // Decoding leaves the function in the aggregate field, but a criterion keeps it as its group
    // function, which is what Save encodes. The aggregate is then cleared so that the function is
    // held in one place.
    criterion->SetGroupFunction(criterion->GetAggregate());
    criterion->SetAggregate(CString());

    CString quote = FieldString(stored.quoteValue);
    // A stored quote setting wins. The catalogue type decides only when none is stored, and when
    // the type is not in the table the setting stays empty.
    if (quote.IsEmpty() && found != nullptr) {
        for (DWORD type : kUnquotedTypes) {
            if (found->typeCode == type)
                quote = "false";
        }
    }
    criterion->SetQuoteValue(quote);
    if (found != nullptr) {
        if (criterion->GetOwner().IsEmpty() && foundTable != nullptr)
            criterion->m_strOwner = foundTable->owner;
        criterion->SetKind(found->typeCode);
    } else {
        criterion->SetKind(ClassifyColumnRecord(criterion));
    }
    return criterion;
}

// The order of the steps matters: ORDER BY and GROUP BY entries are matched against the selected
// columns, so those are loaded and resolved first. The specification is kept by pointer for Save
// and must outlive its use there.
void SelectLists::Load(TSearchSpecification& specification) {
    // Loading again (an action's other editor reloads it on every edit) starts from nothing.
    DeleteAll();
    m_pSpecification = &specification;
    bool anyFunction = false;

    CSearchColumnArray stored;
    specification.GetSearchColumns(stored);
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        CSearchColumnInfo* column = MakeSearchColumn(stored.At(i));
        anyFunction = anyFunction || !column->GetAggregate().IsEmpty();
        columns.AddTail(column);
    }
    // Must come before the ORDER BY entries are made, because they copy table, owner and kind from
    // these columns.
    ResolveColumnTables(&specification, columns);

    COrderInfoArray order;
    specification.GetOrderColumns(order);
    for (uint32_t i = 0; i < order.GetCount(); ++i) {
        // The loop counter serves as the link because each entry is appended right after it is
        // made, so the counter equals its place in orderBy.
        COrderInfo* entry = MakeOrderColumn(order.At(i), static_cast<int>(i));
        anyFunction = anyFunction || !entry->GetAggregate().IsEmpty();
        orderBy.AddTail(entry);
    }

    LoadGroupColumns();

    CCriteriaArray having;
    specification.GetHavingCriteria(having);
    for (uint32_t i = 0; i < having.GetCount(); ++i)
        groupCriteria.AddTail(MakeGroupCriterion(having.At(i)));
    if (!groupCriteria.IsEmpty())
        ResolveColumnTables(&specification, groupCriteria);

    // GROUP BY decides first, then any function on a selected or ORDER BY column. A specification
    // with SUM on one column and no GROUP BY opens as Total Summary, and the call then gives MAX
    // to the selected columns without a function.
    ApplySelectType(!groupBy.IsEmpty() ? SelectType::kGroupSummaries
                    : anyFunction      ? SelectType::kTotalSummary
                                       : SelectType::kNormal);
}

// ---- Saving -----------------------------------------------------------------------------

int SelectLists::GetOrderColumnPosition(const COrderInfo& entry, int index) const {
    int position = 0;
    for (const CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        ++position;
        if (column->m_nIndex == index && SameShownColumn(*column, entry))
            return position;
    }
    return 0;
}

// Writes four lists independently. A list goes to the specification only if all its texts fit
// their fields; if not, the specification keeps its previous version of that list while the others
// are still written. The refusal names the columns at fault, and is empty if all went well or
// nothing was loaded.
SelectSaveRefusal SelectLists::Save() const {
    SelectSaveRefusal refusal;
    if (m_pSpecification == nullptr)
        return refusal;

    CSearchColumnArray selected;
    bool fits = true;
    for (const CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        const StoredColumn stored = EncodeStoredColumn(*column, column->GetAggregate());
        // The &= evaluates its right side even when fits is already false, so the remaining fields
        // and records are still tried and the refusal names all the columns that do not fit.
        fits &= StoreText(record.columnName, stored.column, *column, refusal);
        fits &= StoreText(record.tableName, stored.table, *column, refusal);
        fits &= StoreText(record.columnAlias, column->GetAlias(), *column, refusal);
        selected.Append(record);
    }
    if (fits)
        m_pSpecification->SetSearchColumns(&selected);

    COrderInfoArray order;
    fits = true;
    // A Total Summary leaves the array empty, so the stored ORDER BY is cleared although the
    // entries stay in memory.
    if (m_type != SelectType::kTotalSummary) {
        int index = 0;
        for (const COrderInfo* entry : RecordsOf<COrderInfo>(orderBy)) {
            TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
            StoredColumn stored;
            // A linked entry is stored as a position: if its column is the third selected one, the
            // stored name is "3" and the table is empty. MakeOrderColumn reads this back. An
            // unlinked entry is stored by name.
            if (const int position = GetOrderColumnPosition(*entry, index); position > 0)
                stored.column.Format("%d", position);
            else
                stored = EncodeStoredColumn(*entry, entry->GetAggregate());
            fits &= StoreText(record.columnName, stored.column, *entry, refusal);
            fits &= StoreText(record.tableName, stored.table, *entry, refusal);
            StoreFieldText(record.ascending, entry->IsAscending() ? "true" : "false");
            order.Append(record);
            ++index;
        }
    }
    if (fits)
        m_pSpecification->SetOrderColumns(&order);

    // The other types store no GROUP BY nor HAVING, whatever was stored before.
    CColumnReferenceArray group;
    fits = true;
    if (m_type == SelectType::kGroupSummaries) {
        for (const CColumnBaseInfo* entry : RecordsOf<CColumnBaseInfo>(groupBy)) {
            TColumnRefRec record = EmptyRecord<TColumnRefRec>();
            CString table = entry->GetQualifiedTable();
            CString column = entry->GetColumnName();
            // Only a column with a table is quoted; one without a table is stored as its text
            // stands.
            if (!table.IsEmpty()) {
                QuoteSqlIdentifier(table);
                QuoteSqlIdentifier(column);
            }
            fits &= StoreText(record.columnName, column, *entry, refusal);
            fits &= StoreText(record.tableName, table, *entry, refusal);
            group.Append(record);
        }
    }
    if (fits)
        m_pSpecification->SetGroupColumns(&group);

    CCriteriaArray having;
    fits = true;
    // Criteria need at least one GROUP BY column. With none, an empty list is stored and clears
    // the earlier criteria.
    if (m_type == SelectType::kGroupSummaries && !groupBy.IsEmpty()) {
        for (const CGroupCriteriaInfo* criterion : RecordsOf<CGroupCriteriaInfo>(groupCriteria)) {
            TCriteriaRec record = EmptyRecord<TCriteriaRec>();
            const StoredColumn stored =
                EncodeStoredColumn(*criterion, criterion->GetGroupFunction());
            const CString op = criterion->GetOperator();
            // These two operators are stored without a value, even if the criterion still holds
            // one from an earlier operator.
            const CString value = op == "inul" || op == "nnul" ? CString() : criterion->GetValue();
            fits &= StoreText(record.columnName, stored.column, *criterion, refusal);
            fits &= StoreText(record.tableName, stored.table, *criterion, refusal);
            fits &= StoreText(record.conjunction, criterion->GetConjunction(), *criterion, refusal);
            fits &= StoreText(record.operatorCode, op, *criterion, refusal);
            fits &= StoreText(record.value, value, *criterion, refusal);
            fits &= StoreText(record.nullValue, criterion->GetNullValue(), *criterion, refusal);
            fits &= StoreText(record.includeIfEmpty, criterion->GetIncludeIfEmpty(), *criterion,
                              refusal);
            fits &= StoreText(record.quoteValue, criterion->GetQuoteValue(), *criterion, refusal);
            having.Append(record);
        }
    }
    if (fits)
        m_pSpecification->SetHavingCriteria(&having);
    return refusal;
}

// ---- Select types -----------------------------------------------------------------------

void SelectLists::ApplySelectType(SelectType type) {
    m_type = type;
    switch (type) {
        case SelectType::kGroupSummaries:
            ApplyGroupSummaries();
            break;
        case SelectType::kTotalSummary:
            ApplyTotalSummary();
            break;
        case SelectType::kNormal:
            ApplyNormalSelect();
            break;
    }
}

// A Normal select has no functions and no grouping. The ORDER BY functions are cleared directly as
// well as through the links, because unlinked entries stay in this type and a sync would not reach
// them.
void SelectLists::ApplyNormalSelect() {
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns))
        column->SetAggregate(CString());
    for (COrderInfo* entry : RecordsOf<COrderInfo>(orderBy))
        entry->SetAggregate(CString());
    SyncLinkedOrderColumns();
    DeleteRecords(groupBy);
    DeleteRecords(groupCriteria);
}

void SelectLists::ApplyGroupSummaries() {
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    bool anyFunction = false;
    for (const CSearchColumnInfo* column : selected)
        anyFunction = anyFunction || !column->GetAggregate().IsEmpty();
    // MAX is given only when nothing is grouped and no column has a function. Once there is
    // either, columns without a function are left alone, since they may be the grouped ones.
    if (groupBy.IsEmpty() && !anyFunction) {
        for (CSearchColumnInfo* column : selected)
            column->SetAggregate(kAggregateMax);
    }
    // Here an ORDER BY entry must belong to a selected column, so unlinked ones are deleted. The
    // removal renumbers the links, and the sync then follows the new numbers.
    RemoveUnlinkedOrderColumns();
    SyncLinkedOrderColumns();
}

// Every selected column needs a function here, so those without one get MAX and the others keep
// theirs. ORDER BY entries are not deleted, so they are there again after a switch to Normal.
void SelectLists::ApplyTotalSummary() {
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        if (column->GetAggregate().IsEmpty())
            column->SetAggregate(kAggregateMax);
    }
    DeleteRecords(groupBy);
    DeleteRecords(groupCriteria);
}

// ---- Aggregates and GROUP BY ------------------------------------------------------------

bool SelectLists::AddGroupColumn(const CColumnBaseInfo* record) {
    if (record == nullptr)
        return false;
    bool present = false;
    for (const CColumnBaseInfo* entry : RecordsOf<CColumnBaseInfo>(groupBy))
        present = present || SameQualifiedColumn(*entry, *record);
    if (!present) {
        auto* entry = new CColumnBaseInfo;
        entry->SetTableName(record->GetTableName());
        entry->m_strOwner = record->GetOwner();
        entry->m_strColumnName = record->GetColumnName();
        groupBy.AddTail(entry);
    }
    SyncLinkedOrderColumns();
    return !present;
}

// Removes at most one entry, the first with the same table and column, and ignores the owner.
bool SelectLists::RemoveGroupColumn(const CColumnBaseInfo* record) {
    if (record == nullptr)
        return false;
    bool removed = false;
    for (POSITION pos = groupBy.GetHeadPosition(); pos != nullptr && !removed;) {
        // GetNext moves pos on, so the position of the current entry is saved first for RemoveAt.
        const POSITION at = pos;
        const auto* entry = dynamic_cast<CColumnBaseInfo*>(groupBy.GetNext(pos));
        if (entry != nullptr && SameTableAndColumn(*entry, *record)) {
            groupBy.RemoveAt(at);
            delete entry;
            removed = true;
        }
    }
    SyncLinkedOrderColumns();
    return removed;
}

// Clears the function of the first matching column only. The result says that a column was found,
// even if it had no function before; AddPlainColumn relies on this to detect a column already in
// the list.
bool SelectLists::ClearColumnAggregate(const CColumnBaseInfo* record, bool includeCustom) {
    if (record == nullptr)
        return false;
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        if (column->GetKind() == kColumnKindCustom && !includeCustom)
            continue;
        if (SameQualifiedColumn(*column, *record)) {
            column->SetAggregate(CString());
            SyncLinkedOrderColumns();
            return true;
        }
    }
    return false;
}

// Sets MAX on all matching columns, replacing any function they had. Custom and variable columns
// are skipped unless includeCustom is set.
bool SelectLists::RestoreColumnAggregate(const CColumnBaseInfo* record, bool includeCustom) {
    if (record == nullptr)
        return false;
    bool changed = false;
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        const bool expression =
            column->GetKind() == kColumnKindCustom || column->GetKind() == kColumnKindVariable;
        if ((expression && !includeCustom) || !SameTableAndColumn(*column, *record))
            continue;
        column->SetAggregate(kAggregateMax);
        changed = true;
    }
    if (changed)
        SyncLinkedOrderColumns();
    return changed;
}

// A column already selected is not added twice: its function is cleared instead and the result is
// false, as for null. True means that a new column was appended.
bool SelectLists::AddPlainColumn(const CColumnBaseInfo* record) {
    if (record == nullptr || ClearColumnAggregate(record, true))
        return false;
    auto* column = new CSearchColumnInfo;
    column->SetKind(record->GetKind());
    column->m_strColumnName = record->GetColumnName();
    column->SetTableName(record->GetTableName());
    column->m_strOwner = record->GetOwner();
    columns.AddTail(column);
    return true;
}

// If the column is selected more than once, the function of the last occurrence is returned. Empty
// means either no function or no such column.
CString SelectLists::GetColumnAggregate(const CString& table, const CString& column) const {
    CString function;
    for (const CSearchColumnInfo* selected : RecordsOf<CSearchColumnInfo>(columns)) {
        if (selected->GetTableName().CompareNoCase(table) == 0 &&
            selected->GetColumnName().CompareNoCase(column) == 0)
            function = selected->GetAggregate();
    }
    return function;
}

namespace {

template <class Visit>
void ForEachDroppedColumn(const TDSInfoClipboard& clipboard, Visit visit) {
    for (int i = 0; i < clipboard.GetCount(); ++i) {
        const CTableInfo* table = clipboard.GetAt(i);
        if (table == nullptr)
            continue;
        for (const CColumnInfo* column : RecordsOf<CColumnInfo>(table->m_lstColumns))
            visit(*column);
    }
}

}  // namespace

void SelectLists::AddDroppedColumns(const TDSInfoClipboard& clipboard) {
    ForEachDroppedColumn(clipboard, [this](const CColumnInfo& column) {
        // A temporary record is enough, since AddPlainColumn copies what it needs and keeps no
        // pointer to it.
        CColumnBaseInfo record;
        record.CopyFrom(&column);
        AddPlainColumn(&record);
    });
}

// Unlike AddDroppedColumns, this does not look for duplicates: dropping a column twice lists it
// twice. Nameless columns and separators are skipped and not counted in the result.
int SelectLists::DropCatalogueColumns(const TDSInfoClipboard& clipboard) {
    int added = 0;
    ForEachDroppedColumn(clipboard, [&](const CColumnInfo& column) {
        if (column.GetColumnName().IsEmpty() || column.GetType() == kColumnKindSeparator)
            return;
        auto* record = new CSearchColumnInfo;
        record->CopyFrom(&column);
        if (m_type != SelectType::kNormal)
            record->SetAggregate(kAggregateMax);
        columns.AddTail(record);
        ++added;
    });
    return added;
}

// ---- ORDER BY links ---------------------------------------------------------------------

bool SelectLists::LinkOrderColumn(COrderInfo* entry, const std::vector<int>& selectedSummaryRows) {
    if (entry == nullptr)
        return false;
    // A column can be linked to one entry only, so those already linked are passed over.
    auto fits = [entry](const CSearchColumnInfo* column) {
        return column != nullptr && column->m_nIndex < 0 && SameTableAndColumn(*column, *entry);
    };
    CSearchColumnInfo* found = nullptr;
    // The rows selected in the summary grid come first, which decides between several uses of one
    // column, such as its MAX and its SUM. Rows out of range give null and are ignored.
    for (int row : selectedSummaryRows) {
        CSearchColumnInfo* column = RecordAt<CSearchColumnInfo>(columns, row);
        if (found == nullptr && fits(column))
            found = column;
    }
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        if (found == nullptr && fits(column))
            found = column;
    }
    // Without a free column the entry is acceptable only in a Normal select, where it may stay
    // unlinked.
    if (found == nullptr)
        return m_type == SelectType::kNormal;
    entry->SetAggregate(found->GetAggregate());
    found->m_nIndex = static_cast<LONG>(orderBy.GetCount());
    return true;
}

// Repairs links in two passes: the first drops those that no longer hold, the second gives
// unlinked entries a free column. For entries A, B and columns B (link 0), A (no link), B loses
// its link because entry 0 is A; then A gets link 0 and B link 1. Returns true if an entry's
// function changed, so that its shown text is out of date.
bool SelectLists::RelinkOrderColumns() {
    // By position in the list, as links count.
    std::vector<COrderInfo*> entries;
    // An object of another class leaves a null in its slot instead of being skipped, so the
    // indexes keep matching the links.
    for (INT_PTR i = 0; i < orderBy.GetCount(); ++i)
        entries.push_back(RecordAt<COrderInfo>(orderBy, i));
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    std::vector<bool> linked(entries.size(), false);
    bool relabelled = false;
    for (CSearchColumnInfo* column : selected) {
        const LONG link = column->m_nIndex;
        // A link holds if it is in range, no earlier column has claimed the entry, and both name
        // the same table and column. The function may differ here.
        const bool holds = link >= 0 && static_cast<size_t>(link) < entries.size() &&
                           !linked[static_cast<size_t>(link)] &&
                           entries[static_cast<size_t>(link)] != nullptr &&
                           SameTableAndColumn(*entries[static_cast<size_t>(link)], *column);
        if (holds)
            linked[static_cast<size_t>(link)] = true;
        else
            column->m_nIndex = -1;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (linked[i] || entries[i] == nullptr)
            continue;
        CSearchColumnInfo* found = nullptr;
        // A free column with the same function is preferred; only if there is none does any free
        // use of the column serve, and the entry then takes over its function.
        for (bool sameFunction : {true, false}) {
            for (CSearchColumnInfo* column : selected) {
                if (found == nullptr && column->m_nIndex < 0 &&
                    (sameFunction ? SameShownColumn(*column, *entries[i])
                                  : SameTableAndColumn(*column, *entries[i])))
                    found = column;
            }
        }
        if (found == nullptr)
            continue;
        found->m_nIndex = static_cast<LONG>(i);
        if (entries[i]->GetAggregate() != found->GetAggregate()) {
            entries[i]->SetAggregate(found->GetAggregate());
            relabelled = true;
        }
    }
    return relabelled;
}

// Copies the function from each linked column to its entry. Table and column are checked first, so
// a link that has gone stale does not change another column's entry.
void SelectLists::SyncLinkedOrderColumns() {
    for (const CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        COrderInfo* entry = RecordAt<COrderInfo>(orderBy, column->m_nIndex);
        if (entry != nullptr && SameTableAndColumn(*entry, *column))
            entry->SetAggregate(column->GetAggregate());
    }
}

// Ends a link when no ORDER BY entry shows the column with its present function. It searches all
// entries, not just the linked one, and does not renumber anything.
void SelectLists::UnlinkOrphanedOrderColumns() {
    const std::vector<COrderInfo*> entries = RecordsOf<COrderInfo>(orderBy);
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        if (column->m_nIndex < 0)
            continue;
        bool shown = false;
        for (const COrderInfo* entry : entries)
            shown = shown || SameShownColumn(*entry, *column);
        if (!shown)
            column->m_nIndex = -1;
    }
}

namespace {

// Deletes the ORDER BY entries the predicate picks; links to the entries that stay follow them
// to their new places, links to deleted ones end.
template <class Pick>
void RemoveOrderEntries(CObList& orderBy, CObList& columns, Pick pick) {
    // Maps old positions to new ones, with -1 for deleted entries. If the middle one of three
    // goes, it holds 0, -1, 1: a link of 2 becomes 1 and a link of 1 ends.
    std::vector<LONG> newIndex;
    LONG kept = 0;
    for (POSITION pos = orderBy.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        CObject* object = orderBy.GetNext(pos);
        auto* entry = dynamic_cast<COrderInfo*>(object);
        // The map grows by one per object, so its size is the entry's old position, which is what
        // the predicate gets.
        if (entry != nullptr && pick(static_cast<LONG>(newIndex.size()), *entry)) {
            newIndex.push_back(-1);
            orderBy.RemoveAt(at);
            delete object;
        } else {
            newIndex.push_back(kept++);
        }
    }
    // Links are renumbered only after the walk, because a predicate may compare them with the old
    // positions while entries are being deleted.
    for (CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns)) {
        if (column->m_nIndex >= 0 && column->m_nIndex < static_cast<LONG>(newIndex.size()))
            column->m_nIndex = newIndex[column->m_nIndex];
    }
}

}  // namespace

// Relies on the links being up to date: an entry whose column has lost its link is deleted, even
// if that column is still selected.
void SelectLists::RemoveUnlinkedOrderColumns() {
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    RemoveOrderEntries(orderBy, columns, [&](LONG index, const COrderInfo&) {
        for (const CSearchColumnInfo* column : selected) {
            if (column->m_nIndex == index)
                return false;
        }
        return true;
    });
}

// Goes by table, column and function, not by links. A Normal select may order by columns it does
// not show, so nothing is removed there.
void SelectLists::RemoveOrderColumnsNotSelected() {
    if (m_type == SelectType::kNormal)
        return;
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    RemoveOrderEntries(orderBy, columns, [&](LONG, const COrderInfo& entry) {
        // Entries of these two kinds are kept without being compared with the selected columns.
        if (entry.GetKind() == kColumnKindVariable || entry.GetKind() == kColumnKindPlain)
            return false;
        for (const CSearchColumnInfo* column : selected) {
            if (SameShownColumn(*column, entry))
                return false;
        }
        return true;
    });
}

// Needs only the table and column to match; function and owner do not count. The group criteria
// are left as they are, even if the last GROUP BY entry goes.
void SelectLists::RemoveGroupColumnsNotSelected() {
    const std::vector<CSearchColumnInfo*> selected = RecordsOf<CSearchColumnInfo>(columns);
    for (POSITION pos = groupBy.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        CObject* object = groupBy.GetNext(pos);
        const auto* entry = dynamic_cast<CColumnBaseInfo*>(object);
        bool named = false;
        for (const CSearchColumnInfo* column : selected)
            named = named || (entry != nullptr && SameTableAndColumn(*column, *entry));
        if (!named) {
            groupBy.RemoveAt(at);
            delete object;
        }
    }
}

// Adds to what the caller's list already holds. Names differing only in case count as one, and the
// spelling found first stays. Only selected and ORDER BY columns are read, not GROUP BY or the
// criteria.
void SelectLists::CollectTableNames(CStringList& tables) const {
    auto add = [&tables](const CColumnBaseInfo& record) {
        const CString name = record.GetQualifiedName();
        if (name.IsEmpty())
            return;
        for (POSITION pos = tables.GetHeadPosition(); pos != nullptr;) {
            if (tables.GetNext(pos).CompareNoCase(name) == 0)
                return;
        }
        tables.AddTail(name);
    };
    for (const CSearchColumnInfo* column : RecordsOf<CSearchColumnInfo>(columns))
        add(*column);
    for (const COrderInfo* entry : RecordsOf<COrderInfo>(orderBy))
        add(*entry);
}

}  // namespace corvane::dbeditors
