#pragma once
// CCriteriaPage: the Search editor's Criteria tab, the WHERE criteria in one grid. The page owns
// the criteria records the grid shows; a load replaces them all, a save writes them back through
// the criteria rules, and a text that does not fit its stored field leaves the stored criteria
// as they were while the page keeps what the user typed.
//
// GUI thread only.

#include "model/search_action.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/grids/search_criteria_grid.h"
#include "studio/dbeditors/search_action_page.h"
#include "studio/editors/core/property_tables.h"

class CActionItem;

class CCriteriaPage : public CSearchActionPage {
    DECLARE_DYNAMIC(CCriteriaPage)
public:
    static constexpr UINT kTemplate = 168;
    static constexpr UINT IDC_LABEL = 1285;
    static constexpr UINT IDC_GRID = corvane::editors::controls::Criteria::kGrid;
    // Where a find from the top starts: the first criteria column.
    static constexpr int kFirstPropertyId = TSearchSpecification::kPropertyCriteriaFirst;
    // The action item keeps the grid's column widths under this index while it exists.
    static constexpr int kColumnWidthSet = 0;

    CCriteriaPage();
    ~CCriteriaPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TSearchSpecification* pSpecification) override;
    BOOL SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

    void SetActionItem(CActionItem* pItem) { m_pActionItem = pItem; }
    void SetDataSourceName(const CString& name) { m_grid.SetDataSourceName(name); }
    // Appends each criterion's qualified table once (case ignored).
    void CollectTableNames(CStringList& names) const;
    BOOL IsEmpty() const { return m_records.IsEmpty(); }
    // Commits a half-typed cell.
    void EndCellEditing();
    // Catalogue columns dropped on the page beside its grid go into the grid; a drop on the grid
    // itself is the grid's own (it receives the message first).
    LRESULT OnDSInfoDrop(WPARAM wParam, TDSInfoClipboard* pClipboard);
    // The same for any page whose one grid sits where this page has its grid.
    static LRESULT DropBesideGrid(CGridListCtrl& grid, WPARAM wParam, TDSInfoClipboard* pClipboard);

    CSearchCriteriaListCtrl& GetGrid() { return m_grid; }
    const CPtrList& GetRecords() const { return m_records; }

protected:
    // The grid column of a match's property, from the Search's property table; -1 when the grid
    // does not show it or is not there.
    int MatchColumn(const CActionMatch& match) const;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnListContentChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void SetupGridColumns();
    void DeleteRecords();

    CActionItem* m_pActionItem = nullptr;
    CSearchCriteriaListCtrl m_grid;
    TSearchSpecification* m_pSpecification = nullptr;
    // CCriteriaInfo records as CObject pointers, one per grid row; owned.
    CPtrList m_records;
};
