// An in-process server with one class, "Corvane.TestActivation.1", whose objects answer
// IUnknown and IDispatch. It counts its live objects and LockServer calls so that
// DllCanUnloadNow tells the truth. Built a second time with ACTIVATION_SERVER_NO_CLASS_OBJECT,
// which leaves out DllGetClassObject.

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "platform/com/com.h"
#include "platform/registry/registry.h"

// C linkage keeps the plain name and default visibility keeps the symbol exported, so that a
// loader can find the function by name.
#define SERVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr CLSID kClassId = {
    0x6B1D3F0A, 0x2C4E, 0x4A57, {0x9E, 0x31, 0x7D, 0x5C, 0x8A, 0x0B, 0x1F, 0x42}};
// The same identifier as kClassId in text form. Both must change together, or the registered class
// would not be the one that DllGetClassObject accepts.
constexpr const char* kClassText = "{6B1D3F0A-2C4E-4A57-9E31-7D5C8A0B1F42}";
constexpr const char* kProgId = "Corvane.TestActivation.1";
constexpr const char* kIndependentProgId = "Corvane.TestActivation";
constexpr const char* kUserType = "Corvane Test Activation";

// Both counters must be zero before DllCanUnloadNow agrees to unloading. They are atomic because
// objects may be made and released on different threads.
std::atomic<int> liveObjects{0};
std::atomic<int> serverLocks{0};

// Lives on the heap and deletes itself with its last reference. The constructor and destructor
// keep liveObjects in step, so creation needs no separate bookkeeping.
class TestObject final : public IDispatch {
public:
    TestObject() { ++liveObjects; }
    ~TestObject() { --liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid != IID_IUnknown && riid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The new count is kept in a local variable because the member is gone once the object has
        // been deleted.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Reports no type information, in keeping with GetTypeInfo, which returns E_NOTIMPL.
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at 1 for the creator, who has to release that reference.
    std::atomic<ULONG> references_{1};
};

// One factory for the module's lifetime: its references do not keep the module, LockServer does.
class TestFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        // No AddRef is needed: the factory is a static object and its counts are constants.
        return S_OK;
    }
    // The fixed results 2 and 1 never reach zero, so a caller does not take the factory for
    // destroyed.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // The object starts with one reference and QueryInterface adds the caller's. Releasing the
        // first leaves the caller as sole owner; if the interface was refused, that same release
        // deletes the object.
        auto* made = new TestObject();
        const HRESULT result = made->QueryInterface(riid, object);
        made->Release();
        return result;
    }
    HRESULT LockServer(BOOL lock) override {
        // A call with FALSE takes back one call with TRUE, so the calls must be paired for the
        // count to return to zero.
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }
};

TestFactory factory;

// Creates the key if needed and writes one string value below HKEY_CLASSES_ROOT. A null valueName
// stands for the key's default value.
bool SetText(const std::string& keyPath, const char* valueName, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    // The size includes the terminating null, as REG_SZ data requires: "1.0" is written as four
    // bytes.
    const LONG status =
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool CreateKey(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Asks the dynamic loader which file contains this very function, so the path is that of the
// module and not of the program that loaded it. The result is empty if the loader cannot tell.
std::string OwnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

}  // namespace

#ifndef ACTIVATION_SERVER_NO_CLASS_OBJECT
SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (clsid != kClassId) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    // The factory answers for the interface, so an unsupported riid gives E_NOINTERFACE, while an
    // unknown class has already been refused above.
    return factory.QueryInterface(riid, object);
}
#endif

SERVER_EXPORT HRESULT DllCanUnloadNow() {
    return liveObjects == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

SERVER_EXPORT HRESULT DllRegisterServer() {
    const std::string path = OwnPath();
    const std::string classKey = std::string("CLSID\\") + kClassText;
    // The chain stops at the first write that fails and reports E_FAIL. An empty path stops it
    // before anything is written, so no class is registered without a server file.
    const bool written =
        !path.empty() && SetText(kProgId, nullptr, kUserType) &&
        SetText(std::string(kProgId) + "\\CLSID", nullptr, kClassText) &&
        SetText(kIndependentProgId, nullptr, kUserType) &&
        SetText(std::string(kIndependentProgId) + "\\CLSID", nullptr, kClassText) &&
        SetText(std::string(kIndependentProgId) + "\\CurVer", nullptr, kProgId) &&
        SetText(classKey, nullptr, kUserType) && SetText(classKey + "\\ProgID", nullptr, kProgId) &&
        SetText(classKey + "\\VersionIndependentProgID", nullptr, kIndependentProgId) &&
        SetText(classKey + "\\Version", nullptr, "1.0") && CreateKey(classKey + "\\Programmable") &&
        SetText(classKey + "\\InprocServer32", nullptr, path) &&
        SetText(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
    return written ? S_OK : E_FAIL;
}

// Names the three top keys that DllRegisterServer writes under, so a new top key there needs a
// line here too. The results are not examined, so the call also returns S_OK when the keys are
// already gone.
SERVER_EXPORT HRESULT DllUnregisterServer() {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kProgId);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kIndependentProgId);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClassText).c_str());
    return S_OK;
}
