/*
 * Checks that a password enciphered for storage reads back unchanged, and pins the stored form: an
 * 8-byte vector followed by Blowfish CBC blocks. Stored and Read wrap the two calls that change a
 * CString in place, and share one default key, so the cases can work on plain strings. Some cases
 * build the stored form by hand or through the openssl command, which checks both directions
 * against something other than the code under test.
 */
#include "studio/shell/core/password_scrambler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <ctime>
#include <string>

#include "foundation/encipher.h"
#include "foundation/md5.h"
#include "foundation/settings.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

constexpr const char* kKey = "Test7A3B0C1D_2E3F_4A5B_6C7D_8E9F0A1B2C3D";

// The unsigned loop variable keeps bytes from 0x80 up from turning into negative indexes; 0xE9
// gives "e9".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Returns the 16 raw digest bytes. The length is passed to the string because a digest may contain
// zeros.
std::string Md5(const std::string& bytes) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes.data(), bytes.size());
    MD5Final(&context);
    return std::string(reinterpret_cast<const char*>(context.digest), 16);
}

std::string Stored(const std::string& password, const char* key = kKey) {
    CString text{std::string_view(password)};
    EncipherStoredPassword(text, key);
    return text.Str();
}

std::string Read(const std::string& stored, const char* key = kKey) {
    CString text{std::string_view(stored)};
    DecipherStoredPassword(text, key);
    return text.Str();
}

TEST(StoredPassword, RoundTripsAtTheStoredLength) {
    // The stored length is 8 for the vector plus the text filled up to a multiple of 8, where an
    // empty text still takes one block. Nine characters fill 16 bytes and store as 24; seventeen
    // fill 24 and store as 32.
    const struct {
        std::string password;
        size_t storedLength;
    } cases[] = {
        {"", 16},
        {"12345678", 16},
        {"123456789", 24},
        {std::string("a\0b\xE9\xFF\x80", 6), 16},
        {std::string(17, '\x7F'), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.password));
        std::string stored = Stored(c.password);
        EXPECT_EQ(stored.size(), c.storedLength);
        EXPECT_EQ(Read(stored), c.password);
    }
}

TEST(StoredPassword, ShortStoredValuesStayAsTheyAre) {
    // None of these has room for a vector and one block. The 8-byte value starts with a line feed,
    // so cutting it as if it were deciphered text would leave nothing.
    for (const std::string& stored : {std::string(), std::string("abc"), std::string("\n\0\n\0xyzw", 8)})
        EXPECT_EQ(Read(stored), stored);
}

TEST(StoredPassword, EqualPasswordsGiveUnrelatedForms) {
    // Two stores in the same second must differ, and the vector must not carry the digest.
    std::string padded = "samepass";
    std::string first = Stored(padded);
    std::string second = Stored(padded);
    EXPECT_NE(first.substr(0, 8), second.substr(0, 8));
    // The older vector changes just the first four digest bytes, so bytes 4 to 7 are where a
    // digest would show. The password is exactly 8 characters, which makes its own digest equal to
    // that of the padded text.
    EXPECT_NE(first.substr(4, 4), Md5(padded).substr(4, 4));
    EXPECT_NE(second.substr(4, 4), Md5(padded).substr(4, 4));
    EXPECT_EQ(Read(first), padded);
    EXPECT_EQ(Read(second), padded);
}

TEST(StoredPassword, FormsWithTheOlderVectorStillRead) {
    // The digest of the padded text with the time mixed into its first four bytes.
    std::string padded = "secret\n\n";
    std::string iv = Md5(padded).substr(0, 8);
    // The time goes in low byte first: 0x11223344 puts 0x44 into iv[0] and 0x11 into iv[3]. Read
    // takes the vector from the stored form, so it needs no matching clock.
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (int i = 0; i < 4; ++i)
        iv[i] = static_cast<char>(iv[i] ^ ((now >> (8 * i)) & 0xFF));
    std::string body = padded;
    ASSERT_TRUE(EncipherBuffer(reinterpret_cast<BYTE*>(body.data()), body.size(),
                               reinterpret_cast<const BYTE*>(iv.data()), kKey, FALSE));
    EXPECT_EQ(Read(iv + body), "secret");
}

TEST(StoredPassword, LineFeedCutsAndOtherKeysGiveOtherBytes) {
    // Line feeds are the padding and the reader cuts at the first one, so a password with its own
    // line feed loses everything from there on.
    EXPECT_EQ(Read(Stored("ab\ncd")), "ab");
    std::string stored = Stored("password");
    EXPECT_NE(Read(stored, "another key"), "password");
    // A damaged form with a partial block still reads without harm.
    EXPECT_EQ(Read(stored + "xyz"), "password");
}

TEST(StoredPassword, BuiltInKeysHaveTheirFormAndSettingsReplaceThem) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
    // Both hives are loaded anew beforehand because a setting found there takes the place of a
    // built-in key.
    std::string site = GetRegistryPasswordKey();
    std::string project = GetProjectPasswordKey();
    ASSERT_EQ(site.size(), 40u);
    ASSERT_EQ(project.size(), 40u);
    EXPECT_EQ(project.substr(0, 2), "__");
    EXPECT_EQ(project.substr(38), "__");
    // The site key has its underscores at 12, 17, 22 and 27; the project key has them two places
    // earlier, at 10, 15, 20 and 25.
    for (size_t at : {12u, 17u, 22u, 27u}) {
        EXPECT_EQ(site[at], '_');
        EXPECT_EQ(project[at - 2], '_');
    }
    EXPECT_NE(site, project);
    EXPECT_NE(Read(Stored("pw", site.c_str()), project.c_str()), "pw");

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSecretSettingsKey, &key), ERROR_SUCCESS);
    const char other[] = "MachineRegistryKeyText";
    ASSERT_EQ(RegSetValueExA(key, kRegistryPasswordKeySetting, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(other), sizeof(other)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(GetRegistryPasswordKey(), other);
    EXPECT_EQ(GetProjectPasswordKey(), project);
    // Loading the hive again keeps the replaced key from reaching tests that run later in this
    // process.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
}

// Runs a shell command; its exit status.
int RunCommand(const std::string& command) {
    // The result is a wait status, so the exit code must be unpacked. A shell ended by a signal
    // gives -1, which callers comparing with 0 take as failure.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tries a real encryption of no input, so a missing openssl, an unknown option and an absent
// cipher all end in a skip. The default provider is named too, because naming one provider stops
// openssl from loading it by itself.
bool HaveLegacyBlowfish() {
    return RunCommand("openssl enc -bf-cbc -provider legacy -provider default -K 00 -iv 00 "
               "-in /dev/null -out /dev/null 2>/dev/null") == 0;
}

TEST(StoredPassword, OpensslReadsOursAndWeReadItsForms) {
    if (!HaveLegacyBlowfish())
        GTEST_SKIP() << "openssl without the legacy provider's Blowfish";
    std::string dir = MakeTempDir("bf");
    // The cipher key is the MD5 of the key text, 16 bytes, handed to openssl as 32 hex digits.
    std::string key = Hex(Md5(kKey));
    const std::string passwords[] = {"", "p\xE4ssw\xF6rd", "exactly8", std::string("x\0y", 3)};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(Hex(password));
        std::string stored = Stored(password);
        ASSERT_TRUE(WriteFile(dir + "/in", stored.substr(8)));
        // With -nopad openssl leaves the line-feed padding in its output, where it can be
        // compared, and does not look for padding of its own.
        ASSERT_EQ(RunCommand("openssl enc -d -bf-cbc -nopad -provider legacy -provider default -K " +
                      key + " -iv " + Hex(stored.substr(0, 8)) + " -in " + dir + "/in -out " +
                      dir + "/out"),
                  0);
        std::string padded = password;
        // Three characters get five line feeds, eight get none, and an empty password becomes
        // eight line feeds.
        padded.resize(password.empty() ? 8 : (password.size() + 7) / 8 * 8, '\n');
        EXPECT_EQ(ReadFile(dir + "/out"), padded);

        std::string iv = "\x01\x00\xFE\x7F\x80\x0A\x33\xC4";
        iv.resize(8);
        ASSERT_TRUE(WriteFile(dir + "/plain", padded));
        ASSERT_EQ(RunCommand("openssl enc -bf-cbc -nopad -provider legacy -provider default -K " + key +
                      " -iv " + Hex(iv) + " -in " + dir + "/plain -out " + dir + "/cipher"),
                  0);
        // The other direction: openssl enciphers, and the vector is put in front as the stored
        // form expects.
        EXPECT_EQ(Read(iv + ReadFile(dir + "/cipher")), password);
    }
}

}  // namespace
