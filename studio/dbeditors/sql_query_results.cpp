/*
 * Shows the outcome of a query: a sheet with one page holding the rows in a grid and one holding
 * the log in a read-only edit. Both kinds of output enter through the sheet, which activates the
 * matching page, lays it out and then fills it, because column widths and scrolling depend on the
 * final size. The grid borrows its row records from the result set it is given, so that set must
 * outlive their use. Activating either page also rewrites the row panes of the frame window. Sheet
 * layout stays switched off until the view's initial update.
 */
#include "studio/dbeditors/sql_query_results.h"

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/keyboard.h"
#include "studio/dbeditors/search_action_sheet.h"
#include "studio/dbeditors/sql_query_window.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
// The selection has to stay visible without the focus, since the frame hands the focus back to the
// SQL text after showing rows.
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT |
                             LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED;
// A read-only edit asks for its colours as a static control, which is why OnCtlColor tests for
// CTLCOLOR_STATIC.
constexpr DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL |
                            ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_WANTRETURN |
                            ES_NOHIDESEL;

// The size given here is a starting value; OnSize stretches the control over the whole page.
const res::DialogItemTemplate kResultsItems[] = {
    {WC_LISTVIEW, CSQLQueryResultsPage::IDC_GRID, "", 0, 0, 300, 130, kGridStyle, 0},
};
const res::DialogTemplate kResults = {0, 0, 300, 130, kPage, 0, "Results", nullptr, 0,
                                      kResultsItems};
const res::DialogItemTemplate kLogItems[] = {
    {"EDIT", CSQLQueryLogsPage::IDC_LOG, "", 0, 0, 300, 130, kLogStyle, 0},
};
const res::DialogTemplate kLogs = {0, 0, 300, 130, kPage, 0, "Log", nullptr, 0, kLogItems};

// Null when there is no parent frame or it is of another class, so callers have to check.
CSQLQueryWindow* QueryFrameOf(const CWnd* pWnd) {
    return dynamic_cast<CSQLQueryWindow*>(pWnd->GetParentFrame());
}

int FrameClientWidth(CSQLQueryWindow* pFrame) {
    CRect client;
    pFrame->GetClientRect(&client);
    return client.Width();
}

}  // namespace

// --- Grid -----------------------------------------------------------------------------------------

BOOL CSQLResultsGrid::GetRowCells(void* record, CStringArray& cells) {
    // A record belongs to the attached result set; with none attached it must not be read.
    if (m_pRowRecords == nullptr || record == nullptr)
        return FALSE;
    const auto* row = static_cast<const db::CSQLResultRow*>(record);
    CString text;
    // GetAt ends the loop by failing past the last value: a row of three values adds cells for 0,
    // 1 and 2 and stops at 3.
    for (int i = 0; row->GetAt(i, text); ++i)
        cells.Add(text);
    // A row without values still yields one empty cell, so a successful call does not leave the
    // array empty.
    if (cells.GetSize() == 0)
        cells.Add(CString());
    return TRUE;
}

// --- Results page ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLQueryResultsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSQLQueryResultsPage, CPropertyPage)
ON_WM_SIZE()
ON_NOTIFY(NM_CLICK, CSQLQueryResultsPage::IDC_GRID, &CSQLQueryResultsPage::OnGridClick)
ON_NOTIFY(LVN_KEYDOWN, CSQLQueryResultsPage::IDC_GRID, &CSQLQueryResultsPage::OnGridKeyDown)
ON_MESSAGE(WM_SQLRESULTS_SELCHANGE, &CSQLQueryResultsPage::OnSelChange)
END_MESSAGE_MAP()

CSQLQueryResultsPage::CSQLQueryResultsPage()
    : CPropertyPage(res::RegisterDialogOnce(kTemplate, &kResults)) {}

CSQLQueryResultsPage::~CSQLQueryResultsPage() {
    // The records belong to the result set, and the grid member is destroyed after this body.
    // Detaching them first keeps the grid's teardown away from rows that may already be gone.
    m_grid.m_pRowRecords = nullptr;
}

void CSQLQueryResultsPage::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

BOOL CSQLQueryResultsPage::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the grid; columns can be added only after
    // that.
    CPropertyPage::OnInitDialog();
    BuildBlankColumns();
    return TRUE;
}

BOOL CSQLQueryResultsPage::OnSetActive() {
    // The Log page blanks both row panes when activated, so this page restores them from its own
    // count and selection.
    UpdateTotalRows();
    UpdateCurrentRow();
    // The layout request is posted, so it runs after the sheet has finished switching pages.
    if (CPropertySheet* pSheet = GetSheet())
        pSheet->PostMessage(WM_SEARCHSHEET_LAYOUT);
    return CPropertyPage::OnSetActive();
}

CSQLQueryWindow* CSQLQueryResultsPage::GetQueryFrame() const {
    return QueryFrameOf(this);
}

void CSQLQueryResultsPage::OnSize(UINT nType, int cx, int cy) {
    CPropertyPage::OnSize(nType, cx, cy);
    // A size message can arrive before the grid is attached.
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    m_grid.MoveWindow(0, 0, cx, cy, TRUE);
    // Blank columns are measured from the window's width, so a resize calls for new ones.
    if (m_grid.GetItemCount() == 0)
        BuildBlankColumns();
}

void CSQLQueryResultsPage::RemoveRowsAndColumns() {
    // The count is reset even without a grid window, so the panes do not report rows of an earlier
    // query.
    m_nRowCount = 0;
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    // Detached before the deletes, so that a redraw or notice they cause cannot reach the old
    // rows.
    m_grid.m_pRowRecords = nullptr;
    m_grid.DeleteAllItems();
    m_grid.DeleteAllColumns();
}

void CSQLQueryResultsPage::BuildBlankColumns() {
    CSQLQueryWindow* pFrame = GetQueryFrame();
    if (pFrame == nullptr || m_grid.GetSafeHwnd() == nullptr)
        return;
    m_grid.DeleteAllColumns();
    CStringArray headings;
    CUIntArray widths;
    for (int width : db::BlankColumnWidths(FrameClientWidth(pFrame))) {
        headings.Add(db::SqlQueryText(db::IDS_SQL_BLANK));
        widths.Add(static_cast<UINT>(width));
    }
    if (headings.GetSize() > 0)
        m_grid.SetColumnsWithDefaultFormats(headings, widths);
}

// The old content goes first, whatever the new result holds. After the call the grid still points
// into the result set; RemoveRowsAndColumns ends that, so the caller must not free the rows before
// then.
void CSQLQueryResultsPage::ShowResults(const CStringArray& names, db::CSQLResultSet& results) {
    const int columns = results.GetColumnCount();
    RemoveRowsAndColumns();
    UpdateTotalRows();
    UpdateCurrentRow();
    if (columns == 0) {
        BuildBlankColumns();
        return;
    }
    m_nRowCount = results.GetCount();
    CSQLQueryWindow* pFrame = GetQueryFrame();
    const int clientWidth = pFrame != nullptr ? FrameClientWidth(pFrame) : 0;
    const int perPage = m_grid.GetSafeHwnd() != nullptr ? m_grid.GetCountPerPage() : 0;
    // The columns share one width, worked out from the frame's width, the row count, the rows that
    // fit on a page and the column count. A missing frame or grid counts as 0.
    const int width = db::ResultColumnWidth(clientWidth, m_nRowCount, perPage, columns);
    CStringArray headings;
    CUIntArray widths;
    for (int c = 0; c < columns; ++c) {
        // There may be fewer names than columns: with two names for three columns, the third
        // heading is empty.
        headings.Add(c < names.GetSize() ? names[c] : CString());
        widths.Add(static_cast<UINT>(width));
    }
    m_grid.m_pRowRecords = &results.GetRows();
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    // The columns must exist before FillRows puts cells into them.
    m_grid.SetColumnsWithDefaultFormats(headings, widths);
    m_grid.FillRows();
    UpdateTotalRows();
}

void CSQLQueryResultsPage::Clear() {
    RemoveRowsAndColumns();
    UpdateTotalRows();
    UpdateCurrentRow();
}

void CSQLQueryResultsPage::UpdateTotalRows() {
    CString text;
    // With no rows the text stays empty, which blanks the pane instead of showing a zero.
    if (m_nRowCount > 0)
        text.Format(db::SqlQueryText(db::IDS_SQL_TOTAL_ROWS), m_nRowCount);
    if (CSQLQueryWindow* pFrame = GetQueryFrame())
        pFrame->SetTotalRowsText(text);
}

void CSQLQueryResultsPage::UpdateCurrentRow() {
    CString text;
    // Only a single selected row has a number to show; none or several blank the pane. Items count
    // from 0, so item 4 appears as row 5.
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.GetSelectedCount() == 1)
        text.Format(db::SqlQueryText(db::IDS_SQL_CURRENT_ROW),
                    m_grid.GetNextItem(-1, LVNI_SELECTED) + 1);
    if (CSQLQueryWindow* pFrame = GetQueryFrame())
        pFrame->SetCurrentRowText(text);
}

void CSQLQueryResultsPage::OnGridClick(NMHDR*, LRESULT* pResult) {
    UpdateCurrentRow();
    *pResult = 0;
}

void CSQLQueryResultsPage::OnGridKeyDown(NMHDR*, LRESULT* pResult) {
    // The key moves the selection after this notice.
    PostMessage(WM_SQLRESULTS_SELCHANGE);
    *pResult = 0;
}

LRESULT CSQLQueryResultsPage::OnSelChange(WPARAM, LPARAM) {
    UpdateCurrentRow();
    return 0;
}

// --- Log page -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLQueryLogsPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSQLQueryLogsPage, CPropertyPage)
ON_WM_SIZE()
ON_WM_CTLCOLOR()
ON_EN_SETFOCUS(CSQLQueryLogsPage::IDC_LOG, &CSQLQueryLogsPage::OnLogSetFocus)
END_MESSAGE_MAP()

CSQLQueryLogsPage::CSQLQueryLogsPage() : CPropertyPage(res::RegisterDialogOnce(kTemplate, &kLogs)) {}

CSQLQueryLogsPage::~CSQLQueryLogsPage() = default;

void CSQLQueryLogsPage::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG, m_log);
}

// Joins the entries into one text, a line each, and replaces the edit's content. Unreadable and
// empty entries are skipped; if nothing remains, the text already shown is kept.
void CSQLQueryLogsPage::ShowLogs(const db::CSQLQueryLogs& log) {
    CString text;
    CString entry;
    bool taken = false;
    for (int i = 0; i < log.GetCount(); ++i) {
        if (!log.GetAt(i, entry) || entry.IsEmpty())
            continue;
        text += entry;
        text += "\r\n";
        taken = true;
    }
    if (!taken || m_log.GetSafeHwnd() == nullptr)
        return;
    m_log.SetWindowText(text);
    ScrollToEnd();
}

void CSQLQueryLogsPage::ScrollToEnd() {
    // LineScroll moves relative to the current position. The full line count reaches the end from
    // wherever the edit stands, and the control stops at its last line.
    if (m_log.GetSafeHwnd() != nullptr)
        m_log.LineScroll(m_log.GetLineCount());
}

BOOL CSQLQueryLogsPage::OnSetActive() {
    if (CSQLQueryWindow* pFrame = QueryFrameOf(this)) {
        pFrame->SetTotalRowsText(CString());
        pFrame->SetCurrentRowText(CString());
        ShowLogs(pFrame->GetLogs());
    }
    // Rearms OnLogSetFocus, which diverts one focus change for each activation.
    m_nFirstFocus = 1;
    if (CPropertySheet* pSheet = GetSheet())
        pSheet->PostMessage(WM_SEARCHSHEET_LAYOUT);
    return CPropertyPage::OnSetActive();
}

void CSQLQueryLogsPage::OnLogSetFocus() {
    if (m_nFirstFocus == 0)
        return;
    // Activating the page must not select the log's text.
    m_nFirstFocus = 0;
    if (CPropertySheet* pSheet = GetSheet())
        if (CWnd* pTabs = pSheet->GetTabControl())
            pTabs->SetFocus();
}

BOOL CSQLQueryLogsPage::PreTranslateMessage(MSG* pMsg) {
    // Tab moves the focus to the sheet's tabs, and the message still goes on to the base class.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && m_log.GetSafeHwnd() != nullptr &&
        pMsg->hwnd == m_log.GetSafeHwnd()) {
        if (CPropertySheet* pSheet = GetSheet())
            if (CWnd* pTabs = pSheet->GetTabControl())
                pTabs->SetFocus();
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

HBRUSH CSQLQueryLogsPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC && pWnd != nullptr && pWnd->GetSafeHwnd() == m_log.GetSafeHwnd()) {
        pDC->SetBkColor(RGB(255, 255, 255));
        // A stock brush belongs to the system, so nobody has to delete it.
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CSQLQueryLogsPage::OnSize(UINT nType, int cx, int cy) {
    CPropertyPage::OnSize(nType, cx, cy);
    if (m_log.GetSafeHwnd() == nullptr)
        return;
    m_log.MoveWindow(0, 0, cx, cy, TRUE);
    // Resizing can rewrap the lines, so the end is brought back into view.
    ScrollToEnd();
}

// --- Sheet ----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLQueryResultsSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CSQLQueryResultsSheet, CPropertySheet)
ON_WM_SIZE()
ON_MESSAGE(WM_SEARCHSHEET_LAYOUT, &CSQLQueryResultsSheet::OnLayoutMessage)
END_MESSAGE_MAP()

CSQLQueryResultsSheet::CSQLQueryResultsSheet() : CPropertySheet("Results", nullptr, 0) {
    AddPage(&m_results);
    AddPage(&m_logs);
}

CSQLQueryResultsSheet::~CSQLQueryResultsSheet() {
    // The pages are members and are destroyed before the base class part. The window goes while
    // they still exist, and removing them keeps the base from holding pointers to dead pages.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
    RemovePage(&m_logs);
    RemovePage(&m_results);
}

void CSQLQueryResultsSheet::ShowLogs(const db::CSQLQueryLogs& log) {
    SetActivePage(&m_logs);
    // Sent, not posted: the edit must have its final size before the text is set and scrolled.
    SendMessage(WM_SEARCHSHEET_LAYOUT);
    m_logs.ShowLogs(log);
    // Dropping the previous rows also ends the grid's hold on their result set.
    m_results.Clear();
}

void CSQLQueryResultsSheet::ShowResults(const CStringArray& names, db::CSQLResultSet& results) {
    SetActivePage(&m_results);
    // The grid needs its final height now, because ShowResults asks how many rows fit on a page.
    SendMessage(WM_SEARCHSHEET_LAYOUT);
    m_results.ShowResults(names, results);
}

void CSQLQueryResultsSheet::OnSize(UINT nType, int cx, int cy) {
    CPropertySheet::OnSize(nType, cx, cy);
    LayoutActivePage();
}

LRESULT CSQLQueryResultsSheet::OnLayoutMessage(WPARAM, LPARAM) {
    LayoutActivePage();
    return 0;
}

void CSQLQueryResultsSheet::LayoutActivePage() {
    // Sizes that arrive during creation are ignored; the view sets the flag in OnInitialUpdate.
    if (m_bLayout)
        PlaceSheetActivePage(this);
}

// --- View -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSQLQueryResultsView, CView)

BEGIN_MESSAGE_MAP(CSQLQueryResultsView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CSQLQueryResultsView::CSQLQueryResultsView() = default;

CSQLQueryResultsView::~CSQLQueryResultsView() = default;

int CSQLQueryResultsView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_sheet.Create(this, WS_CHILD | WS_VISIBLE, 0);
    return 0;
}

void CSQLQueryResultsView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Set before the moves below, so that the size messages they cause lay out the page.
    m_sheet.m_bLayout = TRUE;
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // One pixel short first, so that the full size is a change the sheet lays itself out for.
    m_sheet.MoveWindow(client.left, client.top, client.Width(), client.Height() - 1, FALSE);
    m_sheet.MoveWindow(&client, TRUE);
    m_sheet.ShowWindow(SW_SHOW);
    m_sheet.LayoutActivePage();
}

void CSQLQueryResultsView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // The view can be sized before OnCreate has made the sheet.
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.MoveWindow(0, 0, cx, cy, TRUE);
}

// The sheet covers the client area, so the view has nothing of its own to paint.
void CSQLQueryResultsView::OnDraw(CDC*) {}
