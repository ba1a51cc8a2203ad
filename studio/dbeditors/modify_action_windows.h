#pragma once
// The editors of the table-bound database actions: CDeleteActionWindow (a table and the criteria
// of the rows to delete), CInsertActionWindow (a table and the values of the new row) and
// CUpdateActionWindow (a table, the criteria of the rows to change and the values to set). Their
// grids edit row records the editor owns; binding an action replaces every row, and each save
// writes the rows back through the table-action rules (modify_rules.h). A text too long for its
// stored field stores nothing, and the editor may not be left until the column the message names
// is shortened.
//
// Catalogue columns dropped on a grid are the grid's; dropped elsewhere on the editor they go to
// its grid (Update: the criteria grid). A data source dropped alone becomes the action's.
//
// RegisterDatabaseEditors makes them the editors of their kinds in the kinds' registry.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "studio/controls/grids/criteria_grid.h"
#include "studio/controls/grids/value_grid.h"
#include "studio/editors/action_window.h"

class CActionMatch;
class TDeleteSpecification;
class TDSInfoClipboard;

// What the three editors share; each names its form and grids.
class CTableActionWindow : public CActionWindow {
    DECLARE_DYNAMIC(CTableActionWindow)
public:
    static constexpr UINT IDC_LABEL = 1237;
    static constexpr UINT IDC_TABLE_NAME = 1233;
    // The action item keeps the grids' column widths under these indexes while it exists.
    static constexpr int kCriteriaWidthSet = 0;
    static constexpr int kValueWidthSet = 2;

    ~CTableActionWindow() override;

    void OnInitialUpdate() override;
    // Loads the table and every row anew.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    // FALSE, naming the column, while a row holds a text too long for the action.
    BOOL ValidateInput() override;
    void DetachAction() override;
    void EnableControls() override;
    void SetDataSource(LPCSTR lpszName) override;
    BOOL CanRebind() const override { return TRUE; }

    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    // A match in a grid, where the kind's property table places it.
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);

    // Shows the name and makes it each grid's source table.
    void SetTableName(const CString& name);
    CString GetTableName() const { return m_strTableName; }

    CCriteriaGridListCtrl* GetCriteriaGrid() { return m_bCriteria ? &m_criteriaGrid : nullptr; }
    CValueGridListCtrl* GetValueGrid() { return m_bValues ? &m_valueGrid : nullptr; }
    const CPtrList& GetCriteriaRows() const { return m_criteria; }
    const CPtrList& GetValueRows() const { return m_values; }
    TDeleteSpecification* GetSpecification() const { return m_pSpecification; }

protected:
    CTableActionWindow(UINT nTemplate, bool criteria, bool values, UINT nCriteriaGrid,
                       UINT nValueGrid);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnDSInfoDrop(WPARAM wParam, LPARAM lParam);
    LRESULT OnGridTableChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnListContentChanged(WPARAM wParam, LPARAM lParam);
    void OnCriteriaGridFocus();
    void OnValueGridFocus();
    // Update: the grid took the focus; the other one's running edit ends, keeping its text.
    void TakeGridFocus(CGridListCtrl& grid, CGridListCtrl& other);
    // The grid of a match and the column (*pColumn) its property's row names; null while the
    // grid is not there or the property is in none.
    CGridListCtrl* MatchGrid(const CActionMatch& match, int* pColumn);
    DECLARE_MESSAGE_MAP()

    // The rows from the specification, the grids' columns and their rows.
    void LoadRows();
    // bAgain: also for grids that have their columns (a new binding).
    void SetUpGridColumns(BOOL bAgain);
    void FillGrids();
    // The rows into the specification; the refused column when a text does not fit.
    CString WriteBack();
    // Ends the running cell edits, keeping their texts.
    void CommitCellEdits(BOOL bEndEdit);
    void DeleteRows();
    // The grids take the action's data source and refuse columns of any other.
    void GiveGridsDataSource();
    // The grid dropped columns go to when they land beside the grids.
    CGridListCtrl& DropGrid();
    bool IsUpdate() const { return m_bCriteria && m_bValues; }
    // Which value grid's column edges apply.
    virtual bool IsInsertEditor() const { return false; }

    TDeleteSpecification* m_pSpecification = nullptr;
    CActionItem* m_pBoundItem = nullptr;
    const bool m_bCriteria;
    const bool m_bValues;
    const UINT m_nCriteriaGrid;
    const UINT m_nValueGrid;
    // CCriteriaInfo and CValueInfo records as CObject pointers, one per grid row; owned.
    CPtrList m_criteria{10};
    CPtrList m_values{10};
    CCriteriaGridListCtrl m_criteriaGrid;
    CValueGridListCtrl m_valueGrid;
    CString m_strTableName;
    // Update: the grid that last took the focus.
    CGridListCtrl* m_pFocusGrid = nullptr;
    BOOL m_bSaving = FALSE;
};

class CDeleteActionWindow : public CTableActionWindow {
    DECLARE_DYNCREATE(CDeleteActionWindow)
public:
    static constexpr UINT kFormTemplate = 170;
    static constexpr UINT IDC_GRID = corvane::editors::controls::DeleteAction::kGrid;

    CDeleteActionWindow();
    ~CDeleteActionWindow() override;

    // Loads the table and rows again from the bound specification.
    void ReloadFromAction() override;
};

class CInsertActionWindow : public CTableActionWindow {
    DECLARE_DYNCREATE(CInsertActionWindow)
public:
    static constexpr UINT kFormTemplate = 172;
    static constexpr UINT IDC_GRID = corvane::editors::controls::InsertAction::kGrid;

    CInsertActionWindow();
    ~CInsertActionWindow() override;

protected:
    bool IsInsertEditor() const override { return true; }
};

class CUpdateActionWindow : public CTableActionWindow {
    DECLARE_DYNCREATE(CUpdateActionWindow)
public:
    static constexpr UINT kFormTemplate = 173;
    static constexpr UINT IDC_CRITERIA_LABEL = 1285;
    static constexpr UINT IDC_CRITERIA_GRID =
        corvane::editors::controls::UpdateAction::kCriteriaGrid;
    static constexpr UINT IDC_VALUES_LABEL = 1164;
    static constexpr UINT IDC_VALUE_GRID = corvane::editors::controls::UpdateAction::kValueGrid;

    CUpdateActionWindow();
    ~CUpdateActionWindow() override;
};
