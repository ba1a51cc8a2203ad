// Objects and methods dragged from the Objects view onto an action tree become Create Object
// Instance and Call Method actions, inserted one below the other from the drop point.

#include <string>
#include <vector>

#include "model/object_actions.h"
#include "platform/win32/keyboard.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/payload_rules.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"

namespace {

CText ToText(const CString& text) {
    return CText(text.GetString());
}

// An object item's identity text (the key of the object everywhere).
CString IdentityOf(const CProjectItemObject& object) {
    CString key;
    object.GetIdentityKey(key);
    return key.IsEmpty() ? object.m_strIdentity : key;
}

}  // namespace

int CActionTreeCtrl::DropObjects(CObList* pNodes, CPoint point, BOOL bNoEditor) {
    if (pNodes == nullptr)
        return 0;
    struct MethodCall {
        CProjectItemObject* object;
        CString method;
    };
    std::vector<CProjectItemObject*> objects;
    std::vector<MethodCall> calls;
    for (POSITION pos = pNodes->GetHeadPosition(); pos != nullptr;) {
        auto* pNode = dynamic_cast<CItemViewNode*>(pNodes->GetNext(pos));
        auto* pObject =
            pNode != nullptr ? dynamic_cast<CProjectItemObject*>(pNode->object) : nullptr;
        if (pObject == nullptr || !pObject->IsObject())
            continue;
        if (pNode->kind == kItemNodeMethod) {
            const char* method = pNode->name.GetNarrow();
            calls.push_back({pObject, CString(method != nullptr ? method : "")});
        } else if (pNode->kind == kItemNodeProjectItem)
            objects.push_back(pObject);
    }
    CActionItemSet payload;
    payload.m_dwOpenEditor = bNoEditor ? 0 : 1;
    for (CProjectItemObject* pObject : objects) {
        CString name;
        name.Format("Create %s", pObject->m_strName.GetString());
        std::string proposed = name.GetString();
        corvane::editors::ReplaceNonIdentifierCharacters(proposed.data());
        CActionItem item(corvane::editors::kActionCreateObject, proposed.c_str());
        auto* spec = new TCreateObjectSpecification;
        spec->SetName(CText(proposed.c_str()));
        spec->SetObjectName(ToText(pObject->m_strName));
        spec->SetIdentityText(IdentityOf(*pObject).GetString());
        item.SetSpecification(spec);
        AddContainerMarkers(&item);
        payload.Add(&item);
    }
    for (const MethodCall& call : calls) {
        const CString proposed = call.method.IsEmpty() ? CString("Method_Call") : call.method;
        CActionItem item(corvane::editors::kActionCallMethod, proposed);
        auto* spec = new TCallMethodSpecification;
        spec->SetName(ToText(proposed));
        spec->SetObjectName(ToText(call.object->m_strName));
        spec->SetIdentityText(IdentityOf(*call.object).GetString());
        spec->methodId = CWideString(call.method.GetString());
        item.SetSpecification(spec);
        payload.Add(&item);
    }
    const int made = static_cast<int>(payload.m_items.GetCount());
    if (made > 0 && RequestEdit(FALSE) && CanAcceptPayload(&payload)) {
        ClearInsertedFlags();
        InsertPayload(&payload, point, FALSE);
        Invalidate(TRUE);
        UndoState().SetLast(corvane::editors::kUndoDrop);
    }
    return made;
}

LRESULT CActionTreeCtrl::OnDropObjects(WPARAM, LPARAM lParam) {
    CPoint point = m_pointerPoint;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    return DropObjects(reinterpret_cast<CObList*>(lParam), point,
                       (::GetKeyState(VK_CONTROL) & 0x8000) != 0);
}
