// The five exports of the srcctl server module; everything else stays inside it.

#include "platform/afx/ole_server.h"
#include "srcctl/scc_interfaces.h"
#include "srcctl/srcctl_module.h"

#define SRCCTL_EXPORT extern "C" __attribute__((visibility("default")))

SRCCTL_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return srcctl::ServerModule().GetClassObject(clsid, riid, object);
}

SRCCTL_EXPORT HRESULT DllCanUnloadNow() {
    return srcctl::ServerModule().CanUnloadNow();
}

SRCCTL_EXPORT HRESULT DllRegisterServer() {
    return srcctl::ServerModule().RegisterServer();
}

// Only the type library's removal decides the answer: a class that was not registered is no
// reason to fail.
SRCCTL_EXPORT HRESULT DllUnregisterServer() {
    srcctl::ServerModule().UnregisterClasses();
    return AfxOleUnregisterTypeLib(LIBID_SccManager) ? S_OK : E_FAIL;
}

SRCCTL_EXPORT HRESULT DllGetTypeLib(UINT index, ITypeLib** library) {
    if (library == nullptr) {
        return E_POINTER;
    }
    *library = nullptr;
    if (index != 1) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    return srcctl::BuildTypeLib(library);
}
