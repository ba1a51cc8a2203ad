/*
 * Gives the comlink tests a common start and a way to observe the server they talk to. The
 * process-wide environment attaches the module once, and ComlinkTest then loads the hives, lets
 * the server write its own registration and prepares COM on the thread before each test body. The
 * free functions add registry entries on top of that, turn wide text into std::string and report
 * how many server objects are alive.
 */
#pragma once
// comlink's tests: the module attached as the loaded plug-in has it, one GUI application for the
// process (the handler's icons are Qt pictures), and per test empty registry hives with the test
// server registered into them.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "built_paths.h"
#include "handlers/comlink/comlink_module.h"
#include "metaobj/items.h"
#include "platform/com/com.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "test_server_ids.h"

namespace comlink_test {

class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        corvane::test::GuiApp();
        comlink::AttachProcess();
    }
    void TearDown() override { comlink::DetachProcess(); }
};

// An inline variable is one object across all including sources, so the environment is registered
// once. GoogleTest takes ownership of the pointer.
inline ::testing::Environment* const kModuleEnvironment =
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

// RegSetValueA creates missing keys along the path, so a test can name a whole new branch in one
// call.
inline bool SetDefault(const std::string& key, const std::string& value) {
    return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
}

inline bool SetValue(HKEY root, const std::string& keyPath, const char* name, DWORD type,
                     const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyA(root, keyPath.c_str(), &key) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the terminating zero, as REG_SZ data expects.
    const LONG result =
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

inline std::string GuidString(const GUID& guid) {
    // Braced GUID text has 38 characters plus the terminator, so 40 is enough.
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return corvane::com::NarrowFromWide(text);
}

inline std::string Narrow(const CWideString& text) {
    return text.IsEmpty() ? std::string() : corvane::com::NarrowFromWide(text.GetString());
}

// An item's value as text; "<none>" for no item.
inline std::string ValueText(const MetaObj::CMetaObjectItem* item) {
    if (item == nullptr) {
        return "<none>";
    }
    CWideString text;
    item->GetValueText(text);
    return Narrow(text);
}

// The live objects of the test server; -1 when it is not loaded.
inline long ServerObjects() {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so counting
    // cannot load it. The handle still adds a reference, which dlclose gives back.
    void* server = dlopen(COMLINK_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
    if (server == nullptr) {
        return -1;
    }
    auto count = reinterpret_cast<ServerObjectCountExport>(dlsym(server, "ServerObjectCount"));
    const long objects = count != nullptr ? count() : -1;
    dlclose(server);
    return objects;
}

class ComlinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            ASSERT_TRUE(corvane::registry::LoadHive(root, ""));
        }
        void* server = dlopen(COMLINK_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(server, nullptr) << dlerror();
        auto registerServer =
            reinterpret_cast<DllRegisterServerCall>(dlsym(server, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        dlclose(server);
        comlink::EnsureThreadCom();
    }

    // ASSERT_TRUE returns from this helper only; the calling test goes on.
    static void SetDcom(const char* value) {
        ASSERT_TRUE(
            SetValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\OLE", "EnableDCOM", REG_SZ, value));
    }

    const std::string m_widgetKey = "CLSID\\" + GuidString(kWidgetClass);
    const std::string m_libraryKey = "TypeLib\\" + GuidString(kLibrary);
};

}  // namespace comlink_test
