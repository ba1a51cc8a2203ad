/*
 * Shows and edits a Direct DBMS action on three property pages: SQL text, row limits and result
 * name. LoadFromSpecification keeps the specification's pointer and fills the page;
 * SaveToSpecification carries the values back and does nothing while that pointer is null. The row
 * limits and result name pages also save when they lose activation, while the SQL page has no such
 * step and relies on a call to SaveToSpecification. Loads, saves and resizes can come before the
 * controls exist, so the methods test for a window first or leave the work to the page's box. Find
 * and replace go through the property table or the box.
 */
#include "studio/dbeditors/direct_dbms_pages.h"

#include "model/direct_dbms_action.h"
#include "model/property_search.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/direct_dbms_rules.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace db = corvane::dbeditors;
namespace ed = corvane::editors;
namespace res = corvane::res;
namespace sh = corvane::shell;

namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
// ES_NOHIDESEL keeps a selection visible while another window has the focus, so a found match
// stays marked.
constexpr DWORD kEdit =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
// DS_CONTROL lets the Tab key move between the sheet's controls and the page's. WS_VISIBLE is
// absent because the sheet decides which page is shown.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL;

// ES_WANTRETURN makes Enter start a new line instead of pressing the sheet's default button.
// Without ES_AUTOHSCROLL long lines wrap on screen, and those breaks are not part of the text read
// back. The margin is 7 dialog units: 7 + 290 + 7 gives the page width of 304.
const res::DialogItemTemplate kSqlItems[] = {
    {"EDIT", CSQLActionSQLTextPage::IDC_SQL, "", 7, 7, 290, 110,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
         ES_WANTRETURN | ES_NOHIDESEL,
     0},
};
const res::DialogTemplate kSql = {0, 0, 304, 124, kPage, 0, "SQL", nullptr, 0, kSqlItems};

// The order matters. WS_GROUP on the first radio button starts the group in which Windows clears
// the other button, and the start label comes just before its edit so that its mnemonic moves the
// focus there.
const res::DialogItemTemplate kResultsItems[] = {
    {"BUTTON", CSQLActionResultsPage::IDC_GROUP, "Number of rows to retrieve", 7, 7, 290, 70,
     kGroup, 0},
    {"BUTTON", CSQLActionResultsPage::IDC_NO_MAXIMUM, "&No Maximum", 14, 19, 80, 10,
     kRadio | WS_GROUP, 0},
    {"BUTTON", CSQLActionResultsPage::IDC_LIMIT_TO, "&Limit To:", 14, 33, 50, 10, kRadio, 0},
    {"EDIT", CSQLActionResultsPage::IDC_LIMIT, "", 66, 31, 60, 12, kEdit, 0},
    {"STATIC", CSQLActionResultsPage::IDC_START_LABEL, "&Start retrieval at match number:", 14, 53,
     116, 8, kLabel, 0},
    {"EDIT", CSQLActionResultsPage::IDC_START_ROW, "", 132, 51, 60, 12, kEdit, 0},
};
const res::DialogTemplate kResults = {0, 0,         304,     124, kPage,
                                      0, "Results", nullptr, 0,   kResultsItems};

// Ids of controls in the template that COutputNameBox registers. The Output page's OnSize looks
// them up and skips the layout if one is missing, so they must match that template.
constexpr UINT kScopeLabel = 1681;
constexpr UINT kScope = 1682;
constexpr UINT kOutputGroup = 1284;

// Gives an empty string when the control has no window yet.
CString WindowText(const CWnd& wnd) {
    CString text;
    if (wnd.GetSafeHwnd() != nullptr)
        wnd.GetWindowText(text);
    return text;
}

// The start of the selection, or the caret when nothing is selected: characters 5 to 9 selected
// give 5.
int SelectionStart(const CEdit& edit) {
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    return start;
}

// The row of the match's property when the SQL page shows it; null otherwise.
const ed::PropertyRow* SqlRow(const CActionMatch& match) {
    const ed::PropertyRow* pRow = ed::FindPropertyRow(kKindDirectDBMS, match.GetPropertyId());
    return pRow != nullptr && pRow->control == ed::controls::SqlText::kSql ? pRow : nullptr;
}

// The rectangle of a child in the page's client coordinates.
CRect ChildRect(CWnd* pPage, CWnd* pChild) {
    // GetWindowRect answers in screen coordinates, while MoveWindow on a child expects its
    // parent's client coordinates.
    CRect rect;
    pChild->GetWindowRect(&rect);
    pPage->ScreenToClient(&rect);
    return rect;
}

}  // namespace

// --- Base ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLActionPage, CPropertyPage)

BOOL CSQLActionPage::OnSetActive() {
    const BOOL active = CSqlActionPageBase::OnSetActive();
    // Done on each activation, so a change of m_bEditable made while another page was in front
    // shows now.
    EnableControls();
    return active;
}

// --- SQL ----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLActionSQLTextPage, CSQLActionPage)

BEGIN_MESSAGE_MAP(CSQLActionSQLTextPage, CSQLActionPage)
ON_WM_SIZE()
END_MESSAGE_MAP()

CSQLActionSQLTextPage::CSQLActionSQLTextPage()
    : CSQLActionPage(res::RegisterDialogOnce(kTemplate, &kSql)) {}

void CSQLActionSQLTextPage::DoDataExchange(CDataExchange* pDX) {
    CSQLActionPage::DoDataExchange(pDX);
    // Attaches m_edit to the control. Until this has run GetSafeHwnd is null, which the guards in
    // the other methods test for.
    DDX_Control(pDX, IDC_SQL, m_edit);
}

BOOL CSQLActionSQLTextPage::OnInitDialog() {
    // The base call runs the data exchange that attaches m_edit, so it must come before anything
    // that uses the edit.
    CSQLActionPage::OnInitDialog();
    m_edit.ApplyEditorFont();
    // Shows a specification that was loaded before the window existed; that load could only keep
    // the pointer.
    ShowText();
    m_bInitialized = TRUE;
    m_edit.Initialize();
    return TRUE;
}

void CSQLActionSQLTextPage::ShowText() {
    if (m_edit.GetSafeHwnd() == nullptr || m_pSpecification == nullptr)
        return;
    CText sql;
    m_pSpecification->GetCustomSQL(sql);
    // Stored line ends are single CRs; the edit breaks lines at CR LF only.
    CString shown = ToCString(sql);
    // "SELECT 1\rFROM t" is shown as "SELECT 1\r\nFROM t"; SaveToSpecification turns it back, so
    // an unedited text keeps its stored form.
    ConvertCrToCrLf(shown);
    m_edit.ShowText(shown);
}

void CSQLActionSQLTextPage::LoadFromSpecification(TCustomSpecification* pSpecification) {
    // Stored before the guard, so that OnInitDialog can show the text of an early load. A null
    // leaves the old text in the edit but stops later saves.
    m_pSpecification = pSpecification;
    if (pSpecification == nullptr || m_edit.GetSafeHwnd() == nullptr)
        return;
    ShowText();
    m_edit.SetFocus();
    if (m_bInitialized)
        m_edit.ApplyEditorFont();
}

void CSQLActionSQLTextPage::SaveToSpecification() {
    if (m_edit.GetSafeHwnd() == nullptr || m_pSpecification == nullptr || !m_bEditable)
        return;
    CText sql = ToCText(WindowText(m_edit));
    ConvertCrLfToCr(sql);
    m_pSpecification->SetCustomSQL(&sql);
}

void CSQLActionSQLTextPage::EnableControls() {
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.EnableWindow(m_bEditable);
}

void CSQLActionSQLTextPage::InsertTextAtPoint(int x, int y, LPCSTR lpszText) {
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    CPoint point(x, y);
    m_edit.ScreenToClient(&point);
    // The caret is placed before the insertion because ReplaceSel writes over the current
    // selection. Its FALSE argument keeps the insertion from being undone as a separate step.
    m_edit.SetCaretFromPoint(point);
    m_edit.ReplaceSel(lpszText, FALSE);
}

BOOL CSQLActionSQLTextPage::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    match.SetLocation(TCustomSpecification::kPropertyCustomSQL, -1);
    // The range is an offset and a length of 0: a caret at 12 gives 12, 0. A find from the top, or
    // on a page without a window, gives 0, 0.
    match.SetRange(bFromStart || m_edit.GetSafeHwnd() == nullptr ? 0 : SelectionStart(m_edit), 0);
    return TRUE;
}

void CSQLActionSQLTextPage::ShowMatch(const CActionMatch& match) {
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    m_edit.EnableWindow(FALSE);
    m_edit.EnableWindow(m_bEditable);
    ed::SelectMatchText(*this, SqlRow(match), match);
}

void CSQLActionSQLTextPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) {
    // The match only serves to find the property's row here; its range is not passed on.
    ed::ReplaceMatchText(*this, SqlRow(match), lpszReplacement);
}

void CSQLActionSQLTextPage::OnSize(UINT nType, int cx, int cy) {
    CSQLActionPage::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while the page is being created, before the edit is attached.
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    const CRect edit = db::SqlTextEditRect(CRect(0, 0, cx, cy), IsLargeDialogFont() != FALSE);
    m_edit.MoveWindow(&edit, TRUE);
}

// --- Results ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLActionResultsPage, CSQLActionPage)

BEGIN_MESSAGE_MAP(CSQLActionResultsPage, CSQLActionPage)
ON_WM_SIZE()
END_MESSAGE_MAP()

CSQLActionResultsPage::CSQLActionResultsPage()
    : CSQLActionPage(res::RegisterDialogOnce(kTemplate, &kResults)) {}

void CSQLActionResultsPage::DoDataExchange(CDataExchange* pDX) {
    CSQLActionPage::DoDataExchange(pDX);
    m_box.Bind(pDX);
}

BOOL CSQLActionResultsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The box sees the command only if the base did not handle it, since the second operand is
    // skipped after a TRUE.
    return CSQLActionPage::OnCommand(wParam, lParam) || m_box.OnCommand(this, wParam, m_bEditable);
}

BOOL CSQLActionResultsPage::OnInitDialog() {
    CSQLActionPage::OnInitDialog();
    // Shows values that a load put into the box before the window existed. From the next line on,
    // LoadFromSpecification refreshes the controls itself.
    RefreshControls();
    m_bInitialized = TRUE;
    m_box.InitializeEdits();
    return TRUE;
}

void CSQLActionResultsPage::RefreshControls() {
    // The enabled states are set only when the box reports that it filled its controls.
    if (m_box.Fill(this, m_bEditable))
        EnableControls();
}

void CSQLActionResultsPage::EnableControls() {
    m_box.Enable(this, m_bEditable);
}

void CSQLActionResultsPage::LoadFromSpecification(TCustomSpecification* pSpecification) {
    m_pSpecification = pSpecification;
    if (pSpecification == nullptr)
        return;
    // The values go into the box even without a window, unlike the SQL page, which reads its text
    // when it can show it. With a null specification they stay as they were, and saving is off.
    db::LoadRowLimits(*pSpecification, m_box.Values());
    if (m_bInitialized)
        RefreshControls();
}

void CSQLActionResultsPage::SaveToSpecification() {
    if (m_pSpecification == nullptr)
        return;
    // A reference to the box's own values, so what is read from the edits below stays in the box
    // too. Without a window, or on a read-only page, the values already held are passed on
    // unchanged.
    db::ResultsValues& values = m_box.Values();
    if (GetLimitEdit().GetSafeHwnd() != nullptr && m_bEditable) {
        values.maxRows = WindowText(GetLimitEdit()).GetString();
        // The start-row box shows a placeholder while the page is read-only.
        values.startRow = WindowText(GetStartRowEdit()).GetString();
    }
    db::SaveRowLimits(values, m_bEditable != FALSE, *m_pSpecification);
}

BOOL CSQLActionResultsPage::OnKillActive() {
    // The box settles an empty limit before the save, so the settled state is what gets stored.
    // The save also comes before the base call and so does not depend on its answer.
    m_box.SettleEmptyLimit(this);
    SaveToSpecification();
    return CSQLActionPage::OnKillActive();
}

BOOL CSQLActionResultsPage::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    // The last focused edit is asked for, not the current focus, which may be in another window
    // during a find. If neither edit had it, the find starts at offset 0 of the maximum.
    CSmartEdit* pLast = m_box.LastFocused();
    match.SetLocation(pLast == &GetStartRowEdit() ? TCustomSpecification::kPropertyStartRow
                                                  : TCustomSpecification::kPropertyMaxRows,
                      -1);
    match.SetRange(bFromStart || pLast == nullptr ? 0 : SelectionStart(*pLast), 0);
    return TRUE;
}

void CSQLActionResultsPage::ShowMatch(const CActionMatch& match) {
    m_box.ShowMatch(match);
}

void CSQLActionResultsPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) {
    m_box.ReplaceMatch(match, lpszReplacement);
}

void CSQLActionResultsPage::OnSize(UINT nType, int cx, int cy) {
    CSQLActionPage::OnSize(nType, cx, cy);
    CWnd* pGroup = GetDlgItem(IDC_GROUP);
    CSmartEdit& limit = GetLimitEdit();
    CSmartEdit& startRow = GetStartRowEdit();
    if (pGroup == nullptr || limit.GetSafeHwnd() == nullptr)
        return;
    // All three current rectangles are read before any control moves, so the layout works from one
    // consistent state.
    const auto layout = db::LayOutSqlResultsPage(
        CRect(0, 0, cx, cy), ChildRect(this, pGroup), ChildRect(this, &limit),
        ChildRect(this, &startRow), IsLargeDialogFont() != FALSE);
    pGroup->MoveWindow(&layout.groupBox, TRUE);
    limit.MoveWindow(&layout.limit, TRUE);
    startRow.MoveWindow(&layout.startRow, TRUE);
}

// --- Output -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLActionOutputPage, CSQLActionPage)

BEGIN_MESSAGE_MAP(CSQLActionOutputPage, CSQLActionPage)
ON_WM_SIZE()
END_MESSAGE_MAP()

CSQLActionOutputPage::CSQLActionOutputPage()
    : CSQLActionPage(COutputNameBox::RegisterTemplate()),
      m_box(TCustomSpecification::kPropertyResultSetName) {}

void CSQLActionOutputPage::DoDataExchange(CDataExchange* pDX) {
    CSQLActionPage::DoDataExchange(pDX);
    m_box.Bind(pDX);
}

BOOL CSQLActionOutputPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CSQLActionPage::OnCommand(wParam, lParam) || m_box.OnCommand(this, wParam, m_bEditable);
}

BOOL CSQLActionOutputPage::OnInitDialog() {
    CSQLActionPage::OnInitDialog();
    // The box is told m_bEditable here, as in the load and the save, because it does not hold the
    // page's flag.
    m_box.Initialize(this, m_bEditable);
    return TRUE;
}

BOOL CSQLActionOutputPage::OnKillActive() {
    SaveToSpecification();
    return CSQLActionPage::OnKillActive();
}

void CSQLActionOutputPage::EnableControls() {
    m_box.Enable(this, m_bEditable);
}

void CSQLActionOutputPage::LoadFromSpecification(TCustomSpecification* pSpecification) {
    // Kept even when null: the save then does nothing instead of writing to the previous
    // specification.
    m_pSpecification = pSpecification;
    if (pSpecification != nullptr)
        m_box.LoadFrom(this, m_bEditable, *pSpecification);
}

void CSQLActionOutputPage::SaveToSpecification() {
    if (m_pSpecification != nullptr)
        m_box.SaveTo(m_bEditable, *m_pSpecification);
}

BOOL CSQLActionOutputPage::GetFindStart(CActionMatch& match, BOOL) {
    // The from-start flag is unused: the box alone chooses the start, so both kinds of find begin
    // at the same place.
    return m_box.GetFindStart(match);
}

void CSQLActionOutputPage::ShowMatch(const CActionMatch& match) {
    m_box.ShowMatch(match);
}

void CSQLActionOutputPage::ReplaceMatch(const CActionMatch& match, LPCSTR lpszReplacement) {
    m_box.ReplaceMatch(match, lpszReplacement);
}

void CSQLActionOutputPage::OnSize(UINT nType, int cx, int cy) {
    CSQLActionPage::OnSize(nType, cx, cy);
    CWnd* pSheet = GetParent();
    CWnd* pGroup = GetDlgItem(kOutputGroup);
    CWnd* pScopeLabel = GetDlgItem(kScopeLabel);
    CWnd* pScope = GetDlgItem(kScope);
    CSmartEdit& name = m_box.GetEdit();
    if (pSheet == nullptr || pGroup == nullptr || pScopeLabel == nullptr || pScope == nullptr ||
        name.GetSafeHwnd() == nullptr)
        return;
    CRect sheet;
    // Takes the sheet's client area through screen coordinates into the page's own. A 400 by 300
    // sheet whose page begins at 4, 24 becomes -4, -24, 396, 276, so negative edges are normal
    // here.
    pSheet->GetClientRect(&sheet);
    pSheet->ClientToScreen(&sheet);
    ScreenToClient(&sheet);
    const auto layout =
        db::LayOutOutputPage(sheet, ChildRect(this, &name), ChildRect(this, pScopeLabel),
                             ChildRect(this, pScope), IsLargeDialogFont() != FALSE);
    pGroup->MoveWindow(&layout.groupBox, TRUE);
    name.MoveWindow(&layout.name, TRUE);
    pScopeLabel->MoveWindow(&layout.scopeLabel, TRUE);
    pScope->MoveWindow(&layout.scope, TRUE);
}

namespace corvane::dbeditors {

// The caller owns the page. It has no window or specification yet, so its saves do nothing until
// LoadFromSpecification has been called.
std::unique_ptr<sh::CSqlActionPageBase> CreateSqlActionPage(sh::SqlActionPageKind kind) {
    switch (kind) {
        case sh::SqlActionPageKind::kSqlText:
            return std::make_unique<CSQLActionSQLTextPage>();
        case sh::SqlActionPageKind::kResults:
            return std::make_unique<CSQLActionResultsPage>();
        case sh::SqlActionPageKind::kOutput:
            return std::make_unique<CSQLActionOutputPage>();
    }
    // Reached only for a value outside the three kinds.
    return nullptr;
}

}  // namespace corvane::dbeditors
