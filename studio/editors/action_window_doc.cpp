/*
 * Passes an action editor's commands on to the document of the owning file and gives the builders
 * a way to put generated actions into that file's tree. The command handlers call m_pOwner when it
 * is set; the update handlers for the HTML pages and Push read m_flags, which SetActionType
 * derives from the action's type. The builder methods reach the tree through the first view, so
 * without an editor there they answer null or FALSE. BuildReplacingGroup reads the group's names
 * from the tree, so it has to run before ClearBuilderGroup empties the group.
 */
#include "studio/editors/action_window_doc.h"

#include <memory>

#include "model/query_specification.h"
#include "platform/afx/view.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/services/dialog_layout.h"

IMPLEMENT_DYNCREATE(CActionWindowDoc, CZeltaDocument)

BEGIN_MESSAGE_MAP(CActionWindowDoc, CZeltaDocument)
ON_COMMAND(ID_ACTION_RESULTS_HTML, &CActionWindowDoc::OnResultsHtml)
ON_COMMAND(ID_ACTION_NO_RESULTS_HTML, &CActionWindowDoc::OnNoResultsHtml)
ON_COMMAND(ID_ACTION_ERROR_HTML, &CActionWindowDoc::OnErrorHtml)
ON_COMMAND(ID_ACTION_PUSH, &CActionWindowDoc::OnPush)
ON_COMMAND(ID_ACTION_DEBUG_FILE, &CActionWindowDoc::OnDebugFile)
ON_UPDATE_COMMAND_UI(ID_ACTION_RESULTS_HTML, &CActionWindowDoc::OnUpdateResultsHtml)
ON_UPDATE_COMMAND_UI(ID_ACTION_NO_RESULTS_HTML, &CActionWindowDoc::OnUpdateNoResultsHtml)
ON_UPDATE_COMMAND_UI(ID_ACTION_ERROR_HTML, &CActionWindowDoc::OnUpdateErrorHtml)
ON_UPDATE_COMMAND_UI(ID_ACTION_PUSH, &CActionWindowDoc::OnUpdatePush)
ON_UPDATE_COMMAND_UI(ID_ACTION_DEBUG_FILE, &CActionWindowDoc::OnUpdateDebugFile)
END_MESSAGE_MAP()

CActionWindowDoc::CActionWindowDoc() = default;

CActionWindowDoc::~CActionWindowDoc() = default;

void CActionWindowDoc::SetActionType(int actionType) {
    m_flags = LookupActionCommandFlags(actionType);
}

CDocument* CActionWindowDoc::GetOwnerFile() const {
    return m_pOwner;
}

// Both pointers stay owned by others; nothing in this class deletes them. The list comes in
// untyped and the cast checks nothing, so it has to be a CPtrList whose entries are CActionItem
// pointers, as MakeUniqueActionName reads them that way.
void CActionWindowDoc::SetActionItem(CActionItem* pItem, void* pItemList) {
    m_pActionItem = pItem;
    m_pItemList = static_cast<CPtrList*>(pItemList);
}

// Looks at the first view only: when that one is of another class the answer is null, whatever
// views follow it.
CActionWindow* CActionWindowDoc::GetFirstEditor() const {
    POSITION pos = GetFirstViewPosition();
    return pos != nullptr ? dynamic_cast<CActionWindow*>(GetNextView(pos)) : nullptr;
}

void CActionWindowDoc::RefreshAllEditable() {
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pEditor = dynamic_cast<CActionWindow*>(GetNextView(pos)))
            pEditor->RefreshEditable(FALSE);
    }
}

CString CActionWindowDoc::MakeUniqueActionName(const CString& name) {
    CPtrList* pItems = m_pItemList;
    const CStringList* pReplaced = m_pReplacedNames;
    // The callback answers whether a candidate is taken. The replaced names are tested first and
    // win: with Get_Rows both in the file and in the replaced list it counts as free, without the
    // replaced list it counts as taken.
    return corvane::editors::MakeUniqueName(name, [pItems, pReplaced](const CString& candidate) {
        for (POSITION pos = pReplaced != nullptr ? pReplaced->GetHeadPosition() : nullptr;
             pos != nullptr;) {
            if (pReplaced->GetNext(pos).CompareNoCase(candidate) == 0)
                return false;
        }
        // Without an item list the loop does not run and each candidate counts as free.
        for (POSITION pos = pItems != nullptr ? pItems->GetHeadPosition() : nullptr;
             pos != nullptr;) {
            const auto* pItem = static_cast<const CActionItem*>(pItems->GetNext(pos));
            if (pItem != nullptr && pItem->GetName().CompareNoCase(candidate) == 0)
                return true;
        }
        return false;
    });
}

BOOL CActionWindowDoc::MayCreateAction(const TQuerySpecification&) {
    CActionWindow* pEditor = GetFirstEditor();
    if (pEditor == nullptr || pEditor->GetSafeHwnd() == nullptr)
        return FALSE;
    // The question concerns the file, so the specification is not looked at. The message climbs
    // from the editor's window, which therefore has to exist; CActionsWindow answers it in
    // OnActionEditQuery, where the 1 becomes a request with a prompt.
    return ::SendMessageToAncestors(pEditor->m_hWnd, WM_ACTIONEDIT_QUERY, 1, 0) != 0;
}

CActionItem* CActionWindowDoc::InsertBuilderItem(TQuerySpecification* pSpecification) {
    CActionWindow* pEditor = GetFirstEditor();
    CActionTreeCtrl* pTree = pEditor != nullptr ? pEditor->GetTreeCtrl() : nullptr;
    if (pTree == nullptr)
        return nullptr;
    CActionItem* pItem = pTree->MakeItemForSpecification(pSpecification);
    // A generated action belongs to the same method as the action its builder edits.
    if (pItem != nullptr && m_pActionItem != nullptr)
        pItem->SetMethodName(m_pActionItem->GetMethodName());
    return pItem;
}

namespace {

// The names of every action below the entry.
void CollectGroupNames(const CTreeCtrl& tree, HTREEITEM entry, CStringList& names) {
    if (entry == nullptr)
        return;
    // Goes depth first and leaves out the entry's own text: with A holding B, and C beside A, the
    // names come as A, B, C.
    for (HTREEITEM child = tree.GetChildItem(entry); child != nullptr;
         child = tree.GetNextSiblingItem(child)) {
        names.AddTail(tree.GetItemText(child));
        CollectGroupNames(tree, child, names);
    }
}

}  // namespace

CBuiltActionList* CActionWindowDoc::BuildReplacingGroup(
    const CTreeCtrl* tree, HTREEITEM entry, const std::function<CBuiltActionList*()>& build) {
    CStringList replaced;
    if (tree != nullptr)
        CollectGroupNames(*tree, entry, replaced);
    // The member points at a local list, so it is set only around the build and cleared before
    // that list goes out of scope. MakeUniqueActionName reads it in between.
    SetNamesBeingReplaced(&replaced);
    CBuiltActionList* built = build();
    SetNamesBeingReplaced(nullptr);
    return built;
}

BOOL CActionWindowDoc::ClearBuilderGroup(const CString& groupName) {
    CActionWindow* pEditor = GetFirstEditor();
    CActionTreeCtrl* pTree = pEditor != nullptr ? pEditor->GetTreeCtrl() : nullptr;
    return pTree != nullptr && pTree->ClearBuilderGroup(groupName);
}

BOOL CActionWindowDoc::FillBuilderGroup(CBuiltActionList& built, const CString& groupName) {
    CActionWindow* pEditor = GetFirstEditor();
    CActionTreeCtrl* pTree = pEditor != nullptr ? pEditor->GetTreeCtrl() : nullptr;
    // Tested before the list is touched, so after this FALSE the caller's list still holds its
    // items.
    if (pTree == nullptr || pTree->FindEntryByName(groupName) == nullptr)
        return FALSE;
    CPtrList items(10);
    // Each round takes the head off the list, so it ends empty whatever could be placed. The
    // specification is detached before its wrapper is freed at the end of the round.
    while (!built.IsEmpty()) {
        std::unique_ptr<CBuiltActionItem> pBuilt(built.RemoveHead());
        TQuerySpecification* pSpecification = pBuilt->DetachAction();
        CActionItem* pItem = InsertBuilderItem(pSpecification);
        // No item took the specification over, so it is freed here and the next one gets its turn:
        // of three actions whose second yields no item, the first and third are placed.
        if (pItem == nullptr) {
            delete pSpecification;
            continue;
        }
        pItem->SetParentLink(pBuilt->GetParentName());
        items.AddTail(pItem);
    }
    if (items.IsEmpty())
        return FALSE;
    // The local list holds bare pointers and deletes none of the items when it goes.
    pTree->FillBuilderGroup(items, groupName);
    return TRUE;
}

BOOL CActionWindowDoc::OnNewDocument() {
    // Bypasses the file documents' handling: an editor document has no file.
    return CDocument::OnNewDocument();
}

void CActionWindowDoc::OnCloseDocument() {
    // Calls CDocument directly, as OnNewDocument does, so the handling of CZeltaDocument is passed
    // over here too.
    CDocument::OnCloseDocument();
}

BOOL CActionWindowDoc::ReloadFromDisk() {
    RefreshAllEditable();
    return TRUE;
}

void CActionWindowDoc::OnResultsHtml() {
    if (m_pOwner != nullptr)
        m_pOwner->EditResultsHtml();
}

void CActionWindowDoc::OnNoResultsHtml() {
    if (m_pOwner != nullptr)
        m_pOwner->EditNoResultsHtml();
}

void CActionWindowDoc::OnErrorHtml() {
    if (m_pOwner != nullptr)
        m_pOwner->EditErrorHtml();
}

void CActionWindowDoc::OnPush() {
    if (m_pOwner != nullptr)
        m_pOwner->TogglePushResults();
}

void CActionWindowDoc::OnDebugFile() {
    if (m_pOwner != nullptr)
        m_pOwner->ToggleDebugFile();
}

void CActionWindowDoc::OnUpdateResultsHtml(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_flags.resultsHtml);
}

void CActionWindowDoc::OnUpdateNoResultsHtml(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_flags.noResultsHtml);
}

void CActionWindowDoc::OnUpdateErrorHtml(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_flags.errorHtml);
}

void CActionWindowDoc::OnUpdatePush(CCmdUI* pCmdUI) {
    // A ZCF owner has Push disabled whatever the action's type allows.
    if (m_pOwner != nullptr && m_pOwner->IsZcfDocument()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(m_flags.push);
    const TQuerySpecification* pSpec =
        m_pActionItem != nullptr ? m_pActionItem->GetSpecification() : nullptr;
    pCmdUI->SetCheck(pSpec != nullptr && pSpec->GetPushResults() ? 1 : 0);
}

void CActionWindowDoc::OnUpdateDebugFile(CCmdUI* pCmdUI) {
    // Debug File belongs to the file and not to the action, so no type flag is consulted.
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_pOwner != nullptr && m_pOwner->IsDebugFile() ? 1 : 0);
}
