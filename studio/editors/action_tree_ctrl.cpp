#include "studio/editors/action_tree_ctrl.h"

#include "platform/afx/view.h"
#include "studio/editors/action_item.h"
#include "studio/services/zelta_document.h"

IMPLEMENT_DYNAMIC(CActionTreeCtrl, CDragTreeCtrl)

CActionTreeCtrl::CActionTreeCtrl() = default;

CActionTreeCtrl::~CActionTreeCtrl() = default;

void CActionTreeCtrl::MarkAncestorsChanged(HTREEITEM hEntry) {
    if (GetSafeHwnd() == nullptr || hEntry == nullptr)
        return;
    for (HTREEITEM hParent = GetParentItem(hEntry); hParent != nullptr;
         hParent = GetParentItem(hParent)) {
        if (auto* pItem = reinterpret_cast<CActionItem*>(GetItemData(hParent)))
            pItem->SetChanged(TRUE);
    }
}

CActionItem* CActionTreeCtrl::GetSelectedActionItem() const {
    if (GetSafeHwnd() == nullptr || GetSelectedCount() > 1)
        return nullptr;
    HTREEITEM hEntry = GetFirstSelectedItem();
    if (hEntry == nullptr)
        hEntry = GetFocusedItem();
    if (hEntry == nullptr)
        hEntry = GetRootItem();
    return hEntry != nullptr ? reinterpret_cast<CActionItem*>(GetItemData(hEntry)) : nullptr;
}

CZeltaActionDocument* CActionTreeCtrl::GetOwnerDocument() const {
    if (GetSafeHwnd() == nullptr)
        return nullptr;
    auto* pView = dynamic_cast<CView*>(GetParent());
    return pView != nullptr ? dynamic_cast<CZeltaActionDocument*>(pView->GetDocument()) : nullptr;
}
