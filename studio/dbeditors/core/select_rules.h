#pragma once
// The Select page's four lists (selected columns, ORDER BY, GROUP BY and group criteria) with
// the select type, as the page loads them from a Search specification, keeps them consistent
// while the user edits, and writes them back. The page shares the lists with the controls that
// show them and refreshes those controls after each operation here; nothing here draws.
//
// GUI thread only: the current data source's catalogue is process-wide.

#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CColumnBaseInfo;
class CColumnInfo;
class CGroupCriteriaInfo;
class COrderInfo;
class CSearchColumnInfo;
class TDSInfoClipboard;
class TSearchSpecification;
struct TCriteriaRec;
struct TOrderInfoRec;
struct TSearchColumnRec;

namespace corvane::dbeditors {

enum class SelectType {
    kNormal = 0,          // plain columns; no aggregate, GROUP BY or group criteria
    kGroupSummaries = 1,  // GROUP BY with aggregate columns and group criteria
    kTotalSummary = 2,    // every column aggregated over all rows; no GROUP BY, no ORDER BY
};

// The select type a combo-box index stands for; any other index reads as Normal.
SelectType SelectTypeOfIndex(int index);

// Where on the Select page catalogue columns were dropped.
enum class SelectDropTarget {
    kPage,             // the page's empty area
    kSelectedColumns,  // the Normal type's selected-columns list box
    kOrderBy,
    kGroupBy,
    kSummaryGrid,
    kGroupCriteria,
};

// Whether the page itself takes a drop there in that type; elsewhere the list under the point
// takes it (or, hidden in that type, nothing does).
bool PageTakesDrop(SelectType type, SelectDropTarget target);

// The columns a text too long for its stored field belongs to, named as the page shows them.
struct SelectSaveRefusal {
    CStringArray columns;
    bool IsEmpty() const { return columns.GetSize() == 0; }
};

class SelectLists {
public:
    SelectLists();
    SelectLists(const SelectLists&) = delete;
    SelectLists& operator=(const SelectLists&) = delete;
    ~SelectLists();

    // Replaces every list and the select type by what the specification stores, and brings the
    // lists in line with that type (ApplySelectType). Kept as the specification Save writes to.
    void Load(TSearchSpecification& specification);
    // Writes the four arrays into the loaded specification; nothing before Load. A list holding
    // a text over a field's 127 characters is not written (the specification keeps what it
    // stored for it) and its column is named in the refusal; the others are written.
    SelectSaveRefusal Save() const;
    TSearchSpecification* Specification() const { return m_pSpecification; }

    SelectType GetSelectType() const { return m_type; }
    // Sets the type and normalises the lists for it.
    void ApplySelectType(SelectType type);
    void ApplyNormalSelect();
    void ApplyGroupSummaries();
    void ApplyTotalSummary();

    // Aggregates and GROUP BY. Null records do nothing and answer false.
    // Appends a copy unless GROUP BY has the same qualified table and column (case ignored).
    bool AddGroupColumn(const CColumnBaseInfo* record);
    // Deletes the first GROUP BY entry of the same table and column.
    bool RemoveGroupColumn(const CColumnBaseInfo* record);
    // Clears the function of the first selected column of the same qualified table and column
    // (custom columns only when includeCustom).
    bool ClearColumnAggregate(const CColumnBaseInfo* record, bool includeCustom);
    // Gives MAX back to every selected column of that table and column (custom and variable
    // columns only when includeCustom).
    bool RestoreColumnAggregate(const CColumnBaseInfo* record, bool includeCustom);
    // Makes the column a selected column without function: an already selected one loses its
    // function (false), else a new one is appended (true).
    bool AddPlainColumn(const CColumnBaseInfo* record);
    // The function of the last selected column of that table and column, or empty.
    CString GetColumnAggregate(const CString& table, const CString& column) const;
    // AddPlainColumn for every column of a drop on the GROUP BY list.
    void AddDroppedColumns(const TDSInfoClipboard& clipboard);
    // What a drop of catalogue columns the page takes adds for the current type: plain selected
    // columns in Normal, MAX columns in the summary types; separators and nameless columns are
    // skipped. The number of columns added.
    int DropCatalogueColumns(const TDSInfoClipboard& clipboard);

    // ORDER BY links. Links a new ORDER BY entry, before it is appended, to a selected column of
    // its table and column that has no link yet, trying the summary grid's selected rows first;
    // the entry takes that column's function. Unlinked: true only in Normal (a summary type
    // first adds the column, then links again).
    bool LinkOrderColumn(COrderInfo* entry, const std::vector<int>& selectedSummaryRows);
    // After the ORDER BY list changed under its list box (entries inserted, moved or deleted):
    // a link that no longer points at its column's entry is dropped, and every entry that no
    // column links to is linked to an unlinked selected column of its table and column (one of
    // the same function first), whose function it takes. An ORDER BY entry of a selected column
    // is thereby saved as that column's position. True when an entry took another function.
    bool RelinkOrderColumns();
    // Linked ORDER BY entries take their selected column's function.
    void SyncLinkedOrderColumns();
    // Links to ORDER BY entries that no longer show the column are dropped.
    void UnlinkOrphanedOrderColumns();
    // ORDER BY entries that no selected column links to are deleted.
    void RemoveUnlinkedOrderColumns();
    // In the summary types, ORDER BY entries (other than variables and unresolved ones) that
    // show no selected column are deleted.
    void RemoveOrderColumnsNotSelected();
    // GROUP BY entries that name no selected column are deleted.
    void RemoveGroupColumnsNotSelected();
    // The 1-based position of the selected column linked to the ORDER BY entry at index, 0 for
    // none.
    int GetOrderColumnPosition(const COrderInfo& entry, int index) const;
    // The qualified tables of the selected columns and then of ORDER BY, once each (case ignored).
    void CollectTableNames(CStringList& tables) const;
    bool IsEmpty() const { return columns.IsEmpty(); }

    // The lists, each owning its records: CSearchColumnInfo, COrderInfo, CColumnBaseInfo,
    // CGroupCriteriaInfo.
    CObList columns{10};
    CObList orderBy{10};
    CObList groupBy{10};
    CObList groupCriteria{10};

private:
    void DeleteAll();
    CSearchColumnInfo* MakeSearchColumn(const TSearchColumnRec& stored) const;
    COrderInfo* MakeOrderColumn(const TOrderInfoRec& stored, int index);
    void LoadGroupColumns();
    CGroupCriteriaInfo* MakeGroupCriterion(const TCriteriaRec& stored) const;

    TSearchSpecification* m_pSpecification = nullptr;
    SelectType m_type = SelectType::kNormal;
};

}  // namespace corvane::dbeditors
