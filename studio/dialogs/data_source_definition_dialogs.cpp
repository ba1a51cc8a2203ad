/*
 * Runs the two modal dialogs that define a JDBC or an Oracle data source and offers them to the
 * data-source managers as callbacks. Each callback copies the caller's fields into a new dialog,
 * runs it and copies them back only after OK, so Cancel leaves the caller's values as they were.
 * JDBC properties travel as one text, which is parsed into grid rows when the dialog opens and
 * joined again once OK has accepted every row. In both dialogs a flag set during OnInitDialog
 * keeps early change notices from reading controls back too soon.
 */
#include "studio/dialogs/data_source_definition_dialogs.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/shell/core/program_paths.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/resource_text.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// The grid's place relative to its neighbours, in pixels.
constexpr int kGridBelowLabel = 10;
// Measured up from the top of the OK button. Both gaps are pixels while the template counts in
// dialog units, so they do not grow with the dialog's font.
constexpr int kGridAboveOK = 25;
// The heading row and the rows the grid shows at least.
constexpr int kFixedRows = 1;
// The heading counts too: five rows are one heading and four to fill.
constexpr int kLeastRows = 5;

using JDBC = CJDBCConfiguration;
using Oracle = COCIDataSourceDlg;

// The grid has no entry here, because PlaceGrid creates it in the space between the Properties
// label and the buttons. That label needs an id of its own since its position is measured there.
// The driver box is CBS_DROPDOWN, so a class missing from the list can still be typed.
const res::DialogItemTemplate kJDBCItems[] = {
    {"STATIC", JDBC::IDC_NAME_LABEL, "Data Source Name:", 7, 9, 64, 8, kChild | SS_LEFT, 0},
    {"EDIT", JDBC::IDC_NAME, "", 75, 7, 178, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"STATIC", JDBC::IDC_DRIVER_LABEL, "Driver Class:", 7, 27, 64, 8, kChild | SS_LEFT, 0},
    {"COMBOBOX", JDBC::IDC_DRIVER, "", 75, 25, 178, 80, kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT,
     0},
    {"STATIC", JDBC::IDC_URL_LABEL, "URL:", 7, 45, 64, 8, kChild | SS_LEFT, 0},
    {"EDIT", JDBC::IDC_URL, "", 75, 43, 178, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"STATIC", JDBC::IDC_PROPERTIES_LABEL, "Properties:", 7, 63, 64, 8, kChild | SS_LEFT, 0},
    {"BUTTON", IDOK, "&OK", 149, 152, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 203, 152, 50, 14, kTab, 0},
};
const res::DialogTemplate kJDBCTemplate = {
    0, 0, 260, 173, kDialogStyle, 0, "JDBC Configuration", "MS Shell Dlg", 8, kJDBCItems};

const res::DialogItemTemplate kOracleItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Data Source &Name:", 7, 9, 78, 8, kChild | SS_RIGHT,
     0},
    {"EDIT", Oracle::IDC_NAME, "", 90, 7, 150, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "SQL Connect &String:", 7, 27, 78, 8,
     kChild | SS_RIGHT, 0},
    {"EDIT", Oracle::IDC_CONNECT, "", 90, 25, 150, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", IDOK, "&OK", 136, 46, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 190, 46, 50, 14, kTab, 0},
};
const res::DialogTemplate kOracleTemplate = {
    0, 0, 247, 67, kDialogStyle, 0, "Oracle Data Source", "MS Sans Serif", 8, kOracleItems};

// Gives a control's place in the dialog's client coordinates, which is what creating a child
// window takes. GetWindowRect answers in screen coordinates, hence the conversion.
CRect ChildRect(const CWnd& dialog, UINT id) {
    CRect rect;
    if (CWnd* child = dialog.GetDlgItem(static_cast<int>(id))) {
        child->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

}  // namespace

// --- JDBC Configuration ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CJDBCConfiguration, CDialog)
ON_EN_CHANGE(CJDBCConfiguration::IDC_NAME, &CJDBCConfiguration::OnNameChanged)
END_MESSAGE_MAP()

CJDBCConfiguration::CJDBCConfiguration(CWnd* parent) : CDialog(IDD_JDBC_CONFIGURATION, parent) {
    res::RegisterDialogOnce(IDD_JDBC_CONFIGURATION, &kJDBCTemplate);
}

// The first exchange, run by CDialog::OnInitDialog, also attaches m_ok, so the button must not be
// used before that. The properties are not exchanged here: ShowProperties and OnOK move them
// between m_strProperties and the grid.
void CJDBCConfiguration::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_ok);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_CBString(pDX, IDC_DRIVER, m_strDriverClass);
    DDX_Text(pDX, IDC_URL, m_strURL);
}

// A separator is added only when the folder does not end in one: "C:\App" and "C:\App\" both give
// "C:\App\JDBCDriverClass.ini". A folder without the file falls through to the program's own copy,
// just as an empty folder name does.
CString CJDBCConfiguration::DriverClassFilePath() {
    CString install = GetInstallDirectory();
    if (!install.IsEmpty()) {
        if (install.Right(1) != "\\" && install.Right(1) != "/")
            install += '\\';
        const CString path = install + kDriverClassFile;
        if (StoredFileExists(path))
            return path;
    }
    return ProgramFilePath(kDriverClassFile);
}

// A file that cannot be opened ends the loop at once and leaves the list empty; the user can still
// type a class.
void CJDBCConfiguration::FillDriverList() {
    auto* combo = GetDlgItem(IDC_DRIVER);
    if (combo == nullptr)
        return;
    std::ifstream file(ToNativePath(static_cast<LPCSTR>(DriverClassFilePath())));
    std::string line;
    while (std::getline(file, line)) {
        // A file written on Windows ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The combo box copies the text, so the buffer of line may be reused for the next entry.
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// The base call comes first because its exchange fills the fields and attaches m_ok. The driver
// text is set again after the list has been filled, so that the stored value is what the box ends
// up showing.
BOOL CJDBCConfiguration::OnInitDialog() {
    CDialog::OnInitDialog();
    FillDriverList();
    // Shown as stored, also when a listed class begins with it.
    SetDlgItemText(IDC_DRIVER, m_strDriverClass);
    // From here on OnNameChanged reads the controls. Earlier notices were ignored and left OK
    // alone, so its first state is set by hand below.
    m_bShown = TRUE;
    m_ok.EnableWindow(m_strName.IsEmpty() ? FALSE : TRUE);
    PlaceGrid();
    ShowProperties();
    return TRUE;
}

// Spans the grid from the label's left edge to the right edge of the URL field. It has to run
// before ShowProperties, which sets rows and cells in this grid.
void CJDBCConfiguration::PlaceGrid() {
    const CRect label = ChildRect(*this, IDC_PROPERTIES_LABEL);
    const CRect url = ChildRect(*this, IDC_URL);
    const CRect ok = ChildRect(*this, IDOK);
    const CRect rect(label.left, label.bottom + kGridBelowLabel, url.right, ok.top - kGridAboveOK);
    m_grid.Create(rect, this, IDC_PROPERTIES, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    m_grid.SetEditable(TRUE);
    m_grid.SetListMode(FALSE);
    m_grid.SetTextBkColor(RGB(0xFF, 0xFF, 0xE0));
    m_grid.SetColumnCount(2);
    m_grid.SetRowCount(kLeastRows);
    m_grid.SetFixedRowCount(kFixedRows);
    m_grid.SetFixedColumnCount(0);
    CRect client;
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.GetClientRect(&client);
    // The columns share the width 4 to 6, rounded down: 303 pixels give 121 and 181, and one pixel
    // stays free.
    m_grid.SetColumnWidth(0, client.Width() * 4 / 10);
    m_grid.SetColumnWidth(1, client.Width() * 6 / 10);
    // The handler holds this; the grid is a member of the dialog, so the two end together.
    m_grid.SetEditedHandler([this](int, int) { KeepEmptyLastRow(); });
}

// Seven pairs give max(5, 1 + 7 + 1) = 9 rows: the heading, the pairs and an empty row. Two pairs
// give max(5, 4) = 5, which leaves two empty rows.
void CJDBCConfiguration::ShowProperties() {
    const auto properties = dlg::ParseJDBCProperties(m_strProperties);
    // One row for each pair and an empty one below: a fixed number of rows dropped every pair
    // past the last row when the dialog was confirmed.
    const int rows = std::max(kLeastRows, kFixedRows + static_cast<int>(properties.size()) + 1);
    m_grid.SetRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 2; ++col) {
            corvane::controls::GV_ITEM item;
            item.mask = corvane::controls::GVIF_TEXT | corvane::controls::GVIF_FORMAT;
            item.row = row;
            item.col = col;
            item.nFormat =
                row < kFixedRows ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
            // Row 1 shows properties[0]. Rows past the last pair match neither branch and are set
            // with an empty text.
            if (row < kFixedRows) {
                item.strText = col == 0 ? "Name" : "Value";
            } else if (row - kFixedRows < static_cast<int>(properties.size())) {
                const auto& pair = properties[static_cast<size_t>(row - kFixedRows)];
                item.strText = col == 0 ? pair.name : pair.value;
            }
            m_grid.SetItem(&item);
        }
    }
}

// Looks at the last row only and adds one row when either of its cells is filled: with 5 rows,
// last is 4, the count becomes 6 and the new row is 5. Rows are never taken away here.
void CJDBCConfiguration::KeepEmptyLastRow() {
    const int last = m_grid.GetRowCount() - 1;
    if (m_grid.GetItemText(last, 0).IsEmpty() && m_grid.GetItemText(last, 1).IsEmpty())
        return;
    m_grid.SetRowCount(last + 2);
    for (int col = 0; col < 2; ++col) {
        corvane::controls::GV_ITEM item;
        // Only the format is set, to match the rows that ShowProperties made.
        item.mask = corvane::controls::GVIF_FORMAT;
        item.row = last + 1;
        item.col = col;
        item.nFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        m_grid.SetItem(&item);
    }
}

// Leaves out the heading but keeps empty rows, so the checking and the joining in OnOK also
// receive pairs with empty names and values.
std::vector<dlg::JDBCProperty> CJDBCConfiguration::GridProperties() const {
    std::vector<dlg::JDBCProperty> properties;
    for (int row = kFixedRows; row < m_grid.GetRowCount(); ++row)
        properties.push_back({m_grid.GetItemText(row, 0), m_grid.GetItemText(row, 1)});
    return properties;
}

// Every pair is checked before anything is stored. The first problem, or a failed exchange,
// returns with the dialog open and the grid untouched.
void CJDBCConfiguration::OnOK() {
    const auto properties = GridProperties();
    for (const auto& property : properties) {
        const CString problem = dlg::JDBCPropertyProblem(property);
        if (!problem.IsEmpty()) {
            AfxMessageBox(problem, MB_ICONEXCLAMATION | MB_OK);
            return;
        }
    }
    if (!UpdateData(TRUE))
        return;
    m_strProperties = dlg::JoinJDBCProperties(properties);
    EndDialog(IDOK);
}

// Reads all exchanged fields, not just the name. Only the length counts for OK: a name of one
// blank enables it.
void CJDBCConfiguration::OnNameChanged() {
    if (!m_bShown)
        return;
    UpdateData(TRUE);
    m_ok.EnableWindow(m_strName.IsEmpty() ? FALSE : TRUE);
}

// --- Oracle Data Source ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COCIDataSourceDlg, CDialog)
ON_EN_CHANGE(COCIDataSourceDlg::IDC_CONNECT, &COCIDataSourceDlg::OnFieldChanged)
ON_EN_CHANGE(COCIDataSourceDlg::IDC_NAME, &COCIDataSourceDlg::OnFieldChanged)
END_MESSAGE_MAP()

COCIDataSourceDlg::COCIDataSourceDlg(CWnd* parent) : CDialog(IDD_ORACLE_DATA_SOURCE, parent) {
    res::RegisterDialogOnce(IDD_ORACLE_DATA_SOURCE, &kOracleTemplate);
}

void COCIDataSourceDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CONNECT, m_strConnect);
    // The check applies to the control exchanged just before it, so it must stay directly behind
    // the connect string: 255 characters pass, 256 fail.
    DDV_MaxChars(pDX, m_strConnect, kConnectLimit);
    DDX_Text(pDX, IDC_NAME, m_strName);
}

// The default name has to be set before the base call, whose exchange copies it into the edit. An
// empty name has just been replaced, so the connect string alone decides the first state of OK.
BOOL COCIDataSourceDlg::OnInitDialog() {
    if (m_strName.IsEmpty())
        m_strName = ResourceText(IDS_UNTITLED_DATA_SOURCE, "Untitled");
    CDialog::OnInitDialog();
    m_bShown = TRUE;
    GetDlgItem(IDOK)->EnableWindow(m_strConnect.IsEmpty() ? FALSE : TRUE);
    return TRUE;
}

// Serves both edits and therefore reads both. The members change while the user types, even if
// Cancel follows; the callback below ignores them then.
void COCIDataSourceDlg::OnFieldChanged() {
    if (!m_bShown)
        return;
    // Reads the controls without the length check, which belongs to OK.
    GetDlgItemText(IDC_NAME, m_strName);
    GetDlgItemText(IDC_CONNECT, m_strConnect);
    GetDlgItem(IDOK)->EnableWindow(m_strName.IsEmpty() || m_strConnect.IsEmpty() ? FALSE : TRUE);
}

// --- Wiring ------------------------------------------------------------------------------------

namespace corvane::dialogs {

// Needs to run before the managers use either entry. Any result of DoModal other than IDOK,
// including a failure to open, is reported as IDCANCEL.
void RegisterDataSourceDefinitionDialogs() {
    DataSourceDialogs& dialogs = DataSourceDialogServices();
    dialogs.runOracleDataSource = [](CWnd* parent, OracleDataSourceFields& fields) -> INT_PTR {
        COCIDataSourceDlg dialog(parent);
        dialog.m_strName = fields.name;
        dialog.m_strConnect = fields.connectString;
        if (dialog.DoModal() != IDOK)
            return IDCANCEL;
        fields.name = dialog.m_strName;
        fields.connectString = dialog.m_strConnect;
        return IDOK;
    };
    dialogs.runJDBCConfiguration = [](CWnd* parent, JDBCConfigurationFields& fields) -> INT_PTR {
        CJDBCConfiguration dialog(parent);
        dialog.m_strName = fields.name;
        dialog.m_strDriverClass = fields.driverClass;
        dialog.m_strURL = fields.url;
        dialog.SetProperties(fields.properties);
        if (dialog.DoModal() != IDOK)
            return IDCANCEL;
        fields.name = dialog.GetDataSourceName();
        fields.driverClass = dialog.GetDriverClass();
        fields.url = dialog.GetURL();
        fields.properties = dialog.GetProperties();
        return IDOK;
    };
}

}  // namespace corvane::dialogs
