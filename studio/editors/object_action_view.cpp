/*
 * Gathers the object variable names that the actions of the edited file assign and offers them in
 * a combo box. FillObjectVariableCombo empties the box and asks CollectObjectVariables, which
 * walks the owning document's action list and leaves the choice of names to
 * CollectObjectVariableNames. No list is kept between calls. NotifyControlChanged is independent
 * of this and passes a control's change up the window chain.
 */
#include "studio/editors/object_action_view.h"

#include <string>

#include "platform/afx/combo_box.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/control_messages.h"
#include "studio/editors/action_item.h"
#include "studio/editors/core/object_variables.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/zelta_document.h"

IMPLEMENT_DYNCREATE(CObjectActionView, CActionWindow)

BEGIN_MESSAGE_MAP(CObjectActionView, CActionWindow)
END_MESSAGE_MAP()

CObjectActionView::CObjectActionView() = default;

CObjectActionView::CObjectActionView(UINT nIDTemplate) : CActionWindow(nIDTemplate) {}

void CObjectActionView::DoDataExchange(CDataExchange* pDX) {
    (void)pDX;
}

void CObjectActionView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
}

int CObjectActionView::CollectObjectVariables(CStringList& names) {
    // Cleared before the early return, so a caller's old contents never pass for a result.
    names.RemoveAll();
    CZeltaActionDocument* pDocument = GetOwnerActionDocument();
    CPtrList* pItems = pDocument != nullptr ? pDocument->GetActionItemList() : nullptr;
    if (pItems == nullptr)
        return 0;
    std::vector<corvane::editors::FileAction> actions;
    actions.reserve(size_t(pItems->GetCount()));
    for (POSITION pos = pItems->GetHeadPosition(); pos != nullptr;) {
        auto* pItem = static_cast<CActionItem*>(pItems->GetNext(pos));
        if (pItem != nullptr)
            actions.push_back({pItem->GetActionType(), pItem->GetSpecification()});
    }
    for (const std::string& name : corvane::editors::CollectObjectVariableNames(actions))
        names.AddTail(CString(name.c_str()));
    return int(names.GetCount());
}

BOOL CObjectActionView::AddUniqueName(CStringList& names, const CString& name) {
    // The first spelling wins: with Conn in the list, conn is turned down and the list stays as it
    // was.
    for (POSITION pos = names.GetHeadPosition(); pos != nullptr;) {
        if (names.GetNext(pos).CompareNoCase(name) == 0)
            return FALSE;
    }
    names.AddTail(name);
    return TRUE;
}

int CObjectActionView::FillObjectVariableCombo(CComboBox& combo) {
    // ResetContent clears the box's edit part along with the list, so typed text is lost unless
    // the caller puts it back.
    combo.ResetContent();
    CStringList names;
    CollectObjectVariables(names);
    for (POSITION pos = names.GetHeadPosition(); pos != nullptr;)
        combo.AddString(names.GetNext(pos));
    return combo.GetCount();
}

void CObjectActionView::OnControlChanged() {
    NotifyControlChanged(*this);
}

void CObjectActionView::NotifyControlChanged(CWnd& view) {
    ::SendMessageToAncestors(view.GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}
