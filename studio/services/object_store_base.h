#pragma once
// The object cache and container the application owns, as the shell reaches them.
//
// GUI thread only.

#include "platform/core/afx_string.h"

class CObjectContainer;

namespace corvane::shell {

// The object cache and the object container the application owns.
class CObjectStore {
public:
    virtual ~CObjectStore() = default;
    virtual void SetCacheSizeLimit(DWORD limit) = 0;
    // Where the cache keeps its index file.
    virtual void SetIndexPath(LPCSTR lpszPath) = 0;
    // Fills the container from the cache; TRUE on success.
    virtual BOOL LoadFromCache() = 0;
    // Frees every item of the container's root folder.
    virtual void ReleaseItems() = 0;
    // The container the Objects tab shows; null for a store that keeps none.
    virtual CObjectContainer* GetObjectContainer() { return nullptr; }
};

}  // namespace corvane::shell
