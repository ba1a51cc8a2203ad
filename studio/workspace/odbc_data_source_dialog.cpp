/*
 * Runs a modal dialog that fills its controls from the caller's ODBCDataSourceFields and writes
 * them back only when OK succeeds. OnInitDialog turns the attribute rows into text with
 * FormatSettings; OnOK reads that text back with ParseSettings and then has
 * CheckODBCDataSourceFields judge the whole set. The dialog keeps a reference to the caller's
 * fields, so they must outlive it. RegisterODBCDataSourceDialog has to run before callers can
 * reach the dialog through DataSourceDialogServices.
 */
#include "studio/workspace/odbc_data_source_dialog.h"

#include "platform/core/afx_collections.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/workspace/core/odbc_ds_manager.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The order is part of the behaviour: a label's mnemonic moves the focus to the control that
// follows it. The system button has neither WS_GROUP nor a tab stop of its own because it shares
// the group that the user button starts. ES_WANTRETURN lets Enter start a new line in the settings
// box instead of pressing OK.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Driver:", 7, 9, 70, 8, kChild | SS_LEFT, 0},
    {"COMBOBOX", IDC_ODBC_DRIVER, "", 80, 7, 172, 100,
     kTab | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Data source &name:", 7, 27, 70, 8, kChild | SS_LEFT,
     0},
    {"EDIT", IDC_ODBC_NAME, "", 80, 25, 172, 12, kTab | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDC_ODBC_USER_FILE, "&User data source", 80, 43, 82, 10,
     kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", IDC_ODBC_SYSTEM_FILE, "S&ystem data source", 166, 43, 86, 10,
     kChild | BS_AUTORADIOBUTTON, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Settings, one key=value a line:", 7, 60, 245, 8,
     kChild | SS_LEFT, 0},
    {"EDIT", IDC_ODBC_SETTINGS, "", 7, 70, 245, 90,
     kTab | WS_GROUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_AUTOHSCROLL | ES_WANTRETURN,
     0},
    {"BUTTON", IDOK, "OK", 148, 168, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 202, 168, 50, 14, kTab, 0},
};

// The size keeps a margin of 7 units around the items: the controls reach x = 252 (80 + 172) and
// the buttons y = 182 (168 + 14).
const corvane::res::DialogTemplate kTemplate = {
    0,
    0,
    259,
    189,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
    0,
    "ODBC Data Source",
    nullptr,
    0,
    kItems};

int ControlOf(ODBCFieldProblem problem) {
    switch (problem) {
        case ODBCFieldProblem::kDriver:
            return IDC_ODBC_DRIVER;
        case ODBCFieldProblem::kName:
            return IDC_ODBC_NAME;
        default:
            return IDC_ODBC_SETTINGS;
    }
}

}  // namespace

CODBCDataSourceDlg::CODBCDataSourceDlg(ODBCDataSourceFields& fields, CWnd* parent)
    : CDialog(IDD_ODBC_DATA_SOURCE, parent), m_fields(fields) {
    // The base class was given only the id, so the template must be registered before DoModal
    // needs it. Doing it here too covers a dialog constructed directly.
    corvane::res::RegisterDialogOnce(IDD_ODBC_DATA_SOURCE, &kTemplate);
}

CODBCDataSourceDlg::~CODBCDataSourceDlg() = default;

BOOL CODBCDataSourceDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_driver.SubclassDlgItem(IDC_ODBC_DRIVER, this);
    CStringArray drivers;
    ListODBCDrivers(&drivers);
    for (INT_PTR i = 0; i < drivers.GetSize(); ++i)
        m_driver.AddString(drivers[i]);
    int selected = m_driver.FindStringExact(-1, m_fields.driver);
    // A data source may name its driver by a path or by a driver no longer installed.
    if (selected == CB_ERR && m_fields.editing)
        selected = m_driver.AddString(m_fields.driver);
    // A new data source whose preset driver is not in the list starts with the first driver. With
    // an empty list nothing gets selected, and OnOK then leaves the driver empty.
    m_driver.SetCurSel(selected != CB_ERR ? selected : 0);

    SetDlgItemText(IDC_ODBC_NAME, m_fields.name);
    CheckRadioButton(IDC_ODBC_USER_FILE, IDC_ODBC_SYSTEM_FILE,
                     m_fields.system ? IDC_ODBC_SYSTEM_FILE : IDC_ODBC_USER_FILE);
    SetDlgItemText(IDC_ODBC_SETTINGS, FormatSettings(m_fields.attributes));
    if (!m_fields.editing)
        return TRUE;

    // Only the settings of an existing data source change.
    SetWindowText("ODBC Data Source Settings");
    m_driver.EnableWindow(FALSE);
    GetDlgItem(IDC_ODBC_NAME)->SendMessage(EM_SETREADONLY, TRUE, 0);
    GetDlgItem(IDC_ODBC_USER_FILE)->EnableWindow(FALSE);
    GetDlgItem(IDC_ODBC_SYSTEM_FILE)->EnableWindow(FALSE);
    GotoDlgCtrl(GetDlgItem(IDC_ODBC_SETTINGS));
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus away from the settings box.
    return FALSE;
}

void CODBCDataSourceDlg::OnOK() {
    // All changes go into a copy, so a refused OK followed by Cancel leaves the caller's fields as
    // they were.
    ODBCDataSourceFields fields = m_fields;
    if (!fields.editing) {
        fields.driver.Empty();
        const int selected = m_driver.GetCurSel();
        if (selected != CB_ERR)
            m_driver.GetLBText(selected, fields.driver);
        GetDlgItemText(IDC_ODBC_NAME, fields.name);
        fields.name.Trim();
        fields.system = IsDlgButtonChecked(IDC_ODBC_SYSTEM_FILE) == BST_CHECKED;
    }
    CString settings;
    GetDlgItemText(IDC_ODBC_SETTINGS, settings);
    CString message;
    // ParseSettings does not report a field, so this initial value is what sends the focus to the
    // settings box when a line cannot be parsed.
    ODBCFieldProblem problem = ODBCFieldProblem::kAttributes;
    if (!ParseSettings(settings, &fields.attributes, &message) ||
        !CheckODBCDataSourceFields(fields, &message, &problem)) {
        MessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(ControlOf(problem)));
        return;
    }
    m_fields = std::move(fields);
    EndDialog(IDOK);
}

CString CODBCDataSourceDlg::FormatSettings(const SettingRows& rows) {
    CString text;
    for (const auto& [key, value] : rows) {
        // Every row adds at least its "=", so the text is empty only before the first row. Rows
        // (A, 1) and (B, 2) give "A=1", a line break and "B=2", with none at the end.
        if (!text.IsEmpty())
            text += "\r\n";
        text += key + "=" + value;
    }
    return text;
}

BOOL CODBCDataSourceDlg::ParseSettings(const CString& text, SettingRows* rows, CString* message) {
    CString lines = text;
    lines.Replace("\r\n", "\n");
    lines.Replace('\r', '\n');
    // Rows collect here first, so a bad line leaves *rows untouched.
    SettingRows parsed;
    int start = 0;
    while (start <= lines.GetLength()) {
        int end = lines.Find('\n', start);
        if (end < 0)
            end = lines.GetLength();
        CString line = lines.Mid(start, end - start);
        // For the last line end is the text's length, so start passes it and the loop ends.
        start = end + 1;
        line.Trim();
        if (line.IsEmpty())
            continue;
        const int equals = line.Find('=');
        if (equals < 0) {
            if (message != nullptr)
                message->Format("The line \"%s\" has no \"=\": write each setting as key=value.",
                                line.GetString());
            return FALSE;
        }
        CString key = line.Left(equals);
        CString value = line.Mid(equals + 1);
        // The line " A = b=c " becomes key "A" and value "b=c".
        parsed.emplace_back(key.Trim(), value.Trim());
    }
    *rows = std::move(parsed);
    return TRUE;
}

void RegisterODBCDataSourceDialog() {
    corvane::res::RegisterDialogOnce(IDD_ODBC_DATA_SOURCE, &kTemplate);
    DataSourceDialogServices().runODBCDataSource = [](CWnd* parent,
                                                      ODBCDataSourceFields& fields) -> INT_PTR {
        CODBCDataSourceDlg dialog(fields, parent);
        return dialog.DoModal();
    };
}
