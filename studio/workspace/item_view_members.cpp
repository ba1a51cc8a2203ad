// The member subtree of objects in the item views: methods with their parameters and the
// "Attributes" folder of the property accessors, as the object container describes them; their
// texts kept current, rebuilt on refresh, renamed in place, and their help as tool tips.

#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/win32/message_box.h"
#include "platform/win32/tool_tips_control.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/action_types.h"
#include "studio/workspace/core/object_container.h"
#include "studio/workspace/item_view.h"
#include "studio/workspace/resource_text.h"

namespace {

// Direction 1 is an out parameter and 2 an in/out one. Every other value, 0 included, is pictured
// as an in parameter, so an unexpected direction still gets a picture.
int ParameterImage(LONG direction) {
    switch (direction) {
        case 1:
            return kItemImageParamOut;
        case 2:
            return kItemImageParamInOut;
        default:
            return kItemImageParamIn;
    }
}

// Kinds 1 and 2 count as property accessors. The answer picks the picture in
// BuildMethodInsertStruct and, in AddObjectMembers, whether the method goes under the object
// itself or into the "Attributes" folder, so both stay in step.
BOOL IsAccessor(const CObjectCacheMethod* method) {
    return method->m_dwKind == 1 || method->m_dwKind == 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Descriptions.

BOOL CItemView::FormatMethodText(CString& text, const CObjectCacheMethod* method) {
    // FALSE leaves the caller's text as it was.
    if (method == nullptr)
        return FALSE;
    CString type;
    FormatObjectTypeName(&method->m_returnType, type);
    // A method named "Add" whose return type formats as "long" reads "Add [long]".
    text.Format("%s [%s]", method->m_strName.GetString(), type.GetString());
    return TRUE;
}

// Gives either the label shown in the tree, "count [long]", or with bWithType FALSE only "count",
// the form used where the name itself is read. A null parameter returns FALSE and leaves the text
// alone, so a failed GetParameterAt can be passed in directly.
BOOL CItemView::FormatParameterText(CString& text, const CObjectCacheParam* param, BOOL bWithType) {
    if (param == nullptr)
        return FALSE;
    if (!bWithType) {
        text = param->m_strName;
        return TRUE;
    }
    CString type;
    FormatObjectTypeName(&param->m_type, type);
    text.Format("%s [%s]", param->m_strName.GetString(), type.GetString());
    return TRUE;
}

// Looks a method up by name in list order; when two methods share a name, the first one answers
// for both. A null entry gives null, which lets callers pass the result of GetCacheEntry without
// testing it.
CObjectCacheMethod* CItemView::FindMethod(CObjectCacheEntry* entry, const CWideString& name) {
    if (entry == nullptr)
        return nullptr;
    for (POSITION pos = entry->m_methods.GetHeadPosition(); pos != nullptr;) {
        CObjectCacheMethod* method = entry->m_methods.GetNext(pos);
        // Nodes hold their method name as a wide string made by this same conversion in
        // AddMethodItem, so the cached name is converted before the two are compared.
        const CWideString methodName(static_cast<const char*>(method->m_strName));
        if (methodName.Compare(name.GetStringOrEmpty()) == 0 &&
            name.Compare(methodName.GetStringOrEmpty()) == 0)
            return method;
    }
    return nullptr;
}

// Positions count from 0: with two parameters, 0 and 1 are valid and 2 gives null. A null method
// gives null too, so FindMethod's result can be passed straight in.
CObjectCacheParam* CItemView::GetParameterAt(CObjectCacheMethod* method, int position) {
    if (method == nullptr || position < 0 || position >= method->m_params.GetCount())
        return nullptr;
    POSITION pos = method->m_params.FindIndex(position);
    return pos != nullptr ? method->m_params.GetAt(pos) : nullptr;
}

// Fails only for a tree item without a node, such as the placeholder line PopulateObject adds for
// an unresolved object.
BOOL CItemView::GetItemText(HTREEITEM hItem, CString& text, BOOL bBareParameterName) const {
    const CItemViewNode* node = GetNode(hItem);
    if (node == nullptr)
        return FALSE;
    // The label of a parameter carries its type, so the bare name has to come from the cached
    // description. When the method or the position is no longer found there, the label as
    // displayed is returned instead.
    if (bBareParameterName && node->kind == kItemNodeParameter && objectContainer != nullptr) {
        CObjectCacheEntry* entry = objectContainer->GetCacheEntry(node->object, nullptr, 0);
        CObjectCacheParam* param =
            GetParameterAt(FindMethod(entry, node->name), static_cast<int>(node->extra));
        if (FormatParameterText(text, param, FALSE))
            return TRUE;
    }
    text = tree.GetItemText(hItem);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Building the members.

void CItemView::BuildMethodInsertStruct(TVINSERTSTRUCT& insert, CString& text, HTREEITEM hParent,
                                        CObjectCacheMethod* method, BOOL bSorted) const {
    // The structure only points into text, so the caller's string must stay alive and unchanged
    // until the tree has taken the item.
    FormatMethodText(text, method);
    const int picture = IsAccessor(method) ? kItemImageAccessor : kItemImageMethod;
    insert = TVINSERTSTRUCT{};
    insert.hParent = hParent;
    insert.hInsertAfter = bSorted ? TVI_SORT : TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(text));
    insert.item.iImage = picture;
    insert.item.iSelectedImage = picture;
}

// Follows the same rule as the method version: text must outlive the insertion. The parameter may
// not be null, because its direction is read without a test.
void CItemView::BuildParameterInsertStruct(TVINSERTSTRUCT& insert, CString& text, HTREEITEM hParent,
                                           CObjectCacheParam* param) const {
    FormatParameterText(text, param, TRUE);
    const int picture = ParameterImage(param->m_nDirection);
    insert = TVINSERTSTRUCT{};
    insert.hParent = hParent;
    // Parameters are appended, never sorted, so that they read in the order of the method's
    // signature.
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(text));
    insert.item.iImage = picture;
    insert.item.iSelectedImage = picture;
}

HTREEITEM CItemView::AddMethodItem(HTREEITEM hParent, CObjectCacheMethod* method, BOOL bSorted) {
    if (method == nullptr)
        return nullptr;
    CProjectItem* object = nullptr;
    // Climbs to the nearest item that shows a project item: one step for a plain method, two for
    // an accessor inside the "Attributes" folder. Method and parameter nodes need this object
    // later to find their description in the cache.
    for (HTREEITEM h = hParent; h != nullptr; h = tree.GetParentItem(h)) {
        if (IsNodeKind(h, kItemNodeProjectItem)) {
            object = GetItemObject(h);
            break;
        }
    }
    TVINSERTSTRUCT insert{};
    CString text;
    BuildMethodInsertStruct(insert, text, hParent, method, bSorted);
    const HTREEITEM hMethod = tree.InsertItem(&insert, TRUE);
    // A refused method gets neither a node nor parameters.
    if (hMethod == nullptr)
        return nullptr;
    const CWideString name(static_cast<const char*>(method->m_strName));
    AttachMethodNode(hMethod, object, name);
    // The number stored with each parameter node is its index in m_params, the one GetParameterAt
    // expects. It advances even when the tree refuses an item, so the parameters after it keep
    // their right positions.
    DWORD position = 0;
    for (POSITION pos = method->m_params.GetHeadPosition(); pos != nullptr; ++position) {
        CObjectCacheParam* param = method->m_params.GetNext(pos);
        CString paramText;
        // The structure is refilled completely for each parameter, so nothing of the method's or
        // the previous parameter's data carries over.
        BuildParameterInsertStruct(insert, paramText, hMethod, param);
        AttachParameterNode(tree.InsertItem(&insert, TRUE), object, name, position);
    }
    return hMethod;
}

// Only adds and never clears, so an object that already has children must be emptied first, as
// OnBroadcast does; otherwise its members would show twice.
void CItemView::AddObjectMembers(CObjectCacheEntry* entry, HTREEITEM hObject) {
    if (hObject == nullptr)
        return;
    // A null entry means there is no description at all, an empty method list means there is one
    // without methods. Each case leaves a single explanatory line under the object.
    if (entry == nullptr || entry->m_methods.IsEmpty()) {
        const CString text = entry == nullptr ? ResourceText(148, kDataUnavailableText)
                                              : ResourceText(150, kNoMethodsFoundText);
        AttachMarkerNode(
            tree.InsertItem(text, kItemImagePlaceholder, kItemImagePlaceholder, hObject, TVI_LAST),
            kItemNodeMarker);
        return;
    }
    // Plain methods go in first and the folder afterwards at the very top. With the folder already
    // there, a sorted insertion could put a method such as "Add" ahead of it, and
    // RebuildObjectMembers counts on the folder being the first child.
    for (POSITION pos = entry->m_methods.GetHeadPosition(); pos != nullptr;) {
        CObjectCacheMethod* method = entry->m_methods.GetNext(pos);
        if (!IsAccessor(method))
            AddMethodItem(hObject, method, TRUE);
    }
    HTREEITEM hAttributes = nullptr;
    for (POSITION pos = entry->m_methods.GetHeadPosition(); pos != nullptr;) {
        CObjectCacheMethod* method = entry->m_methods.GetNext(pos);
        if (!IsAccessor(method))
            continue;
        // The folder is made when the first accessor turns up, so an object without accessors has
        // none. If the tree refuses the folder, the accessors are left out and the methods already
        // added stay.
        if (hAttributes == nullptr) {
            hAttributes =
                tree.InsertItem(ResourceText(140, kAttributesFolderText), kItemImageFolderClosed,
                                kItemImageFolderClosed, hObject, TVI_FIRST);
            AttachMarkerNode(hAttributes, kItemNodeAttributes);
            if (hAttributes == nullptr)
                break;
        }
        AddMethodItem(hAttributes, method, TRUE);
    }
    // The object is left open here, whatever its state before; RebuildObjectMembers closes it
    // again where it was closed.
    tree.Expand(hObject, TVE_EXPAND);
}

// Fills the tree item of an object from its cached description. FALSE means the item does not show
// an object; TRUE also covers the cases where only an explanatory line was added.
BOOL CItemView::PopulateObject(HTREEITEM hItem) {
    const CItemViewNode* node = GetNode(hItem);
    if (node == nullptr || node->kind != kItemNodeProjectItem || node->object == nullptr ||
        !node->object->IsObject())
        return FALSE;
    CProjectItem* object = node->object;
    // An unresolved object gets a placeholder without a node, so label editing and tool tips
    // ignore that line. The request is posted, not sent, so it is handled after the running
    // expansion has returned; the message carries the bare pointer, so the item must still exist
    // by then.
    if ((object->m_dwFlags & kProjectItemUnresolved) != 0) {
        tree.InsertItem(ResourceText(153, kObjectUnavailableText), kItemImagePlaceholder,
                        kItemImagePlaceholder, hItem, TVI_LAST);
        PostMessage(GetResolveMessage(), 0, reinterpret_cast<LPARAM>(object));
        return TRUE;
    }
    // A view without a container ends up like an object without a description: AddObjectMembers
    // receives null and shows the data-unavailable line.
    CObjectCacheEntry* entry =
        objectContainer != nullptr ? objectContainer->GetCacheEntry(object, nullptr, 0) : nullptr;
    AddObjectMembers(entry, hItem);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Keeping the members current.

void CItemView::UpdateObjectTexts(CProjectItem* item, HTREEITEM hObject) {
    tree.SetItemText(hObject, item->m_strName);
    CObjectCacheEntry* entry =
        objectContainer != nullptr ? objectContainer->GetCacheEntry(item, nullptr, 0) : nullptr;
    // A work list that grows while it is walked: the folder's children are appended when the
    // folder is reached. With the children "Attributes" and "Run", the accessors follow from index
    // 2 on. The loop goes by index because push_back may move the vector's storage and invalidate
    // iterators.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM h = tree.GetChildItem(hObject); h != nullptr; h = tree.GetNextSiblingItem(h))
        pending.push_back(h);
    for (size_t i = 0; i < pending.size(); ++i) {
        const HTREEITEM h = pending[i];
        const CItemViewNode* node = GetNode(h);
        if (node == nullptr)
            continue;
        if (node->kind == kItemNodeAttributes) {
            for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c))
                pending.push_back(c);
            continue;
        }
        if (node->kind != kItemNodeMethod)
            continue;
        // A method that the description no longer holds keeps its old text; this pass changes
        // labels and neither adds nor removes items.
        CObjectCacheMethod* method = FindMethod(entry, node->name);
        if (method == nullptr)
            continue;
        CString text;
        FormatMethodText(text, method);
        tree.SetItemText(h, text);
        for (HTREEITEM p = tree.GetChildItem(h); p != nullptr; p = tree.GetNextSiblingItem(p)) {
            const CItemViewNode* paramNode = GetNode(p);
            if (paramNode == nullptr || paramNode->kind != kItemNodeParameter)
                continue;
            // A parameter whose position no longer exists in the method keeps its label.
            if (FormatParameterText(
                    text, GetParameterAt(method, static_cast<int>(paramNode->extra)), TRUE))
                tree.SetItemText(p, text);
        }
    }
}

void CItemView::RebuildObjectMembers(HTREEITEM hObject) {
    // Expansion and scroll position are read before anything changes, since the collapse below
    // throws the children and their state away.
    const BOOL expanded = (tree.GetItemState(hObject, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    const int scroll = tree.GetScrollPos(SB_VERT);
    const HTREEITEM hFirst = tree.GetChildItem(hObject);
    // Looking at the first child is enough, because AddObjectMembers puts the "Attributes" folder
    // on top.
    const BOOL attributesOpen = hFirst != nullptr && IsNodeKind(hFirst, kItemNodeAttributes) &&
                                (tree.GetItemState(hFirst, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    // TVE_COLLAPSERESET removes the children and makes the tree forget that the item was ever
    // expanded, so the next expansion is announced again.
    tree.Expand(hObject, TVE_COLLAPSE | TVE_COLLAPSERESET);
    // A view that refuses the collapse still gets its members rebuilt.
    DeleteChildren(hObject);
    // Done for a closed object as well, since it is the expansion that populates the item.
    tree.Expand(hObject, TVE_EXPAND);
    if (expanded) {
        // The earlier folder handle went with the old children, so the new folder is looked up. It
        // may be missing if the refreshed object has no accessors.
        const HTREEITEM hAttributes = tree.GetChildItem(hObject);
        if (attributesOpen && hAttributes != nullptr &&
            IsNodeKind(hAttributes, kItemNodeAttributes))
            tree.Expand(hAttributes, TVE_EXPAND);
    } else {
        // A plain collapse, without the reset, keeps the members just built.
        tree.Expand(hObject, TVE_COLLAPSE);
    }
    // The expansion scrolled the new members into view, a collapsed object's too: the user
    // keeps the rows that were on screen either way.
    tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scroll), 0);
}

LRESULT CItemView::OnBroadcast(WPARAM wParam, LPARAM lParam) {
    // Without a tree window there is nothing to update.
    if (tree.GetSafeHwnd() == nullptr)
        return 0;
    switch (static_cast<UINT>(wParam)) {
        case kBroadcastObjectItemAdded: {
            auto* item = reinterpret_cast<CProjectItem*>(lParam);
            if (item == nullptr)
                break;
            // A view that does not show the parent ignores the new item.
            if (HTREEITEM hParent = FindItem(item->m_pParent, nullptr, TRUE))
                InsertItem(hParent, item);
            break;
        }
        case kBroadcastObjectDescriptionBuilt: {
            const auto* request = reinterpret_cast<const CObjectBuildRequest*>(lParam);
            if (request == nullptr)
                break;
            if (HTREEITEM hObject = FindItem(request->item, nullptr, TRUE)) {
                // Whatever stood under the object, an explanatory line or older members, goes
                // first because AddObjectMembers only appends. The entry comes with the request,
                // so the cache is not asked for it.
                DeleteChildren(hObject);
                AddObjectMembers(request->entry, hObject);
            }
            break;
        }
        case kBroadcastObjectView1054: {
            auto* item = reinterpret_cast<CProjectItem*>(lParam);
            // OnEndLabelEdit sends this after a rename: labels change in place and the tree items
            // stay.
            if (HTREEITEM hObject = FindItem(item, nullptr, TRUE))
                UpdateObjectTexts(item, hObject);
            break;
        }
        case kBroadcastObjectView1055: {
            auto* item = reinterpret_cast<CProjectItem*>(lParam);
            // RefreshObject sends this once the container has refreshed the object, when methods
            // may have come or gone, so the whole subtree is rebuilt.
            if (HTREEITEM hObject = FindItem(item, nullptr, TRUE))
                RebuildObjectMembers(hObject);
            break;
        }
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Refreshing.

BOOL CItemView::RefreshObject(CProjectItem* item, HTREEITEM hItem) {
    (void)hItem;
    if (item == nullptr || objectContainer == nullptr)
        return FALSE;
    // The container has to refresh before the broadcast, because the views rebuild their members
    // from its cache.
    if (!objectContainer->RefreshItem(item))
        return FALSE;
    if (CBroadcastNotify* service = AfxGetBroadcast())
        service->Broadcast(kBroadcastObjectView1055, reinterpret_cast<LPARAM>(item), FALSE);
    // Missing data is reported here but still returns TRUE, so OnRefreshObjects does not add its
    // general failure message for it.
    if (objectContainer->GetCacheEntry(item, nullptr, 0) == nullptr) {
        CString message(kObjectDataNotFoundText);
        message += "\"" + item->m_strName + "\"";
        AfxMessageBox(message, MB_OK);
    }
    return TRUE;
}

BOOL CItemView::RefreshObjectsUnder(CProjectItem* folder) {
    if (folder == nullptr)
        return FALSE;
    // The walk climbs past the folder's end; only its own objects count.
    std::vector<CProjectItem*> objects;
    // The objects are collected before any is refreshed, so the iterator is finished by the time
    // the refreshes broadcast and possibly show message boxes.
    CProjectItemIterator walk(folder, kProjectKindObject);
    for (CProjectItem* item = walk.First(); item != nullptr; item = walk.Next()) {
        if (!item->IsDescendantOf(folder))
            break;
        objects.push_back(item);
    }
    // A failure does not stop the rest; each object is tried. A folder without objects counts as
    // done.
    BOOL allDone = TRUE;
    for (CProjectItem* object : objects) {
        if (!RefreshObject(object))
            allDone = FALSE;
    }
    return allDone;
}

void CItemView::OnRefreshObjects() {
    CWaitCursor wait;
    BOOL allDone = TRUE;
    CProjectItemList selected;
    // Selected objects take precedence: folders selected along with them are ignored. With neither
    // selected, everything under the container's root is refreshed.
    if (GetSelectedItems(selected, kProjectKindObject) > 0) {
        // The call stands on the left of && on purpose: the other way round, the first failure
        // would short-circuit and skip the remaining objects.
        for (POSITION pos = selected.GetHeadPosition(); pos != nullptr;)
            allDone = RefreshObject(selected.GetNext(pos)) && allDone;
    } else if (GetSelectedItems(selected, kProjectKindFolder) > 0) {
        for (POSITION pos = selected.GetHeadPosition(); pos != nullptr;)
            allDone = RefreshObjectsUnder(selected.GetNext(pos)) && allDone;
    } else {
        // A missing container counts as a failure and leads to the error message.
        allDone = objectContainer != nullptr && RefreshObjectsUnder(objectContainer->GetRoot());
    }
    if (allDone)
        ::MessageBeep(static_cast<UINT>(-1));
    else
        AfxMessageBox(ResourceText(160, kRefreshFailedText), MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------------------------------------
// Renaming in place.

void CItemView::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    // A result of 1 cancels the edit, so the handler refuses first and allows only at the end,
    // once every condition holds.
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    const HTREEITEM hItem = info->item.hItem;
    const CItemViewNode* node = GetNode(hItem);
    *pResult = 1;
    if (node == nullptr || (node->kind != kItemNodeProjectItem && node->kind != kItemNodeParameter))
        return;
    if (node->kind == kItemNodeParameter && objectContainer != nullptr) {
        CObjectCacheEntry* entry = objectContainer->GetCacheEntry(node->object, nullptr, 0);
        const CObjectCacheParam* param =
            GetParameterAt(FindMethod(entry, node->name), static_cast<int>(node->extra));
        // The edit box starts out with the label, "count [long]". Replacing it with "count" keeps
        // the type out of the edited text, which OnEndLabelEdit would otherwise store as part of
        // the name.
        CEdit* edit = tree.GetEditControl();
        if (param != nullptr && edit != nullptr) {
            edit->SetWindowText(param->m_strName);
            edit->SetSel(0, -1, FALSE);
        }
    }
    // For a parameter this is the object it belongs to, so the parameters of a fixed or standard
    // object cannot be renamed either.
    const CProjectItem* object = node->object;
    if (object != nullptr && object->IsObject() &&
        (object->m_dwFlags & (kProjectItemFixed | kProjectItemStandard)) == 0)
        *pResult = 0;
}

// Checks for a clash, writes the new name into the cached description, saves it and then tells the
// views. The result stays 0, which makes the tree drop the typed text, until all of that has been
// done.
void CItemView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    const HTREEITEM hItem = info->item.hItem;
    *pResult = 0;
    // The text is null when the user cancelled the edit.
    if (info->item.pszText == nullptr || objectContainer == nullptr)
        return;
    const CItemViewNode* node = GetNode(hItem);
    CProjectItem* object = node != nullptr ? node->object : nullptr;
    if (object == nullptr || !object->IsObject())
        return;
    CObjectCacheEntry* entry = objectContainer->GetCacheEntry(object, nullptr, 0);
    if (entry == nullptr)
        return;
    const CString text(info->item.pszText);
    // The edited item is excluded from the search, so confirming an unchanged name is not reported
    // as a duplicate of itself.
    CTreeItemList exclude;
    exclude.AddTail(hItem);
    if (node->kind == kItemNodeParameter) {
        // Only the parameters of the same method are compared, by bare name: "count" clashes with
        // a sibling shown as "count [long]", while another method may use the name freely.
        if (FindItemByText(text, tree.GetParentItem(hItem), FALSE, &exclude) != nullptr) {
            AfxMessageBox(ResourceText(2137, kParameterNameExistsText), MB_OK | MB_ICONERROR);
            return;
        }
        CObjectCacheParam* param =
            GetParameterAt(FindMethod(entry, node->name), static_cast<int>(node->extra));
        if (param == nullptr)
            return;
        // The node needs no change, since it finds its parameter by method name and position, not
        // by the parameter's name.
        param->m_strName = text;
    } else if (node->kind == kItemNodeProjectItem) {
        // Names must differ among the items under the same parent. For an item on the first level
        // the parent is null, which FindItemByText takes as that level.
        if (FindItemByText(text, tree.GetParentItem(hItem), FALSE, &exclude) != nullptr) {
            AfxMessageBox(ResourceText(2136, kObjectNameExistsText), MB_OK | MB_ICONERROR);
            return;
        }
        // The name lives in both the description and the project item. They change together, and
        // UpdateObjectTexts takes the object's label from the project item.
        entry->m_strName = text;
        object->m_strName = text;
    } else {
        return;
    }
    // Saved before the broadcast, so a view that reads the description in response finds the new
    // name.
    objectContainer->SaveEntry(object, entry);
    if (CBroadcastNotify* service = AfxGetBroadcast())
        service->Broadcast(kBroadcastObjectView1054, reinterpret_cast<LPARAM>(object), TRUE);
    *pResult = 1;
}

// ---------------------------------------------------------------------------------------------
// Tool tips.

BOOL CItemView::OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
    (void)id;
    *pResult = 0;
    if (tree.GetSafeHwnd() == nullptr || objectContainer == nullptr)
        return FALSE;
    // The tree's last pointer position: synthetic input leaves the live cursor elsewhere.
    const HTREEITEM hItem = tree.HitTest(tree.m_pointerPoint);
    const CItemViewNode* node = GetNode(hItem);
    // Only methods and parameters have tips; objects, folders and explanatory lines have none.
    if (node == nullptr || (node->kind != kItemNodeMethod && node->kind != kItemNodeParameter))
        return FALSE;
    // A parameter node carries its method's name, so pointing at a parameter shows the help of the
    // whole method.
    const CObjectCacheMethod* method =
        FindMethod(objectContainer->GetCacheEntry(node->object, nullptr, 0), node->name);
    if (method == nullptr)
        return FALSE;
    // The notification takes only a pointer, which the tool tip reads after this handler has
    // returned. A local string would be gone by then, so the text is held in the view until the
    // next tip replaces it.
    toolTipText = method->m_strHelp;
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
    tip->lpszText = const_cast<LPSTR>(static_cast<LPCSTR>(toolTipText));
    return TRUE;
}

// Drops the BOOL, so a caller coming through here learns whether there is a tip only from the text
// pointer in the notification.
void CItemView::OnToolTipNotify(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
    OnToolTipText(id, pNMHDR, pResult);
}
