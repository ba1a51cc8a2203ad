/*
 * Edits one deployment site of the project through a borrowed pointer, m_pSite. SetItems takes the
 * site from a selection and fills the controls; the change handlers then write single values
 * straight back into the site and broadcast the change. Broadcasts also come in: OnBroadcast swaps
 * the site on a new selection and drops it when a label is edited or the project closes. Two
 * guards keep these paths apart: the Loading object silences the handlers while controls are
 * filled, and m_bRenaming keeps the page's own rename from dropping its site.
 */
#include "studio/dialogs/site_pages.h"

#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/selection_items.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/workspace_view.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

using Site = CPropertySiteGeneralPage;

// Order matters: a static's Alt mnemonic moves the focus to the next control that takes it, so
// each label stands directly before its edit. Rows are 16 units apart, and an 8-unit label sits 2
// units below the top of its 12-unit edit to centre on it (edit at 7, label at 9).
const res::DialogItemTemplate kSiteItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "Site &Name:", 7, 9, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Site::IDC_NAME, "", 60, 7, 160, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Address:", 7, 25, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Site::IDC_ADDRESS, "", 60, 23, 160, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Username:", 7, 41, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Site::IDC_USER, "", 60, 39, 160, 12, dlg::kLineStyle, 0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Password:", 7, 57, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Site::IDC_PASSWORD, "", 60, 55, 100, 12, dlg::kLineStyle | ES_PASSWORD, 0},
    {"BUTTON", Site::IDC_SAVE_PASSWORD, "&Save Password", 165, 56, 60, 10, dlg::kCheckBoxStyle,
     0},
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Directory:", 7, 73, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", Site::IDC_DIRECTORY, "", 60, 71, 160, 12, dlg::kLineStyle, 0},
    {"BUTTON", Site::IDC_PASSIVE, "Passive &Mode", 60, 89, 100, 10, dlg::kCheckBoxStyle, 0},
};
// The size leaves 7 units beyond the edits and the last row: 60 + 160 + 7 = 227 across and 89 + 10
// + 7 = 106 down. Adding a row means raising the height too.
const res::DialogTemplate kSite = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "General", nullptr, 0, kSiteItems};

// What a site page follows: the project view's items and source control.
constexpr auto kSiteBroadcasts =
    dlg::ZeroEndedCodes(dlg::kProjectItemCodes, dlg::kSourceControlFileCodes);

}  // namespace

// --- Base --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertySitePageBase, CPropertyDlgPage)

CPropertySitePageBase::CPropertySitePageBase(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyDlgPage(nIDTemplate, nIDCaption) {}

BOOL CPropertySitePageBase::OnInitDialog() {
    CPropertyDlgPage::OnInitDialog();
    // Only a pointer is handed over, so the zero at the end of the list is what marks its length.
    RegisterBroadcasts(kSiteBroadcasts.data());
    return TRUE;
}

// Either lookup can come back null, and the view is then passed on as null instead of the call
// being skipped. The view is asked for by the project view's id, whichever view is in front.
void CPropertySitePageBase::RefreshItems(CProjectItemList& scratch) {
    corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices();
    corvane::shell::CWorkspaceWindowBase* pWorkspace =
        pFrame != nullptr ? pFrame->GetWorkspaceWindow() : nullptr;
    dlg::LoadWorkspaceSelection(
        *this,
        pWorkspace != nullptr ? pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) : nullptr,
        scratch);
}

// Carries no site, only the fact of a change. A new name goes out from OnNameChanged under another
// code, with the site attached. Without a broadcaster the edit still stands in the site but nobody
// is told.
void CPropertySitePageBase::NotifySiteChanged() {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastSiteApplied, 0, FALSE);
}

// Once m_pSite is null, the handlers that write to the site return early, so typing changes
// nothing until SetItems accepts a site again. The label case does not look at data: an edit of
// some other item's label drops the site as well.
LRESULT CPropertySitePageBase::OnBroadcast(UINT code, LPARAM data) {
    switch (code) {
        case kBroadcastProjectItemLabelEdited:
            // The label the page itself is changing keeps its site: the next keystroke renames
            // it further.
            if (!m_bRenaming)
                m_pSite = nullptr;
            break;
        case kBroadcastProjectClosing:
            // The site is an item of the closing project, so no later keystroke may write through
            // the pointer.
            m_pSite = nullptr;
            break;
        case kBroadcastProjectSelectionChanged:
            // The sender must pass a CProjectItemList pointer as data, since the cast cannot check
            // it.
            SetItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        default:
            break;
    }
    return 0;
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertySiteGeneralPage, CPropertySitePageBase)

BEGIN_MESSAGE_MAP(CPropertySiteGeneralPage, CPropertySitePageBase)
ON_EN_CHANGE(CPropertySiteGeneralPage::IDC_NAME, &CPropertySiteGeneralPage::OnNameChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertySiteGeneralPage::IDC_ADDRESS,
                 CPropertySiteGeneralPage::IDC_ADDRESS, &CPropertySiteGeneralPage::OnFieldChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertySiteGeneralPage::IDC_USER,
                 CPropertySiteGeneralPage::IDC_USER, &CPropertySiteGeneralPage::OnFieldChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertySiteGeneralPage::IDC_PASSWORD,
                 CPropertySiteGeneralPage::IDC_PASSWORD, &CPropertySiteGeneralPage::OnFieldChanged)
ON_CONTROL_RANGE(EN_CHANGE, CPropertySiteGeneralPage::IDC_DIRECTORY,
                 CPropertySiteGeneralPage::IDC_DIRECTORY,
                 &CPropertySiteGeneralPage::OnFieldChanged)
ON_BN_CLICKED(CPropertySiteGeneralPage::IDC_SAVE_PASSWORD,
              &CPropertySiteGeneralPage::OnSavePasswordClicked)
ON_BN_CLICKED(CPropertySiteGeneralPage::IDC_PASSIVE, &CPropertySiteGeneralPage::OnPassiveClicked)
END_MESSAGE_MAP()

CPropertySiteGeneralPage::CPropertySiteGeneralPage() : CPropertySitePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kSite);
}

BOOL CPropertySiteGeneralPage::SetItems(CProjectItemList* pItems) {
    if (pItems == nullptr || pItems->GetCount() != 1)
        return FALSE;
    // The class alone does not decide: an item of this type must also answer IsSite().
    auto* pSite = dynamic_cast<CProjectItemSite*>(pItems->GetHead());
    if (pSite == nullptr || !pSite->IsSite())
        return FALSE;
    // The edits announce the texts put in as changes: nothing is written while they load.
    const Loading loading(this);
    m_pSite = pSite;
    // Before the window exists only the pointer is recorded; the controls are filled by a later
    // call.
    if (GetSafeHwnd() != nullptr) {
        SetDlgItemText(IDC_NAME, pSite->m_strSiteName);
        SetDlgItemText(IDC_ADDRESS, pSite->m_strAddress);
        SetDlgItemText(IDC_USER, pSite->m_strUserName);
        SetDlgItemText(IDC_PASSWORD, pSite->m_strPassword);
        SetDlgItemText(IDC_DIRECTORY, pSite->m_strRemoteDirectory);
        CheckDlgButton(IDC_SAVE_PASSWORD, pSite->m_bSavePassword ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_PASSIVE, pSite->m_bPassive ? BST_CHECKED : BST_UNCHECKED);
    }
    // Must follow the check boxes, because the password edit's state is read from the Save
    // Password box and not from the site.
    UpdateControlStates();
    return TRUE;
}

void CPropertySiteGeneralPage::UpdateControlStates() {
    if (GetSafeHwnd() == nullptr)
        return;
    for (UINT id : {IDC_NAME, IDC_USER, IDC_ADDRESS, IDC_SAVE_PASSWORD, IDC_DIRECTORY, IDC_PASSIVE})
        EnableControl(id, editable);
    // Kept out of the loop because this edit also depends on the Save Password box.
    EnableControl(IDC_PASSWORD,
                  editable && IsDlgButtonChecked(IDC_SAVE_PASSWORD) == BST_CHECKED);
}

void CPropertySiteGeneralPage::OnNameChanged() {
    if (IsLoading() || m_pSite == nullptr)
        return;
    // Stored before the broadcast, so that a listener reading the site finds the new name.
    m_pSite->m_strSiteName = ControlText(IDC_NAME);
    // Typing "ab" shows the need: the "a" is announced, and a label notice that comes back would
    // clear m_pSite, so the "b" would be ignored. The flag covers only notices that arrive before
    // Broadcast returns.
    m_bRenaming = TRUE;
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastSiteCommand, reinterpret_cast<LPARAM>(m_pSite), FALSE);
    m_bRenaming = FALSE;
}

// Serves four edits, each mapped as a range of one id. The ids are not adjacent (1792, 1798, 1801,
// 1805), and one range across them would take in ids of other controls.
void CPropertySiteGeneralPage::OnFieldChanged(UINT nID) {
    if (IsLoading() || m_pSite == nullptr)
        return;
    const CString text = ControlText(nID);
    switch (nID) {
        case IDC_ADDRESS:
            m_pSite->m_strAddress = text;
            break;
        case IDC_USER:
            m_pSite->m_strUserName = text;
            break;
        case IDC_PASSWORD:
            m_pSite->m_strPassword = text;
            break;
        case IDC_DIRECTORY:
            m_pSite->m_strRemoteDirectory = text;
            break;
        default:
            // An id without a field leaves before the announcement, as nothing was changed.
            return;
    }
    NotifySiteChanged();
}

void CPropertySiteGeneralPage::OnSavePasswordClicked() {
    if (IsLoading())
        return;
    const BOOL save = IsDlgButtonChecked(IDC_SAVE_PASSWORD) == BST_CHECKED;
    // Done before the site is checked, so the edit follows the box even while the page has no
    // site.
    EnableControl(IDC_PASSWORD, editable && save);
    if (m_pSite == nullptr)
        return;
    m_pSite->m_bSavePassword = save;
    // Saved at once: a password the user no longer wants kept leaves the project file now.
    NotifySiteChanged();
}

void CPropertySiteGeneralPage::OnPassiveClicked() {
    if (IsLoading() || m_pSite == nullptr)
        return;
    m_pSite->m_bPassive = IsDlgButtonChecked(IDC_PASSIVE) == BST_CHECKED;
    NotifySiteChanged();
}
