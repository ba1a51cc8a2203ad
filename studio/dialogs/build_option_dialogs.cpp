/*
 * Asks for the directories and switches of a syntax check or a J2EE compile and turns the answers
 * into a TBuildConfig. RunBuildOptions picks a dialog, runs it modally and fetches the
 * configuration only after OK. On opening, the virtual LoadSettings reads the profile; on OK, the
 * fields are read from the controls and the virtual SaveSettings runs before the dialog closes.
 * Each level of the class chain adds its own controls, fields and settings to those of its base.
 * Typed or chosen directories (m_str...) and remembered ones (m_strLast...) are kept apart, and
 * only Browse sets both.
 */
#include "studio/dialogs/build_option_dialogs.h"

#include <filesystem>
#include <system_error>

#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/sec/sec_dir_select_dlg.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT IDS_SELECT_DIRECTORY = 2143;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);

using D = CBuildCleanDialog;

// Positions and sizes are in dialog units. There is no IDC_DESTINATION item here, which is why the
// base class tests for that control before exchanging it.
const res::DialogItemTemplate kSyntaxItems[] = {
    {"BUTTON", kStatic, "Location", 7, 4, 226, 74, kGroup, 0},
    {"STATIC", kStatic, "Source Directory:", 13, 16, 150, 8, kChild, 0},
    {"EDIT", D::IDC_SOURCE, "", 13, 26, 160, 12, kEdit, 0},
    {"BUTTON", D::IDC_BROWSE_SOURCE, "Browse...", 178, 25, 50, 14, kTab, 0},
    {"STATIC", kStatic, "Custom Tags Directory:", 13, 44, 150, 8, kChild, 0},
    {"EDIT", D::IDC_CUSTOM_TAGS, "", 13, 54, 160, 12, kEdit, 0},
    {"BUTTON", D::IDC_BROWSE_CUSTOM_TAGS, "Browse...", 178, 53, 50, 14, kTab, 0},
    {"BUTTON", kStatic, "Report", 7, 82, 226, 50, kGroup, 0},
    {"BUTTON", D::IDC_SHOW_INFORMATION, "Show Infomation", 13, 94, 150, 10, kCheck, 0},
    {"BUTTON", D::IDC_SHOW_WARNINGS, "Show Warnings", 13, 106, 150, 10, kCheck, 0},
    {"BUTTON", D::IDC_SHOW_ERRORS, "Show Errors", 13, 118, 150, 10, kCheck, 0},
    {"BUTTON", IDOK, "Check", 240, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 240, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kSyntaxTemplate = {0, 0, 297, 139, kDialogStyle, 0, "Syntax Check",
                                             nullptr, 0, kSyntaxItems};

// Uses the same control ids as the syntax check template, so the inherited exchange and Browse
// handling work unchanged; the destination row and the Compile group are the additions.
const res::DialogItemTemplate kCompileItems[] = {
    {"BUTTON", kStatic, "Location", 7, 4, 226, 102, kGroup, 0},
    {"STATIC", kStatic, "Source Directory:", 13, 16, 150, 8, kChild, 0},
    {"EDIT", D::IDC_SOURCE, "", 13, 26, 160, 12, kEdit, 0},
    {"BUTTON", D::IDC_BROWSE_SOURCE, "Browse...", 178, 25, 50, 14, kTab, 0},
    {"STATIC", kStatic, "Destination Directory:", 13, 44, 150, 8, kChild, 0},
    {"EDIT", D::IDC_DESTINATION, "", 13, 54, 160, 12, kEdit, 0},
    {"BUTTON", D::IDC_BROWSE_DESTINATION, "Browse...", 178, 53, 50, 14, kTab, 0},
    {"STATIC", kStatic, "Custom Tags Directory:", 13, 72, 150, 8, kChild, 0},
    {"EDIT", D::IDC_CUSTOM_TAGS, "", 13, 82, 160, 12, kEdit, 0},
    {"BUTTON", D::IDC_BROWSE_CUSTOM_TAGS, "Browse...", 178, 81, 50, 14, kTab, 0},
    {"BUTTON", kStatic, "Report", 7, 110, 110, 50, kGroup, 0},
    {"BUTTON", D::IDC_SHOW_INFORMATION, "Show Infomation", 13, 122, 100, 10, kCheck, 0},
    {"BUTTON", D::IDC_SHOW_WARNINGS, "Show Warnings", 13, 134, 100, 10, kCheck, 0},
    {"BUTTON", D::IDC_SHOW_ERRORS, "Show Errors", 13, 146, 100, 10, kCheck, 0},
    {"BUTTON", kStatic, "Compile", 123, 110, 110, 50, kGroup, 0},
    {"BUTTON", D::IDC_COMPILE_ALL, "Compile All", 129, 122, 100, 10, kCheck, 0},
    {"BUTTON", D::IDC_RETAIN_FILES, "Retain Intermediate Files", 129, 134, 100, 10, kCheck, 0},
    {"BUTTON", IDOK, "Compile", 240, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 240, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kCompileTemplate = {0, 0, 297, 167, kDialogStyle, 0,
                                              "Compile for J2EE", nullptr, 0, kCompileItems};

// Finds the profile value name by a linear search of the rules table. A directory the table does
// not hold yields an empty name, never null.
const char* NameOf(dlg::BuildDirectory which) {
    for (const dlg::BuildDirectoryValue& value : dlg::BuildDirectoryValues())
        if (value.which == which)
            return value.name;
    return "";
}

// The profile is asked with an empty default, so a directory that was never stored should read as
// empty, which Browse treats as no starting point.
CString LoadDirectory(CProfile& profile, dlg::BuildDirectory which) {
    CString text;
    profile.GetString("BuildOption", NameOf(which), "", text);
    return text;
}

// Returns a check state, BST_CHECKED or BST_UNCHECKED, because the result goes straight into the
// int members that DDX_Check exchanges. A switch missing from the table counts as unchecked.
int LoadSwitch(CProfile& profile, dlg::BuildSwitch which) {
    for (const dlg::BuildSwitchValue& value : dlg::BuildSwitchValues()) {
        if (value.which != which)
            continue;
        // Preset to the default so that the variable holds a meaningful value even if the read
        // leaves it alone.
        DWORD stored = value.defaultValue;
        profile.GetDword("BuildOption", value.name, value.defaultValue, &stored);
        return dlg::SwitchChecked(stored) ? BST_CHECKED : BST_UNCHECKED;
    }
    return BST_UNCHECKED;
}

// Uses the error_code overload, which reports a missing or unreachable path as false instead of
// throwing into the dialog code.
bool IsDirectory(const CString& path) {
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::is_directory(path.GetString(), error);
}

}  // namespace

// --- Clean ---

CBuildCleanDialog::CBuildCleanDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent) {}

CBuildCleanDialog::~CBuildCleanDialog() = default;

// LoadSettings is virtual, so the most derived dialog's settings are loaded here. The second
// exchange is needed because the base call has already run one, before the switches were loaded.
// The directory edits still open empty: loading fills only the m_strLast... members, not the
// fields behind the edits.
BOOL CBuildCleanDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadSettings();
    UpdateData(FALSE);
    return TRUE;
}

void CBuildCleanDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The syntax check dialog shares this exchange but has no destination edit; without the test
    // the exchange would be made with a control that does not exist.
    if (GetDlgItem(IDC_DESTINATION) != nullptr)
        DDX_Text(pDX, IDC_DESTINATION, m_strDestination);
}

// End of the chain for button clicks: the derived override handles its own Browse buttons and
// passes the rest on to here.
BOOL CBuildCleanDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BROWSE_DESTINATION) {
        Browse(m_strDestination, m_strLastDestination);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Both arguments are members of the dialog and are changed in place: field is what the edit shows,
// lastStored is what SaveSettings will write. Cancelling the chooser changes neither.
void CBuildCleanDialog::Browse(CString& field, CString& lastStored) {
    // Reads the controls first, because the exchange at the end rewrites all of them from the
    // members; text typed into another edit and boxes just ticked would otherwise be lost.
    UpdateData(TRUE);
    // The remembered directory wins while it still exists. Otherwise the last one picked in this
    // dialog is used, whichever button picked it. For example, if the stored source C:\old is gone
    // and D:\work was just chosen for the custom tags, the source chooser starts in D:\work.
    const CString start = IsDirectory(lastStored) ? lastStored : m_strLastBrowsed;
    CString title;
    if (const char* text = res::FindString(IDS_SELECT_DIRECTORY))
        title = text;
    // With neither directory known, null is passed instead of an empty path. The local start must
    // stay alive while the chooser runs, since only its character pointer is handed over.
    SECDirSelectDlg chooser(start.IsEmpty() ? nullptr : start.GetString(), title, this);
    if (chooser.DoModal() != IDOK)
        return;
    field = chooser.GetPath();
    m_strLastBrowsed = field;
    lastStored = field;
    UpdateData(FALSE);
}

// A failed exchange keeps the dialog open and stores nothing. Saving comes after the exchange and
// before EndDialog, and is reached only through OK, so Cancel leaves the profile as it was.
void CBuildCleanDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    SaveSettings();
    EndDialog(IDOK);
}

// Writes the remembered directory, not the edit's text: a path that was only typed is used for
// this build but is not stored.
void CBuildCleanDialog::SaveSettings() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.SetString("BuildOption", NameOf(dlg::kDestinationDirectory), m_strLastDestination);
}

void CBuildCleanDialog::LoadSettings() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    m_strLastDestination = LoadDirectory(profile, dlg::kDestinationDirectory);
}

// Works from the members, not the controls, so it stays valid after the window is gone; the
// members are current as of the last UpdateData(TRUE).
dlg::BuildFields CBuildCleanDialog::Fields() const {
    dlg::BuildFields fields;
    fields.destination = m_strDestination;
    return fields;
}

// Sets just the destination in m_config and leaves its other members alone, whereas the overrides
// replace m_config as a whole.
TBuildConfig CBuildCleanDialog::GetBuildConfig() {
    m_config.m_destinationDirectory = CText(m_strDestination.GetString());
    return m_config;
}

// --- Syntax Check ---

CBuildSytaxCheckDialog::CBuildSytaxCheckDialog(CWnd* parent)
    : CBuildCleanDialog(res::RegisterDialogOnce(IDD, &kSyntaxTemplate), parent) {}

// For a derived dialog that brings its own template; the public constructor would register and use
// the syntax check one.
CBuildSytaxCheckDialog::CBuildSytaxCheckDialog(UINT templateId, CWnd* parent)
    : CBuildCleanDialog(templateId, parent) {}

// The controls named here must exist in the template of every dialog derived from this one, as
// there is no test for them like the one for the destination.
void CBuildSytaxCheckDialog::DoDataExchange(CDataExchange* pDX) {
    CBuildCleanDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SOURCE, m_strSource);
    DDX_Text(pDX, IDC_CUSTOM_TAGS, m_strCustomTags);
    DDX_Check(pDX, IDC_SHOW_INFORMATION, m_nShowInformation);
    DDX_Check(pDX, IDC_SHOW_WARNINGS, m_nShowWarnings);
    DDX_Check(pDX, IDC_SHOW_ERRORS, m_nShowErrors);
}

BOOL CBuildSytaxCheckDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_BROWSE_SOURCE:
                Browse(m_strSource, m_strLastSource);
                return TRUE;
            case IDC_BROWSE_CUSTOM_TAGS:
                Browse(m_strCustomTags, m_strLastCustomTags);
                return TRUE;
            default:
                break;
        }
    }
    return CBuildCleanDialog::OnCommand(wParam, lParam);
}

// Does not call the base version, since this dialog has no destination to remember. The switches
// are not written either: their ticks go into this run's configuration only.
void CBuildSytaxCheckDialog::SaveSettings() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.SetString("BuildOption", NameOf(dlg::kSourceDirectory), m_strLastSource);
    profile.SetString("BuildOption", NameOf(dlg::kCustomTagsDirectory), m_strLastCustomTags);
}

// The switches go into the members shown by the boxes, the directories only into the remembered
// ones. The destination is left out and is loaded by the compile dialog itself.
void CBuildSytaxCheckDialog::LoadSettings() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    m_nShowInformation = LoadSwitch(profile, dlg::kShowInformation);
    m_nShowWarnings = LoadSwitch(profile, dlg::kShowWarnings);
    m_nShowErrors = LoadSwitch(profile, dlg::kShowErrors);
    m_strLastSource = LoadDirectory(profile, dlg::kSourceDirectory);
    m_strLastCustomTags = LoadDirectory(profile, dlg::kCustomTagsDirectory);
}

// Adds to the base's fields, so each level fills only what its own controls hold. The check states
// are ints and become plain booleans here.
dlg::BuildFields CBuildSytaxCheckDialog::Fields() const {
    dlg::BuildFields fields = CBuildCleanDialog::Fields();
    fields.source = m_strSource;
    fields.customTags = m_strCustomTags;
    fields.switches[dlg::kShowInformation] = m_nShowInformation != 0;
    fields.switches[dlg::kShowWarnings] = m_nShowWarnings != 0;
    fields.switches[dlg::kShowErrors] = m_nShowErrors != 0;
    return fields;
}

// Fields() is virtual, but the flag is not taken from it: this version passes false and the
// compile dialog passes true, so a derived dialog needs its own override to change it.
TBuildConfig CBuildSytaxCheckDialog::GetBuildConfig() {
    m_config = dlg::BuildConfigFrom(Fields(), false);
    return m_config;
}

// --- Compile ---

CBuildComplierDialog::CBuildComplierDialog(CWnd* parent)
    : CBuildSytaxCheckDialog(res::RegisterDialogOnce(IDD, &kCompileTemplate), parent) {}

void CBuildComplierDialog::DoDataExchange(CDataExchange* pDX) {
    CBuildSytaxCheckDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_COMPILE_ALL, m_nCompileAll);
    DDX_Check(pDX, IDC_RETAIN_FILES, m_nRetainFiles);
}

// The syntax check version skips the destination, so it is written here before the two shared
// directories are left to the base.
void CBuildComplierDialog::SaveSettings() {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    profile.SetString("BuildOption", NameOf(dlg::kDestinationDirectory), m_strLastDestination);
    CBuildSytaxCheckDialog::SaveSettings();
}

// The base loads the report switches and shared directories; only the compile switches and the
// destination remain. A new setting must be loaded at the level that owns its member.
void CBuildComplierDialog::LoadSettings() {
    CBuildSytaxCheckDialog::LoadSettings();
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    m_nCompileAll = LoadSwitch(profile, dlg::kCompileAll);
    m_nRetainFiles = LoadSwitch(profile, dlg::kRetainFiles);
    m_strLastDestination = LoadDirectory(profile, dlg::kDestinationDirectory);
}

dlg::BuildFields CBuildComplierDialog::Fields() const {
    dlg::BuildFields fields = CBuildSytaxCheckDialog::Fields();
    fields.switches[dlg::kCompileAll] = m_nCompileAll != 0;
    fields.switches[dlg::kRetainFiles] = m_nRetainFiles != 0;
    return fields;
}

TBuildConfig CBuildComplierDialog::GetBuildConfig() {
    m_config = dlg::BuildConfigFrom(Fields(), true);
    return m_config;
}

namespace corvane::dialogs {

// The caller's configuration is written only after OK and is untouched on Cancel, so config must
// be a valid pointer. Reading it after DoModal works because GetBuildConfig uses members that
// outlive the window.
BOOL RunBuildOptions(BOOL compile, TBuildConfig* config, CWnd* parent) {
    if (compile) {
        CBuildComplierDialog dialog(parent);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        *config = dialog.GetBuildConfig();
        return TRUE;
    }
    CBuildSytaxCheckDialog dialog(parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *config = dialog.GetBuildConfig();
    return TRUE;
}

}  // namespace corvane::dialogs
