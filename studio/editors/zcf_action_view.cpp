/*
 * Shows the action tree of one class method at a time and keeps, per method name, the list of
 * items built for it. ShowMethod drives the switch: it commits the shown method, closes its
 * editors, swaps the lists and refills the tree. Items are built from the model on a method's
 * first showing and go back through CommitActions under the name in m_strMethod. The map owns the
 * lists but not the items in them, so items die only through DeleteItems. The tree and the
 * document merely point at the shown list and must let go of it when it is deleted.
 */
#include "studio/editors/zcf_action_view.h"

#include <vector>

#include "model/action_node.h"
#include "platform/afx/frame_wnd.h"
#include "storage/class_definitions.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/editor_places.h"
#include "studio/editors/core/window_commands.h"
#include "studio/editors/editors_resources.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/zcf_document.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/shell/core/window_messages.h"

namespace ed = corvane::editors;

IMPLEMENT_DYNCREATE(CZCFActionView, CActionsWindow)

BEGIN_MESSAGE_MAP(CZCFActionView, CActionsWindow)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_ACTIONMODIFIED, &CZCFActionView::OnActionModified)
ON_MESSAGE(WM_ACTIONSCHANGED, &CZCFActionView::OnActionsChanged)
ON_MESSAGE(WM_OPENACTIONEDITOR, &CZCFActionView::OnOpenActionEditor)
ON_MESSAGE(BroadcastMessage, &CZCFActionView::OnBroadcast)
ON_COMMAND(ID_ACTIONS_OPEN, &CZCFActionView::OnOpen)
ON_UPDATE_COMMAND_UI(ID_ACTIONS_OPEN, &CZCFActionView::OnUpdateOpen)
ON_COMMAND(ID_METHOD_NEW, &CZCFActionView::OnNewMethod)
END_MESSAGE_MAP()

namespace {

// Both codes have their own case in OnBroadcast. The list is registered at the end of
// OnInitialUpdate, when the tree is filled and the cases can use it.
constexpr UINT kViewBroadcasts[] = {kBroadcastActionTree1020, kBroadcastClassFile9002, 0};

}  // namespace

// The copy shares the item pointers with its source, so deleting an item through one list leaves a
// dangling pointer in the other. A source of A, null, B gives A, B.
CObListContainer::CObListContainer(const CPtrList& source) : CPtrList(10) {
    for (POSITION pos = source.GetHeadPosition(); pos != nullptr;) {
        void* element = source.GetNext(pos);
        if (element != nullptr)
            AddTail(element);
    }
}

CZCFActionView::CZCFActionView() {
    // The lists belong to the methods; the view shows one of them and owns none itself.
    delete m_pItemList;
    m_pItemList = nullptr;
}

CZCFActionView::~CZCFActionView() {
    // The items went with the document (DeleteAllMethodItems); only the lists are left.
    m_methodItemMap.TakeAll();
    // TakeAll has just freed the list this pointed to. The base destructor runs next and must not
    // find the stale pointer.
    m_pItemList = nullptr;
}

// Null without a document and for a document of another type, so the callers test the result
// before using it.
CZCFDocument* CZCFActionView::GetClassFileDocument() {
    return dynamic_cast<CZCFDocument*>(GetDocument());
}

// --- Methods -----------------------------------------------------------------------------------

void CZCFActionView::ShowMethod(LPCSTR lpszMethod) {
    // A copy, because the caller's text may be m_strMethod's own, which is reassigned below while
    // the name is still needed.
    const CString method(lpszMethod != nullptr ? lpszMethod : "");
    CWaitCursor wait;
    // Asking for the shown method again ends here, with its editors left open and nothing
    // committed. With no list, as at the start or after RemoveMethod, the full path runs even when
    // the names match, for instance when both are empty.
    if (method == m_strMethod && m_pItemList != nullptr)
        return;
    CZCFDocument* pDocument = GetClassFileDocument();
    // Must run while m_strMethod and m_pItemList still belong to the old method. The built tree is
    // stored under m_strMethod, so after the switch the old actions would overwrite those of the
    // new method.
    CommitActions();
    SetCurrentItem(nullptr);

    CPtrList* pPrevious = m_pItemList;
    m_strMethod = method;
    // The old items stay in the map for the next visit. They lose their editors here and their
    // entries with the tree, which is why DeleteItems treats the items of an unshown list
    // differently.
    if (pPrevious != nullptr) {
        for (POSITION pos = pPrevious->GetHeadPosition(); pos != nullptr;)
            static_cast<CActionItem*>(pPrevious->GetNext(pos))->CloseEditors(TRUE);
    }
    m_tree.ClearTree();

    // The model is read on the first visit only. Later visits show the cached items, so actions
    // changed in the model behind the view's back appear only after RemoveMethod or ResetMethods
    // has dropped the list.
    CObListContainer* pList = m_methodItemMap.Find(method.GetString());
    if (pList == nullptr) {
        auto loaded = std::make_unique<CObListContainer>();
        LoadMethodActions(method, loaded.get());
        // The plain pointer is taken before the move. The list object itself stays where it is
        // when the map takes ownership, so the pointer remains good.
        pList = loaded.get();
        m_methodItemMap.Put(method.GetString(), std::move(loaded));
    }
    m_pItemList = pList;
    m_tree.SetItemList(pList);
    if (pDocument != nullptr) {
        pDocument->SetActionItemList(pList);
        // The markup pane shows the same items as the Actions tab.
        auto* pOther = dynamic_cast<CActionsTree*>(pDocument->GetActionsWindow());
        // The document's actions window is usually this view itself once OnInitialUpdate has
        // registered it, and its list is already set. Only a different window needs to be told.
        if (pOther != nullptr && pOther != static_cast<CActionsWindow*>(this))
            pOther->SetItemList(pList);
    }

    CString comments;
    if (pDocument != nullptr)
        pDocument->GetMethodComments(method, comments);
    // FALSE, because the whole tree is refilled and redrawn further down.
    SetRootComments(comments, FALSE);
    // Comes before the refill: the items of a cached list had their entries in a tree that has
    // been cleared since.
    ForgetTreeEntries();
    SetTitleText(method);
    if (CActionItem* pRoot = m_tree.GetFileItem())
        pRoot->SetName(method);
    m_tree.FillFromItemList();
    if (m_tree.GetSafeHwnd() != nullptr) {
        m_tree.ResizeColumns();
        m_tree.Invalidate(TRUE);
    }
}

// Turns the model's tree of actions into a flat list. The nesting survives in each item's parent
// link and container markers. A method without actions leaves the list empty, and ShowMethod
// caches the empty list too, so the method is not loaded again.
void CZCFActionView::LoadMethodActions(LPCSTR lpszMethod, CObListContainer* pList) {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (pDocument == nullptr || pList == nullptr)
        return;
    TActionNode* root = pDocument->GetMethodActions(lpszMethod);
    // Set even for a method without actions, since the next commit is stored under this name.
    // Loading a method therefore also makes it the target of commits.
    m_strMethod = lpszMethod != nullptr ? lpszMethod : "";
    if (root == nullptr)
        return;
    for (ed::LoadedAction& loaded : ed::LoadActionTree(root, m_tree.ContainerCounter())) {
        auto* pItem = new CActionItem(loaded.type, loaded.name);
        pItem->SetSpecification(loaded.spec);
        pItem->SetParentLink(loaded.parentLink);
        for (TContainerSpecification* pMarker : loaded.containers)
            pItem->AddContainer(pMarker);
        // The name lets MarkAncestorsChanged find the item's list from the item alone.
        pItem->SetMethodName(m_strMethod);
        pList->AddTail(pItem);
    }
}

void CZCFActionView::SetRootComments(LPCSTR lpszText, BOOL bRefresh) {
    m_strRootComments = lpszText != nullptr ? lpszText : "";
    m_tree.SetRootComment(m_strRootComments);
    if (bRefresh && m_tree.GetSafeHwnd() != nullptr && m_tree.GetFileEntry() != nullptr)
        m_tree.RedrawItem(m_tree.GetFileEntry());
}

// Each item leaves the list before its editors close, so nothing that runs during the closing can
// reach it through the list. The list object itself stays and belongs to the caller.
void CZCFActionView::DeleteItems(CPtrList& list, BOOL bShown) {
    while (!list.IsEmpty()) {
        auto* pItem = static_cast<CActionItem*>(list.RemoveHead());
        pItem->CloseEditors(TRUE);
        if (!bShown) {
            // Its entry was deleted with the tree when another method was shown.
            pItem->SetTreeEntry(1, nullptr);
        }
        delete pItem;
    }
}

// Take moves the list out of the map, and pList keeps it alive to the end of the call, while the
// tree and the document still have to let go of it.
void CZCFActionView::RemoveMethod(LPCSTR lpszMethod) {
    std::unique_ptr<CObListContainer> pList =
        m_methodItemMap.Take(lpszMethod != nullptr ? lpszMethod : "");
    if (pList == nullptr)
        return;
    const BOOL bShown = pList.get() == m_pItemList;
    // The order matters: editors first, then the tree, then the pointers to the list, and the
    // items themselves last.
    if (bShown) {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            static_cast<CActionItem*>(pList->GetNext(pos))->CloseEditors(TRUE);
        m_tree.ClearTree();
        m_pItemList = nullptr;
        m_tree.SetItemList(nullptr);
        m_strMethod.Empty();
        SetCurrentItem(nullptr);
        if (CZCFDocument* pDocument = GetClassFileDocument()) {
            // The document may point at another list by now, which is then left alone.
            if (pDocument->GetActionItemList() == pList.get())
                pDocument->SetActionItemList(nullptr);
        }
    }
    // The method is gone from the model: an editor left open would edit an action nobody holds.
    DeleteItems(*pList, bShown);
}

void CZCFActionView::RenameMethod(LPCSTR lpszOld, LPCSTR lpszNew) {
    const CString from(lpszOld != nullptr ? lpszOld : "");
    const CString to(lpszNew != nullptr ? lpszNew : "");
    if (m_methodItemMap.Find(from.GetString()) != nullptr) {
        // Rename gives back a list that already stood under the new name. Renaming Load to Read
        // while Read is cached deletes the old items of Read and keeps those of Load under the
        // name Read.
        if (std::unique_ptr<CObListContainer> displaced =
                m_methodItemMap.Rename(from.GetString(), to.GetString()))
            DeleteItems(*displaced, displaced.get() == m_pItemList);
        // The items carry their method's name, and with the old one MarkAncestorsChanged would
        // look for a list that is no longer in the map.
        if (CObListContainer* pList = m_methodItemMap.Find(to.GetString())) {
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
                static_cast<CActionItem*>(pList->GetNext(pos))->SetMethodName(to);
        }
    }
    // Outside the test above, because the shown name is the key of the next commit whether or not
    // a list was cached.
    if (m_strMethod == from)
        m_strMethod = to;
}

// The map is emptied first and the lists live until the loop ends. A second call finds an empty
// map and deletes nothing, as when the document closes first and OnDestroy follows.
void CZCFActionView::DeleteAllMethodItems() {
    for (auto& [name, pList] : m_methodItemMap.TakeAll()) {
        (void)name;
        DeleteItems(*pList, pList.get() == m_pItemList);
    }
    // Cleared only after the loop, which compares each list with it to tell the shown one.
    m_pItemList = nullptr;
    m_tree.SetItemList(nullptr);
}

// Commits nothing, so edits in the shown method are dropped. A reload relies on this, since the
// old actions must not reach the new model.
void CZCFActionView::ResetMethods() {
    DeleteAllMethodItems();
    if (m_tree.GetSafeHwnd() != nullptr)
        m_tree.ClearTree();
    m_strMethod.Empty();
    if (CZCFDocument* pDocument = GetClassFileDocument()) {
        // The selected action may be one of the items just deleted.
        pDocument->SetSelectedAction(nullptr);
        pDocument->SetActionItemList(nullptr);
    }
}

void CZCFActionView::CloseCurrentEditors() {
    if (m_pItemList == nullptr)
        return;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        static_cast<CActionItem*>(m_pItemList->GetNext(pos))->CloseEditors(TRUE);
}

// Null for a method that has not been shown yet, even when the class has it.
CObListContainer* CZCFActionView::GetMethodContainer(LPCSTR lpszMethod) const {
    return m_methodItemMap.Find(lpszMethod != nullptr ? lpszMethod : "");
}

void CZCFActionView::UpdateRootEditorTitles() {
    if (CActionItem* pRoot = m_tree.GetFileItem())
        pRoot->UpdateEditorTitles();
}

void CZCFActionView::GetFindContext(CWnd*& pEditor, CWnd*& pControl, CDocument*& pDocument) {
    pEditor = nullptr;
    pControl = nullptr;
    pDocument = GetDocument();
}

// Works on two parallel arrays filled in list order, so an index that EnclosingItems finds in the
// links also picks the right item. Items without a method name are ignored.
void CZCFActionView::MarkAncestorsChanged(CActionItem* pItem, CPtrList* pList) {
    if (pItem == nullptr || pItem->GetMethodName().IsEmpty())
        return;
    if (pList == nullptr)
        pList = GetMethodContainer(pItem->GetMethodName());
    if (pList == nullptr)
        return;
    std::vector<CActionItem*> items;
    std::vector<ed::LinkedName> links;
    // The largest size_t stands for "not found". With three listed items, an item from outside the
    // list is appended and gets index 3.
    size_t start = size_t(-1);
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        auto* pOther = static_cast<CActionItem*>(pList->GetNext(pos));
        if (pOther == pItem)
            start = items.size();
        items.push_back(pOther);
        links.push_back({pOther->GetName(), pOther->GetParentLink()});
    }
    if (start == size_t(-1)) {
        // An item not (or no longer) in its method's list still names its parent.
        start = items.size();
        items.push_back(pItem);
        links.push_back({pItem->GetName(), pItem->GetParentLink()});
    }
    for (size_t at : ed::EnclosingItems(links, start)) {
        items[at]->SetChanged(TRUE);
        // An entry handle means something only in the tree that made it, so the redraw is limited
        // to items whose entry is in this view's tree. The changed mark is set either way.
        if (HTREEITEM hEntry = items[at]->GetTreeEntry(1); hEntry != nullptr &&
                                                           items[at]->GetTree(1) == &m_tree &&
                                                           m_tree.GetSafeHwnd() != nullptr)
            m_tree.RedrawItem(hEntry);
    }
}

// --- The model ---------------------------------------------------------------------------------

void CZCFActionView::CommitActions() {
    // The built tree has one owner at a time: SetMethodActions takes it over, and without a
    // document it is deleted here. When nothing could be built, the model keeps the actions it
    // has.
    TActionNode* root = nullptr;
    if (!BuildTreeForCommit(root))
        return;
    if (CZCFDocument* pDocument = GetClassFileDocument())
        pDocument->SetMethodActions(m_strMethod, root);
    else
        DeleteActionTree(root);
}

void CZCFActionView::ReloadIfChangedOnDisk() {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (pDocument == nullptr)
        return;
    const CString name = ed::LastPathPart(pDocument->GetPathName());
    // The user is asked only when the file did change, because the disk test comes first.
    if (pDocument->IsModifiedOnDisk() && PromptReload(name))
        pDocument->ReloadFromDisk();
}

// --- Life cycle --------------------------------------------------------------------------------

void CZCFActionView::OnInitialUpdate() {
    // The form's own update: the base's would load an application file's actions.
    CFormView::OnInitialUpdate();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
    UpdateData(FALSE);
    if (m_tree.GetSafeHwnd() != nullptr) {
        CRect client;
        GetClientRect(&client);
        m_tree.MoveWindow(&client, TRUE);
    }
    m_tree.CreateImageLists();
    // Comes before ShowMethod, which names the tree's root item and fills the tree below it.
    m_tree.Initialize(kConstructorName);
    ShowMethod(kConstructorName);
    if (CZCFDocument* pDocument = GetClassFileDocument()) {
        pDocument->SetActionsWindow(this);
        if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
            pApp->SetActiveActionDocument(pDocument);
    }
    m_tree.SetFocus();
    // Posted, so it arrives after this call has returned. With a size of 0 by 0, OnSize leaves the
    // tree's size alone and just fits the columns if the view is visible by then.
    PostMessage(WM_SIZE, 0, 0);
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kViewBroadcasts);
}

void CZCFActionView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    if (m_tree.GetSafeHwnd() == nullptr)
        return;
    // A minimized window reports 0 by 0, and sizing the tree to that would collapse it.
    if (cx > 0 && cy > 0)
        m_tree.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    if (IsWindowVisible())
        m_tree.ResizeColumns();
}

void CZCFActionView::OnDestroy() {
    // The document deletes the cached items when it closes first; a window destroyed before
    // that (its frame gone while the document stays until its last view goes) takes them along,
    // as the document can no longer reach them. The base must not close them either way.
    DeleteAllMethodItems();
    CActionsWindow::OnDestroy();
}

// --- Messages ----------------------------------------------------------------------------------

LRESULT CZCFActionView::OnActionModified(WPARAM, LPARAM) {
    if (CZCFDocument* pDocument = GetClassFileDocument())
        pDocument->SetModifiedAndRefresh(TRUE);
    return 0;
}

// A wParam of 0 clears the document's modified mark and any other value sets it, whereas
// OnActionModified can only set it.
LRESULT CZCFActionView::OnActionsChanged(WPARAM wParam, LPARAM) {
    if (CZCFDocument* pDocument = GetClassFileDocument())
        pDocument->SetModifiedAndRefresh(wParam != 0 ? TRUE : FALSE);
    return 0;
}

LRESULT CZCFActionView::OnOpenActionEditor(WPARAM, LPARAM lParam) {
    CZCFDocument* pDocument = GetClassFileDocument();
    if (pDocument == nullptr || m_tree.GetSafeHwnd() == nullptr)
        return 0;
    // The selection decides before lParam is looked at. If it is the root entry, the method's own
    // window opens, or nothing for a special method name, and an item passed in lParam is ignored.
    HTREEITEM hSelected = m_tree.GetFirstSelectedItem();
    if (hSelected == nullptr)
        hSelected = m_tree.GetFocusedItem();
    if (hSelected != nullptr && hSelected == m_tree.GetFileEntry()) {
        const CString method = m_tree.GetItemText(hSelected);
        if (!ed::IsSpecialMethodName(method))
            pDocument->OpenMethodDefinition(method);
        return 0;
    }
    auto* pItem = reinterpret_cast<CActionItem*>(lParam);
    if (pItem == nullptr)
        pItem = m_tree.GetSelectedActionItem();
    if (pItem == nullptr || pItem->GetType() == ed::kActionRoot)
        return 0;
    // The variables view gets the item before its editor opens.
    pDocument->RefreshInstanceVariables(pItem);
    OpenItemEditor(pItem);
    return 0;
}

void CZCFActionView::OnOpen() {
    // A label still being edited is ended first, so the editor does not open beside a half-typed
    // name.
    if (m_tree.GetSafeHwnd() != nullptr && m_tree.GetEditControl() != nullptr)
        m_tree.EndEditLabelNow(FALSE);
    OnOpenActionEditor(0, 0);
}

// The name test comes before the root test, so the root entry of a special method stays disabled,
// matching OnOpenActionEditor, which opens no window for it.
void CZCFActionView::OnUpdateOpen(CCmdUI* pCmdUI) {
    HTREEITEM hSelected = m_tree.GetSafeHwnd() != nullptr ? m_tree.GetFirstSelectedItem() : nullptr;
    if (hSelected == nullptr && m_tree.GetSafeHwnd() != nullptr)
        hSelected = m_tree.GetFocusedItem();
    if (hSelected == nullptr || ed::IsSpecialMethodName(m_tree.GetItemText(hSelected))) {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (hSelected == m_tree.GetFileEntry()) {
        pCmdUI->Enable(TRUE);
        return;
    }
    CActionsWindow::OnUpdateOpen(pCmdUI);
}

void CZCFActionView::OnNewMethod() {
    // The methods view adds methods. The command reaches this view too, as the frame's active
    // view, when the methods' own menu sends it through the window around them.
    CZCFDocument* pDocument = GetClassFileDocument();
    if (CView* pMethods = pDocument != nullptr ? pDocument->GetMethodsView() : nullptr)
        pMethods->SendMessage(WM_COMMAND, ID_METHOD_NEW, 0);
}

LRESULT CZCFActionView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    if (wParam == kBroadcastClassFile9002 && lParam != 0) {
        auto* pMethod = reinterpret_cast<TMethodDef*>(lParam);
        CZCFDocument* pDocument = GetClassFileDocument();
        TClassDef* pClass = pDocument != nullptr ? pDocument->GetClassDef() : nullptr;
        // OwnsMethod compares addresses, so a method of the same name in another class file does
        // not change the comment shown here. The class must be found before the name is read.
        if (pClass != nullptr && pDocument->OwnsMethod(pMethod) &&
            ToCString(pMethod->name) == m_strMethod)
            SetRootComments(ToCString(pMethod->comments), TRUE);
        return 0;
    }
    if (wParam == kBroadcastActionTree1020) {
        if (m_tree.GetSafeHwnd() != nullptr) {
            HTREEITEM hCaret = m_tree.GetFocusedItem();
            // The root entry is left out: its text is the method's name, which changes through
            // RenameMethod and not through an item.
            auto* pItem = hCaret != nullptr && hCaret != m_tree.GetFileEntry()
                              ? reinterpret_cast<CActionItem*>(m_tree.GetItemData(hCaret))
                              : nullptr;
            if (pItem != nullptr)
                pItem->SetName(m_tree.GetItemText(hCaret));
        }
        return 0;
    }
    return CActionsWindow::OnBroadcast(wParam, lParam);
}
