/*
 * Drives in-process COM activation end to end: a test server module writes its registry entries
 * through its own export, and class lookup, object creation and module unloading are checked
 * against what the registry then holds. The Activation fixture loads an empty HKEY_CLASSES_ROOT
 * and initializes COM on the test's thread, so a test knows no class until it calls
 * RegisterServer, writes keys with SetText or loads another hive. Teardown uninitializes COM and
 * then frees unused modules. The ActivationThread tests work without the fixture, one of them on a
 * thread of its own because initialization is counted per thread.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "built_paths.h"
#include "platform/com/com.h"
#include "platform/com/internal/server_modules.h"
#include "platform/registry/registry.h"
#include "com_test_support.h"

namespace {

using corvane::com::NarrowFromWide;

// The class of tests/platform/com/servers/activation_server.cpp.
constexpr CLSID kServerClass = {
    0x6B1D3F0A, 0x2C4E, 0x4A57, {0x9E, 0x31, 0x7D, 0x5C, 0x8A, 0x0B, 0x1F, 0x42}};
// Spells the same class id as kServerClass, with the last eight bytes split two and six. The two
// must change together, since tests write keys under this text and activate by the constant.
const std::string kServerClassKey = "CLSID\\{6B1D3F0A-2C4E-4A57-9E31-7D5C8A0B1F42}";
// A class that only points elsewhere.
constexpr CLSID kOldClass = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const std::string kOldClassKey = "CLSID\\{11111111-2222-3333-4444-555555555555}";

using corvane::test::ModuleMapped;

// Loads the module directly, not through COM, and closes it again, so this call leaves no
// reference that would keep the module mapped. A missing module or export gives E_FAIL.
HRESULT CallServerExport(const char* path, const char* name) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // ASSERT_NE needs a void function, so the failure is recorded here and the early return below
    // keeps dlsym and dlclose off a null handle.
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) {
        return E_FAIL;
    }
    auto call = reinterpret_cast<DllRegisterServerCall>(dlsym(handle, name));
    const HRESULT result = call != nullptr ? call() : E_FAIL;
    dlclose(handle);
    return result;
}

// Reads a text value under HKEY_CLASSES_ROOT; a null valueName means the key's default value.
// Failures come back as bracketed words, so a mismatch shows whether the key or the value was
// absent.
std::string ReadDefault(const std::string& keyPath, const char* valueName = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "<no key>";
    }
    char data[512] = {};
    // Holding back one byte of the zeroed buffer keeps the text terminated even when the stored
    // data has no terminator of its own.
    DWORD size = sizeof data - 1;
    const LONG status =
        RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// Writes the key's default value, creating the key if needed; the size counts the terminating
// null. A failed ASSERT leaves only this helper, and the calling test goes on.
void SetText(const std::string& keyPath, const std::string& text, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, keyPath.c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Takes ownership of a string allocated by COM: it is copied first and then freed, so the caller's
// pointer is dead afterwards.
std::string TakeText(LPOLESTR text) {
    std::string narrow = NarrowFromWide(text);
    CoTaskMemFree(text);
    return narrow;
}

class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        // S_OK also shows that no earlier test left this thread initialized, because a repeated
        // call would give S_FALSE.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        CoFreeUnusedLibraries();
    }

    static void RegisterServer() {
        ASSERT_EQ(CallServerExport(ACTIVATION_SERVER, "DllRegisterServer"), S_OK);
    }
};

TEST_F(Activation, SelfRegisteredServerIsFoundByClassAndProgId) {
    RegisterServer();
    // The server has to record the very path it was loaded from, since activation later loads
    // whatever this value names.
    EXPECT_EQ(ReadDefault(kServerClassKey + "\\InprocServer32"), ACTIVATION_SERVER);
    EXPECT_EQ(ReadDefault(kServerClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");

    // The versioned and the plain name both lead to the class, while the way back from the class
    // gives the versioned one.
    for (const char16_t* progId : {u"Corvane.TestActivation.1", u"Corvane.TestActivation"}) {
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << NarrowFromWide(progId);
        EXPECT_EQ(clsid, kServerClass);
    }
    LPOLESTR text = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kServerClass, &text), S_OK);
    EXPECT_EQ(TakeText(text), "Corvane.TestActivation.1");
    for (DWORD form : {USERCLASSTYPE_FULL, USERCLASSTYPE_SHORT, USERCLASSTYPE_APPNAME}) {
        ASSERT_EQ(OleRegGetUserType(kServerClass, form, &text), S_OK);
        EXPECT_EQ(TakeText(text), "Corvane Test Activation");
    }

    EXPECT_EQ(CallServerExport(ACTIVATION_SERVER, "DllUnregisterServer"), S_OK);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Corvane.TestActivation.1", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Corvane.TestActivation", &clsid), CO_E_CLASSSTRING);
    // The last string in text was already freed by TakeText, so only the result codes are looked
    // at here.
    EXPECT_EQ(ProgIDFromCLSID(kServerClass, &text), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(OleRegGetUserType(kServerClass, USERCLASSTYPE_FULL, &text), REGDB_E_CLASSNOTREG);
    // Searching the whole dump finds leftovers in keys that the lookups above would not touch.
    const std::string left = corvane::registry::DumpHive(HKEY_CLASSES_ROOT);
    EXPECT_EQ(left.find("TestActivation"), std::string::npos) << left;
    EXPECT_EQ(left.find("6B1D3F0A"), std::string::npos) << left;
}

TEST_F(Activation, CreatedObjectAnswersItsInterfacesOnly) {
    RegisterServer();
    CLSID clsid;
    // CLSIDFromString is given a ProgID here instead of the braced form, and must resolve it
    // through the registry.
    ASSERT_EQ(CLSIDFromString(u"Corvane.TestActivation", &clsid), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    ASSERT_NE(unknown, nullptr);

    IDispatch* dispatch = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // Starts at 7 so that the 0 expected below must have been written by the call.
    UINT count = 7;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Starts non-null to prove that a refused interface clears the output pointer.
    void* other = &count;
    EXPECT_EQ(unknown->QueryInterface(IID_ITypeInfo, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Creation gave one reference and the IDispatch query a second; the refused query added none.
    // The releases therefore return 1 and then 0.
    EXPECT_EQ(dispatch->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST_F(Activation, ModuleStaysWhileAnObjectOrALockLives) {
    RegisterServer();
    CoFreeUnusedLibraries();
    // Counts are compared with this baseline, and the module must be unmapped first, or the later
    // checks could not tell that activation mapped it.
    const size_t before = corvane::com::internal::LoadedServerModuleCount();
    ASSERT_FALSE(ModuleMapped(ACTIVATION_SERVER));

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvane::com::internal::LoadedServerModuleCount(), before + 1);
    EXPECT_TRUE(ModuleMapped(ACTIVATION_SERVER));

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kServerClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    object->Release();
    // The object is gone by now, so the server lock alone has to keep the module loaded through
    // this call.
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvane::com::internal::LoadedServerModuleCount(), before + 1);
    EXPECT_TRUE(ModuleMapped(ACTIVATION_SERVER));

    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(corvane::com::internal::LoadedServerModuleCount(), before);
    EXPECT_FALSE(ModuleMapped(ACTIVATION_SERVER));
}

TEST_F(Activation, FailuresOfRegistrationAndContext) {
    struct Case {
        const char* name;
        const char* hive;  // besides the server's class key
        DWORD context;
        bool serverInfo;
        HRESULT expected;
    };
    // Left open inside the quoted value: each hive below appends its path, the closing quote and a
    // newline.
    const std::string inproc = "[" + kServerClassKey + "\\InprocServer32]\n@=sz:\"";
    const std::string server = inproc + ACTIVATION_SERVER + "\"\n";
    const std::string missing = inproc + "/nonexistent/activation_server.so\"\n";
    const std::string relative = inproc + "activation_server.so\"\n";
    const std::string bare = inproc + ACTIVATION_SERVER_BARE + "\"\n";
    const std::string local = "[" + kServerClassKey + "\\LocalServer32]\n@=sz:\"/bin/true\"\n";
    const std::string empty = "[" + kServerClassKey + "]\n";
    // The codes tell how far activation got: no server entry at all, a path that is relative or
    // cannot be loaded, a module lacking the entry point, or a class that exists but not for this
    // kind of request. The last row uses the same hive text with success expected, so the failures
    // cannot come from the way the hives are written.
    const Case cases[] = {
        {"not registered", "", CLSCTX_ALL, false, REGDB_E_CLASSNOTREG},
        {"class key without a server", empty.c_str(), CLSCTX_ALL, false, REGDB_E_CLASSNOTREG},
        {"missing module", missing.c_str(), CLSCTX_ALL, false, CO_E_DLLNOTFOUND},
        {"relative path", relative.c_str(), CLSCTX_ALL, false, CO_E_DLLNOTFOUND},
        {"no DllGetClassObject", bare.c_str(), CLSCTX_ALL, false, CO_E_ERRORINDLL},
        {"executable server only", local.c_str(), CLSCTX_ALL, false, CLASS_E_CLASSNOTAVAILABLE},
        {"no in-process context", server.c_str(), CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER,
         false, CLASS_E_CLASSNOTAVAILABLE},
        {"server information", server.c_str(), CLSCTX_ALL, true, CLASS_E_CLASSNOTAVAILABLE},
        {"control: registered", server.c_str(), CLSCTX_INPROC_SERVER, false, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each load replaces the previous hive. Otherwise the executable-only row would still find
        // the InprocServer32 value of the row before it.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, c.hive));
        COSERVERINFO info = {0, nullptr, nullptr, 0};
        // Preset to a non-null address so that the failing rows can show the output being cleared.
        void* factory = &info;
        EXPECT_EQ(CoGetClassObject(kServerClass, c.context, c.serverInfo ? &info : nullptr,
                                   IID_IClassFactory, &factory),
                  c.expected);
        if (SUCCEEDED(c.expected)) {
            static_cast<IUnknown*>(factory)->Release();
        } else {
            EXPECT_EQ(factory, nullptr);
        }
        void* object = &info;
        // CoCreateInstance has no server information parameter, so the row that fails above only
        // because of it succeeds here.
        EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, c.context, IID_IUnknown, &object),
                  c.serverInfo ? S_OK : c.expected);
        if (object != nullptr) {
            static_cast<IUnknown*>(object)->Release();
        }
    }
}

TEST_F(Activation, TreatAsLeadsToTheRegisteredClass) {
    RegisterServer();
    // The old class's own module is missing: only its TreatAs key can make this work.
    SetText(kOldClassKey + "\\InprocServer32", "/nonexistent/old_server.so");
    SetText(kOldClassKey + "\\TreatAs", "{6B1D3F0A-2C4E-4A57-9E31-7D5C8A0B1F42}");
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kOldClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();

    // A TreatAs naming an unregistered class is passed over.
    SetText(kOldClassKey + "\\TreatAs", "{99999999-2222-3333-4444-555555555555}");
    // With TreatAs passed over, the old class's own InprocServer32 is used, and its missing module
    // gives CO_E_DLLNOTFOUND. REGDB_E_CLASSNOTREG would mean the unregistered target had been
    // followed.
    EXPECT_EQ(CoCreateInstance(kOldClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
}

TEST_F(Activation, ExpandableServerPathUsesTheEnvironment) {
    const std::string path = ACTIVATION_SERVER;
    const size_t slash = path.rfind('/');
    // Splits the path at its last slash, which stays with the file name: "/a/b/server.so" puts
    // "/a/b" in the variable and stores "%CORVANE_ACTIVATION_DIR%/server.so". REG_EXPAND_SZ marks
    // the value for expansion.
    setenv("CORVANE_ACTIVATION_DIR", path.substr(0, slash).c_str(), 1);
    SetText(kServerClassKey + "\\InprocServer32", "%CORVANE_ACTIVATION_DIR%" + path.substr(slash),
            REG_EXPAND_SZ);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();
    unsetenv("CORVANE_ACTIVATION_DIR");
}

TEST_F(Activation, CurVerLeadsToTheCurrentVersion) {
    RegisterServer();
    // This name gets no CLSID subkey, so the class can only be found by going on to the name in
    // CurVer.
    SetText("Corvane.OnlyCurVer\\CurVer", "Corvane.TestActivation.1");
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"Corvane.OnlyCurVer", &clsid), S_OK);
    EXPECT_EQ(clsid, kServerClass);
    // A '\' must not reach another key's CLSID subkey.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\{6B1D3F0A-2C4E-4A57-9E31-7D5C8A0B1F42}\\..", &clsid),
              CO_E_CLASSSTRING);
}

TEST(ActivationThread, InitializationIsCountedPerThreadAndMode) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
    // A new thread starts with no initialization of its own, whatever the test's main thread has
    // done.
    std::thread([] {
        void* object = nullptr;
        EXPECT_EQ(CoGetClassObject(kServerClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
                  CO_E_NOTINITIALIZED);

        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        // The hive is empty, so REGDB_E_CLASSNOTREG is the sign that the call got past the
        // initialization check.
        EXPECT_EQ(CoGetClassObject(kServerClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &object),
                  REGDB_E_CLASSNOTREG);
        // Two calls counted, S_OK and S_FALSE, while the refused mode change did not. This brings
        // the count from 2 to 1, so COM still answers; the next one reaches 0.
        CoUninitialize();
        EXPECT_EQ(CoGetClassObject(kServerClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &object),
                  REGDB_E_CLASSNOTREG);
        CoUninitialize();
        EXPECT_EQ(CoGetClassObject(kServerClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &object),
                  CO_E_NOTINITIALIZED);

        // Once the count is back to zero the thread may choose again.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // CoInitialize chose the apartment mode, so asking for it again is a repeat, not a change.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(ActivationThread, NoMonikersAndNoRunningObjects) {
    // Its own address serves as a non-null start value, to show that the failing call clears it.
    IUnknown* object = reinterpret_cast<IUnknown*>(&object);
    EXPECT_EQ(GetActiveObject(kServerClass, nullptr, &object), MK_E_UNAVAILABLE);
    EXPECT_EQ(object, nullptr);
    struct Case {
        const char16_t* name;
        HRESULT expected;
    };
    // A null or empty name is a syntax error; other names, even a ProgID, are accepted as names
    // but lead to no object.
    for (const Case& c : {Case{nullptr, MK_E_SYNTAX}, Case{u"", MK_E_SYNTAX},
                          Case{u"Corvane.TestActivation", MK_E_UNAVAILABLE},
                          Case{u"file:///tmp/x", MK_E_UNAVAILABLE}}) {
        void* got = &object;
        EXPECT_EQ(CoGetObject(c.name, nullptr, IID_IUnknown, &got), c.expected);
        EXPECT_EQ(got, nullptr);
    }
}

}  // namespace
