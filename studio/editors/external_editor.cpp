/*
 * The window for editing an action that calls a DLL, a command line or Java, with a type box above
 * one of three panes. The action's data lives in m_call and the shared list m_params: SetAction
 * loads both and PushToPane hands m_call to the current pane. PullFromPane brings typed values
 * back, and SaveAction writes them to the action if they differ from what was loaded. The panes'
 * common base handles focus, the parameter grid, searching and resizing, while the derived panes
 * supply their own controls. Dialog templates must be registered before a window or pane is
 * created, which the editor's constructor sees to.
 */
#include "studio/editors/external_editor.h"

#include <algorithm>
#include <initializer_list>

#include "model/external_actions.h"
#include "model/java_action.h"
#include "model/property_search.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_api.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/property_match.h"
#include "studio/services/dialog_layout.h"

namespace ed = corvane::editors;

namespace {

using Editor = CExternalActionWindow;
using WinPane = CExternalWinView;
using UnixPane = CExternalUnixView;
using JavaPane = CExternalJavaView;

constexpr UINT IDS_HEADING_NAME = 63684;
constexpr UINT IDS_HEADING_VALUE = 63685;
constexpr UINT IDS_HEADING_NUM = 63687;

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kGridStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED;
// Panes start hidden and disabled; the editor shows and enables the chosen one.
constexpr DWORD kPaneStyle = WS_CHILD | WS_DISABLED | DS_CONTROL;

// The panes are not part of this form; LayoutPane places the current one below the separator. The
// combo box's height of 60 includes its dropped-down list.
const corvane::res::DialogItemTemplate kFormItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Type:", 7, 8, 20, 8, kLabelStyle, 0},
    {"COMBOBOX", Editor::IDC_TYPE, "", 29, 7, 130, 60,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"STATIC", Editor::IDC_SEPARATOR, "", 0, 23, 240, 1, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0,  240,     115, WS_CHILD,
                                            0, "", nullptr, 0,   kFormItems};

// Each label stands right before its control, because a label's mnemonic moves the focus to the
// next control in the template. The widths are starting values that OnSize stretches. The grid has
// the same id in the three panes, so the base class can serve it with one message map entry.
const corvane::res::DialogItemTemplate kWinItems[] = {
    {"STATIC", WinPane::IDC_DLL_LABEL, "D&LL:", 7, 4, 40, 8, kLabelStyle, 0},
    {"EDIT", WinPane::IDC_DLL, "", 50, 2, 180, 12, kEditStyle, 0},
    {"STATIC", WinPane::IDC_PARAMS_LABEL, "&Parameters:", 7, 18, 60, 8, kLabelStyle, 0},
    {"SysListView32", CExternalActionView::IDC_GRID, "", 7, 28, 224, 28, kGridStyle, 0},
};
const corvane::res::DialogTemplate kWinPane = {0, 0,  238,     60, kPaneStyle,
                                               0, "", nullptr, 0,  kWinItems};

const corvane::res::DialogItemTemplate kUnixItems[] = {
    {"STATIC", UnixPane::IDC_COMMAND_LABEL, "&Command:", 7, 4, 40, 8, kLabelStyle, 0},
    {"EDIT", UnixPane::IDC_COMMAND, "", 50, 2, 180, 12, kEditStyle, 0},
    {"STATIC", UnixPane::IDC_VARIABLES_LABEL, "&Environment Variables:", 7, 18, 100, 8, kLabelStyle,
     0},
    {"SysListView32", CExternalActionView::IDC_GRID, "", 7, 28, 223, 29, kGridStyle, 0},
};
const corvane::res::DialogTemplate kUnixPane = {0, 0,  237,     61, kPaneStyle,
                                                0, "", nullptr, 0,  kUnixItems};

// WS_GROUP on the first radio button opens the group that the second one joins, so checking one
// clears the other.
const corvane::res::DialogItemTemplate kJavaItems[] = {
    {"STATIC", JavaPane::IDC_SERVER_LABEL, "Java &Server: ", 7, 4, 45, 8, kLabelStyle, 0},
    {"EDIT", JavaPane::IDC_SERVER, "", 54, 2, 90, 12, kEditStyle, 0},
    {"STATIC", JavaPane::IDC_PORT_LABEL, "P&ort :", 150, 4, 22, 8, kLabelStyle, 0},
    {"EDIT", JavaPane::IDC_PORT, "", 174, 2, 56, 12, kEditStyle, 0},
    {"BUTTON", JavaPane::IDC_CLASS, "Java &Class", 7, 19, 60, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", JavaPane::IDC_BEAN, "Java &Bean", 70, 19, 60, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"STATIC", JavaPane::IDC_PATH_LABEL, "&Path: ", 7, 34, 25, 8, kLabelStyle, 0},
    {"EDIT", JavaPane::IDC_PATH, "", 34, 32, 196, 12, kEditStyle, 0},
    {"STATIC", JavaPane::IDC_ARGUMENTS_LABEL, "&Arguments:", 7, 48, 60, 8, kLabelStyle, 0},
    {"SysListView32", CExternalActionView::IDC_GRID, "", 7, 58, 223, 28, kGridStyle, 0},
};
const corvane::res::DialogTemplate kJavaPane = {0, 0,  237,     90, kPaneStyle,
                                                0, "", nullptr, 0,  kJavaItems};

// The order matters: SelectPane compares the box's index with the pane constants. The box has no
// CBS_SORT style, so it keeps the entries as they are added here.
const char* const kTypeEntries[] = {"DLL (Windows)", "Command Line (Windows and UNIX)", "Java"};

// Called from the constructor's initializer list, so the templates exist before the base class
// gets the form's id and before OnCreate makes the panes. Finding the window's own form stands for
// the whole set, so later windows skip the registration.
UINT RegisteredForm() {
    if (corvane::res::FindDialog(Editor::kFormTemplate) == nullptr) {
        corvane::res::RegisterDialog(Editor::kFormTemplate, &kForm);
        corvane::res::RegisterDialog(WinPane::kTemplate, &kWinPane);
        corvane::res::RegisterDialog(UnixPane::kTemplate, &kUnixPane);
        corvane::res::RegisterDialog(JavaPane::kTemplate, &kJavaPane);
        static const corvane::res::StringEntry strings[] = {
            {IDS_HEADING_NAME, "Name"},
            {IDS_HEADING_VALUE, "Value"},
            {IDS_HEADING_NUM, "Num"},
        };
        corvane::res::RegisterStrings(strings);
    }
    return Editor::kFormTemplate;
}

// The gap in pixels between neighbouring controls of the Java pane's server and port row.
int Spacing() {
    return IsLargeDialogFont() ? 6 : 5;
}

int Margin() {
    return IsLargeDialogFont() ? 11 : 9;
}

}  // namespace

// --- The panes' base ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExternalActionView, CDialog)

BEGIN_MESSAGE_MAP(CExternalActionView, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_RBUTTONUP()
ON_CONTROL_RANGE(EN_SETFOCUS, WinPane::IDC_DLL, JavaPane::IDC_PORT,
                 &CExternalActionView::OnEditSetFocus)
ON_CONTROL_RANGE(EN_KILLFOCUS, WinPane::IDC_DLL, JavaPane::IDC_PORT,
                 &CExternalActionView::OnEditKillFocus)
ON_CONTROL_RANGE(EN_CHANGE, WinPane::IDC_DLL, JavaPane::IDC_PORT,
                 &CExternalActionView::OnEditChange)
// The grid tells of its focus with a command of code 4.
ON_CONTROL(4, CExternalActionView::IDC_GRID, &CExternalActionView::OnGridSetFocus)
END_MESSAGE_MAP()

CExternalActionView::CExternalActionView(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent) {}

// The base call comes first because it runs DoDataExchange, which ties the member controls to
// their windows; InitControls and SetupColumns need those windows. m_pParams was set by the
// editor's constructor, long before the pane is created.
BOOL CExternalActionView::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.m_nParamKind = GridKind();
    m_grid.m_pRowRecords = m_pParams;
    InitControls();
    SetupColumns();
    return TRUE;
}

// Runs once per grid: existing columns make it return. With the small font and a client 400 pixels
// wide, the positions are 9, 100 and 386, giving widths of 91 and 286. In a client 90 wide the
// last position is 76, so the second difference is -24 and the floor of 5 applies; without it the
// cast to UINT would yield a huge width.
void CExternalActionView::SetupColumns() {
    if (m_grid.GetSafeHwnd() == nullptr || m_grid.GetColumnCount() > 0)
        return;
    CRect client;
    GetClientRect(&client);
    const int m = Margin();
    const int positions[3] = {client.left + m, 100, client.right - m - 5};
    CUIntArray headingIds;
    CUIntArray widths;
    UINT first = 0;
    UINT second = 0;
    HeadingIds(first, second);
    headingIds.Add(first);
    headingIds.Add(second);
    widths.Add(static_cast<UINT>(std::max(positions[1] - positions[0], 5)));
    widths.Add(static_cast<UINT>(std::max(positions[2] - positions[1], 5)));
    m_grid.LoadColumnHeadings(headingIds, widths);
}

// The pane keeps the code in its padded form, and PullFromPane returns it that way. SetAction
// therefore pads its reference copy too, or an untouched action would compare as changed.
void CExternalActionView::SetEventClass(uint32_t code) {
    m_eventClass = ed::PaddedEventWord(code);
}

void CExternalActionView::SetEventCode(uint32_t code) {
    m_eventCode = ed::PaddedEventWord(code);
}

// Shows the fields that PushToPane has just set. m_bFilling is up meanwhile because setting an
// edit's text sends EN_CHANGE, which OnEditChange would otherwise be free to report as the user's
// change. Without a window the fields simply keep their values.
void CExternalActionView::LoadControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    m_bFilling = TRUE;
    FillControls();
    if (m_grid.GetSafeHwnd() != nullptr) {
        m_grid.m_pRowRecords = m_pParams;
        m_grid.FillRows();
        m_grid.RenumberRows();
    }
    m_bFilling = FALSE;
}

// Closes a cell edit that is still open, and does nothing if there is none. PullFromPane uses
// CommitCellEdit instead where the edit has to stay open.
void CExternalActionView::CommitGridEdit() {
    if (CExternalActionListCtrl* pGrid = GetListCtrl();
        pGrid != nullptr && pGrid->GetSafeHwnd() != nullptr && pGrid->IsEditing())
        pGrid->EndEdit(TRUE);
}

// Returning FALSE leaves the message to normal dispatch, so the focused control gets it; the base
// version would first offer it to the dialog's keyboard handling. GetKeyState is negative while a
// key is down, so this holds for any message that arrives with Ctrl pressed.
BOOL CExternalActionView::PreTranslateMessage(MSG* pMsg) {
    // The grid's own keys reach the grid, not the dialog's navigation.
    if (::GetKeyState(VK_CONTROL) < 0)
        return FALSE;
    if (pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == VK_INSERT || pMsg->wParam == VK_F6 || pMsg->wParam == VK_F4))
        return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}

// The editor creates the panes with itself as parent, so the parent decides. A pane under some
// other window counts as editable.
BOOL CExternalActionView::IsEditorEditable() const {
    auto* pEditor = dynamic_cast<CActionWindow*>(GetParent());
    return pEditor != nullptr ? pEditor->IsEditable() : TRUE;
}

// Ids without a control in this pane are skipped.
void CExternalActionView::EnableIds(std::initializer_list<UINT> ids, BOOL enable) {
    for (UINT id : ids) {
        if (CWnd* pControl = GetDlgItem(static_cast<int>(id)))
            pControl->EnableWindow(enable);
    }
}

void CExternalActionView::NotifyModified() {
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// The DLL name, the command and the Java path share one string, which is why the text survives a
// change of type. The message map covers a whole range of ids, so an id that is no known edit gets
// null, and OnEditKillFocus then leaves.
CString* CExternalActionView::ValueOfEdit(UINT id) {
    switch (id) {
        case WinPane::IDC_DLL:
        case UnixPane::IDC_COMMAND:
        case JavaPane::IDC_PATH:
            return &m_strTarget;
        case JavaPane::IDC_SERVER:
            return &m_strServer;
        case JavaPane::IDC_PORT:
            return &m_strPort;
        default:
            return nullptr;
    }
}

// Remembers the last focused control and is not cleared when the focus leaves, so a search started
// from another window still knows where to begin. For controls tied by DDX_Control, GetDlgItem
// returns the member object itself; that is what makes comparisons such as m_pFocused == &m_port
// work.
void CExternalActionView::OnEditSetFocus(UINT nID) {
    if (CWnd* pEdit = GetDlgItem(static_cast<int>(nID)))
        m_pFocused = pEdit;
}

// Copies the text only if the user has changed it since it was last set or copied. Clearing the
// flag keeps the next loss of focus from copying the same text again.
void CExternalActionView::OnEditKillFocus(UINT nID) {
    auto* pEdit = dynamic_cast<CEdit*>(GetDlgItem(static_cast<int>(nID)));
    CString* pValue = ValueOfEdit(nID);
    if (pEdit == nullptr || pValue == nullptr || !pEdit->GetModify())
        return;
    pEdit->GetWindowText(*pValue);
    pEdit->SetModify(FALSE);
}

// Reports typing only: the edit must have the focus and the pane must not be filling its controls.
void CExternalActionView::OnEditChange(UINT nID) {
    CWnd* pEdit = GetDlgItem(static_cast<int>(nID));
    if (!m_bFilling && pEdit != nullptr && CWnd::GetFocus() == pEdit)
        NotifyModified();
}

void CExternalActionView::OnGridSetFocus() {
    m_pFocused = &m_grid;
}

// With no selected row the answer is 0, so a search begins at the first row instead of passing -1,
// which the callers use as the location of a plain edit.
int CExternalActionView::GridRow() {
    int row = -1;
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.GetSelectedRow(&row, nullptr);
    return row < 0 ? 0 : row;
}

// Gives 0 for null and for a control that is not an edit, such as the grid, since the cast then
// yields null.
int CExternalActionView::SelectionStart(CWnd* pWnd) const {
    auto* pEdit = dynamic_cast<CEdit*>(pWnd);
    if (pEdit == nullptr || pEdit->GetSafeHwnd() == nullptr)
        return 0;
    int start = 0;
    int end = 0;
    pEdit->GetSel(start, end);
    return start;
}

// Succeeds only if the grid was the last control in focus; the caller must otherwise choose an
// edit itself. The search starts at the second parameter property, as the first column of the DLL
// pane holds just a number.
BOOL CExternalActionView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (GetListCtrl() == nullptr || m_pFocused != &m_grid)
        return FALSE;
    match.SetLocation(TExternalQuerySpecification::kPropertyParameterSecond,
                      bFromTop ? 0 : GridRow());
    return TRUE;
}

// The table row found here tells how a property's text is reached: through a grid cell, with its
// column, or in another way. ShowMatch and ReplaceMatch branch on it.
const corvane::editors::PropertyRow* CExternalActionView::MatchRow(
    const CActionMatch& match) const {
    return corvane::editors::FindEditorRow(Kind(), match.GetPropertyId());
}

void CExternalActionView::ShowMatch(const CActionMatch& match) {
    namespace ed = corvane::editors;
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow != nullptr && pRow->access == ed::TextAccess::kGridCell)
        m_grid.SelectRow(match.GetItem(), pRow->column);
    else
        ed::SelectMatchText(*this, pRow, match);
}

// For a grid cell, the text passed in becomes the cell's whole content, so it has to be the
// complete new value and not just the replaced piece. The unnamed argument is ignored. A null text
// empties the cell.
void CExternalActionView::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    namespace ed = corvane::editors;
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow != nullptr && pRow->access == ed::TextAccess::kGridCell)
        m_grid.SetCellText(match.GetItem(), pRow->column, lpszText != nullptr ? lpszText : "");
    else
        ed::ReplaceMatchText(*this, pRow, lpszText);
}

// Moves only the right edge, to 10 pixels short of the client's. With the left edge at 80, a
// client 400 wide gives a right edge of 390; one 85 wide would give 75, left of the start, so the
// control stays as it was. GetWindowRect answers in screen coordinates, hence the conversion
// before MoveWindow.
void CExternalActionView::StretchToRight(UINT id, const CRect& client) {
    CWnd* pControl = GetDlgItem(static_cast<int>(id));
    if (pControl == nullptr)
        return;
    CRect rect;
    pControl->GetWindowRect(&rect);
    ScreenToClient(&rect);
    rect.right = client.right - 10;
    if (rect.right > rect.left)
        pControl->MoveWindow(&rect, TRUE);
}

// WM_SIZE can arrive while the dialog is being created, before the controls are there, so both the
// edits and the grid are checked first. The grid keeps its top left corner and takes the remaining
// space less 10 pixels at the right and bottom.
void CExternalActionView::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    CRect client;
    GetClientRect(&client);
    LayoutEdits(client);
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    CRect grid;
    m_grid.GetWindowRect(&grid);
    ScreenToClient(&grid);
    grid.right = client.right - 10;
    grid.bottom = client.bottom - 10;
    if (grid.right > grid.left && grid.bottom > grid.top)
        m_grid.MoveWindow(&grid, TRUE);
}

// The CPaintDC has to be constructed even if nothing is drawn: it validates the window, and
// without it Windows would keep sending WM_PAINT.
void CExternalActionView::OnPaint() {
    CPaintDC dc(this);
    if (m_grid.GetSafeHwnd() != nullptr && CWnd::GetFocus() == &m_grid)
        m_grid.PaintFrame();
}

// The menu is placed in screen coordinates while the base class expects the client point, so the
// conversion works on a copy.
void CExternalActionView::OnRButtonUp(UINT nFlags, CPoint point) {
    if (auto* pEditor = dynamic_cast<CActionWindow*>(FindParentActionWindow(this))) {
        CPoint screen = point;
        ClientToScreen(&screen);
        pEditor->TrackContextMenu(screen.x, screen.y, nullptr);
    }
    CDialog::OnRButtonUp(nFlags, point);
}

// --- The library-call pane ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExternalWinView, CExternalActionView)

CExternalWinView::CExternalWinView(CWnd* pParent) : CExternalActionView(kTemplate, pParent) {}

// The grid member belongs to the base class, but each derived pane ties it to its own IDC_GRID
// control here. Until this has run, m_grid has no window, which is what the base class's handle
// checks allow for.
void CExternalWinView::DoDataExchange(CDataExchange* pDX) {
    CExternalActionView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DLL, m_target);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

// The limit holds for typing only. A longer stored text set by FillControls is still shown in
// full.
void CExternalWinView::InitControls() {
    m_target.LimitText(kTargetLimit);
}

// DLL arguments go by position, so the first column is a number and not a name.
void CExternalWinView::HeadingIds(UINT& first, UINT& second) const {
    first = IDS_HEADING_NUM;
    second = IDS_HEADING_VALUE;
}

// The cleared flag marks the text as loaded, so OnEditKillFocus does not take it for the user's
// input.
void CExternalWinView::FillControls() {
    m_target.SetWindowText(m_strTarget);
    m_target.SetModify(FALSE);
}

// Reads the box directly, because the focus may still be in it and OnEditKillFocus may not have
// copied the latest typing yet.
void CExternalWinView::ReadControls() {
    if (GetDlgItem(IDC_DLL) != nullptr)
        m_target.GetWindowText(m_strTarget);
}

void CExternalWinView::EnableControls() {
    EnableIds({IDC_GRID, IDC_DLL, IDC_DLL_LABEL, IDC_PARAMS_LABEL}, IsEditorEditable());
}

void CExternalWinView::LayoutEdits(const CRect& client) {
    StretchToRight(IDC_DLL, client);
}

// From the top, the search starts at the first character of the DLL name. Otherwise it resumes in
// the grid if that had the focus, or at the selection in the DLL box: with the caret after five
// characters, the range starts at 5 with length 0.
BOOL CExternalWinView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    int start = 0;
    if (!bFromTop) {
        if (m_pFocused == &m_grid && CExternalActionView::GetFindStart(match, FALSE))
            return TRUE;
        if (m_pFocused != &m_grid)
            start = SelectionStart(&m_target);
    }
    match.SetLocation(TExternalQuerySpecification::kPropertyTarget, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// --- The command-line pane ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExternalUnixView, CExternalActionView)

CExternalUnixView::CExternalUnixView(CWnd* pParent) : CExternalActionView(kTemplate, pParent) {}

void CExternalUnixView::DoDataExchange(CDataExchange* pDX) {
    CExternalActionView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMMAND, m_target);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

void CExternalUnixView::InitControls() {
    m_target.LimitText(kTargetLimit);
    m_target.Initialize();
}

// Environment variables have names, so here both columns are text, and GetFindStart begins with
// the first one.
void CExternalUnixView::HeadingIds(UINT& first, UINT& second) const {
    first = IDS_HEADING_NAME;
    second = IDS_HEADING_VALUE;
}

void CExternalUnixView::FillControls() {
    m_target.SetWindowText(m_strTarget);
    m_target.SetModify(FALSE);
}

void CExternalUnixView::ReadControls() {
    if (GetDlgItem(IDC_COMMAND) != nullptr)
        m_target.GetWindowText(m_strTarget);
}

void CExternalUnixView::EnableControls() {
    EnableIds({IDC_COMMAND, IDC_GRID, IDC_COMMAND_LABEL, IDC_VARIABLES_LABEL}, IsEditorEditable());
}

void CExternalUnixView::LayoutEdits(const CRect& client) {
    StretchToRight(IDC_COMMAND, client);
}

// Unlike the DLL pane, a search resumed in the grid starts at the first parameter property, so the
// variable names are searched as well.
BOOL CExternalUnixView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (!bFromTop && m_pFocused == &m_grid) {
        match.SetLocation(TExternalQuerySpecification::kPropertyParameterFirst, GridRow());
        return TRUE;
    }
    match.SetLocation(TExternalQuerySpecification::kPropertyTarget, -1);
    match.SetRange(bFromTop ? 0 : SelectionStart(&m_target), 0);
    return TRUE;
}

// --- The Java pane -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExternalJavaView, CExternalActionView)

BEGIN_MESSAGE_MAP(CExternalJavaView, CExternalActionView)
ON_BN_CLICKED(CExternalJavaView::IDC_CLASS, &CExternalJavaView::OnClassClicked)
ON_BN_CLICKED(CExternalJavaView::IDC_BEAN, &CExternalJavaView::OnBeanClicked)
END_MESSAGE_MAP()

CExternalJavaView::CExternalJavaView(CWnd* pParent) : CExternalActionView(kTemplate, pParent) {}

void CExternalJavaView::DoDataExchange(CDataExchange* pDX) {
    CExternalActionView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SERVER, m_server);
    DDX_Control(pDX, IDC_PORT, m_port);
    DDX_Control(pDX, IDC_PATH, m_path);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

void CExternalJavaView::InitControls() {
    m_server.LimitText(kServerLimit);
    m_port.LimitText(kPortLimit);
    m_path.LimitText(kPathLimit);
}

void CExternalJavaView::HeadingIds(UINT& first, UINT& second) const {
    first = IDS_HEADING_NUM;
    second = IDS_HEADING_VALUE;
}

// CheckRadioButton clears the buttons from the first id to the second and checks the chosen one,
// so no other control's id may lie between them.
void CExternalJavaView::FillControls() {
    CheckRadioButton(IDC_CLASS, IDC_BEAN, m_bBean ? IDC_BEAN : IDC_CLASS);
    m_server.SetWindowText(m_strServer);
    m_port.SetWindowText(m_strPort);
    m_path.SetWindowText(m_strTarget);
    for (CEdit* pEdit : {static_cast<CEdit*>(&m_server), static_cast<CEdit*>(&m_port),
                         static_cast<CEdit*>(&m_path)})
        pEdit->SetModify(FALSE);
}

// m_bBean is not read here, as the click handlers keep it up to date.
void CExternalJavaView::ReadControls() {
    if (GetDlgItem(IDC_PATH) != nullptr)
        m_path.GetWindowText(m_strTarget);
    if (GetDlgItem(IDC_SERVER) != nullptr)
        m_server.GetWindowText(m_strServer);
    if (GetDlgItem(IDC_PORT) != nullptr)
        m_port.GetWindowText(m_strPort);
}

void CExternalJavaView::EnableControls() {
    EnableIds({IDC_GRID, IDC_PATH, IDC_CLASS, IDC_BEAN, IDC_SERVER, IDC_PORT, IDC_SERVER_LABEL,
               IDC_PORT_LABEL, IDC_PATH_LABEL, IDC_ARGUMENTS_LABEL},
              IsEditorEditable());
}

// Lays out the server and port row from left to right; the server label stays put and the vertical
// positions are kept. GetDlgItem finds nothing while the pane is still being created, and then the
// row is left alone.
void CExternalJavaView::LayoutEdits(const CRect& client) {
    CWnd* pServerLabel = GetDlgItem(IDC_SERVER_LABEL);
    CWnd* pPortLabel = GetDlgItem(IDC_PORT_LABEL);
    CWnd* pServer = GetDlgItem(IDC_SERVER);
    CWnd* pPort = GetDlgItem(IDC_PORT);
    if (pServerLabel != nullptr && pPortLabel != nullptr && pServer != nullptr &&
        pPort != nullptr) {
        const int s = Spacing();
        CRect serverLabel, portLabel, server, port;
        pServerLabel->GetWindowRect(&serverLabel);
        ScreenToClient(&serverLabel);
        pPortLabel->GetWindowRect(&portLabel);
        ScreenToClient(&portLabel);
        pServer->GetWindowRect(&server);
        ScreenToClient(&server);
        pPort->GetWindowRect(&port);
        ScreenToClient(&port);
        // What remains for the two edits after the labels, three gaps and 20 pixels for the sides.
        // With a client 400 wide, gaps of 5 and labels of 70 and 30, that is 265. The server gets
        // 65 percent, 172 pixels, and the port 35 percent, 92; integer division drops the odd
        // pixel. If nothing remains, the controls keep their places.
        const int available = client.Width() - 20 - 3 * s - serverLabel.Width() - portLabel.Width();
        if (available > 0) {
            const int serverWidth = 65 * available / 100;
            const int portWidth = 35 * available / 100;
            const int serverLeft = serverLabel.right + s;
            pServer->MoveWindow(serverLeft, server.top, serverWidth, server.Height(), TRUE);
            const int labelLeft = serverLeft + serverWidth + s;
            pPortLabel->MoveWindow(labelLeft, portLabel.top, portLabel.Width(), portLabel.Height(),
                                   TRUE);
            pPort->MoveWindow(labelLeft + portLabel.Width() + s, port.top, portWidth, port.Height(),
                              TRUE);
        }
    }
    StretchToRight(IDC_PATH, client);
}

// The field is set before the notice goes out, since a receiver that saves at once gets the value
// through PullFromPane, which copies m_bBean without asking the button.
void CExternalJavaView::OnClassClicked() {
    m_bBean = FALSE;
    NotifyModified();
}

void CExternalJavaView::OnBeanClicked() {
    m_bBean = TRUE;
    NotifyModified();
}

// From the top, the search starts at the server. Otherwise it resumes at the control last in
// focus; the server box stands in if none has had the focus yet or a radio button has it now.
BOOL CExternalJavaView::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    if (bFromTop) {
        match.SetLocation(TJavaQuerySpecification::kPropertyHost, -1);
        match.SetRange(0, 0);
        return TRUE;
    }
    if (m_pFocused == &m_grid) {
        match.SetLocation(TJavaQuerySpecification::kPropertyArgument, GridRow());
        return TRUE;
    }
    int id = TJavaQuerySpecification::kPropertyHost;
    if (m_pFocused == &m_port)
        id = TJavaQuerySpecification::kPropertyPort;
    else if (m_pFocused == &m_path)
        id = TJavaQuerySpecification::kPropertyClassName;
    match.SetLocation(id, -1);
    match.SetRange(m_pFocused != nullptr ? SelectionStart(m_pFocused) : 0, 0);
    return TRUE;
}

// --- The editor window -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CExternalActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CExternalActionWindow, CActionWindow)
ON_WM_CREATE()
ON_WM_SIZE()
ON_CBN_SELCHANGE(CExternalActionWindow::IDC_TYPE, &CExternalActionWindow::OnTypeChanged)
END_MESSAGE_MAP()

CExternalActionWindow::CExternalActionWindow() : CActionWindow(RegisteredForm()) {
    // A new window starts as a library call, matching the DLL pane that OnInitialUpdate selects.
    m_call.externalKind = kExternalLibraryCall;
    // The three panes work on one list owned by this window. That is why PushToPane and
    // PullFromPane copy no parameters, and why the rows stay when the type changes.
    for (CExternalActionView* pPane : {static_cast<CExternalActionView*>(&m_dllPane),
                                       static_cast<CExternalActionView*>(&m_commandPane),
                                       static_cast<CExternalActionView*>(&m_javaPane)})
        pPane->m_pParams = &m_params;
}

CExternalActionWindow::~CExternalActionWindow() {
    DeleteParams();
}

// The list holds bare pointers that this window owns. Each is taken out before it is deleted, so
// the list does not keep a dangling entry.
void CExternalActionWindow::DeleteParams() {
    while (!m_params.IsEmpty())
        delete static_cast<CObject*>(m_params.RemoveHead());
}

void CExternalActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TYPE, m_type);
}

// The panes are made here, as children of the form, so they exist before OnInitialUpdate selects
// one. A pane without a window is passed over by the handle checks in the other methods.
int CExternalActionWindow::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CFormView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_dllPane.Create(WinPane::kTemplate, this);
    m_commandPane.Create(UnixPane::kTemplate, this);
    m_javaPane.Create(JavaPane::kTemplate, this);
    // Only the chosen pane is ever on the screen.
    for (CExternalActionView* pPane : {static_cast<CExternalActionView*>(&m_dllPane),
                                       static_cast<CExternalActionView*>(&m_commandPane),
                                       static_cast<CExternalActionView*>(&m_javaPane)}) {
        if (pPane->GetSafeHwnd() != nullptr)
            pPane->ShowWindow(SW_HIDE);
    }
    return 0;
}

// OnInitialUpdate and SetAction both call this and either may come first; the count check keeps
// the entries from being added twice.
void CExternalActionWindow::FillTypeBox() {
    if (m_type.GetSafeHwnd() == nullptr || m_type.GetCount() > 0)
        return;
    for (const char* entry : kTypeEntries)
        m_type.AddString(entry);
}

void CExternalActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(378, 281), CPoint(-1, -1), CPoint(378, 281));
    FillTypeBox();
    // A window that took its action before this point shows that action's pane.
    if (m_pCurrentPane == nullptr) {
        // SetCurSel sends no CBN_SELCHANGE, so OnTypeChanged does not run and the pane has to be
        // selected by hand.
        m_type.SetCurSel(ed::kExternalDllPane);
        SelectPane();
    }
    m_type.SetFocus();
    if (m_pCurrentPane != nullptr)
        m_pCurrentPane->CommitGridEdit();
}

// Switches the visible pane to match the type box but moves no data: callers pull from the old
// pane before and push to the new one after. With no selection the index is -1, and the current
// pane stays.
void CExternalActionWindow::SelectPane() {
    CExternalActionView* pPane = nullptr;
    switch (m_type.GetCurSel()) {
        case ed::kExternalDllPane:
            pPane = &m_dllPane;
            break;
        case ed::kExternalCommandPane:
            pPane = &m_commandPane;
            break;
        case ed::kExternalJavaPane:
            pPane = &m_javaPane;
            break;
        default:
            return;
    }
    if (m_pCurrentPane != nullptr && m_pCurrentPane != pPane &&
        m_pCurrentPane->GetSafeHwnd() != nullptr) {
        m_pCurrentPane->ShowWindow(SW_HIDE);
        m_pCurrentPane->EnableWindow(FALSE);
    }
    m_pCurrentPane = pPane;
    // The pane gets its place before it is shown, since LayoutPane, called on resizing, moves just
    // the current pane and this one may still have an old size.
    LayoutPane();
    if (pPane->GetSafeHwnd() != nullptr) {
        pPane->ShowWindow(SW_SHOW);
        pPane->EnableWindow(TRUE);
    }
}

// The offset of 39 or 49 pixels leaves room for the type box and the separator, and 2 pixels stay
// free at the other edges. A client of 378 by 281 with the small font gives a pane from (2, 39) to
// (376, 279). If the window is too small to leave a positive area, the pane is not moved.
void CExternalActionWindow::LayoutPane() {
    if (m_pCurrentPane == nullptr || m_pCurrentPane->GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int top = client.top + (IsLargeDialogFont() ? 49 : 39);
    if (client.right - 2 <= client.left + 2 || client.bottom - 2 <= top)
        return;
    m_pCurrentPane->MoveWindow(CRect(client.left + 2, top, client.right - 2, client.bottom - 2),
                               TRUE);
}

void CExternalActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (CWnd* pSeparator = GetDlgItem(IDC_SEPARATOR)) {
        CRect client;
        GetClientRect(&client);
        CRect line;
        pSeparator->GetWindowRect(&line);
        ScreenToClient(&line);
        line.right = client.right;
        if (line.right > line.left)
            pSeparator->MoveWindow(&line, TRUE);
    }
    LayoutPane();
}

// Tells whether the action item names this window as its frame or pane editor. In that case
// PushToPane does not take the focus and PullFromPane leaves a cell edit open.
BOOL CExternalActionWindow::IsItemsEditor() const {
    return m_pActionItem != nullptr &&
           (m_pActionItem->GetFrameEditor() == this || m_pActionItem->GetPaneEditor() == this);
}

// The fields must be set before LoadControls, which fills the controls from them. The event class
// and code have no control in the panes; they travel along so that PullFromPane can hand them
// back.
void CExternalActionWindow::PushToPane() {
    if (m_pCurrentPane == nullptr)
        return;
    m_pCurrentPane->m_strServer = m_call.server;
    m_pCurrentPane->m_strPort = m_call.port;
    m_pCurrentPane->m_bBean = m_call.bean;
    m_pCurrentPane->m_strTarget = m_call.target;
    m_pCurrentPane->SetEventClass(m_call.eventClass);
    m_pCurrentPane->SetEventCode(m_call.eventCode);
    m_pCurrentPane->LoadControls();
    if (!IsItemsEditor() && m_pCurrentPane->GetSafeHwnd() != nullptr)
        m_pCurrentPane->SetFocus();
}

// The reverse of PushToPane. The controls are read into the pane's fields first; for a pane
// without a window, the fields still hold what was last pushed. The external kind is not touched,
// as it follows the type box.
void CExternalActionWindow::PullFromPane() {
    if (m_pCurrentPane == nullptr)
        return;
    if (m_pCurrentPane->GetSafeHwnd() != nullptr)
        m_pCurrentPane->ReadControls();
    m_call.server = m_pCurrentPane->m_strServer;
    m_call.port = m_pCurrentPane->m_strPort;
    m_call.bean = m_pCurrentPane->m_bBean;
    m_call.target = m_pCurrentPane->m_strTarget;
    m_call.eventClass = m_pCurrentPane->m_eventClass;
    m_call.eventCode = m_pCurrentPane->m_eventCode;
    if (!IsItemsEditor()) {
        m_pCurrentPane->CommitGridEdit();
        return;
    }
    // The cell being typed counts, its edit staying open: each keystroke writes the action.
    if (CExternalActionListCtrl* pGrid = m_pCurrentPane->GetListCtrl();
        pGrid != nullptr && pGrid->GetSafeHwnd() != nullptr && pGrid->IsEditing())
        pGrid->CommitCellEdit();
}

// The order is essential. The box already shows the new type while m_pCurrentPane is still the old
// pane, so its values are pulled and its cell edit closed before SelectPane switches. Pushing then
// carries them over: a name typed as the DLL appears as the command after choosing the command
// line. The notice goes last, when the new pane is filled.
void CExternalActionWindow::OnTypeChanged() {
    const int pane = m_type.GetCurSel();
    m_call.externalKind = ed::ExternalKindForPane(pane, m_call.externalKind);
    PullFromPane();
    if (m_pCurrentPane != nullptr)
        m_pCurrentPane->CommitGridEdit();
    SelectPane();
    PushToPane();
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// Without a specification or a window, nothing beyond the base call happens. The type box has to
// be filled before an entry can be selected, and the pane selected before PushToPane, which writes
// to the current one. A negative pane number ends the loading and leaves the shown pane as it is.
void CExternalActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    TQuerySpecification* pSpecification = pItem != nullptr ? pItem->GetSpecification() : nullptr;
    if (pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    FillTypeBox();
    const int pane = ed::LoadExternalCall(*pSpecification, m_call, m_params);
    if (pane < 0)
        return;
    m_type.SetCurSel(pane);
    SelectPane();
    PushToPane();
    // The state SaveAction compares against. The parameters are kept as texts because m_params
    // holds pointers to objects that the grid works on, so a copy of the pointers would not show a
    // change.
    m_loadedCall = m_call;
    // The codes as the pane shows them, which is how they come back.
    m_loadedCall.eventClass = ed::PaddedEventWord(m_call.eventClass);
    m_loadedCall.eventCode = ed::PaddedEventWord(m_call.eventCode);
    m_loadedParams = ed::ExternalParamTexts(m_params);
    m_nLoadedPane = pane;
    m_bLoaded = TRUE;
}

// The pull comes first so that the comparison sees what is in the controls now, including text
// whose box still has the focus.
void CExternalActionWindow::SaveAction() {
    PullFromPane();
    TQuerySpecification* pSpecification =
        m_pActionItem != nullptr ? m_pActionItem->GetSpecification() : nullptr;
    if (pSpecification == nullptr)
        return;
    const int pane = m_type.GetSafeHwnd() != nullptr ? m_type.GetCurSel() : -1;
    // An action only looked at stays as it was stored: its kinds and keywords are not
    // normalised by a write-back nobody asked for.
    const bool unchanged = pane == m_nLoadedPane && m_call == m_loadedCall &&
                           ed::ExternalParamTexts(m_params) == m_loadedParams;
    if (!unchanged) {
        TQuerySpecification* pOld = nullptr;
        TQuerySpecification* pWritten =
            ed::WriteExternalCall(*pSpecification, m_call, m_params, pane, &pOld);
        // A non-null pOld means the write produced a new specification object. The item is given
        // the new one before the old one is deleted, so it does not point to freed memory; from
        // here on pSpecification may be dangling and must not be used.
        if (pOld != nullptr) {
            m_pActionItem->SetSpecification(pWritten);
            delete pOld;
        }
        // The written state becomes the new reference, so another save without further edits
        // writes nothing.
        m_loadedCall = m_call;
        m_loadedParams = ed::ExternalParamTexts(m_params);
        m_nLoadedPane = pane;
    }
    CActionWindow::SaveAction();
}

// Goes through the hidden panes as well, so a pane chosen later already has the right state. This
// concerns the controls inside; SelectPane enables and disables the pane windows themselves.
void CExternalActionWindow::EnableControls() {
    if (m_type.GetSafeHwnd() != nullptr)
        m_type.EnableWindow(m_bEditable);
    for (CExternalActionView* pPane : {static_cast<CExternalActionView*>(&m_dllPane),
                                       static_cast<CExternalActionView*>(&m_commandPane),
                                       static_cast<CExternalActionView*>(&m_javaPane)}) {
        if (pPane->GetSafeHwnd() != nullptr)
            pPane->EnableControls();
    }
}

// Searching works on the visible pane alone, and FALSE tells the caller that there is no pane to
// search yet.
BOOL CExternalActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    return m_pCurrentPane != nullptr ? m_pCurrentPane->GetFindStart(match, bFromTop) : FALSE;
}

void CExternalActionWindow::ShowMatch(const CActionMatch& match) {
    if (m_pCurrentPane != nullptr)
        m_pCurrentPane->ShowMatch(match);
}

void CExternalActionWindow::ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText) {
    if (m_pCurrentPane != nullptr)
        m_pCurrentPane->ReplaceMatch(match, nUnused, lpszText);
}
