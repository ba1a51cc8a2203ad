/*
 * Binds the process to the Oracle client library at run time and keeps the resolved entry points
 * in one shared table. LoadOracleClient opens a library, fills the table through
 * ResolveOracleEntryPoints and only then publishes the handle in gModule, which tells the other
 * functions that the table can be used. Loading and unloading run under gLoadLock, while readers
 * take no lock and rely on that order. WaitOracleCall and IsOracleError serve the loop that
 * repeats a call still executing.
 */
#include "data/oracle_client.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "engine/query_thread.h"
#include "foundation/settings.h"

namespace {

std::mutex gLoadLock;
// Set (release) only after the table is complete, so a reader that sees it sees the table.
std::atomic<void*> gModule{nullptr};
// The library while its entry points are resolved, before it is published.
void* gLoading = nullptr;
OracleEntryPoints gEntryPoints;

void* OpenLibrary(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    // RTLD_NOW makes a library with unresolved references fail here instead of in a later call;
    // RTLD_LOCAL keeps its symbols from resolving references in libraries loaded afterwards.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Pointer>
bool Resolve(void* module, const char* name, Pointer* slot) {
    void* address = dlsym(module, name);
    if (address == nullptr) {
        return false;
    }
    *slot = reinterpret_cast<Pointer>(address);
    return true;
}

}  // namespace

bool ResolveOracleEntryPoints() {
    // During a load gModule is still null, so the handle comes from gLoading.
    void* module = gLoading != nullptr ? gLoading : gModule.load();
    if (module == nullptr) {
        return false;
    }
    const char* const* name = kOracleEntryPointNames;
    OracleEntryPoints& e = gEntryPoints;
    return Resolve(module, name[0], &e.olog) && Resolve(module, name[1], &e.ologof) &&
           Resolve(module, name[2], &e.obreak) && Resolve(module, name[3], &e.oopen) &&
           Resolve(module, name[4], &e.oclose) && Resolve(module, name[5], &e.oparse) &&
           Resolve(module, name[6], &e.oexec) && Resolve(module, name[7], &e.odescr) &&
           Resolve(module, name[8], &e.odefin) && Resolve(module, name[9], &e.ocom) &&
           Resolve(module, name[10], &e.orol) && Resolve(module, name[11], &e.oerhms) &&
           Resolve(module, name[12], &e.ofetch) && Resolve(module, name[13], &e.obndrv) &&
           Resolve(module, name[14], &e.oexfet) && Resolve(module, name[15], &e.onbset) &&
           Resolve(module, name[16], &e.onbclr) && Resolve(module, name[17], &e.opinit);
}

bool LoadOracleClient() {
    if (gModule.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    std::lock_guard<std::mutex> lock(gLoadLock);
    // Another thread may have finished the load while this one waited for the lock.
    if (gModule.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    void* module = OpenLibrary(GetConfigurationSetting(
        kOracleSettingsSection, kOracleLibrarySetting, kOracleDefaultLibrary));
    // Only a failed open leads to the fallback name; a first library that opens but lacks an entry
    // point ends the load with false.
    if (module == nullptr) {
        module = OpenLibrary(GetConfigurationSetting(
            kOracleSettingsSection, kOracleFallbackLibrarySetting, kOracleDefaultFallbackLibrary));
    }
    if (module == nullptr) {
        return false;
    }
    gLoading = module;
    const bool resolved = ResolveOracleEntryPoints();
    gLoading = nullptr;
    if (!resolved) {
        // Entries resolved before the missing name point into the library about to be closed, so
        // they are cleared first.
        gEntryPoints = OracleEntryPoints();
        dlclose(module);
        return false;
    }
    gModule.store(module, std::memory_order_release);
    return true;
}

void UnloadOracleClient() {
    std::lock_guard<std::mutex> lock(gLoadLock);
    // The handle is withdrawn before the table is cleared, so IsOracleClientLoaded answers false
    // from here on.
    void* module = gModule.exchange(nullptr);
    if (module == nullptr) {
        return;
    }
    gEntryPoints = OracleEntryPoints();
    dlclose(module);
}

bool IsOracleClientLoaded() {
    return gModule.load(std::memory_order_acquire) != nullptr;
}

const OracleEntryPoints& GetOracleEntryPoints() {
    return gEntryPoints;
}

void WaitOracleCall(TQueryThread* request, OracleLogonArea* logon) {
    if (request == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    try {
        request->OnWait(0);
    } catch (...) {
        if (logon != nullptr && IsOracleClientLoaded()) {
            gEntryPoints.obreak(logon);
        }
        throw;
    }
}

bool IsOracleError(int code) {
    return code != kOracleOk && code != kOracleNoData && code != kOracleStillExecuting;
}
