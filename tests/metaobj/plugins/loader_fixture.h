#pragma once
// Test support for the loader and facade tests: points the registry's configuration directory at
// a fresh folder under CORVANE_HOME, writes handlers.ini there and reaches the state of the real
// plug-in modules.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "built_paths.h"
#include "metaobj/handler_loader.h"
#include "metaobj/security.h"
#include "platform/registry/registry.h"
#include "plugins/test_plugin.h"
#include "support/corvane_home.h"

namespace metaobj_test {

inline constexpr char kConfigKey[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration";

inline bool SetRegistryString(HKEY root, const char* keyPath, const char* name,
                              const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The HKLM configuration "Path" names the folder of handlers.ini.
inline bool SetConfigDirectory(const std::string& folder) {
    return SetRegistryString(HKEY_LOCAL_MACHINE, kConfigKey, "Path", folder);
}

inline void RemoveConfigDirectory() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Path");
        RegCloseKey(key);
    }
}

// The state of a plug-in module that is already loaded; null when it is not.
inline TestPluginState* LoadedPluginState(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    auto get = reinterpret_cast<GetTestPluginStateExport>(dlsym(library, "GetTestPluginState"));
    dlclose(library);  // the loader keeps its own reference
    return get != nullptr ? get() : nullptr;
}

inline bool IsModuleLoaded(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) {
        dlclose(library);
    }
    return library != nullptr;
}

// A handlers.ini listing the test plug-ins. GOOD and GOODNULL share one module; OLD reports a
// wrong interface version; BARE lacks most exports; NOENTRY lacks even the entry points.
inline std::string PluginHandlersIni() {
    return std::string(
        "[Handlers]\n"
        "GOOD=\nGOODNULL=\nOLD=\nBARE=\nNOENTRY=\n\n"
        "[GOOD]\n"
        "ServerPath=" METAOBJ_TEST_GOOD_PLUGIN
        "\n"
        "ShortName=Calculator Objects\n"
        "Color=blue\n\n"
        "[GOODNULL]\n"
        "ServerPath=" METAOBJ_TEST_GOOD_PLUGIN
        "\n\n"
        "[OLD]\n"
        "ServerPath=" METAOBJ_TEST_WRONG_VERSION_PLUGIN
        "\n\n"
        "[BARE]\n"
        "ServerPath=" METAOBJ_TEST_MISSING_EXPORTS_PLUGIN
        "\n\n"
        "[NOENTRY]\n"
        "ServerPath=" METAOBJ_TEST_NO_ENTRY_PLUGIN "\n");
}

// Every test starts with an empty built-in table, an empty environment block, no hooks and a
// configuration folder of its own (without handlers.ini until the test writes one).
class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        MetaObj::ResetStaticHandlerTable();
        MetaObj::SetJavaVMHost(nullptr);
        MetaObj::SetLoaderCursorHook(nullptr);
        MetaObj::SetObjectSecurityHook(nullptr);
        m_configDir = corvane::test::MakeTempDir("config");
        ASSERT_FALSE(m_configDir.empty());
        ASSERT_TRUE(SetConfigDirectory(m_configDir));
        MetaObj::CMetaObjectEnvironment empty;
        MetaObj::SetHandlerEnvironment(&empty);
    }

    void TearDown() override {
        MetaObj::SetJavaVMHost(nullptr);
        MetaObj::SetLoaderCursorHook(nullptr);
        MetaObj::SetObjectSecurityHook(nullptr);
        MetaObj::ResetStaticHandlerTable();
        MetaObj::CMetaObjectEnvironment empty;
        MetaObj::SetHandlerEnvironment(&empty);
    }

    void WriteHandlersIni(const std::string& text) {
        ASSERT_TRUE(corvane::test::WriteFile(m_configDir + "/handlers.ini", text));
    }

    std::string m_configDir;
};

}  // namespace metaobj_test
