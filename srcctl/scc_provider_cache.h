#pragma once
// The provider side of the server: the installed providers read from HKEY_LOCAL_MACHINE, one
// loaded provider library with its entry points and the state SccInitialize gave it, and the
// per-object cache of loaded providers.
//
// Used on the thread of the object that owns them.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "srcctl/scc_interfaces.h"

namespace srcctl {

// The entry points in the order of kSccEntryPointNames.
enum SccEntry {
    kSccGetVersion,
    kSccInitialize,
    kSccUninitialize,
    kSccOpenProject,
    kSccCloseProject,
    kSccGetProjPath,
    kSccGet,
    kSccCheckout,
    kSccUncheckout,
    kSccCheckin,
    kSccAdd,
    kSccRemove,
    kSccRename,
    kSccDiff,
    kSccHistory,
    kSccProperties,
    kSccQueryInfo,
    kSccPopulateList,
    kSccGetEvents,
    kSccRunScc,
    kSccGetCommandOptions,
    kSccAddFromScc,
    kSccSetOption,
    kSccEntryCount,
};

// One loaded provider library.
class CSccProviderContext {
public:
    CSccProviderContext() = default;
    ~CSccProviderContext();
    CSccProviderContext(const CSccProviderContext&) = delete;
    CSccProviderContext& operator=(const CSccProviderContext&) = delete;

    // The entry point as its call type; null when the library does not export it.
    template <typename Call>
    Call Entry(SccEntry entry) const {
        return reinterpret_cast<Call>(entries[entry]);
    }
    bool IsReentrant() const { return (capabilities & SCC_CAP_REENTRANT) != 0; }

    // Closes the open project and uninitialises the provider (each when exported).
    void End();

    void* library = nullptr;
    void* handle = nullptr;  // what SccInitialize stored
    HWND window = nullptr;
    std::string providerName;
    std::string auxPathLabel;
    LONG capabilities = 0;
    LONG checkoutCommentLength = 0;
    LONG commentLength = 0;
    BOOL projectOpen = FALSE;
    SccProviderRecord record{};
    void* entries[kSccEntryCount] = {};
};

// The installed providers in registry order (empty when none are listed).
std::vector<std::unique_ptr<SccProviderRecord>> DiscoverProviders();

// The providers an object has loaded. Owns what it holds.
class CSccProviderCache {
public:
    CSccProviderCache() = default;
    ~CSccProviderCache();
    CSccProviderCache(const CSccProviderCache&) = delete;
    CSccProviderCache& operator=(const CSccProviderCache&) = delete;

    // The first context whose record has this display name (case-sensitive), or null.
    CSccProviderContext* Find(const char* displayName) const;
    // Loads the record's library (an absolute path only) and appends a new context; null when
    // it cannot be loaded.
    CSccProviderContext* Load(const SccProviderRecord& record);
    // Removes the context without ending it; null when it is not held.
    std::unique_ptr<CSccProviderContext> TakeOut(CSccProviderContext* context);
    // Ends and frees the context; one that is not held is left alone.
    void Unload(CSccProviderContext* context);
    void UnloadAll();

private:
    std::list<std::unique_ptr<CSccProviderContext>> contexts_;
};

}  // namespace srcctl
