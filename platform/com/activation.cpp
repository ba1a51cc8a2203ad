/*
 * Answers COM activation requests from class registrations and in-process server modules.
 * CoCreateInstance gets a class factory through CoGetClassObject, which follows a TreatAs
 * redirect, checks the class's registry keys, loads the module and calls its DllGetClassObject. A
 * per-thread count kept by CoInitializeEx and CoUninitialize gates this path, so a thread must
 * initialize before it activates anything. Monikers and running objects are not supported, and
 * those calls just report failure.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/internal/classes_keys.h"
#include "platform/com/internal/server_modules.h"
#include "platform/registry/registry.h"

namespace {

using corvane::com::internal::ClassKeyExists;
using corvane::com::internal::ClassKeyPath;
using corvane::com::internal::ReadClassesText;

struct ThreadState {
    // Successful initializations not yet balanced by CoUninitialize; never drops below zero.
    int initCount = 0;
    bool apartment = false;  // the mode of the first CoInitialize(Ex) that is still counted
};

thread_local ThreadState threadState;

// The class that stands in for `clsid`: its "TreatAs" class when that one is registered. One
// level only, so a loop of TreatAs keys cannot hang activation.
CLSID EmulatingClass(REFCLSID clsid) {
    std::string text;
    CLSID other;
    // The redirect needs a readable TreatAs value, a parsable class id and an existing key for
    // that class; if one is lacking, the original class is served.
    if (ReadClassesText(ClassKeyPath(clsid) + "\\TreatAs", nullptr, &text) &&
        SUCCEEDED(IIDFromString(corvane::com::WideFromNarrow(text.c_str()).c_str(), &other)) &&
        ClassKeyExists(ClassKeyPath(other))) {
        return other;
    }
    return clsid;
}

// Whether the class is served only out of process, which this runtime cannot start.
bool HasOutOfProcessServer(const std::string& classKey) {
    std::string appId;
    return ClassKeyExists(classKey + "\\LocalServer32") ||
           ClassKeyExists(classKey + "\\LocalServer") || ReadClassesText(classKey, "AppID", &appId);
}

}  // namespace

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

// Nested calls must keep the mode. After an apartment call, a second one returns S_FALSE with the
// count at 2, while a multithreaded one gets RPC_E_CHANGED_MODE and leaves the count alone, so it
// must not be paired with CoUninitialize.
HRESULT CoInitializeEx(void* /*reserved*/, DWORD mode) {
    const bool apartment = (mode & COINIT_APARTMENTTHREADED) != 0;
    if (threadState.initCount > 0 && threadState.apartment != apartment) {
        return RPC_E_CHANGED_MODE;
    }
    threadState.apartment = apartment;
    return ++threadState.initCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (threadState.initCount > 0) {
        --threadState.initCount;
    }
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid,
                         void** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (threadState.initCount == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (server != nullptr) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    if (clsid == CLSID_StdComponentCategoriesMgr) {
        // Served by the runtime itself, with or without a registration.
        if ((context & CLSCTX_INPROC_SERVER) == 0) {
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        return corvane::com::internal::CategoriesClassObject(riid, object);
    }
    const CLSID served = EmulatingClass(clsid);
    const std::string classKey = ClassKeyPath(served);
    // Registration is tested before the context, so an unregistered class reports
    // REGDB_E_CLASSNOTREG even when the caller did not ask for an in-process server.
    if (!ClassKeyExists(classKey)) {
        return REGDB_E_CLASSNOTREG;
    }
    if ((context & CLSCTX_INPROC_SERVER) == 0) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    std::string path;
    if (!ClassKeyExists(classKey + "\\InprocServer32")) {
        // Tells a class that is registered but can't be started here from one with no server at
        // all.
        return HasOutOfProcessServer(classKey) ? CLASS_E_CLASSNOTAVAILABLE : REGDB_E_CLASSNOTREG;
    }
    ReadClassesText(classKey + "\\InprocServer32", nullptr, &path);
    HRESULT result = S_OK;
    const auto module = corvane::com::internal::LoadServerModule(path, &result);
    if (module == nullptr) {
        return result;
    }
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectCall>(module->Symbol("DllGetClassObject"));
    if (getClassObject == nullptr) {
        return CO_E_ERRORINDLL;
    }
    // The module is asked for the substitute class, not the requested one, since its registration
    // led to this module.
    return getClassObject(served, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT result = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        return result;
    }
    result = factory->CreateInstance(outer, riid, object);
    // The factory reference is dropped whether or not creation succeeded; the new object holds its
    // own.
    factory->Release();
    return result;
}

void CoFreeUnusedLibraries() {
    corvane::com::internal::FreeUnusedServerModules();
}

// No name is ever bound: a null or empty one is a syntax error, others are unavailable.
HRESULT CoGetObject(LPCWSTR name, BIND_OPTS* /*options*/, REFIID /*riid*/, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    return (name == nullptr || name[0] == 0) ? MK_E_SYNTAX : MK_E_UNAVAILABLE;
}

HRESULT GetActiveObject(REFCLSID /*clsid*/, void* /*reserved*/, IUnknown** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return MK_E_UNAVAILABLE;
}
