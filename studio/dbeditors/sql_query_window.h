#pragma once
// CSQLQueryWindow: the SQL query tool's child frame. A splitter holds the SQL text view above
// and the results view below; the tool bar (CSQLQueryToolBar) carries Set Data Source, the data
// source's name, Connect to Execute and the "Max. Matches:" box; the status bar has a message
// pane and the two row panes. It takes dropped database actions (their generated SQL is
// appended) and items of the data-source view (a data source replaces the connection, names go
// in at the caret), and remembers its size and its SQL text for the next window of the run.
//
// The shell creates it by its run-time class name "CSQLQueryWindow".
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/afx/tool_bar.h"
#include "platform/sec/sec_frame_wnd.h"
#include "studio/dbeditors/core/sql_query_rules.h"
#include "studio/services/action_windows.h"

class CActionItem;
class CSQLQueryDocument;
class CSQLQueryResultsView;
class CSQLQueryTextView;

class CSQLQueryToolBar : public CToolBar {
    DECLARE_DYNAMIC(CSQLQueryToolBar)
public:
    static constexpr int kNameButton = 2;
    static constexpr int kMaxLabelButton = 11;
    static constexpr int kMaxBoxButton = 13;
    static constexpr UINT IDC_MAX_LABEL = 1395;
    static constexpr UINT IDC_MAX_MATCHES = 63950;

    CSQLQueryToolBar();
    ~CSQLQueryToolBar() override;

    BOOL CreateBar(CWnd* pParent);
    // The name in the label (italic for "None"), after the window's caption; relays out.
    void SetDataSourceName(const CString& name);
    void RecalcControls();

    CStatic& GetNameLabel() { return m_name; }
    CStatic& GetMaxLabel() { return m_maxLabel; }
    CComboBox& GetMaxMatches() { return m_maxMatches; }
    BOOL IsNameItalic() const { return m_bItalicName; }

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CStatic m_name;
    CStatic m_maxLabel;
    CComboBox m_maxMatches;
    CFont m_italic;
    CFont m_normal;
    BOOL m_bItalicName = TRUE;
};

class CSQLQueryWindow : public SECMDIChildWnd, public corvane::shell::CQueryToolWindow {
    DECLARE_DYNCREATE(CSQLQueryWindow)
public:
    CSQLQueryWindow();
    ~CSQLQueryWindow() override;

    // The size the next SQL query window opens with.
    static CSize& RememberedSize();

    void SetStatusText(const CString& text);
    void SetTotalRowsText(const CString& text);
    void SetCurrentRowText(const CString& text);
    void GetQueryText(CString& out) const;
    BOOL IsQueryEmpty() const;
    void GetMaxMatchesText(CString& out);
    void ShowLogs(const corvane::dbeditors::CSQLQueryLogs& log);
    void ShowResults(const CStringArray& names, corvane::dbeditors::CSQLResultSet& results);
    const corvane::dbeditors::CSQLQueryLogs& GetLogs();
    void SetDataSourceName(const CString& name);

    // One database action: its SQL is appended and selected; any other kind is refused with a
    // message. TRUE when taken.
    BOOL OnDropAction(CActionItem* pItem);
    BOOL TakeAction(CActionItem* pItem) override { return OnDropAction(pItem); }

    CSQLQueryTextView* GetTextView() const;
    CSQLQueryResultsView* GetResultsView() const;
    CSQLQueryDocument* GetQueryDocument() const;
    CSQLQueryToolBar& GetToolBar() { return m_toolBar; }
    CStatusBar& GetStatusBar() { return m_statusBar; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    LRESULT OnDSInfoDrop(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionItemDrop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CSplitterWnd m_splitter;
    CSQLQueryToolBar m_toolBar;
    SECStatusBar m_statusBar;
    BOOL m_bClientMade = FALSE;
};
