#pragma once
// The lower pane of the SQL query window: CSQLQueryResultsView holds a sheet with the Results
// page (the rows of the last query in a grid) and the Log page (the document's log as text). The
// pages keep the window's row panes ("Total Rows: n", "Current Row: n") up to date.
//
// The shell creates the view by its run-time class name "CSQLQueryResultsView".
//
// GUI thread only.

#include "platform/afx/edit_ctrl.h"
#include "platform/afx/property_sheet.h"
#include "platform/afx/view.h"
#include "studio/controls/grids/sql_query_grid.h"
#include "studio/dbeditors/core/sql_query_rules.h"
#include "studio/shell/core/window_messages.h"

class CSQLQueryWindow;

// The results grid over the document's rows (corvane::dbeditors::CSQLResultRow records).
class CSQLResultsGrid : public CSQLQueryGridListCtrl {
public:
    BOOL GetRowCells(void* record, CStringArray& cells) override;
};

class CSQLQueryResultsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSQLQueryResultsPage)
public:
    static constexpr UINT kTemplate = 385;
    static constexpr UINT IDC_GRID = 1304;

    CSQLQueryResultsPage();
    ~CSQLQueryResultsPage() override;

    void ShowResults(const CStringArray& names, corvane::dbeditors::CSQLResultSet& results);
    void Clear();
    void BuildBlankColumns();
    void UpdateTotalRows();
    void UpdateCurrentRow();

    CSQLResultsGrid& GetGrid() { return m_grid; }
    int GetRowCount() const { return m_nRowCount; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnGridKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnSelChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CSQLQueryWindow* GetQueryFrame() const;
    void RemoveRowsAndColumns();

    int m_nRowCount = 0;
    CSQLResultsGrid m_grid;
    CPtrList m_noRows;
};

class CSQLQueryLogsPage : public CPropertyPage {
    DECLARE_DYNAMIC(CSQLQueryLogsPage)
public:
    static constexpr UINT kTemplate = 386;
    static constexpr UINT IDC_LOG = 1305;

    CSQLQueryLogsPage();
    ~CSQLQueryLogsPage() override;

    void ShowLogs(const corvane::dbeditors::CSQLQueryLogs& log);
    CEdit& GetLogEdit() { return m_log; }

    BOOL OnSetActive() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnLogSetFocus();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void ScrollToEnd();

    CEdit m_log;
    int m_nFirstFocus = 1;
};

class CSQLQueryResultsSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CSQLQueryResultsSheet)
public:
    CSQLQueryResultsSheet();
    ~CSQLQueryResultsSheet() override;

    void ShowLogs(const corvane::dbeditors::CSQLQueryLogs& log);
    void ShowResults(const CStringArray& names, corvane::dbeditors::CSQLResultSet& results);
    void LayoutActivePage();

    CSQLQueryResultsPage& GetResultsPage() { return m_results; }
    CSQLQueryLogsPage& GetLogsPage() { return m_logs; }

    BOOL m_bLayout = FALSE;

protected:
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnLayoutMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CSQLQueryResultsPage m_results;
    CSQLQueryLogsPage m_logs;
};

class CSQLQueryResultsView : public CView {
    DECLARE_DYNCREATE(CSQLQueryResultsView)
public:
    CSQLQueryResultsView();
    ~CSQLQueryResultsView() override;

    CSQLQueryResultsSheet& GetSheet() { return m_sheet; }
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CSQLQueryResultsSheet m_sheet;
};
