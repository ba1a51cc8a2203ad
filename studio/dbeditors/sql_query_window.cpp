/*
 * Frames the query tool: a tool bar, a status bar and a splitter with the SQL text above the
 * results. The document pushes status texts, logs and rows in here, and the window passes them to
 * the bar or view concerned; query text and row limit are read back the same way. Views are
 * created inside the base class's OnCreate, before the bars, so the accessors check that their
 * target exists. Dropped actions and names end up in the SQL text and may switch the document's
 * data source. Window size and last SQL text are kept in statics for the next window.
 */
#include "studio/dbeditors/sql_query_window.h"

#include <iterator>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/win_app.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/dbeditors/sql_query_document.h"
#include "studio/dbeditors/sql_query_results.h"
#include "studio/dbeditors/sql_query_text_view.h"
#include "studio/editors/action_item.h"
#include "studio/services/application_services.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace db = corvane::dbeditors;
namespace sh = corvane::shell;

namespace {

constexpr UINT kOnlyDataActions = 61356;
// The minimum tracking size, and also the size of the first window before one has been remembered.
constexpr int kMinWidth = 385;
constexpr int kMinHeight = 300;
constexpr int kNameWidth = 85;
constexpr int kMaxLabelWidth = 70;
constexpr int kMaxBoxWidth = 45;
constexpr int kControlHeight = 20;
constexpr int kListDrop = 200;
// CreateBar selects the default by its position in this list, so inserting or reordering entries
// changes it.
constexpr int kMaxMatchesChoices[] = {1, 10, 25, 50, 100};

// A 0 is a separator. Positions matter: the button indexes used in CreateBar and RecalcControls
// count into this table, and the controls sit on separator slots.
const UINT kButtons[] = {ID_DATASOURCE_SET,
                         0,
                         0,
                         0,
                         ID_SQL_CONNECT,
                         ID_SQL_DISCONNECT,
                         ID_SQL_COMMIT,
                         ID_SQL_ROLLBACK,
                         ID_SQL_EXECUTE,
                         0,
                         0,
                         0,
                         0,
                         0};
// The panes carry no string resources. From the left they hold the status text, the total rows and
// the current row.
const UINT kIndicators[] = {0, 0, 0};

int TextWidth(CWnd& control, CFont& font, const CString& text) {
    CClientDC dc(&control);
    // The old font must be selected back before the device context is released.
    CFont* old = dc.SelectObject(&font);
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return width;
}

// The action kinds that use a data source: Search, Insert, Update, Delete, Direct DBMS.
bool IsDatabaseActionType(int type) {
    return type >= 1 && type <= 5;
}

}  // namespace

// --- Tool bar -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSQLQueryToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CSQLQueryToolBar, CToolBar)
ON_WM_SIZE()
END_MESSAGE_MAP()

CSQLQueryToolBar::CSQLQueryToolBar() = default;

CSQLQueryToolBar::~CSQLQueryToolBar() = default;

// Builds the bar from left to right: a slot is widened first, then its rectangle is read for the
// child control. A FALSE at any step makes the window's OnCreate fail.
BOOL CSQLQueryToolBar::CreateBar(CWnd* pParent) {
    if (!Create(pParent, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                IDR_SQL_QUERY_TOOLBAR))
        return FALSE;
    if (!LoadToolBar(IDR_SQL_QUERY_TOOLBAR) ||
        !SetButtons(kButtons, static_cast<int>(std::size(kButtons))))
        return FALSE;
    int charset = DEFAULT_CHARSET;
    // Takes the main window's character set, so that names appear in the script the studio uses;
    // without a main window the default stays.
    if (CWnd* pMain = AfxGetMainWnd()) {
        CClientDC dc(pMain);
        charset = dc.GetTextCharset();
    }
    // Both fonts differ only in the italic flag, which is true for the first pass.
    for (CFont* font : {&m_italic, &m_normal}) {
        if (!font->CreateFont(-11, 0, 0, 0, FW_NORMAL, font == &m_italic, FALSE, FALSE,
                              static_cast<BYTE>(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif"))
            return FALSE;
    }

    // A separator's last argument is its width, which reserves room for the name control.
    // GetItemRect has to follow, as it reports the slot in its new size.
    SetButtonInfo(kNameButton, ID_DATASOURCE_SET, TBBS_SEPARATOR, kNameWidth);
    CRect rect;
    GetItemRect(kNameButton, &rect);
    rect.top += 3;
    rect.bottom = rect.top + kControlHeight;
    const CString none = db::SqlQueryText(db::IDS_SQL_NONE);
    if (!m_name.Create(none, WS_CHILD | WS_VISIBLE, rect, this, ID_DATASOURCE_SET))
        return FALSE;

    const CString maxLabel = db::SqlQueryText(db::IDS_SQL_MAX_MATCHES_LABEL);
    SetButtonInfo(kMaxLabelButton, IDC_MAX_LABEL, TBBS_SEPARATOR, kMaxLabelWidth);
    GetItemRect(kMaxLabelButton, &rect);
    rect.top += 3;
    rect.right += 3;
    rect.bottom = rect.top + kControlHeight;
    if (!m_maxLabel.Create(maxLabel, WS_CHILD | WS_VISIBLE, rect, this, IDC_MAX_LABEL))
        return FALSE;
    m_maxLabel.SetFont(&m_normal);
    // Fonts here run wider than the label's room; a narrower one wraps the text into the box.
    const int labelWidth = TextWidth(m_maxLabel, m_normal, maxLabel);
    // The slot only grows: a text of 84 pixels widens it from 70 to 84, while one of 60 leaves it
    // at 70. The label itself is moved by RecalcControls.
    if (labelWidth > kMaxLabelWidth)
        SetButtonInfo(kMaxLabelButton, IDC_MAX_LABEL, TBBS_SEPARATOR, labelWidth);

    // Handled after the label, whose final width decides where this slot begins.
    SetButtonInfo(kMaxBoxButton, IDC_MAX_MATCHES, TBBS_SEPARATOR, kMaxBoxWidth);
    GetItemRect(kMaxBoxButton, &rect);
    // For a drop-down combo box the height includes the opened list, not just the visible field.
    rect.bottom = rect.top + kListDrop;
    if (!m_maxMatches.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, rect, this,
                             IDC_MAX_MATCHES))
        return FALSE;
    m_maxMatches.SetFont(&m_normal);
    for (int choice : kMaxMatchesChoices) {
        CString text;
        text.Format("%d", choice);
        m_maxMatches.AddString(text);
    }
    // Every query of a new window is limited to 10 rows until the user picks another limit.
    m_maxMatches.SetCurSel(1);
    // Shows the "none" text in italics and, through RecalcControls, puts the three controls into
    // their final places.
    SetDataSourceName(none);
    return TRUE;
}

void CSQLQueryToolBar::SetDataSourceName(const CString& name) {
    if (m_name.GetSafeHwnd() == nullptr)
        return;
    // The placeholder is recognised by comparing texts, so it must come from the same string as in
    // CreateBar.
    m_bItalicName = name == db::SqlQueryText(db::IDS_SQL_NONE);
    m_name.SetFont(m_bItalicName ? &m_italic : &m_normal);
    m_name.SetWindowText(name);
    if (CWnd* pParent = GetParentFrame()) {
        CString caption;
        pParent->GetWindowText(caption);
        // The earlier name is cut off first, or names would pile up: "Query : Sales" becomes
        // "Query" and then "Query : Stock".
        const int at = caption.Find(" : ");
        if (at >= 0)
            caption = caption.Left(at);
        pParent->SetWindowText(caption + " : " + name);
    }
    RecalcControls();
}

void CSQLQueryToolBar::RecalcControls() {
    // Size messages reach the bar before its controls have been created.
    if (m_name.GetSafeHwnd() == nullptr || m_maxLabel.GetSafeHwnd() == nullptr ||
        m_maxMatches.GetSafeHwnd() == nullptr)
        return;
    CString name;
    m_name.GetWindowText(name);
    // Measured in the upright font even when the name is shown in italics, plus 5 pixels of slack:
    // 60 pixels of text give a slot of 65.
    const int width = TextWidth(m_name, m_normal, name) + 5;
    SetButtonInfo(kNameButton, ID_DATASOURCE_SET, TBBS_SEPARATOR, width);
    CRect rect;
    GetItemRect(kNameButton, &rect);
    CRect nameRect(rect.left, rect.top + 4, rect.left + width, rect.top + 4 + kControlHeight);
    m_name.MoveWindow(&nameRect);
    // Read only now, because the new width of the name slot has shifted the slots to its right.
    GetItemRect(kMaxLabelButton, &rect);
    m_maxLabel.MoveWindow(rect.left, rect.top + 3, rect.Width() + 3, kControlHeight);
    GetItemRect(kMaxBoxButton, &rect);
    // The height again covers the opened list. With both slots at the same top it comes to 4 + 200
    // = 204.
    m_maxMatches.MoveWindow(rect.left, rect.top, rect.Width(), nameRect.top + kListDrop - rect.top);
}

void CSQLQueryToolBar::OnSize(UINT nType, int cx, int cy) {
    CToolBar::OnSize(nType, cx, cy);
    RecalcControls();
}

// --- Window ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSQLQueryWindow, SECMDIChildWnd)

BEGIN_MESSAGE_MAP(CSQLQueryWindow, SECMDIChildWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_MDIACTIVATE()
ON_MESSAGE(WM_DRAGDROP_DATA, &CSQLQueryWindow::OnDSInfoDrop)
ON_MESSAGE(WM_DROPACTIONS, &CSQLQueryWindow::OnActionItemDrop)
END_MESSAGE_MAP()

CSQLQueryWindow::CSQLQueryWindow() = default;

CSQLQueryWindow::~CSQLQueryWindow() = default;

// One size shared by the query windows of the process: OnSize writes it and PreCreateWindow gives
// it to the next window.
CSize& CSQLQueryWindow::RememberedSize() {
    static CSize size(kMinWidth, kMinHeight);
    return size;
}

BOOL CSQLQueryWindow::PreCreateWindow(CREATESTRUCT& cs) {
    cs.cx = RememberedSize().cx;
    cs.cy = RememberedSize().cy;
    return SECMDIChildWnd::PreCreateWindow(cs);
}

// Makes both panes. Until it succeeds GetTextView and GetResultsView return null, since the
// splitter has no complete set of panes to ask.
BOOL CSQLQueryWindow::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CSQLQueryTextView), CSize(0, 100), pContext) ||
        !m_splitter.CreateView(1, 0, RUNTIME_CLASS(CSQLQueryResultsView), CSize(0, 160),
                               pContext))
        return FALSE;
    // The views' initial heights apply only once laid out; the results row takes what the text
    // leaves, which without this was nothing: the text view's own preferred height filled it all.
    m_splitter.RecalcLayout();
    // Must be set before the GetTextView call below, which returns null without it.
    m_bClientMade = TRUE;
    // The commands reach the document through the active view: the SQL text is where typing goes.
    if (CSQLQueryTextView* pText = GetTextView())
        SetActiveView(pText, FALSE);
    return TRUE;
}

int CSQLQueryWindow::OnCreate(LPCREATESTRUCT lpcs) {
    // The base call creates the views through OnCreateClient, so they exist before either bar
    // does.
    if (SECMDIChildWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_toolBar.CreateBar(this))
        return -1;
    if (!m_statusBar.Create(this) ||
        !m_statusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    // The first pane takes the spare width; the two row panes keep 100 each.
    m_statusBar.SetPaneInfo(0, 0, SBPS_STRETCH | SBPS_NOBORDERS, 0);
    m_statusBar.SetPaneInfo(1, 0, 0, 100);
    m_statusBar.SetPaneInfo(2, 0, 0, 100);
    SetMinTrackSize(CSize(kMinWidth, kMinHeight));
    return 0;
}

void CSQLQueryWindow::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = kMinWidth;
    lpMMI->ptMinTrackSize.y = kMinHeight;
    SECMDIChildWnd::OnGetMinMaxInfo(lpMMI);
}

void CSQLQueryWindow::OnSize(UINT nType, int cx, int cy) {
    SECMDIChildWnd::OnSize(nType, cx, cy);
    // A minimised window's size must not become the size of the next one.
    if (nType == SIZE_MINIMIZED)
        return;
    CRect window;
    GetWindowRect(&window);
    if (window.Width() > 0 && window.Height() > 0)
        RememberedSize() = CSize(window.Width(), window.Height());
}

void CSQLQueryWindow::OnClose() {
    // The text is fetched while the view still exists. If the close is then refused, it is simply
    // stored again next time.
    if (CSQLQueryTextView* pText = GetTextView())
        pText->GetText(CSQLQueryTextView::LastSqlText());
    if (CDocument* pDocument = GetActiveDocument())
        pDocument->SetModifiedFlag(FALSE);
    // Comes last, because it may destroy the window.
    SECMDIChildWnd::OnClose();
}

void CSQLQueryWindow::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
    SECMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    CSQLQueryDocument* pDocument = GetQueryDocument();
    // An undefined definition is not passed on, so a window without a data source leaves the
    // studio's current one alone.
    if (pDocument != nullptr && !pDocument->GetSession().GetDefinition().IsUndefined())
        pDocument->MakeCurrentDataSource(pDocument->GetSession().GetDefinition());
    if (sh::CApplicationServices* pApp = sh::ApplicationServices())
        pApp->AdjustChildFrameMenus();
}

CSQLQueryTextView* CSQLQueryWindow::GetTextView() const {
    return m_bClientMade ? dynamic_cast<CSQLQueryTextView*>(m_splitter.GetPane(0, 0)) : nullptr;
}

CSQLQueryResultsView* CSQLQueryWindow::GetResultsView() const {
    return m_bClientMade ? dynamic_cast<CSQLQueryResultsView*>(m_splitter.GetPane(1, 0)) : nullptr;
}

// Asks the active view first and falls back on the text view when none is active. The result is
// null if the document is of another class, so callers check it. The cast is needed because
// GetActiveView is called on a non-const window.
CSQLQueryDocument* CSQLQueryWindow::GetQueryDocument() const {
    auto* self = const_cast<CSQLQueryWindow*>(this);
    if (CView* pView = self->GetActiveView())
        return dynamic_cast<CSQLQueryDocument*>(pView->GetDocument());
    if (CSQLQueryTextView* pText = GetTextView())
        return dynamic_cast<CSQLQueryDocument*>(pText->GetDocument());
    return nullptr;
}

void CSQLQueryWindow::SetStatusText(const CString& text) {
    // The results pages write to the panes as soon as they are activated, which can be before the
    // status bar exists.
    if (m_statusBar.GetSafeHwnd() != nullptr)
        m_statusBar.SetPaneText(0, text, TRUE);
}

void CSQLQueryWindow::SetTotalRowsText(const CString& text) {
    if (m_statusBar.GetSafeHwnd() != nullptr)
        m_statusBar.SetPaneText(1, text, TRUE);
}

void CSQLQueryWindow::SetCurrentRowText(const CString& text) {
    if (m_statusBar.GetSafeHwnd() != nullptr)
        m_statusBar.SetPaneText(2, text, TRUE);
}

// Without a text view the caller's string is left as it was.
void CSQLQueryWindow::GetQueryText(CString& out) const {
    if (CSQLQueryTextView* pText = GetTextView())
        pText->GetQueryText(out);
}

BOOL CSQLQueryWindow::IsQueryEmpty() const {
    CSQLQueryTextView* pText = GetTextView();
    // A missing view counts as empty, so nothing would be offered to run.
    return pText == nullptr || pText->IsEmpty();
}

void CSQLQueryWindow::GetMaxMatchesText(CString& out) {
    CComboBox& box = m_toolBar.GetMaxMatches();
    // The box accepts typed text as well as the listed choices, and the text is returned
    // unchecked. Without the controls the string is untouched.
    if (m_toolBar.GetSafeHwnd() != nullptr && box.GetSafeHwnd() != nullptr)
        box.GetWindowText(out);
}

void CSQLQueryWindow::ShowLogs(const db::CSQLQueryLogs& log) {
    if (CSQLQueryResultsView* pResults = GetResultsView())
        pResults->GetSheet().ShowLogs(log);
    // Switching pages can move the focus, so it is returned to the SQL text where the user goes on
    // typing.
    if (CSQLQueryTextView* pText = GetTextView())
        pText->SetFocus();
}

// The grid keeps pointing into the result set after this call, so the set must stay alive until
// other output replaces it.
void CSQLQueryWindow::ShowResults(const CStringArray& names, db::CSQLResultSet& results) {
    if (CSQLQueryResultsView* pResults = GetResultsView())
        pResults->GetSheet().ShowResults(names, results);
    if (CSQLQueryTextView* pText = GetTextView())
        pText->SetFocus();
}

const db::CSQLQueryLogs& CSQLQueryWindow::GetLogs() {
    // The method returns a reference, so the empty log has to outlive the call; hence the static.
    static const db::CSQLQueryLogs empty;
    CSQLQueryDocument* pDocument = GetQueryDocument();
    if (GetResultsView() == nullptr || pDocument == nullptr)
        return empty;
    return pDocument->GetSession().GetLogs();
}

void CSQLQueryWindow::SetDataSourceName(const CString& name) {
    if (m_toolBar.GetSafeHwnd() != nullptr)
        m_toolBar.SetDataSourceName(name);
}

// Appends the action's SQL, selected and ready to run, and brings the window to the front. FALSE
// means the text was not changed: no specification, an unsuitable kind, no document or SQL that
// could not be loaded.
BOOL CSQLQueryWindow::OnDropAction(CActionItem* pItem) {
    if (pItem == nullptr || pItem->GetSpecification() == nullptr)
        return FALSE;
    if (!IsDatabaseActionType(pItem->GetType())) {
        AfxMessageBox(kOnlyDataActions, MB_ICONHAND);
        return FALSE;
    }
    CSQLQueryDocument* pDocument = GetQueryDocument();
    if (pDocument == nullptr)
        return FALSE;
    CString sql;
    if (!pDocument->LoadActionSQL(pItem->GetSpecification(), sql))
        return FALSE;
    if (CSQLQueryTextView* pText = GetTextView())
        pText->AppendStatement(sql);
    // The MDI client does the activation, as the drop may come while another child window is
    // active.
    if (auto* pMain = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
        pMain != nullptr && pMain->m_hWndMDIClient != nullptr)
        ::SendMessage(pMain->m_hWndMDIClient, WM_MDIACTIVATE,
                      reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
    return TRUE;
}

LRESULT CSQLQueryWindow::OnActionItemDrop(WPARAM, LPARAM lParam) {
    auto* pSet = reinterpret_cast<CActionItemSet*>(lParam);
    // Only a set of exactly one action is taken; an empty set or several actions are ignored
    // without a message. The list holds untyped pointers, hence the cast, and nothing is freed
    // here.
    if (pSet != nullptr && pSet->m_items.GetCount() == 1)
        OnDropAction(static_cast<CActionItem*>(pSet->m_items.GetHead()));
    return 0;
}

LRESULT CSQLQueryWindow::OnDSInfoDrop(WPARAM, LPARAM lParam) {
    auto* pClipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (pClipboard == nullptr)
        return 0;
    // The names first: making another data source current selects its node in the
    // data-source view, and with it would go the selection the names are read from.
    if (CSQLQueryTextView* pText = GetTextView())
        pText->InsertDroppedNames(pClipboard);
    CSQLQueryDocument* pDocument = GetQueryDocument();
    // Names dragged from the data source already in use keep its connection and its work.
    const CDSPref* pDropped = pClipboard->m_pDataSource;
    // An undefined or unchanged source is skipped. The result of ResetDataSource is not used: if
    // the user keeps the old connection, the inserted names stay in the text.
    if (pDropped != nullptr && !pDropped->IsUndefined() && pDocument != nullptr &&
        !pDropped->IsSameDataSource(&pDocument->GetSession().GetDefinition()))
        pDocument->ResetDataSource(*pDropped);
    return 0;
}
