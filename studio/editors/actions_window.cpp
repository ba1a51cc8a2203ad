/*
 * Ties the action tree of an open file to its document, its editors and the other windows of the
 * studio. LoadActions turns the document's nodes into CActionItem objects in m_pItemList, from
 * which the tree is filled; CommitActions goes the other way and hands the document a new root.
 * Selection and focus changes leave as broadcasts. A full window owns the list and uses tree entry
 * slot 1 of an item, while a pane uses slot 2 and does not delete the list. Closing takes two
 * steps: OnDestroy closes the editors while the windows exist, and the destructor then frees the
 * items.
 */
#include "studio/editors/actions_window.h"

#include <algorithm>
#include <vector>

#include "model/jump_actions.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/ddx.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/win_app.h"
#include "storage/zelta_file.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/action_factory.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/editors/core/command_flags.h"
#include "studio/editors/core/editor_places.h"
#include "studio/editors/core/window_commands.h"
#include "studio/editors/editors_resources.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/html_pages.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/project_item.h"

using corvane::editors::kActionBranch;
using corvane::editors::kActionResults;

IMPLEMENT_DYNCREATE(CActionsWindow, CFormView)
IMPLEMENT_DYNCREATE(CZAFActionsWindow, CActionsWindow)

BEGIN_MESSAGE_MAP(CActionsWindow, CFormView)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_NOTIFY(TVN_SELCHANGED, corvane::editors::IDC_ACTIONS_TREE, &CActionsWindow::OnTreeSelChanged)
ON_NOTIFY(NM_SETFOCUS, corvane::editors::IDC_ACTIONS_TREE, &CActionsWindow::OnTreeSetFocus)
ON_MESSAGE(WM_OPENACTIONEDITOR, &CActionsWindow::OnOpenActionEditor)
ON_MESSAGE(WM_ACTIONMODIFIED, &CActionsWindow::OnActionModified)
ON_MESSAGE(WM_ACTIONEDIT_QUERY, &CActionsWindow::OnActionEditQuery)
ON_MESSAGE(WM_DRAGDROP_BEGIN, &CActionsWindow::OnTreeDragBegin)
ON_MESSAGE(BroadcastMessage, &CActionsWindow::OnBroadcast)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_ACTIONS_OPEN, &CActionsWindow::OnOpen)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_OPEN, &CActionsWindow::OnUpdateOpen)
ON_COMMAND(ID_ACTIONS_SQL_QUERY, &CActionsWindow::OnSqlQuery)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_SQL_QUERY, &CActionsWindow::OnUpdateSqlQuery)
ON_UPDATE_COMMAND_UI(ID_RENAME_ITEM, &CActionsWindow::OnUpdateRenameWorkspaceItem)
ON_COMMAND(ID_DATASOURCE_SET, &CActionsWindow::OnSetDataSource)
ON_UPDATE_COMMAND_UI(ID_DATASOURCE_SET, &CActionsWindow::OnUpdateSetDataSource)
ON_COMMAND_RANGE(ID_ACTION_RESULTS_HTML, ID_ACTION_PUSH, &CActionsWindow::OnHtmlCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(ID_ACTION_RESULTS_HTML, ID_ACTION_PUSH,
                           &CActionsWindow::OnUpdateHtmlCommandRange)
ON_COMMAND(ID_ACTIONS_GO_TO_DESTINATION, &CActionsWindow::OnGoToDestination)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_GO_TO_DESTINATION, &CActionsWindow::OnUpdateGoToDestination)
ON_COMMAND_RANGE(ID_NEW_ACTION_SEARCH, ID_NEW_ACTION_LAST, &CActionsWindow::OnNewActionCommand)
ON_COMMAND(ID_EDIT_FIND, &CActionsWindow::OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CActionsWindow::OnUpdateEditFind)
ON_COMMAND(ID_EDIT_REPLACE, &CActionsWindow::OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, &CActionsWindow::OnUpdateEditFind)
ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_REDO, &CActionsWindow::OnEditCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_CLEAR, ID_EDIT_REDO, &CActionsWindow::OnUpdateEditCommand)
ON_COMMAND(ID_EDIT_SELECT_ALL_ITEMS, &CActionsWindow::OnSelectAllActions)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL_ITEMS, &CActionsWindow::OnUpdateSelectAllActions)
ON_COMMAND(ID_RENAME_SELECTED, &CActionsWindow::OnRenameAction)
ON_UPDATE_COMMAND_UI(ID_RENAME_SELECTED, &CActionsWindow::OnUpdateRenameAction)
ON_COMMAND(ID_ACTIONS_GROUP, &CActionsWindow::OnGroupActions)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_GROUP, &CActionsWindow::OnUpdateGroupActions)
ON_COMMAND(ID_ACTIONS_UNGROUP, &CActionsWindow::OnUngroupActions)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_UNGROUP, &CActionsWindow::OnUpdateUngroupActions)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CZAFActionsWindow, CActionsWindow)
ON_MESSAGE(WM_ACTIONSCHANGED, &CZAFActionsWindow::OnActionsChanged)
END_MESSAGE_MAP()

namespace {

// The file-properties broadcast: the window's own file changed its properties.
constexpr UINT kWindowBroadcasts[] = {kBroadcastFilePropertiesApplied, 0};

constexpr char kReloadQuestion[] =
    "The file %s has been changed outside the Corvane Studio.  Do you wish to reload?";

// Set while the window announces that it took the focus: a listener that moves the focus back
// does not announce again.
bool g_bAnnouncingFocus = false;

// Does nothing without a broadcaster. The callers that pass a project item list keep it on their
// own stack, so a listener may not hold on to it after the call returns.
void Broadcast(UINT code, LPARAM data) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, data, FALSE);
}

}  // namespace

CActionsWindow::CActionsWindow() : CFormView(corvane::editors::IDD_ACTIONS_WINDOW) {
    corvane::editors::RegisterEditorsResources();
    // The 10 is the number of nodes the list allocates at a time, not a limit.
    m_pItemList = new CPtrList(10);
}

CActionsWindow::~CActionsWindow() {
    // OnDestroy has closed the editors of a created window by now, so TRUE makes this call free
    // the items without closing editors again. A pane must leave the list alone, because the
    // window that owns it deletes it.
    if (m_pItemList != nullptr && !m_bPane) {
        CloseAllEditors(TRUE);
        delete m_pItemList;
    }
    m_pItemList = nullptr;
}

void CActionsWindow::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    DDX_Control(pDX, corvane::editors::IDC_ACTIONS_TREE, m_tree);
}

// --- Simple operations ----------------------------------------------------------------------

CZeltaActionDocument* CActionsWindow::GetActionDocument() {
    return dynamic_cast<CZeltaActionDocument*>(GetDocument());
}

TZeltaFile* CActionsWindow::GetActionFile() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    return pDocument != nullptr ? pDocument->GetZeltaFile() : nullptr;
}

// Null is a valid argument and means that no action is current; AnnounceSelection passes it for
// the file entry.
void CActionsWindow::SetCurrentItem(CActionItem* pItem) {
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        pDocument->SetSelectedAction(pItem);
}

void CActionsWindow::UpdateSelectedItem() {
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        m_tree.UpdateItem(pDocument->GetSelectedAction());
}

BOOL CActionsWindow::RequestEdit(BOOL bPrompt) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (pDocument == nullptr)
        return FALSE;
    // The first argument is the reverse of bPrompt: a request with a prompt passes FALSE. Whatever
    // nonzero answer comes back is reduced to TRUE.
    return pDocument->CheckOutForEdit(bPrompt ? FALSE : TRUE, TRUE, TRUE, nullptr) != 0;
}

void CActionsWindow::NotifyActionsChanged(BOOL bFlag) {
    // Sent as a message so that a derived window can react: CZAFActionsWindow maps it to
    // OnActionsChanged, while the map of this class has no entry for it. The call returns after
    // the handler has run.
    SendMessage(WM_ACTIONSCHANGED, bFlag, 0);
}

void CActionsWindow::SetDebugFlag(BOOL bFlag) {
    // The document's Debug command toggles from the flag it keeps: it must follow the file's.
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        pDocument->SetDebugFile(bFlag);
}

void CActionsWindow::SetRootName(LPCSTR lpszText) {
    // The file gets the text even while the tree has no window; only the redraw at the end needs
    // the window and the file entry. Null is stored as an empty text.
    if (TZeltaFile* pFile = GetActionFile())
        pFile->SetComments(CText(lpszText != nullptr ? lpszText : ""));
    m_tree.SetRootComment(lpszText != nullptr ? lpszText : "");
    if (m_tree.GetSafeHwnd() != nullptr && m_tree.GetFileEntry() != nullptr)
        m_tree.RedrawItem(m_tree.GetFileEntry());
}

void CActionsWindow::FocusTree() {
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.SetFocus();
}

void CActionsWindow::SetTitleText(LPCSTR lpszPathOrTitle) {
    if (m_tree.GetSafeHwnd() != nullptr && m_tree.GetFileEntry() != nullptr)
        m_tree.SetItemText(m_tree.GetFileEntry(), corvane::editors::LastPathPart(lpszPathOrTitle));
}

void CActionsWindow::RefreshEditorTitles() {
    // Comes first so that the titles follow what the tree holds now. The result is ignored, unlike
    // in BuildTreeForCommit: titles are refreshed even when the sync fails.
    m_tree.SyncItemListWithTree();
    if (m_pItemList == nullptr)
        return;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        static_cast<CActionItem*>(m_pItemList->GetNext(pos))->UpdateEditorTitles();
}

void CActionsWindow::ForgetTreeEntries() {
    if (m_pItemList == nullptr)
        return;
    // Clears both slots, the full window's and the pane's. Until new entries are set,
    // ShowItemEntry returns without selecting anything for these items and CloseAllEditors deletes
    // no tree entry for them.
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        pItem->SetTreeEntry(1, nullptr);
        pItem->SetTreeEntry(2, nullptr);
    }
}

// --- Selection and changes -------------------------------------------------------------------

void CActionsWindow::AnnounceSelection() {
    // Selection changes made by code while the user works in another window neither move the
    // document's current action nor send a broadcast.
    if (m_tree.GetSafeHwnd() == nullptr || ::GetFocus() != m_tree.m_hWnd)
        return;
    CActionItem* pSelected = m_tree.GetSelectedActionItem();
    // The file entry has an item of its own, but to the document it is no action, so null is
    // recorded for it.
    const bool fileEntry = pSelected != nullptr && pSelected == m_tree.GetFileItem();
    SetCurrentItem(fileEntry ? nullptr : pSelected);
    // With an empty selection the caret entry decides. When there is no caret entry either, the
    // file itself is announced.
    HTREEITEM hSelected = m_tree.GetFirstSelectedItem();
    if (hSelected == nullptr)
        hSelected = m_tree.GetFocusedItem();
    if (hSelected == nullptr || hSelected == m_tree.GetFileEntry()) {
        AnnounceFileEntry();
        return;
    }
    if (pSelected == nullptr)
        return;
    CProjectItemAction action(nullptr, 0);
    action.m_bClassMethod = IsClassFileView();
    action.m_pActionItem = pSelected;
    CProjectItemList list;
    list.AddTail(&action);
    Broadcast(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&list));
}

LRESULT CActionsWindow::OnTreeDragBegin(WPARAM, LPARAM) {
    return 1;
}

void CActionsWindow::AnnounceFileEntry() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (IsClassFileView() || pDocument == nullptr)
        return;
    CProjectItemList list;
    auto* pFile = new CProjectItemZAF(nullptr, 8);
    // A document without a path yet is announced by its title.
    pFile->m_strPath =
        !pDocument->GetPathName().IsEmpty() ? pDocument->GetPathName() : pDocument->GetTitle();
    list.AddTail(pFile);
    Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&list));
    // The broadcast has returned, so its listeners are done. The item was allocated here and has
    // to be freed here, unlike the stack object that AnnounceSelection puts in its list.
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

void CActionsWindow::OpenOutputPage(int pageKind) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (pDocument == nullptr)
        return;
    switch (pageKind) {
        case kHtmlPageResults:
            pDocument->EditResultsHtml();
            break;
        case kHtmlPageNoResults:
            pDocument->EditNoResultsHtml();
            break;
        case kHtmlPageError:
            pDocument->EditErrorHtml();
            break;
        default:
            return;
    }
    // Reached only for the three known pages, as any other kind has returned above. The caret
    // entry is redrawn, which need not be the selected one.
    if (HTREEITEM hCaret = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetFocusedItem() : nullptr)
        m_tree.RedrawItem(hCaret);
}

void CActionsWindow::MarkAncestorsChanged(CActionItem* pItem) {
    if (pItem == nullptr || m_pItemList == nullptr)
        return;
    // Climbs by names, so an action of a method that is not shown is marked too; each item
    // leaves the walk once passed, so a loop of links ends.
    std::vector<CActionItem*> items;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        items.push_back(static_cast<CActionItem*>(m_pItemList->GetNext(pos)));
    // The item itself is not marked, only what lies above it: for Search below Loop below Main,
    // Loop and Main are marked. If A and B name each other as parent, starting at A marks B, then
    // A has left the list and the climb stops.
    for (CActionItem* pCurrent = pItem; pCurrent != nullptr;) {
        CActionItem* pParent = nullptr;
        for (CActionItem* pOther : items) {
            if (pOther != pCurrent && pOther->GetName() == pCurrent->GetParentLink()) {
                pParent = pOther;
                break;
            }
        }
        // An empty link ends the climb even when an item with an empty name would match it.
        if (pParent == nullptr || pCurrent->GetParentLink().IsEmpty())
            break;
        pParent->SetChanged(TRUE);
        if (const auto at = std::find(items.begin(), items.end(), pCurrent); at != items.end())
            items.erase(at);
        pCurrent = pParent;
    }
}

void CActionsWindow::ResolveBranchTargets() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    // Works on the items in the list, so LoadActions has to run first; OnInitialUpdate and
    // RebuildTree both keep that order. Files other than application files are left as they are.
    if (pDocument == nullptr || !pDocument->IsZafDocument() || m_pItemList == nullptr)
        return;
    const CString path = pDocument->GetPathName();
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
        // The cast of a null specification gives null, so an item without one is skipped like an
        // item of another type.
        auto* branch = dynamic_cast<TBranchSpecification*>(pItem->GetSpecification());
        if (pItem->GetType() != kActionBranch || branch == nullptr)
            continue;
        pItem->SetBranchTarget(corvane::editors::CompleteBranchTarget(
            ToCString(branch->GetFullName()), ToCString(branch->GetDocumentName()), path));
    }
}

// --- From the model to the items and back ---------------------------------------------------

void CActionsWindow::LoadActions() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    TActionNode* root = pDocument != nullptr ? pDocument->GetActionTree() : nullptr;
    // What follows appends to the list and never empties it. RebuildTree therefore removes the old
    // items first; a second load on its own would show each action twice.
    if (root == nullptr || m_pItemList == nullptr)
        return;
    for (corvane::editors::LoadedAction& loaded :
         corvane::editors::LoadActionTree(root, m_tree.ContainerCounter())) {
        auto* pItem = new CActionItem(loaded.type, loaded.name);
        pItem->SetSpecification(loaded.spec);
        // The link is the parent's name and not a pointer, so it holds whatever order the items
        // stand in.
        pItem->SetParentLink(loaded.parentLink);
        for (TContainerSpecification* pMarker : loaded.containers)
            pItem->AddContainer(pMarker);
        m_pItemList->AddTail(pItem);
    }
}

BOOL CActionsWindow::BuildTreeForCommit(TActionNode*& root) {
    // FALSE means that the list is missing or could not be brought in line with the tree, and
    // CommitActions then leaves the document's tree alone. TRUE can come with a null root, for
    // instance when there are no actions.
    root = nullptr;
    if (m_pItemList == nullptr)
        return FALSE;
    // Open editors write back first, because the specifications are collected from the items
    // afterwards; input still held in an editor would otherwise miss the commit.
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        static_cast<CActionItem*>(m_pItemList->GetNext(pos))->SaveEditors();
    if (!m_tree.SyncItemListWithTree())
        return FALSE;
    std::vector<TQuerySpecification*> specs = m_tree.CollectSpecifications();
    root = specs.empty()
               ? nullptr
               : TZeltaFile::BuildTreeFromList(specs.data(), static_cast<uint32_t>(specs.size()));
    // No tree was built from the collected specifications, so nobody else holds them and they are
    // freed here. Once there is a root they are left alone.
    if (root == nullptr) {
        for (TQuerySpecification* spec : specs)
            delete spec;
    }
    return TRUE;
}

void CActionsWindow::CommitActions() {
    TActionNode* root = nullptr;
    if (!BuildTreeForCommit(root))
        return;
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        pDocument->SetActionTree(root);
}

void CActionsWindow::CloseAllEditors(BOOL bKeepEditors) {
    if (m_pItemList == nullptr)
        return;
    // Goes further than closing editors: each item is taken off the list, its entry is removed
    // from the tree and the item is deleted. The list object stays and ends up empty.
    while (!m_pItemList->IsEmpty()) {
        auto* pItem = static_cast<CActionItem*>(m_pItemList->RemoveHead());
        // The destructor passes TRUE and skips this step, while RebuildTree passes FALSE, so that
        // no editor is left with a deleted item.
        if (!bKeepEditors)
            pItem->CloseEditors(TRUE);
        CActionTreeCtrl* pTree = pItem->GetTree(1);
        HTREEITEM hEntry = pItem->GetTreeEntry(1);
        if (pTree != nullptr && pTree->GetSafeHwnd() != nullptr && hEntry != nullptr) {
            // The entry lets go of its item before it is deleted, so code that runs during the
            // deletion finds no item behind it.
            pTree->SetItemData(hEntry, 0);
            pTree->DeleteItem(hEntry);
        }
        pItem->SetTreeEntry(1, nullptr);
        delete pItem;
    }
    m_pItemList->RemoveAll();
}

void CActionsWindow::RebuildTree() {
    CWaitCursor wait;
    // The old items have to go before LoadActions appends the new ones, and the tree is cleared
    // before it is filled. The list object is emptied and refilled, not replaced, so the pointer
    // that OnInitialUpdate gave to the document stays good.
    CloseAllEditors(FALSE);
    LoadActions();
    m_tree.ClearTree();
    m_tree.SetItemList(m_pItemList);
    m_tree.FillFromItemList();
    ResolveBranchTargets();
    m_tree.ResizeColumns();
    m_tree.Invalidate(TRUE);
}

// --- Editors --------------------------------------------------------------------------------

void CActionsWindow::OpenItemEditor(CActionItem* pItem) {
    if (pItem == nullptr)
        return;
    // Recorded before anything is opened, so it holds for the early returns below too, such as the
    // one for a Results action.
    SetCurrentItem(pItem);
    CZeltaActionDocument* pDocument = GetActionDocument();
    CActionWindow* pEditor = pItem->GetFrameEditor();
    if (pEditor == nullptr) {
        // An item can come without a specification; it gets one of its own type before an editor
        // opens on it.
        if (pItem->GetSpecification() == nullptr)
            pItem->SetSpecification(m_tree.CreateSpecification(pItem->GetType()));
        const UINT resource = corvane::editors::EditorFrameResource(pItem->GetType());
        if (resource == IDR_HTML_WINDOW) {
            // A Results action is its Results HTML.
            if (pDocument != nullptr)
                pDocument->EditResultsHtml();
            return;
        }
        if (resource == 0)
            return;
        corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
        // Missing application services and a failed open both end in null here, and the item
        // remembers an editor only when there is one.
        pEditor = dynamic_cast<CActionWindow*>(
            pApp != nullptr ? pApp->OpenActionEditor(resource, pItem, m_pItemList) : nullptr);
        if (pEditor == nullptr)
            return;
        pItem->SetFrameEditor(pEditor);
        if (CFrameWnd* pFrame = pEditor->GetParentFrame())
            pFrame->SetActiveWindow();
    } else {
        // A hidden editor is shown, a minimized one restored. The minimized state is asked of the
        // parent, since it belongs to the frame and not to the view inside it.
        if (!pEditor->IsWindowVisible())
            pEditor->ShowWindow(SW_SHOWNORMAL);
        else if (CWnd* pParent = pEditor->GetParent(); pParent != nullptr && pParent->IsIconic())
            pParent->ShowWindow(SW_RESTORE);
        if (auto* pFrame = dynamic_cast<CMDIChildWnd*>(pEditor->GetParentFrame()))
            pFrame->MDIActivate();
        // The Branch editor's target list is refreshed from what it holds.
        if (pItem->GetType() == kActionBranch)
            pEditor->SaveAction();
    }
    // Done for an editor that was already open as well as for a new one, so both end up tied to
    // this window's tree and document. These two come before the title, the editable state and the
    // contents are refreshed.
    pEditor->SetTreeCtrl(&m_tree);
    pEditor->SetOwnerDocument(pDocument);
    pEditor->UpdateFrameTitle();
    pEditor->RefreshEditable(TRUE);
    // The Branch editor fills its target lists from the action.
    if (pItem->GetType() == kActionBranch) {
        // An editor that was already open has saved itself above; without that, loading from the
        // action again would drop what was entered there.
        pEditor->ReloadFromAction();
        return;
    }
    if (corvane::editors::DataSourceUseOf(pItem->GetType()) != corvane::editors::DataSourceUse::kNone)
        pEditor->RefreshDataSource();
}

CWnd* CActionsWindow::OpenActionEditor(CActionItem* pItem, int propertyId) {
    namespace ed = corvane::editors;
    if (pItem == nullptr)
        return nullptr;
    // The property decides which window is answered: this one for the tree entry and the
    // properties window, a text view or HTML frame for HTML texts, and an action editor for the
    // rest. The callers have to expect null when nothing could be opened.
    switch (ed::PlaceOfProperty(propertyId)) {
        case ed::PropertyPlace::kTreeEntry:
            ShowItemEntry(pItem);
            SetCurrentItem(pItem);
            return this;
        case ed::PropertyPlace::kPropertiesWindow:
            SetCurrentItem(pItem);
            if (corvane::shell::CMainFrameServices* pMain = corvane::shell::MainFrameServices())
                pMain->ShowPropertyWindow(TRUE);
            BringWindowToTop();
            return this;
        case ed::PropertyPlace::kHtmlText: {
            SetCurrentItem(pItem);
            if (m_bPane) {
                // The texts below the markup tree are the selected action's.
                if (pItem->GetHtmlView() == nullptr)
                    ShowItemEntry(pItem);
                // Asked again because ShowItemEntry may have created the view by opening the
                // editor for the selection. If there is still none, the cast gives null and null
                // is returned.
                auto* pTexts = dynamic_cast<CMetaHTMLView*>(pItem->GetHtmlView());
                if (pTexts != nullptr)
                    pTexts->SelectTab(propertyId);
                return pTexts;
            }
            // A Search Builder keeps no HTML frame of its own to bring forward.
            if (pItem->GetType() != ed::kActionSearchBuilder) {
                if (CFrameWnd* pFrame = pItem->ShowEditorFrame(propertyId))
                    return pFrame;
            }
            CZeltaActionDocument* pDocument = GetActionDocument();
            // Used when no existing frame came forward. The new frame is then read from the item,
            // so a failed open shows as null.
            if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
                pApp != nullptr && pDocument != nullptr)
                pApp->OpenActionHtmlWindow(propertyId, pDocument, pItem, TRUE);
            return pItem->GetHtmlFrame();
        }
        case ed::PropertyPlace::kEditor:
            break;
    }
    // A pane looks for the editor beside its tree first. When there is none, the action opens in a
    // frame of its own, even from a pane.
    CActionWindow* pEditor = m_bPane ? pItem->GetPaneEditor() : pItem->GetFrameEditor();
    if (pEditor == nullptr) {
        OpenItemEditor(pItem);
        return pItem->GetFrameEditor();
    }
    if (!pEditor->IsWindowVisible())
        pEditor->ShowWindow(SW_SHOWNORMAL);
    else if (CWnd* pParent = pEditor->GetParent(); pParent != nullptr && pParent->IsIconic())
        pParent->ShowWindow(SW_RESTORE);
    if (auto* pFrame = dynamic_cast<CMDIChildWnd*>(pEditor->GetParentFrame()))
        pFrame->MDIActivate();
    return pEditor;
}

void CActionsWindow::ShowItemEntry(CActionItem* pItem) {
    HTREEITEM hEntry = pItem != nullptr ? pItem->GetTreeEntry(m_bPane ? 2 : 1) : nullptr;
    if (hEntry == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return;
    m_tree.EnsureVisible(hEntry);
    // The entry replaces the former selection and takes the caret and the anchor with it.
    m_tree.SelectItem(hEntry, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    if (!m_bPane)
        return;
    // Selecting the entry is enough in a full window. In a pane the editor beside the tree has to
    // follow, the other windows are told, and the pane becomes the active view.
    m_tree.OpenEditorForSelection();
    AnnounceSelection();
    // FALSE leaves out the call to OnActivateView, so the check for a file changed on disk does
    // not run in the middle of this jump.
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetActiveView(this, FALSE);
}

void CActionsWindow::ShowMatchProperties(const CActionMatch& match, CActionItem* pItem) {
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // Caret and selection are only borrowed for the announcement. Both are noted here and put back
    // at the end, so the user's selection survives the jump to a match.
    const HTREEITEM hCaret = m_tree.GetFocusedItem();
    std::vector<HTREEITEM> selected;
    for (HTREEITEM hEntry = m_tree.GetFirstSelectedItem(); hEntry != nullptr;
         hEntry = m_tree.GetNextSelectedItem(hEntry))
        selected.push_back(hEntry);
    m_tree.ClearSelection(nullptr, FALSE);
    // Moves the caret without selecting, so the match's item is the focused entry while nothing is
    // selected.
    if (HTREEITEM hEntry = pItem != nullptr ? pItem->GetTreeEntry(m_bPane ? 2 : 1) : nullptr)
        m_tree.SetFocusedItem(hEntry);
    const int propertyId = match.GetPropertyId();
    if (corvane::editors::PlaceOfProperty(propertyId) ==
        corvane::editors::PropertyPlace::kPropertiesWindow) {
        // With nothing selected the announcement names the file; the sheet then shows the match.
        AnnounceFileEntry();
        if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices())
            pFrame->ShowPropertyMatch(match);
    } else if (pItem != nullptr && !(IsClassFileView() && pItem == m_tree.GetFileItem())) {
        // A class file's own entry is announced by its methods view, not as an action.
        CProjectItemAction action(nullptr, 0);
        action.m_bClassMethod = IsClassFileView();
        action.m_pActionItem = pItem;
        CProjectItemList list;
        list.AddTail(&action);
        Broadcast(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&list));
    }
    // Listeners may have changed the selection, so it is cleared once more before the noted
    // entries return. Each is added without TVXSEL_EXCLUSIVE; with that flag only the last of them
    // would stay selected.
    m_tree.ClearSelection(nullptr, FALSE);
    for (HTREEITEM hEntry : selected)
        m_tree.SelectItem(hEntry, TVXSEL_SELECT);
    m_tree.SetFocusedItem(hCaret);
}

// --- Outside changes ------------------------------------------------------------------------

void CActionsWindow::ReloadIfChangedOnDisk() {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (pDocument == nullptr)
        return;
    const CString name = corvane::editors::LastPathPart(pDocument->GetPathName());
    // The tests run from left to right, so the question is put only for a file that did change on
    // disk. Only an application file is reloaded from here, and only after a Yes.
    if (pDocument->IsModifiedOnDisk() && PromptReload(name) && pDocument->IsZafDocument())
        pDocument->ReloadFromDisk();
}

BOOL CActionsWindow::PromptReload(LPCSTR lpszFileName) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    if (pDocument == nullptr)
        return FALSE;
    // The main frame's question about the same change is on screen: it decides, and this
    // window's own No is not recorded for a question it never put.
    if (pDocument->IsReloadQuestionOpen())
        return FALSE;
    const bool runOnly = pDocument->IsZafDocument() && pDocument->IsRunOnlyFile();
    // Null becomes an empty name. The callback below holds this local by reference, so it may run
    // only until Ask returns.
    const CString fileName(lpszFileName != nullptr ? lpszFileName : "");
    return m_reload.Ask(
        runOnly,
        [pDocument] {
            // The document counts as modified while the question is decided.
            pDocument->SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
        },
        [&fileName, pDocument] {
            // Asked through the document, so the main frame does not ask about this change too.
            return pDocument->AskReloadOnce([&fileName] {
                CString text;
                // For a file named orders.zaf the question begins "The file orders.zaf has been
                // changed". Yes gives TRUE and any other answer gives FALSE.
                text.Format(kReloadQuestion, fileName.GetString());
                return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? TRUE : FALSE;
            });
        });
}

// --- Life cycle -----------------------------------------------------------------------------

void CActionsWindow::OnInitialUpdate() {
    // Loading needs the document but no tree window, so it can run before the control is attached.
    LoadActions();
    if (CFrameWnd* pFrame = GetParentFrame()) {
        pFrame->RecalcLayout();
    }
    // Runs DoDataExchange, which attaches m_tree to its control. Before this the tree has no
    // window, so sizing, image lists and filling all come later.
    UpdateData(FALSE);
    if (m_tree.GetSafeHwnd() != nullptr) {
        CRect client;
        GetClientRect(&client);
        m_tree.MoveWindow(&client, TRUE);
    }
    CZeltaActionDocument* pDocument = GetActionDocument();
    m_tree.CreateImageLists();
    // The mode is set before the tree is initialized and filled, so both already run in the right
    // one.
    m_tree.SetPaneMode(m_bPane);
    m_tree.Initialize(
        corvane::editors::LastPathPart(pDocument != nullptr ? pDocument->GetTitle() : CString()));
    m_tree.SetItemList(m_pItemList);
    m_tree.FillFromItemList();
    if (pDocument != nullptr) {
        pDocument->SetActionItemList(m_pItemList);
        if (pDocument->IsZafDocument())
            pDocument->SetSelectedAction(nullptr);
        ResolveBranchTargets();
        pDocument->SetActionsWindow(this);
        if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
            pApp->SetActiveActionDocument(pDocument);
    }
    // Only a full window shows the file's comments at the root of its tree.
    if (TZeltaFile* pFile = GetActionFile(); pFile != nullptr && !m_bPane) {
        CText comments;
        pFile->GetComments(comments);
        m_tree.SetRootComment(ToCString(comments));
    }
    m_tree.SetFocus();
    CFormView::OnInitialUpdate();
    m_tree.ResizeColumns();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kWindowBroadcasts);
    RegisterTextDropTarget();
}

void CActionsWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // Size messages can come before the tree is attached, and a minimized window reports a size of
    // zero. In both cases the tree is left as it is.
    if (m_tree.GetSafeHwnd() != nullptr && cx > 0 && cy > 0)
        m_tree.MoveWindow(0, 0, cx, cy, TRUE);
}

void CActionsWindow::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
    if (bActivate) {
        ReloadIfChangedOnDisk();
        // Fetched again because the reload question runs a message loop and the reload itself may
        // change the document's state; the pointer taken before it is not relied on.
        pDocument = GetActionDocument();
        if (pApp != nullptr)
            pApp->SetActiveActionDocument(pDocument);
        corvane::shell::ShowDataSourceInStatusBar(CString());
        if (pDocument != nullptr)
            pDocument->SetActionsWindow(this);
    } else if (pActivateView != pDeactiveView && pActivateView != this && pApp != nullptr) {
        // Both views are the same when the frame loses activation without a change of view. The
        // active document is kept then and is given up only when another view takes over.
        pApp->SetActiveActionDocument(nullptr);
    }
}

void CActionsWindow::AnnounceFocus() {
    CActionItem* pSelected =
        m_tree.GetSafeHwnd() != nullptr ? m_tree.GetSelectedActionItem() : nullptr;
    // The root of a class file is no action, so focusing it sends nothing. The same goes for a
    // tree without a selected item.
    const bool classFileRoot = IsClassFileView() && pSelected == m_tree.GetFileItem();
    if (pSelected != nullptr && !classFileRoot)
        Broadcast(kBroadcastEditorFocused, reinterpret_cast<LPARAM>(this));
}

void CActionsWindow::OnSetFocus(CWnd* pOldWnd) {
    if (g_bAnnouncingFocus)
        return;
    // The flag stays set through the base call as well, since a form view hands the focus on to
    // one of its controls. When that is the tree, OnTreeSetFocus sees the flag and sends no second
    // announcement.
    g_bAnnouncingFocus = true;
    AnnounceFocus();
    CFormView::OnSetFocus(pOldWnd);
    g_bAnnouncingFocus = false;
}

void CActionsWindow::OnTreeSetFocus(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (g_bAnnouncingFocus)
        return;
    // A click in the tree reaches the tree, not this window: the properties window would
    // otherwise keep loading its pages from the workspace view the user left, and a title
    // typed there would go to another file or to none.
    g_bAnnouncingFocus = true;
    AnnounceFocus();
    g_bAnnouncingFocus = false;
}

void CActionsWindow::OnTreeSelChanged(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    AnnounceSelection();
}

void CActionsWindow::Reactivate() {
    // The view is activated below without a notification, so OnActivateView does not run and the
    // document has to be told of this window here.
    if (CZeltaActionDocument* pDocument = GetActionDocument())
        pDocument->SetActionsWindow(this);
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetActiveView(this, FALSE);
    FocusTree();
}

void CActionsWindow::OnDestroy() {
    // WM_DESTROY arrives before the child windows go, so editors can still be closed and the tree
    // can still name its file item. The items themselves live until the destructor.
    if (m_pItemList != nullptr && !m_bPane) {
        for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;) {
            auto* pItem = static_cast<CActionItem*>(m_pItemList->GetNext(pos));
            // The pane's tree learns that it is closing before the item's editors go away.
            if (CActionTreeCtrl* pPaneTree = pItem->GetTree(2))
                pPaneTree->SetClosing(TRUE);
            pItem->CloseEditors(TRUE);
        }
        // The list and the file item go with this window; the pane's tree must not use them later.
        CActionItem* pFileItem = m_tree.GetFileItem();
        // Goes through the file item as well, which finds the pane's tree even when the list holds
        // no actions.
        if (CActionTreeCtrl* pPaneTree = pFileItem != nullptr ? pFileItem->GetTree(2) : nullptr) {
            pPaneTree->SetClosing(TRUE);
            pPaneTree->DetachFromSource();
        }
    }
    if (CZeltaActionDocument* pDocument = GetActionDocument()) {
        // Another window may have registered with the document since; that registration must stay.
        if (pDocument->GetActionsWindow() == this)
            pDocument->SetActionsWindow(nullptr);
    }
    if (m_pDropTarget != nullptr)
        m_pDropTarget->Revoke();
    CFormView::OnDestroy();
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
}

// --- Messages -------------------------------------------------------------------------------

LRESULT CActionsWindow::OnOpenActionEditor(WPARAM, LPARAM lParam) {
    auto* pItem = reinterpret_cast<CActionItem*>(lParam);
    // A message without an item means the selected one.
    if (pItem == nullptr)
        pItem = m_tree.GetSelectedActionItem();
    // The file entry has no editor of its own in an application file.
    if (pItem != nullptr && pItem->GetType() != corvane::editors::kActionRoot)
        OpenItemEditor(pItem);
    return 0;
}

LRESULT CActionsWindow::OnActionModified(WPARAM, LPARAM) {
    // TRUE travels on as the WPARAM of WM_ACTIONSCHANGED and, in CZAFActionsWindow, becomes the
    // document's modified state.
    NotifyActionsChanged(TRUE);
    return 0;
}

LRESULT CActionsWindow::OnActionEditQuery(WPARAM wParam, LPARAM) {
    return RequestEdit(wParam != 0 ? TRUE : FALSE);
}

LRESULT CActionsWindow::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    // The code reaches the window whichever file it concerns, so the pointer is compared with the
    // window's own. Null has to be excluded first: a window without a file would otherwise match
    // it.
    if (wParam == kBroadcastFilePropertiesApplied && lParam != 0 &&
        reinterpret_cast<TZeltaFile*>(lParam) == GetActionFile())
        SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    return 0;
}

void CZAFActionsWindow::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CActionsWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

LRESULT CZAFActionsWindow::OnActionsChanged(WPARAM wParam, LPARAM) {
    CZeltaActionDocument* pDocument = GetActionDocument();
    // Windows of other documents ignore the message. Nonzero marks the document as modified, as
    // PromptReload does with 1, and zero takes the mark away.
    if (pDocument != nullptr && pDocument->IsZafDocument())
        pDocument->SetModifiedAndRefresh(wParam != 0 ? TRUE : FALSE);
    return 0;
}
