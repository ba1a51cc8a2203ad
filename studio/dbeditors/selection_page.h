#pragma once
// CSelectionPage: the Search action editor's "Select" tab. It shows what the query returns: the
// select type, the selected columns (a list box in Normal, the summary-column grid in the
// summary types), ORDER BY, GROUP BY and the group criteria. The lists and their rules are
// SelectLists'; the page lays out the controls for the type, refreshes them after each rule and
// answers what its list controls ask of it (ISelectionPage).
//
// The grids keep their rows in pointer lists of their own: the page hands them the records of
// its lists and takes their order back after the grids changed them, so each record is owned by
// exactly one of the page's lists.
//
// GUI thread only.

#include <vector>

#include "model/search_action.h"
#include "platform/afx/combo_box.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/grids/search_criteria_grid.h"
#include "studio/controls/grids/summary_column_grid.h"
#include "studio/controls/lists/search_list_boxes.h"
#include "studio/dbeditors/core/select_rules.h"
#include "studio/dbeditors/search_action_page.h"
#include "studio/editors/core/property_tables.h"

class CSelectionPage : public CSearchActionPage, public corvane::controls::ISelectionPage {
    DECLARE_DYNCREATE(CSelectionPage)
public:
    static constexpr UINT kTemplate = 169;
    static constexpr UINT IDC_TYPE_LABEL = 1010;
    static constexpr UINT IDC_COLUMNS_LABEL = 1164;
    static constexpr UINT IDC_ORDER_LABEL = 1148;
    static constexpr UINT IDC_GROUP_LABEL = 1145;
    static constexpr UINT IDC_SELECT_TYPE = 1364;
    static constexpr UINT IDC_COLUMNS = corvane::editors::controls::Selection::kColumns;
    static constexpr UINT IDC_ORDER_BY = corvane::editors::controls::Selection::kOrderBy;
    static constexpr UINT IDC_GROUP_BY = corvane::editors::controls::Selection::kGroupBy;
    static constexpr UINT IDC_CRITERIA_BUTTON = 1142;
    static constexpr UINT IDC_SUMMARY_GRID = 1143;
    static constexpr UINT IDC_CRITERIA_GRID = corvane::editors::controls::Selection::kCriteriaGrid;
    static constexpr UINT IDS_SHOW_CRITERIA = 1142;
    static constexpr UINT IDS_HIDE_CRITERIA = 1144;
    // Find locations: the selected columns, ORDER BY, GROUP BY, and the group criteria's
    // conjunction, column, operator, value, include-empty and quote-value cells (the cells where
    // the Search's property table places them).
    static constexpr int kFindColumns = TSearchSpecification::kPropertySelectedColumn;
    static constexpr int kFindOrderBy = TSearchSpecification::kPropertyOrderColumn;
    static constexpr int kFindGroupBy = TSearchSpecification::kPropertyGroupColumn;
    static constexpr int kFindCriteriaFirst = TSearchSpecification::kPropertyHavingFirst;
    static constexpr int kFindCriteriaLast = TSearchSpecification::kPropertyHavingFirst + 5;

    CSelectionPage();
    ~CSelectionPage() override;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void EnableControls() override;
    void LoadFromSpecification(TSearchSpecification* pSpecification) override;
    BOOL SaveToSpecification() override;
    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                      LPCSTR lpszReplacement) override;

    // The edited action's item, for the list boxes.
    void SetActionItem(corvane::controls::ISearchActionItem* pItem);
    corvane::dbeditors::SelectType GetSelectType() const { return m_lists.GetSelectType(); }
    // The user's choice of a select type: lays the page out and normalises the lists for it.
    void ChooseSelectType(corvane::dbeditors::SelectType type);
    // Shows or hides the group criteria under the other controls, growing or shrinking the
    // editor's frame and its minimum height by the band they take.
    void ToggleGroupCriteria();
    BOOL IsGroupCriteriaShown() const { return m_bGroupCriteriaShown; }
    void CollectTableNames(CStringList& tables) const { m_lists.CollectTableNames(tables); }
    BOOL IsEmpty() const { return m_lists.IsEmpty(); }
    // Ends the grids' in-place editing, keeping the typed text.
    void EndCellEditing();
    // Renames the custom column or meta tag in every list of the page.
    void RenameColumn(const CString& oldText, const CString& newText) override;

    const corvane::dbeditors::SelectLists& Lists() const { return m_lists; }
    CSelColumnsListBox& ColumnsList() { return m_columnsList; }
    CSelOrderbyListBox& OrderByList() { return m_orderByList; }
    CSelGroupbyListBox& GroupByList() { return m_groupByList; }
    CSelSumColumnListCtrl& SummaryGrid() { return m_summaryGrid; }
    CSelSumCriteriaListCtrl& CriteriaGrid() { return m_criteriaGrid; }
    CComboBox& TypeCombo() { return m_typeCombo; }

    // ISelectionPage
    CString GetColumnFunction(const CString& tableName, const CString& text) override;
    void ColumnFunctionRemoved(CSearchColumnInfo* record) override;
    void ColumnFunctionChanged(CSearchColumnInfo* record) override;
    void SetDataSourceName(const CString& name) override;
    const CDSPref* GetDataSource() override;
    BOOL IsSelectedColumn(const CColumnBaseInfo& column) override;
    BOOL AddGroupByToSelected(const CColumnBaseInfo& column) override;
    void AddMissingSelectedColumns(TDSInfoClipboard* clipboard) override;
    void GroupByRemoved(CColumnBaseInfo* record) override;
    void OfferOrderByDrop(WPARAM wParam, LPARAM lParam, COrderInfo* record) override;
    void AddOrderByColumnAt(COrderInfo* record, int position) override;
    void CancelOrderByInsertion() override;
    void Refresh() override;

protected:
    // The group criteria grid's column of a find property, from the Search's property table.
    static int CriteriaColumnOf(int propertyId);
    void LayoutControls();
    void SetupGridColumns();
    // Reads the type from the combo box, closes what it hides, normalises the lists for it and
    // lays the page out.
    void ApplySelectType();
    // Shows the controls of the select type and hides the others.
    void ShowControlsOfType();
    // The grids' rows are taken back into the page's lists (after the grids changed them) or
    // given the lists' records anew (after the page changed them).
    void TakeGridRows();
    void GiveGridRows();
    bool SummaryShown() const;
    std::vector<int> SelectedSummaryRows();
    // Links a new ORDER BY entry, adding its column to the summary grid first where the type
    // asks for it.
    void LinkNewOrderColumn(COrderInfo* record, WPARAM wParam, LPARAM lParam);
    // Links follow the ORDER BY entries to where the list box put them.
    void RelinkOrderColumns();

    void OnSize(UINT nType, int cx, int cy);
    void OnSelectTypeChange();
    void OnCriteriaButton();
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionModified(WPARAM wParam, LPARAM lParam);
    LRESULT OnListContentChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CSelSumCriteriaListCtrl m_criteriaGrid;
    CSelSumColumnListCtrl m_summaryGrid;
    CComboBox m_typeCombo;
    CSelColumnsListBox m_columnsList;
    CSelOrderbyListBox m_orderByList;
    CSelGroupbyListBox m_groupByList;
    BOOL m_bGroupCriteriaShown = FALSE;
    corvane::dbeditors::SelectLists m_lists;
    CPtrList m_summaryRows;
    CPtrList m_criteriaRows;
    CDSPref* m_pDataSource = nullptr;
    // The selected column the page added for an ORDER BY entry, until the entry is kept.
    CSearchColumnInfo* m_pOrderAddition = nullptr;
};
