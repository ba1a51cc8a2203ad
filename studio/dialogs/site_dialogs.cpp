/*
 * Maintains the machine's list of defined sites in one modal dialog and shows unresolved
 * dependencies in another. The list box holds only names: New and Update hand a set of fields to
 * the site properties dialog reached through sh::Dialogs(), and Delete removes the registry key
 * before the row. Each handler then brings the selection, the buttons and the scroll width back in
 * line with the rows. The second dialog puts a dependency view where its template has a
 * placeholder. RegisterSiteListDialogs has to run before either can be opened through the service
 * tables.
 */
#include "studio/dialogs/site_dialogs.h"

#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/registry/registry.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/resources.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/site_record.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/dependency_view.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/resource_text.h"

namespace res = corvane::res;
namespace sh = corvane::shell;

namespace {

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr const char kSitesKeyText[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites";

using Define = CDefineSitesDialog;

const res::DialogItemTemplate kDefineItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Sites:", 7, 7, 170, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"LISTBOX", Define::IDC_LIST, "", 7, 18, 170, 100,
     kTab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", IDOK, "&Close", 184, 18, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", Define::IDC_NEW, "&New...", 184, 40, 50, 14, kTab, 0},
    {"BUTTON", Define::IDC_UPDATE, "&Update...", 184, 58, 50, 14, kTab, 0},
    {"BUTTON", Define::IDC_DELETE, "&Delete", 184, 76, 50, 14, kTab, 0},
};
const res::DialogTemplate kDefineTemplate = {
    0, 0, 241, 125, kDialogStyle, 0, "Define Sites", nullptr, 0, kDefineItems};

// The second STATIC only reserves a place: OnInitDialog takes over its rectangle and id for the
// dependency view.
const res::DialogItemTemplate kUnresolvedItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC),
     "The following dependencies could not be resolved.  Corvane Studio can help you resolve "
     "these dependencies when you attempt to use them.",
     7, 7, 220, 20, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"STATIC", CUnresolvedDependenciesDlg::IDC_TREE, "", 7, 30, 220, 100,
     kTab | WS_BORDER, 0},
    {"BUTTON", IDOK, "OK", 177, 136, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};
const res::DialogTemplate kUnresolvedTemplate = {
    0, 0, 234, 157, kDialogStyle, 0, "Unresolved Dependencies", nullptr, 0, kUnresolvedItems};

CString SitesKey() {
    return ResourceText(IDS_REG_SITES_KEY, kSitesKeyText);
}

// A site record read into the dialog's fields.
class SiteFieldsRecord : public ISiteRecord {
public:
    explicit SiteFieldsRecord(sh::SitePropertiesFields& fields) : m_fields(fields) {}
    void SetAddress(const char* text) override { m_fields.address = text; }
    void SetUserName(const char* text) override { m_fields.userName = text; }
    // Receiving a password also marks it as saved. SetPasswordStored writes the same flag, so the
    // later of the two calls wins.
    void SetPassword(const char* text) override {
        m_fields.password = text;
        m_fields.savePassword = TRUE;
    }
    void SetDirectory(const char* text) override { m_fields.directory = text; }
    void SetPasswordStored(BOOL stored) override { m_fields.savePassword = stored; }
    void SetPassiveMode(DWORD passive) override { m_fields.passive = passive != 0; }

private:
    // Held by reference, so the fields must outlive the record; OnUpdate declares them first for
    // that reason.
    sh::SitePropertiesFields& m_fields;
};

}  // namespace

// --- Define Sites ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDefineSitesDialog, CDialog)
ON_BN_CLICKED(CDefineSitesDialog::IDC_NEW, &CDefineSitesDialog::OnNew)
ON_BN_CLICKED(CDefineSitesDialog::IDC_UPDATE, &CDefineSitesDialog::OnUpdate)
ON_BN_CLICKED(CDefineSitesDialog::IDC_DELETE, &CDefineSitesDialog::OnDelete)
END_MESSAGE_MAP()

CDefineSitesDialog::CDefineSitesDialog(CWnd* parent) : CDialog(IDD_DEFINE_SITES, parent) {
    // The template has to be registered before DoModal looks up the id. The constructor body is
    // early enough, as the base constructor only keeps the id.
    res::RegisterDialogOnce(IDD_DEFINE_SITES, &kDefineTemplate);
}

BOOL CDefineSitesDialog::OnInitDialog() {
    m_list.SubclassDlgItem(IDC_LIST, this);
    CDialog::OnInitDialog();
    CStringList names;
    ListDefinedSites(names);
    for (POSITION at = names.GetHeadPosition(); at != nullptr;)
        m_list.AddString(names.GetNext(at));
    // Update and Delete act on the selected row, so they are disabled when there is none to
    // select.
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    else
        EnableSiteButtons(FALSE);
    SetHorizontalExtent();
    return TRUE;
}

BOOL CDefineSitesDialog::PreTranslateMessage(MSG* pMsg) {
    // The key is caught before it reaches a control, so Delete works wherever the focus is in the
    // dialog. Without a selection OnDelete does nothing, but the key is still consumed.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE) {
        OnDelete();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDefineSitesDialog::IsSiteListed(const CString& name) const {
    // Starting at -1 searches the whole list. The match covers the full name but ignores case, so
    // "Web" and "web" count as one site.
    return m_list.FindStringExact(-1, name) != LB_ERR ? TRUE : FALSE;
}

void CDefineSitesDialog::EnableSiteButtons(BOOL enable) {
    for (UINT id : {IDC_UPDATE, IDC_DELETE})
        if (CWnd* pButton = GetDlgItem(static_cast<int>(id)))
            pButton->EnableWindow(enable);
}

// A list box does not work out its scroll width from its rows, so this has to run after every
// change to them. An empty list measures an empty string and gets the extent 0.
void CDefineSitesDialog::SetHorizontalExtent() {
    CString longest;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString entry;
        m_list.GetText(i, entry);
        if (entry.GetLength() > longest.GetLength())
            longest = entry;
    }
    CWindowDC dc(this);
    m_list.SetHorizontalExtent(dc.GetTextExtent(longest).cx);
}

void CDefineSitesDialog::OnNew() {
    const auto& run = sh::Dialogs().runSiteProperties;
    sh::SitePropertiesFields fields;
    if (!run || run(this, FALSE, fields) != IDOK)
        return;
    // A name that is already listed gets no second row, and the selection stays where it was.
    if (m_list.FindStringExact(-1, fields.name) == LB_ERR) {
        // AddString returns the row where LBS_SORT placed the name, so the new site is selected
        // wherever it lands.
        m_list.SetCurSel(m_list.AddString(fields.name));
        EnableSiteButtons(TRUE);
    }
    SetHorizontalExtent();
}

void CDefineSitesDialog::OnUpdate() {
    const int selected = m_list.GetCurSel();
    const auto& run = sh::Dialogs().runSiteProperties;
    if (selected < 0 || !run)
        return;
    CString name;
    m_list.GetText(selected, name);
    sh::SitePropertiesFields fields;
    SiteFieldsRecord record(fields);
    if (ReadSiteRecord(name, GetRegistryPasswordKey().c_str(), &record))
        fields.name = name;
    else
        fields = sh::SitePropertiesFields();
    if (run(this, TRUE, fields) != IDOK)
        return;
    // A list box cannot change the text of a row, so the row is deleted and inserted again.
    // InsertString does not sort, which keeps the site at its old position even under a new name.
    m_list.DeleteString(static_cast<UINT>(selected));
    m_list.SetCurSel(m_list.InsertString(selected, fields.name));
    SetHorizontalExtent();
}

void CDefineSitesDialog::OnDelete() {
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    CString name;
    m_list.GetText(selected, name);
    HKEY sites = nullptr;
    // This call creates the key when it is missing instead of failing; deleting the site then
    // reports ERROR_FILE_NOT_FOUND, which is accepted below because the site is gone either way.
    // Full access under HKEY_LOCAL_MACHINE normally needs administrative rights, and a refusal
    // ends in the message with the row kept.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, SitesKey(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &sites, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegDeleteKeyA(sites, name);
        RegCloseKey(sites);
    }
    // A site that stays defined keeps its entry: the list shows what the machine has.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
        CString text;
        text.Format("The site \"%s\" could not be deleted.", name.GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    m_list.DeleteString(static_cast<UINT>(selected));
    const int count = m_list.GetCount();
    if (count > 0) {
        // Selects the row that moved up into the gap, or the new last row. With three sites,
        // deleting row 0 leaves two and selects row 0 again; deleting row 2 fails 2 < 2 and
        // selects row 1.
        m_list.SetCurSel(selected < count ? selected : count - 1);
    } else {
        // The focus goes to Close before the buttons are disabled; otherwise it could stay on the
        // disabled Delete button and the keyboard would stop working in the dialog.
        SetDefID(IDOK);
        GotoDlgCtrl(GetDlgItem(IDOK));
        EnableSiteButtons(FALSE);
    }
    SetHorizontalExtent();
}

// --- Unresolved Dependencies -------------------------------------------------------------------

CUnresolvedDependenciesDlg::CUnresolvedDependenciesDlg(const CProjectItemList& items, CWnd* parent)
    : CDialog(IDD_UNRESOLVED_DEPENDENCIES, parent), m_items(items) {
    res::RegisterDialogOnce(IDD_UNRESOLVED_DEPENDENCIES, &kUnresolvedTemplate);
}

CUnresolvedDependenciesDlg::~CUnresolvedDependenciesDlg() {
    // The dialog owns the view that OnInitDialog allocates.
    delete m_pView;
}

BOOL CUnresolvedDependenciesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect rect;
    if (CWnd* pPlaceholder = GetDlgItem(IDC_TREE)) {
        // The rectangle is read before the placeholder is destroyed, and converted because a child
        // window is placed in its parent's client coordinates. Destroying the placeholder leaves
        // IDC_TREE free for the view.
        pPlaceholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        pPlaceholder->DestroyWindow();
    }
    m_pView = new CDependencyView;
    // The view only reads the list.
    m_pView->dependencies = const_cast<CProjectItemList*>(&m_items);
    if (m_pView->Create(this, rect, IDC_TREE))
        m_pView->Refresh();
    return TRUE;
}

// --- Wiring ------------------------------------------------------------------------------------

namespace corvane::dialogs {

// Each call builds its dialog anew, so Define Sites reads the sites again every time it opens.
void RegisterSiteListDialogs() {
    sh::Dialogs().runDefineSites = [](CWnd* parent) {
        CDefineSitesDialog dialog(parent);
        dialog.DoModal();
    };
    ProjectDialogServices().showUnresolvedDependencies = [](const CProjectItemList& items) {
        CUnresolvedDependenciesDlg dialog(items);
        dialog.DoModal();
    };
}

}  // namespace corvane::dialogs
