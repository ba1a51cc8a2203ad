/*
 * Turns stored join records into the page's rows and back, and keeps the lists of joined and
 * pending tables in step with them. After LoadJoins, RebuildJoinedTables derives the joined list
 * from the rows; a drop passes through AddDroppedTables, whose pending list ProposePendingJoins
 * turns into new rows; SaveJoins writes the rows back. Rows and lists belong to the caller and are
 * passed in on each call. The state shared beyond them is the current catalogue, which may be
 * absent, and the message text registered on first use.
 */
#include "studio/dbeditors/core/join_rules.h"

#include "data/catalog_records.h"
#include "platform/core/resources.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::dbeditors {
namespace {

// The cast is unchecked: a list given to these functions may hold nothing but CJoinInfo rows.
const CJoinInfo& JoinAt(const CObject* row) {
    return *static_cast<const CJoinInfo*>(row);
}

// The first spelling stays: with "Orders" in the list, "ORDERS" is not added.
void AddAbsent(CStringList& list, const CString& name) {
    if (!StringListContainsNoCase(list, name))
        list.AddTail(name);
}

// Without a current catalogue no table counts as known, so a drop then refuses each new table that
// gets this far.
bool CatalogueKnowsTable(const CString& name) {
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    return catalog != nullptr && catalog->FindTable(name) != nullptr;
}

void RegisterJoinStrings() {
    static const res::StringEntry strings[] = {
        {IDS_JOIN_TABLE_NOT_FOUND,
         "Cannot make a join  because  the table \" %s\"  is not found in the current "
         "database."},
    };
    res::RegisterStrings(strings);
}

}  // namespace

std::unique_ptr<CJoinInfo> MakeJoin(const TJoinCriteriaRec& record) {
    return std::unique_ptr<CJoinInfo>(CJoinInfo::FromRecord(record));
}

void LoadJoins(const TSearchSpecification& specification, CObList& joins) {
    // The old rows are destroyed here, so pointers to them must not be kept across a load. The
    // list owns the new ones once release() hands them over.
    DeleteObListContents(joins);
    CJoinCriteriaArray stored;
    specification.GetJoinCriteria(stored);
    for (uint32_t i = 0; i < stored.GetCount(); ++i)
        joins.AddTail(MakeJoin(stored.At(i)).release());
}

StoreRefusal WriteJoins(const CObList& joins, CJoinCriteriaArray& out) {
    out.RemoveAll();
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;) {
        const CJoinInfo& join = JoinAt(joins.GetNext(pos));
        // These are copies, so the quoting reaches the stored record and leaves the rows as the
        // user sees them.
        CString names[] = {join.GetFirstColumn(), join.GetFirstTable(), join.GetSecondColumn(),
                           join.GetSecondTable()};
        for (CString& name : names)
            shell::QuoteSqlIdentifier(name);
        TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
        // The order must match that of names above. The refusal below also relies on it: indexes 0
        // and 1 belong to the first side, 2 and 3 to the second.
        char* fields[] = {record.firstColumn, record.firstTable, record.secondColumn,
                          record.secondTable};
        for (int i = 0; i < 4; ++i) {
            // It is the quoted text that has to fit, so a name can be refused for the quotes added
            // to it. The refusal then shows the name unquoted, as "table.column", or the column
            // alone when the row has no table.
            if (!StoreFieldText(fields[i], names[i].GetString())) {
                const bool first = i < 2;
                const CString table = first ? join.GetFirstTable() : join.GetSecondTable();
                const CString column = first ? join.GetFirstColumn() : join.GetSecondColumn();
                return {true, table.IsEmpty() ? column : table + "." + column};
            }
        }
        record.joinType = join.GetOperator();
        StoreFieldText(record.extraText, join.GetJoinType() != 0 ? "true" : "false");
        // The row's own names are compared, not the quoted copies: "dbo.Emp" and "DBO.emp" make a
        // self-join.
        record.selfJoin = join.GetFirstTable().CompareNoCase(join.GetSecondTable()) == 0 ? 1 : 0;
        out.Append(record);
    }
    return {};
}

StoreRefusal SaveJoins(const CObList& joins, TSearchSpecification* specification) {
    // The rows go into a local array first, so the specification changes only once every row has
    // fitted.
    CJoinCriteriaArray stored;
    StoreRefusal refusal = WriteJoins(joins, stored);
    if (!refusal && specification != nullptr)
        specification->SetJoinCriteria(&stored);
    return refusal;
}

void CollectJoinTables(const CObList& joins, CStringList& tables) {
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;) {
        const CJoinInfo& join = JoinAt(joins.GetNext(pos));
        AddAbsent(tables, join.GetFirstTable());
        AddAbsent(tables, join.GetSecondTable());
    }
}

bool IsTableJoined(const CObList& joins, const CString& table) {
    for (POSITION pos = joins.GetHeadPosition(); pos != nullptr;) {
        const CJoinInfo& join = JoinAt(joins.GetNext(pos));
        if (join.GetFirstTable().CompareNoCase(table) == 0 ||
            join.GetSecondTable().CompareNoCase(table) == 0)
            return true;
    }
    return false;
}

void RebuildJoinedTables(const CObList& joins, const TSearchSpecification* specification,
                         CStringList& joined) {
    // Rows take precedence, and the specification is read only when there are none. Names are only
    // added here: whatever the joined list held before the call stays in it.
    if (!joins.IsEmpty()) {
        CollectJoinTables(joins, joined);
        return;
    }
    if (specification == nullptr)
        return;
    CTextArray tables;
    specification->GetTables(tables);
    const CText* first = tables.GetCount() > 0 ? tables.GetTextAt(0) : nullptr;
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    if (first != nullptr && catalog != nullptr) {
        const TTableCatalogRec* table = catalog->FindTable(shell::Unquoted(ToCString(*first)));
        if (table != nullptr) {
            CTableInfo info;
            // The name is built from the catalogue's record, so the list gets the catalogue's
            // owner and spelling even if the stored text differs.
            info.SetName(table->table);
            info.SetOwner(table->owner);
            AddAbsent(joined, info.GetQualifiedName());
        }
    }
    // The array's texts are the caller's to free, and `first` points into them, so this has to
    // come after its last use.
    tables.DeleteAll();
}

void UpdateJoinedTables(const CStringList& usedTables, const CObList& joins, CStringList& joined) {
    for (POSITION pos = joined.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the removal, so deleting the entry at the saved position
        // leaves the walk intact.
        const POSITION at = pos;
        const CString table = joined.GetNext(pos);
        if (!StringListContainsNoCase(usedTables, table) && !IsTableJoined(joins, table))
            joined.RemoveAt(at);
    }
}

bool ClearIfNothingToJoin(bool noSelectedColumns, bool noCriteria, const CObList& joins,
                          CStringList& joined) {
    if (!noSelectedColumns || !noCriteria || !joins.IsEmpty())
        return false;
    joined.RemoveAll();
    return true;
}

std::vector<CString> TablesWithoutJoin(const CStringList& usedTables, const CObList& joins) {
    std::vector<CString> unjoined;
    // A single table needs no join. With A, B and C in use and one join between A and B, the
    // answer is C.
    if (usedTables.GetCount() < 2)
        return unjoined;
    for (POSITION pos = usedTables.GetHeadPosition(); pos != nullptr;) {
        const CString table = usedTables.GetNext(pos);
        if (!IsTableJoined(joins, table))
            unjoined.push_back(table);
    }
    return unjoined;
}

DroppedTablesResult AddDroppedTables(TDSInfoClipboard& clipboard, const CObList& joins,
                                     CStringList& joined, CStringList& pending,
                                     const JoinPrompt& prompt) {
    DroppedTablesResult result;
    pending.RemoveAll();
    bool asked = false;
    JoinPromptAnswer answer = JoinPromptAnswer::kDefine;
    // Going backwards, RemoveAt(i) shifts only entries already visited, so no entry is skipped.
    for (int i = clipboard.GetCount() - 1; i >= 0; --i) {
        const CTableInfo* entry = clipboard.GetAt(i);
        CString name = entry->GetName();
        // The first column's qualified table is preferred, as it carries the owner; the entry's
        // own name serves when it brings no columns.
        if (!entry->m_lstColumns.IsEmpty())
            name =
                static_cast<const CColumnInfo*>(entry->m_lstColumns.GetHead())->GetQualifiedTable();
        // The rows' tables are added before the test for an empty list, so a dropped table passes
        // as the query's first only when no join exists. Repeating this adds nothing twice.
        CollectJoinTables(joins, joined);
        if (joined.IsEmpty()) {
            joined.AddTail(name);
            continue;
        }
        if (StringListContainsNoCase(joined, name))
            continue;
        // An entry without a name ends the walk at once; it is still in the clipboard, so the
        // answer is true.
        if (name.IsEmpty()) {
            result.anyTableLeft = true;
            return result;
        }
        if (!CatalogueKnowsTable(name)) {
            result.unknownTables.push_back(name);
            clipboard.RemoveAt(i);
            continue;
        }
        // The question comes after the catalogue check, so an unknown table never uses up the one
        // prompt. Take entries C, B, A with nothing joined: A is visited first and becomes joined,
        // B is asked about and cancelled, so it leaves the clipboard, and C goes to pending
        // unasked. Two entries remain.
        if (!asked) {
            asked = true;
            // An empty prompt function counts as the answer Define.
            answer = prompt ? prompt(name) : JoinPromptAnswer::kDefine;
            if (answer == JoinPromptAnswer::kCancel) {
                clipboard.RemoveAt(i);
                continue;
            }
        }
        if (answer == JoinPromptAnswer::kLater)
            joined.AddTail(name);
        else
            pending.AddTail(name);
    }
    result.anyTableLeft = clipboard.GetCount() > 0;
    return result;
}

std::vector<std::unique_ptr<CJoinInfo>> ProposePendingJoins(const CStringList& pending,
                                                            const CStringList& joined) {
    // With A and B joined and C and D pending, the rows are C to A and D to A. If nothing is
    // joined the second table stays empty.
    const CString partner = joined.IsEmpty() ? CString() : joined.GetHead();
    std::vector<std::unique_ptr<CJoinInfo>> proposed;
    for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
        auto join = std::make_unique<CJoinInfo>();
        join->SetFirstTable(pending.GetNext(pos));
        join->SetSecondTable(partner);
        join->SetOperator(kJoinOperatorEqual);
        proposed.push_back(std::move(join));
    }
    return proposed;
}

CString UnknownJoinTableMessage(const CString& table) {
    // The static's initialiser runs once, on the first call, which puts the text in place before
    // LoadString asks for it.
    static const bool registered = (RegisterJoinStrings(), true);
    (void)registered;
    CString format;
    format.LoadString(IDS_JOIN_TABLE_NOT_FOUND);
    CString text;
    text.Format(format.GetString(), table.GetString());
    return text;
}

}  // namespace corvane::dbeditors
