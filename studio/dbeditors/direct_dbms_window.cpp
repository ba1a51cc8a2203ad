/*
 * Shows one Direct DBMS action as a property sheet that fills a form view, with its SQL, results
 * and output pages holding the edited values. Binding an action loads each page from its
 * specification, and saving runs the same pages in the other direction before the base class
 * saves. The sheet's window is made with the view's, so layout and page checks test its handle
 * first. Searches and replacements reach a page through the property's editor row, while dropped
 * items change the action's data source, the SQL text, or both.
 */
#include "studio/dbeditors/direct_dbms_window.h"

#include "model/direct_dbms_action.h"
#include "model/property_search.h"
#include "platform/core/resources.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/direct_dbms_rules.h"
#include "studio/dbeditors/core/sql_query_rules.h"
#include "studio/dbeditors/direct_dbms_pages.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/data_source_view.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;
namespace sh = corvane::shell;

namespace {

// An empty form of 147 x 67 dialog units: the sheet covers it.
const res::DialogTemplate kForm = {0,  0,       147, 67, WS_CHILD, WS_EX_CONTROLPARENT,
                                   "", nullptr, 0,   {}};

// The sheet's top margin when the editor is first laid out, and on every later size change.
constexpr int kInitialSheetTop = 5;
constexpr int kSheetTop = 4;

}  // namespace

IMPLEMENT_DYNCREATE(CCustomSQLActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CCustomSQLActionWindow, CActionWindow)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_DRAGDROP_DATA, &CCustomSQLActionWindow::OnDSInfoDrop)
END_MESSAGE_MAP()

CCustomSQLActionWindow::CCustomSQLActionWindow()
    : CActionWindow(res::RegisterDialogOnce(kFormTemplate, &kForm)),
      m_sheet("Custom SQL", nullptr, 0) {}

CCustomSQLActionWindow::~CCustomSQLActionWindow() = default;

// The three page getters give null when the sheet has no such page or holds one of another class,
// so callers test the result.
CSQLActionSQLTextPage* CCustomSQLActionWindow::GetSQLTextPage() const {
    return dynamic_cast<CSQLActionSQLTextPage*>(m_sheet.GetSQLTextPage());
}

CSQLActionResultsPage* CCustomSQLActionWindow::GetResultsPage() const {
    return dynamic_cast<CSQLActionResultsPage*>(m_sheet.GetResultsPage());
}

CSQLActionOutputPage* CCustomSQLActionWindow::GetOutputPage() const {
    return dynamic_cast<CSQLActionOutputPage*>(m_sheet.GetOutputPage());
}

int CCustomSQLActionWindow::OnCreate(LPCREATESTRUCT lpcs) {
    // A failed base creation is passed on as -1, which makes Windows destroy the view; the sheet
    // is not created then.
    if (CActionWindow::OnCreate(lpcs) == -1)
        return -1;
    m_sheet.Create(this, WS_CHILD | WS_VISIBLE, 0);
    return 0;
}

void CCustomSQLActionWindow::OnInitialUpdate() {
    // Set before the base's initial update, so that whatever this update sets off finds the sheet
    // already marked as ready.
    m_sheet.m_bReady = TRUE;
    CActionWindow::OnInitialUpdate();
    UpdateFrameTitle();
    // The base scales the sizes for a large dialog font.
    const db::EditorFrameSizes sizes = db::DirectDbmsEditorFrameSizes();
    SizeParentFrame(CPoint(sizes.minimum.cx, sizes.minimum.cy), CPoint(-1, -1),
                    CPoint(sizes.initial.cx, sizes.initial.cy));
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // Sizing the parent frame may already have sent a WM_SIZE, which places the sheet with the
    // later margin of 4. This move comes afterwards, so the first layout ends with the margin of
    // 5.
    const CRect sheet = db::DirectDbmsSheetRect(client, kInitialSheetTop);
    m_sheet.MoveWindow(&sheet, TRUE);
    m_sheet.ShowWindow(SW_SHOW);
    UpdateData(FALSE);
}

void CCustomSQLActionWindow::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before the sheet has a window; there is nothing to place then.
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CRect sheet = db::DirectDbmsSheetRect(client, kSheetTop);
    m_sheet.MoveWindow(&sheet, TRUE);
}

BOOL CCustomSQLActionWindow::PreTranslateMessage(MSG* pMsg) {
    // A Tab typed into the SQL is a character, not a move to the next control: the text stays
    // as it is, not selected whole to be typed over.
    CSQLActionSQLTextPage* pText = GetSQLTextPage();
    // GetKeyState is negative while a key is held, so both tests demand that Shift and Ctrl are
    // up. Shift+Tab, Ctrl+Tab and a Tab in any other control take the usual path through
    // CActionWindow.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::GetKeyState(VK_SHIFT) >= 0 &&
        ::GetKeyState(VK_CONTROL) >= 0 && pText != nullptr &&
        pMsg->hwnd == pText->GetEdit().GetSafeHwnd())
        return CFormView::PreTranslateMessage(pMsg);
    return CActionWindow::PreTranslateMessage(pMsg);
}

void CCustomSQLActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    // Kept only to compare addresses after the rebinding. It is not dereferenced, so it does not
    // matter whether the old specification still exists.
    const TCustomSpecification* pPrevious = m_pSpecification;
    CActionWindow::SetAction(pItem, pItemList);
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TCustomSpecification*>(pItem->GetSpecification()) : nullptr;
    // No item, or an item with another kind of specification, leaves the editor unbound: the pages
    // keep their contents and m_bLoaded is not set here.
    if (m_pSpecification == nullptr)
        return;
    // The casts to the common base give the list one element type. A page that is absent comes
    // through as null and is skipped.
    for (CSQLActionPage* pPage : {static_cast<CSQLActionPage*>(GetSQLTextPage()),
                                  static_cast<CSQLActionPage*>(GetResultsPage()),
                                  static_cast<CSQLActionPage*>(GetOutputPage())}) {
        if (pPage != nullptr)
            pPage->LoadFromSpecification(m_pSpecification);
    }
    // Asked when the action is bound, not on each reload after an edit in its other editor: a
    // user who cancelled is not asked again and again.
    if (m_pSpecification != pPrevious && pItem->IsDataSourceUnset() &&
        pItem->PromptForDataSource(TRUE))
        sh::SelectDataSourceBySpecification(m_pSpecification);
    m_bLoaded = TRUE;
}

void CCustomSQLActionWindow::SaveAction() {
    if (m_pSpecification == nullptr)
        return;
    // The pages write into the specification before the base saves, so the base's save finds the
    // edited values already there.
    for (CSQLActionPage* pPage : {static_cast<CSQLActionPage*>(GetSQLTextPage()),
                                  static_cast<CSQLActionPage*>(GetResultsPage()),
                                  static_cast<CSQLActionPage*>(GetOutputPage())}) {
        if (pPage != nullptr)
            pPage->SaveToSpecification();
    }
    CActionWindow::SaveAction();
}

void CCustomSQLActionWindow::EnableControls() {
    m_sheet.EnableControls();
}

BOOL CCustomSQLActionWindow::IsActive(CPropertyPage* pPage) {
    // Null is a valid argument and gives FALSE. ReplaceMatch and OnDSInfoDrop rely on this, as
    // they pass a page that may be null and use it only after TRUE.
    return pPage != nullptr && m_sheet.GetSafeHwnd() != nullptr && m_sheet.GetActivePage() == pPage;
}

BOOL CCustomSQLActionWindow::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    CSQLActionSQLTextPage* pText = GetSQLTextPage();
    // A search from the start begins in the SQL text whichever page is in front. With Results
    // active, bFromStart TRUE therefore gives the SQL page's start, and FALSE gives the Results
    // page's.
    if (pText != nullptr && (IsActive(pText) || bFromStart))
        return pText->GetFindStart(match, bFromStart);
    if (CSQLActionResultsPage* pResults = GetResultsPage(); IsActive(pResults))
        return pResults->GetFindStart(match, FALSE);
    // The output page is the last resort and is not tested for being active.
    if (CSQLActionOutputPage* pOutput = GetOutputPage())
        return pOutput->GetFindStart(match, FALSE);
    return FALSE;
}

namespace {

// The page that holds the box of the property; null for a property the editor does not show.
CSQLActionPage* PageOfProperty(CCustomSQLActionWindow& editor, int propertyId) {
    namespace ed = corvane::editors;
    const ed::PropertyRow* pRow = ed::FindEditorRow(kKindDirectDBMS, propertyId);
    // A property without a row is switched on as 0, which reaches the default as long as no
    // control listed here has that id.
    switch (pRow != nullptr ? pRow->control : 0) {
        case ed::controls::SqlText::kSql:
            return editor.GetSQLTextPage();
        case ed::controls::RowLimits::kLimit:
        case ed::controls::RowLimits::kStartRow:
            return editor.GetResultsPage();
        case ed::controls::Output::kName:
            return editor.GetOutputPage();
        default:
            return nullptr;
    }
}

}  // namespace

void CCustomSQLActionWindow::ShowMatch(const CActionMatch& match) {
    CSQLActionPage* pPage = PageOfProperty(*this, match.GetPropertyId());
    if (pPage == nullptr || m_sheet.GetSafeHwnd() == nullptr)
        return;
    // The page is brought to the front before it shows the match, since a match marked on a hidden
    // page could not be seen. This also prepares ReplaceMatch, which acts on the active page only.
    if (!IsActive(pPage))
        m_sheet.SetActivePage(pPage);
    pPage->ShowMatch(match);
}

void CCustomSQLActionWindow::ReplaceMatch(const CActionMatch& match, LPCSTR,
                                          LPCSTR lpszReplacement) {
    CSQLActionPage* pPage = PageOfProperty(*this, match.GetPropertyId());
    // A match on a page that is not in front is left alone without a report, so ShowMatch has to
    // bring up the page first.
    if (IsActive(pPage))
        pPage->ReplaceMatch(match, lpszReplacement);
}

LRESULT CCustomSQLActionWindow::OnDSInfoDrop(WPARAM, LPARAM lParam) {
    // The ancestors are asked before anything is touched; an answer of 0 ends the drop with the
    // action unchanged.
    if (::SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    auto* pClipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (pClipboard == nullptr)
        return 0;
    const CDSPref* pDataSource = pClipboard->m_pDataSource;
    // A defined data source with a count of 0 was dropped by itself: it goes to the action and no
    // text is inserted.
    if (pDataSource != nullptr && !pDataSource->IsUndefined() && pClipboard->GetCount() == 0) {
        if (m_pActionItem != nullptr)
            m_pActionItem->SetDataSource(pDataSource);
        return 0;
    }
    // The names are read first: applying the data source makes it current in the view, which
    // leaves none of the dragged items selected.
    CStringList names;
    // The names come from the view's current selection, not from the clipboard, which supplies the
    // data source and the drop point.
    if (auto* pView =
            dynamic_cast<CDataSourceView*>(sh::GetWorkspaceView(sh::kWorkspaceDataSourceView)))
        pView->GetSelectedObjectNames(names);
    const CString joined = db::JoinDroppedNames(names);
    if (m_pActionItem != nullptr && pDataSource != nullptr)
        m_pActionItem->ApplyDataSource(pDataSource);
    CSQLActionSQLTextPage* pText = GetSQLTextPage();
    // The text goes in only while the SQL page is in front, because the drop point means a place
    // in its visible text. On another page the data source applied above still stays.
    if (!joined.IsEmpty() && IsActive(pText))
        pText->InsertTextAtPoint(pClipboard->m_nDropX, pClipboard->m_nDropY, joined);
    return 0;
}
