/*
 * Runs the Results and Output tabs of the Search editor as thin pages over two boxes,
 * CRowLimitsBox and COutputNameBox, which hold both the values and the edits that show them.
 * Values come in through LoadFromSpecification, wait in the box, and fill the controls once
 * OnInitDialog has run. Edit notices reach the box through the page's OnCommand, which stores text
 * when an edit loses the focus and reports changes to the ancestors. Leaving a tab saves to the
 * specification loaded last, so that pointer must stay valid until another one, or null, is
 * loaded.
 */
#include "studio/dbeditors/results_pages.h"

#include "model/property_search.h"
#include "model/search_action.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/dbeditors/search_action_sheet.h"
#include "studio/services/dialog_layout.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
// ES_NOHIDESEL keeps the selection visible without the focus, so a match that SelectRange marks
// can be seen while another window is active.
constexpr DWORD kEdit =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
// No WS_VISIBLE, since the property sheet shows the page when its tab is chosen. DS_CONTROL lets
// keyboard navigation pass from the sheet into the page's controls.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;

// The order of the items is also the tab order, and a label's mnemonic moves the focus to the item
// after it, so the start label must stand directly before its edit. WS_GROUP on "No Maximum"
// begins the group in which the two automatic radio buttons switch each other off.
const res::DialogItemTemplate kResultsItems[] = {
    {"BUTTON", CResultsPage::IDC_GROUP, "Number of rows to retrieve", 7, 7, 290, 70, kGroup, 0},
    {"BUTTON", CResultsPage::IDC_NO_MAXIMUM, "&No Maximum", 14, 19, 80, 10, kRadio | WS_GROUP, 0},
    {"BUTTON", CResultsPage::IDC_LIMIT_TO, "&Limit To:", 14, 33, 50, 10, kRadio, 0},
    {"EDIT", CResultsPage::IDC_LIMIT, "", 66, 31, 60, 12, kEdit, 0},
    {"STATIC", CResultsPage::IDC_START_LABEL, "&Start retrieval at row number:", 14, 53, 110, 8,
     kLabel, 0},
    {"EDIT", CResultsPage::IDC_START_ROW, "", 126, 51, 60, 12, kEdit, 0},
    {"BUTTON", CResultsPage::IDC_DISTINCT, "Retrieve &distinct rows only", 7, 84, 150, 10, kCheck,
     0},
    {"BUTTON", CResultsPage::IDC_TOTAL, "&Get total number of matching rows", 7, 98, 150, 10,
     kCheck, 0},
};
const res::DialogTemplate kResults = {0, 0,         304,     124, kPage,
                                      0, "Results", nullptr, 0,   kResultsItems};

const res::DialogItemTemplate kOutputItems[] = {
    {"BUTTON", 1284, "Output variable properties", 7, 7, 290, 70, kGroup, 0},
    {"STATIC", 1680, "&Name:", 14, 21, 40, 8, kLabel, 0},
    {"EDIT", COutputNameBox::IDC_NAME, "", 56, 19, 120, 12, kEdit, 0},
    {"STATIC", 1681, "&Scope:", 14, 39, 40, 8, kLabel, 0},
    {"STATIC", 1682, "Request", 56, 39, 60, 8, kLabel, 0},
    {"STATIC", 1010, "&Type:", 14, 57, 40, 8, kLabel, 0},
    {"BUTTON", COutputNameBox::IDC_ARRAY, "Array", 56, 56, 60, 10, kRadio | WS_GROUP, 0},
};
const res::DialogTemplate kOutput = {0, 0, 304, 124, kPage, 0, "Output", nullptr, 0, kOutputItems};

CString WindowText(const CWnd& wnd) {
    CString text;
    if (wnd.GetSafeHwnd() != nullptr)
        wnd.GetWindowText(text);
    return text;
}

// The end position is exclusive: a match at 4 of length 3 becomes SetSel(4, 7) and marks
// characters 4 to 6. Scrolling to the caret brings a match into view when the text is wider than
// the edit.
void SelectRange(CEdit& edit, const CActionMatch& match) {
    edit.SetSel(match.GetStart(), match.GetStart() + match.GetLength());
    edit.SendMessage(EM_SCROLLCARET);
}

// With nothing selected, start and end are both the caret position, so the result is the caret;
// with characters 3 to 5 selected it is 3.
int SelectionStart(const CEdit& edit) {
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    return start;
}

void SendModified(CWnd* pFrom) {
    ::SendMessageToAncestors(pFrom->GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

}  // namespace

// --- Row limits --------------------------------------------------------------------------------

void CRowLimitsBox::Bind(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_LIMIT, m_limit);
    DDX_Control(pDX, IDC_START_ROW, m_startRow);
}

void CRowLimitsBox::InitializeEdits() {
    m_limit.Initialize();
    m_startRow.Initialize();
}

// Returns FALSE before Bind has attached the edits, and UpdateLimitControls then leaves its check
// boxes alone too.
BOOL CRowLimitsBox::Fill(CWnd* pPage, BOOL bEditable) {
    if (m_limit.GetSafeHwnd() == nullptr)
        return FALSE;
    // Must come before SetWindowText, which sends EN_CHANGE while it runs. OnCommand would
    // otherwise take the filling for a change by the user and mark the action modified.
    m_limitChanges.Filled();
    m_startRowChanges.Filled();
    // An empty maxRows means no maximum: "50" chooses "Limit To" and shows 50, while "" chooses
    // "No Maximum" and leaves the edit empty.
    m_bLimitOn = !m_values.maxRows.empty();
    m_limit.SetWindowText(m_values.maxRows.c_str());
    // The range runs from the lower id to the higher, 1135 to 1140, which is why IDC_LIMIT_TO
    // comes first although "No Maximum" stands above it on the page.
    pPage->CheckRadioButton(IDC_LIMIT_TO, IDC_NO_MAXIMUM,
                            m_bLimitOn ? IDC_LIMIT_TO : IDC_NO_MAXIMUM);
    m_startRow.SetWindowText(db::ShownStartRow(m_values.startRow, bEditable != FALSE).c_str());
    return TRUE;
}

// The limit edit depends on the stored text as well as on bEditable: with maxRows empty it is
// disabled, and a click on "Limit To" enables it.
void CRowLimitsBox::Enable(CWnd* pPage, BOOL bEditable) {
    for (UINT id : {IDC_NO_MAXIMUM, IDC_LIMIT_TO, IDC_GROUP, IDC_START_ROW, IDC_START_LABEL}) {
        if (CWnd* pControl = pPage->GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(bEditable);
    }
    if (m_limit.GetSafeHwnd() != nullptr)
        m_limit.EnableWindow(bEditable && !m_values.maxRows.empty());
}

// Clearing m_bLimitOn along with the radio button matters: OnLimitTo returns at once while it is
// TRUE, so a later click on "Limit To" would do nothing.
void CRowLimitsBox::SettleEmptyLimit(CWnd* pPage) {
    if (m_limit.GetSafeHwnd() != nullptr && WindowText(m_limit).IsEmpty()) {
        pPage->CheckRadioButton(IDC_LIMIT_TO, IDC_NO_MAXIMUM, IDC_NO_MAXIMUM);
        m_bLimitOn = FALSE;
    }
}

// m_bLimitOn remembers the choice already handled, so clicking the chosen button again neither
// moves the focus nor marks the action modified.
void CRowLimitsBox::OnLimitTo(CWnd* pPage) {
    if (m_bLimitOn || m_limit.GetSafeHwnd() == nullptr)
        return;
    // Enabled first, because a disabled window cannot take the focus.
    m_limit.EnableWindow(TRUE);
    m_limit.SetFocus();
    SendModified(pPage);
    m_bLimitOn = TRUE;
}

void CRowLimitsBox::OnNoMaximum(CWnd* pPage) {
    if (!m_bLimitOn || m_limit.GetSafeHwnd() == nullptr)
        return;
    // If the limit edit had the focus, the click has already made EN_KILLFOCUS store its text
    // here, so the value has to be cleared as well as the edit.
    m_values.maxRows.clear();
    // Emptying the edit sends EN_CHANGE; announcing it as a filling leaves the single SendModified
    // below as the only report.
    m_limitChanges.Filled();
    m_limit.SetWindowText("");
    m_limit.EnableWindow(FALSE);
    SendModified(pPage);
    m_bLimitOn = FALSE;
}

// The low word of wParam is the control's id and the high word its notice code. FALSE leaves the
// message to others, also for notices of the two edits that are not handled here.
BOOL CRowLimitsBox::OnCommand(CWnd* pPage, WPARAM wParam, BOOL bEditable) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED && id == IDC_LIMIT_TO) {
        OnLimitTo(pPage);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_NO_MAXIMUM) {
        OnNoMaximum(pPage);
        return TRUE;
    }
    if (id != IDC_LIMIT && id != IDC_START_ROW)
        return FALSE;
    const bool limit = id == IDC_LIMIT;
    switch (code) {
        case EN_SETFOCUS:
            m_pLastFocused = limit ? &m_limit : &m_startRow;
            return TRUE;
        // The limit is stored even when read-only, because Fill shows its real text. The start row
        // is not, since its edit then holds a placeholder that would replace the stored value.
        case EN_KILLFOCUS:
            if (limit)
                m_values.maxRows = WindowText(m_limit).GetString();
            else if (bEditable)
                m_values.startRow = WindowText(m_startRow).GetString();
            return TRUE;
        case EN_CHANGE:
            // Both operands are members of one type, so the conditional yields the member itself
            // and Changed() works on its state, not on a copy.
            if ((limit ? m_limitChanges : m_startRowChanges).Changed())
                SendModified(pPage);
            return TRUE;
        default:
            return FALSE;
    }
}

// The pointer is kept when the focus leaves, so a find started from another window can continue in
// the edit used last. It points to a member, so only the edit's window can be gone.
CSmartEdit* CRowLimitsBox::LastFocused() {
    return m_pLastFocused != nullptr && m_pLastFocused->GetSafeHwnd() != nullptr ? m_pLastFocused
                                                                                 : nullptr;
}

// The property table of m_kind turns the property id into a control id. A property without a row
// gives control 0, which matches neither edit, so the result is null.
CSmartEdit* CRowLimitsBox::EditFor(int propertyId) {
    const corvane::editors::PropertyRow* pRow =
        corvane::editors::FindPropertyRow(m_kind, propertyId);
    const UINT control = pRow != nullptr ? pRow->control : 0;
    CSmartEdit* pEdit = control == IDC_LIMIT       ? &m_limit
                        : control == IDC_START_ROW ? &m_startRow
                                                   : nullptr;
    return pEdit != nullptr && pEdit->GetSafeHwnd() != nullptr ? pEdit : nullptr;
}

void CRowLimitsBox::ShowMatch(const CActionMatch& match) {
    if (CSmartEdit* pEdit = EditFor(match.GetPropertyId()))
        SelectRange(*pEdit, match);
}

// ReplaceSel overwrites whatever is selected, so ShowMatch must have selected the match first.
// TRUE lets the user undo the replacement.
void CRowLimitsBox::ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) {
    if (CSmartEdit* pEdit = EditFor(match.GetPropertyId()))
        pEdit->ReplaceSel(lpszReplacement, TRUE);
}

// --- Results ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CResultsPage, CSearchActionPage)

BEGIN_MESSAGE_MAP(CResultsPage, CSearchActionPage)
ON_WM_SIZE()
ON_BN_CLICKED(CResultsPage::IDC_DISTINCT, &CResultsPage::OnOptionClicked)
ON_BN_CLICKED(CResultsPage::IDC_TOTAL, &CResultsPage::OnOptionClicked)
END_MESSAGE_MAP()

CResultsPage::CResultsPage() : CSearchActionPage(res::RegisterDialogOnce(kTemplate, &kResults)) {}

void CResultsPage::DoDataExchange(CDataExchange* pDX) {
    CSearchActionPage::DoDataExchange(pDX);
    m_box.Bind(pDX);
}

// The base goes first so that the message map handles the check boxes; the box sees only what is
// left over.
BOOL CResultsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CSearchActionPage::OnCommand(wParam, lParam) ||
           m_box.OnCommand(this, wParam, m_bEditable);
}

// The edits must be bound by the data exchange in the base call before they are initialized and
// filled. m_bInitialized is set last; until then LoadFromSpecification only stores values, and
// this first fill shows them.
BOOL CResultsPage::OnInitDialog() {
    CSearchActionPage::OnInitDialog();
    m_box.InitializeEdits();
    UpdateLimitControls();
    m_bInitialized = TRUE;
    return TRUE;
}

void CResultsPage::UpdateLimitControls() {
    if (!m_box.Fill(this, m_bEditable))
        return;
    const db::ResultsValues& values = m_box.Values();
    CheckDlgButton(IDC_DISTINCT, values.distinctRows ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TOTAL, values.totalRows ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CResultsPage::OnSetActive() {
    // The options follow the Select page's type, which may have changed on its tab.
    if (auto* pSheet = dynamic_cast<CSearchActionSheet*>(GetParent()))
        pSheet->UpdateResultsSelectState();
    // Refills from the box's values, not from the specification, so an entry must have been stored
    // there before the tab was left; OnKillActive sees to that.
    UpdateLimitControls();
    return CSearchActionPage::OnSetActive();
}

// The limit is read before an empty one is settled, so the stored value and the radio button agree
// when the page is saved.
BOOL CResultsPage::OnKillActive() {
    ReadControls();
    m_box.SettleEmptyLimit(this);
    SaveToSpecification();
    return CSearchActionPage::OnKillActive();
}

void CResultsPage::EnableControls() {
    m_box.Enable(this, m_bEditable);
    const BOOL options = db::ResultsOptionsEnabled(m_bEditable != FALSE, m_nSelectType);
    for (UINT id : {IDC_DISTINCT, IDC_TOTAL}) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(options);
    }
}

// Null only detaches the page: the values and controls stay as they are, and SaveToSpecification
// writes nothing.
void CResultsPage::LoadFromSpecification(TSearchSpecification* pSpecification) {
    m_pSpecification = pSpecification;
    if (pSpecification == nullptr)
        return;
    m_box.Values() = db::LoadResultsValues(*pSpecification);
    if (m_bInitialized)
        UpdateLimitControls();
}

// Without the edits it returns early, so values loaded before the dialog exists are not
// overwritten with empty texts.
void CResultsPage::ReadControls() {
    if (m_box.GetLimitEdit().GetSafeHwnd() == nullptr)
        return;
    db::ResultsValues& values = m_box.Values();
    values.maxRows = WindowText(m_box.GetLimitEdit()).GetString();
    // The start-row edit shows a placeholder while the page is read-only.
    if (m_bEditable)
        values.startRow = WindowText(m_box.GetStartRowEdit()).GetString();
    values.distinctRows = IsDlgButtonChecked(IDC_DISTINCT) == BST_CHECKED;
    values.totalRows = IsDlgButtonChecked(IDC_TOTAL) == BST_CHECKED;
}

// TRUE also when there is nothing to write to or read from: a page whose window was never created
// leaves the specification untouched.
BOOL CResultsPage::SaveToSpecification() {
    if (m_box.GetLimitEdit().GetSafeHwnd() == nullptr || m_pSpecification == nullptr)
        return TRUE;
    ReadControls();
    db::SaveResultsValues(m_box.Values(), m_bEditable != FALSE, m_nSelectType, m_nSelectedColumns,
                          *m_pSpecification);
    return TRUE;
}

void CResultsPage::Modified() {
    SendModified(this);
}

// An automatic check box has already switched when BN_CLICKED arrives, so this reads the new
// state. It is stored before Modified, so handlers of that message find current values.
void CResultsPage::OnOptionClicked() {
    db::ResultsValues& values = m_box.Values();
    values.distinctRows = IsDlgButtonChecked(IDC_DISTINCT) == BST_CHECKED;
    values.totalRows = IsDlgButtonChecked(IDC_TOTAL) == BST_CHECKED;
    Modified();
}

// Starts at the limit when asked to begin anew or when neither edit has had the focus. Otherwise
// it starts where the last edit's selection begins: a caret after "12" in the start row gives
// position 2 there.
BOOL CResultsPage::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    CSmartEdit* pLast = m_box.LastFocused();
    if (bFromStart || pLast == nullptr) {
        match.SetLocation(TSearchSpecification::kPropertyMaxRows, -1);
        match.SetRange(0, 0);
        return TRUE;
    }
    match.SetLocation(pLast == &m_box.GetStartRowEdit() ? TSearchSpecification::kPropertyStartRow
                                                        : TSearchSpecification::kPropertyMaxRows,
                      -1);
    match.SetRange(SelectionStart(*pLast), 0);
    return TRUE;
}

void CResultsPage::ShowMatch(const CActionMatch& match) {
    m_box.ShowMatch(match);
}

// The full new text is ignored, because the edit replaces just the selected part.
void CResultsPage::ReplaceMatch(const CActionMatch& match, LPCSTR, LPCSTR lpszReplacement) {
    m_box.ReplaceMatch(match, lpszReplacement);
}

void CResultsPage::OnSize(UINT nType, int cx, int cy) {
    CSearchActionPage::OnSize(nType, cx, cy);
    CWnd* pSheet = GetParent();
    CWnd* pGroup = GetDlgItem(IDC_GROUP);
    // WM_SIZE can arrive while the page is being created, before the edits are bound.
    if (pSheet == nullptr || pGroup == nullptr || m_box.GetLimitEdit().GetSafeHwnd() == nullptr)
        return;
    CRect sheet;
    pSheet->GetWindowRect(&sheet);
    // MoveWindow places a child in its parent's client coordinates, so all four screen rectangles
    // are converted to the page's. The sheet may get negative edges: with the sheet at (100, 100)
    // and the page at (110, 130), its corner becomes (-10, -30).
    ScreenToClient(&sheet);
    CRect group;
    CRect limit;
    CRect start;
    pGroup->GetWindowRect(&group);
    m_box.GetLimitEdit().GetWindowRect(&limit);
    m_box.GetStartRowEdit().GetWindowRect(&start);
    ScreenToClient(&group);
    ScreenToClient(&limit);
    ScreenToClient(&start);
    const auto layout =
        db::LayOutResultsPage(sheet, group, limit, start, IsLargeDialogFont() != FALSE);
    pGroup->MoveWindow(&layout.groupBox, TRUE);
    m_box.GetLimitEdit().MoveWindow(&layout.limit, TRUE);
    m_box.GetStartRowEdit().MoveWindow(&layout.startRow, TRUE);
}

// --- Output ------------------------------------------------------------------------------------

UINT COutputNameBox::RegisterTemplate() {
    return res::RegisterDialogOnce(kTemplate, &kOutput);
}

void COutputNameBox::Bind(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_NAME, m_name);
}

// m_bInitialized is set after the first Refresh; from then on LoadFrom shows a new name at once
// instead of only keeping it.
void COutputNameBox::Initialize(CWnd* pPage, BOOL bEditable) {
    m_name.Initialize();
    Refresh(pPage, bEditable);
    m_bInitialized = TRUE;
}

void COutputNameBox::Refresh(CWnd* pPage, BOOL bEditable) {
    if (m_name.GetSafeHwnd() == nullptr)
        return;
    // As with the row limits, the filling is announced before SetWindowText sends its EN_CHANGE.
    m_changes.Filled();
    m_name.SetWindowText(db::ShownResultSetName(m_strName, bEditable != FALSE).c_str());
    pPage->CheckDlgButton(IDC_ARRAY, BST_CHECKED);
}

void COutputNameBox::Enable(CWnd* pPage, BOOL bEditable) {
    if (CWnd* pArray = pPage->GetDlgItem(IDC_ARRAY))
        pArray->EnableWindow(bEditable);
    if (m_name.GetSafeHwnd() != nullptr)
        m_name.EnableWindow(bEditable);
}

void COutputNameBox::Load(const CText& name) {
    m_strName = name.IsEmpty() ? std::string() : std::string(name.GetString());
}

// Returns a reference to m_strName, so it shows later loads and edits too. Without a window the
// name loaded last is returned.
const std::string& COutputNameBox::ReadName(BOOL bEditable) {
    // The edit shows a placeholder while the page is read-only.
    if (bEditable && m_name.GetSafeHwnd() != nullptr)
        m_strName = WindowText(m_name).GetString();
    return m_strName;
}

BOOL COutputNameBox::OnCommand(CWnd* pPage, WPARAM wParam, BOOL bEditable) {
    if (LOWORD(wParam) != IDC_NAME)
        return FALSE;
    switch (HIWORD(wParam)) {
        // Never reset when the focus leaves, so GetFindStart can still use the selection of an
        // edit that had it earlier.
        case EN_SETFOCUS:
            m_bFocused = TRUE;
            return TRUE;
        case EN_KILLFOCUS:
            if (bEditable)
                m_strName = WindowText(m_name).GetString();
            return TRUE;
        case EN_CHANGE:
            if (m_changes.Changed())
                SendModified(pPage);
            return TRUE;
        default:
            return FALSE;
    }
}

// Until the edit has had the focus the search starts at 0, so a selection the user did not make
// has no effect.
BOOL COutputNameBox::GetFindStart(CActionMatch& match) {
    match.SetLocation(m_nPropertyId, -1);
    match.SetRange(m_bFocused && m_name.GetSafeHwnd() != nullptr ? SelectionStart(m_name) : 0, 0);
    return TRUE;
}

void COutputNameBox::ShowMatch(const CActionMatch& match) {
    if (match.GetPropertyId() == m_nPropertyId && m_name.GetSafeHwnd() != nullptr)
        SelectRange(m_name, match);
}

// Relies on ShowMatch having selected the match, since ReplaceSel acts on the current selection.
void COutputNameBox::ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) {
    if (match.GetPropertyId() == m_nPropertyId && m_name.GetSafeHwnd() != nullptr)
        m_name.ReplaceSel(lpszReplacement, TRUE);
}

IMPLEMENT_DYNAMIC(COutputPage, CSearchActionPage)

COutputPage::COutputPage()
    : CSearchActionPage(COutputNameBox::RegisterTemplate()),
      m_box(TSearchSpecification::kPropertyResultSetName) {}

void COutputPage::DoDataExchange(CDataExchange* pDX) {
    CSearchActionPage::DoDataExchange(pDX);
    m_box.Bind(pDX);
}

BOOL COutputPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CSearchActionPage::OnCommand(wParam, lParam) ||
           m_box.OnCommand(this, wParam, m_bEditable);
}

BOOL COutputPage::OnInitDialog() {
    CSearchActionPage::OnInitDialog();
    m_box.Initialize(this, m_bEditable);
    return TRUE;
}

// Shows the stored name again, or the placeholder if the page is read-only by now.
BOOL COutputPage::OnSetActive() {
    RefreshNameBox();
    return CSearchActionPage::OnSetActive();
}

BOOL COutputPage::OnKillActive() {
    SaveToSpecification();
    return CSearchActionPage::OnKillActive();
}

void COutputPage::EnableControls() {
    m_box.Enable(this, m_bEditable);
}

// The pointer is kept for SaveToSpecification; null stops saving but leaves the name in the box.
void COutputPage::LoadFromSpecification(TSearchSpecification* pSpecification) {
    m_pSpecification = pSpecification;
    if (pSpecification != nullptr)
        m_box.LoadFrom(this, m_bEditable, *pSpecification);
}

BOOL COutputPage::SaveToSpecification() {
    if (m_pSpecification != nullptr)
        m_box.SaveTo(m_bEditable, *m_pSpecification);
    return TRUE;
}

BOOL COutputPage::GetFindStart(CActionMatch& match, BOOL) {
    return m_box.GetFindStart(match);
}

void COutputPage::ShowMatch(const CActionMatch& match) {
    m_box.ShowMatch(match);
}

void COutputPage::ReplaceMatch(const CActionMatch& match, LPCSTR, LPCSTR lpszReplacement) {
    m_box.ReplaceMatch(match, lpszReplacement);
}
