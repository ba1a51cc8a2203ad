#pragma once
// The builders' "Field Properties" dialogs: a text box's settings (CEditWizardDlg), a check box's
// (CCheckboxWizardDlg) and the value list of a pop-up menu, radio group or list box
// (CListWizardDlg with its CValueListBox). Each reads the builder's settings object when it
// opens and writes it back only on OK. The value list is edited as a working copy; Copy and
// Paste go through a clipboard that every value-list dialog of the process shares.
//
// GUI thread only; modal, on the caller's stack.

#include <vector>

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/core/afx_collections.h"
#include "studio/builders/core/field_options.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/lists/bold_item_list_box.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/window_messages.h"

// The base of the three dialogs: forwards the edit-permission query to the parent it was given.
class CValWizardDlg : public CDialog {
public:
    CValWizardDlg(UINT templateId, CWnd* parent);

    CString m_strFieldName;  // set by the Search Builder; nobody reads it

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pOwnerWnd = nullptr;
};

class CEditWizardDlg : public CValWizardDlg {
public:
    static constexpr UINT IDD = 219;
    static constexpr UINT IDC_MAX_LENGTH = 1212;
    static constexpr UINT IDC_DEFAULT_VALUE = 1276;
    static constexpr UINT IDC_WIDTH = 1277;
    static constexpr UINT IDC_HEIGHT = 1278;
    static constexpr UINT IDC_SCROLLING = 1279;
    static constexpr UINT IDC_DEFAULT_LABEL = 1387;
    static constexpr UINT IDC_PASSWORD = 1715;

    explicit CEditWizardDlg(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CTextOptions* m_pOptions = nullptr;
    BOOL m_bHideDefaultValue = FALSE;
    CString m_strDefault;
    LONG m_nMaxLength = 0;
    short m_nWidth = 0;
    short m_nHeight = 0;
    BOOL m_bScrolling = FALSE;
    BOOL m_bPassword = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnScrolling();
    void OnPassword();
    void ShowTextBoxState(BOOL scrolling, BOOL password, BOOL maxLength, BOOL height);

    CButton m_scrolling;
    CButton m_password;
    CSmartEdit m_defaultEdit;
};

class CCheckboxWizardDlg : public CValWizardDlg {
public:
    static constexpr UINT IDD = 220;
    static constexpr UINT IDC_CHECKED_VALUE = 1280;
    static constexpr UINT IDC_INITIALLY_CHECKED = 1282;

    explicit CCheckboxWizardDlg(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CCheckboxValues* m_pValues = nullptr;
    CString m_strCheckedValue;
    BOOL m_bChecked = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_bFilling = FALSE;
};

class CListWizardDlg;

// The value list: deleting by its own command also clears what the dialog's edits showed.
class CValueListBox : public CBoldItemListBox {
public:
    CValueListBox() = default;

    int DeleteSelection(UINT promptId, LPARAM lParam) override;

    CListWizardDlg* m_pDialog = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowMenu(CPoint screen, BOOL fromKeyboard);
};

class CListWizardDlg : public CValWizardDlg {
public:
    static constexpr UINT IDD = 218;
    static constexpr UINT IDC_VALUES = 1273;
    static constexpr UINT IDC_NAME = 1274;
    static constexpr UINT IDC_VALUE = 1275;
    static constexpr UINT IDC_SELECTED = 1281;
    static constexpr UINT IDC_NEW = 1219;
    static constexpr UINT IDC_DELETE = 1231;
    static constexpr UINT IDS_UNTITLED_VALUE = 63458;
    static constexpr UINT IDS_DELETE_VALUES = 61329;

    explicit CListWizardDlg(CWnd* parent);
    ~CListWizardDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void Refill(int topIndex);
    void OnNew();
    void OnDelete();
    void Copy();
    void Paste();
    // Empties the edits and the check and disables them: nothing is current any more.
    void ClearCurrent();

    CObList* m_pCallersList = nullptr;
    CObList m_working;
    BOOL m_bHideSelected = FALSE;
    int m_nCurrent = -1;
    int m_nMarked = -1;
    BOOL m_bSelected = FALSE;
    BOOL m_bSkipNameChange = TRUE;
    BOOL m_bSkipValueChange = TRUE;
    CValueListBox m_list;
    CEdit m_name;
    CEdit m_value;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Edits are white while enabled and grey while disabled; null for other controls.
    static HBRUSH EditColors(HDC dc, HWND control);
    void OnSelectionChange();
    void OnTextChange(BOOL name);
    void OnSelectedClicked();
    void OnEditFocused();
    void EnableEdits(BOOL enable);
};

namespace corvane::dialogs {
// Runs the Field Properties dialog of a builder field (kind 0 CTextOptions, 1 a CObList of
// CFieldValue, 2 CCheckboxValues); TRUE when a dialog was shown.
BOOL RunFieldProperties(int kind, LPCSTR columnName, CObject* values, CWnd* parent);
}  // namespace corvane::dialogs
