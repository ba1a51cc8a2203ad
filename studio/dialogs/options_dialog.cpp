/*
 * Runs the options property sheet and keeps two of its pages' settings under the current user's
 * registry key. Pages hold their values in members, which dialog data exchange moves to and from
 * the controls. Nothing is written while the sheet is open: RunOptions calls SaveAll after OK, and
 * SaveAll asks the pages one after another. The General page loads when constructed, the Compile
 * page when its window is initialised. The sheet owns its pages, so their members outlive the
 * closed window until the sheet is destroyed.
 */
#include "studio/dialogs/options_dialog.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/registry/registry.h"
#include "studio/dialogs/core/build_option_rules.h"
#include "studio/dialogs/options_object_page.h"
#include "studio/dialogs/options_source_control_page.h"
#include "studio/dialogs/options_text_page.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/source_control_client.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kNumber = dlg::kLineStyle | ES_NUMBER;
using G = COptionsGeneralPage;

const res::DialogItemTemplate kGeneralItems[] = {
    {"BUTTON", kStatic, "Editor options", 7, 4, 152, 62, kGroup, 0},
    {"BUTTON", G::IDC_BUILT_IN_EDITOR, "&Open text files in projects using Corvane Studio", 13, 15,
     142, 18, dlg::kCheckBoxStyle | BS_MULTILINE, 0},
    {"BUTTON", G::IDC_SAVE_TABLE_SETTINGS,
     "Save last-used page format settings in the &Builders and use them as defaults for new "
     "Builders",
     13, 35, 142, 26, dlg::kCheckBoxStyle | BS_MULTILINE, 0},
    {"BUTTON", kStatic, "Help options", 7, 70, 152, 36, kGroup, 0},
    {"BUTTON", G::IDC_SHOW_HELP, "Show &help dialog", 13, 81, 140, 10, dlg::kCheckBoxStyle, 0},
    {"BUTTON", G::IDC_SHOW_TIPS, "Show &Tip of the Day", 13, 93, 140, 10, dlg::kCheckBoxStyle, 0},
    {"BUTTON", kStatic, "Site Options", 7, 110, 152, 34, kGroup, 0},
    {"BUTTON", G::IDC_CLOSE_PROGRESS,
     "&Close file transfer progress dialog when operation completes", 13, 121, 142, 18,
     dlg::kCheckBoxStyle | BS_MULTILINE, 0},
    {"BUTTON", kStatic, "Data source options", 164, 4, 152, 46, kGroup, 0},
    {"BUTTON", G::IDC_SYSTEM_TABLES, "&Include system tables", 170, 15, 140, 10,
     dlg::kCheckBoxStyle, 0},
    {"STATIC", kStatic, "&Maximum Tables:", 170, 31, 60, 8, dlg::kLabelStyle, 0},
    {"EDIT", G::IDC_MAX_TABLES, "", 232, 29, 50, 12, kNumber, 0},
    {"BUTTON", kStatic, "Dependencies", 164, 54, 152, 26, kGroup, 0},
    {"BUTTON", G::IDC_UNRESOLVED_WARN, "&Warn if unresolved", 170, 65, 140, 10, dlg::kCheckBoxStyle,
     0},
    {"BUTTON", kStatic, "View Options", 164, 84, 152, 26, kGroup, 0},
    {"BUTTON", G::IDC_BROWSER_VIEW, "Open zaf and zcf files in &browser view", 170, 95, 140, 10,
     dlg::kCheckBoxStyle, 0},
};
const res::DialogTemplate kGeneralTemplate = {
    0, 0, 323, 164, dlg::kPageStyle, 0, "General", "MS Sans Serif", 8, kGeneralItems};

// The Compile page's boxes by BuildSwitch.
constexpr UINT kSwitchControls[] = {1905, 1845, 1849, 1909, 1848};

// The boxes take their ids from kSwitchControls by switch, and DoDataExchange uses the same table.
// The order on the page can therefore change freely, but the table must stay in BuildSwitch order.
const res::DialogItemTemplate kBuildItems[] = {
    {"BUTTON", kStatic, "Report", 7, 4, 183, 50, kGroup, 0},
    {"BUTTON", kSwitchControls[dlg::kShowInformation], "Show Infomation", 13, 16, 160, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", kSwitchControls[dlg::kShowWarnings], "Show Warnings", 13, 28, 160, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", kSwitchControls[dlg::kShowErrors], "Show Errors", 13, 40, 160, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", kStatic, "Compile", 7, 58, 183, 38, kGroup, 0},
    {"BUTTON", kSwitchControls[dlg::kCompileAll], "Compile All", 13, 70, 160, 10,
     dlg::kCheckBoxStyle, 0},
    {"BUTTON", kSwitchControls[dlg::kRetainFiles], "Retain Intermediate Files", 13, 82, 160, 10,
     dlg::kCheckBoxStyle, 0},
};
const res::DialogTemplate kBuildTemplate = {
    0, 0, 197, 164, dlg::kPageStyle, 0, "Compile", "MS Sans Serif", 8, kBuildItems};

constexpr const char* kBuildSection = "BuildOption";
constexpr const char* kGeneralSection = "GeneralOptions";

}  // namespace

namespace corvane::dialogs {

// Gives an empty string when the resource is missing. Callers append a backslash and their section
// name, so the path carries no trailing one.
CString ConfigurationKeyPath() {
    const char* path = res::FindString(IDS_REG_CONFIGURATION_KEY);
    return path != nullptr ? CString(path) : CString();
}

BOOL RunOptions(CWnd* parent) {
    COptionsDlg sheet(IDS_PREFERENCES, parent);
    // Cancel returns before SaveAll, so the registry stays as it was. After OK the sheet object
    // still holds the pages, and their members can be read although the window has closed.
    if (sheet.DoModal() != IDOK)
        return FALSE;
    if (!sheet.SaveAll()) {
        AfxMessageBox(UnsavedPagesMessage(sheet.UnsavedPages()).GetString(),
                      MB_OK | MB_ICONEXCLAMATION);
    }
    // Pages that were written changed the options even when another failed.
    return TRUE;
}

}  // namespace corvane::dialogs

// --- The sheet -----------------------------------------------------------------------------------

COptionsDlg::COptionsDlg(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage), m_pages(10) {
    CreatePages();
}

// Order matters here: the window goes first, then the base sheet's references to the pages, and
// last the pages themselves.
COptionsDlg::~COptionsDlg() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // The base sheet must let go of the pages before they are freed.
    while (GetPageCount() > 0)
        RemovePage(GetPageCount() - 1);
    // GetNext moves pos on before the page is deleted. The list holds untyped pointers, and the
    // cast is right because AddOptionsPage takes nothing but COptionsPage pointers.
    for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr;)
        delete static_cast<COptionsPage*>(m_pages.GetNext(pos));
    m_pages.RemoveAll();
}

void COptionsDlg::CreatePages() {
    AddOptionsPage(new COptionsGeneralPage, 0);
    AddOptionsPage(new COptionsTextPage, 0);
    AddOptionsPage(new COptionsBuildPage, 0);
    corvane::shell::CMainFrameServices* frame = corvane::shell::MainFrameServices();
    corvane::shell::CSourceControlClient* client =
        frame != nullptr ? frame->GetSourceControl() : nullptr;
    // The source control page needs a client, a server and at least one provider. Its presence
    // shifts the page after it: the object page has index 4 with it and 3 without, which matters
    // to a caller that passes selectPage.
    if (client != nullptr && client->HasServer() && client->GetProviderCount() > 0)
        AddOptionsPage(new COptionsSrcCtrlPage, 0);
    AddOptionsPage(new COptionsObjectPage, 0);
    // The sheet's flags have to be settled before DoModal creates the window: no Apply button, as
    // saving waits for OK, and no Help button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
}

// Takes ownership of the page, which the destructor deletes. The flags are assigned rather than
// added, so those the page's constructor set are replaced, and the help flag is masked out even if
// the caller passes it.
void COptionsDlg::AddOptionsPage(COptionsPage* page, DWORD pageFlags) {
    if (page == nullptr)
        return;
    page->m_psp.dwFlags = pageFlags & ~PSP_HASHELP;
    m_pages.AddTail(page);
    AddPage(page);
}

BOOL COptionsDlg::SaveAll() {
    // Cleared first, so a second call reports only its own failures.
    m_unsaved.clear();
    for (POSITION pos = m_pages.GetHeadPosition(); pos != nullptr;) {
        COptionsPage* page = static_cast<COptionsPage*>(m_pages.GetNext(pos));
        // A page that fails is noted by its caption and the loop goes on, so one failure does not
        // cost the other pages their changes.
        if (!page->SaveOptions())
            m_unsaved.push_back(page->GetCaption());
    }
    return m_unsaved.empty() ? TRUE : FALSE;
}

// --- General -------------------------------------------------------------------------------------

COptionsGeneralPage::COptionsGeneralPage()
    : COptionsPage(res::RegisterDialogOnce(IDD, &kGeneralTemplate)) {
    // The construction values go in first because LoadOptions returns early when the key cannot be
    // opened, and these are then what the page shows.
    const dlg::GeneralOptions constructed = dlg::GeneralOptionsAtConstruction();
    for (int i = 0; i < dlg::kGeneralOptionCount; ++i)
        m_values[i] = static_cast<int>(constructed.values[i]);
    LoadOptions();
}

void COptionsGeneralPage::DoDataExchange(CDataExchange* pDX) {
    COptionsPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_BUILT_IN_EDITOR, m_values[dlg::kUseBuiltInEditor]);
    DDX_Check(pDX, IDC_SAVE_TABLE_SETTINGS, m_values[dlg::kSaveTableSettings]);
    DDX_Check(pDX, IDC_SHOW_HELP, m_values[dlg::kShowHelpDlg]);
    DDX_Check(pDX, IDC_SHOW_TIPS, m_values[dlg::kShowTipOfDay]);
    DDX_Check(pDX, IDC_CLOSE_PROGRESS, m_values[dlg::kCloseProgressDlg]);
    DDX_Check(pDX, IDC_SYSTEM_TABLES, m_values[dlg::kIncludeSystemTables]);
    DDX_Text(pDX, IDC_MAX_TABLES, m_values[dlg::kNumofTables]);
    // The range check must directly follow the exchange of the same field, because a failed check
    // puts the focus on the control exchanged last.
    DDV_MinMaxInt(pDX, m_values[dlg::kNumofTables], dlg::kMinTables, dlg::kMaxTables);
    DDX_Check(pDX, IDC_UNRESOLVED_WARN, m_values[dlg::kUnresolvedWarn]);
    DDX_Check(pDX, IDC_BROWSER_VIEW, m_values[dlg::kBrowserView]);
}

void COptionsGeneralPage::LoadOptions() {
    const CString path = dlg::ConfigurationKeyPath() + "\\" + kGeneralSection;
    HKEY key = nullptr;
    // Opens for reading and creates nothing, so looking at the options leaves a fresh registry
    // unchanged.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.GetString(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (const dlg::GeneralOptionValue& value : dlg::GeneralOptionValues()) {
        DWORD number = 0;
        DWORD size = sizeof(number);
        DWORD type = 0;
        // Stays empty when the value is missing or is not exactly four bytes long;
        // GeneralMemberFromStored then decides what the member becomes. A two-byte value reads
        // successfully but fails the size test, and a longer one already fails the query.
        std::optional<DWORD> stored;
        if (RegQueryValueExA(key, value.name, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                             &size) == ERROR_SUCCESS &&
            size == sizeof(number))
            stored = number;
        m_values[value.which] = static_cast<int>(dlg::GeneralMemberFromStored(value, stored));
    }
    RegCloseKey(key);
}

BOOL COptionsGeneralPage::SaveOptions() {
    const CString path = dlg::ConfigurationKeyPath() + "\\" + kGeneralSection;
    HKEY key = nullptr;
    // Creates the key on the first save. If that fails nothing has been written, and the page is
    // reported as unsaved.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.GetString(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    BOOL written = TRUE;
    for (const dlg::GeneralOptionValue& value : dlg::GeneralOptionValues()) {
        // Members are converted on the way out as they are on the way in, so both conversions have
        // to change together.
        const DWORD number =
            dlg::GeneralValueToStore(value.which, static_cast<DWORD>(m_values[value.which]));
        // A failed value clears the result but does not stop the loop, so FALSE can mean that some
        // values were written.
        if (RegSetValueExA(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof(number)) != ERROR_SUCCESS)
            written = FALSE;
    }
    RegCloseKey(key);
    return written;
}

// --- Compile -------------------------------------------------------------------------------------

COptionsBuildPage::COptionsBuildPage()
    : COptionsPage(res::RegisterDialogOnce(IDD, &kBuildTemplate)) {}

BOOL COptionsBuildPage::OnInitDialog() {
    COptionsPage::OnInitDialog();
    // The base has already run a data exchange with the values from before the load, so
    // LoadOptions pushes the loaded ones to the boxes itself.
    LoadOptions();
    return TRUE;
}

void COptionsBuildPage::DoDataExchange(CDataExchange* pDX) {
    COptionsPage::DoDataExchange(pDX);
    for (const dlg::BuildSwitchValue& value : dlg::BuildSwitchValues())
        DDX_Check(pDX, static_cast<int>(kSwitchControls[value.which]), m_switches[value.which]);
}

void COptionsBuildPage::LoadOptions() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // Reading alone leaves a missing key missing.
    const bool exists = profile.OpenExisting(kBuildSection);
    for (const dlg::BuildSwitchValue& value : dlg::BuildSwitchValues()) {
        // Starts from the switch's own default, which stands when the section does not exist.
        DWORD stored = value.defaultValue;
        if (exists)
            profile.GetDword(kBuildSection, value.name, value.defaultValue, &stored);
        // Reduced to 0 or 1, the unchecked and checked states the box exchange works with.
        m_switches[value.which] = dlg::SwitchChecked(stored) ? 1 : 0;
    }
    m_bLoaded = TRUE;
    // Without a window there are no boxes to update, and the members alone carry the values.
    if (m_hWnd != nullptr)
        UpdateData(FALSE);
}

BOOL COptionsBuildPage::SaveOptions() {
    // A page whose options were not loaded has nothing of the user's to store. It counts as saved,
    // so SaveAll does not list it and the stored switches remain as they are.
    if (!m_bLoaded)
        return TRUE;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    BOOL written = TRUE;
    // All the switches are tried even after one fails, as on the General page.
    for (const dlg::BuildSwitchValue& value : dlg::BuildSwitchValues())
        if (!profile.SetDword(kBuildSection, value.name,
                              static_cast<DWORD>(m_switches[value.which])))
            written = FALSE;
    return written;
}
