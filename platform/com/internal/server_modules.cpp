/*
 * Keeps a table from absolute path to loaded module, so that repeated requests for a path share
 * one dlopen handle. Loading and sweeping both take the table's lock, while callers hold modules
 * through shared pointers. A module is closed when its last holder lets go, which the sweep brings
 * about by dropping the table's own reference.
 */
#include "platform/com/internal/server_modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/com.h"

namespace corvane::com::internal {

namespace {

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::shared_ptr<ServerModule>>& Table() {
    // Allocated and not deleted, so no module is closed by static destruction at process exit.
    static auto* table = new std::map<std::string, std::shared_ptr<ServerModule>>();
    return *table;
}

}  // namespace

ServerModule::ServerModule(std::string path, void* handle)
    : path_(std::move(path)), handle_(handle) {}

ServerModule::~ServerModule() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* ServerModule::Symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::shared_ptr<ServerModule> LoadServerModule(const std::string& path, HRESULT* error) {
    if (error != nullptr) {
        *error = S_OK;
    }
    // A relative path would depend on the current folder and the library search path.
    if (path.empty() || path[0] != '/') {
        if (error != nullptr) {
            *error = CO_E_DLLNOTFOUND;
        }
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(TableLock());
    auto found = Table().find(path);
    if (found != Table().end()) {
        return found->second;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at a later call, and RTLD_LOCAL
    // keeps the same-named exports of different servers apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            *error = CO_E_DLLNOTFOUND;
        }
        return nullptr;
    }
    auto module = std::make_shared<ServerModule>(path, handle);
    Table().emplace(path, module);
    return module;
}

void FreeUnusedServerModules() {
    std::vector<std::shared_ptr<ServerModule>> unloading;
    {
        std::lock_guard<std::mutex> lock(TableLock());
        for (auto it = Table().begin(); it != Table().end();) {
            auto canUnload =
                reinterpret_cast<DllCanUnloadNowCall>(it->second->Symbol("DllCanUnloadNow"));
            // A count of 1 is the table's own reference, and it cannot grow meanwhile because new
            // holders get theirs under this lock.
            if (it->second.use_count() == 1 && canUnload != nullptr && canUnload() == S_OK) {
                unloading.push_back(std::move(it->second));
                it = Table().erase(it);
            } else {
                ++it;
            }
        }
    }
    // Unloaded outside the lock: a module's own destructors may call back into the runtime.
    unloading.clear();
}

size_t LoadedServerModuleCount() {
    std::lock_guard<std::mutex> lock(TableLock());
    return Table().size();
}

}  // namespace corvane::com::internal
