/*
 * Hosts the Search property sheet in an action window and ties it to the specification being
 * edited. SetAction finds the specification and loads the pages from it; SaveAction and
 * ValidateInput write them back, and WriteBack also stores the tables and, once the editor is no
 * longer open, runs the closing checks. Sizes, find and replace, drops and the editable flag are
 * passed to the sheet only while it has a window. That window is made in OnCreate, but its pages
 * are laid out only from OnInitialUpdate on.
 */
#include "studio/dbeditors/search_action_window.h"

#include "model/search_action.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/dbeditors/core/criteria_rules.h"
#include "studio/dbeditors/core/dictionary_rules.h"
#include "studio/dbeditors/core/search_layout.h"
#include "studio/dbeditors/core/select_layout.h"
#include "studio/editors/action_item.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"

namespace db = corvane::dbeditors;
namespace res = corvane::res;

namespace {

// WS_EX_CONTROLPARENT lets dialog keyboard navigation go down into the form's child windows, the
// sheet among them.
const res::DialogTemplate kForm = {0,  0,       311, 166, WS_CHILD, WS_EX_CONTROLPARENT,
                                   "", nullptr, 0,   {}};

}  // namespace

IMPLEMENT_DYNCREATE(CSearchActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CSearchActionWindow, CActionWindow)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_SHOWGROUPCRITERIA, &CSearchActionWindow::OnShowGroupCriteria)
ON_MESSAGE(WM_DRAGDROP_DATA, &CSearchActionWindow::OnDSInfoDrop)
END_MESSAGE_MAP()

CSearchActionWindow::CSearchActionWindow()
    : CActionWindow(res::RegisterDialogOnce(kFormTemplate, &kForm)),
      m_sheet("Search", nullptr, 0) {}

CSearchActionWindow::~CSearchActionWindow() = default;

int CSearchActionWindow::OnCreate(LPCREATESTRUCT lpcs) {
    if (CActionWindow::OnCreate(lpcs) == -1)
        return -1;
    // The message is posted so that the sheet asks for the editable state after creation has
    // finished, not in the middle of it. A sheet that cannot be created does not fail the editor,
    // which is why the later methods test its handle.
    if (m_sheet.Create(this, WS_CHILD | WS_VISIBLE, 0))
        m_sheet.PostMessage(WM_SEARCHSHEET_INIT);
    return 0;
}

void CSearchActionWindow::OnInitialUpdate() {
    // Set before the base call, so that a resize during the initial update or SizeParentFrame
    // already lays out the active page.
    m_sheet.m_bLayout = TRUE;
    CActionWindow::OnInitialUpdate();
    // The base scales the sizes for a large dialog font.
    const db::EditorFrameSizes sizes = db::SearchEditorFrameSizes(false);
    SizeParentFrame(CPoint(sizes.minimum.cx, sizes.minimum.cy), CPoint(-1, -1),
                    CPoint(sizes.initial.cx, sizes.initial.cy));
    if (m_sheet.GetSafeHwnd() != nullptr) {
        m_sheet.ShowWindow(SW_SHOW);
        // Done explicitly as well, since a window whose size did not change gets no WM_SIZE and
        // would not be laid out by the steps above.
        m_sheet.LayoutActivePage();
    }
}

void CSearchActionWindow::OnSize(UINT nType, int cx, int cy) {
    CActionWindow::OnSize(nType, cx, cy);
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CRect sheet = db::SheetRect(client, IsLargeDialogFont() != FALSE);
    m_sheet.MoveWindow(&sheet, TRUE);
}

void CSearchActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                         CView* pDeactiveView) {
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Only losing the activation matters here: the half-typed cell is committed before the user
    // goes on working in another view.
    if (!bActivate && m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.EndCellEditing();
}

void CSearchActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    // A null item, or one whose specification is of another type, leaves the pointer null. The
    // pages are then not loaded, and SavePages and SaveAction return at once.
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TSearchSpecification*>(pItem->GetSpecification()) : nullptr;
    if (m_pSpecification == nullptr)
        return;
    m_sheet.SetActionItem(pItem);
    m_sheet.LoadPages(m_pSpecification);
    m_bLoaded = TRUE;
}

void CSearchActionWindow::SavePages() {
    if (m_pSpecification != nullptr)
        m_sheet.SavePages();
}

BOOL CSearchActionWindow::WriteBack() {
    // The specification must not be null here, since it is used below without a test; SaveAction
    // makes that check before calling. A refused text does not stop the steps that follow, it only
    // makes the result FALSE.
    const BOOL saved = m_sheet.SavePages();
    // While the editor stays open the user is still working on the joins and on the columns the
    // HTML names.
    const bool editorOpen =
        !m_bClosing && m_pActionItem != nullptr &&
        (m_pActionItem->GetFrameEditor() != nullptr || m_pActionItem->GetPaneEditor() != nullptr);
    // Called for what it shows the user. Its answer is not used, so unjoined tables do not hold up
    // the save.
    if (!editorOpen)
        m_sheet.VerifyJoinsOnClose();
    CStringList names(10);
    // This list includes the tables that appear only in a join, which CollectUsedTables would
    // leave out.
    m_sheet.CollectTableNames(names);
    db::SaveTablesAndDictionary(names, *m_pSpecification);
    if (!editorOpen) {
        // The HTML is read back from the specification after the pages were saved, so the check
        // covers what is stored.
        CText html;
        m_pSpecification->GetResultsOutput(html);
        CheckResultsColumnReferences(html);
    }
    return saved;
}

void CSearchActionWindow::SaveAction() {
    if (m_pSpecification == nullptr)
        return;
    // The pages must be in the specification before the base class saves the action. The result is
    // not looked at, so the save goes on even when a page refused a text.
    WriteBack();
    CActionWindow::SaveAction();
}

BOOL CSearchActionWindow::ValidateInput() {
    if (m_pSpecification == nullptr || m_sheet.GetSafeHwnd() == nullptr)
        return TRUE;
    // Saving is itself the check, so when this returns TRUE the pages have already been written to
    // the specification.
    if (m_sheet.SavePages())
        return TRUE;
    // The page that holds the text comes to the front so that it can be shortened there.
    if (CSearchActionPage* pPage = m_sheet.GetTabPage(m_sheet.GetRefusingTab()))
        m_sheet.SetActivePage(pPage);
    AfxMessageBox(db::RefusedColumnMessage(m_sheet.GetRefusedColumn()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CSearchActionWindow::CheckResultsColumnReferences(const CText& resultsHtml) {
    if (m_pSpecification == nullptr)
        return;
    const std::vector<CString> unknown =
        db::UnknownColumnReferences(*m_pSpecification, resultsHtml);
    if (!unknown.empty())
        AfxMessageBox(db::UnknownColumnReferencesMessage(unknown), MB_OK | MB_ICONERROR, 0);
}

void CSearchActionWindow::EnableControls() {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.UpdateEditable(m_bEditable);
}

void CSearchActionWindow::SetDataSource(LPCSTR lpszName) {
    CActionWindow::SetDataSource(lpszName);
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.SetDataSourceName(lpszName != nullptr ? lpszName : "");
}

void CSearchActionWindow::OnListContentChanged() {
    if (m_sheet.GetSafeHwnd() == nullptr)
        return;
    const CSelectionPage* pSelection = m_sheet.GetSelectionPage();
    // A missing Select page counts as having no columns, so it cannot keep the data source alive
    // by itself.
    const BOOL bNoColumns = pSelection == nullptr || pSelection->IsEmpty();
    const BOOL bNoCriteria = m_sheet.GetCriteriaPage()->IsEmpty();
    // Whether nothing is left to join is the Joins page's to say; without it, the two lists
    // alone decide.
    CSearchJoinsPage* pJoins = m_sheet.GetJoinsPage();
    const BOOL bNothing = pJoins != nullptr ? pJoins->ClearIfNothingToJoin(bNoColumns, bNoCriteria)
                                            : bNoColumns && bNoCriteria;
    // With nothing left, the source name is cleared in the base class and on the pages. Without a
    // Joins page, no columns but one criterion gives FALSE, and the name stays.
    if (bNothing)
        SetDataSource("");
}

BOOL CSearchActionWindow::IsJoinsPageActive() const {
    auto& sheet = const_cast<CSearchActionSheet&>(m_sheet);
    // The test for a Joins page is needed because a missing page and a missing active page are
    // both null and would compare as equal.
    return sheet.GetSafeHwnd() != nullptr && sheet.GetJoinsPage() != nullptr &&
           sheet.GetActivePage() == sheet.GetJoinsPage();
}

BOOL CSearchActionWindow::GetFindStart(CActionMatch& match, BOOL bFromStart) {
    return m_sheet.GetSafeHwnd() != nullptr && m_sheet.GetFindStart(match, bFromStart);
}

void CSearchActionWindow::ShowMatch(const CActionMatch& match) {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.ShowMatch(match);
}

void CSearchActionWindow::ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText,
                                       LPCSTR lpszReplacement) {
    if (m_sheet.GetSafeHwnd() != nullptr)
        m_sheet.ReplaceMatch(match, lpszNewText, lpszReplacement);
}

LRESULT CSearchActionWindow::OnDSInfoDrop(WPARAM wParam, LPARAM lParam) {
    auto* pClipboard = reinterpret_cast<TDSInfoClipboard*>(lParam);
    if (pClipboard == nullptr || m_sheet.GetSafeHwnd() == nullptr)
        return 0;
    // The active page decides the route: Criteria is called directly, Select gets the message, and
    // Joins has the drop handled for its grid. With any other page in front the code falls through
    // to the end, where a drop can do no more than set the action's data source.
    CPropertyPage* pActive = m_sheet.GetActivePage();
    if (pActive == m_sheet.GetCriteriaPage())
        return m_sheet.GetCriteriaPage()->OnDSInfoDrop(wParam, pClipboard);
    if (CSelectionPage* pSelection = m_sheet.GetSelectionPage();
        pSelection != nullptr && pActive == pSelection) {
        // The drop reaches every window up from the one under the point: the page had its own
        // turn when the point lies on it.
        CRect page;
        // GetWindowRect gives screen coordinates, so the drop point is compared as a screen point.
        // PtInRect leaves out the right and bottom edges: with a right edge of 500, x = 499 is
        // inside the page, while x = 500 is outside and the drop is forwarded.
        pSelection->GetWindowRect(&page);
        if (page.PtInRect(CPoint(pClipboard->m_nDropX, pClipboard->m_nDropY)))
            return 0;
        // Sent rather than posted, so that the page is done with the pointer in lParam before this
        // returns, and its answer can be passed back.
        return pSelection->SendMessage(WM_DRAGDROP_DATA, wParam, lParam);
    }
    if (CSearchJoinsPage* pJoins = m_sheet.GetJoinsPage(); pJoins != nullptr && pActive == pJoins)
        return CCriteriaPage::DropBesideGrid(pJoins->GetGrid(), wParam, pClipboard);
    // The same query gives the sheet its editable flag; an answer of 0 leaves the action
    // untouched.
    if (::SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return 0;
    // Only a defined source that comes with no entries is taken here. A clipboard that carries
    // entries is ignored, as no list is in front to receive them.
    if (pClipboard->m_pDataSource != nullptr && !pClipboard->m_pDataSource->IsUndefined() &&
        pClipboard->GetCount() == 0 && m_pActionItem != nullptr)
        m_pActionItem->SetDataSource(pClipboard->m_pDataSource);
    return 0;
}

LRESULT CSearchActionWindow::OnShowGroupCriteria(WPARAM wParam, LPARAM) {
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == nullptr)
        return 0;
    // The frame is restored first, so that the rectangle read below is its normal one and not that
    // of a maximized or minimized window.
    pFrame->ShowWindow(SW_SHOWNORMAL);
    CRect rect;
    pFrame->GetWindowRect(&rect);
    // MoveWindow expects a child window's position in its parent's client coordinates, while
    // GetWindowRect gives screen ones. A frame without a parent is placed in screen coordinates,
    // so its rectangle stays as it is.
    if (CWnd* pParent = pFrame->GetParent())
        pParent->ScreenToClient(&rect);
    // A nonzero wParam makes the frame taller by this amount and zero makes it shorter by the
    // same. If the amount were 60, a frame 400 high would go to 460 and back to 400, so the calls
    // have to alternate for the height to return.
    const int change = db::GroupCriteriaHeight(IsLargeDialogFont() != FALSE);
    pFrame->MoveWindow(rect.left, rect.top, rect.Width(),
                       rect.Height() + (wParam != 0 ? change : -change), TRUE);
    return 0;
}
