#pragma once
// CSearchJoinsPage: the Search editor's Joins tab. One grid row per join of the query; the page
// also keeps which tables of the query take part in a join (the joined tables) and which are to
// get one (the pending tables), so that columns dropped from a further table ask once whether
// to join it, and closing the editor can name the tables still without a join.
//
// The rules themselves live in the core (join_rules.h); the page holds their lists and the
// grid. What the page needs of its neighbours (the tables the Select and Criteria pages use)
// is handed in by the caller, so the page stands without them.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/joins_grid.h"
#include "studio/dbeditors/search_action_page.h"

class CActionItem;
class TDSInfoClipboard;

class CSearchJoinsPage : public CSearchActionPage {
    DECLARE_DYNCREATE(CSearchJoinsPage)
public:
    enum { IDD = 178, IDC_JOINS_GRID = 1658 };
    // The headings of the grid's five columns (string resources).
    // The action item keeps the grid's column widths under this index while it exists.
    static constexpr int kColumnWidthSet = 1;

    CSearchJoinsPage();
    ~CSearchJoinsPage() override;

    void SetActionItem(CActionItem* pItem) { m_pItem = pItem; }
    CActionItem* GetActionItem() const { return m_pItem; }
    // Keeps the action's data-source name and applies the editable flag again.
    void SetDataSourceName(const CString& name);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TSearchSpecification* pSpecification) override;
    BOOL SaveToSpecification() override;
    // Joins have no property to find or replace: the base's answers stand.

    // The first and second table of every join, appended when the list lacks them.
    void CollectTableNames(CStringList& tables) const;
    BOOL IsTableJoined(const CString& table) const;
    // Every join's tables become joined tables.
    void AddJoinTables();
    // The joined tables after a load: those of the joins, or the query's first table.
    void RebuildJoinedTables();
    // After the Select or Criteria page changed, with the tables the two pages now use.
    void UpdateJoinedTables(const CStringList& usedTables);
    // With no selected column, no criterion and no join the joined tables are forgotten: TRUE.
    BOOL ClearIfNothingToJoin(BOOL bNoSelectedColumns, BOOL bNoCriteria);
    // The editor's check on closing, with the tables the Select and then the Criteria page use:
    // for two or more, the tables no join names are shown to the user and the answer is FALSE.
    BOOL VerifyJoinsOnClose(const CStringList& usedTables);

    // Catalogue columns dropped on the editor: unknown tables are refused with a message, the
    // join prompt is asked once for the drop's new tables, and a cancelled table leaves the
    // clipboard. TRUE while the clipboard still holds a table.
    BOOL AddDroppedColumns(TDSInfoClipboard& clipboard);
    BOOL HasPendingJoins() const { return !m_pendingTables.IsEmpty(); }
    // Offers a grid row for every pending table, joined to the first joined table.
    void ProposePendingJoins();

    const CStringList& GetJoinedTables() const { return m_joinedTables; }
    const CStringList& GetPendingTables() const { return m_pendingTables; }
    CJoinsGridListCtrl& GetGrid() { return m_grid; }

protected:
    void SetupGridColumns();
    void DeleteJoins();
    // The join rows as the core rules take them (the grid keeps them as plain pointers).
    void JoinRows(CObList& rows) const;

    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CActionItem* m_pItem = nullptr;
    CJoinsGridListCtrl m_grid;
    TSearchSpecification* m_pSpecification = nullptr;
    CStringList m_joinedTables;
    // The grid's row records: CJoinInfo, owned by the page.
    CPtrList m_joins;
    CStringList m_pendingTables;
    CString m_strDataSourceName;
};
