/*
 * Shows the selected data source on three property pages and stores edits as they are made. A
 * selection broadcast reaches OnBroadcast, which hands the item list to the page's SetItems; that
 * takes the head item through FirstDataSource and fills the controls. The General page displays
 * only and passes its Modify button on to the data source view. The Development and Deployment
 * pages keep the entry in m_pEntry: a change handler sets m_bModified, copies the control into the
 * entry and calls WriteBack, which merges the page's fields into the stored definition. Both hold
 * a Loading guard while SetItems fills the controls, so that filling stores nothing.
 */
#include "studio/dialogs/data_source_pages.h"

#include <vector>

#include "model/source_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "studio/controls/control_messages.h"
#include "studio/dialogs/core/data_source_rules.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/selection_items.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"

#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/ds_type_managers.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/data_source_view.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_view.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr UINT kDriverLabelId = 64043;
constexpr UINT kHostLabelId = 2152;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

using General = CPropertyDataSourceGeneralPage;
using Development = CPropertyDataSourceDevelopmentPage;
using Deployment = CPropertyDataSourceDeploymentPage;

// SS_NOPREFIX on the value fields shows an ampersand in a name as it is; without it "R&D" would
// appear as "RD" with the D underlined. The value label has an id of its own because SetItems
// changes its text with the kind of the data source.
const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Name:", 7, 9, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_NAME, "", 55, 9, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Type:", 7, 23, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_TYPE, "", 55, 23, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"STATIC", General::IDC_VALUE_LABEL, "Host:", 7, 37, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", General::IDC_VALUE, "", 55, 37, 165, 8, dlg::kLabelStyle | SS_NOPREFIX, 0},
    {"BUTTON", General::IDC_MODIFY, "&Modify...", 7, 55, 60, 14, kButtonStyle, 0},
};
const res::DialogTemplate kGeneral = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "General", nullptr, 0, kGeneralItems};

// Each label stands directly before its edit: a label's mnemonic moves the focus to the next
// control that can take it, so the order of the items matters as well as their positions.
const res::DialogItemTemplate kDevelopmentItems[] = {
    {"BUTTON", Development::IDC_ASK, "&Ask each time", 7, 7, 120, 10, dlg::kCheckBoxStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Username:", 7, 25, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Development::IDC_USER, "", 55, 23, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 7, 41, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Development::IDC_PASSWORD, "", 55, 39, 165, 12, dlg::kLineStyle | ES_PASSWORD, 0},
};
const res::DialogTemplate kDevelopment = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "Development", nullptr, 0, kDevelopmentItems};

// The rows are 16 units apart, with edits at 23, 39, 55, 71 and 87; the last ends at 87 + 12 = 99,
// inside the page height of 106. The combo box height of 60 covers its dropped list too.
// CBS_DROPDOWN allows types that are not listed, and CBS_SORT means that an entry's index is known
// only after it was added.
const res::DialogItemTemplate kDeploymentItems[] = {
    {"BUTTON", Deployment::IDC_SAME, "&Same as development", 7, 7, 120, 10, dlg::kCheckBoxStyle,
     0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Type:", 7, 25, 45, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", Deployment::IDC_TYPE, "", 55, 23, 165, 60,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT,
     0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Name:", 7, 41, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Deployment::IDC_NAME, "", 55, 39, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Database:", 7, 57, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Deployment::IDC_DATABASE, "", 55, 55, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Username:", 7, 73, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Deployment::IDC_USER, "", 55, 71, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 7, 89, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", Deployment::IDC_PASSWORD, "", 55, 87, 165, 12, dlg::kLineStyle | ES_PASSWORD, 0},
};
const res::DialogTemplate kDeployment = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "Deployment", nullptr, 0, kDeploymentItems};

const UINT kDataSourceBroadcasts[] = {kBroadcastDataSourceSelectionChanged, 0};

// Serves both the type shown on the General page and the type the Deployment page falls back to
// when the entry has none.
CString KindName(DWORD kind) {
    CString name;
    corvane::shell::GetDataSourceKindName(kind, name);
    return name;
}

}  // namespace

// --- The pages' base ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyDataSourcePageBase, CPropertyDlgPage)

CPropertyDataSourcePageBase::CPropertyDataSourcePageBase(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyDlgPage(nIDTemplate, nIDCaption) {}

// Pages that override this prepare their controls first and call it last, so the edits are already
// subclassed when the page registers for selection broadcasts.
BOOL CPropertyDataSourcePageBase::OnInitDialog() {
    CPropertyDlgPage::OnInitDialog();
    RegisterBroadcasts(kDataSourceBroadcasts);
    return TRUE;
}

void CPropertyDataSourcePageBase::RefreshItems(CProjectItemList& scratch) {
    dlg::LoadWorkspaceSelection(*this, GetSelectionSource(), scratch);
}

// The broadcast carries the new selection as a pointer to an item list. A null pointer is allowed
// here, as FirstDataSource refuses it. Other codes are ignored.
LRESULT CPropertyDataSourcePageBase::OnBroadcast(UINT code, LPARAM data) {
    if (code == kBroadcastDataSourceSelectionChanged)
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    return 0;
}

// Has three outcomes. FALSE means there is no list, it is empty, or its head is not a data source.
// TRUE with an entry means a definition to show. TRUE with a null entry means a data source item
// of another form, for which the pages show blank fields. Only the head counts, so with several
// items selected the first is shown.
BOOL CPropertyDataSourcePageBase::FirstDataSource(CProjectItemList* pItems, CDSInfo** ppEntry) {
    *ppEntry = nullptr;
    if (pItems == nullptr || pItems->IsEmpty())
        return FALSE;
    const auto* pItem = dynamic_cast<const CProjectItemDataSource*>(pItems->GetHead());
    if (pItem == nullptr)
        return FALSE;
    // The form is checked before the cast because static_cast verifies nothing at run time:
    // m_pDefinition is read as a CDSInfo only for the definition form.
    if (pItem->m_dwForm == CProjectItemDataSource::kFormDefinition)
        *ppEntry = static_cast<CDSInfo*>(pItem->m_pDefinition);
    return TRUE;
}

// --- Writing back ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyDataSourceEditPage, CPropertyDataSourcePageBase)

BEGIN_MESSAGE_MAP(CPropertyDataSourceEditPage, CPropertyDataSourcePageBase)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CPropertyDataSourceEditPage::OnEditQuery)
END_MESSAGE_MAP()

LRESULT CPropertyDataSourceEditPage::OnEditQuery(WPARAM, LPARAM) {
    return TRUE;
}

// Stores the page's fields under the entry's name. Handlers must set m_bModified before calling,
// or this returns at once; it does the same without an entry and while SetItems is filling the
// controls. The flag is cleared after a successful save, or when no manager handles the entry's
// kind; in that case the edit lives on in m_pEntry alone.
void CPropertyDataSourceEditPage::WriteBack() {
    if (!m_bModified || m_pEntry == nullptr || IsLoading())
        return;
    TDSrcTypeManagerList managers;
    TDSrcTypeManager* pManager = managers.FindByKind(m_pEntry->m_dwKind);
    if (pManager == nullptr) {
        m_bModified = 0;
        return;
    }
    // This name is the key for both loading and saving. CopyFields must leave m_strName alone so
    // that the definition goes back to where it came from.
    CString name = m_pEntry->m_strName;
    CDSPref stored;
    // A data source never stored keeps what the tab knows of it.
    if (pManager->LoadDataSource(name, &stored) != 0)
        stored = *m_pEntry;
    // Only this page's fields are laid over the freshly loaded definition. A password typed on the
    // Development page therefore leaves the stored deployment settings as they were loaded.
    CopyFields(&stored);
    if (pManager->SaveDataSource(name, &stored) == 0) {
        m_bModified = 0;
        m_bRefusalReported = FALSE;
        return;
    }
    // The change stays in the tab's entry and modified stays set: the next change stores it.
    if (m_bRefusalReported)
        return;
    // Set before the message box opens, since the box runs its own message loop and a change
    // handled meanwhile must not open a second one. Later refusals stay silent until a save
    // succeeds and resets the flag: of three failed changes in a row, only the first is reported.
    m_bRefusalReported = TRUE;
    CString text;
    text.Format(
        "The settings of the data source \"%s\" could not be stored. They are kept for this "
        "session and stored again at your next change.",
        name.GetString());
    AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyDataSourceGeneralPage, CPropertyDataSourcePageBase)

BEGIN_MESSAGE_MAP(CPropertyDataSourceGeneralPage, CPropertyDataSourcePageBase)
ON_BN_CLICKED(CPropertyDataSourceGeneralPage::IDC_MODIFY, &CPropertyDataSourceGeneralPage::OnModify)
END_MESSAGE_MAP()

CPropertyDataSourceGeneralPage::CPropertyDataSourceGeneralPage()
    : CPropertyDataSourcePageBase(kTemplate, 0) {
    // Registering in the constructor puts the template in place before a window of the page can be
    // created from it. The other two pages do the same.
    res::RegisterDialogOnce(kTemplate, &kGeneral);
}

// Unlike the edit pages, this one keeps no pointer to the entry; the texts are copied into the
// controls and the entry is not needed afterwards.
BOOL CPropertyDataSourceGeneralPage::SetItems(CProjectItemList* pItems) {
    CDSInfo* pEntry = nullptr;
    if (!FirstDataSource(pItems, &pEntry))
        return FALSE;
    CString name, type, label, value;
    if (pEntry != nullptr) {
        name = pEntry->m_strName;
        type = KindName(pEntry->m_dwKind);
        const DWORD kind = pEntry->m_dwKind;
        // These three kinds are described by their driver, taken from the description field; the
        // others show their host. With a null entry the label stays empty too, so the whole row
        // goes blank.
        if (kind == kSourceODBC || kind == kSourceBrantwoodSQL || kind == kSourceJDBC) {
            label = ResourceText(kDriverLabelId, "Driver:");
            value = pEntry->m_strDescription;
        } else {
            label = ResourceText(kHostLabelId, "Host:");
            value = pEntry->m_strHost;
        }
    }
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, name);
        SetDlgItemText(IDC_TYPE, type);
        SetDlgItemText(IDC_VALUE, value);
        SetDlgItemText(IDC_VALUE_LABEL, label);
    }
    UpdateControlStates();
    return TRUE;
}

void CPropertyDataSourceGeneralPage::UpdateControlStates() {
    EnableControl(IDC_MODIFY, editable);
}

// Passes no entry along; the command goes to the data source view itself. If that view does not
// exist or is of another class, the cast gives null and the click does nothing.
void CPropertyDataSourceGeneralPage::OnModify() {
    if (auto* pView = dynamic_cast<CDataSourceView*>(
            corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceDataSourceView)))
        pView->DoCommand(ID_DATASOURCE_MODIFY);
}

// --- Development -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyDataSourceDevelopmentPage, CPropertyDataSourceEditPage)

BEGIN_MESSAGE_MAP(CPropertyDataSourceDevelopmentPage, CPropertyDataSourceEditPage)
ON_BN_CLICKED(CPropertyDataSourceDevelopmentPage::IDC_ASK,
              &CPropertyDataSourceDevelopmentPage::OnAskClicked)
ON_EN_CHANGE(CPropertyDataSourceDevelopmentPage::IDC_USER,
             &CPropertyDataSourceDevelopmentPage::OnUserChanged)
ON_EN_CHANGE(CPropertyDataSourceDevelopmentPage::IDC_PASSWORD,
             &CPropertyDataSourceDevelopmentPage::OnPasswordChanged)
END_MESSAGE_MAP()

CPropertyDataSourceDevelopmentPage::CPropertyDataSourceDevelopmentPage()
    : CPropertyDataSourceEditPage(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDevelopment);
}

BOOL CPropertyDataSourceDevelopmentPage::OnInitDialog() {
    // An edit that could not be subclassed is skipped, as Initialize needs the attached window.
    for (auto [edit, id] : {std::pair{&m_user, IDC_USER}, std::pair{&m_password, IDC_PASSWORD}}) {
        if (edit->SubclassDlgItem(id, this))
            edit->Initialize();
    }
    return CPropertyDataSourceEditPage::OnInitDialog();
}

// Returns FALSE before touching anything when the selection holds no data source at its head, so
// the page and m_pEntry keep their earlier state.
BOOL CPropertyDataSourceDevelopmentPage::SetItems(CProjectItemList* pItems) {
    const Loading loading(this);
    CDSInfo* pEntry = nullptr;
    if (!FirstDataSource(pItems, &pEntry))
        return FALSE;
    // Must change before the controls are filled. Setting a text can raise EN_CHANGE, and the
    // handler then writes into m_pEntry; if that were still the previous entry, it would receive
    // the new entry's login, or blanks when the new entry is null.
    m_pEntry = pEntry;
    BOOL ask = TRUE;
    CString user, password;
    if (pEntry != nullptr) {
        ask = pEntry->m_bAskEachTime;
        user = pEntry->m_strUID;
        password = pEntry->m_strPWD;
    }
    if (GetSafeHwnd() != nullptr) {
        CheckDlgButton(IDC_ASK, ask ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_USER, user);
        SetDlgItemText(IDC_PASSWORD, password);
    }
    UpdateControlStates();
    return TRUE;
}

// Reads the check box rather than the entry, so SetItems has to set the box before calling this.
// The login fields are off while the box is checked, because the login is then asked for each
// time.
void CPropertyDataSourceDevelopmentPage::UpdateControlStates() {
    if (GetSafeHwnd() == nullptr)
        return;
    const BOOL ask = IsDlgButtonChecked(IDC_ASK) == BST_CHECKED;
    EnableControl(IDC_ASK, editable);
    EnableControl(IDC_USER, editable && !ask);
    EnableControl(IDC_PASSWORD, editable && !ask);
}

// User and password are copied whatever the box says: a disabled field keeps its text, so checking
// and later clearing the box brings the same login back.
void CPropertyDataSourceDevelopmentPage::CopyFields(CDSPref* pStored) {
    pStored->m_bAskEachTime = IsDlgButtonChecked(IDC_ASK) == BST_CHECKED;
    pStored->m_strUID = ControlText(IDC_USER);
    pStored->m_strPWD = ControlText(IDC_PASSWORD);
}

// The entry is updated directly as well as through WriteBack, so the change survives in memory
// even when storing it fails. The other handlers follow the same pattern.
void CPropertyDataSourceDevelopmentPage::OnAskClicked() {
    m_bModified = 1;
    if (m_pEntry != nullptr) {
        m_pEntry->m_bAskEachTime = IsDlgButtonChecked(IDC_ASK) == BST_CHECKED;
        UpdateControlStates();
    }
    WriteBack();
}

void CPropertyDataSourceDevelopmentPage::OnUserChanged() {
    m_bModified = 1;
    if (m_pEntry != nullptr)
        m_pEntry->m_strUID = ControlText(IDC_USER);
    WriteBack();
}

void CPropertyDataSourceDevelopmentPage::OnPasswordChanged() {
    m_bModified = 1;
    if (m_pEntry != nullptr)
        m_pEntry->m_strPWD = ControlText(IDC_PASSWORD);
    WriteBack();
}

// --- Deployment --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyDataSourceDeploymentPage, CPropertyDataSourceEditPage)

BEGIN_MESSAGE_MAP(CPropertyDataSourceDeploymentPage, CPropertyDataSourceEditPage)
ON_BN_CLICKED(CPropertyDataSourceDeploymentPage::IDC_SAME,
              &CPropertyDataSourceDeploymentPage::OnSameClicked)
ON_CBN_EDITCHANGE(CPropertyDataSourceDeploymentPage::IDC_TYPE,
                  &CPropertyDataSourceDeploymentPage::OnTypeEdited)
ON_CBN_SELCHANGE(CPropertyDataSourceDeploymentPage::IDC_TYPE,
                 &CPropertyDataSourceDeploymentPage::OnTypeSelected)
ON_CONTROL_RANGE(EN_CHANGE, CPropertyDataSourceDeploymentPage::IDC_USER,
                 CPropertyDataSourceDeploymentPage::IDC_PASSWORD,
                 &CPropertyDataSourceDeploymentPage::OnFieldChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertyDataSourceDeploymentPage::IDC_DATABASE,
                 CPropertyDataSourceDeploymentPage::IDC_DATABASE,
                 &CPropertyDataSourceDeploymentPage::OnFieldChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertyDataSourceDeploymentPage::IDC_NAME,
                 CPropertyDataSourceDeploymentPage::IDC_NAME,
                 &CPropertyDataSourceDeploymentPage::OnFieldChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyDataSourceDeploymentPage::CPropertyDataSourceDeploymentPage()
    : CPropertyDataSourceEditPage(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDeployment);
}

BOOL CPropertyDataSourceDeploymentPage::OnInitDialog() {
    const struct {
        CSmartEdit* edit;
        UINT id;
    } edits[] = {{&m_name, IDC_NAME},
                 {&m_database, IDC_DATABASE},
                 {&m_user, IDC_USER},
                 {&m_password, IDC_PASSWORD}};
    for (const auto& field : edits) {
        if (field.edit->SubclassDlgItem(field.id, this)) {
            field.edit->Initialize();
            // The limit applies to what the user types or pastes, not to text set by the program,
            // so a longer stored value is still shown whole.
            field.edit->LimitText(kFieldLimit);
        }
    }
    m_type.SubclassDlgItem(IDC_TYPE, this);
    m_type.LimitText(kFieldLimit);
    m_type.Initialize();
    return CPropertyDataSourceEditPage::OnInitDialog();
}

void CPropertyDataSourceDeploymentPage::OnDestroy() {
    // The combo box is set up anew with the page's next window.
    if (m_type.GetSafeHwnd() != nullptr)
        m_type.DestroyWindow();
    CPropertyDataSourceEditPage::OnDestroy();
}

// Rebuilds the list and selects the given type, adding it when it is not among the known ones.
// m_strType is set first, and even without a window, because selecting an entry from code sends no
// CBN_SELCHANGE that would set it through OnTypeSelected.
void CPropertyDataSourceDeploymentPage::FillTypeList(const CString& type) {
    m_strType = type;
    if (m_type.GetSafeHwnd() == nullptr)
        return;
    m_type.Initialize();
    m_type.ResetContent();
    for (const char* known : dlg::DeploymentTypes())
        m_type.AddString(known);
    // The entries are read back from the combo box because it sorts them. Index i here is thus
    // index i in the box, and the position FindDeploymentType returns can go straight to
    // SetCurSel.
    std::vector<CString> entries;
    for (int i = 0; i < m_type.GetCount(); ++i) {
        CString entry;
        m_type.GetLBText(i, entry);
        entries.push_back(entry);
    }
    if (!type.IsEmpty()) {
        // Only the whole text names an entry: a stored "Ora" stays "Ora".
        int found = dlg::FindDeploymentType(entries, type);
        // AddString returns the position where sorting placed the new entry, so it serves as the
        // selection index just as a found one does.
        if (found < 0)
            found = m_type.AddString(type);
        m_type.SetCurSel(found);
    } else {
        m_type.SetWindowText("");
    }
    m_type.Initialize();
}

BOOL CPropertyDataSourceDeploymentPage::SetItems(CProjectItemList* pItems) {
    const Loading loading(this);
    if (m_type.GetSafeHwnd() != nullptr)
        m_type.Initialize();
    CDSInfo* pEntry = nullptr;
    if (!FirstDataSource(pItems, &pEntry))
        return FALSE;
    m_pEntry = pEntry;
    BOOL same = TRUE;
    CString user, password, name, database, type;
    if (pEntry != nullptr) {
        same = pEntry->m_bSameAsDevelopment;
        user = pEntry->m_strSrvUID;
        password = pEntry->m_strSrvPWD;
        // An entry without a deployment name shows its own name: "Sales" with none set shows
        // "Sales". CopyFields reads the control, so the next change on this page stores the shown
        // name as the deployment name. The type below falls back to the kind's name in the same
        // way.
        name = pEntry->m_strDeployName.IsEmpty() ? pEntry->m_strName : pEntry->m_strDeployName;
        database = pEntry->m_strDeployDatabase;
        type = pEntry->m_strDeployType.IsEmpty() ? KindName(pEntry->m_dwKind)
                                                 : pEntry->m_strDeployType;
    }
    if (GetSafeHwnd() != nullptr) {
        CheckDlgButton(IDC_SAME, same ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_USER, user);
        SetDlgItemText(IDC_PASSWORD, password);
        SetDlgItemText(IDC_DATABASE, database);
        SetDlgItemText(IDC_NAME, name);
    }
    // Has to come before UpdateControlStates, which decides on the database field from the
    // m_strType set here.
    FillTypeList(type);
    UpdateControlStates();
    return TRUE;
}

void CPropertyDataSourceDeploymentPage::UpdateControlStates() {
    if (GetSafeHwnd() == nullptr)
        return;
    const BOOL same = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    EnableControl(IDC_SAME, editable);
    for (UINT id : {IDC_USER, IDC_PASSWORD, IDC_TYPE, IDC_DATABASE, IDC_NAME})
        EnableControl(id, editable && !same);
    // The loop has just enabled all the fields; the database field is then narrowed to types that
    // name a database. This is why both type handlers call UpdateControlStates again.
    if (editable && !same)
        EnableControl(IDC_DATABASE, dlg::DeploymentNamesDatabase(m_strType));
}

void CPropertyDataSourceDeploymentPage::CopyFields(CDSPref* pStored) {
    pStored->m_bSameAsDevelopment = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    pStored->m_strSrvUID = ControlText(IDC_USER);
    pStored->m_strSrvPWD = ControlText(IDC_PASSWORD);
    pStored->m_strDeployName = ControlText(IDC_NAME);
    pStored->m_strDeployDatabase = ControlText(IDC_DATABASE);
    // Taken from m_strType, not from the control: OnTypeSelected leads here through WriteBack
    // while the combo box's edit part can still show the previous choice.
    pStored->m_strDeployType = m_strType;
}

void CPropertyDataSourceDeploymentPage::OnSameClicked() {
    m_bModified = 1;
    if (m_pEntry != nullptr) {
        m_pEntry->m_bSameAsDevelopment = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
        UpdateControlStates();
    }
    WriteBack();
}

// CBN_EDITCHANGE arrives after the edit part has been updated, so the control's text is already
// the new type here.
void CPropertyDataSourceDeploymentPage::OnTypeEdited() {
    m_bModified = 1;
    m_strType = ControlText(IDC_TYPE);
    if (m_pEntry != nullptr) {
        m_pEntry->m_strDeployType = m_strType;
        UpdateControlStates();
    }
    WriteBack();
}

// CBN_SELCHANGE arrives before the edit part shows the new choice, so the text is fetched from the
// list by index. The window text is used only when nothing is selected.
void CPropertyDataSourceDeploymentPage::OnTypeSelected() {
    m_bModified = 1;
    m_strType.Empty();
    if (const int selected = m_type.GetCurSel(); selected >= 0)
        m_type.GetLBText(selected, m_strType);
    else
        m_type.GetWindowText(m_strType);
    if (m_pEntry != nullptr) {
        m_pEntry->m_strDeployType = m_strType;
        UpdateControlStates();
    }
    WriteBack();
}

// Handles all four edits; the control id tells which field of the entry receives the text. An edit
// added to the page needs a message map entry, a case here and a line in CopyFields, or its text
// will not reach both the entry and the store.
void CPropertyDataSourceDeploymentPage::OnFieldChanged(UINT nID) {
    m_bModified = 1;
    if (m_pEntry != nullptr) {
        const CString text = ControlText(nID);
        switch (nID) {
            case IDC_USER:
                m_pEntry->m_strSrvUID = text;
                break;
            case IDC_PASSWORD:
                m_pEntry->m_strSrvPWD = text;
                break;
            case IDC_DATABASE:
                m_pEntry->m_strDeployDatabase = text;
                break;
            case IDC_NAME:
                m_pEntry->m_strDeployName = text;
                break;
            default:
                break;
        }
    }
    WriteBack();
}
