// Storing a deployment site: the collision rule, the values and their order, moves, re-spelling
// and a registry that refuses to be written.

#include "studio/dialogs/core/site_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/locations.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"
#include "support/corvane_home.h"
#include "support/unwritable_folder.h"

namespace dlg = corvane::dialogs;

namespace {

// The path is relative to HKEY_LOCAL_MACHINE. Store passes it to StoreSite and both readers below
// open it themselves, so the checks rest on what the registry holds.
constexpr char kSites[] = "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Sites";

// Lists the sites in the order the registry enumerates them. A key that cannot be opened gives an
// empty list, just like a key without subkeys, so a test expecting a name fails in its comparison.
std::vector<std::string> Subkeys() {
    std::vector<std::string> names;
    HKEY sites = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSites, 0, KEY_READ, &sites) != ERROR_SUCCESS)
        return names;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(sites, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        names.emplace_back(name);
    RegCloseKey(sites);
    return names;
}

// "name=text" per value in the order the key holds them; the password deciphered.
std::vector<std::string> Values(const std::string& site) {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kSites) + "\\" + site).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Both sizes are in and out parameters: RegEnumValueA replaces the capacity with the
        // length it found. They are set anew for each value, otherwise a short value would leave
        // too little room for a longer one after it.
        DWORD nameSize = sizeof name;
        BYTE data[512];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // The text takes exactly the reported size, so a terminator counted in that size would
        // show up as an extra character and fail the comparisons.
        std::string text(reinterpret_cast<const char*>(data), size);
        if (type == REG_DWORD) {
            text = std::to_string(*reinterpret_cast<const DWORD*>(data));
        } else if (std::string(name) == "Site Password") {
            // Never the password itself.
            EXPECT_EQ(text.find("s3cret"), std::string::npos);
            // The length is passed because nothing here terminates the buffer. The password is
            // deciphered in place, and the angle brackets mark it in the expected lists.
            CString password(text.data(), static_cast<int>(text.size()));
            DecipherStoredPassword(password, GetRegistryPasswordKey().c_str());
            text = "<" + std::string(password) + ">";
        }
        out.push_back(std::string(name) + "=" + text);
    }
    RegCloseKey(key);
    return out;
}

dlg::SiteDefinition Site(const char* address, const char* user, const char* password,
                         const char* directory, bool passive) {
    dlg::SiteDefinition site;
    site.address = address;
    site.userName = user;
    site.password = password;
    // An empty password also means not saving one, which is how the tests ask for a stored
    // password to be removed.
    site.savePassword = *password != '\0';
    site.directory = directory;
    site.passive = passive;
    return site;
}

// Values deciphers with the same key, so "<s3cret>" comes back only if the password was enciphered
// with the key passed here.
LONG Store(bool editing, const char* previous, const char* name, const dlg::SiteDefinition& site) {
    return dlg::StoreSite(kSites, editing, previous, name, site, GetRegistryPasswordKey().c_str());
}

class SiteStore : public ::testing::Test {
protected:
    // The hive is loaded again before each test, because the tests compare complete lists of sites
    // and values and a site left by another test would break them.
    void SetUp() override { ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, "")); }
};

TEST(SiteNameCollision, AskedOnlyWhenTheNameIsAnotherListedSite) {
    auto listed = [](const CString& name) { return name.CompareNoCase("live") == 0; };
    // The lookup ignores case but the comparison with the previous name does not: "live" to "live"
    // is no collision, while "live" to "Live" is one, since the lookup finds "live" and the
    // spelling differs from the previous name.
    const struct {
        bool editing;
        const char* previous;
        const char* name;
        bool collides;
    } cases[] = {
        {false, "", "live", true},     {false, "", "LIVE", true},    {false, "", "other", false},
        {true, "live", "live", false}, {true, "live", "Live", true}, {true, "old", "live", true},
        {true, "old", "new", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg::SiteNameCollides(c.editing, c.previous, c.name, listed), c.collides)
            << c.previous << " -> " << c.name;
}

TEST_F(SiteStore, ValuesAreWrittenInOrderAndClearedOnesTakenAway) {
    ASSERT_EQ(Store(false, "", "live", Site("ftp.example.com", "ann", "s3cret", "/www", true)),
              ERROR_SUCCESS);
    EXPECT_EQ(Values("live"),
              (std::vector<std::string>{"Site Address=ftp.example.com", "Site User Name=ann",
                                        "Site Password=<s3cret>", "Site Directory=/www",
                                        "PassiveMode=1"}));
    // Cleared user name, directory and saved password are removed; an empty address keeps the
    // stored one.
    ASSERT_EQ(Store(true, "live", "live", Site("", "", "", "", false)), ERROR_SUCCESS);
    EXPECT_EQ(Values("live"),
              (std::vector<std::string>{"Site Address=ftp.example.com", "PassiveMode=0"}));
    // A new site without directory nor password writes neither.
    ASSERT_EQ(Store(false, "", "plain", Site("a.example", "bob", "", "", false)), ERROR_SUCCESS);
    EXPECT_EQ(Values("plain"), (std::vector<std::string>{"Site Address=a.example",
                                                         "Site User Name=bob", "PassiveMode=0"}));
}

TEST_F(SiteStore, AnUnchangedSiteLeavesTheHiveFileAsItWas) {
    const auto site = Site("ftp.example.com", "ann", "s3cret", "/www", true);
    ASSERT_EQ(Store(false, "", "live", site), ERROR_SUCCESS);
    const std::string before =
        corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_LOCAL_MACHINE));
    // Without this check two failed reads, both empty, would compare equal and the test would pass
    // without having seen the file.
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(Store(true, "live", "live", site), ERROR_SUCCESS);
    EXPECT_EQ(corvane::test::ReadFile(corvane::registry::HiveFilePath(HKEY_LOCAL_MACHINE)), before);
}

TEST_F(SiteStore, RenamesMoveTheSiteAndRespellingKeepsOneKey) {
    ASSERT_EQ(Store(false, "", "live", Site("ftp.example.com", "ann", "s3cret", "", false)),
              ERROR_SUCCESS);
    ASSERT_EQ(Store(true, "live", "staging", Site("ftp.example.com", "ann", "s3cret", "", false)),
              ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(), std::vector<std::string>{"staging"});
    // Address, user name, password and PassiveMode make four; the empty directory is not written.
    EXPECT_EQ(Values("staging").size(), 4u);
    ASSERT_EQ(Store(true, "staging", "Staging", Site("ftp.example.com", "ann", "", "", true)),
              ERROR_SUCCESS);
    // Registry key names ignore case, so both spellings mean one key. The new spelling must
    // replace the old one without a second key appearing and without the site being lost.
    EXPECT_EQ(Subkeys(), std::vector<std::string>{"Staging"});
    EXPECT_EQ(Values("Staging"), (std::vector<std::string>{"Site Address=ftp.example.com",
                                                           "Site User Name=ann", "PassiveMode=1"}));
    // Replacing another site after the question (from Add: no previous name) deletes nothing.
    ASSERT_EQ(Store(true, "", "other", Site("b.example", "", "", "", false)), ERROR_SUCCESS);
    EXPECT_EQ(Subkeys(), (std::vector<std::string>{"Staging", "other"}));
}

TEST_F(SiteStore, ARefusedWriteLosesNothingAndSaysWhy) {
    ASSERT_EQ(Store(false, "", "live", Site("ftp.example.com", "ann", "s3cret", "/www", true)),
              ERROR_SUCCESS);
    const std::string before = corvane::registry::DumpHive(HKEY_LOCAL_MACHINE);
    {
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        // The three names take different ways through the store: "moved" needs a new key, "LIVE"
        // only a new spelling, and "live" is changed in place.
        for (const char* name : {"moved", "LIVE", "live"}) {
            const LONG result =
                Store(true, "live", name, Site("changed.example", "", "", "", false));
            EXPECT_NE(result, ERROR_SUCCESS) << name;
            const std::string text(dlg::SiteStoreFailureText(name, result));
            EXPECT_NE(text.find("could not be stored"), std::string::npos) << text;
        }
    }
    // Compared after the folder is writable again. The dump covers the whole hive, so a half-made
    // "moved" key or a single changed value would show.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_LOCAL_MACHINE), before);
    EXPECT_EQ(Subkeys(), std::vector<std::string>{"live"});
}

}  // namespace
