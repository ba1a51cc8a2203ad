/*
 * Shows one row of an assignment editor's grid on two property pages, General and Cookie, and
 * writes edits straight back to that row. SetItems copies the row into the page's fields and the
 * controls; a change handler reads the controls back and passes one field to the shared
 * WriteField, which updates the grid or its record and announces the change. Two guards keep this
 * from looping: handlers do nothing while IsLoading() holds, and OnBroadcast ignores announcements
 * while the writing mark is set. WriteField needs the action and row number that SetItems stored,
 * so nothing is written before a row has been accepted.
 */
#include "studio/dialogs/assign_pages.h"

#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/selection_items.h"
#include "studio/editors/action_item.h"
#include "studio/editors/assign_editor.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/core/project_item.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

// With BS_AUTORADIOBUTTON, Windows clears the other radio buttons of the same group on a click, so
// the handlers only have to read which one is checked.
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
using General = CAssignGeneralPropertyPage;
using Cookie = CAssignCookiePropertyPage;

// The value edit takes Enter as a line break (ES_WANTRETURN) and keeps its selection visible
// without the focus (ES_NOHIDESEL). The scope list is CBS_DROPDOWNLIST, so a user can pick an
// entry but not type one; its height of 100 includes the dropped list.
const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", General::IDC_NAME_LABEL, "&Name:", 7, 9, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", General::IDC_NAME, "", 50, 7, 170, 12, dlg::kLineStyle, 0},
    {"STATIC", General::IDC_VALUE_LABEL, "&Value:", 7, 25, 40, 8, dlg::kLabelStyle, 0},
    {"EDIT", General::IDC_VALUE, "", 50, 23, 170, 50,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
         ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
     0},
    {"STATIC", General::IDC_SCOPE_LABEL, "&Scope:", 7, 82, 40, 8, dlg::kLabelStyle, 0},
    {"COMBOBOX", General::IDC_SCOPE, "", 50, 80, 100, 100,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
};
const res::DialogTemplate kGeneral = {0, 0,         227,     106, dlg::kPageStyle,
                                      0, "General", nullptr, 0,   kGeneralItems};

// The order of the entries matters. A radio group runs from a button with WS_GROUP to the next
// control with that style, so "After" and "Now" must follow "When user quits browser" before the
// path group begins. WS_GROUP on the check box ends the domain group.
const res::DialogItemTemplate kCookieItems[] = {
    {"BUTTON", Cookie::IDC_EXPIRY_GROUP, "Expiry", 7, 3, 213, 44, kGroup, 0},
    {"BUTTON", Cookie::IDC_AT_BROWSER_END, "&When user quits browser", 14, 13, 120, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", Cookie::IDC_AFTER, "&After", 14, 24, 40, 10, kRadio, 0},
    {"EDIT", Cookie::IDC_NUMBER, "", 56, 23, 40, 12, dlg::kLineStyle | ES_NUMBER, 0},
    {"COMBOBOX", Cookie::IDC_UNIT, "", 100, 23, 60, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", Cookie::IDC_NOW, "&Now", 14, 35, 40, 10, kRadio, 0},
    {"BUTTON", Cookie::IDC_PATH_GROUP, "Path", 7, 49, 105, 40, kGroup, 0},
    {"BUTTON", Cookie::IDC_SERVER_ROOT, "&Server root (/)", 14, 59, 90, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", Cookie::IDC_OTHER_PATH, "&Other:", 14, 71, 35, 10, kRadio, 0},
    {"EDIT", Cookie::IDC_PATH, "", 50, 70, 58, 12, dlg::kLineStyle, 0},
    {"BUTTON", Cookie::IDC_DOMAIN_GROUP, "Domain", 115, 49, 105, 40, kGroup, 0},
    {"BUTTON", Cookie::IDC_CURRENT_SERVER, "&Current server", 122, 59, 90, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", Cookie::IDC_OTHER_DOMAIN, "O&ther:", 122, 71, 35, 10, kRadio, 0},
    {"EDIT", Cookie::IDC_DOMAIN, "", 158, 70, 58, 12, dlg::kLineStyle, 0},
    {"BUTTON", Cookie::IDC_SECURE, "&Require secure connection for client send", 7, 93, 200, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0},
};
const res::DialogTemplate kCookie = {0, 0,        227,     106, dlg::kPageStyle,
                                     0, "Cookie", nullptr, 0,   kCookieItems};

const UINT kAssignBroadcasts[] = {kBroadcastActionCurrent, 0};
// The position is the unit's value: expiryUnit goes into SetCurSel and comes back from GetCurSel,
// so 0 is minutes and 3 is years. Reordering the texts would change what SplitExpiry and
// ExpiryMinutes are understood to mean by a unit.
const char* const kUnits[] = {"minutes", "hours", "days", "years"};

// Clears the writing mark on every way out of a write.
class WritingScope {
public:
    // Keeps a reference to the caller's flag, which must outlive the scope.
    explicit WritingScope(BOOL& writing) : writing_(writing) { writing_ = TRUE; }
    // Sets the mark to FALSE rather than to its former value, so scopes on the same flag must not
    // be nested: the inner one would end the outer one's protection.
    ~WritingScope() { writing_ = FALSE; }
    // A copy would clear the mark when it is destroyed, while the first scope is still writing.
    WritingScope(const WritingScope&) = delete;
    WritingScope& operator=(const WritingScope&) = delete;

private:
    BOOL& writing_;
};

}  // namespace

// --- CPropertyAssignPageBase -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyAssignPageBase, CPropertyActionPageBase)

CPropertyAssignPageBase::CPropertyAssignPageBase(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyActionPageBase(nIDTemplate, nIDCaption) {}

// Null when the sheet's selection source is not an assignment editor; both callers test for it.
CAssignActionWindow* CPropertyAssignPageBase::SourceEditor() const {
    return dynamic_cast<CAssignActionWindow*>(GetSelectionSource());
}

// The items put into scratch live only until DeleteItems, so SetItems must copy what it needs and
// keep no pointer to a row. Its result is not used: when it refuses the list, the page keeps its
// former contents.
void CPropertyAssignPageBase::RefreshItems(CProjectItemList& scratch) {
    CAssignActionWindow* pEditor = SourceEditor();
    if (pEditor == nullptr || pEditor->GetGrid().GetSafeHwnd() == nullptr)
        return;
    pEditor->GetGrid().AppendSelectedItem(scratch);
    SetItems(&scratch);
    dlg::DeleteItems(scratch);
}

// Forgets the former action and row first, so WriteField does nothing until SetItems has supplied
// new ones. The call goes to CPropertyDlgPage directly, passing over CPropertyActionPageBase, and
// the assignment pages register their own broadcast list.
BOOL CPropertyAssignPageBase::OnInitDialog() {
    actionItem = nullptr;
    assignmentRow = -1;
    CPropertyDlgPage::OnInitDialog();
    RegisterBroadcasts(kAssignBroadcasts);
    return TRUE;
}

LRESULT CPropertyAssignPageBase::OnBroadcast(UINT code, LPARAM data) {
    // SetItems is virtual, so the list reaches the derived page. During a write the announcement
    // is dropped, because a reload then would replace page fields that are still waiting to be
    // written.
    if (code == kBroadcastActionCurrent && !writing)
        SetItems(reinterpret_cast<CProjectItemList*>(data));
    return 0;
}

// Returns the single assignment row in the list, or null for a null list, an empty or multiple
// selection, another kind of item or an unsuitable form. The Cookie page accepts form B only; the
// General page accepts form A and form B.
CProjectItemAction* CPropertyAssignPageBase::AssignmentOf(CProjectItemList* pItems,
                                                          BOOL bCookieOnly) {
    if (pItems == nullptr || pItems->GetCount() != 1)
        return nullptr;
    auto* pRow = dynamic_cast<CProjectItemAction*>(pItems->GetHead());
    if (pRow == nullptr)
        return nullptr;
    if (bCookieOnly ? !pRow->IsFormB() : !(pRow->IsFormA() || pRow->IsFormB()))
        return nullptr;
    return pRow;
}

// Writes one field of the current row and announces it. Text fields use text and ignore flag;
// kSecure does the reverse. A missing row, action, editor or record makes the call do nothing,
// without telling the caller.
void CPropertyAssignPageBase::WriteField(int field, const CString& text, BOOL flag) {
    if (actionItem == nullptr || assignmentRow == -1)
        return;
    // The editor is asked first: while a closing file takes its windows down, a page losing the
    // focus must not reach an action that is already gone.
    CAssignActionWindow* pEditor = SourceEditor();
    // The order of the tests matters: actionItem is first compared only as a pointer with the
    // editor's own action, and is dereferenced only once they are equal. A pointer left from an
    // action that is gone thus fails the comparison before it is used.
    if (pEditor == nullptr || pEditor->GetGrid().GetSafeHwnd() == nullptr ||
        pEditor->GetActionItem() != actionItem || actionItem->GetSpecification() == nullptr)
        return;
    CAssignGridListCtrl& grid = pEditor->GetGrid();
    CAssignGridListCtrl::CAssignItem* pRecord = grid.RecordAt(assignmentRow);
    if (pRecord == nullptr)
        return;
    {
        WritingScope scope(writing);
        switch (field) {
            case kName:
                // Grid columns run scope 0, name 1, value 2, which is not the order of the
                // controls on the page.
                grid.SetCellText(assignmentRow, 1, text);
                break;
            case kValue:
                grid.SetCellText(assignmentRow, 2, text);
                break;
            case kScope:
                // The cell is still written under the mark, but NotifyActionChanged below runs
                // with it cleared, so OnBroadcast can load the row again. The scope object clears
                // the mark once more at the end, which changes nothing.
                grid.SetCellText(assignmentRow, 0, text);
                // The editor's next announcement of the row may change the page set.
                writing = FALSE;
                break;
            case kExpiry:
                // The cookie fields go directly into the record instead of through SetCellText.
                pRecord->m_strCookieExpiry = text;
                break;
            case kPath: {
                // The old text has to be examined before it is overwritten. Going from empty to
                // empty returns without an announcement, so merely tabbing through an empty edit
                // does not mark the document modified. From "/shop" to empty is a real change and
                // is announced.
                const bool bothEmpty = pRecord->m_strCookiePath.IsEmpty() && text.IsEmpty();
                pRecord->m_strCookiePath = text;
                if (bothEmpty)
                    return;
                break;
            }
            case kDomain: {
                const bool bothEmpty = pRecord->m_strCookieDomain.IsEmpty() && text.IsEmpty();
                pRecord->m_strCookieDomain = text;
                if (bothEmpty)
                    return;
                break;
            }
            case kSecure:
                pRecord->m_bCookieSecure = flag != 0 ? 1 : 0;
                break;
            default:
                return;
        }
        NotifyActionChanged();
    }
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CAssignGeneralPropertyPage, CPropertyAssignPageBase)

BEGIN_MESSAGE_MAP(CAssignGeneralPropertyPage, CPropertyAssignPageBase)
ON_EN_CHANGE(CAssignGeneralPropertyPage::IDC_NAME, &CAssignGeneralPropertyPage::OnNameChanged)
ON_EN_CHANGE(CAssignGeneralPropertyPage::IDC_VALUE, &CAssignGeneralPropertyPage::OnValueChanged)
ON_CBN_SELCHANGE(CAssignGeneralPropertyPage::IDC_SCOPE,
                 &CAssignGeneralPropertyPage::OnScopeSelected)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAssignGeneralPropertyPage::CAssignGeneralPropertyPage() : CPropertyAssignPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kGeneral);
}

// The combo box must be subclassed before FillScopes, which does nothing without its window.
// Fields that SetItems received before the window existed are shown at the end, under the Loading
// guard, so that filling the edits is not taken for typing.
BOOL CAssignGeneralPropertyPage::OnInitDialog() {
    m_scope.SubclassDlgItem(IDC_SCOPE, this);
    FillScopes(m_bClassFileScopes ? dlg::ScopeList(true) : dlg::ScopeList(false));
    if (CWnd* pEdit = GetDlgItem(IDC_NAME))
        pEdit->SendMessage(EM_LIMITTEXT, kNameLimit, 0);
    CPropertyAssignPageBase::OnInitDialog();
    {
        const Loading loading(this);
        ShowText(IDC_NAME, name, kNameLimit);
        ShowText(IDC_VALUE, value, 0);
        SelectScopeText();
    }
    return TRUE;
}

// WM_DESTROY reaches the page before its child windows are destroyed, so the combo box can still
// be detached here. From then on m_scope has no window, and FillScopes and SelectScopeText return
// at once.
void CAssignGeneralPropertyPage::OnDestroy() {
    if (m_scope.GetSafeHwnd() != nullptr)
        m_scope.UnsubclassWindow();
    CPropertyAssignPageBase::OnDestroy();
}

// Emptying the list also drops its selection, so a caller must follow this with SelectScopeText.
void CAssignGeneralPropertyPage::FillScopes(const std::vector<CString>& scopes) {
    if (m_scope.GetSafeHwnd() == nullptr)
        return;
    const Loading loading(this);
    m_scope.ResetContent();
    for (const CString& scope : scopes)
        m_scope.AddString(scope);
}

void CAssignGeneralPropertyPage::SelectScopeText() {
    if (scopeText.IsEmpty() || m_scope.GetSafeHwnd() == nullptr || m_scope.GetCount() == 0)
        return;
    const Loading loading(this);
    // Starting after -1 searches the list from its first entry. A scope the list does not hold is
    // added, so the row's own scope can be shown although the user cannot type one.
    int found = m_scope.FindString(-1, scopeText);
    if (found < 0)
        found = m_scope.AddString(scopeText);
    m_scope.SetCurSel(found);
}

// Returns FALSE and changes nothing unless the list holds exactly one assignment row. It also
// works before the window exists: the fields are stored and OnInitDialog shows them later.
BOOL CAssignGeneralPropertyPage::SetItems(CProjectItemList* pItems) {
    CProjectItemAction* pRow = AssignmentOf(pItems, FALSE);
    if (pRow == nullptr)
        return FALSE;
    actionItem = pRow->m_pActionItem;
    CString rowName;
    CString rowValue;
    CString rowScope;
    int row = -1;
    pRow->GetFormA(rowName, rowValue, rowScope, row);
    assignmentRow = row;
    // Name, value and scope are replaced together, and only when the row has a scope; the action
    // and row number above are taken in either case.
    if (!rowScope.IsEmpty()) {
        name = rowName;
        value = rowValue;
        scopeText = rowScope;
        scopeIndex = dlg::ScopeIndex(rowScope);
    }
    // A row from a class method switches the page to the class file scopes; this method does not
    // switch it back. The refill must come before SelectScopeText below, since it clears the
    // selection. Without a window only the flag is kept, and OnInitDialog chooses the list by it.
    if (pRow->m_bClassMethod && !m_bClassFileScopes) {
        m_bClassFileScopes = TRUE;
        FillScopes(dlg::ScopeList(true));
    }
    if (GetSafeHwnd() != nullptr) {
        const Loading loading(this);
        ShowText(IDC_NAME, name, kNameLimit);
        ShowText(IDC_VALUE, value, 0);
        SelectScopeText();
    }
    return TRUE;
}

void CAssignGeneralPropertyPage::UpdateControlStates() {
    for (UINT id :
         {IDC_NAME, IDC_NAME_LABEL, IDC_VALUE, IDC_VALUE_LABEL, IDC_SCOPE, IDC_SCOPE_LABEL})
        EnableControl(id, editable);
    SelectScopeText();
}

// Runs for each change of the text, not just on leaving the edit, so the grid follows the typing.
void CAssignGeneralPropertyPage::OnNameChanged() {
    if (IsLoading())
        return;
    name = ControlText(IDC_NAME);
    WriteField(kName, name, FALSE);
}

void CAssignGeneralPropertyPage::OnValueChanged() {
    if (IsLoading())
        return;
    value = ControlText(IDC_VALUE);
    WriteField(kValue, value, FALSE);
}

// When CBN_SELCHANGE arrives, GetCurSel already gives the new entry. The page's own fields are set
// before the write, because a scope write lets announcements through to SetItems again.
void CAssignGeneralPropertyPage::OnScopeSelected() {
    if (IsLoading())
        return;
    CString text;
    if (const int selected = m_scope.GetCurSel(); selected >= 0)
        m_scope.GetLBText(selected, text);
    scopeText = text;
    scopeIndex = dlg::ScopeIndex(text);
    WriteField(kScope, text, FALSE);
}

// --- Cookie ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CAssignCookiePropertyPage, CPropertyAssignPageBase)

BEGIN_MESSAGE_MAP(CAssignCookiePropertyPage, CPropertyAssignPageBase)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_AT_BROWSER_END, Cookie::IDC_AFTER,
                 &Cookie::OnChoiceClicked)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_NOW, Cookie::IDC_NOW, &Cookie::OnChoiceClicked)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_SERVER_ROOT, Cookie::IDC_SERVER_ROOT,
                 &Cookie::OnChoiceClicked)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_CURRENT_SERVER, Cookie::IDC_CURRENT_SERVER,
                 &Cookie::OnChoiceClicked)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_OTHER_PATH, Cookie::IDC_OTHER_PATH,
                 &Cookie::OnOtherClicked)
ON_CONTROL_RANGE(BN_CLICKED, Cookie::IDC_OTHER_DOMAIN, Cookie::IDC_OTHER_DOMAIN,
                 &Cookie::OnOtherClicked)
ON_EN_CHANGE(Cookie::IDC_NUMBER, &Cookie::OnNumberChanged)
ON_EN_KILLFOCUS(Cookie::IDC_NUMBER, &Cookie::OnNumberLeft)
ON_CBN_SELCHANGE(Cookie::IDC_UNIT, &Cookie::OnUnitSelected)
ON_EN_CHANGE(Cookie::IDC_PATH, &Cookie::OnPathChanged)
ON_EN_KILLFOCUS(Cookie::IDC_PATH, &Cookie::OnPathLeft)
ON_EN_CHANGE(Cookie::IDC_DOMAIN, &Cookie::OnDomainChanged)
ON_EN_KILLFOCUS(Cookie::IDC_DOMAIN, &Cookie::OnDomainChanged)
ON_BN_CLICKED(Cookie::IDC_SECURE, &Cookie::OnSecureClicked)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAssignCookiePropertyPage::CAssignCookiePropertyPage() : CPropertyAssignPageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kCookie);
}

// The units must be in the list before MoveToControls selects one by position. MoveToControls must
// in turn come before ApplyChoices, which begins by reading the controls: the other way round, the
// still unfilled controls would overwrite the fields SetItems had loaded.
BOOL CAssignCookiePropertyPage::OnInitDialog() {
    m_unit.SubclassDlgItem(IDC_UNIT, this);
    {
        const Loading loading(this);
        for (const char* unit : kUnits)
            m_unit.AddString(unit);
    }
    if (CWnd* pEdit = GetDlgItem(IDC_NUMBER))
        pEdit->SendMessage(EM_LIMITTEXT, dlg::kExpiryDigits, 0);
    if (CWnd* pEdit = GetDlgItem(IDC_DOMAIN))
        pEdit->SendMessage(EM_LIMITTEXT, kDomainLimit, 0);
    CPropertyAssignPageBase::OnInitDialog();
    MoveToControls();
    ApplyChoices(FALSE);
    return TRUE;
}

void CAssignCookiePropertyPage::OnDestroy() {
    if (m_unit.GetSafeHwnd() != nullptr)
        m_unit.UnsubclassWindow();
    CPropertyAssignPageBase::OnDestroy();
}

// Splits the stored texts into what the controls show: expiry into a choice, a number and a unit,
// path and domain each into a choice and a text. Choice 0 is the fixed one (server root, current
// server) and 1 is "Other". A row that is not form B is refused with nothing changed.
BOOL CAssignCookiePropertyPage::SetItems(CProjectItemList* pItems) {
    CProjectItemAction* pRow = AssignmentOf(pItems, TRUE);
    if (pRow == nullptr)
        return FALSE;
    CString rowName;
    CString rowValue;
    CString rowScope;
    CString expiry;
    CString path;
    CString domain;
    BYTE rowSecure = 0;
    int row = -1;
    pRow->GetFormB(rowName, rowValue, rowScope, expiry, path, domain, rowSecure, row);
    assignmentRow = row;
    const dlg::Expiry split = dlg::SplitExpiry(expiry);
    expiryChoice = split.choice;
    expiryNumber = split.number;
    expiryUnit = split.unit;
    const dlg::Choice pathShown = dlg::PathChoiceOf(path);
    pathChoice = pathShown.choice;
    pathText = pathShown.text;
    const dlg::Choice domainShown = dlg::DomainChoiceOf(domain);
    domainChoice = domainShown.choice;
    domainText = domainShown.text;
    secure = rowSecure != 0;
    actionItem = pRow->m_pActionItem;
    MoveToControls();
    return TRUE;
}

// Copies the fields to the controls; ReadControls is its counterpart. CheckDlgButton neither
// clears the rest of a radio group nor sends BN_CLICKED, so each button is set explicitly. The
// edits do report changes, hence the guard.
void CAssignCookiePropertyPage::MoveToControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    const Loading loading(this);
    CheckDlgButton(IDC_AT_BROWSER_END, expiryChoice == dlg::kExpiryAtBrowserEnd);
    CheckDlgButton(IDC_AFTER, expiryChoice == dlg::kExpiryAfter);
    CheckDlgButton(IDC_NOW, expiryChoice == dlg::kExpiryNow);
    ShowText(IDC_NUMBER, expiryNumber, dlg::kExpiryDigits);
    m_unit.SetCurSel(expiryUnit);
    CheckDlgButton(IDC_SERVER_ROOT, pathChoice == 0);
    CheckDlgButton(IDC_OTHER_PATH, pathChoice == 1);
    ShowText(IDC_PATH, pathText, 0);
    CheckDlgButton(IDC_CURRENT_SERVER, domainChoice == 0);
    CheckDlgButton(IDC_OTHER_DOMAIN, domainChoice == 1);
    ShowText(IDC_DOMAIN, domainText, kDomainLimit);
    CheckDlgButton(IDC_SECURE, secure ? BST_CHECKED : BST_UNCHECKED);
}

// Copies all the controls back to the fields, not just the one that changed. If no button of a
// group is checked, the former choice stays.
void CAssignCookiePropertyPage::ReadControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    if (IsDlgButtonChecked(IDC_AT_BROWSER_END) == BST_CHECKED)
        expiryChoice = dlg::kExpiryAtBrowserEnd;
    else if (IsDlgButtonChecked(IDC_AFTER) == BST_CHECKED)
        expiryChoice = dlg::kExpiryAfter;
    else if (IsDlgButtonChecked(IDC_NOW) == BST_CHECKED)
        expiryChoice = dlg::kExpiryNow;
    expiryNumber = ControlText(IDC_NUMBER);
    expiryUnit = m_unit.GetSafeHwnd() != nullptr ? m_unit.GetCurSel() : 0;
    if (IsDlgButtonChecked(IDC_SERVER_ROOT) == BST_CHECKED)
        pathChoice = 0;
    else if (IsDlgButtonChecked(IDC_OTHER_PATH) == BST_CHECKED)
        pathChoice = 1;
    pathText = ControlText(IDC_PATH);
    if (IsDlgButtonChecked(IDC_CURRENT_SERVER) == BST_CHECKED)
        domainChoice = 0;
    else if (IsDlgButtonChecked(IDC_OTHER_DOMAIN) == BST_CHECKED)
        domainChoice = 1;
    domainText = ControlText(IDC_DOMAIN);
    secure = IsDlgButtonChecked(IDC_SECURE) == BST_CHECKED;
}

// Takes the choices from the controls and enables the number, unit, path and domain controls only
// where their choice uses them. With bWrite it then stores expiry, domain and path, whichever
// button was clicked. For example, "When user quits browser" with the current server and an empty
// stored domain writes an empty expiry, skips the domain as unchanged and writes "/" for the path:
// two announcements.
void CAssignCookiePropertyPage::ApplyChoices(BOOL bWrite) {
    ReadControls();
    EnableControl(IDC_NUMBER, expiryChoice == dlg::kExpiryAfter);
    EnableControl(IDC_UNIT, expiryChoice == dlg::kExpiryAfter);
    EnableControl(IDC_DOMAIN, domainChoice == 1);
    EnableControl(IDC_PATH, pathChoice == 1);
    if (!bWrite)
        return;
    if (expiryChoice == dlg::kExpiryAtBrowserEnd)
        WriteField(kExpiry, CString(), FALSE);
    else if (expiryChoice == dlg::kExpiryAfter)
        WriteAfterExpiry();
    else if (expiryChoice == dlg::kExpiryNow)
        WriteField(kExpiry, dlg::ExpiryNowText(), FALSE);
    // The current server is stored as an empty domain, whereas the server root below is stored as
    // "/".
    if (domainChoice == 0)
        WriteField(kDomain, CString(), FALSE);
    else if (domainChoice == 1)
        WriteField(kDomain, domainText, FALSE);
    if (pathChoice == 0)
        WriteField(kPath, "/", FALSE);
    else if (pathChoice == 1)
        WriteField(kPath, pathText, FALSE);
}

// Does not test expiryChoice: it relies on the number and unit being enabled only while "After" is
// chosen. With "2" and hours selected, it passes "2" and 1 to ExpiryMinutes and stores the text
// that returns.
void CAssignCookiePropertyPage::WriteAfterExpiry() {
    ReadControls();
    WriteField(kExpiry, dlg::ExpiryMinutes(expiryNumber, expiryUnit), FALSE);
}

// ApplyChoices comes last because the number, unit, path and domain controls depend on the choices
// and are not in the list above.
void CAssignCookiePropertyPage::UpdateControlStates() {
    for (UINT id : {IDC_EXPIRY_GROUP, IDC_PATH_GROUP, IDC_DOMAIN_GROUP, IDC_AT_BROWSER_END,
                    IDC_AFTER, IDC_NOW, IDC_SERVER_ROOT, IDC_OTHER_PATH, IDC_CURRENT_SERVER,
                    IDC_OTHER_DOMAIN, IDC_SECURE})
        EnableControl(id, editable);
    ApplyChoices(FALSE);
}

// Handles the choices whose values are complete at the click: the three expiry buttons, server
// root and current server.
void CAssignCookiePropertyPage::OnChoiceClicked(UINT) {
    if (!IsLoading())
        ApplyChoices(TRUE);
}

// "Other" only enables its edit. The stored path or domain stays as it was until the text is
// edited or the edit loses the focus.
void CAssignCookiePropertyPage::OnOtherClicked(UINT) {
    if (!IsLoading())
        ApplyChoices(FALSE);
}

void CAssignCookiePropertyPage::OnNumberChanged() {
    if (!IsLoading())
        WriteAfterExpiry();
}

// Clicking "Now" from the number edit moves the focus first, so this writes the "After" value and
// the click then replaces it.
void CAssignCookiePropertyPage::OnNumberLeft() {
    if (!IsLoading())
        WriteAfterExpiry();
}

void CAssignCookiePropertyPage::OnUnitSelected() {
    if (!IsLoading())
        WriteAfterExpiry();
}

// Stores the text as it is typed, even when it is empty for a moment; OnPathLeft settles the empty
// case.
void CAssignCookiePropertyPage::OnPathChanged() {
    if (IsLoading())
        return;
    ReadControls();
    WriteField(kPath, pathText, FALSE);
}

void CAssignCookiePropertyPage::OnPathLeft() {
    if (IsLoading())
        return;
    ReadControls();
    // An empty path becomes "/" only on leaving the edit. Done while typing, it would store the
    // root each time the user cleared the text to enter another path.
    WriteField(kPath, pathText.IsEmpty() ? CString("/") : pathText, FALSE);
}

// Serves both typing and loss of focus. Unlike a path, an empty domain needs no substitute, since
// empty is the value stored for the current server.
void CAssignCookiePropertyPage::OnDomainChanged() {
    if (IsLoading())
        return;
    ReadControls();
    WriteField(kDomain, domainText, FALSE);
}

void CAssignCookiePropertyPage::OnSecureClicked() {
    if (IsLoading())
        return;
    // The automatic check box has already changed its state when BN_CLICKED arrives, so this reads
    // the new value.
    ReadControls();
    WriteField(kSecure, CString(), secure);
}
