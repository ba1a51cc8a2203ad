/*
 * Implements the form view in which one action item is edited, either in a frame of its own or in
 * a pane. An item is bound through AttachToItem or SetAction; a WM_ACTIONMODIFIED message then
 * leads to SetModified, which marks the item and the title as changed and, once the form is
 * loaded, lets SaveAction broadcast the write-back. Destroying the window and ReleaseAction share
 * LeaveItem, which saves before it unhooks the item. OnCmdMsg offers commands to a focused
 * workspace window first and sends the save commands to the owner document's view. The bound item
 * may be gone after a broadcast, so it has to be tested again.
 */
#include "studio/editors/action_window.h"

#include "model/property_search.h"

#include "model/search_action.h"
#include "model/source_specification.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/menu.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/lists/drag_list_box.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window_doc.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/editor_titles.h"
#include "studio/editors/core/frame_sizes.h"
#include "studio/editors/property_match.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_menus.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace sh = corvane::shell;

namespace {

// The empty form of an editor that lays out its own controls.
const corvane::res::DialogTemplate kEmptyForm = {0, 0, 200, 150, WS_CHILD, 0, "", nullptr, 0, {}};

// Set while an editor announces itself, so that a view activated by the announcement does not
// announce again.
bool g_announcing = false;

// Gives null for no item, for an action that is not a database action and for a specification of
// another type, so callers need to test only the result.
TSourceSpecification* SourceOf(const CActionItem* pItem) {
    if (pItem == nullptr || !pItem->IsDatabaseAction())
        return nullptr;
    return dynamic_cast<TSourceSpecification*>(pItem->GetSpecification());
}

}  // namespace

IMPLEMENT_DYNCREATE(CActionWindow, CFormView)

// The walk up to an action editor below this library knows the class whenever it is linked in,
// as the class's own registration by name does.
[[maybe_unused]] static const bool g_actionWindowClassGiven =
    (SetActionWindowClass(RUNTIME_CLASS(CActionWindow)), true);

// ID_EDIT_FIND and ID_EDIT_REPLACE share one update handler, which tells them apart by the command
// id. ID_VIEW_PROPERTIES has no update handler, so the framework enables it because a command
// handler exists.
BEGIN_MESSAGE_MAP(CActionWindow, CFormView)
ON_MESSAGE(WM_ACTIONMODIFIED, &CActionWindow::OnActionModified)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CActionWindow::OnEditQuery)
ON_MESSAGE(kEditorLeaveRequest, &CActionWindow::OnValidateQuery)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_RBUTTONUP()
ON_COMMAND(ID_DATASOURCE_SET, &CActionWindow::OnSetDataSource)
ON_UPDATE_COMMAND_UI(ID_DATASOURCE_SET, &CActionWindow::OnUpdateSetDataSource)
ON_COMMAND(ID_INSERT_META_TAG, &CActionWindow::OnInsertMetaTag)
ON_UPDATE_COMMAND_UI(ID_INSERT_META_TAG, &CActionWindow::OnUpdateInsertMetaTag)
ON_COMMAND(ID_INSERT_CUSTOM_COLUMN, &CActionWindow::OnInsertCustomColumn)
ON_UPDATE_COMMAND_UI(ID_INSERT_CUSTOM_COLUMN, &CActionWindow::OnUpdateInsertCustomColumn)
ON_COMMAND(ID_INSERT_SEPARATOR, &CActionWindow::OnInsertCriteriaSeparator)
ON_UPDATE_COMMAND_UI(ID_INSERT_SEPARATOR, &CActionWindow::OnUpdateInsertCriteriaSeparator)
ON_COMMAND(ID_ACTIONS_SQL_QUERY, &CActionWindow::OnSqlQuery)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_SQL_QUERY, &CActionWindow::OnUpdateSqlQuery)
ON_COMMAND(ID_VIEW_PROPERTIES, &CActionWindow::OnViewProperties)
ON_COMMAND(ID_EDIT_FIND, &CActionWindow::OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CActionWindow::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CActionWindow::OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CActionWindow::OnUpdateEditFind)
END_MESSAGE_MAP()

CActionWindow::CActionWindow() : CActionWindow(kEmptyFormTemplate) {}

// Derived editors pass a template of their own. The empty form is registered in the body, which is
// early enough: the base constructor only notes the id, and the template is looked up when the
// window is created.
CActionWindow::CActionWindow(UINT nIDTemplate) : CFormView(nIDTemplate) {
    corvane::res::RegisterDialogOnce(kEmptyFormTemplate, &kEmptyForm);
}

CActionWindow::~CActionWindow() {
    // A view deleted without its window going first still must not stay bound.
    if (m_pActionItem != nullptr) {
        // The item may already have another editor in either role, so a pointer is cleared only if
        // it still names this view.
        if (m_pActionItem->GetFrameEditor() == this)
            m_pActionItem->SetFrameEditor(nullptr);
        if (m_pActionItem->GetPaneEditor() == this)
            m_pActionItem->SetPaneEditor(nullptr);
    }
}

// --- Binding ---------------------------------------------------------------------------------

void CActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    // Binds without saving what was bound before. With a null item, m_nActionType keeps the type
    // of the previous one.
    m_pActionItem = pItem;
    m_pItemList = pItemList;
    if (pItem != nullptr) {
        m_nActionType = pItem->GetType();
        if (TSourceSpecification* pSource = SourceOf(pItem))
            sh::SelectDataSourceBySpecification(pSource);
    }
    // The controls may still show the previous item. While this is FALSE, neither SetModified nor
    // LeaveItem writes back, so old values do not end up in the new item.
    m_bLoaded = FALSE;
}

void CActionWindow::AttachToItem(CDocTemplate* pTemplate, CActionItem* pItem, void* pItemList) {
    // A document is made only for a view that has none. If the template yields no document, the
    // binding below still goes ahead, because each use of the editor document tests for null.
    if (GetDocument() == nullptr && pTemplate != nullptr) {
        if (CDocument* pDoc = pTemplate->CreateNewDocument()) {
            pDoc->AddView(this);
            pDoc->OnNewDocument();
        }
    }
    if (CActionWindowDoc* pDoc = GetEditorDocument())
        pDoc->SetActionItem(pItem, pItemList);
    SetAction(pItem, pItemList);
    UpdateCommandFlags(pItem != nullptr ? pItem->GetType() : 0);
}

void CActionWindow::SaveAction() {
    // Copies nothing from the controls itself: the receivers of the broadcast get the item and do
    // the work. They run other code, so callers must not assume that m_pActionItem is unchanged
    // afterwards.
    if (m_pActionItem == nullptr)
        return;
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastActionWrittenBack, reinterpret_cast<LPARAM>(m_pActionItem),
                              FALSE);
}

void CActionWindow::UpdateCommandFlags(int actionType) {
    if (CActionWindowDoc* pDoc = GetEditorDocument())
        pDoc->SetActionType(actionType);
}

BOOL CActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    (void)bFromTop;
    // This base form offers no place to start a search from: whatever bFromTop says, the match
    // gets an empty range and the result is FALSE.
    match.SetLocation(0, -1);
    match.SetRange(0, 0);
    return FALSE;
}

const corvane::editors::PropertyRow* CActionWindow::MatchRow(const CActionMatch& match) const {
    namespace ed = corvane::editors;
    // The row depends on both the kind of the specification and the property id of the match.
    // Without an item or a specification the result is null, and ShowMatch and ReplaceMatch pass
    // that on as it is.
    const TQuerySpecification* pSpec =
        m_pActionItem != nullptr ? m_pActionItem->GetSpecification() : nullptr;
    return pSpec != nullptr ? ed::FindEditorRow(pSpec->GetKind(), match.GetPropertyId()) : nullptr;
}

void CActionWindow::ShowMatch(const CActionMatch& match) {
    corvane::editors::SelectMatchText(*this, MatchRow(match), match);
}

BOOL CActionWindow::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    return corvane::editors::ReplaceMatchText(*this, MatchRow(match), lpszText);
}

void CActionWindow::DetachAction() {
    // Unlike LeaveItem, this does not touch the item: nothing is written back and its editor
    // pointers stay. With the pointer null, the destructor leaves the item alone too, which makes
    // this usable for an item that is going away.
    m_pActionItem = nullptr;
    m_bLoaded = FALSE;
}

void CActionWindow::CloseParentFrame() {
    // The message is sent, not posted, so the frame and this view may already be destroyed on
    // return. Callers must not use the view afterwards.
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_CLOSE);
}

CActionWindowDoc* CActionWindow::GetEditorDocument() const {
    return dynamic_cast<CActionWindowDoc*>(GetDocument());
}

void CActionWindow::SetOwnerDocument(CDocument* pDocument) {
    // The owner is kept twice. The editor document takes only a CZeltaActionDocument, so an owner
    // of another class is stored there as null, while the member keeps it as given.
    m_pOwnerDocument = pDocument;
    if (CActionWindowDoc* pDoc = GetEditorDocument())
        pDoc->SetOwner(dynamic_cast<CZeltaActionDocument*>(pDocument));
}

CDocument* CActionWindow::GetOwnerDocument() const {
    // Once there is an editor document its owner counts, even when that is null; the member serves
    // only a view without such a document.
    if (CActionWindowDoc* pDoc = GetEditorDocument())
        return pDoc->GetOwner();
    return m_pOwnerDocument;
}

CZeltaActionDocument* CActionWindow::GetOwnerActionDocument() const {
    return dynamic_cast<CZeltaActionDocument*>(GetOwnerDocument());
}

BOOL CActionWindow::IsClassFileAction() const {
    // Asks the item's own document, whereas SetModified and UpdateFrameTitle ask the owner
    // document of the view.
    CZeltaActionDocument* pDoc =
        m_pActionItem != nullptr ? m_pActionItem->GetActionDocument() : nullptr;
    return pDoc != nullptr && pDoc->IsZcfDocument();
}

// --- Changes -----------------------------------------------------------------------------------

void CActionWindow::SetModified() {
    // Works outwards from the item: first the item and its ancestors in the tree are marked, then
    // the owner is told, then the title is marked, and last comes the write-back. Only the last
    // step can take the item away, so the steps before it need no second test.
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    auto* pClassFile = pOwner != nullptr && pOwner->IsZcfDocument()
                           ? dynamic_cast<sh::CClassFileMethods*>(pOwner)
                           : nullptr;
    if (m_pActionItem != nullptr && pClassFile != nullptr) {
        // The enclosing actions are found by name, their method shown or not.
        m_pActionItem->SetChanged(TRUE);
        if (sh::CActionTreeWindow* pMethodTree = pClassFile->GetMethodTree())
            pMethodTree->MarkAncestorsChanged(m_pActionItem);
    } else if (m_pActionItem != nullptr && pOwner != nullptr) {
        // Tree 1 belongs to the frame editor and tree 2 to the pane editor. The same number must
        // be used for GetTree and GetTreeEntry, since the item holds a separate entry for each
        // tree.
        const int tree = m_pActionItem->GetFrameEditor() == this ? 1 : 2;
        // A tree given to this editor goes before the one the item knows.
        CActionTreeCtrl* pTree =
            m_pTreeCtrl != nullptr ? m_pTreeCtrl : m_pActionItem->GetTree(tree);
        m_pActionItem->SetChanged(TRUE);
        // The tree object can exist without a window; then the item itself is marked but no
        // ancestors are.
        if (pTree != nullptr && pTree->GetSafeHwnd() != nullptr)
            pTree->MarkAncestorsChanged(m_pActionItem->GetTreeEntry(tree));
    }
    if (pOwner != nullptr)
        pOwner->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);

    if (CDocument* pDoc = GetDocument()) {
        CString title = pDoc->GetTitle();
        MarkEditorTitleModified(title);
        pDoc->SetTitle(title);
    }

    // While the form is not loaded, its controls do not yet stand for the item, so a change then
    // marks but does not save.
    if (m_bLoaded && m_pActionItem != nullptr) {
        // Receivers of the broadcast may move the focus. It is put back at the end, provided that
        // window still exists, so that typing can go on.
        const HWND focus = ::GetFocus();
        SaveAction();
        // The item may have gone while the broadcast ran.
        if (m_pActionItem == nullptr)
            return;
        // Finds the item's other editor. If this view is the frame editor and B the pane editor,
        // the first test fails and the second yields B. If this view is the pane editor, the first
        // test yields the frame editor, or null when there is none.
        CActionWindow* pFrameEditor = m_pActionItem->GetFrameEditor();
        CActionWindow* pPaneEditor = m_pActionItem->GetPaneEditor();
        CActionWindow* pOther = pFrameEditor != this  ? pFrameEditor
                                : pPaneEditor != this ? pPaneEditor
                                                      : nullptr;
        // Binding the same item again clears the other editor's loaded mark, so it cannot write
        // its outdated values over the ones just saved.
        if (pOther != nullptr)
            pOther->SetAction(m_pActionItem, m_pItemList);
        if (focus != nullptr && ::IsWindow(focus))
            ::SetFocus(focus);
    }
}

void CActionWindow::RefreshEditable(BOOL bQuiet) {
    // The flag is turned round twice: bQuiet TRUE sends wParam 0, and OnEditQuery turns 0 back
    // into TRUE for CheckOutForEdit. Without a window m_bEditable keeps its value, but the
    // controls are still set by it.
    if (m_hWnd != nullptr)
        m_bEditable = ::SendMessageToAncestors(m_hWnd, WM_ACTIONEDIT_QUERY, bQuiet ? 0 : 1, 0) != 0;
    EnableControls();
}

void CActionWindow::UpdateFrameTitle() {
    if (m_pActionItem == nullptr)
        return;
    CZeltaActionDocument* pOwner = GetOwnerActionDocument();
    const BOOL classFile = pOwner != nullptr && pOwner->IsZcfDocument();
    // The root entry gets a name that depends on the kind of document; other items use their own
    // name.
    const CString name = m_pActionItem->GetType() == CActionItem::kRootType
                             ? RootEntryEditorName(classFile)
                             : CString(m_pActionItem->GetName());
    const CString documentTitle = pOwner != nullptr ? pOwner->GetTitle() : CString();
    // Stays empty for a document that is not a class file, so the title is then composed without a
    // method.
    CString method;
    if (classFile) {
        if (auto* pMethods = dynamic_cast<sh::CClassFileMethods*>(pOwner))
            pMethods->GetMethodName(-1, method);
    }
    if (CDocument* pDoc = GetDocument())
        pDoc->SetTitle(ComposeEditorTitle(documentTitle, method, name));
}

LRESULT CActionWindow::OnActionModified(WPARAM, LPARAM) {
    // TRUE means that changes are let through. The flag is down while SetModified runs, so a
    // WM_ACTIONMODIFIED caused by the write-back is ignored and does not start a second one.
    if (m_bModificationGuard) {
        m_bModificationGuard = FALSE;
        SetModified();
        m_bModificationGuard = TRUE;
    }
    return 0;
}

LRESULT CActionWindow::OnEditQuery(WPARAM wParam, LPARAM) {
    auto* pOwner = dynamic_cast<CZeltaDocument*>(GetOwnerDocument());
    // Without a CZeltaDocument as owner there is nothing to check out, and the answer is that
    // editing is not allowed.
    if (pOwner == nullptr)
        return FALSE;
    // wParam 1 lets the user be asked (a check-out offer, the read-only notice).
    return pOwner->CheckOutForEdit(wParam == 0, TRUE, TRUE, nullptr) ? TRUE : FALSE;
}

LRESULT CActionWindow::OnValidateQuery(WPARAM, LPARAM) {
    return ValidateInput();
}

void CActionWindow::OnClose() {
    // If validation fails the base class is not called and the window stays open. OnDestroy does
    // not validate, so a window destroyed without WM_CLOSE skips this test.
    if (ValidateInput())
        CFormView::OnClose();
}

void CActionWindow::OnDestroy() {
    CFrameWnd* pFrame = GetParentFrame();
    // The view must sit directly in the editor frame. In a pane the parent is another window, and
    // the frame's rectangle would say nothing about this editor.
    const bool inEditorFrame = pFrame != nullptr &&
                               dynamic_cast<sh::CActionEditorFrame*>(pFrame) != nullptr &&
                               GetParent() == pFrame;
    CRect rect;
    if (pFrame != nullptr) {
        pFrame->GetWindowRect(&rect);
        // The rectangle is stored in the coordinates of the frame's parent, the ones MoveWindow
        // takes for a child window. With the parent's client area starting at screen point
        // 100,120, a frame at 300,200 is stored at 200,80.
        if (CWnd* pClient = pFrame->GetParent())
            pClient->ScreenToClient(&rect);
    }
    if (m_pActionItem != nullptr && inEditorFrame)
        m_pActionItem->SetFrameRect(rect);
    // The controls still exist: the last write-back comes before the item lets go of the editor.
    m_bClosing = TRUE;
    LeaveItem();
    CFormView::OnDestroy();
}

void CActionWindow::LeaveItem() {
    if (m_pActionItem != nullptr && m_bLoaded)
        SaveAction();
    // The item is tested again because the write-back above may have detached it.
    if (m_pActionItem != nullptr) {
        if (m_pActionItem->GetFrameEditor() == this) {
            m_pActionItem->SetFrameEditor(nullptr);
        } else if (m_pActionItem->GetPaneEditor() == this) {
            m_pActionItem->SetPaneEditor(nullptr);
            // The HTML view goes only with the pane editor; a frame editor that leaves does not
            // disturb it.
            m_pActionItem->SetHtmlView(nullptr);
        }
    }
    m_pActionItem = nullptr;
    m_bLoaded = FALSE;
    // The find and replace commands hand this view to the main frame, which must not keep the
    // pointer once the editor lets go of its item.
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ForgetSearchTarget(this);
}

void CActionWindow::ReleaseAction() {
    // Editors see the same closing mark during this write-back as during the window's end.
    m_bClosing = TRUE;
    LeaveItem();
    // The window lives on here, unlike in OnDestroy, and may be bound to another item, so the mark
    // must not stay set.
    m_bClosing = FALSE;
}

BOOL CActionWindow::CanRebind() const {
    // Tests for exactly this class and not for a kind of it, so a derived editor with its own
    // runtime class is refused.
    return GetRuntimeClass() == RUNTIME_CLASS(CActionWindow);
}

// --- Data source -------------------------------------------------------------------------------

void CActionWindow::SetDataSource(LPCSTR lpszName) {
    const CString name(lpszName != nullptr ? lpszName : "");
    sh::ShowDataSourceInStatusBar(name);
    // Only an empty name changes the item, by taking its data source away; any other name is
    // merely shown. The cast chooses the overload, since a bare nullptr does not name a type.
    if (name.IsEmpty() && m_pActionItem != nullptr)
        m_pActionItem->ApplyDataSource(static_cast<const CDSPref*>(nullptr));
}

CString CActionWindow::GetDataSourceName() {
    TSourceSpecification* pSource =
        m_pActionItem != nullptr
            ? dynamic_cast<TSourceSpecification*>(m_pActionItem->GetSpecification())
            : nullptr;
    // The definition is a new object that belongs to this method, hence the delete below. The name
    // is copied out before that.
    CDSPref* pDefinition = pSource != nullptr ? CDSPref::FromSourceSpecification(pSource) : nullptr;
    CString name;
    // A definition without a name is shown by its host.
    if (pDefinition != nullptr)
        name = !pDefinition->GetName().IsEmpty() ? pDefinition->GetName() : pDefinition->GetHost();
    delete pDefinition;
    return name;
}

void CActionWindow::RefreshDataSource() {
    // If no name can be found, SetDataSource also clears the item's data source. OnInitialUpdate
    // then runs again on the existing window, so what a derived form does there must bear being
    // repeated.
    SetDataSource(GetDataSourceName());
    OnInitialUpdate();
}

void CActionWindow::OnSetDataSource() {
    if (m_pActionItem == nullptr || !m_pActionItem->PromptForDataSource(FALSE))
        return;
    // PromptForDataSource works on the item, so its source is read only now, and the name shown
    // below is that of the new choice.
    if (TSourceSpecification* pSource = SourceOf(m_pActionItem))
        sh::SelectDataSourceBySpecification(pSource);
    SetDataSource(GetDataSourceName());
}

void CActionWindow::OnUpdateSetDataSource(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pActionItem != nullptr && m_pActionItem->IsDatabaseAction());
}

// --- Layout ------------------------------------------------------------------------------------

void CActionWindow::SizeParentFrame(CPoint minimum, CPoint maximum, CPoint size) {
    // There are three cases: an editor frame gets track limits and a size, a splitter is left
    // alone because it lays out its own panes, and any other parent is made to fill the client
    // area of the window around it.
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    if (auto* pFrame = dynamic_cast<sh::CActionEditorFrame*>(pParent)) {
        // The frame's present limits are read first, as ApplyTrackingSize works on the values it
        // is given.
        CPoint minTrack = pFrame->GetMinTrackSize();
        CPoint maxTrack = pFrame->GetMaxTrackSize();
        ApplyTrackingSize(minTrack, minimum, large);
        ApplyTrackingSize(maxTrack, maximum, large);
        pFrame->SetTrackSizes(minTrack, maxTrack);
        CRect rect;
        pParent->GetWindowRect(&rect);
        if (CWnd* pClient = pParent->GetParent())
            pClient->ScreenToClient(&rect);
        // A frame that uses the initial size keeps its position and takes the scaled size;
        // otherwise its present rectangle is kept.
        if (pFrame->UsesInitialSize()) {
            pParent->MoveWindow(rect.left, rect.top, ScaleFrameSize(size.x, large),
                                ScaleFrameSize(size.y, large));
        } else {
            // One pixel wider and back, so that the form lays itself out for the size.
            pParent->MoveWindow(rect.left, rect.top, rect.Width() + 1, rect.Height());
            pParent->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
        }
        return;
    }
    if (pParent->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
        return;
    CWnd* pClient = pParent->GetParent();
    if (pClient == nullptr)
        return;
    CRect client;
    pClient->GetClientRect(&client);
    // Moving a window to the size it already has sends no WM_SIZE. For a client width of 400 the
    // parent goes to 401 and back to 400, so it is laid out even if it filled the area before.
    pParent->MoveWindow(client.left, client.top, client.Width() + 1, client.Height());
    pParent->MoveWindow(client.left, client.top, client.Width(), client.Height());
}

BOOL CActionWindow::PlaceControl(UINT nID, CRect& rect, CPoint topLeft, int width, int height) {
    CWnd* pControl = GetDlgItem(static_cast<int>(nID));
    if (pControl == nullptr)
        return FALSE;
    CRect current;
    pControl->GetWindowRect(&current);
    // Zero means that the present extent is kept. A control 80 wide, placed at 10,20 with width 0
    // and height 14, becomes 80 by 14, and rect becomes 10,20,90,34.
    const int newWidth = width != 0 ? width : current.Width();
    const int newHeight = height != 0 ? height : current.Height();
    // Negative or empty extents are refused before anything moves, so on FALSE both the control
    // and rect are as they were.
    if (newWidth <= 0 || newHeight <= 0)
        return FALSE;
    pControl->MoveWindow(topLeft.x, topLeft.y, newWidth, newHeight);
    rect.SetRect(topLeft.x, topLeft.y, topLeft.x + newWidth, topLeft.y + newHeight);
    return TRUE;
}

void CActionWindow::TrackContextMenu(int x, int y, CMenu* pPopup) {
    // The point is in screen coordinates, as TrackPopupMenu needs; OnRButtonUp converts its client
    // point before the call.
    m_contextPoint = CPoint(x, y);
    // A menu loaded here has to last until tracking ends, so it lives in this scope. A popup
    // passed in stays the caller's.
    CMenu menu;
    CMenu* pTracked = pPopup != nullptr ? pPopup : LoadContextMenu(kContextMenuAction, &menu);
    if (pTracked == nullptr)
        return;
    // With the frame as owner, the menu's items go through the framework's command updating before
    // they are shown; the view is only the fallback.
    CWnd* pOwner = GetParentFrame();
    pTracked->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y,
                             pOwner != nullptr ? static_cast<CWnd*>(pOwner) : this);
}

void CActionWindow::OnRButtonUp(UINT, CPoint point) {
    ClientToScreen(&point);
    TrackContextMenu(point.x, point.y, nullptr);
}

// --- Column services ---------------------------------------------------------------------------

DWORD CActionWindow::GetColumnKind(const CColumnBaseInfo* pRecord) {
    if (pRecord == nullptr)
        return kColumnNoKind;
    return ColumnKindOf(pRecord->GetKind(), pRecord->GetTableName(), pRecord->GetColumnName());
}

CString CActionWindow::GetFirstQualifiedName(const CObList& records) {
    for (POSITION pos = records.GetHeadPosition(); pos != nullptr;) {
        // Records of another type and those without a qualified name are passed over, so the
        // result is empty only if no record has one.
        const auto* pRecord = dynamic_cast<const CColumnBaseInfo*>(records.GetNext(pos));
        if (pRecord != nullptr && !pRecord->GetQualifiedName().IsEmpty())
            return pRecord->GetQualifiedName();
    }
    return CString();
}

BOOL CActionWindow::IsTableMissing(const CString& table) {
    sh::CDataSourceViewOps* pView = sh::GetDataSourceView();
    const CObList* pTables = pView != nullptr ? pView->GetCatalogTables() : nullptr;
    // Without a catalog to look in, a table counts as missing.
    if (pTables == nullptr)
        return TRUE;
    CString name = table;
    sh::StripEnclosingQuotes(name);
    CString owner;
    SplitQualifiedName(name, owner);
    for (POSITION pos = pTables->GetHeadPosition(); pos != nullptr;) {
        const auto* pTable = dynamic_cast<const CTableInfo*>(pTables->GetNext(pos));
        if (pTable == nullptr || pTable->GetName().CompareNoCase(name) != 0)
            continue;
        // An owner is compared only if the given name has one. A plain "orders" matches the first
        // table called Orders, whoever owns it.
        if (!owner.IsEmpty() && pTable->GetOwner().CompareNoCase(owner) != 0)
            continue;
        // The first matching table decides. It counts as present only if its first column record
        // carries a table name; a table listed without columns is reported as missing.
        const auto* pFirst = pTable->m_lstColumns.IsEmpty()
                                 ? nullptr
                                 : dynamic_cast<const CColumnInfo*>(pTable->m_lstColumns.GetHead());
        return pFirst != nullptr && !pFirst->GetTableName().IsEmpty() ? FALSE : TRUE;
    }
    return TRUE;
}

void CActionWindow::ResolveColumns(TSearchSpecification* pSpecification, CObList& records) {
    if (pSpecification == nullptr)
        return;
    ResolveColumnRecords<CColumnBaseInfo>(*pSpecification->DataDictionaryArray(), records);
}

// --- Routing -----------------------------------------------------------------------------------

BOOL CActionWindow::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    sh::CWorkspaceWindowBase* pWorkspace = pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    CWnd* pFocus = CWnd::GetFocus();
    // The focus decides: a visible workspace window that holds it gets the command before the
    // editor does. A command it does not handle goes on below.
    if (pWorkspace != nullptr && pWorkspace->GetSafeHwnd() != nullptr &&
        pWorkspace->IsWindowVisible() && pFocus != nullptr &&
        (pFocus == pWorkspace || pWorkspace->IsChild(pFocus)) &&
        pWorkspace->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Only the execution of a command is taken over. Update requests come with another code and a
    // pExtra, and the framework's query for a handler passes pHandlerInfo; both take the normal
    // route, so the menu state is still decided there.
    if ((nID == ID_FILE_SAVE || nID == ID_FILE_SAVE_AS || nID == ID_FILE_SAVE_AS_RUN_ONLY) &&
        nCode == CN_COMMAND && pExtra == nullptr && pHandlerInfo == nullptr)
        return RouteSaveCommand(nID);
    return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CActionWindow::RouteSaveCommand(UINT nID) {
    const HWND focus = ::GetFocus();
    // The value being typed into a grid cell is part of the action the user saves.
    for (CWnd* pWnd = CWnd::FromHandle(focus); pWnd != nullptr && pWnd != this;
         pWnd = pWnd->GetParent()) {
        if (auto* pGrid = dynamic_cast<CGridListCtrl*>(pWnd))
            pGrid->EndEdit(TRUE);
    }
    SaveAction();
    CDocument* pOwner = GetOwnerDocument();
    POSITION pos = pOwner != nullptr ? pOwner->GetFirstViewPosition() : nullptr;
    // The first view of the owner document does the saving. The message is sent, so that is
    // finished before the focus is restored.
    if (CView* pView = pos != nullptr ? pOwner->GetNextView(pos) : nullptr)
        pView->SendMessage(WM_COMMAND, nID, 0);
    if (focus != nullptr && ::IsWindow(focus))
        ::SetFocus(focus);
    // Reported as handled even if there was no view to send it to, so the command is not routed
    // any further.
    return TRUE;
}

BOOL CActionWindow::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        // This runs before the form's dialog handling moves the focus, so it selects the text of
        // the edit being left. The key is not consumed.
        if (auto* pEdit = dynamic_cast<CEdit*>(CWnd::GetFocus())) {
            pEdit->SetSel(0, -1);
            pEdit->SendMessage(EM_SCROLLCARET);
        }
    } else if (pMsg->message == WM_LBUTTONDOWN) {
        // The title is set to itself for the side effect: CDocument::SetTitle makes the frames
        // refresh their captions.
        if (CDocument* pDoc = GetDocument())
            pDoc->SetTitle(pDoc->GetTitle());
    }
    return CFormView::PreTranslateMessage(pMsg);
}

void CActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate)
        return;
    // An activation caused by the announcement skips this block but still does the data source and
    // selection steps below.
    if (m_pActionItem != nullptr && !g_announcing) {
        g_announcing = true;
        AnnounceAction();
        g_announcing = false;
    }
    CString name;
    if (TSourceSpecification* pSource = SourceOf(m_pActionItem)) {
        // Only the value 1 makes the source current. For other activations, and for actions
        // without a source, the name stays empty, so the status bar does not go on showing the
        // source of the editor used before.
        if (bActivate == 1) {
            sh::SetCurrentDataSourceBySpecification(pSource);
            name = GetDataSourceName();
        }
    }
    sh::ShowDataSourceInStatusBar(name);
    if (CZeltaActionDocument* pOwner = GetOwnerActionDocument()) {
        if (m_pActionItem != nullptr)
            pOwner->SetSelectedAction(m_pActionItem);
    }
}

BOOL CActionWindow::AddSelectedProjectItems(CProjectItemList& items) {
    if (m_pActionItem != nullptr) {
        // Created on the heap because the caller's list outlives this call; nothing here deletes
        // it.
        auto* pItem = new CProjectItemAction(nullptr, 0);
        pItem->m_pActionItem = m_pActionItem;
        pItem->m_bClassMethod = IsClassFileAction();
        items.AddTail(pItem);
    }
    return TRUE;
}

void CActionWindow::AnnounceAction() {
    CBroadcastNotify* pBroadcast = AfxGetBroadcast();
    if (pBroadcast == nullptr || m_pActionItem == nullptr)
        return;
    // The item and the list are local, and the broadcast carries only the list's address, so a
    // receiver must copy what it needs before it returns.
    CProjectItemAction item(nullptr, 0);
    item.m_pActionItem = m_pActionItem;
    item.m_bClassMethod = IsClassFileAction();
    CProjectItemList items;
    items.AddTail(&item);
    // The editor is announced before its action, so receivers know the active editor by the time
    // the current action reaches them.
    pBroadcast->Broadcast(kBroadcastActionEditorActive, reinterpret_cast<LPARAM>(this), FALSE);
    pBroadcast->Broadcast(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&items), FALSE);
}

// --- Commands of the focused control -----------------------------------------------------------

void CActionWindow::OnInsertMetaTag() {
    CWnd* pFocus = CWnd::GetFocus();
    // The command goes on under the same id to the control with the focus, and only to the three
    // types that OnUpdateInsertMetaTag can enable it for. The casts also rule out a null focus.
    if (dynamic_cast<CGridListCtrl*>(pFocus) != nullptr ||
        dynamic_cast<CDragandDropListBox*>(pFocus) != nullptr ||
        dynamic_cast<CSmartEdit*>(pFocus) != nullptr)
        pFocus->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
}

void CActionWindow::OnUpdateInsertMetaTag(CCmdUI* pCmdUI) {
    CWnd* pFocus = CWnd::GetFocus();
    BOOL enable = FALSE;
    // Grids and lists say by a flag whether they take a meta tag; a smart edit always does. With
    // any other focus the command is disabled.
    if (auto* pGrid = dynamic_cast<CGridListCtrl*>(pFocus))
        enable = pGrid->m_bMenuMetaTag;
    else if (auto* pList = dynamic_cast<CDragandDropListBox*>(pFocus))
        enable = pList->m_bOfferMetaTag;
    else if (dynamic_cast<CSmartEdit*>(pFocus) != nullptr)
        enable = TRUE;
    pCmdUI->Enable(enable);
}

namespace {

// The smart edit of the editor that has the focus gives its selection as the text to find.
void TakeFindTextFromFocus(CWnd* pEditor) {
    auto* pSmart = dynamic_cast<CSmartEdit*>(CWnd::GetFocus());
    // A smart edit outside this editor is ignored, so the search does not start from another
    // window's text.
    if (pSmart == nullptr || !pEditor->IsChild(pSmart))
        return;
    CWnd* pWindow = nullptr;
    CSmartEdit* pEdit = nullptr;
    void* context = nullptr;
    pSmart->GetFindTarget(pWindow, pEdit, context);
}

}  // namespace

void CActionWindow::OnEditFind() {
    // This must come before the dialog is shown, because the dialog may take the focus away from
    // the edit.
    TakeFindTextFromFocus(this);
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowFindDialog(0, this, 0);
}

void CActionWindow::OnEditReplace() {
    TakeFindTextFromFocus(this);
    if (sh::CMainFrameServices* pMain = sh::MainFrameServices())
        pMain->ShowReplaceDialog(0, this, 0);
}

void CActionWindow::OnUpdateEditFind(CCmdUI* pCmdUI) {
    // Each opens a dialog of a later library: offered while that dialog is there.
    const auto& dialogs = sh::Dialogs();
    // ID_EDIT_REPLACE depends on the replace dialog's factory; any other id, here ID_EDIT_FIND,
    // depends on the find dialog's.
    pCmdUI->Enable(pCmdUI->m_nID == ID_EDIT_REPLACE
                       ? static_cast<bool>(dialogs.createReplaceDialog)
                       : static_cast<bool>(dialogs.createFindDialog));
}

void CActionWindow::OnInsertCustomColumn() {
    CWnd* pFocus = CWnd::GetFocus();
    // Works as for meta tags, except that smart edits take no custom columns.
    if (dynamic_cast<CGridListCtrl*>(pFocus) != nullptr ||
        dynamic_cast<CDragandDropListBox*>(pFocus) != nullptr)
        pFocus->SendMessage(WM_COMMAND, ID_INSERT_CUSTOM_COLUMN, 0);
}

void CActionWindow::OnUpdateInsertCustomColumn(CCmdUI* pCmdUI) {
    CWnd* pFocus = CWnd::GetFocus();
    BOOL enable = FALSE;
    if (auto* pGrid = dynamic_cast<CGridListCtrl*>(pFocus))
        enable = pGrid->m_bMenuCustomColumn;
    else if (auto* pList = dynamic_cast<CDragandDropListBox*>(pFocus))
        enable = pList->m_bOfferCustomColumn;
    pCmdUI->Enable(enable);
}

void CActionWindow::OnInsertCriteriaSeparator() {
    if (auto* pGrid = dynamic_cast<CGridListCtrl*>(CWnd::GetFocus()))
        pGrid->SendMessage(WM_COMMAND, ID_INSERT_SEPARATOR, 0);
}

void CActionWindow::OnUpdateInsertCriteriaSeparator(CCmdUI* pCmdUI) {
    auto* pGrid = dynamic_cast<CGridListCtrl*>(CWnd::GetFocus());
    // Separators are a matter for grids alone, and only for one whose flag offers them.
    pCmdUI->Enable(pGrid != nullptr && pGrid->m_bMenuSeparator);
}

// --- SQL Query and Properties ------------------------------------------------------------------

void CActionWindow::OnSqlQuery() {
    sh::CApplicationServices* pApp = sh::ApplicationServices();
    if (pApp == nullptr)
        return;
    pApp->OpenQueryTool();
    // The write-back comes before the item is passed on, so that the query tool gets the values
    // now in the form.
    SaveAction();
    pApp->PassToQueryTool(m_pActionItem);
}

void CActionWindow::OnUpdateSqlQuery(CCmdUI* pCmdUI) {
    // Without the tree that opened it the editor cannot tell what is selected: the state stays.
    if (m_pTreeCtrl == nullptr)
        return;
    BOOL enable = FALSE;
    // Exactly one entry must be selected, and its action type must use its data source for a
    // statement. With none or several selected the command is disabled.
    if (m_pTreeCtrl->GetSafeHwnd() != nullptr && m_pTreeCtrl->GetSelectedCount() == 1) {
        CActionItem* pItem = m_pTreeCtrl->ItemOf(m_pTreeCtrl->GetFirstSelectedItem());
        enable = pItem != nullptr && corvane::editors::DataSourceUseOf(pItem->GetType()) ==
                                         corvane::editors::DataSourceUse::kStatement;
    }
    pCmdUI->Enable(enable);
}

void CActionWindow::OnViewProperties() {
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    if (pMain == nullptr)
        return;
    sh::CWorkspaceWindowBase* pWorkspace = pMain->GetWorkspaceWindow();
    CWnd* pFocus = CWnd::GetFocus();
    // When the focus is in the workspace window, its selection is the one the user means, so the
    // editor does not announce its own action over it.
    const bool workspaceFocused = pWorkspace != nullptr && pWorkspace->GetSafeHwnd() != nullptr &&
                                  pFocus != nullptr &&
                                  (pFocus == pWorkspace || pWorkspace->IsChild(pFocus));
    if (!workspaceFocused) {
        AnnounceAction();
        // For this type the selection inside the editor is announced too, after the action it
        // belongs to.
        if (m_nActionType == corvane::editors::kActionAssign)
            AnnounceEditorSelection();
    }
    // Comes last, so that the current action has been announced before the property window changes
    // its state.
    pMain->TogglePropertyWindow();
}
