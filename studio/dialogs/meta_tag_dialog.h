#pragma once
// "Insert Meta Tag": composes one meta tag from a category (form field or URL argument,
// variable, current date or time, request parameter, action result item) and its choices, and
// hands the text back to the caller. Given the file's action items it also offers the names the
// Assign actions set and the actions that produce results.
//
// GUI thread only; modal, on the caller's stack.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/list_box.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/core/meta_tag_rules.h"

class CVariablesWindow : public CDialog, public corvane::controls::IMetaTagDialog {
public:
    static constexpr UINT IDD = 166;
    static constexpr UINT IDC_CATEGORY = 1117;
    static constexpr UINT IDC_RULE = 1598;
    static constexpr UINT IDC_NAME_LABEL = 1177;
    static constexpr UINT IDC_ARG_NAME = 1615;
    static constexpr UINT IDC_VALUE_TYPE = 1616;
    static constexpr UINT IDC_SINGLE = 1599;
    static constexpr UINT IDC_ARRAY = 1600;
    static constexpr UINT IDC_ARG_TYPE = 1617;
    static constexpr UINT IDC_EITHER = 1601;
    static constexpr UINT IDC_FORM_FIELD = 1602;
    static constexpr UINT IDC_URL_ARG = 1603;
    static constexpr UINT IDC_VARIABLE = 1190;
    static constexpr UINT IDC_SCOPE_LABEL = 1618;
    static constexpr UINT IDC_SCOPE = 1604;
    static constexpr UINT IDC_ARRAY_ELEMENT = 1605;
    static constexpr UINT IDC_ROW_LABEL = 1619;
    static constexpr UINT IDC_ROW = 1606;
    static constexpr UINT IDC_COLUMN_LABEL = 1620;
    static constexpr UINT IDC_COLUMN = 1607;
    static constexpr UINT IDC_TIME_GROUP = 1621;
    static constexpr UINT IDC_DATE = 1608;
    static constexpr UINT IDC_TIME = 1609;
    static constexpr UINT IDC_TIMESTAMP = 1610;
    static constexpr UINT IDC_FORMAT_LABEL = 1622;
    static constexpr UINT IDC_FORMAT = 1612;
    static constexpr UINT IDC_PARAMETER_LABEL = 1623;
    static constexpr UINT IDC_PARAMETERS = 1613;
    static constexpr UINT IDC_ACTION_LABEL = 1624;
    static constexpr UINT IDC_ACTION = 1178;
    static constexpr UINT IDC_ITEM_LABEL = 1625;
    static constexpr UINT IDC_ITEM = 1614;
    static constexpr UINT IDC_NOTE = 1626;

    explicit CVariablesWindow(CWnd* parent = nullptr);
    ~CVariablesWindow() override;

    void SetActionItemList(CPtrList* items) override { m_pActionItems = items; }
    INT_PTR DoModal() override { return CDialog::DoModal(); }
    CString GetMetaTag() override { return m_strMetaTag; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    void ShowCategoryControls();
    void UpdateInsertButton();
    void FillFormatList();
    // The choices as the controls stand.
    corvane::dialogs::MetaTagChoice ReadChoice() const;

    // The time the format samples show; the clock unless a test sets it.
    std::time_t m_sampleTime = 0;

    CComboBox m_category;
    CEdit m_argumentName;
    CComboBox m_variable;
    CComboBox m_scope;
    CComboBox m_format;
    CListBox m_parameters;
    CComboBox m_action;
    CEdit m_item;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillNameList();
    BOOL Checked(UINT id) const;

    CPtrList* m_pActionItems = nullptr;
    CString m_strMetaTag;
};

namespace corvane::dialogs {
// The Insert Meta Tag dialog as the controls run it.
std::unique_ptr<corvane::controls::IMetaTagDialog> CreateMetaTagDialog();
}  // namespace corvane::dialogs
