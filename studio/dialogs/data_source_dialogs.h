#pragma once
// The small modal dialogs around data sources: "Data Source Selection" (reached through
// ChooseDataSource), the login asked before a data source is connected, and "Custom Column
// Entry" of the grid and list controls.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"
#include "platform/afx/image_list.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/lists/bitmap_list_box.h"
#include "studio/workspace/core/ds_pref.h"

class CDataSourceInfo;
class CDataSourceView;

namespace corvane::dialogs {
struct SelectionChecks;
}

constexpr UINT IDD_DATA_SOURCE_SELECTION = 238;
constexpr UINT IDD_DATA_SOURCE_LOGIN = 418;
constexpr UINT IDD_CUSTOM_COLUMN_TEXT = 217;
// The kind pictures of the selection list.
constexpr UINT IDB_DATA_SOURCE_KINDS = 726;

class CDataSourceDlg : public CDialog {
public:
    enum : UINT {
        IDC_SET_DEVELOPMENT = 1829,
        IDC_SET_DEPLOYMENT = 1830,
        IDC_USE_DEFAULT = 1831,
        IDC_SPECIFY = 1832,
        IDC_SAME = 1833,
        IDC_TYPE = 1834,
        IDC_LIST = 1340,
        IDC_LIST_LABEL = 1369,
        IDC_DEVELOPMENT_GROUP = 1841,
        IDC_NAME = 1788,
        IDC_DATABASE = 1734,
        IDC_USER = 1798,
        IDC_PASSWORD = 1805,
    };

    // Mode 0 chooses a data source only; any other mode the deployment settings too.
    explicit CDataSourceDlg(int mode, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What the dialog edits and hands back.
    CDSPref m_working;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnListSelected();
    // A double-click on an entry chooses it, as OK does.
    void OnListDoubleClicked();
    void OnDevelopmentClicked();
    void OnDeploymentClicked();
    void OnUseDefaultClicked();
    void OnStateClicked();
    void OnTypeEdited();
    void OnTypeSelected();
    LRESULT OnEditQuery(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void FillList(CDataSourceView* view);
    void LoadDeploymentFields();
    void UpdateControlStates() { UpdateControlStates(CurrentType()); }
    void UpdateControlStates(const CString& type);
    corvane::dialogs::SelectionChecks Checks(const CString& type) const;
    CString CurrentType() const;
    // The list's choice into the working definition; FALSE (definition unchanged) without one.
    BOOL TakeListChoice(BOOL allowLogin);
    void CutToDevelopmentColumn();
    void MakeDefault(UINT id);

    int m_nMode;
    CDSPref m_starting;
    CBitmapListBox m_list;
    CSmartComboBox m_type;
    CSmartEdit m_edits[4];
    CImageList m_images;
    // The size of the dialog cut to its development column; zero while it is whole.
    CSize m_cutSize;
};

// Shows the selection dialog. TRUE after OK, with the chosen definition copied into current;
// FALSE at once when current is null, and on Cancel (current untouched). The dialog starts from
// current when it names a data source, else from the fallback when it names one.
BOOL ChooseDataSource(const CDSPref* fallback, CDSPref* current, int mode);

class CDataSourceLoginDlg : public CDialog {
public:
    enum : UINT { IDC_USER = 1461, IDC_PASSWORD = 1462, IDC_REMEMBER = 1463 };

    explicit CDataSourceLoginDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Connects with the typed login; the dialog ends only once connected.
    void OnOK() override;

    void GetLogin(CString* user, CString* password, BOOL* remember) const;

    // Set by the caller before the dialog runs.
    CDataSourceInfo* m_pInfo = nullptr;
    CString m_strCaption;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_bRemember = 0;
    CString m_strPassword;
    CString m_strUser;
};

class CCustomColumnTextDlg : public CDialog {
public:
    enum : UINT { IDC_TEXT = 1287 };
    static constexpr int kTextLimit = 128;

    explicit CCustomColumnTextDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void SetText(const CString& text) { m_strText = text; }

    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTextChanged();
    DECLARE_MESSAGE_MAP()
};

namespace corvane::dialogs {
// Fills the services' entries for these dialogs.
void RegisterDataSourceDialogs();
}  // namespace corvane::dialogs
