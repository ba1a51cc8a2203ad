// The action tree's edit commands: the action clipboard, deletion with its question and the
// Branch rule, the single Undo, grouping, and renaming in place or from outside.

#include "studio/editors/action_tree_ctrl.h"

#include <vector>

#include "studio/editors/action_item.h"

using corvane::editors::UndoRecord;

void CActionTreeCtrl::ClearInsertedFlags() {
    if (m_pItemList == nullptr)
        return;
    for (POSITION pos = m_pItemList->GetHeadPosition(); pos != nullptr;)
        static_cast<CActionItem*>(m_pItemList->GetNext(pos))->SetInserted(FALSE);
}

void CActionTreeCtrl::RecordMoveOrigin(HTREEITEM hEntry) {
    const CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry)
        return;
    const CActionItem* pParent = ItemOf(GetParentItem(hEntry));
    const CActionItem* pBefore = ItemOf(GetPrevSiblingItem(hEntry));
    m_undo.RecordMove(pItem->GetName(),
                      pParent != nullptr && pParent != m_pFileItem ? pParent->GetName() : CString(),
                      pBefore != nullptr ? pBefore->GetName() : CString());
}

HTREEITEM CActionTreeCtrl::MoveEntry(HTREEITEM hEntry, HTREEITEM hParent, HTREEITEM hAfter) {
    CActionItem* pItem = ItemOf(hEntry);
    if (pItem == nullptr || hEntry == m_hFileEntry || hParent == nullptr)
        return nullptr;
    const BOOL bExpanded = (GetItemState(hEntry, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    HTREEITEM hMoved = InsertEntry(pItem, hParent, hAfter);
    if (hMoved == nullptr)
        return nullptr;
    // Children first taken off in order: each goes last under the new entry.
    std::vector<HTREEITEM> children;
    for (HTREEITEM hChild = GetChildItem(hEntry); hChild != nullptr;
         hChild = GetNextSiblingItem(hChild))
        children.push_back(hChild);
    for (HTREEITEM hChild : children)
        MoveEntry(hChild, hMoved, TVI_LAST);
    SetItemData(hEntry, 0);
    DeleteItemKeepSelection(hEntry);
    pItem->SetTreeEntry(TreeIndex(), hMoved);
    if (bExpanded)
        Expand(hMoved, TVE_EXPAND);
    return hMoved;
}
