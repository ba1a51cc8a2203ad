/*
 * Runs a modal form for one site and writes the result to the registry. The caller fills the
 * members, the data exchange copies them into the controls, and OnOK reads them back, settles a
 * name clash with the user and hands everything to StoreSite. The dialog closes with IDOK only
 * after a successful write. Two values steer the write: m_bEditing, and m_strPreviousName, which
 * is captured once in OnInitDialog. Other code opens the form through the function that
 * RegisterSitePropertiesDialog installs.
 */
#include "studio/dialogs/site_properties_dialog.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/resources.h"
#include "studio/dialogs/core/site_store.h"
#include "studio/dialogs/site_dialogs.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/resource_text.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;
namespace sh = corvane::shell;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// ES_AUTOHSCROLL lets a text grow past the visible width; without it typing stops at the edge of
// the box.
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// An automatic box flips before its click is reported, so OnSavePasswordClicked already reads the
// new state.
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr char kSitesKeyText[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites";

using Site = CSitePropertiesDialog;

const res::DialogItemTemplate kSiteItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Site &Name", 7, 9, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", Site::IDC_NAME, "", 60, 7, 140, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Address", 7, 25, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", Site::IDC_ADDRESS, "", 60, 23, 140, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&User Name", 7, 41, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", Site::IDC_USER, "", 60, 39, 140, 12, kEdit, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password", 7, 57, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", Site::IDC_PASSWORD, "", 60, 55, 80, 12, kEdit | ES_PASSWORD, 0},
    {"BUTTON", Site::IDC_SAVE_PASSWORD, "&Save Password", 145, 56, 60, 10, kCheck, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Directory", 7, 73, 50, 8, kChild | SS_LEFT, 0},
    {"EDIT", Site::IDC_DIRECTORY, "", 60, 71, 140, 12, kEdit, 0},
    {"BUTTON", Site::IDC_PASSIVE, "Passive &Mode", 60, 89, 80, 10, kCheck, 0},
    {"BUTTON", IDOK, "OK", 208, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 208, 25, 50, 14, kTab, 0},
};
// The width is the buttons' right edge plus a margin: 208 + 50 + 7 = 265.
const res::DialogTemplate kSiteTemplate = {
    0, 0, 265, 116, kDialogStyle, 0, "Site Properties", "MS Sans Serif", 8, kSiteItems};

}  // namespace

// Password and directory have no change handler: they do not affect the OK button and are read
// when another handler or OnOK calls UpdateData.
BEGIN_MESSAGE_MAP(CSitePropertiesDialog, CDialog)
ON_BN_CLICKED(CSitePropertiesDialog::IDC_SAVE_PASSWORD,
              &CSitePropertiesDialog::OnSavePasswordClicked)
ON_EN_CHANGE(CSitePropertiesDialog::IDC_NAME, &CSitePropertiesDialog::OnFieldChanged)
ON_EN_CHANGE(CSitePropertiesDialog::IDC_ADDRESS, &CSitePropertiesDialog::OnFieldChanged)
ON_EN_CHANGE(CSitePropertiesDialog::IDC_USER, &CSitePropertiesDialog::OnFieldChanged)
END_MESSAGE_MAP()

CSitePropertiesDialog::CSitePropertiesDialog(CWnd* owner, BOOL editing)
    : CDialog(IDD_SITE_PROPERTIES, owner), m_pOwner(owner), m_bEditing(editing) {
    res::RegisterDialogOnce(IDD_SITE_PROPERTIES, &kSiteTemplate);
}

// m_strPassword is private, so a caller puts a password into the form through here.
void CSitePropertiesDialog::SetPassword(const CString& password) {
    m_strPassword = password;
    m_bSavePassword = 1;
}

// Runs in both directions: UpdateData(FALSE) copies the members into the controls,
// UpdateData(TRUE) overwrites all seven members from them. No field is validated here.
void CSitePropertiesDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_ADDRESS, m_strAddress);
    DDX_Text(pDX, IDC_USER, m_strUserName);
    DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
    DDX_Check(pDX, IDC_SAVE_PASSWORD, m_bSavePassword);
    DDX_Text(pDX, IDC_DIRECTORY, m_strDirectory);
    DDX_Check(pDX, IDC_PASSIVE, m_bPassive);
}

BOOL CSitePropertiesDialog::OnInitDialog() {
    // Fills the controls in DoDataExchange order. Setting the name already raises a change notice;
    // reading back at that moment would replace m_strAddress with the text of an edit not yet
    // filled. That is why m_bShown is set only after this call.
    CDialog::OnInitDialog();
    m_bShown = TRUE;
    UpdateData(TRUE);
    // The name as it was on opening. Later typing changes m_strName only, so OnOK can still tell
    // StoreSite which entry it started from.
    m_strPreviousName = m_strName;
    ShowOKState(!m_strName.IsEmpty() && !m_strAddress.IsEmpty() && !m_strUserName.IsEmpty());
    GetDlgItem(IDC_PASSWORD)->EnableWindow(m_bSavePassword ? TRUE : FALSE);
    Invalidate();
    // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab stop,
    // the name edit.
    return TRUE;
}

void CSitePropertiesDialog::ShowOKState(BOOL ready) {
    GetDlgItem(IDOK)->EnableWindow(ready);
    // With Cancel as the default, Enter closes the dialog without storing instead of falling on a
    // disabled button.
    SetDefID(ready ? IDOK : IDCANCEL);
}

void CSitePropertiesDialog::OnSavePasswordClicked() {
    if (!m_bShown)
        return;
    UpdateData(TRUE);
    GetDlgItem(IDC_PASSWORD)->EnableWindow(m_bSavePassword ? TRUE : FALSE);
}

void CSitePropertiesDialog::OnFieldChanged() {
    if (!m_bShown)
        return;
    UpdateData(TRUE);
    ShowOKState(!m_strName.IsEmpty() && !m_strAddress.IsEmpty());
}

BOOL CSitePropertiesDialog::IsSiteListed(const CString& name) const {
    // A null owner or one of another class fails the cast and falls through to the machine's list.
    if (auto* owner = dynamic_cast<CDefineSitesDialog*>(m_pOwner))
        return owner->IsSiteListed(name);
    // Without the sites dialog the machine's list answers.
    CStringList names;
    ListDefinedSites(names);
    // Case is ignored, as in the sites dialog: "Shop" counts as listed when "SHOP" exists. An
    // empty list gives FALSE.
    for (POSITION at = names.GetHeadPosition(); at != nullptr;)
        if (names.GetNext(at).CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

void CSitePropertiesDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    auto listed = [this](const CString& name) { return IsSiteListed(name) != FALSE; };
    if (dlg::SiteNameCollides(m_bEditing != FALSE, m_strPreviousName, m_strName, listed)) {
        CString question;
        question.Format(
            static_cast<LPCSTR>(ResourceText(
                IDS_SITE_EXISTS, "The site, %s, already exists. Do you want to replace it?")),
            m_strName.GetString());
        // Every answer but Yes returns to the open form with nothing stored and the texts kept.
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // From here on the write counts as an edit. The flag stays set if the write then fails and
        // the user presses OK again.
        m_bEditing = TRUE;
    }
    dlg::SiteDefinition site;
    site.address = m_strAddress;
    site.userName = m_strUserName;
    site.password = m_strPassword;
    site.savePassword = m_bSavePassword != 0;
    site.directory = m_strDirectory;
    site.passive = m_bPassive != 0;
    const CString sitesKey = ResourceText(IDS_REG_SITES_KEY, kSitesKeyText);
    const LONG result = dlg::StoreSite(sitesKey, m_bEditing != FALSE, m_strPreviousName, m_strName,
                                       site, GetRegistryPasswordKey().c_str());
    if (result != ERROR_SUCCESS) {
        AfxMessageBox(dlg::SiteStoreFailureText(m_strName, result), MB_ICONEXCLAMATION | MB_OK);
        // Leaves the form open with its texts, so the user can correct them or try again.
        return;
    }
    EndDialog(IDOK);
}

namespace corvane::dialogs {

void RegisterSitePropertiesDialog() {
    sh::Dialogs().runSiteProperties = [](CWnd* parent, BOOL update,
                                         sh::SitePropertiesFields& fields) -> INT_PTR {
        CSitePropertiesDialog dialog(parent, update);
        dialog.m_strName = fields.name;
        dialog.m_strAddress = fields.address;
        dialog.m_strUserName = fields.userName;
        // An unsaved password is not put into the form. SetPassword also ticks the box, and the
        // flag is then set from the fields in both cases.
        if (fields.savePassword)
            dialog.SetPassword(fields.password);
        dialog.m_bSavePassword = fields.savePassword ? 1 : 0;
        dialog.m_strDirectory = fields.directory;
        dialog.m_bPassive = fields.passive ? 1 : 0;
        if (dialog.DoModal() != IDOK)
            return IDCANCEL;
        // Only the name goes back to the caller; the other values were written by OnOK and fields
        // keeps its old ones. After Cancel fields is untouched.
        fields.name = dialog.m_strName;
        return IDOK;
    };
}

}  // namespace corvane::dialogs
