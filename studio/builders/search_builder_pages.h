#pragma once
// The pages of the Search Builder editor. Each tab of the view holds the tab's own page (Search,
// Record List or Record Detail) and a Joins page. The resizable base gives every own page its
// column list, whose rows carry the keys of the page model's columns: drops from the
// data-source tree add rows, Delete removes the selected ones (asking unless Control is held),
// and the view hears when the builder's data source may go.
//
// The pages edit their model at once and mark the action modified only for a user's edit:
// filling a control from the model is no edit. They load from and save into the action through
// the builders' core (search_pages.h). GUI thread only.

#include <functional>
#include <span>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "studio/builders/core/search_pages.h"
#include "studio/controls/grids/joins_grid.h"
#include "studio/controls/lists/builder_list_boxes.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class CColumnInfo;
class CSearchBuilderView;
class TDSInfoClipboard;
class TJoinsPropPage;
class TSearchBuilder;
class TSearchGroupSpecification;
namespace corvane::shell {
class CHtmlPageFrame;
}

class TSizablePropPage : public CDialog {
public:
    // The list control of the own pages.
    static constexpr UINT IDC_LABEL = 1004;
    static constexpr UINT IDC_COLUMNS = 1017;
    // The option controls the own pages share.
    static constexpr UINT IDC_TITLE = corvane::editors::controls::BuilderPage::kTitle;
    static constexpr UINT IDC_FORMAT = 1633;
    static constexpr UINT IDC_DECIMALS = corvane::editors::controls::BuilderPage::kDecimals;
    static constexpr UINT IDC_IMAGE = corvane::editors::controls::BuilderPage::kImage;
    static constexpr UINT IDC_LINE_BREAKS = 1032;

    TSizablePropPage(UINT templateId, CSearchBuilderView* view);
    ~TSizablePropPage() override;

    // Makes the page's window inside its tab window.
    BOOL CreatePage(CWnd* parent);

    virtual void AddDroppedColumns(TDSInfoClipboard* clipboard);
    virtual void FocusColumnList();
    virtual void LayoutControls() {}
    virtual BOOL RemoveColumn(LONG key);
    virtual void UpdateControls() {}
    // With an update object: enables the command or not; without: runs it.
    virtual void OnPageCommand(UINT id, CCmdUI* pCmdUI);
    virtual void AddColumn(const CColumnInfo* column, int index) {
        (void)column;
        (void)index;
    }
    virtual void ShowColumnOptions() {}
    virtual TInfoBase* GetPageInfo() { return nullptr; }
    virtual void SetDataSourceName(const CString& name);
    virtual void LoadFromSpecification(TSearchGroupSpecification* action) { m_pAction = action; }
    virtual void SaveToSpecification() {}
    virtual void InitSpecification(TSearchGroupSpecification* action) { m_pAction = action; }
    virtual void LoadPageTexts() {}
    // Find and replace over the page's searchable edits (MatchFields).
    BOOL GetFindStart(CActionMatch& match, BOOL fromStart);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR text);
    virtual void OnActivatePage() {}
    virtual int GetColumnCount();

    void SetJoinsPage(TJoinsPropPage* page) { m_pJoinsPage = page; }
    CColsListBox& GetColumnList() { return m_columns; }
    // The key of the one selected row; -1 for none or several.
    LONG GetSelectedKey() const;
    // Asks unless Control is held; TRUE when columns went.
    BOOL RemoveSelectedColumns();
    void FillColumnList();
    // The Delete key in the page: the selected columns when the list has the focus, else the
    // focused control's own Delete. TRUE when columns went.
    BOOL OnDeleteRequest();
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    TSearchBuilder* Document() const;
    // The column of the one selected row; null for none or several.
    TColumnInfo* Current() const;
    // A catalogue column made the model's at the row (-1: the end); null when none was made.
    TColumnInfo* AddPageColumn(const CColumnInfo* column, int index);
    // The Page Format dialog on the model's format, remembered under the section.
    void RunPageFormat(UINT sectionId);
    // The Button Titles dialog on the model's first buttons.
    void RunButtonTitles(int count);
    // The shared option edits of the selected column.
    void OnTitleChange();
    void OnFormatChange();
    void OnDecimalsChange();
    void OnImageChange();
    void OnLineBreaks();
    BOOL IsEditable() const;
    void SetModified();
    int InsertColumnRow(LONG key, const TColumnInfo& column, int index);
    TColumnInfo* AddColumnEntry(LONG key, const CColumnInfo& column, int index);
    // The key order from the list rows.
    void ReadOrderFromList();
    // A searchable text of the page: its property id, its edit, and whether it belongs to the
    // selected column (else to the page).
    struct MatchField {
        int property;
        UINT control;
        BOOL column;
    };
    // The page's searchable texts, the column's field title first; none without find.
    virtual std::span<const MatchField> MatchFields() const { return {}; }
    // Where a search from the start of the page begins.
    virtual int FindStartProperty() const;
    void OpenHtmlWindow(int kind);
    // The action's HTML frame; null when it has none.
    corvane::shell::CHtmlPageFrame* HtmlFrame() const;
    // Switches the action's HTML frame, when there is one, to the page set of the kind.
    void SwitchHtmlFrame(int kind);
    // The text of an edit control, or empty.
    CString ControlText(UINT id) const;
    // A change notice of the control that the user made (not a fill, and the control has the
    // focus).
    BOOL IsUserEdit(UINT id) const;
    // Sets a control's text as a program fill: its change handler sees no edit.
    void FillText(UINT id, const CString& text);
    // The column list's label at the top left, a little over a third of the width wide;
    // FALSE when the page has no label to place.
    BOOL PlaceListLabel(UINT label, int width);

    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteKey(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CSearchBuilderView* m_pView;
    CColsListBox m_columns;
    TSearchGroupSpecification* m_pAction = nullptr;
    TJoinsPropPage* m_pJoinsPage = nullptr;
    UINT m_nListId = IDC_COLUMNS;
    // Set while the page fills its controls from the model.
    BOOL m_bFilling = FALSE;
    // Set while a replacement of find and replace goes into an edit: a user's edit.
    BOOL m_bReplacing = FALSE;
};

// The Search tab's columns: title, operator, how the value is given, and include-if-empty.
class TSearchPropPage : public TSizablePropPage {
public:
    static constexpr UINT IDD = 10000;
    static constexpr UINT IDC_GROUP = 1002;
    static constexpr UINT IDC_OPERATOR = 1020;
    static constexpr UINT IDC_USER_ENTERS = 1046;
    static constexpr UINT IDC_FIXED = 1047;
    static constexpr UINT IDC_KIND_LABEL = 1028;
    static constexpr UINT IDC_KIND = 1022;
    static constexpr UINT IDC_VALUE = 1026;
    static constexpr UINT IDC_INCLUDE = 1048;

    explicit TSearchPropPage(CSearchBuilderView* view);

    BOOL OnInitDialog() override;
    void LayoutControls() override;
    void UpdateControls() override;
    void OnPageCommand(UINT id, CCmdUI* pCmdUI) override;
    void AddColumn(const CColumnInfo* column, int index) override;
    void ShowColumnOptions() override;
    TInfoBase* GetPageInfo() override;
    void LoadFromSpecification(TSearchGroupSpecification* action) override;
    void SaveToSpecification() override;
    void InitSpecification(TSearchGroupSpecification* action) override;
    void LoadPageTexts() override;
    void OnActivatePage() override;

protected:
    std::span<const MatchField> MatchFields() const override;
    int FindStartProperty() const override;
    void ShowValueOptions(TColumnInfo& column);
    void OnSelectionChange();
    void OnOperatorChosen();
    void OnUserEnters();
    void OnFixed();
    void OnInclude();
    void OnKindChange();
    void OnValueChange();
    DECLARE_MESSAGE_MAP()

    CComboBox m_operator;
    int m_nAcceptedOperator = 0;
    BOOL m_bRememberedInclude = FALSE;
};

// The Record List tab's display columns, their display and format, and Maximum Matches.
class TRecordsPropPage : public TSizablePropPage, public corvane::controls::IRecordsPage {
public:
    static constexpr UINT IDD = 10002;
    static constexpr UINT IDC_LIST_LABEL = 1035;
    static constexpr UINT IDC_LIST = 1019;
    static constexpr UINT IDC_GROUP = 1036;
    static constexpr UINT IDC_DISPLAY = 1629;
    static constexpr UINT IDC_LIMIT_GROUP = 1038;
    static constexpr UINT IDC_LIMIT_TO = 1053;
    static constexpr UINT IDC_LIMIT = corvane::editors::controls::BuilderPage::kLimit;
    static constexpr UINT IDC_NO_MAXIMUM = 1054;
    static constexpr UINT IDC_PAGES = 1057;
    static constexpr UINT IDC_ORDER_LABEL = 1050;
    static constexpr UINT IDC_ORDER = 1041;

    explicit TRecordsPropPage(CSearchBuilderView* view);
    ~TRecordsPropPage() override;

    BOOL OnInitDialog() override;
    void LayoutControls() override;
    void UpdateControls() override;
    void OnPageCommand(UINT id, CCmdUI* pCmdUI) override;
    void AddColumn(const CColumnInfo* column, int index) override;
    void ShowColumnOptions() override;
    TInfoBase* GetPageInfo() override;
    void SetDataSourceName(const CString& name) override;
    void LoadFromSpecification(TSearchGroupSpecification* action) override;
    void SaveToSpecification() override;
    void InitSpecification(TSearchGroupSpecification* action) override;
    void LoadPageTexts() override;
    void OnActivatePage() override;

    // The column model the lists hand dragged columns and new orders to.
    corvane::controls::IBuilderColumnModel* GetColumnModel() override;

    COrderbyListBox& GetOrderList() { return m_order; }
    // An Order By entry for a display column of that table and name; FALSE when there is none.
    BOOL AddSortColumn(const CString& table, const CString& column, int index, BOOL* duplicate);
    BOOL RemoveSelectedSortColumns();
    void LoadControls();

protected:
    std::span<const MatchField> MatchFields() const override;
    LRESULT OnPageDrop(WPARAM wParam, LPARAM lParam);
    LRESULT OnPageDelete(WPARAM wParam, LPARAM lParam);
    void OnDisplayChange();
    void OnLimitTo();
    void OnNoMaximum();
    void OnPages();
    void OnLimitChange();
    DECLARE_MESSAGE_MAP()

    COrderbyListBox m_order;
};

// The Record Detail tab's columns, which of them the visitor may update, and Allow Delete.
class TDetailsPropPage : public TSizablePropPage {
public:
    static constexpr UINT IDD = 10001;
    static constexpr UINT IDC_LIST_LABEL = 1035;
    static constexpr UINT IDC_LIST = 1019;
    static constexpr UINT IDC_GROUP = 1040;
    static constexpr UINT IDC_UPDATE = 1031;
    static constexpr UINT IDC_REQUIRED = 1716;
    static constexpr UINT IDC_TYPE = 1049;
    static constexpr UINT IDC_DISPLAY = 1629;
    static constexpr UINT IDC_RECORD_GROUP = 1044;
    static constexpr UINT IDC_DELETE = 1042;
    static constexpr UINT IDC_DELETE_TABLE = 1043;

    explicit TDetailsPropPage(CSearchBuilderView* view);

    BOOL OnInitDialog() override;
    void LayoutControls() override;
    void UpdateControls() override;
    void OnPageCommand(UINT id, CCmdUI* pCmdUI) override;
    void AddColumn(const CColumnInfo* column, int index) override;
    BOOL RemoveColumn(LONG key) override;
    void ShowColumnOptions() override;
    TInfoBase* GetPageInfo() override;
    void LoadFromSpecification(TSearchGroupSpecification* action) override;
    void SaveToSpecification() override;
    void InitSpecification(TSearchGroupSpecification* action) override;
    void LoadPageTexts() override;
    void OnActivatePage() override;

    const corvane::builders::CDeleteTables& GetDeleteTables() const { return m_deleteTables; }

protected:
    std::span<const MatchField> MatchFields() const override;
    // The response pages of the action's HTML frame follow Allow Delete and Allow Update; the
    // page of selectKind (0: none) comes in front.
    void ShowResponsePages(int selectKind);
    void FillDeleteTables();
    void ShowDeleteTables();
    void OnAllowUpdate();
    void OnRequired();
    void OnTypeChange();
    void OnDisplayChange();
    void OnAllowDelete();
    void OnDeleteTable();
    DECLARE_MESSAGE_MAP()

    corvane::builders::CDeleteTables m_deleteTables;
};

// The joins of the tab's query, as rows of the joins grid.
class TJoinsPropPage : public TSizablePropPage {
public:
    static constexpr UINT IDD = 10021;
    static constexpr UINT IDC_LABEL = 1659;
    static constexpr UINT IDC_GRID = 1658;

    explicit TJoinsPropPage(CSearchBuilderView* view);
    ~TJoinsPropPage() override;

    BOOL OnInitDialog() override;
    void FocusColumnList() override;
    void LayoutControls() override;
    void UpdateControls() override;
    void SetDataSourceName(const CString& name) override;
    void LoadFromSpecification(TSearchGroupSpecification* action) override;
    void SaveToSpecification() override;
    void OnActivatePage() override;
    int GetColumnCount() override;

    // The view's list of the tab's joins (CJoinInfo), which the grid shows and edits.
    void SetJoinList(CPtrList* joins);
    // A row for each table waiting for a join, joined to the first table of the tab's query.
    void AddJoinsForNewTables();
    CJoinsGridListCtrl& GetGrid() { return m_grid; }

protected:
    void SetUpJoinColumns();
    LRESULT OnJoinsDrop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CJoinsGridListCtrl m_grid;
    CString m_strDataSource;
    BOOL m_bColumnsReady = FALSE;
};
