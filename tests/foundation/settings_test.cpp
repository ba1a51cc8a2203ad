/*
 * Checks that a setting is looked up in the user's registry hive first, then in the machine's, and
 * last in the default given by the caller. The single test builds up one value step by step, so
 * the later checks depend on what was stored before them.
 */
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"

namespace {

void Store(HKEY root, const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(root, kSecretSettingsKey, &key), ERROR_SUCCESS);
    // The byte count is passed as given, so a terminating NUL is stored only if the string itself
    // holds one.
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(SecretSettings, UserThenMachineThenBuiltIn) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
    EXPECT_STREQ(kSecretSettingsKey,
                 "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Keys");
    EXPECT_EQ(GetSecretSetting("Phrase", "built-in"), "built-in");

    // The explicit length 8 counts seven letters and the NUL; without it the string would end
    // before the NUL. The look-up below spells the name in lower case and still finds it.
    Store(HKEY_LOCAL_MACHINE, "Phrase", REG_SZ, std::string("machine\0", 8));
    EXPECT_EQ(GetSecretSetting("phrase", "built-in"), "machine");
    Store(HKEY_CURRENT_USER, "Phrase", REG_SZ, std::string("user\0", 5));
    EXPECT_EQ(GetSecretSetting("Phrase", "built-in"), "user");

    // Unusable values fall through to the next source.
    struct {
        DWORD type;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {REG_SZ, std::string("\0", 1), "machine"},   // empty
        {REG_BINARY, "binary", "machine"},           // not a string
        {REG_SZ, "no terminator", "no terminator"},  // stored without its NUL
        {REG_SZ, std::string("a\0b\0", 4), "a"},     // ends at the first NUL
        {REG_SZ, std::string("\xE9\x01 bytes\0", 9), "\xE9\x01 bytes"},
    };
    for (const auto& c : cases) {
        // Overwrites the same user value each time while the machine value stays, so an unusable
        // one shows up as the machine text and not as the built-in.
        Store(HKEY_CURRENT_USER, "Phrase", c.type, c.bytes);
        EXPECT_EQ(GetSecretSetting("Phrase", "built-in"), c.expected);
    }
    EXPECT_EQ(GetSecretSetting("Other", "iv-12345"), "iv-12345");
    EXPECT_EQ(GetSecretSetting(nullptr, "x"), "x");
}

}  // namespace
