// Objects and methods dragged from the Objects view onto an action tree become Create Object
// Instance and Call Method actions, inserted one below the other from the drop point; dropped on
// the editor of such an action they point that action at another object or method. What the
// actions know of an object comes from the Objects view's cache of its description.

#include <string>
#include <vector>

#include "model/object_actions.h"
#include "platform/win32/keyboard.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/core/action_tree_model.h"
#include "studio/editors/core/object_action_rules.h"
#include "studio/editors/core/payload_rules.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/window_messages.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/item_view.h"

namespace ed = corvane::editors;

namespace {

// Kinds of the Objects view's nodes that name a method (the method, or one of its parameters).
constexpr int kItemNodeMethodMember = -252;

// An object item's identity text (the key of the object everywhere).
CString IdentityOf(const CProjectItemObject& object) {
    CString key;
    object.GetIdentityKey(key);
    // An item without a key is known by its plain identity text instead.
    return key.IsEmpty() ? object.m_strIdentity : key;
}

// A node without a name gives an empty text, which RetargetByDrop refuses for a Call Method
// action.
CString MethodIdOf(const CItemViewNode& node) {
    const char* method = node.name.GetNarrow();
    return CString(method != nullptr ? method : "");
}

// Null for a null node, for a node that carries no project item and for an item that is not an
// object, so callers need only this one test.
CProjectItemObject* ObjectOf(const CItemViewNode* pNode) {
    auto* pObject = pNode != nullptr ? dynamic_cast<CProjectItemObject*>(pNode->object) : nullptr;
    return pObject != nullptr && pObject->IsObject() ? pObject : nullptr;
}

// Null without a container or for a null or empty identity; the callers then go on without a
// description of the object.
CObjectCacheEntry* CachedEntry(LPCSTR lpszIdentity) {
    CObjectContainer* pContainer = GetApplicationObjectContainer();
    return pContainer != nullptr && lpszIdentity != nullptr && *lpszIdentity != '\0'
               ? pContainer->GetCacheEntryByName(CString(lpszIdentity), nullptr, 0)
               : nullptr;
}

// Compares method ids as wide text, the form the cache keeps them in, and takes the first that
// matches. A null entry or id finds nothing.
const CObjectCacheMethod* FindMethod(const CObjectCacheEntry* pEntry, LPCSTR lpszMethodId) {
    if (pEntry == nullptr || lpszMethodId == nullptr)
        return nullptr;
    const CWideString id(lpszMethodId);
    for (POSITION pos = pEntry->m_methods.GetHeadPosition(); pos != nullptr;) {
        const CObjectCacheMethod* pMethod = pEntry->m_methods.GetNext(pos);
        if (pMethod != nullptr && pMethod->m_methodId == id)
            return pMethod;
    }
    return nullptr;
}

// The name a method's action proposes: the method's own, else the name of an unknown method.
CString MethodActionName(const CObjectCacheEntry* pEntry, LPCSTR lpszMethodId) {
    const CObjectCacheMethod* pMethod = FindMethod(pEntry, lpszMethodId);
    return pMethod != nullptr && !pMethod->m_strName.IsEmpty() ? pMethod->m_strName
                                                               : CString(ed::kMethodCallName);
}

void BroadcastItem(UINT code, CActionItem* pItem) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(pItem), FALSE);
}

}  // namespace

// Renames an action that stays in the tree and carries the new name to everything that refers to
// it by name. Names are compared with letter case, so a change of case alone is carried through as
// well.
void CActionTreeCtrl::RenameRetargeted(CActionItem* pItem, const CString& name) {
    const CString old = pItem->GetName();
    if (old == name)
        return;
    pItem->SetName(name);
    pItem->PropagateNameToContainers();
    // Needs both names, which is why the old one was copied before SetName replaced it.
    RenameBranchTargets(old, name);
    // An item without an entry in this tree is renamed all the same; there is just no row to
    // redraw.
    if (HTREEITEM hEntry = EntryOf(pItem); hEntry != nullptr) {
        SetItemText(hEntry, name);
        RedrawItem(hEntry);
    }
    BroadcastItem(kBroadcastActionRenamed, pItem);  // the action was renamed
}

// With pExisting null it makes a new item, which the caller must delete; otherwise it changes
// pExisting in place and returns it. Null means that no such action could be made, or that
// pExisting is of another kind, in which case it is left untouched.
CActionItem* CActionTreeCtrl::BuildCreateObjectAction(LPCSTR lpszIdentity, LPCSTR lpszObjectName,
                                                      LPCSTR lpszProposedName,
                                                      CActionItem* pExisting) {
    const std::string proposed = ed::CreateObjectActionName(lpszProposedName);
    CActionItem* pItem = pExisting;
    if (pItem == nullptr) {
        pItem = CreateActionItem(ed::kActionCreateObject, proposed.c_str());
    } else {
        if (dynamic_cast<TCreateObjectSpecification*>(pItem->GetSpecification()) == nullptr)
            return nullptr;
        // Sent while the specification still holds the old object, so listeners can tell which one
        // is going out of use. The matching notice below follows once the new identity is set.
        BroadcastItem(kBroadcastDataSourceDefined, pItem);  // its object goes out of use
        // Its own name is no clash.
        const CString name = pItem->GetName().CompareNoCase(proposed.c_str()) == 0
                                 ? CString(proposed.c_str())
                                 : MakeUniqueName(proposed.c_str());
        // When no unique name can be had the action keeps the name it has.
        if (!name.IsEmpty())
            RenameRetargeted(pItem, name);
    }
    auto* spec = pItem != nullptr
                     ? dynamic_cast<TCreateObjectSpecification*>(pItem->GetSpecification())
                     : nullptr;
    if (spec == nullptr) {
        // Only an item made here is deleted; an existing one still belongs to the tree.
        if (pItem != pExisting)
            delete pItem;
        return nullptr;
    }
    spec->SetObjectName(CText(lpszObjectName != nullptr ? lpszObjectName : ""));
    spec->SetIdentityText(ed::IdentityForAction(lpszIdentity).c_str());
    // A temporary item is announced as it enters the tree (InsertPayload); announcing it here
    // would leave the listeners an item about to be destroyed.
    if (pExisting != nullptr)
        BroadcastItem(kBroadcastDataSourceUndefined, pItem);  // the object comes into use
    return pItem;
}

// Makes or retargets a Call Method action under the same ownership rules as
// BuildCreateObjectAction. The values handed to the old method's parameters are offered to the new
// method's parameters.
CActionItem* CActionTreeCtrl::BuildCallMethodAction(LPCSTR lpszIdentity, LPCSTR lpszObjectName,
                                                    LPCSTR lpszMethodId, LPCSTR lpszProposedName,
                                                    CActionItem* pExisting) {
    // Tested before anything is made or changed, so a refused call leaves an existing action as it
    // was.
    if (lpszObjectName == nullptr || *lpszObjectName == '\0')
        return nullptr;
    const std::string proposed = ed::CallMethodActionName(lpszProposedName);
    std::vector<ed::HandedValue> handed;
    CActionItem* pItem = pExisting;
    if (pItem == nullptr) {
        pItem = CreateActionItem(ed::kActionCallMethod, proposed.c_str());
    } else {
        auto* old = dynamic_cast<TCallMethodSpecification*>(pItem->GetSpecification());
        if (old == nullptr)
            return nullptr;
        // The current name decides whether the action may be renamed; a name that
        // RenamesOnRetarget turns down stays, whatever the new method is called.
        if (ed::RenamesOnRetarget(pItem->GetName())) {
            const CString name = MakeUniqueName(proposed.c_str());
            if (!name.IsEmpty())
                RenameRetargeted(pItem, name);
        }
        // The values must be collected before ClearParameters, which would take them along with
        // the old parameters.
        handed = ed::CollectHandedValues(*old);
        old->ClearParameters();
    }
    auto* spec = pItem != nullptr
                     ? dynamic_cast<TCallMethodSpecification*>(pItem->GetSpecification())
                     : nullptr;
    if (spec == nullptr) {
        if (pItem != pExisting)
            delete pItem;
        return nullptr;
    }
    spec->SetObjectName(CText(lpszObjectName));
    spec->methodId = CWideString(lpszMethodId != nullptr ? lpszMethodId : "");
    spec->SetIdentityText(ed::IdentityForAction(lpszIdentity).c_str());
    // A method its object's description does not know leaves the action untyped.
    if (const CObjectCacheMethod* pMethod = FindMethod(CachedEntry(lpszIdentity), lpszMethodId)) {
        spec->returnType = pMethod->m_returnType;
        std::vector<ed::MethodParameter> params;
        // The parameters are copied in the order of the description, with null entries left out,
        // and BuildCallArguments then matches them with the values collected above.
        for (POSITION pos = pMethod->m_params.GetHeadPosition(); pos != nullptr;) {
            const CObjectCacheParam* pParam = pMethod->m_params.GetNext(pos);
            if (pParam != nullptr)
                params.push_back({pParam->m_strName.GetString(), pParam->m_type,
                                  static_cast<int32_t>(pParam->m_nDirection),
                                  pParam->m_bOptional != 0, pParam->m_bVariant != 0});
        }
        ed::BuildCallArguments(*spec, params, handed);
    }
    return pItem;
}

// Turns the dropped nodes into new actions and inserts them at the point as one payload. The
// result counts the actions built, whether or not the file then took them.
int CActionTreeCtrl::DropObjects(CObList* pNodes, CPoint point, BOOL bNoEditor) {
    if (pNodes == nullptr)
        return 0;
    struct MethodCall {
        CProjectItemObject* object;
        CString method;
    };
    std::vector<CProjectItemObject*> objects;
    std::vector<MethodCall> calls;
    // Sorts the nodes into two lists, so the created objects come before the method calls and each
    // list keeps the drop order: method A, object B, method C become B, A, C. Nodes of other
    // kinds, such as parameters, are passed over.
    for (POSITION pos = pNodes->GetHeadPosition(); pos != nullptr;) {
        auto* pNode = dynamic_cast<CItemViewNode*>(pNodes->GetNext(pos));
        CProjectItemObject* pObject = ObjectOf(pNode);
        if (pObject == nullptr)
            continue;
        if (pNode->kind == kItemNodeMethod)
            calls.push_back({pObject, MethodIdOf(*pNode)});
        else if (pNode->kind == kItemNodeProjectItem)
            objects.push_back(pObject);
    }
    CActionItemSet payload;
    payload.m_dwOpenEditor = bNoEditor ? 0 : 1;
    // Only clones enter the file; the items made for them go.
    const auto take = [&payload](CActionItem* pItem) {
        if (pItem == nullptr)
            return;
        payload.Add(pItem);
        delete pItem;
    };
    for (CProjectItemObject* pObject : objects) {
        CString name;
        // An object named Order proposes "Create Order"; BuildCreateObjectAction makes the final
        // name from it.
        name.Format("Create %s", pObject->m_strName.GetString());
        take(BuildCreateObjectAction(IdentityOf(*pObject), pObject->m_strName, name, nullptr));
    }
    CObjectContainer* pContainer = GetApplicationObjectContainer();
    for (const MethodCall& call : calls) {
        const CObjectCacheEntry* pEntry =
            pContainer != nullptr ? pContainer->GetCacheEntry(call.object, nullptr, 0) : nullptr;
        const CString name = MethodActionName(pEntry, call.method);
        take(BuildCallMethodAction(IdentityOf(*call.object), call.object->m_strName, call.method,
                                   name, nullptr));
    }
    const int made = static_cast<int>(payload.m_items.GetCount());
    // The order matters: a drop that made nothing does not ask for the file to be edited, and the
    // payload is checked only once editing is granted.
    if (made > 0 && RequestEdit(FALSE) && CanAcceptPayload(&payload)) {
        ClearInsertedFlags();
        InsertPayload(&payload, point, FALSE);
        Invalidate(TRUE);
        UndoState().SetLast(ed::kUndoDrop);
    }
    return made;
}

// Points an existing Create Object or Call Method action at a dropped object or method and returns
// the same item. Null means that the action is of another kind, the drop holds nothing usable or
// the edit was refused.
CActionItem* CActionTreeCtrl::RetargetByDrop(CActionItem* pItem, CObList* pNodes) {
    if (pItem == nullptr || pNodes == nullptr)
        return nullptr;
    const bool callMethod = pItem->GetType() == ed::kActionCallMethod;
    if (!callMethod && pItem->GetType() != ed::kActionCreateObject)
        return nullptr;
    // A Call Method takes the first method, else the first node of a method's member; a Create
    // Object the first object.
    const CItemViewNode* pUsed = nullptr;
    for (POSITION pos = pNodes->GetHeadPosition(); pos != nullptr && pUsed == nullptr;) {
        auto* pNode = dynamic_cast<CItemViewNode*>(pNodes->GetNext(pos));
        if (pNode == nullptr)
            continue;
        // For a Create Object any node that belongs to an object will do, so a dropped method
        // stands for its object.
        if (callMethod ? pNode->kind == kItemNodeMethod : ObjectOf(pNode) != nullptr)
            pUsed = pNode;
    }
    // Runs only when the first pass found no method, so a method late in the list still wins over
    // a parameter before it: parameter, method gives the method.
    for (POSITION pos = pNodes->GetHeadPosition(); callMethod && pos != nullptr && !pUsed;) {
        auto* pNode = dynamic_cast<CItemViewNode*>(pNodes->GetNext(pos));
        if (pNode != nullptr &&
            (pNode->kind == kItemNodeMethodMember || pNode->kind == kItemNodeParameter))
            pUsed = pNode;
    }
    CProjectItemObject* pObject = ObjectOf(pUsed);
    // RequestEdit stands last so that the file is asked for only when the drop can be used.
    if (pObject == nullptr || (callMethod && MethodIdOf(*pUsed).IsEmpty()) || !RequestEdit(FALSE))
        return nullptr;
    const CString identity = IdentityOf(*pObject);
    CActionItem* pResult = nullptr;
    if (callMethod) {
        const CString method = MethodIdOf(*pUsed);
        pResult = BuildCallMethodAction(identity, pObject->m_strName, method,
                                        MethodActionName(CachedEntry(identity), method), pItem);
    } else {
        // The description's own name is proposed when the cache has one, else the default name for
        // a Create Object action.
        const CObjectCacheEntry* pEntry = CachedEntry(identity);
        const CString name = pEntry != nullptr && !pEntry->m_strName.IsEmpty()
                                 ? pEntry->m_strName
                                 : CString(ed::DefaultCreateObjectName());
        pResult = BuildCreateObjectAction(identity, pObject->m_strName, name, pItem);
    }
    if (pResult == nullptr)
        return nullptr;
    BroadcastItem(callMethod ? kBroadcastActionEditor1101 : kBroadcastActionEditor1102, pResult);
    // Without an entry in this tree there is no row whose update would report the change, so the
    // else branch tells the ancestors directly.
    if (HTREEITEM hEntry = EntryOf(pResult); hEntry != nullptr)
        UpdateItemTexts(hEntry);  // reports the change too
    else
        SendMessageToAncestors(m_hWnd, WM_ACTIONMODIFIED, 0, 0);
    return pResult;
}

// Takes the cursor's position when the message arrives as the drop point, turned into client
// coordinates. The high bit of the key state tells that Ctrl is held down, and the new actions
// then open no editor.
LRESULT CActionTreeCtrl::OnDropObjects(WPARAM, LPARAM lParam) {
    CPoint point = m_pointerPoint;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    return DropObjects(reinterpret_cast<CObList*>(lParam), point,
                       (::GetKeyState(VK_CONTROL) & 0x8000) != 0);
}
