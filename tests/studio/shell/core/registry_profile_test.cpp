/*
 * Checks the registry profile classes, whose reads take a default and report whether a fitting
 * stored value was found. SetUp loads both root hives anew and registers the string tables, so a
 * profile, a section and a value can be named by string id as well as by text. Raw, PutRaw and
 * SectionExists use the registry functions directly below the same configuration key. That way a
 * profile's writes are checked without its own reader, and values of awkward types and sizes can
 * be planted for it. One case runs in a child process, where files cannot grow.
 */
#include "studio/shell/core/registry_profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/studio_registry_keys.h"

namespace {

using corvane::test::kStudioConfigurationKey;

// Ids of this test's own string-table entries.
constexpr UINT kIdSection = 59101;
constexpr UINT kIdValue = 59102;
// Has no entry in the table below, so looking it up finds no text.
constexpr UINT kIdMissing = 59199;
const corvane::res::StringEntry kTestStrings[] = {
    {kIdSection, "GeneralOptions"},
    {kIdValue, "NextTip"},
};

class RegistryProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ASSERT_TRUE(corvane::registry::LoadHive(root, ""));
        // A profile built from a string id takes its path from the string table, so the tables
        // must be registered before a test body builds one.
        RegisterRegistryStrings();
        corvane::res::RegisterStrings(kTestStrings);
    }

    // The raw value below the configuration key, as the registry layer holds it.
    static bool Raw(HKEY root, const std::string& section, const char* value, DWORD* type,
                    std::string* data) {
        HKEY key = nullptr;
        std::string path = std::string(kStudioConfigurationKey) + "\\" + section;
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = 0;
        // The first query passes no buffer and learns the size; the second fetches that many
        // bytes. The caller so gets the value exactly as stored, with a closing zero included if
        // there is one.
        bool ok = RegQueryValueExA(key, value, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
        if (ok) {
            data->assign(size, '\0');
            ok = RegQueryValueExA(key, value, nullptr, type,
                                  reinterpret_cast<BYTE*>(data->data()), &size) == ERROR_SUCCESS;
        }
        RegCloseKey(key);
        return ok;
    }

    // Stores exactly the bytes given, so a string has a closing zero only if the caller counts it
    // in; the cases use this to plant one without. A failed ASSERT here leaves this helper, not
    // the test that called it.
    static void PutRaw(const char* section, const char* value, DWORD type,
                       const std::string& data) {
        HKEY key = nullptr;
        std::string path = std::string(kStudioConfigurationKey) + "\\" + section;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, value, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // RegOpenKeyExA does not create a missing key, so asking leaves the hive as it was.
    static bool SectionExists(HKEY root, const std::string& section) {
        HKEY key = nullptr;
        std::string path = std::string(kStudioConfigurationKey) + "\\" + section;
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(RegistryProfileTest, ValuesRoundTripWithTheTypesAndBytesStored) {
    {
        // The inner block ends this profile before the raw checks, which then do not depend on a
        // writer that is still open.
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        EXPECT_TRUE(profile.SetDword("GeneralOptions", "ShowTipOfDay", 0));
        EXPECT_TRUE(profile.SetString("Source Control", "Default Username", "m\xE9lanie"));
        // A null text is stored as an empty string: the raw check below finds a single zero byte.
        EXPECT_TRUE(profile.SetString("Source Control", "Default Provider", nullptr));
        const BYTE blob[] = {0x00, 0xFF, 0x10, 0x00, 0x7F};
        EXPECT_TRUE(profile.SetBinary("BuildOption", "Layout", blob, sizeof(blob)));
        // The two ids stand for "GeneralOptions" and "NextTip"; the raw check looks the value up
        // under those names.
        EXPECT_TRUE(profile.SetDword(kIdSection, kIdValue, 7));
    }
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Raw(HKEY_CURRENT_USER, "GeneralOptions", "ShowTipOfDay", &type, &data));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, std::string(4, '\0'));
    ASSERT_TRUE(Raw(HKEY_CURRENT_USER, "Source Control", "Default Username", &type, &data));
    EXPECT_EQ(type, REG_SZ);
    // Seven characters and the closing zero make 8 bytes, and 0xE9 is stored as it is, with no
    // change of encoding.
    EXPECT_EQ(data, std::string("m\xE9lanie", 8));
    ASSERT_TRUE(Raw(HKEY_CURRENT_USER, "Source Control", "Default Provider", &type, &data));
    EXPECT_EQ(data, std::string(1, '\0'));
    ASSERT_TRUE(Raw(HKEY_CURRENT_USER, "GeneralOptions", "NextTip", &type, &data));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, std::string("\x07\0\0\0", 4));

    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // 99 is neither the default 1 nor the stored 0, so a read that left the variable alone would
    // be noticed.
    DWORD value = 99;
    EXPECT_TRUE(profile.GetDword("GeneralOptions", "ShowTipOfDay", 1, &value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(profile.GetDword(kIdSection, kIdValue, 1, &value));
    EXPECT_EQ(value, 7u);
    CString text;
    EXPECT_TRUE(profile.GetString("Source Control", "Default Username", "x", text));
    EXPECT_STREQ(text, "m\xE9lanie");
    char buffer[16];
    // The name needs 8 bytes with its zero, so a size of 9 is enough.
    EXPECT_TRUE(profile.GetString("Source Control", "Default Username", "x", buffer, 9));
    EXPECT_STREQ(buffer, "m\xE9lanie");
    BYTE blob[5] = {};
    EXPECT_TRUE(profile.GetBinary("BuildOption", "Layout", blob, sizeof(blob)));
    EXPECT_EQ(std::memcmp(blob, "\x00\xFF\x10\x00\x7F", 5), 0);
}

TEST_F(RegistryProfileTest, MismatchedTypesAndSizesGiveTheDefault) {
    // The font name has 21 characters; 22 counts the closing zero in.
    PutRaw("TextOptions", "FontName", REG_SZ, std::string("Courier New Condensed", 22));
    PutRaw("TextOptions", "TabSize", REG_DWORD, std::string("\x04\0\0\0", 4));
    PutRaw("TextOptions", "Short", REG_BINARY, std::string("\x01\x02", 2));
    PutRaw("TextOptions", "Blob", REG_BINARY, std::string("\x01\x02\x03", 3));
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);

    DWORD value = 0;
    // A failed read still fills the output with the default, so callers may use the value without
    // looking at the result.
    EXPECT_FALSE(profile.GetDword("TextOptions", "FontName", 12, &value));
    EXPECT_EQ(value, 12u);
    EXPECT_FALSE(profile.GetDword("TextOptions", "Short", 13, &value));
    EXPECT_EQ(value, 13u);
    CString text;
    EXPECT_FALSE(profile.GetString("TextOptions", "TabSize", "dflt", text));
    EXPECT_STREQ(text, "dflt");
    // A null default counts as empty text, and it must replace "dflt" from the read before.
    EXPECT_FALSE(profile.GetString("TextOptions", "Missing", nullptr, text));
    EXPECT_TRUE(text.IsEmpty());

    // 21 characters do not fit 8 bytes: the default comes back.
    char buffer[8];
    EXPECT_FALSE(profile.GetString("TextOptions", "FontName", "Arial", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "Arial");

    // A default longer than the buffer is cut, never written past its end.
    char guarded[12];
    std::memset(guarded, '#', sizeof(guarded));
    // With a size of 6 the 14-character default is cut to "Lucid" and a zero. The '#' bytes behind
    // it show that nothing was written further on.
    EXPECT_FALSE(profile.GetString("TextOptions", "Missing", "Lucida Console", guarded, 6));
    EXPECT_EQ(std::string(guarded, 6), std::string("Lucid\0", 6));
    EXPECT_EQ(std::string(guarded + 6, 6), "######");

    BYTE blob[2] = {0xAA, 0xBB};
    // Binary reads take no default. Three stored bytes do not fit into two, and the buffer keeps
    // what it held instead of receiving the first part.
    EXPECT_FALSE(profile.GetBinary("TextOptions", "Blob", blob, sizeof(blob)));
    EXPECT_EQ(blob[0], 0xAA);
    EXPECT_EQ(blob[1], 0xBB);
    EXPECT_FALSE(profile.GetBinary("TextOptions", "FontName", blob, 22));
    EXPECT_EQ(blob[0], 0xAA);
}

TEST_F(RegistryProfileTest, StringTypesReadUpToTheFirstNul) {
    // The list of strings gives just its first entry. The expandable string comes back with %HOME%
    // still in it, and the last value is stored without a zero, so the reader has to add one.
    PutRaw("S", "Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
    PutRaw("S", "Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9));
    PutRaw("S", "NoNul", REG_SZ, std::string("abcd", 4));
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"Multi", "one"}, {"Expand", "%HOME%\\x"}, {"NoNul", "abcd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CString text;
        // Both forms, the one filling a CString and the one filling a buffer, must agree on the
        // same stored bytes.
        EXPECT_TRUE(profile.GetString("S", c.value, "", text));
        EXPECT_EQ(text.Str(), c.expected);
        char buffer[32];
        EXPECT_TRUE(profile.GetString("S", c.value, "", buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, c.expected);
    }
    // Four bytes without a NUL need a fifth for it.
    char buffer[4];
    EXPECT_FALSE(profile.GetString("S", "NoNul", "z", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "z");
}

TEST_F(RegistryProfileTest, WithoutAPathEntryEverythingFails) {
    // The id has no text, so this profile has no path to work below. Reads must still deliver
    // their defaults, and writes must report failure.
    CUserRegistryProfile profile(kIdMissing);
    DWORD value = 0;
    EXPECT_FALSE(profile.GetDword("GeneralOptions", "ShowTipOfDay", 1, &value));
    EXPECT_EQ(value, 1u);
    CString text;
    EXPECT_FALSE(profile.GetString("GeneralOptions", "X", "d", text));
    EXPECT_STREQ(text, "d");
    char buffer[8];
    EXPECT_FALSE(profile.GetString(kIdSection, kIdValue, "e", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "e");
    BYTE byte = 0x5A;
    EXPECT_FALSE(profile.GetBinary("GeneralOptions", "X", &byte, 1));
    EXPECT_FALSE(profile.SetDword("GeneralOptions", "ShowTipOfDay", 0));
    EXPECT_FALSE(profile.SetString("GeneralOptions", "X", "t"));
    EXPECT_FALSE(profile.SetBinary("GeneralOptions", "X", &byte, 1));
    EXPECT_FALSE(profile.OpenExisting("GeneralOptions"));
    EXPECT_FALSE(profile.FindFirstValue("GeneralOptions", text));
    EXPECT_FALSE(profile.DeleteKey("GeneralOptions"));
    // The dump of the whole hive shows that the refused writes did not put the section somewhere
    // else.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER).find("GeneralOptions"),
              std::string::npos);
}

TEST_F(RegistryProfileTest, ReadingCreatesTheSectionButOpenExistingDoesNot) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    // OpenExisting asks without creating. Code that must leave no trace in the registry has to ask
    // this way, because even a failed read makes the section, as the next lines show.
    EXPECT_FALSE(profile.OpenExisting("BuildOption"));
    EXPECT_FALSE(SectionExists(HKEY_CURRENT_USER, "BuildOption"));
    DWORD value = 0;
    EXPECT_FALSE(profile.GetDword("BuildOption", "ShowInfo", 1, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(SectionExists(HKEY_CURRENT_USER, "BuildOption"));
    EXPECT_TRUE(profile.OpenExisting("BuildOption"));
}

TEST_F(RegistryProfileTest, EnumeratesValuesAndKeysOnce) {
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    CString name;
    // A search that finds nothing must not leave an enumeration open that a later FindNext would
    // carry on with.
    EXPECT_FALSE(profile.FindFirstValue("ObjectPath", name));
    EXPECT_FALSE(profile.FindNext(name));  // nothing left open

    for (const char* value : {"Path0", "Path1", "Path2"})
        ASSERT_TRUE(profile.SetString("ObjectPath", value, "c:\\objects"));
    std::vector<std::string> names;
    // FindFirstValue already delivers the first name, so it is taken before the loop; a loop of
    // FindNext alone would miss Path0.
    ASSERT_TRUE(profile.FindFirstValue("ObjectPath", name));
    names.push_back(name.Str());
    while (profile.FindNext(name))
        names.push_back(name.Str());
    // Asking again after the end must still give false and not start over.
    EXPECT_FALSE(profile.FindNext(name));
    profile.EndFind();
    EXPECT_EQ(names, (std::vector<std::string>{"Path0", "Path1", "Path2"}));

    // The rewrite whole: delete the section, then one value per path.
    ASSERT_TRUE(profile.DeleteKey("ObjectPath"));
    EXPECT_FALSE(SectionExists(HKEY_CURRENT_USER, "ObjectPath"));
    ASSERT_TRUE(profile.SetString("ObjectPath", "Path0", "d:\\x"));
    // One name and no second shows that deleting the section took the old Path1 and Path2 with it.
    ASSERT_TRUE(profile.FindFirstValue("ObjectPath", name));
    EXPECT_STREQ(name, "Path0");
    EXPECT_FALSE(profile.FindNext(name));
    profile.EndFind();

    ASSERT_TRUE(profile.SetDword("GeneralOptions", "DebugConsole", 0));
    ASSERT_TRUE(profile.SetDword("TextOptions", "TabSize", 4));
    names.clear();
    ASSERT_TRUE(profile.FindFirstKey("", name));
    names.push_back(name.Str());
    while (profile.FindNext(name))
        names.push_back(name.Str());
    profile.EndFind();
    // The names come in the order in which the sections were made, not sorted: ObjectPath was made
    // again before the other two.
    EXPECT_EQ(names, (std::vector<std::string>{"ObjectPath", "GeneralOptions", "TextOptions"}));

    EXPECT_TRUE(profile.DeleteValue("TextOptions", "TabSize"));
    // The value is already gone, so a second removal reports failure. The section has now lost its
    // one value, and the search below finds none.
    EXPECT_FALSE(profile.DeleteValue("TextOptions", "TabSize"));
    EXPECT_FALSE(profile.FindFirstValue("TextOptions", name));
}

// An override of a text form serves its string-id form.
class CountingProfile : public CRegistryProfile {
public:
    using CRegistryProfile::CRegistryProfile;
    using CRegistryProfile::GetDword;
    // An override hides the base class's other overloads of the same name, so the using
    // declaration above is needed for calls with ids to compile. Those calls come back here
    // through virtual dispatch.
    BOOL GetDword(const char* section, const char* value, DWORD defaultValue,
                  DWORD* out) override {
        seen = std::string(section) + "/" + value;
        return CRegistryProfile::GetDword(section, value, defaultValue, out);
    }
    // Section and value of the latest call, joined by a slash.
    std::string seen;
};

TEST_F(RegistryProfileTest, IdFormsGoThroughTheTextForms) {
    CountingProfile profile(HKEY_CURRENT_USER, kStudioConfigurationKey);
    DWORD value = 0;
    EXPECT_FALSE(profile.GetDword(kIdSection, kIdValue, 1, &value));
    EXPECT_EQ(profile.seen, "GeneralOptions/NextTip");
    // An id without text reaches the text form as an empty name, not as a null pointer, which the
    // override could not append to its string.
    EXPECT_FALSE(profile.GetDword(kIdSection, kIdMissing, 3, &value));
    EXPECT_EQ(profile.seen, "GeneralOptions/");
    EXPECT_EQ(value, 3u);
}

// Root ignores mode bits, so a hive that cannot be written is made with a file-size limit in a
// child process.
TEST_F(RegistryProfileTest, ReadOnlyMachineHiveStillReads) {
    {
        // Both values are written, and this profile is gone, before the fork, so the child starts
        // from a finished hive.
        CSystemRegistryProfile profile(kStudioConfigurationKey);
        ASSERT_TRUE(profile.SetDword("", "CacheSize", 2048));
        ASSERT_TRUE(profile.SetDword("Cache", "Items", 5));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which would end the child. With the signal
        // ignored the write just fails, and the profile has to deal with the error.
        signal(SIGXFSZ, SIG_IGN);
        // A limit of zero stops files from growing at all. It is set after the fork, so the parent
        // can still write.
        rlimit limit{0, 0};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Each check has its own bit, so the exit status names the ones that failed: 5 means the
        // first read (1) and the write (4).
        int failures = 0;
        CSystemRegistryProfile profile(kStudioConfigurationKey);
        DWORD value = 0;
        if (!profile.GetDword("", "CacheSize", 1, &value) || value != 2048)
            failures |= 1;
        if (!profile.GetDword("Cache", "Items", 1, &value) || value != 5)
            failures |= 2;
        if (profile.SetDword("", "CacheSize", 4096))
            failures |= 4;
        // A read normally makes a missing section. Here that cannot be stored, and the default 9
        // must arrive all the same.
        if (profile.GetDword("NewSection", "X", 9, &value) || value != 9)
            failures |= 8;
        // _exit skips the exit handlers and does not flush stdio buffers copied from the parent,
        // whose contents could otherwise be printed twice.
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    CSystemRegistryProfile profile(kStudioConfigurationKey);
    DWORD value = 0;
    // The parent must see neither the refused 4096 nor the section the child asked for.
    EXPECT_TRUE(profile.GetDword("", "CacheSize", 1, &value));
    EXPECT_EQ(value, 2048u);
    EXPECT_FALSE(profile.OpenExisting("NewSection"));
}

}  // namespace
