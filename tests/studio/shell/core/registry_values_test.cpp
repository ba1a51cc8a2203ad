/*
 * Checks the studio's stored settings from both sides: some tests write raw registry values and
 * compare what the library routines return, others let a routine save and then read the bytes
 * back. Before each test the fixture loads the two root hives and then registers the registry
 * strings. Its static helper writes keys with a chosen type and exact byte length, so wrong types
 * and unterminated data can be tried. Site records come back through an interface whose test
 * double starts with marker values, which shows which fields the reader left alone.
 */
#include "studio/shell/core/registry_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/site_record.h"
#include "studio/shell/core/studio_registry_keys.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::kStudioConfigurationKey;
using corvane::test::kStudioSitesKey;

class RegistryValuesTest : public ::testing::Test {
protected:
    // A hive that fails to load ends the set-up at the fatal assertion, and googletest then skips
    // the test body, so no test runs on a half-loaded registry.
    void SetUp() override {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ASSERT_TRUE(corvane::registry::LoadHive(root, ""));
        RegisterRegistryStrings();
    }

    // Creates or opens the key and sets one value in it. A null value name makes the key alone,
    // which several tests need as a state of its own. A failed assertion leaves only this
    // function, and the calling test goes on.
    static void Put(HKEY root, const std::string& path, const char* value, DWORD type,
                    const std::string& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(root, path.c_str(), &key), ERROR_SUCCESS);
        if (value) {
            // The size is that of the string object, without its implicit terminator. A caller
            // that wants a closing zero in a REG_SZ value has to put it into the data.
            ASSERT_EQ(RegSetValueExA(key, value, 0, type,
                                     reinterpret_cast<const BYTE*>(data.data()),
                                     static_cast<DWORD>(data.size())),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }

    // Gives the four bytes in the machine's own order, as a REG_DWORD is stored: 1 becomes 01 00
    // 00 00 on a little-endian machine.
    static std::string Dword(DWORD v) { return std::string(reinterpret_cast<char*>(&v), 4); }
};

// The text is cut after the last separator or, with none, after the drive's colon. "C:app.zaf"
// gives "C:" and not "C:\", since the two name different folders on Windows. A bare file name
// stores an empty text, not nothing.
TEST_F(RegistryValuesTest, LastDirectoryKeepsDriveAndFolder) {
    const struct {
        const char* path;
        std::string stored;
    } cases[] = {
        {"C:\\work\\app.zaf", "C:\\work\\"},
        {"app.zaf", ""},
        {"C:app.zaf", "C:"},
        {"/srv/sites/index.htm", "/srv/sites/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SaveLastDirectory(c.path);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER,
                              (std::string(kStudioConfigurationKey) + "\\InitialDirectory").c_str(),
                              &key),
                  ERROR_SUCCESS);
        char buffer[300];
        // Goes in as the room in the buffer and comes back as the number of bytes stored.
        DWORD size = sizeof(buffer);
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueExA(key, "LastDirectory", nullptr, &type,
                                   reinterpret_cast<BYTE*>(buffer), &size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, REG_SZ);
        // The closing zero must be stored as well: "C:" takes three bytes, and the empty folder
        // one.
        EXPECT_EQ(std::string(buffer, size), c.stored + '\0');
    }
}

TEST_F(RegistryValuesTest, LastDirectoryLoadsOnlyAnExistingFolder) {
    // The old text shows that a load without a result empties the string instead of leaving it as
    // it was.
    CString out = "stale";
    LoadLastDirectory(out);
    EXPECT_TRUE(out.IsEmpty());

    std::string dir = corvane::test::MakeTempDir("last");
    SaveLastDirectory((dir + "/page.htm").c_str());
    LoadLastDirectory(out);
    EXPECT_EQ(out.Str(), dir + "/");

    // The registry still names the folder; only its absence on disk makes the next load come back
    // empty.
    std::filesystem::remove_all(dir);
    out = "stale";
    LoadLastDirectory(out);
    EXPECT_TRUE(out.IsEmpty());
}

// A missing key means no, a key without the value means yes, and a value that is there decides for
// itself.
TEST_F(RegistryValuesTest, BuiltInEditorChoice) {
    EXPECT_FALSE(UseBuiltInEditor());
    const std::string options = std::string(kStudioConfigurationKey) + "\\GeneralOptions";
    Put(HKEY_CURRENT_USER, options, nullptr, 0, "");
    EXPECT_TRUE(UseBuiltInEditor());
    // Only a REG_DWORD of exactly 1 says yes. 2 is refused although it is not zero, and so is the
    // text "1" because of its type.
    const struct {
        DWORD type;
        std::string data;
        BOOL expected;
    } cases[] = {
        {REG_DWORD, Dword(1), TRUE},
        {REG_DWORD, Dword(0), FALSE},
        {REG_DWORD, Dword(2), FALSE},
        {REG_SZ, std::string("1\0", 2), FALSE},
    };
    for (const auto& c : cases) {
        Put(HKEY_CURRENT_USER, options, "REG_useBuiltInEditor", c.type, c.data);
        EXPECT_EQ(UseBuiltInEditor(), c.expected) << c.type;
    }
}

TEST_F(RegistryValuesTest, InstallDirectoryAndSiteNames) {
    EXPECT_TRUE(GetInstallDirectory().IsEmpty());
    Put(HKEY_LOCAL_MACHINE, kStudioConfigurationKey, "Path", REG_SZ,
        std::string("C:\\Corvane\\Studio\0", 19));
    EXPECT_STREQ(GetInstallDirectory(), "C:\\Corvane\\Studio");

    CStringList names;
    names.AddTail(CString("kept"));
    // With no sites key yet, the list keeps its one entry: listing adds to the caller's list and
    // does not clear it.
    ListDefinedSites(names);
    EXPECT_EQ(names.GetCount(), 1);

    for (const char* site : {"Staging", "Live \xC9t\xE9", "Backup"})
        Put(HKEY_LOCAL_MACHINE, std::string(kStudioSitesKey) + "\\" + site, nullptr, 0, "");
    // The names follow "kept" in the order their keys were made, not sorted, with the bytes above
    // 127 unchanged.
    ListDefinedSites(names);
    std::vector<std::string> listed;
    for (POSITION pos = names.GetHeadPosition(); pos;)
        listed.push_back(names.GetNext(pos).Str());
    EXPECT_EQ(listed,
              (std::vector<std::string>{"kept", "Staging", "Live \xC9t\xE9", "Backup"}));
}

// The workspace's site item, as far as the record reader fills it.
struct TestSite : ISiteRecord {
    void SetAddress(const char* text) override { address = text; }
    void SetUserName(const char* text) override { userName = text; }
    void SetPassword(const char* text) override { password = text; }
    void SetDirectory(const char* text) override { directory = text; }
    void SetPasswordStored(BOOL stored) override { passwordStored = stored; }
    void SetPassiveMode(DWORD passive) override { passiveMode = passive; }
    // A dash, or 77 for the passive mode, means that the setter was not called; an empty text or 0
    // could have come from the registry.
    std::string address = "-", userName = "-", password, directory = "-";
    BOOL passwordStored = FALSE;
    DWORD passiveMode = 77;
};

TEST_F(RegistryValuesTest, SiteRecordsReadWithTheirPasswords) {
    const std::string key = GetRegistryPasswordKey();
    // A stored form holding a zero byte must read back from its full length.
    CString stored;
    // The plain text is set again on each pass because the call enciphers it in place. Trying
    // again helps only because the same text and key can give different bytes.
    do {
        stored = "ftp p\xE4ss";
        EncipherStoredPassword(stored, key.c_str());
    } while (stored.Str().find('\0') == std::string::npos);

    const std::string path = std::string(kStudioSitesKey) + "\\Staging";
    Put(HKEY_LOCAL_MACHINE, path, "Site Address", REG_SZ, std::string("ftp.example.test\0", 17));
    Put(HKEY_LOCAL_MACHINE, path, "Site User Name", REG_SZ, std::string("deploy\0", 7));
    Put(HKEY_LOCAL_MACHINE, path, "Site Directory", REG_SZ, std::string(300, 'd') + '\0');
    // Written at its exact length with no closing zero, so the reader cannot find the end by
    // looking for one.
    Put(HKEY_LOCAL_MACHINE, path, "Site Password", REG_SZ, stored.Str());
    Put(HKEY_LOCAL_MACHINE, path, "PassiveMode", REG_DWORD, Dword(1));

    TestSite site;
    EXPECT_TRUE(ReadSiteRecord("Staging", key.c_str(), &site));
    EXPECT_EQ(site.address, "ftp.example.test");
    EXPECT_EQ(site.userName, "deploy");
    EXPECT_EQ(site.directory, "-");  // too long for the record: left alone
    EXPECT_EQ(site.password, "ftp p\xE4ss");
    EXPECT_TRUE(site.passwordStored);
    EXPECT_EQ(site.passiveMode, 1u);

    // A record with an address alone still counts as read; the values it lacks leave the markers
    // 77 and FALSE in place.
    const std::string bare = std::string(kStudioSitesKey) + "\\Bare";
    Put(HKEY_LOCAL_MACHINE, bare, "Site Address", REG_SZ, std::string("10.0.0.1\0", 9));
    TestSite plain;
    EXPECT_TRUE(ReadSiteRecord("Bare", key.c_str(), &plain));
    EXPECT_EQ(plain.address, "10.0.0.1");
    EXPECT_TRUE(plain.password.empty());
    EXPECT_FALSE(plain.passwordStored);
    EXPECT_EQ(plain.passiveMode, 77u);

    // An unknown site gives FALSE and leaves the record as it was.
    TestSite missing;
    EXPECT_FALSE(ReadSiteRecord("Nowhere", key.c_str(), &missing));
    EXPECT_EQ(missing.address, "-");
    EXPECT_FALSE(missing.passwordStored);
    // The sites key itself is not a site.
    EXPECT_FALSE(ReadSiteRecord("", key.c_str(), &missing));
}

}  // namespace
