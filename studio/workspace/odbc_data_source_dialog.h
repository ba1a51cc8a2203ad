#pragma once
// The studio's own ODBC data-source dialog: unixODBC has no dialogs of its own, so New and Edit
// of the ODBC manager (studio/workspace/core/odbc_ds_manager.h) come here. The user picks one of
// odbcinst.ini's drivers, names the data source, chooses the user's or the system odbc.ini and
// writes its settings as key=value lines. An existing data source keeps its driver, name and
// file; only its settings change. OK checks the fields as the manager will
// (CheckODBCDataSourceFields) and keeps the dialog open, with a message, while they are refused.
//
// GUI thread only.

#include <utility>
#include <vector>

#include "platform/afx/combo_box.h"
#include "platform/afx/dialog.h"
#include "platform/core/afx_string.h"
#include "studio/workspace/core/data_source_services.h"

constexpr UINT IDD_ODBC_DATA_SOURCE = 7410;

constexpr int IDC_ODBC_DRIVER = 1001;
constexpr int IDC_ODBC_NAME = 1002;
constexpr int IDC_ODBC_USER_FILE = 1003;
constexpr int IDC_ODBC_SYSTEM_FILE = 1004;
constexpr int IDC_ODBC_SETTINGS = 1005;

class CODBCDataSourceDlg : public CDialog {
public:
    // The fields preset the controls and receive them on OK.
    explicit CODBCDataSourceDlg(ODBCDataSourceFields& fields, CWnd* parent = nullptr);
    ~CODBCDataSourceDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    using SettingRows = std::vector<std::pair<CString, CString>>;
    // The rows as the settings box shows them: "key=value", one a line.
    static CString FormatSettings(const SettingRows& rows);
    // The lines of the settings box back into rows, split at each line's first "=", blanks
    // around keys and values dropped (odbc.ini drops them too) and empty lines skipped. FALSE,
    // with the reason in *message, for a line without "=".
    static BOOL ParseSettings(const CString& text, SettingRows* rows, CString* message);

private:
    ODBCDataSourceFields& m_fields;
    CComboBox m_driver;
};

// Makes this dialog the one behind DataSourceDialogServices().runODBCDataSource
// (studio/services/data_source_dialogs.h).
void RegisterODBCDataSourceDialog();
