/*
 * Turns the selection of a window into a list of project items and takes that list apart again.
 * CollectSelection dispatches on the broadcast code and then on the window's dynamic type:
 * workspace views fill the list themselves, while entries of an actions window or an action editor
 * are wrapped in items allocated here. FreeSelection switches on the same codes because ownership
 * differs: a view frees its own items, the others are deleted. A caller therefore passes the same
 * code and source to both and uses the items in between.
 */
#include "studio/dialogs/selection_items.h"

#include "studio/dialogs/property_page.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/services/application_services.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/workspace_view.h"

namespace corvane::dialogs {

namespace {

// The temporary item of a selection made for the properties window and freed afterwards.
constexpr DWORD kTemporaryItem = 0x8;

// Allocates the item for one tree entry; the caller owns it. The result is null for the file entry
// of a class file or of a window without a document, and for an entry that carries no action, so
// callers test it before adding.
CProjectItem* ItemOfEntry(CActionsWindow& window, HTREEITEM hEntry) {
    CActionTreeCtrl& tree = window.GetTreeCtrl();
    if (hEntry == tree.GetFileEntry()) {
        CZeltaActionDocument* pDocument = window.GetActionDocument();
        if (window.IsClassFileView() || pDocument == nullptr)
            return nullptr;
        auto* pFile = new CProjectItemZAF(nullptr, kTemporaryItem);
        // A document with an empty path is identified by its title instead.
        pFile->m_strPath =
            !pDocument->GetPathName().IsEmpty() ? pDocument->GetPathName() : pDocument->GetTitle();
        return pFile;
    }
    CActionItem* pAction = tree.ItemOf(hEntry);
    if (pAction == nullptr)
        return nullptr;
    auto* pItem = new CProjectItemAction(nullptr, kTemporaryItem);
    // The item refers to the tree's own action, not to a copy, so it is of use only while that
    // action exists.
    pItem->m_pActionItem = pAction;
    pItem->m_bClassMethod = window.IsClassFileView();
    return pItem;
}

}  // namespace

void CollectCurrentAction(CActionsWindow& window, CProjectItemList& items) {
    CActionTreeCtrl& tree = window.GetTreeCtrl();
    if (tree.GetSafeHwnd() == nullptr)
        return;
    HTREEITEM hEntry = tree.GetFocusedItem();
    // Without a focused entry the file entry stands in. In a class file view that yields no item,
    // and the list stays as it was.
    if (hEntry == nullptr)
        hEntry = tree.GetFileEntry();
    if (hEntry != nullptr) {
        if (CProjectItem* pItem = ItemOfEntry(window, hEntry))
            items.AddTail(pItem);
    }
}

void CollectActionsWindowItems(CActionsWindow& window, CProjectItemList& items) {
    CActionTreeCtrl& tree = window.GetTreeCtrl();
    if (tree.GetSafeHwnd() == nullptr)
        return;
    for (HTREEITEM hEntry = tree.GetFirstSelectedItem(); hEntry != nullptr;
         hEntry = tree.GetNextSelectedItem(hEntry)) {
        if (CProjectItem* pItem = ItemOfEntry(window, hEntry))
            items.AddTail(pItem);
    }
    // This also catches a selection whose entries all yielded null, such as only the file entry of
    // a class file. The test is on the whole list, so items already in it on entry suppress the
    // fallback.
    if (items.IsEmpty())
        CollectCurrentAction(window, items);
}

CActionsWindow* ActionsWindowOfSource(CWnd* pSource) {
    if (auto* pEditor = dynamic_cast<CActionWindow*>(pSource)) {
        CActionItem* pItem = pEditor->GetActionItem();
        CActionTreeCtrl* pTree = pItem != nullptr ? pItem->GetTree(1) : nullptr;
        // The tree control's parent is the actions window. An editor whose action has no live tree
        // gives null here and does not fall through to the active document.
        return pTree != nullptr && pTree->GetSafeHwnd() != nullptr
                   ? dynamic_cast<CActionsWindow*>(pTree->GetParent())
                   : nullptr;
    }
    if (pSource != nullptr)
        return dynamic_cast<CActionsWindow*>(pSource);
    // No window announced itself yet (the tree took the focus without its window): the file
    // the user works in is the active action document.
    corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
    CZeltaActionDocument* pDocument = pApp != nullptr ? pApp->GetActiveActionDocument() : nullptr;
    auto* pWindow = pDocument != nullptr
                        ? dynamic_cast<CActionsWindow*>(pDocument->GetActionsWindow())
                        : nullptr;
    return pWindow != nullptr && ::IsWindow(pWindow->GetSafeHwnd()) ? pWindow : nullptr;
}

// Each pointer leaves the list before its item is deleted, so the list never holds a dangling one.
void DeleteItems(CProjectItemList& items) {
    while (!items.IsEmpty())
        delete items.RemoveHead();
}

SelectionKind CollectSelection(UINT code, CWnd* pSource, CProjectItemList& items) {
    switch (code) {
        case kBroadcastProjectViewActive:
            if (auto* pView = dynamic_cast<CProjectView*>(pSource)) {
                pView->CollectItems(static_cast<DWORD>(-1), items, 1, FALSE, FALSE);
                return SelectionKind::kIfAny;
            }
            break;
        case kBroadcastObjectViewActive:
        case kBroadcastDataSourceViewActive:
        case kBroadcastWorkspaceViewActive:
            if (auto* pView = dynamic_cast<CWorkspaceView*>(pSource)) {
                pView->GetSelectedItems(items, static_cast<DWORD>(-1));
                return SelectionKind::kIfAny;
            }
            break;
        case kBroadcastEditorFocused:
            if (auto* pWindow = dynamic_cast<CActionsWindow*>(pSource)) {
                CollectActionsWindowItems(*pWindow, items);
                return SelectionKind::kAlwaysShown;
            }
            break;
        case kBroadcastActionEditorActive:
            if (auto* pEditor = dynamic_cast<CActionWindow*>(pSource)) {
                if (CActionItem* pAction = pEditor->GetActionItem()) {
                    // 0x8 is the value of kTemporaryItem, the same mark ItemOfEntry gives its
                    // items.
                    auto* pItem = new CProjectItemAction(nullptr, 0x8);
                    pItem->m_pActionItem = pAction;
                    pItem->m_bClassMethod = pEditor->IsClassFileAction();
                    items.AddTail(pItem);
                }
                // An editor without an action is still a source: the list stays empty, yet the
                // selection is to be shown.
                return SelectionKind::kAlwaysShown;
            }
            break;
        default:
            break;
    }
    return SelectionKind::kNothing;
}

void FreeSelection(UINT code, CWnd* pSource, CProjectItemList& items) {
    switch (code) {
        case kBroadcastProjectViewActive:
        case kBroadcastObjectViewActive:
        case kBroadcastDataSourceViewActive:
        case kBroadcastWorkspaceViewActive:
            if (auto* pView = dynamic_cast<CWorkspaceView*>(pSource))
                pView->FreeSelectedItems(items);
            // Drops the remaining pointers without deleting them; freeing is left to the view.
            items.RemoveAll();
            break;
        default:
            DeleteItems(items);
            break;
    }
}

void LoadWorkspaceSelection(CPropertyDlgPage& page, CWnd* pView, CProjectItemList& scratch) {
    auto* pWorkspaceView = dynamic_cast<CWorkspaceView*>(pView);
    if (pWorkspaceView == nullptr)
        return;
    // Entries still in the list are dropped, not deleted, so the list passed in must not own any.
    scratch.RemoveAll();
    pWorkspaceView->GetSelectedItems(scratch, static_cast<DWORD>(-1));
    // The page has to take what it needs during this call, since the view may free the items right
    // after it.
    page.SetItems(&scratch);
    pWorkspaceView->FreeSelectedItems(scratch);
    scratch.RemoveAll();
}

}  // namespace corvane::dialogs
