#pragma once
// CSearchBuilderView: the editor of a Search Builder action. Below its tool bar (the page
// commands and Build Actions) three tabs " Search", " Record List" and " Record Detail" each
// hold the tab's own page and a Joins page. The view keeps the tables and joins of the two
// queries behind the pages (the search and list query, shared by the first two tabs, and the
// detail query), binds the pages to the action and writes them back, routes the Attributes
// commands, find and replace and drops to the current page, asks about joins for dropped
// tables, and runs Build Actions, which replaces the builder's group of actions.
//
// RegisterBuilders makes the view the Search Builder kind's editor in the kinds' registry. GUI
// thread only.

#include <functional>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/tool_bar.h"
#include "platform/sec/sec_tab_wnd.h"
#include "studio/builders/search_builder_pages.h"
#include "studio/editors/action_window.h"

class CActionMatch;
class CDSPref;
class TSearchBuilder;

// The tool bar: the page commands and a Build Actions push button at its end.
class CSearchBuilderToolBar : public CToolBar {
public:
    static constexpr UINT kBarId = 137;

    CSearchBuilderToolBar();
    ~CSearchBuilderToolBar() override;

    BOOL CreateBar(CWnd* parent);
    CButton& GetBuildButton() { return m_buildButton; }
    // The tip of a command (the text after the status prompt's line feed); FALSE for others.
    static BOOL GetTip(UINT id, CString& tip);

private:
    CButton m_buildButton;
    CFont m_font;
};

// One tab: the own page (General) and the Joins page on an inner tab window.
class CSearchBuilderTabWnd : public CWnd {
public:
    enum Kind { kSearch = 0, kRecordList = 1, kRecordDetail = 2 };

    CSearchBuilderTabWnd(Kind kind, CSearchBuilderView* view);
    ~CSearchBuilderTabWnd() override;

    BOOL CreateTab(CWnd* parent);
    Kind GetKind() const { return m_kind; }
    TSizablePropPage* GetOwnPage() { return m_pOwnPage; }
    TJoinsPropPage* GetJoinsPage() { return m_pJoinsPage; }
    // The page of the inner tab shown.
    TSizablePropPage* GetActivePage();
    // 0 General, 1 Joins.
    void ActivateInnerTab(int index);
    BOOL HasColumns();
    SEC3DTabWnd& GetInnerTabs() { return m_tabs; }

    // To both pages.
    void LoadFromSpecification(TSearchGroupSpecification* action);
    void InitSpecification(TSearchGroupSpecification* action);
    void SaveToSpecification();
    void LoadPageTexts();
    void SetDataSourceName(const CString& name);
    void UpdateControls();

protected:
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    Kind m_kind;
    CSearchBuilderView* m_pView;
    SEC3DTabWnd m_tabs;
    TSizablePropPage* m_pOwnPage;
    TJoinsPropPage* m_pJoinsPage;
};

class CSearchBuilderView : public CActionWindow {
    DECLARE_DYNCREATE(CSearchBuilderView)
public:
    static constexpr UINT IDD = 10008;
    static constexpr UINT IDC_TABS = 59648;

    CSearchBuilderView();
    ~CSearchBuilderView() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void SetDataSource(LPCSTR lpszName) override;
    void EnableControls() override;
    BOOL CanRebind() const override { return FALSE; }
    // Keeps the editor open while a join's name cannot be stored.
    BOOL ValidateInput() override;

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    TSearchBuilder* GetBuilderDocument() const;
    TSearchGroupSpecification* GetSpecification() const;

    // The data source of the first drop, when the builder has none yet.
    void AdoptDataSource(const CDSPref* definition);
    void SetDataSourceName(const CString& name);
    // Forgets the data source when no page has columns, and the tables too without joins.
    void ReleaseDataSourceIfEmpty();
    void UpdateTablesInUse();
    // The tables of the current tab's query.
    CStringList& GetActiveTableList();
    CPtrList& GetActiveJoinList();
    CStringList& GetWaitingTables() { return m_waitingTables; }
    void ShowJoinsPage();
    // Asks about joins for the drop's tables that are new to the current tab's query; Cancel
    // takes a table out of the drop. TRUE while the drop holds tables.
    BOOL CheckDroppedTables(TDSInfoClipboard* drop);

    // Build Actions (command 64060).
    void OnBuildActions();

    CSearchBuilderToolBar& GetToolBar() { return m_toolBar; }
    SEC3DTabWnd& GetTabs() { return m_tabs; }
    CSearchBuilderTabWnd* GetTab(int index) const { return m_pTabs[index]; }
    CSearchBuilderTabWnd* GetCurrentTab() const;
    CStringList& GetListTables() { return m_listTables; }
    CStringList& GetDetailTables() { return m_detailTables; }
    CPtrList& GetListJoins() { return m_listJoins; }
    CPtrList& GetDetailJoins() { return m_detailJoins; }

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnAttributesCommand(UINT id);
    void OnUpdateAttributesCommand(CCmdUI* pCmdUI);
    LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void Layout();
    void LoadJoins();
    BOOL SaveJoins(CString* refused);
    void ForEachTab(const std::function<void(CSearchBuilderTabWnd&)>& call);
    BOOL IsDetailTabCurrent() const;

    CSearchBuilderToolBar m_toolBar;
    SEC3DTabWnd m_tabs;
    CFont m_tabFont;
    CSearchBuilderTabWnd* m_pTabs[3] = {nullptr, nullptr, nullptr};
    CStringList m_listTables{10};
    CPtrList m_listJoins{10};  // CJoinInfo, owned
    CStringList m_detailTables{10};
    CPtrList m_detailJoins{10};  // CJoinInfo, owned
    CStringList m_waitingTables{10};
};
