/*
 * Three property pages that show one action: its name, type and comments, its development data
 * source, and its deployment data source, which can be edited. A selection arrives through
 * SetItems, either directly or by broadcast; FirstAction takes the action from the list's head,
 * and the page keeps it in actionItem for later edits. Control handlers write edits to that
 * action's specification and then broadcast the change. While a page fills its own controls, a
 * Loading guard makes those handlers return, so shown values are not stored again as edits.
 * Enabling depends on what the controls hold, so UpdateControlStates runs after they are filled.
 */
#include "studio/dialogs/action_pages.h"

#include <iterator>
#include <memory>

#include "model/property_search.h"
#include "model/source_specification.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "studio/controls/control_messages.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/dialogs/selection_items.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/project_item.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

// Positions are in dialog units with a margin of 7: the comments box ends at 7 + 213 = 220 across
// and 61 + 38 = 99 down, which gives the 227 by 106 of the template below. The "&Comments:" label
// must stay directly before its edit control, because a label's mnemonic moves the focus to the
// next control in template order.
const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", 1710, "Name:", 7, 9, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionGeneralPage::IDC_NAME, "", 50, 9, 170, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1711, "Type:", 7, 21, 40, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionGeneralPage::IDC_TYPE, "", 50, 21, 170, 8, dlg::kLabelStyle, 0},
    {"BUTTON", CPropertyActionGeneralPage::IDC_PUSH, "&Push", 7, 35, 60, 10, dlg::kCheckBoxStyle,
     0},
    {"STATIC", 1712, "&Comments:", 7, 50, 60, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyActionGeneralPage::IDC_COMMENTS, "", 7, 61, 213, 38, dlg::kMultiLineStyle, 0},
};
// The three templates share this size and page style, so a larger page means changing them
// together.
const res::DialogTemplate kGeneral = {0, 0,         227,     106, dlg::kPageStyle,
                                      0, "General", nullptr, 0,   kGeneralItems};

// All static text: this page shows the development source and has no control that could change it.
// Label ids run on from the General page's, 1713 after 1712.
const res::DialogItemTemplate kDevelopmentItems[] = {
    {"STATIC", 1713, "Name:", 7, 9, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionDevelopmentPage::IDC_NAME, "", 55, 9, 165, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1714, "Type:", 7, 23, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionDevelopmentPage::IDC_TYPE, "", 55, 23, 165, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1715, "Host:", 7, 37, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionDevelopmentPage::IDC_HOST, "", 55, 37, 165, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1716, "Username:", 7, 51, 45, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyActionDevelopmentPage::IDC_USER, "", 55, 51, 165, 8, dlg::kLabelStyle, 0},
};
const res::DialogTemplate kDevelopment = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "Development DS", nullptr, 0, kDevelopmentItems};

// Each label stands just before its field so that its mnemonic reaches it. Labels sit 2 units
// lower than their fields (25 against 23) to line up the text. The type box's height of 60
// includes its dropped list, and CBS_DROPDOWN lets the user type a type that is not listed.
// CBS_SORT means list positions do not follow the order in which entries are added.
const res::DialogItemTemplate kDeploymentItems[] = {
    {"BUTTON", CPropertyActionDeploymentPage::IDC_SAME, "&Same as development", 7, 7, 120, 10,
     dlg::kCheckBoxStyle, 0},
    {"STATIC", 1717, "&Type:", 7, 25, 45, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", CPropertyActionDeploymentPage::IDC_TYPE, "", 55, 23, 165, 60,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT,
     0},
    {"STATIC", 1718, "&Name:", 7, 41, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyActionDeploymentPage::IDC_NAME, "", 55, 39, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", 1719, "&Database:", 7, 57, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyActionDeploymentPage::IDC_DATABASE, "", 55, 55, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", 1720, "&Username:", 7, 73, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyActionDeploymentPage::IDC_USER, "", 55, 71, 165, 12, dlg::kLineStyle, 0},
    {"STATIC", 1721, "&Password:", 7, 89, 45, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyActionDeploymentPage::IDC_PASSWORD, "", 55, 87, 165, 12,
     dlg::kLineStyle | ES_PASSWORD, 0},
};
const res::DialogTemplate kDeployment = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "Deployment DS", nullptr, 0, kDeploymentItems};

// Both lists end with a 0 entry. The General page follows renames, and the two data source pages
// follow a newly set data source.
const UINT kGeneralBroadcasts[] = {kBroadcastActionCurrent, kBroadcastActionRenamed, 0};
const UINT kDataSourceBroadcasts[] = {kBroadcastActionCurrent, kBroadcastDataSourceSet, 0};

// Two kinds share the text "ODBC", so this text cannot be used to tell kinds apart. An unknown
// kind gives an empty string, which leaves the type line blank.
CString KindDisplayName(DWORD kind) {
    switch (kind) {
        case kSourceODBC:
        case kSourceBrantwoodSQL:
            return "ODBC";
        case kSourceOracle:
            return "Oracle";
        case kSourceJDBC:
            return "JDBC";
        default:
            return CString();
    }
}

}  // namespace

// --- CPropertyActionPageBase -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyActionPageBase, CPropertyDlgPage)

CPropertyActionPageBase::CPropertyActionPageBase(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyDlgPage(nIDTemplate, nIDCaption) {}

// Drops the action of an earlier window of this page. It comes before the base call, since
// clearing afterwards would lose an action set during that call.
BOOL CPropertyActionPageBase::OnInitDialog() {
    actionItem = nullptr;
    return CPropertyDlgPage::OnInitDialog();
}

// Sends the held action's pointer to the listeners; with no broadcaster the edit still stands, but
// nobody is told. Callers check actionItem first, so the pointer sent is not null.
void CPropertyActionPageBase::NotifyActionChanged() {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastActionPropertiesChanged,
                              reinterpret_cast<LPARAM>(actionItem), FALSE);
}

// Reloads the page from the actions window's current action. Without such a window the page stays
// as it is.
void CPropertyActionPageBase::RefreshItems(CProjectItemList& scratch) {
    CActionsWindow* pWindow = dlg::ActionsWindowOfSource(GetSelectionSource());
    if (pWindow == nullptr)
        return;
    // The collected items live only until DeleteItems, so an override of SetItems may keep the
    // CActionItem pointer found in an item but never the item or the list.
    dlg::CollectCurrentAction(*pWindow, scratch);
    SetItems(&scratch);
    dlg::DeleteItems(scratch);
}

// Looks at the list's head alone; a null or empty list, or a head of another kind, counts as no
// action. pIsAction is written in either case, but pClassFile only when there is an action, so
// callers must initialise it. The result can be null although *pIsAction is TRUE, when the item
// carries no CActionItem.
CActionItem* CPropertyActionPageBase::FirstAction(CProjectItemList* pItems, BOOL* pClassFile,
                                                  BOOL* pIsAction) {
    const auto* pAction = pItems != nullptr && !pItems->IsEmpty()
                              ? dynamic_cast<const CProjectItemAction*>(pItems->GetHead())
                              : nullptr;
    if (pIsAction != nullptr)
        *pIsAction = pAction != nullptr;
    if (pAction == nullptr)
        return nullptr;
    if (pClassFile != nullptr)
        *pClassFile = pAction->m_bClassMethod;
    return pAction->m_pActionItem;
}

// Null has two causes, no action held or an action whose specification is not a source
// specification, so callers must test the result even when actionItem is set.
TSourceSpecification* CPropertyActionPageBase::SourceSpecification() const {
    return actionItem != nullptr
               ? dynamic_cast<TSourceSpecification*>(actionItem->GetSpecification())
               : nullptr;
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyActionGeneralPage, CPropertyActionPageBase)

BEGIN_MESSAGE_MAP(CPropertyActionGeneralPage, CPropertyActionPageBase)
ON_BN_CLICKED(CPropertyActionGeneralPage::IDC_PUSH, &CPropertyActionGeneralPage::OnPushClicked)
ON_EN_CHANGE(CPropertyActionGeneralPage::IDC_COMMENTS,
             &CPropertyActionGeneralPage::OnCommentsChanged)
END_MESSAGE_MAP()

CPropertyActionGeneralPage::CPropertyActionGeneralPage() : CPropertyActionPageBase(kTemplate, 0) {
    // The base constructor has already received the template id, but the dialog behind that id is
    // registered here, which is early enough because the window is created later. The template is
    // passed by address and has static lifetime.
    res::RegisterDialogOnce(kTemplate, &kGeneral);
}

BOOL CPropertyActionGeneralPage::OnInitDialog() {
    // EM_LIMITTEXT restricts what the user types, not text set by the program, which is why
    // SetItems hands the same kCommentLimit to ShowText.
    if (CWnd* pEdit = GetDlgItem(IDC_COMMENTS))
        pEdit->SendMessage(EM_LIMITTEXT, kCommentLimit, 0);
    CPropertyActionPageBase::OnInitDialog();
    RegisterBroadcasts(kGeneralBroadcasts);
    return TRUE;
}

// The values start out empty and are filled as far as the action and its specification exist. A
// list without an action therefore blanks the page, and an action without a specification still
// shows its name and type.
BOOL CPropertyActionGeneralPage::SetItems(CProjectItemList* pItems) {
    CString name;
    CString type;
    CString comments;
    BOOL push = FALSE;
    BOOL classFile = FALSE;
    BOOL isAction = FALSE;
    CActionItem* pItem = FirstAction(pItems, &classFile, &isAction);
    // A list without an action forgets the one shown: what the emptied controls show next must
    // not be written into it.
    actionItem = pItem;
    if (pItem != nullptr) {
        name = pItem->GetName();
        pItem->GetTypeName(type);
        if (TQuerySpecification* pSpec = pItem->GetSpecification()) {
            CText text;
            pSpec->GetComments(text);
            comments = dlg::TextOf(text);
            push = pSpec->GetPushResults() ? TRUE : FALSE;
        }
    }
    // A list without an action keeps the earlier flag, since FirstAction did not report one.
    if (isAction)
        inClassFile = classFile;
    // The page can be given items before it has a window; the action is then remembered, but
    // nothing is drawn.
    if (GetSafeHwnd() != nullptr) {
        // Until this guard goes out of scope, OnPushClicked and OnCommentsChanged return at once,
        // so the values shown below are not written back or broadcast as edits.
        const Loading loading(this);
        ShowText(IDC_NAME, name, 0);
        ShowText(IDC_TYPE, type, 0);
        ShowText(IDC_COMMENTS, comments, kCommentLimit);
        CheckDlgButton(IDC_PUSH, push ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateControlStates();
    return TRUE;
}

void CPropertyActionGeneralPage::UpdateControlStates() {
    CZeltaActionDocument* pDocument = nullptr;
    if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
        pDocument = pApp->GetActiveActionDocument();
    // The permission comes from the active action document, not from the action shown. The box
    // needs all three conditions: with an editable page and a document that can push, an action
    // from a class file still leaves it disabled.
    const BOOL canPush = pDocument != nullptr && pDocument->CanPushResults();
    EnableControl(IDC_PUSH, editable && canPush && !inClassFile);
    EnableControl(IDC_COMMENTS, editable);
}

void CPropertyActionGeneralPage::OnPushClicked() {
    if (IsLoading() || actionItem == nullptr)
        return;
    if (TQuerySpecification* pSpec = actionItem->GetSpecification()) {
        pSpec->SetPushResults(IsDlgButtonChecked(IDC_PUSH) == BST_CHECKED);
        NotifyActionChanged();
    }
}

// Runs for each change of the text, so every keystroke stores the whole comment again and sends a
// broadcast.
void CPropertyActionGeneralPage::OnCommentsChanged() {
    if (IsLoading() || actionItem == nullptr)
        return;
    if (TQuerySpecification* pSpec = actionItem->GetSpecification()) {
        pSpec->SetComments(CText(ControlText(IDC_COMMENTS)));
        NotifyActionChanged();
    }
}

LRESULT CPropertyActionGeneralPage::OnBroadcast(UINT code, LPARAM data) {
    if (code == kBroadcastActionCurrent) {
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    } else if (code == kBroadcastActionRenamed && data != 0) {
        // A rename carries a bare CActionItem pointer instead of a list, so it is wrapped in a
        // one-entry list to go through SetItems. Both item and list are on the stack, which is
        // enough because SetItems keeps just the action pointer.
        CProjectItemAction item(nullptr, 0x8);
        item.m_pActionItem = reinterpret_cast<CActionItem*>(data);
        CProjectItemList items;
        items.AddTail(&item);
        SetItems(&items);
    }
    return 0;
}

// A property that this page does not show is passed to the sheet's third page, index 2, so at
// least 3 pages are needed; with 2 the call does nothing. The routes of the two pages must agree,
// because pages that each sent the same property to the other would call one another without end.
void CPropertyActionGeneralPage::ShowMatch(const CActionMatch* pMatch) {
    if (pMatch == nullptr)
        return;
    const dlg::MatchTarget target =
        dlg::RouteMatch(dlg::kPageActionGeneral, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kHere) {
        ActivateSelf();
        SelectRange(target.control, pMatch->GetStart(), pMatch->GetLength());
        return;
    }
    CPropertySheet* pSheet = GetSheet();
    if (pSheet != nullptr && pSheet->GetPageCount() >= 3) {
        pSheet->SetActivePage(2);
        if (auto* pPage = dynamic_cast<CPropertyDlgPage*>(pSheet->GetPage(2)))
            pPage->ShowMatch(pMatch);
    }
}

// Replaces the current selection and does not use the match's start and length, so the match must
// have been selected by ShowMatch beforehand. pWhole is only handed on, for a page that has to set
// a field's whole text. FALSE means that nothing was replaced.
BOOL CPropertyActionGeneralPage::ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                                              const CString* pReplacement) {
    if (pMatch == nullptr || pReplacement == nullptr)
        return FALSE;
    const dlg::MatchTarget target =
        dlg::RouteMatch(dlg::kPageActionGeneral, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kHere) {
        ActivateSelf();
        ReplaceSelection(target.control, *pReplacement);
        return TRUE;
    }
    CPropertySheet* pSheet = GetSheet();
    if (pSheet == nullptr || pSheet->GetPageCount() < 3)
        return FALSE;
    pSheet->SetActivePage(2);
    auto* pPage = dynamic_cast<CPropertyDlgPage*>(pSheet->GetPage(2));
    return pPage != nullptr ? pPage->ReplaceMatch(pMatch, pWhole, pReplacement) : FALSE;
}

// --- Development DS ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyActionDevelopmentPage, CPropertyActionPageBase)

CPropertyActionDevelopmentPage::CPropertyActionDevelopmentPage()
    : CPropertyActionPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDevelopment);
}

BOOL CPropertyActionDevelopmentPage::OnInitDialog() {
    CPropertyActionPageBase::OnInitDialog();
    RegisterBroadcasts(kDataSourceBroadcasts);
    return TRUE;
}

// Sets the four lines together, so that no line of an earlier data source stays beside the new
// ones.
void CPropertyActionDevelopmentPage::ShowTexts(const CString& name, const CString& type,
                                               const CString& host, const CString& user) {
    ShowText(IDC_NAME, name, 0);
    ShowText(IDC_TYPE, type, 0);
    ShowText(IDC_HOST, host, 0);
    ShowText(IDC_USER, user, 0);
}

BOOL CPropertyActionDevelopmentPage::SetItems(CProjectItemList* pItems) {
    BOOL isAction = FALSE;
    CActionItem* pItem = FirstAction(pItems, nullptr, &isAction);
    if (isAction) {
        actionItem = pItem;
        LoadDevelopment();
    } else {
        ShowTexts(CString(), CString(), CString(), CString());
    }
    return TRUE;
}

// Reads the held action's specification afresh each time, so it serves both a new selection and a
// changed data source. A specification that yields no definition blanks the lines.
void CPropertyActionDevelopmentPage::LoadDevelopment() {
    if (actionItem == nullptr)
        return;
    TSourceSpecification* pSource = SourceSpecification();
    std::unique_ptr<CDSPref> pDefinition(
        pSource != nullptr ? CDSPref::FromSourceSpecification(pSource) : nullptr);
    if (pDefinition == nullptr) {
        ShowTexts(CString(), CString(), CString(), CString());
        return;
    }
    CString host = pDefinition->m_strHost;
    // For kSourceODBC the host line shows the driver's description, looked up by the source's
    // name. The stored host is emptied first, so without a workspace window the line is blank
    // instead of showing that host. kSourceBrantwoodSQL also reads "ODBC" as its type but keeps
    // its stored host.
    if (pDefinition->m_dwKind == kSourceODBC) {
        host.Empty();
        corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices();
        if (corvane::shell::CWorkspaceWindowBase* pWorkspace =
                pFrame != nullptr ? pFrame->GetWorkspaceWindow() : nullptr)
            host = pWorkspace->GetDataSourceDriverDescription(pDefinition->m_strName);
    }
    ShowTexts(pDefinition->m_strName, KindDisplayName(pDefinition->m_dwKind), host,
              pDefinition->m_strUID);
}

// The data source broadcast's parameter is not used; the action already held is read again.
LRESULT CPropertyActionDevelopmentPage::OnBroadcast(UINT code, LPARAM data) {
    if (code == kBroadcastActionCurrent)
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    else if (code == kBroadcastDataSourceSet)
        LoadDevelopment();
    return 0;
}

// --- Deployment DS -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyActionDeploymentPage, CPropertyActionPageBase)

BEGIN_MESSAGE_MAP(CPropertyActionDeploymentPage, CPropertyActionPageBase)
ON_BN_CLICKED(CPropertyActionDeploymentPage::IDC_SAME,
              &CPropertyActionDeploymentPage::OnSameClicked)
ON_CBN_EDITCHANGE(CPropertyActionDeploymentPage::IDC_TYPE,
                  &CPropertyActionDeploymentPage::OnTypeEdited)
ON_CBN_SELCHANGE(CPropertyActionDeploymentPage::IDC_TYPE,
                 &CPropertyActionDeploymentPage::OnTypeSelected)
ON_CONTROL_RANGE(EN_CHANGE, CPropertyActionDeploymentPage::IDC_DATABASE,
                 CPropertyActionDeploymentPage::IDC_PASSWORD,
                 &CPropertyActionDeploymentPage::OnFieldChanged)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CPropertyActionDeploymentPage::OnEditQuery)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyActionDeploymentPage::CPropertyActionDeploymentPage()
    : CPropertyActionPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDeployment);
}

BOOL CPropertyActionDeploymentPage::OnInitDialog() {
    dataSourceUndefined = FALSE;
    // The controls are attached before the base call, because FillTypeList returns without doing
    // anything as long as m_type has no window.
    m_type.SubclassDlgItem(IDC_TYPE, this);
    m_type.Initialize();
    m_type.LimitText(kFieldLimit);
    const UINT ids[] = {IDC_NAME, IDC_DATABASE, IDC_USER, IDC_PASSWORD};
    // m_fields follows the order of ids. A field that cannot be attached is passed over and the
    // others are still set up.
    for (size_t i = 0; i < std::size(ids); ++i) {
        if (m_fields[i].SubclassDlgItem(ids[i], this)) {
            m_fields[i].Initialize();
            m_fields[i].LimitText(kFieldLimit);
        }
    }
    CPropertyActionPageBase::OnInitDialog();
    RegisterBroadcasts(kDataSourceBroadcasts);
    return TRUE;
}

LRESULT CPropertyActionDeploymentPage::OnEditQuery(WPARAM, LPARAM) {
    return TRUE;
}

// WM_DESTROY reaches a window before its children, so the combo box still exists here. Destroying
// it detaches m_type, and OnInitDialog can then attach it to the next window's control.
void CPropertyActionDeploymentPage::OnDestroy() {
    // The combo box set up anew with the page's next window.
    if (m_type.GetSafeHwnd() != nullptr)
        m_type.DestroyWindow();
    CPropertyActionPageBase::OnDestroy();
}

// Rebuilds the list from the known types and selects the current one. A type outside that list is
// added for this filling only; the next ResetContent removes it again.
void CPropertyActionDeploymentPage::FillTypeList(const CString& current) {
    if (m_type.GetSafeHwnd() == nullptr)
        return;
    const Loading loading(this);
    m_type.ResetContent();
    for (const char* type : dlg::DeploymentTypes())
        m_type.AddString(type);
    if (current.IsEmpty()) {
        m_type.SetWindowText("");
        return;
    }
    // The search reads the entries back from the box because sorting may have moved them away from
    // their order in DeploymentTypes. The comparison is exact, so a type that differs in case
    // alone is added as a further entry.
    int found = -1;
    for (int i = 0; i < m_type.GetCount() && found < 0; ++i) {
        CString entry;
        m_type.GetLBText(i, entry);
        if (entry == current)
            found = i;
    }
    // AddString returns the sorted position, which need not be the last: adding "B" to a list of
    // "A" and "C" gives 1, and that entry is selected.
    if (found < 0)
        found = m_type.AddString(current);
    m_type.SetCurSel(found);
}

BOOL CPropertyActionDeploymentPage::SetItems(CProjectItemList* pItems) {
    BOOL isAction = FALSE;
    CActionItem* pItem = FirstAction(pItems, nullptr, &isAction);
    if (isAction) {
        actionItem = pItem;
        LoadDeployment();
    } else {
        const Loading loading(this);
        FillTypeList(CString());
        for (UINT id : {IDC_USER, IDC_PASSWORD, IDC_NAME, IDC_DATABASE})
            ShowText(id, CString(), kFieldLimit);
        CheckDlgButton(IDC_SAME, BST_UNCHECKED);
    }
    UpdateControlStates();
    return TRUE;
}

void CPropertyActionDeploymentPage::LoadDeployment() {
    if (actionItem == nullptr)
        return;
    // Guards nest here, since FillTypeList opens its own inside this one. Loading must still be in
    // force when the inner guard ends, because the text fields are filled after it.
    const Loading loading(this);
    BOOL same = FALSE;
    CString user;
    CString password;
    CString type;
    CString database;
    CString name;
    dataSourceUndefined = FALSE;
    TSourceSpecification* pSource = SourceSpecification();
    if (std::unique_ptr<CDSPref> pDefinition(
            pSource != nullptr ? CDSPref::FromSourceSpecification(pSource) : nullptr);
        pDefinition != nullptr) {
        // Kept in a member because UpdateControlStates needs it later, when the definition is
        // gone.
        dataSourceUndefined = pDefinition->IsUndefined();
        same = pDefinition->m_bSameAsDevelopment;
        user = pDefinition->m_strSrvUID;
        password = pDefinition->m_strSrvPWD;
        type = pDefinition->m_strDeployType;
        database = pDefinition->m_strDeployDatabase;
        name = pDefinition->m_strDeployName;
    }
    FillTypeList(type);
    ShowText(IDC_USER, user, kFieldLimit);
    ShowText(IDC_PASSWORD, password, kFieldLimit);
    ShowText(IDC_NAME, name, kFieldLimit);
    ShowText(IDC_DATABASE, database, kFieldLimit);
    if (GetSafeHwnd() != nullptr)
        CheckDlgButton(IDC_SAME, same ? BST_CHECKED : BST_UNCHECKED);
    // Comes after the check box and the type are set, as it reads both. It is needed here as well
    // as in SetItems because the data source broadcast calls this method directly.
    UpdateControlStates();
}

CString CPropertyActionDeploymentPage::CurrentType() const {
    CString type;
    if (m_type.GetSafeHwnd() == nullptr)
        return type;
    // What the user typed counts over an entry chosen before.
    m_type.GetWindowText(type);
    const int selected = m_type.GetCurSel();
    if (type.IsEmpty() && selected >= 0)
        m_type.GetLBText(selected, type);
    return type;
}

// While the data source is undefined or the page is not editable, everything is disabled, the
// check box included. With "Same as development" ticked, only the box stays enabled, so that it
// can be unticked.
void CPropertyActionDeploymentPage::UpdateControlStates() {
    if (GetSafeHwnd() == nullptr)
        return;
    const BOOL enabled = editable && !dataSourceUndefined;
    const BOOL same = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    EnableControl(IDC_SAME, enabled);
    for (UINT id : {IDC_USER, IDC_PASSWORD, IDC_TYPE, IDC_DATABASE, IDC_NAME})
        EnableControl(id, enabled && !same);
    // A second pass for one field: the loop has just enabled Database with the others, and a type
    // that names no database disables it again.
    if (enabled && !same)
        EnableControl(IDC_DATABASE, dlg::DeploymentNamesDatabase(CurrentType()));
}

// Reads the whole definition, changes its deployment part and writes it all back, so the values
// that this page does not show are carried over. A specification that yields no definition is left
// untouched.
void CPropertyActionDeploymentPage::SaveDeployment() {
    if (IsLoading() || actionItem == nullptr)
        return;
    TSourceSpecification* pSource = SourceSpecification();
    std::unique_ptr<CDSPref> pDefinition(
        pSource != nullptr ? CDSPref::FromSourceSpecification(pSource) : nullptr);
    if (pDefinition == nullptr)
        return;
    const BOOL same = IsDlgButtonChecked(IDC_SAME) == BST_CHECKED;
    pDefinition->m_bSameAsDevelopment = same;
    // With the box ticked only the flag changes; the separate deployment values stay in the
    // definition as they were.
    if (!same) {
        pDefinition->m_strSrvUID = ControlText(IDC_USER);
        pDefinition->m_strSrvPWD = ControlText(IDC_PASSWORD);
        pDefinition->m_strDeployName = ControlText(IDC_NAME);
        pDefinition->m_strDeployType = CurrentType();
        pDefinition->m_strDeployDatabase = ControlText(IDC_DATABASE);
    }
    CDSPref::ToSourceSpecification(pDefinition.get(), pSource);
}

// The edit is stored even when notifyChanges is off; that flag holds back just the broadcast.
void CPropertyActionDeploymentPage::OnSameClicked() {
    if (IsLoading())
        return;
    SaveDeployment();
    UpdateControlStates();
    if (notifyChanges && actionItem != nullptr)
        NotifyActionChanged();
}

// Also called by ReplaceMatch, so a replaced type is stored, announced and reflected in the
// enabled fields like a typed one. The text is read before the broadcast, so whatever a listener
// does to the box cannot alter what is set afterwards.
void CPropertyActionDeploymentPage::OnTypeEdited() {
    if (IsLoading())
        return;
    CString text;
    m_type.GetWindowText(text);
    SaveDeployment();
    if (notifyChanges && actionItem != nullptr)
        NotifyActionChanged();
    if (TSourceSpecification* pSource = SourceSpecification()) {
        pSource->SetDeploymentKindName(CText(text));
        UpdateControlStates();
    }
}

void CPropertyActionDeploymentPage::OnTypeSelected() {
    if (IsLoading())
        return;
    SaveDeployment();
    if (notifyChanges && actionItem != nullptr)
        NotifyActionChanged();
    if (actionItem != nullptr) {
        if (TSourceSpecification* pSource = SourceSpecification()) {
            CString entry;
            // The entry is read by its index because, while CBN_SELCHANGE is handled, the edit
            // field can still hold the earlier text. It has to be set after SaveDeployment, which
            // takes its type from CurrentType and so could put that earlier text back.
            if (const int selected = m_type.GetCurSel(); selected >= 0)
                m_type.GetLBText(selected, entry);
            pSource->SetDeploymentKindName(CText(entry));
        }
        UpdateControlStates();
    }
}

// Shared by the text fields. The edit goes in twice: SaveDeployment stores all fields through the
// definition, then the changed field alone is set on the specification.
void CPropertyActionDeploymentPage::OnFieldChanged(UINT nID) {
    if (IsLoading())
        return;
    SaveDeployment();
    if (notifyChanges && actionItem != nullptr)
        NotifyActionChanged();
    TSourceSpecification* pSource = SourceSpecification();
    if (pSource == nullptr)
        return;
    const CText text(ControlText(nID));
    // The specification uses other names than the page: typing "srv1" under Name stores it as
    // m_strDeployName and then passes it to SetDeploymentHost, while Database goes to
    // SetDeploymentDBMS.
    switch (nID) {
        case IDC_PASSWORD:
            pSource->SetPassword(text);
            break;
        case IDC_NAME:
            pSource->SetDeploymentHost(text);
            break;
        case IDC_DATABASE:
            pSource->SetDeploymentDBMS(text);
            break;
        case IDC_USER:
            pSource->SetUserName(text);
            break;
        default:
            break;
    }
}

LRESULT CPropertyActionDeploymentPage::OnBroadcast(UINT code, LPARAM data) {
    if (code == kBroadcastActionCurrent)
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    else if (code == kBroadcastDataSourceSet)
        LoadDeployment();
    return 0;
}

// Brings this page forward before routing; a property that belongs to the first page then switches
// the sheet to index 0, and that page shows the match.
void CPropertyActionDeploymentPage::ShowMatch(const CActionMatch* pMatch) {
    if (pMatch == nullptr)
        return;
    ActivateSelf();
    const dlg::MatchTarget target =
        dlg::RouteMatch(dlg::kPageActionDeployment, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kFirstPage) {
        CPropertySheet* pSheet = GetSheet();
        if (pSheet != nullptr && pSheet->GetPageCount() > 0) {
            pSheet->SetActivePage(0);
            if (auto* pPage = dynamic_cast<CPropertyDlgPage*>(pSheet->GetPage(0)))
                pPage->ShowMatch(pMatch);
        }
        return;
    }
    // A start of -1 removes a selection, so the highlight of an earlier match in another field
    // does not remain beside the new one.
    for (UINT id : {IDC_NAME, IDC_DATABASE, IDC_USER})
        if (CWnd* pEdit = GetDlgItem(id))
            pEdit->SendMessage(EM_SETSEL, WPARAM(-1), 0);
    if (m_type.GetSafeHwnd() != nullptr)
        m_type.SetEditSel(-1, 0);
    // The last argument is true for the type box alone, the one combo box among the fields, since
    // a combo box does not take an edit control's selection messages.
    if (target.route == dlg::MatchRoute::kHere)
        SelectRange(target.control, pMatch->GetStart(), pMatch->GetLength(),
                    target.control == IDC_TYPE);
}

// Unlike ShowMatch, this does not pass a first-page property on; it returns FALSE and changes
// nothing. For the text fields it replaces the current selection, so ShowMatch has to come first.
BOOL CPropertyActionDeploymentPage::ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                                                 const CString* pReplacement) {
    if (pMatch == nullptr || pReplacement == nullptr)
        return FALSE;
    ActivateSelf();
    const dlg::MatchTarget target =
        dlg::RouteMatch(dlg::kPageActionDeployment, pMatch->GetPropertyId());
    if (target.route != dlg::MatchRoute::kHere)
        return FALSE;
    if (target.control == IDC_TYPE) {
        // A drop-down list has no selection to replace: it takes the new whole text.
        if (pWhole != nullptr && m_type.GetSafeHwnd() != nullptr) {
            m_type.SetWindowText(*pWhole);
            OnTypeEdited();
        }
        return TRUE;
    }
    ReplaceSelection(target.control, *pReplacement);
    return TRUE;
}
