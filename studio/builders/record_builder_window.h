#pragma once
// CRecordBuilderWindow: the editor of a New Record Builder action. Below the builder tool bar
// it shows the form's columns on the left and the options of the one selected column on the
// right; it loads the action into the document's form model, writes the model back into the
// action, and runs Build Actions, which replaces the builder group's actions with new ones.
//
// The decisions (drops, option controls, the Required box of a selection) live in the builders'
// core (new_record_editing.h). The shell creates the window by its run-time class name.
//
// GUI thread only.

#include <vector>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/tool_bar.h"
#include "studio/builders/new_record_cols_list.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class CDSPref;
class CFormInfo;
class CNRFormColumnInfo;
class CRecordBuilderDocument;
class TInsertGroupSpecification;

// The builder's tool bar: the five page commands, Field Properties and a Build Actions button.
class CRecordBuilderToolBar : public CToolBar {
public:
    CRecordBuilderToolBar();
    ~CRecordBuilderToolBar() override;

    // The bar with its buttons and the push button over the last place.
    BOOL CreateBar(CWnd* parent);
    CButton& GetBuildButton() { return m_buildButton; }

private:
    CButton m_buildButton;
    CFont m_font;
};

class CRecordBuilderWindow : public CActionWindow {
    DECLARE_DYNCREATE(CRecordBuilderWindow)
public:
    static constexpr UINT IDD = 181;
    static constexpr UINT IDC_COLUMNS_LABEL = 1005;
    static constexpr UINT IDC_COLUMNS = 1018;
    static constexpr UINT IDC_OPTIONS_GROUP = 1003;
    static constexpr UINT IDC_TITLE_LABEL = 1014;
    static constexpr UINT IDC_TITLE = corvane::editors::controls::RecordBuilder::kTitle;
    static constexpr UINT IDC_USER_ENTERS = 1289;
    static constexpr UINT IDC_FIXED_VALUE = 1290;
    static constexpr UINT IDC_TYPE_LABEL = 1029;
    static constexpr UINT IDC_TYPE = 1023;
    static constexpr UINT IDC_VALUE = 1027;
    static constexpr UINT IDC_REQUIRED = 1258;
    // The property id of a find match over the field titles.
    static constexpr int kTitleProperty = 5100;

    CRecordBuilderWindow();
    ~CRecordBuilderWindow() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void SetDataSource(LPCSTR lpszName) override;
    void EnableControls() override;
    BOOL CanRebind() const override { return FALSE; }
    // Keeps the editor open when the form cannot be written into the action.
    BOOL ValidateInput() override;

    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    // A match of a field's title: its column is selected, so that the title edit shows it.
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    // The Field Properties dialog of the current column's field type; TRUE when one ran.
    BOOL EditFieldProperties();
    // Takes the dropped data source when the builder has none yet.
    void AdoptDataSource(const CDSPref& definition);
    CNRFormColumnInfo* FindColumnByName(const CString& name) const;
    // Build Actions (command 64060).
    void OnBuildActions();

    CRecordBuilderDocument* GetBuilderDocument() const;
    CNewRecordColsListBox& GetColumnList() { return m_columns; }
    CRecordBuilderToolBar& GetToolBar() { return m_toolBar; }
    CNRFormColumnInfo* GetCurrentColumn() const { return m_pCurrent; }
    CComboBox& GetFieldTypeList() { return m_fieldType; }
    CButton& GetRequiredBox() { return m_required; }
    CSmartEdit& GetTitleEdit() { return m_title; }
    CSmartEdit& GetValueEdit() { return m_value; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowsDeleted(WPARAM wParam, LPARAM lParam);
    void OnUpdateEditDelete(CCmdUI* pCmdUI);
    void OnSelectionChange();
    void OnFieldTypeChosen();
    void OnTitleChange();
    void OnValueChange();
    void OnUserEnters();
    void OnFixedValue();
    void OnRequired();
    DECLARE_MESSAGE_MAP()

    TInsertGroupSpecification* Action() const;
    CFormInfo* Form() const;
    std::vector<CNRFormColumnInfo*> SelectedColumns() const;
    void Layout();
    void StoreOptions();
    void LoadOptions();
    void ShowColumnOptions();
    void ClearOptions();
    void EnableOptionControls(BOOL enable);
    void SetRequiredState(int state, BOOL threeState);
    void ShowToolBar(BOOL show);

    CNewRecordColsListBox m_columns;
    CComboBox m_fieldType;
    CButton m_required;
    CButton m_userEnters;
    CButton m_fixedValue;
    CStatic m_typeLabel;
    CSmartEdit m_value;
    CSmartEdit m_title;
    CRecordBuilderToolBar m_toolBar;
    CNRFormColumnInfo* m_pCurrent = nullptr;
    BOOL m_bToolBarVisible = TRUE;
    // Set while the editor fills its own controls: their notices are no user's change.
    BOOL m_bFilling = FALSE;
    // The text that could not be written into the action at the last write-back; empty when
    // the action holds the form.
    CString m_strTooLong;

    // Shared by every New Record Builder window: show the tool bar on the next activation.
    static BOOL s_bShowOnActivation;
};
