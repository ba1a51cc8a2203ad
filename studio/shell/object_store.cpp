/*
 * Connects the cache index to the container that shows it. The index has to be opened through
 * SetIndexPath before LoadFromCache fills the container from it.
 */
#include "studio/shell/object_store.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/core/file_api.h"
#include "studio/shell/admin_app.h"

void CWorkspaceObjectStore::SetCacheSizeLimit(DWORD limit) {
    // Clamped before the cast: a limit of 0xFFFFFFFF becomes 2147483647, not -1.
    m_index.SetConfiguredCapacity(static_cast<int>(std::min<DWORD>(limit, INT_MAX)));
}

void CWorkspaceObjectStore::SetIndexPath(LPCSTR lpszPath) {
    const std::string native = corvane::win::NativePathOf(lpszPath);
    if (!native.empty())
        m_index.Open(native.c_str());
}

BOOL CWorkspaceObjectStore::LoadFromCache() {
    CAdminApplication* pApp = AfxGetAdminApp();
    m_container.SetServices(&m_index, pApp != nullptr ? &pApp->GetHandlerList() : nullptr,
                            pApp != nullptr ? &pApp->GetBroadcast() : nullptr);
    // Runs after SetServices, which hands the container its index.
    m_container.RestoreFromIndex();
    return TRUE;
}

void CWorkspaceObjectStore::ReleaseItems() {
    m_container.RemoveAllItems();
}
