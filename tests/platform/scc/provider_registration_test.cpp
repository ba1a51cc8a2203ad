/*
 * Checks the folder provider's registration by its effect on the registry. Each test starts from a
 * hive loaded in SetUp and counts on finding no provider in it. The tests call the register and
 * unregister functions, then look at the stored values through Read, which uses the registry API
 * directly, and at the answer of IsAnyProviderInstalled. Write plants another provider's entries
 * where a test needs them beforehand.
 */
#include "platform/scc/provider_registration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"

namespace {

using corvane::scc::IsAnyProviderInstalled;
using corvane::scc::kFolderProviderKey;
using corvane::scc::RegisterFolderProvider;
using corvane::scc::UnregisterFolderProvider;

// Registry key names ignore case, so the key below is a subkey of this one despite the different
// spelling.
constexpr const char* kDefaultKey = "Software\\SourceCodeControlProvider";
constexpr const char* kInstalledKey = "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";

// The string value, or "<missing>".
std::string Read(const char* keyPath, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "<missing>";
    }
    // A value over 300 bytes, terminator included, fails the query and reads as "<missing>" too.
    char text[300] = {};
    DWORD size = sizeof(text);
    LONG result =
        RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::string(text) : "<missing>";
}

void Write(const char* keyPath, const char* valueName, const std::string& text) {
    HKEY key = nullptr;
    // ASSERT_EQ needs a function returning void; a failure leaves only Write, and the calling test
    // runs on, marked as failed.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key));
    // The size of REG_SZ data counts the terminating null, hence the + 1.
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

class ProviderRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, "")); }
};

TEST_F(ProviderRegistrationTest, WritesTheKeysAServerDiscoversProvidersFrom) {
    EXPECT_FALSE(IsAnyProviderInstalled());
    ASSERT_TRUE(RegisterFolderProvider("/opt/corvane/lib/scc_folder_provider.so"));
    EXPECT_TRUE(IsAnyProviderInstalled());
    EXPECT_EQ(kFolderProviderKey, Read(kDefaultKey, "ProviderRegKey"));
    EXPECT_EQ(kFolderProviderKey, Read(kInstalledKey, "Corvane Folder Provider"));
    EXPECT_EQ("/opt/corvane/lib/scc_folder_provider.so", Read(kFolderProviderKey, "SCCServerPath"));

    UnregisterFolderProvider();
    EXPECT_FALSE(IsAnyProviderInstalled());
    EXPECT_EQ("<missing>", Read(kDefaultKey, "ProviderRegKey"));
    EXPECT_EQ("<missing>", Read(kFolderProviderKey, "SCCServerPath"));
}

TEST_F(ProviderRegistrationTest, LeavesAnotherDefaultProviderInPlace) {
    Write(kDefaultKey, "ProviderRegKey", "SOFTWARE\\Other\\Provider");
    Write(kInstalledKey, "Other Provider", "SOFTWARE\\Other\\Provider");
    ASSERT_TRUE(RegisterFolderProvider("/lib/scc.so"));
    EXPECT_EQ("SOFTWARE\\Other\\Provider", Read(kDefaultKey, "ProviderRegKey"));

    // Unregistering may take away only what belongs to the folder provider, so the default that
    // names the other one has to survive.
    UnregisterFolderProvider();
    EXPECT_EQ("SOFTWARE\\Other\\Provider", Read(kDefaultKey, "ProviderRegKey"));
    EXPECT_EQ("<missing>", Read(kInstalledKey, "Corvane Folder Provider"));
    EXPECT_TRUE(IsAnyProviderInstalled());
}

TEST_F(ProviderRegistrationTest, RefusesPathsAServerCouldNotLoad) {
    // The last path has 1 + 259 = 260 characters. The size printed on failure (15, 0 or 260) tells
    // which path was accepted.
    for (const std::string& path :
         {std::string("relative/scc.so"), std::string(), "/" + std::string(259, 'x')}) {
        EXPECT_FALSE(RegisterFolderProvider(path)) << path.size();
    }
    // A refusal must come before anything is written, or a half-made registration would stay
    // behind.
    EXPECT_FALSE(IsAnyProviderInstalled());
    EXPECT_EQ("<missing>", Read(kDefaultKey, "ProviderRegKey"));
}

}  // namespace
