#pragma once
// The application's object cache: the index of the Objects tab (Cache/Index.dat in the user's
// data folder) and the container that the tab shows, restored from the index at start-up once
// the handler list is filled. Every change is written when it happens; nothing is saved at exit.
//
// GUI thread only.

#include "studio/services/object_store_base.h"
#include "studio/workspace/core/object_cache_index.h"
#include "studio/workspace/core/object_container.h"

class CWorkspaceObjectStore : public corvane::shell::CObjectStore {
public:
    // The capacity of an index made new; an existing index keeps its own.
    void SetCacheSizeLimit(DWORD limit) override;
    // Opens the index (a stored path), making it when missing.
    void SetIndexPath(LPCSTR lpszPath) override;
    // The handler folders and every group and object of the index, with the application's
    // handler list and broadcasts.
    BOOL LoadFromCache() override;
    void ReleaseItems() override;

    CObjectContainer* GetObjectContainer() override { return &m_container; }
    CObjectContainer& GetContainer() { return m_container; }
    CCacheManager& GetIndex() { return m_index; }

private:
    CCacheManager m_index;
    CObjectContainer m_container;
};
