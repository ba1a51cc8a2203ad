#pragma once
// The model behind the Objects tab: a tree whose root holds one fixed folder per object handler,
// the user's groups and objects below them, and the object cache that describes the objects.
// The tree is rebuilt from the cache index at start-up; every change is written to the index
// when it happens. Descriptions are built from the handler on demand, before the call returns.
//
// The index, the handler list and the broadcast service belong to the application; the
// container is given them (any may be null: without an index nothing is kept on disk, without
// a handler list the root has no handler folders, without the service nobody is told).
//
// GUI thread only.

#include <functional>
#include <memory>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/workspace/core/object_cache.h"
#include "studio/workspace/core/project_item.h"

class CCacheManager;
class CHandlerList;
class CWnd;
namespace MetaObj {
class CAddObjectInfo;
}

// The Objects tab's broadcasts (studio/shell/core/broadcast_codes.h) carry the item, or the build
// request for kBroadcastObjectDescriptionBuilt (sent to the asking window only, synchronously).

class CObjectContainer;

// What a window that asked for a description is handed when it has been built.
struct CObjectBuildRequest {
    CObjectContainer* container = nullptr;
    CProjectItem* item = nullptr;
    CObjectCacheEntry* entry = nullptr;  // null when no description resulted
    CObjectCache* cache = nullptr;
    CWnd* notifyWindow = nullptr;
    DWORD extra = 0;
};

class CObjectContainer : public CObject {
public:
    // The user's object search paths: string values "Path%d" of this key below the per-user
    // configuration key.
    static constexpr const char* kObjectPathKey = "ObjectPath";

    CObjectContainer();
    ~CObjectContainer() override;
    CObjectContainer(const CObjectContainer&) = delete;
    CObjectContainer& operator=(const CObjectContainer&) = delete;

    void SetServices(CCacheManager* index, const CHandlerList* handlers, CBroadcastSink* broadcast);
    // Called after the object paths were saved, so that the application applies them to the
    // handler environment again.
    void SetObjectPathsChanged(std::function<void()> applied) {
        m_objectPathsChanged = std::move(applied);
    }

    CProjectItemFolder* GetRoot() { return m_root.get(); }
    CObjectCache& GetCache() { return m_cache; }

    BOOL CreateHandlerFolders();
    // The handler folders, then every group and object slot of the index. An object whose
    // group slot comes later in the index is placed on a second pass.
    void RestoreFromIndex();
    // Null for an empty key or caption, or when the key's handler has no folder.
    CProjectItemFolder* AddGroupFolder(const CString& key, const CString& caption, HICON largeIcon,
                                       HICON smallIcon);
    // The item of the object (an existing one of the same identity, "DevPath" aside), or null
    // when its group or handler folder is missing.
    CProjectItemObject* AddObjectFromInfo(const MetaObj::CAddObjectInfo* info);

    // The description of an object item, read from its file or built from the handler; null
    // for any other item and when none can be had.
    CObjectCacheEntry* GetCacheEntry(CProjectItem* item, CWnd* notifyWindow, DWORD extra);
    CObjectCacheEntry* GetCacheEntryByName(const CString& identity, CWnd* notifyWindow,
                                           DWORD extra);
    CProjectItemObject* FindObject(const CString& identity) const;
    // The object whose identity matches but for "DevPath", which records only where the object
    // was found; null when there is none.
    CProjectItemObject* FindObjectIgnoringDevPath(const CString& identity) const;
    // Asks the handler for a description and stores it. When the type cannot be loaded the one
    // on disk serves (and is stored again); without any, the object keeps its index slot and
    // file, which alone remember its place in the tab. TRUE when a description resulted.
    BOOL BuildEntryFromHandler(CProjectItem* item, CWnd* notifyWindow, DWORD extra);
    // Builds the description anew; the old one (memory, slot and file) is replaced only by a
    // new one, so an object whose type cannot be loaded now keeps what it had. FALSE then.
    BOOL RefreshItem(CProjectItem* item);
    // Takes the item out of the tree, the cache and the index.
    BOOL RemoveItem(CProjectItem* item);
    BOOL SaveEntry(CProjectItem* item, CObjectCacheEntry* entry);
    void RemoveAllItems();

    // Appends the non-empty search paths in the registry's order.
    void LoadObjectPaths(CStringList& paths) const;
    // Replaces the stored paths by the non-empty ones of the list, numbered from 1.
    BOOL SaveObjectPaths(const CStringList& paths);

private:
    BOOL RestoreSlot(int index);
    // A new description from the item's handler; null when its type cannot be loaded.
    std::unique_ptr<CObjectCacheEntry> DescribeFromHandler(CProjectItemObject* item);
    void Broadcast(UINT code, CProjectItem* item);

    std::unique_ptr<CProjectItemFolder> m_root;
    CObjectCache m_cache;
    CCacheManager* m_pIndex = nullptr;
    const CHandlerList* m_pHandlers = nullptr;
    CBroadcastSink* m_pBroadcast = nullptr;
    std::function<void()> m_objectPathsChanged;
};
