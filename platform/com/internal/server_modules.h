#pragma once
// The in-process server modules the runtime has loaded: one record per path, shared by the
// activation calls and the type-library calls. A module is unloaded when CoFreeUnusedLibraries
// finds that its DllCanUnloadNow answers S_OK and that no one else holds its record — type
// libraries a module served hold it, so it stays while their type information is alive.
//
// Thread-safe: the table takes one lock.

#include <memory>
#include <string>

#include "platform/com/com_types.h"

namespace corvane::com::internal {

class ServerModule {
public:
    ServerModule(std::string path, void* handle);
    ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    const std::string& Path() const { return path_; }
    // An export of the module, or null.
    void* Symbol(const char* name) const;

private:
    std::string path_;
    void* handle_;
};

// The loaded module of the path, loaded on first use and kept in the table. Null, with *error
// CO_E_DLLNOTFOUND, when the path is not absolute or the module does not load.
std::shared_ptr<ServerModule> LoadServerModule(const std::string& path, HRESULT* error);

// Drops from the table the modules that answer S_OK to DllCanUnloadNow and that only the table
// holds; a module without that export stays.
void FreeUnusedServerModules();

// How many modules the table holds (for tests).
size_t LoadedServerModuleCount();

}  // namespace corvane::com::internal
