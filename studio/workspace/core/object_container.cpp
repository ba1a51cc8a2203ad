/*
 * Keeps a tree of folders and object items in step with an object cache and its index. Restored
 * slots and newly added objects take the same path through AddGroupFolder or AddObjectFromInfo,
 * which find the parent folder by key, so the handler folders must exist first. Descriptions go
 * from the cache to the caller, and on a miss DescribeFromHandler makes one from the loaded type
 * and the cache takes ownership of it. SetServices has to run before RestoreFromIndex, which
 * otherwise does little more than name the root. The object search paths are separate from the
 * tree and live in the registry.
 */
#include "studio/workspace/core/object_container.h"

#include <algorithm>
#include <vector>

#include "metaobj/handler.h"
#include "metaobj/identity.h"
#include "metaobj/meta_object.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/workspace/core/handler_list.h"
#include "studio/workspace/core/object_cache_index.h"
#include "studio/workspace/core/project_icons.h"

namespace {

constexpr UINT kObjectsNameId = 120;
constexpr DWORD kHandlerFolderKinds = kProjectKindFolder | kProjectKindObject;
constexpr char kConfigurationKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";
constexpr char kDevPath[] = "DevPath";
// A handler's parameter count is only a claim; no method has more parameters than this.
constexpr uint32_t kMaxParams = 0x10000;

// An identity's text without its "DevPath": two objects that differ only there are one object.
CString IdentityWithoutDevPath(const char* text) {
    CObjectIdentity identity(text);
    identity.RemoveAttribute(kDevPath);
    return CString(identity.GetFullText().c_str());
}

// Depth-first search that returns the first match in child order. The wanted text must already be
// stripped of its "DevPath", because only the tree's side is stripped here. Each object visited
// has its identity parsed again, so a miss costs a parse for every object in the tree.
CProjectItemObject* FindInFolderIgnoringDevPath(const CProjectItemFolder& folder,
                                                const CString& wanted) {
    for (POSITION pos = folder.m_children.GetHeadPosition(); pos != nullptr;) {
        CProjectItem* child = folder.m_children.GetNext(pos);
        if (child->IsFolder()) {
            if (CProjectItemObject* found =
                    FindInFolderIgnoringDevPath(*static_cast<CProjectItemFolder*>(child), wanted))
                return found;
        } else if (child->IsObject()) {
            auto* object = static_cast<CProjectItemObject*>(child);
            if (IdentityWithoutDevPath(object->m_strIdentity).CompareNoCase(wanted) == 0)
                return object;
        }
    }
    return nullptr;
}

}  // namespace

CObjectContainer::CObjectContainer() : m_root(std::make_unique<CProjectItemFolder>(nullptr, 0)) {}

CObjectContainer::~CObjectContainer() {
    // The items go before the cache entries. Left to the members' own destructors the order would
    // be the reverse, since m_cache is declared after m_root and is destroyed first.
    RemoveAllItems();
    m_cache.DeleteAll();
}

// Stores borrowed pointers and loads nothing. The cache is given the same index, so the slots that
// RestoreSlot reads and the ones the cache writes belong to one store.
void CObjectContainer::SetServices(CCacheManager* index, const CHandlerList* handlers,
                                   CBroadcastSink* broadcast) {
    m_pIndex = index;
    m_pHandlers = handlers;
    m_pBroadcast = broadcast;
    m_cache.SetIndex(index);
}

// The item travels as a raw pointer in the LPARAM, so callers broadcast while the item is complete
// and still in the tree.
void CObjectContainer::Broadcast(UINT code, CProjectItem* item) {
    if (m_pBroadcast != nullptr)
        m_pBroadcast->Broadcast(code, reinterpret_cast<LPARAM>(item), FALSE);
}

BOOL CObjectContainer::CreateHandlerFolders() {
    CString name;
    // A missing or empty string resource still leaves the root with a name.
    if (!name.LoadString(kObjectsNameId) || name.IsEmpty())
        name = "Objects";
    m_root->m_strName = name;
    // The root takes folders only; objects are allowed one level down, where kHandlerFolderKinds
    // is set.
    m_root->m_dwAllowedKinds = kProjectKindFolder;
    if (m_pHandlers == nullptr)
        return TRUE;
    for (POSITION pos = m_pHandlers->GetHeadPosition(); pos != nullptr;) {
        // The cast checks nothing, so the list must hold CMetaObjectHandlerEnumInfo elements.
        const auto* handler =
            static_cast<const MetaObj::CMetaObjectHandlerEnumInfo*>(m_pHandlers->GetNext(pos));
        CProjectItemFolder* folder =
            m_root->AddFolder(handler->m_displayName, kProjectItemFixed, 0, TRUE);
        // One folder that cannot be added does not stop the others, and the result is still TRUE.
        if (folder == nullptr)
            continue;
        folder->m_dwAllowedKinds = kHandlerFolderKinds;
        folder->SetFolderFlags(kFolderFilesKind, FALSE);
        // AddGroupFolder and AddObjectFromInfo look this key up with the handler name taken from
        // an identity. Without it they would find no parent and return null.
        folder->m_strKey = handler->m_key;
    }
    return TRUE;
}

void CObjectContainer::RestoreFromIndex() {
    CreateHandlerFolders();
    if (m_pIndex == nullptr)
        return;
    std::vector<int> failed;
    const int capacity = m_pIndex->GetCapacity();
    // If an object in slot 2 belongs to a group in slot 5, slot 2 fails and is noted, slot 5 then
    // creates the group, and the second pass places slot 2. One retry is enough because groups
    // hang directly from handler folders and never wait for another group. Slots that GetSlot
    // refuses are noted too and simply fail again.
    for (int i = 0; i < capacity; ++i) {
        if (!RestoreSlot(i))
            failed.push_back(i);
    }
    // An object whose group slot lies after it finds its group now.
    for (int i : failed)
        RestoreSlot(i);
}

// Restored items go through the same add methods as new ones, so the "item added" broadcast is
// sent for them as well.
BOOL CObjectContainer::RestoreSlot(int index) {
    CString key;
    CString caption;
    CString parentKey;
    CString dataFile;
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    if (m_pIndex == nullptr ||
        !m_pIndex->GetSlot(index, &key, &caption, &parentKey, &largeIcon, &smallIcon, &dataFile))
        return FALSE;
    // A slot without a data file is a group; one with a data file is an object.
    if (dataFile.IsEmpty())
        return AddGroupFolder(key, caption, largeIcon, smallIcon) != nullptr;
    MetaObj::CAddObjectInfo info;
    info.SetIdentity(key);
    info.SetObjectName(caption);
    info.SetGroupIdentity(parentKey);
    info.m_largeIcon = largeIcon;
    info.m_smallIcon = smallIcon;
    // Read from the identity set above, so SetIdentity has to come first. AddObjectFromInfo then
    // writes the same path back into the identity instead of changing it.
    info.SetDevPath(info.m_identity.GetAttribute(kDevPath).c_str());
    return AddObjectFromInfo(&info) != nullptr;
}

CProjectItemFolder* CObjectContainer::AddGroupFolder(const CString& key, const CString& caption,
                                                     HICON largeIcon, HICON smallIcon) {
    if (key.IsEmpty() || caption.IsEmpty())
        return nullptr;
    CProjectIconOperations* icons = GetProjectIconOperations();
    if (largeIcon == nullptr && icons != nullptr)
        largeIcon = icons->DefaultGroupIcon();
    if (smallIcon == nullptr && icons != nullptr)
        smallIcon = icons->DefaultGroupIcon();
    // A group that already exists is returned as it is: the caption and icons passed in are not
    // applied and nothing is broadcast.
    if (CProjectItemFolder* existing = m_root->FindFolderByKey(key, TRUE))
        return existing;
    const CObjectIdentity identity(static_cast<const char*>(key));
    CProjectItemFolder* parent =
        m_root->FindFolderByKey(CString(identity.GetHandlerName().c_str()), FALSE);
    if (parent == nullptr)
        return nullptr;
    // The folder gets copies of the icons, so the handles passed in are not handed over to it.
    CProjectItemFolder* folder =
        parent->AddFolder(caption, 0, CProjectItemImage(CopyProjectIcon(smallIcon)), FALSE);
    if (folder == nullptr)
        return nullptr;
    folder->SetLargeIcon(CopyProjectIcon(largeIcon));
    folder->m_strKey = key;
    // Sent last, so that receivers see the folder with its key and large icon set.
    Broadcast(kBroadcastObjectItemAdded, folder);
    return folder;
}

CProjectItemObject* CObjectContainer::FindObjectIgnoringDevPath(const CString& identity) const {
    return FindInFolderIgnoringDevPath(*m_root, IdentityWithoutDevPath(identity));
}

CProjectItemObject* CObjectContainer::AddObjectFromInfo(const MetaObj::CAddObjectInfo* info) {
    if (info == nullptr)
        return nullptr;
    // Works on a copy because info is const. A path in m_devPath takes precedence over one already
    // in the identity.
    CObjectIdentity identity = info->m_identity;
    if (!info->m_devPath.empty())
        identity.SetAttribute(kDevPath, info->m_devPath.c_str());
    const CString text(identity.GetFullText().c_str());
    if (CProjectItemObject* existing = FindObject(text))
        return existing;
    // An object that was already added from another path is returned here with its old identity
    // text, so the new "DevPath" is not recorded.
    if (CProjectItemObject* existing = FindObjectIgnoringDevPath(text))
        return existing;

    CProjectItemFolder* parent = nullptr;
    // A group that is named but not found does not fall back to the handler folder. The null
    // result is what makes RestoreFromIndex try the slot again once the group exists.
    if (!info->m_groupIdentity.empty())
        parent = m_root->FindFolderByKey(CString(info->m_groupIdentity.c_str()), TRUE);
    else
        parent = m_root->FindFolderByKey(CString(identity.GetHandlerName().c_str()), FALSE);
    if (parent == nullptr)
        return nullptr;
    const HICON smallIcon = static_cast<HICON>(info->m_smallIcon);
    auto* item = static_cast<CProjectItemObject*>(
        parent->AddObject(CString(info->m_objectName.c_str()), text, 0,
                          CProjectItemImage(CopyProjectIcon(smallIcon))));
    if (item == nullptr)
        return nullptr;
    item->SetLargeIcon(CopyProjectIcon(static_cast<HICON>(info->m_largeIcon)));
    // DescribeFromHandler later asks the handler by m_strIdentity and copies m_strText3 into the
    // description as its group key, so both must be set before a description is built.
    item->m_strIdentity = text;
    item->m_strText3 = info->m_groupIdentity.c_str();
    item->m_strText4 = info->m_groupName.c_str();
    Broadcast(kBroadcastObjectItemAdded, item);
    return item;
}

CProjectItemObject* CObjectContainer::FindObject(const CString& identity) const {
    return static_cast<CProjectItemObject*>(m_root->FindObject(identity, TRUE));
}

// The entry returned belongs to the cache, and a later RefreshItem of the same item deletes it, so
// callers should not hold on to it. The window is notified only when a build takes place, not when
// the cache already has the description.
CObjectCacheEntry* CObjectContainer::GetCacheEntry(CProjectItem* item, CWnd* notifyWindow,
                                                   DWORD extra) {
    if (item == nullptr || !item->IsObject())
        return nullptr;
    if (CObjectCacheEntry* entry = m_cache.GetEntryForItem(item, TRUE))
        return entry;
    if (!BuildEntryFromHandler(item, notifyWindow, extra))
        return nullptr;
    return m_cache.GetEntryForItem(item, TRUE);
}

CObjectCacheEntry* CObjectContainer::GetCacheEntryByName(const CString& identity,
                                                         CWnd* notifyWindow, DWORD extra) {
    CProjectItemObject* item = FindObject(identity);
    return item != nullptr ? GetCacheEntry(item, notifyWindow, extra) : nullptr;
}

// Copies what the handler reports into a new entry that the caller owns. A failing query for
// object info, a method or a parameter only leaves that part out; null is returned when the type
// or its meta object cannot be had.
std::unique_ptr<CObjectCacheEntry> CObjectContainer::DescribeFromHandler(CProjectItemObject* item) {
    CString error;
    if (!item->LoadType(error))
        return nullptr;
    MetaObj::CMetaObject* meta = item->GetMetaObject();
    if (meta == nullptr)
        return nullptr;
    // Stays set while the handler is being queried and is put back to 0 before the type is
    // unloaded.
    item->SetCacheState(1);
    auto entry = std::make_unique<CObjectCacheEntry>(item->m_strIdentity, item->m_strName);
    entry->m_strGroupKey = item->m_strText3;
    entry->m_hLargeIcon = item->GetLargeIcon();
    entry->m_hSmallIcon = item->GetIcon();

    MetaObj::CObjectInfo* info = nullptr;
    if (meta->GetObjectInfo(&info, item->m_strIdentity, 0) == MetaObj::kMetaObjOk &&
        info != nullptr)
        entry->m_objectInfo = *info;
    // Freed whenever a pointer came back, whatever the result code, and only after its contents
    // were copied. The methods and parameters below follow the same rule.
    if (info != nullptr)
        meta->FreeObjectInfo(nullptr, info);

    MetaObj::CWideStringList* methods = nullptr;
    if (meta->GetMethodList(&methods) == MetaObj::kMetaObjOk && methods != nullptr) {
        // Apart from the method id and the parameter index, the handler's fields used below each
        // have a bit in these masks. Using a further field means adding its bit.
        constexpr uint32_t methodMask = MetaObj::kMethodInfoName | MetaObj::kMethodInfoReturnType |
                                        MetaObj::kMethodInfoParamCount | MetaObj::kMethodInfoFlags |
                                        MetaObj::kMethodInfoDescription;
        constexpr uint32_t paramMask = MetaObj::kParamInfoType | MetaObj::kParamInfoName |
                                       MetaObj::kParamInfoDirection | MetaObj::kParamInfoOptional |
                                       MetaObj::kParamInfoVariant;
        for (const CWideString* id : *methods) {
            if (id == nullptr)
                continue;
            MetaObj::CMethodInfo* described = nullptr;
            if (meta->GetMethodInfo(*id, methodMask, &described, 0) == MetaObj::kMetaObjOk &&
                described != nullptr) {
                auto method = std::make_unique<CObjectCacheMethod>(
                    described->m_methodId, CString(described->m_name.GetNarrow()),
                    described->m_flags, described->m_returnType);
                method->m_strHelp = described->m_description.GetNarrow();
                // A claimed count of 0xFFFFFFFF is cut to 65536, which bounds the number of
                // GetParamInfo calls.
                const uint32_t count = std::min(described->m_paramCount, kMaxParams);
                for (uint32_t i = 0; i < count; ++i) {
                    MetaObj::CParamInfo* param = nullptr;
                    // A parameter the handler does not describe is skipped, so the list can be
                    // shorter than count; the stored index still tells the position.
                    if (meta->GetParamInfo(*id, i, paramMask, &param, 0) == MetaObj::kMetaObjOk &&
                        param != nullptr) {
                        auto* cached = new CObjectCacheParam(
                            LONG(param->m_index), CString(param->m_name.GetNarrow()), param->m_type,
                            LONG(param->m_direction));
                        cached->m_bOptional = param->m_optional;
                        cached->m_bVariant = param->m_variant;
                        method->m_params.AddTail(cached);
                    }
                    if (param != nullptr)
                        meta->FreeParamInfo(nullptr, param);
                }
                // The list takes over the raw pointer; until here the unique_ptr owns the method.
                entry->m_methods.AddTail(method.release());
            }
            if (described != nullptr)
                meta->FreeMethodInfo(nullptr, described);
        }
    }
    // The ids used in the loop point into this list, so it is freed only afterwards.
    if (methods != nullptr)
        meta->FreeTextList(nullptr, methods);
    item->SetCacheState(0);
    // Comes last because the structures above are given back through the meta object of the loaded
    // type.
    item->UnloadType();
    return entry;
}

BOOL CObjectContainer::BuildEntryFromHandler(CProjectItem* item, CWnd* notifyWindow, DWORD extra) {
    if (item == nullptr || !item->IsObject())
        return FALSE;
    auto* object = static_cast<CProjectItemObject*>(item);
    // Lives on this stack frame, so a window that receives it must copy what it needs before
    // returning.
    CObjectBuildRequest request;
    request.container = this;
    request.item = item;
    request.cache = &m_cache;
    request.notifyWindow = notifyWindow;
    request.extra = extra;
    if (std::unique_ptr<CObjectCacheEntry> built = DescribeFromHandler(object)) {
        // Ownership passes to the cache on the next line; request.entry is then only a view of it.
        request.entry = built.release();
        m_cache.UpdateEntry(item, request.entry);
    } else {
        // The handler cannot be reached: the description on disk serves and is stored again.
        // Without one the slot and file are left alone, so the object is still there next time.
        request.entry = m_cache.GetEntryForItem(item, TRUE);
        // RemoveItem clears an object's cache record by passing a null entry to UpdateEntry, so
        // the call is made here only for an entry the cache holds.
        if (m_cache.HoldsEntry(object->m_strIdentity, request.entry))
            m_cache.UpdateEntry(item, request.entry);
    }
    // Sent after a failed build too, with a null entry, so the asking window learns the outcome
    // either way.
    if (notifyWindow != nullptr && m_pBroadcast != nullptr)
        m_pBroadcast->SendToOneWindow(notifyWindow, kBroadcastObjectDescriptionBuilt,
                                      reinterpret_cast<LPARAM>(&request), FALSE);
    return request.entry != nullptr;
}

// Unlike BuildEntryFromHandler, this neither falls back to the description on disk nor notifies a
// window. The handler is released first, before the type is described again.
BOOL CObjectContainer::RefreshItem(CProjectItem* item) {
    if (item == nullptr || !item->IsObject())
        return FALSE;
    auto* object = static_cast<CProjectItemObject*>(item);
    if (MetaObj::CMetaObject* meta = object->GetMetaObject())
        meta->ReleaseHandler();
    std::unique_ptr<CObjectCacheEntry> built = DescribeFromHandler(object);
    if (!built)
        return FALSE;
    // Replaces (and deletes) the description held before, its slot record and its file.
    m_cache.UpdateEntry(item, built.release());
    return TRUE;
}

BOOL CObjectContainer::RemoveItem(CProjectItem* item) {
    if (item == nullptr || item->m_pParent == nullptr)
        return FALSE;
    // Receivers and the cache both work from the item pointer, so they come before RemoveChild.
    // The item must not be used after that call. An item without a parent, which has no folder to
    // be taken out of, was refused above.
    Broadcast(kBroadcastObjectItemRemoving, item);
    m_cache.UpdateEntry(item, nullptr);
    return item->m_pParent->RemoveChild(item, TRUE);
}

BOOL CObjectContainer::SaveEntry(CProjectItem* item, CObjectCacheEntry* entry) {
    if (item == nullptr || !item->IsObject() || entry == nullptr)
        return FALSE;
    return m_cache.SaveEntry(item, entry);
}

// Empties the tree only: cache and index are not touched and nothing is broadcast.
void CObjectContainer::RemoveAllItems() {
    if (m_root)
        m_root->RemoveAllChildren(TRUE);
}

void CObjectContainer::LoadObjectPaths(CStringList& paths) const {
    CRegistryProfile profile(HKEY_CURRENT_USER, kConfigurationKey);
    // Reading alone leaves a missing key missing.
    if (!profile.OpenExisting(kObjectPathKey))
        return;
    // Names first: reading a value while enumerating would disturb the enumeration.
    std::vector<CString> names;
    CString name;
    if (profile.FindFirstValue(kObjectPathKey, name)) {
        do {
            names.push_back(name);
        } while (profile.FindNext(name));
    }
    profile.EndFind();
    for (const CString& valueName : names) {
        CString path;
        // The empty default makes a value that has gone since the enumeration look like an empty
        // path, and both are skipped.
        if (profile.GetString(kObjectPathKey, valueName, "", path) && !path.IsEmpty())
            paths.AddTail(path);
    }
}

BOOL CObjectContainer::SaveObjectPaths(const CStringList& paths) {
    CRegistryProfile profile(HKEY_CURRENT_USER, kConfigurationKey);
    // The values are written over in place and the rest deleted, rather than the key deleted
    // and made anew: the same paths saved again leave the store exactly as it was.
    std::vector<CString> written;
    BOOL ok = TRUE;
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString& path = paths.GetNext(pos);
        if (path.IsEmpty())
            continue;
        CString valueName;
        // Numbers count the paths kept, not their position in the list: "a", "", "b" become Path1
        // = a and Path2 = b. A Path3 left from an earlier save is then stale and deleted below.
        valueName.Format("Path%d", static_cast<int>(written.size()) + 1);
        if (!profile.SetString(kObjectPathKey, valueName, path))
            ok = FALSE;
        // Recorded even when the write failed, so the value stored earlier under that name is not
        // deleted as stale.
        written.push_back(valueName);
    }
    std::vector<CString> stale;
    CString name;
    // Names are collected first and deleted after EndFind, so the enumeration does not run over a
    // key that is changing. A list without a non-empty path makes every stored value stale.
    if (profile.OpenExisting(kObjectPathKey) && profile.FindFirstValue(kObjectPathKey, name)) {
        do {
            if (std::find(written.begin(), written.end(), name) == written.end())
                stale.push_back(name);
        } while (profile.FindNext(name));
    }
    profile.EndFind();
    for (const CString& valueName : stale)
        if (!profile.DeleteValue(kObjectPathKey, valueName))
            ok = FALSE;
    // Called even when a write or deletion failed, since other values may have changed by then.
    if (m_objectPathsChanged)
        m_objectPathsChanged();
    return ok;
}
