/*
 * Exercises the registry calls, the expansion of environment strings and the helpers that find
 * folders and write files. A registry test begins with three emptied roots, changes them through
 * the Win32-style calls, then reads the result back through handles, through the text dump or from
 * the hive file on disk. Handles, the text file and other processes have to agree on one state, so
 * several tests write by one route and read by another. Tests that depend on environment variables
 * set them through a scoped override, which has to outlive the calls it is meant to affect.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/locations.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Home;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Sets an environment variable for one scope and puts the old value back.
class EnvOverride {
public:
    // A null value removes the variable for the scope, which the folder tests need because unset
    // and set to something are different cases.
    EnvOverride(const char* name, const char* value) : name_(name) {
        // The old text is copied before the environment changes, since the pointer from getenv may
        // no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Overrides of one variable can be nested: destructors run in reverse order, so an inner scope
    // hands back what the outer one had set.
    ~EnvOverride() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty optional means the variable did not exist, which is not the same as existing with an
    // empty value; the destructor relies on the difference.
    std::optional<std::string> old_;
};

// Gives each registry test empty roots and short forms of the common calls. The helpers are
// static, so a thread's lambda can use them without capturing the fixture.
class RegistryTest : public ::testing::Test {
protected:
    // Loading an empty text replaces what a root held, so keys from an earlier test cannot disturb
    // enumeration indexes or dispositions. A failed load is fatal here, and the test body is then
    // not run.
    void SetUp() override {
        for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            ASSERT_TRUE(corvane::registry::LoadHive(root, ""));
    }

    // Creates or opens the path, including missing levels in between, and leaves closing to the
    // caller. The check is an EXPECT because the ASSERT macros return without a value and so
    // cannot be used in a function that returns a key.
    static HKEY Create(HKEY parent, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // Stores the text with its terminating NUL counted, so "one" goes in as 4 bytes. The status is
    // handed back unchecked, because several tests expect an error.
    static LONG SetString(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    // Answers the text without its last byte, which is taken to be the NUL. Any failure, including
    // data longer than 512 bytes, reads as "<missing>". A string stored without a NUL would lose
    // its last character here, so such values are better compared by their raw bytes.
    static std::string QueryString(HKEY key, const char* name) {
        char buffer[512] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS)
            return "<missing>";
        // With empty data, size - 1 would wrap around to a huge length, hence the test for zero.
        return std::string(buffer, size ? size - 1 : 0);
    }
};

TEST_F(RegistryTest, CreateSetQueryAndSizeThenRead) {
    DWORD disposition = 0;
    HKEY key = nullptr;
    // Four levels are made in one call; the disposition tells about the last one.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetString(key, "Path", "/opt/corvane/config"), ERROR_SUCCESS);
    DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The handle was closed and the path is spelled in other letter cases, so this shows that the
    // lookup ignores case in every part of the path.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\OSTRANDER\\corvaneeditor\\5.5", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // A null data pointer asks only for type and size. For this path that is 19 characters plus
    // the NUL, 20 bytes.
    ASSERT_EQ(RegQueryValueExA(key, "PATH", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, std::strlen("/opt/corvane/config") + 1);

    // A short buffer is reported with the needed size and left alone.
    char small[5] = "xxxx";
    DWORD smallSize = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &smallSize),
        ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, size);
    EXPECT_STREQ(small, "xxxx");

    // The size still holds 20 from the queries above, so this buffer fits to the byte: exactly
    // enough room must succeed.
    std::vector<char> exact(size);
    ASSERT_EQ(
        RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(exact.data()), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(exact.data(), "/opt/corvane/config");

    DWORD read = 0;
    // The size is room on the way in and length on the way out, so it has to be set again before a
    // value of another type is read.
    size = sizeof read;
    ASSERT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, 0x12345678u);

    EXPECT_EQ(RegQueryValueExA(key, "Absent", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // A data buffer without a size pointer is refused, because the call could not know how much
    // room there is.
    EXPECT_EQ(
        RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(small), nullptr),
        ERROR_INVALID_PARAMETER);
    // A DWORD of the wrong size is refused rather than stored half-formed.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 3),
              ERROR_INVALID_DATA);
    RegCloseKey(key);

    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Part of the path made above, in other letters: the existing key is opened and no second one
    // appears beside it.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ostrander", 0, nullptr, 0, KEY_READ,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesKeepSpellingAndCompareIgnoringCase) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\MixedCase");
    ASSERT_EQ(SetString(key, "ValueName", "one"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "VALUENAME", "two"), ERROR_SUCCESS);  // same value, new data
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &parent), ERROR_SUCCESS);
    char name[64];
    // The parent was opened as "SOFTWARE" and the key made as "Software\\MixedCase"; enumeration
    // gives back the spelling from creation.
    ASSERT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "MixedCase");
    // Index 1 is already past the end, which relies on the root having been emptied before the
    // test.
    EXPECT_EQ(RegEnumKeyA(parent, 1, name, sizeof name), ERROR_NO_MORE_ITEMS);

    // Renaming to another letter case: delete and create again under the new spelling.
    ASSERT_EQ(RegDeleteKeyA(parent, "mixedcase"), ERROR_SUCCESS);
    // Creating over the existing key would only have opened it and kept the old spelling, so the
    // delete has to come first.
    RegCloseKey(Create(parent, "MIXEDCASE"));
    ASSERT_EQ(RegEnumKeyA(parent, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "MIXEDCASE");
    RegCloseKey(parent);

    key = Create(HKEY_CURRENT_USER, "Software\\Values");
    SetString(key, "ValueName", "one");
    SetString(key, "VALUENAME", "two");
    char valueName[64];
    DWORD nameSize = sizeof valueName;
    // Name only: type and data may be null when the caller does not want them.
    ASSERT_EQ(RegEnumValueA(key, 0, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(valueName, "ValueName");
    // The second write replaced the data but left the first spelling of the name in place.
    EXPECT_EQ(QueryString(key, "valuename"), "two");
    nameSize = sizeof valueName;
    EXPECT_EQ(RegEnumValueA(key, 1, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationFollowsCreationOrder) {
    HKEY key = Create(HKEY_CLASSES_ROOT, "Order");
    // Neither this list nor the value names below are in alphabetical order, so a sorted store
    // would fail the comparison.
    for (const char* name : {"zeta", "Alpha", "mid"})
        RegCloseKey(Create(key, name));
    for (const char* name : {"b", "A", "c"})
        SetString(key, name, std::string("v-") + name);

    std::vector<std::string> keys;
    char name[16];
    DWORD size = sizeof name;
    // The call overwrites size with the length found, so the loop step restores it. Otherwise
    // "zeta" would leave 4, "Alpha" with its NUL would not fit, and the loop would end after one
    // key.
    for (DWORD i = 0;
         RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name) {
        EXPECT_EQ(size, std::strlen(name));
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "Alpha", "mid"}));

    std::vector<std::string> values;
    char data[16];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    size = sizeof name;
    // Both sizes are restored for each value, for the same reason: after the name "b" the size
    // would be 1, too little for "A" and its NUL.
    for (DWORD i = 0; RegEnumValueA(key, i, name, &size, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data), &dataSize) == ERROR_SUCCESS;
         ++i, size = sizeof name, dataSize = sizeof data) {
        EXPECT_EQ(type, REG_SZ);
        values.push_back(std::string(name) + "=" + data);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"b=v-b", "A=v-A", "c=v-c"}));

    // Short name or data buffers: ERROR_MORE_DATA, with the data size given back.
    char tiny[4];
    DWORD tinySize = sizeof tiny;
    // "zeta" is 4 characters and needs a fifth byte for the NUL, so a buffer of 4 is one short.
    EXPECT_EQ(RegEnumKeyExA(key, 0, tiny, &tinySize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(key, 1, tiny, 5), ERROR_MORE_DATA);  // "Alpha" needs 6
    size = sizeof name;
    // The name has room enough and only the data is short: "v-b" with its NUL takes 4 bytes, and
    // that is the size given back.
    dataSize = 2;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                            &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 4u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValues) {
    // Creates the key and sets its unnamed value in one call. The length of 0 does not cut the
    // text: the query below finds all 19 characters and the NUL.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".czf", REG_SZ, "Corvane.Application", 0),
              ERROR_SUCCESS);
    char buffer[64];
    LONG size = sizeof buffer;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".CZF", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "Corvane.Application");
    EXPECT_EQ(size, static_cast<LONG>(std::strlen("Corvane.Application") + 1));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".czf", 0, KEY_READ, &key), ERROR_SUCCESS);
    // A null name and an empty name both stand for the default value.
    EXPECT_EQ(QueryString(key, nullptr), "Corvane.Application");
    EXPECT_EQ(QueryString(key, ""), "Corvane.Application");

    // A key without a default value answers an empty string.
    RegCloseKey(Create(key, "Empty"));
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueA(key, "Empty", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "");
    // The single byte is the NUL.
    EXPECT_EQ(size, 1);

    size = 3;
    // Three bytes are too few for the 20 that are needed, and the LONG size reports the need just
    // as the DWORD one does in the newer call.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".czf", buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 20);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".none", buffer, &size), ERROR_FILE_NOT_FOUND);

    DWORD number = 7;
    // Turns the default value into a number. The older query call answers strings only, so it must
    // now report invalid data instead of copying the 4 bytes out as text.
    ASSERT_EQ(RegSetValueExA(key, "", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
              ERROR_SUCCESS);
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueA(key, nullptr, buffer, &size), ERROR_INVALID_DATA);
    // The older set call takes no type but a string one here; a DWORD is refused before anything
    // is stored.
    EXPECT_EQ(RegSetValueA(key, nullptr, REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyTakesSubkeysAndLeavesHandlesSafe) {
    HKEY app = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Provider");
    // The handles are kept open on purpose, one on the branch's top and one two levels down, to
    // see what becomes of them after the delete.
    HKEY deep = Create(app, "Level1\\Level2");
    ASSERT_EQ(SetString(deep, "Name", "x"), ERROR_SUCCESS);

    // One call removes the key together with Level1 and Level2.
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Provider"), ERROR_SUCCESS);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Provider\\Level1", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);

    // Handles into the deleted branch answer ERROR_KEY_DELETED for every call.
    DWORD size = 0;
    char name[16];
    EXPECT_EQ(RegQueryValueExA(deep, "Name", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetString(deep, "Name", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyA(app, 0, name, sizeof name), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyA(app, "Again", &probe), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValueA(deep, "Name"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(app, "Level1"), ERROR_KEY_DELETED);
    // Closing still succeeds on a deleted key, so callers can release their handles in the usual
    // way.
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Provider"), ERROR_FILE_NOT_FOUND);
    // On a root, the empty path would mean deleting the root itself, and that is denied; on an
    // ordinary key it is allowed, as the end of this test shows.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);

    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Values");
    SetString(key, "a", "1");
    // Value names ignore case when deleting too, and the second attempt finds nothing left.
    EXPECT_EQ(RegDeleteValueA(key, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "A"), ERROR_FILE_NOT_FOUND);
    // "" deletes the key the handle names.
    EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Values", 0, KEY_READ, &probe),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, BadHandlesAndNames) {
    HKEY key = Create(HKEY_CURRENT_USER, "Handles");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is no longer known, so closing it twice is reported instead of passing
    // silently.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x12345));
    HKEY out = nullptr;
    DWORD size = 0;
    // Three kinds of bad handle: one already closed, one that no call handed out, and null. Each
    // must be rejected before the name or data matters.
    for (HKEY bad : {key, bogus, static_cast<HKEY>(nullptr)}) {
        EXPECT_EQ(RegOpenKeyExA(bad, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegQueryValueExA(bad, "x", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(SetString(bad, "x", "y"), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegDeleteKeyA(bad, "x"), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // roots stay open

    // A single name may have 255 bytes; this is one more.
    const std::string tooLong(256, 'k');
    struct {
        std::string path;
        LONG expected;
    } cases[] = {
        {"a\\\\b", ERROR_INVALID_NAME}, {"\\leading", ERROR_INVALID_NAME},
        {tooLong, ERROR_INVALID_NAME},  {std::string(255, 'k'), ERROR_SUCCESS},
        {"trailing\\", ERROR_SUCCESS},
    };
    // An empty part at the front or in the middle of a path is an invalid name, while one
    // backslash at the end is tolerated. Only the successful cases hand out a key to close.
    for (const auto& c : cases) {
        EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, c.path.c_str(), &out), c.expected) << c.path;
        if (c.expected == ERROR_SUCCESS)
            RegCloseKey(out);
    }
}

TEST_F(RegistryTest, EveryByteOfNamesAndDataSurvivesTheFile) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    std::string nameBytes;  // names are C strings: no NUL; key names also no '\'
    for (int b = 1; b < 256; ++b)
        if (b != '\\')
            nameBytes += static_cast<char>(b);
    std::string valueName;
    for (int b = 1; b < 256; ++b)
        valueName += static_cast<char>(b);

    // The 254 usable bytes are spread over two nested keys, 200 in the outer name and 54 in the
    // inner one.
    HKEY key = Create(HKEY_CURRENT_USER, ("Bytes\\" + nameBytes.substr(0, 200)).c_str());
    HKEY key2 = Create(key, nameBytes.substr(200).c_str());
    ASSERT_EQ(RegSetValueExA(key2, valueName.c_str(), 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(allBytes.data()), 256),
              ERROR_SUCCESS);
    // This string begins with a NUL and has more data behind it, so storing it correctly means
    // trusting the given 256 bytes and not looking for a terminator.
    ASSERT_EQ(
        RegSetValueExA(key2, "sz", 0, REG_SZ, reinterpret_cast<const BYTE*>(allBytes.data()), 256),
        ERROR_SUCCESS);
    // Strings without their NUL and odd types keep exactly what was given.
    ASSERT_EQ(RegSetValueExA(key2, "raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key2, "multi", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>("a\0b\0\0"), 5),
              ERROR_SUCCESS);
    // The type number must come back unchanged along with the two bytes.
    ASSERT_EQ(RegSetValueExA(key2, "none", 0, 11, reinterpret_cast<const BYTE*>("\x01\x02"), 2),
              ERROR_SUCCESS);
    // Null data is accepted when the size is 0, and the value exists with no bytes.
    ASSERT_EQ(RegSetValueExA(key2, "empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key2);
    RegCloseKey(key);

    // The file is plain ASCII text.
    const std::string file = ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER));
    // Without this check an empty or unreadable file would pass the loop below, which would have
    // nothing to look at.
    ASSERT_FALSE(file.empty());
    for (char c : file)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << static_cast<int>(c);

    // Force a real reload: load the dumped text again, then read everything back.
    const std::string dump = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    // The dump and the file must match byte for byte, so what is reloaded below is the same text
    // the disk holds.
    EXPECT_EQ(dump, file);
    // The root is emptied first, so whatever is read afterwards can only have come from the dump.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    int errorLine = -1;
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, dump, &errorLine));
    // It started at -1, so the 0 shows that a successful load sets the line as well.
    EXPECT_EQ(errorLine, 0);
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), dump);

    HKEY bytes = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Bytes", 0, KEY_READ, &bytes), ERROR_SUCCESS);
    char name[300];
    ASSERT_EQ(RegEnumKeyA(bytes, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name), nameBytes.substr(0, 200));
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyExA(bytes, (std::string(name) + "\\" + nameBytes.substr(200)).c_str(), 0,
                            KEY_READ, &inner),
              ERROR_SUCCESS);

    // Listed in the order the values were set, because they are read back by index and enumeration
    // follows creation.
    struct {
        std::string name;
        DWORD type;
        std::string data;
    } expected[] = {
        {valueName, REG_BINARY, allBytes},
        {"sz", REG_SZ, allBytes},
        {"raw", REG_SZ, "abc"},
        {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
        {"none", 11, "\x01\x02"},
        {"empty", REG_BINARY, ""},
    };
    for (DWORD i = 0; i < std::size(expected); ++i) {
        char valueNameOut[300];
        DWORD nameSize = sizeof valueNameOut;
        DWORD type = 0;
        unsigned char data[300];
        DWORD dataSize = sizeof data;
        ASSERT_EQ(RegEnumValueA(inner, i, valueNameOut, &nameSize, nullptr, &type, data, &dataSize),
                  ERROR_SUCCESS);
        // The size given back for a name leaves out the NUL, so it is the string's exact length.
        EXPECT_EQ(std::string(valueNameOut, nameSize), expected[i].name);
        EXPECT_EQ(type, expected[i].type);
        // Compared by length, since some data holds NULs. It also shows that nothing was added:
        // "raw" comes back as 3 bytes, not 4.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), expected[i].data) << i;
    }
    RegCloseKey(inner);
    RegCloseKey(bytes);
}

TEST_F(RegistryTest, DumpFormatAndStrictLoad) {
    const std::string text =
        "; fixture\n"
        "[SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration]\n"
        "\"Path\"=sz:\"\\\\srv\\\\share \\\"q\\\" \\xE9\"\n"
        "\"Port\"=dword:0000002A\n"
        "@=sz:\"default\"\n"
        "\"Blob\"=hex:00,FF,10\n"
        "[Odd%5Bname%5D%25]\n"
        "\"ms\"=multi_sz:\"a\\x00b\\x00\"\n";
    // The sample covers a comment, escaped backslashes and quotes, a byte written as \xE9, the
    // default value written as @, and brackets and a percent sign written as %5B, %5D and %25 in a
    // key heading.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, text));

    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration",
                      0, KEY_READ, &key),
        ERROR_SUCCESS);
    // Each doubled backslash in the file stands for one, and \xE9 becomes a single byte.
    EXPECT_EQ(QueryString(key, "Path"), "\\srv\\share \"q\" \xE9");
    EXPECT_EQ(QueryString(key, nullptr), "default");
    DWORD port = 0;
    DWORD size = 4;
    ASSERT_EQ(
        RegQueryValueExA(key, "Port", nullptr, nullptr, reinterpret_cast<BYTE*>(&port), &size),
        ERROR_SUCCESS);
    // The digits after dword: are hexadecimal, so 2A is 42.
    EXPECT_EQ(port, 42u);
    RegCloseKey(key);
    // The heading's percent codes are decoded before the name is compared, and that comparison
    // ignores case as usual.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "odd[NAME]%", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // The dump gives each parent key a heading of its own and drops the comment line; the values
    // keep their order and form.
    const std::string expected =
        "[SOFTWARE]\n"
        "[SOFTWARE\\Ostrander]\n"
        "[SOFTWARE\\Ostrander\\CorvaneEditor]\n"
        "[SOFTWARE\\Ostrander\\CorvaneEditor\\5.5]\n"
        "[SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration]\n"
        "\"Path\"=sz:\"\\\\srv\\\\share \\\"q\\\" \\xE9\"\n"
        "\"Port\"=dword:0000002A\n"
        "@=sz:\"default\"\n"
        "\"Blob\"=hex:00,FF,10\n"
        "[Odd%5Bname%5D%25]\n"
        "\"ms\"=multi_sz:\"a\\x00b\\x00\"\n";
    const std::string dump = corvane::registry::DumpHive(HKEY_LOCAL_MACHINE);
    ASSERT_GE(dump.size(), expected.size());
    // Only the end of the dump is compared, so text ahead of the first key does not matter here.
    EXPECT_EQ(dump.substr(dump.size() - expected.size()), expected);

    // A malformed text is refused whole, naming its first bad line.
    struct {
        const char* text;
        int line;
    } bad[] = {
        {"\"v\"=sz:\"x\"\n", 1},  // value before any key
        {"[k]\n\"v\"=sz:\"unterminated\n", 2},
        {"[k]\n\"v\"=dword:123456789\n", 2},
        {"[k]\n\"v\"=hex:0G\n", 2},
        {"[k]\n\"v\"=text:\"x\"\n", 2},
        {"[k]\n\"\"=sz:\"x\"\n", 2},
        {"\n[a\\\\b]\n", 2},
        {"[k%4]\n", 1},
        {"[k]\nv=sz:\"x\"\n", 2},
        {"[k]\n\"v\"=sz:\"x\" trailing\n", 2},
    };
    for (const auto& c : bad) {
        int line = 0;
        EXPECT_FALSE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, c.text, &line)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    // Several of the refused texts begin with a good [k] line; the unchanged dump proves that not
    // even that part was taken in.
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_LOCAL_MACHINE), dump);
}

TEST_F(RegistryTest, ChangesOnDiskAreSeenAndDamagedFilesAreKept) {
    const std::string path = corvane::registry::HiveFilePath(HKEY_CURRENT_USER);
    EXPECT_EQ(path, Home() + "/registry/HKEY_CURRENT_USER.txt");

    // Another writer replaces the file: the next call sees its content.
    ASSERT_TRUE(WriteFile(path + ".new", "[Outside]\n\"v\"=sz:\"from disk\"\n"));
    // The new text is written beside the hive and renamed over it, so a reader meets either the
    // old file or the whole new one.
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Outside", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, "v"), "from disk");

    // A damaged file: the readable lines are used; the first write keeps the original aside.
    const std::string damaged = "[Outside]\n\"v\"=sz:\"kept\"\nthis line is garbage\n";
    ASSERT_TRUE(WriteFile(path + ".new", damaged));
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    // The handle was opened before the file was replaced and still reaches the key by way of the
    // new content. Unlike LoadHive, reading from disk skips the bad line and keeps the good ones.
    EXPECT_EQ(QueryString(key, "v"), "kept");
    ASSERT_EQ(SetString(key, "w", "new"), ERROR_SUCCESS);
    // The copy holds the entire damaged text, garbage line included, which the rewritten hive
    // could not preserve.
    EXPECT_EQ(ReadFile(path + ".damaged"), damaged);
    EXPECT_NE(ReadFile(path).find("\"w\"=sz:\"new\""), std::string::npos);
    RegCloseKey(key);

    // Only the hive, its lock and the kept copy are left: no temporary files.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/registry"))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(RegistryTest, ASecondProcessSeesTheWrites) {
    HKEY key = Create(HKEY_CURRENT_USER, "Shared");
    ASSERT_EQ(SetString(key, "fromParent", "p"), ERROR_SUCCESS);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // A failed assertion in the child would be recorded only in the child's memory, so it reports
    // through its exit code. The && chain stops at the first step that fails.
    if (child == 0) {
        HKEY own = nullptr;
        bool ok =
            RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_ALL_ACCESS, &own) == ERROR_SUCCESS &&
            QueryString(own, "fromParent") == "p" &&
            SetString(own, "fromChild", "c") == ERROR_SUCCESS;
        // _exit ends the child at once, without running the exit handlers and static destructors
        // it inherited from the test program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure the child's write is finished before the parent looks for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's handle dates from before the fork, so the answer cannot come from what the
    // parent had in memory alone. The next check shows that the child's write kept the parent's
    // value.
    EXPECT_EQ(QueryString(key, "fromChild"), "c");
    EXPECT_EQ(QueryString(key, "fromParent"), "p");
    RegCloseKey(key);
}

TEST_F(RegistryTest, AFailedWriteChangesNothing) {
    HKEY key = Create(HKEY_CURRENT_USER, "Kept");
    ASSERT_EQ(SetString(key, "v", "before"), ERROR_SUCCESS);
    {
        // A home below a plain file: no folder can be made there, not even by root.
        const std::string blocker = Home() + "/blocker";
        ASSERT_TRUE(WriteFile(blocker, "x"));
        EnvOverride home("CORVANE_HOME", (blocker + "/home").c_str());
        // The empty path gives a handle on the root itself; nothing new has to be stored, so this
        // succeeds even where writing is impossible.
        HKEY other = Create(HKEY_CURRENT_USER, "");
        EXPECT_EQ(SetString(other, "v", "lost"), ERROR_ACCESS_DENIED);
        // The refused value must not linger in memory either, or this process would see something
        // the disk never had. The key below is checked the same way.
        EXPECT_EQ(QueryString(other, "v"), "<missing>");
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyA(other, "New", &sub), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegOpenKeyExA(other, "New", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    }
    // The override has ended with its block, so this reads the first home again and finds its
    // value untouched.
    EXPECT_EQ(QueryString(key, "v"), "before");
    RegCloseKey(key);
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kValues = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread has a key of its own, but they share one root and so one hive file. A
            // writer saving a stale copy would drop the values of the others, 100 in all.
            HKEY key = Create(HKEY_CURRENT_USER, ("Threads\\T" + std::to_string(t)).c_str());
            for (int i = 0; i < kValues; ++i)
                SetString(key, ("v" + std::to_string(i)).c_str(), std::to_string(t * 100 + i));
            RegCloseKey(key);
        });
    }
    // Reading starts only when no writer is left, so a missing value means a lost write and not a
    // late one.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("Threads\\T" + std::to_string(t)).c_str(), 0,
                                KEY_READ, &key),
                  ERROR_SUCCESS);
        // Thread number times 100 plus the index makes each text unique: v7 of thread 2 is 207, so
        // a value landing under the wrong thread would show.
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(QueryString(key, ("v" + std::to_string(i)).c_str()),
                      std::to_string(t * 100 + i));
        RegCloseKey(key);
    }
}

TEST(ExpandEnvironmentStrings, ReplacesKnownNamesOnly) {
    EnvOverride a("CORVANE_TEST_A", "alpha");
    EnvOverride b("CORVANE_TEST_B", "b");
    struct {
        const char* source;
        // In the fourth case the unknown name is copied as it stands, but its closing percent sign
        // can still open the next name, so %CORVANE_TEST_B% is found there and becomes b. A lone
        // or doubled percent sign stays as written.
        const char* expected;
    } cases[] = {
        {"%CORVANE_TEST_A%\\bin", "alpha\\bin"},
        {"x%CORVANE_TEST_A%%CORVANE_TEST_B%y", "xalphaby"},
        {"%NO_SUCH_VARIABLE_X%", "%NO_SUCH_VARIABLE_X%"},
        {"%NO_SUCH_VARIABLE_X%CORVANE_TEST_B%", "%NO_SUCH_VARIABLE_Xb"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[128];
        DWORD needed = ExpandEnvironmentStringsA(c.source, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << c.source;
        // The result counts the NUL, so an empty source still needs 1.
        EXPECT_EQ(needed, std::strlen(c.expected) + 1) << c.source;
    }
    char small[4] = "zzz";
    // "alpha" and its NUL need 6 bytes. With only 4 the call returns the need and leaves the
    // buffer alone.
    EXPECT_EQ(ExpandEnvironmentStringsA("%CORVANE_TEST_A%", small, sizeof small), 6u);
    EXPECT_STREQ(small, "zzz");
    EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, small, sizeof small), 0u);
}

TEST(Locations, FoldersFollowTheOverrideThenXdg) {
    EnvOverride home("HOME", "/home/someone");
    {
        // The override wins over the XDG variable and serves for both folders, without its
        // trailing slash and with no program folder added. The variable's name does not hide the
        // namespace, because a name before :: is never looked up as a variable.
        EnvOverride corvane("CORVANE_HOME", "/tmp/override/");
        EnvOverride xdg("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(corvane::ConfigDir(), "/tmp/override");
        EXPECT_EQ(corvane::DataDir(), "/tmp/override");
    }
    // Removed for the rest of the test, since a value from the surrounding environment would win
    // over the XDG cases below.
    EnvOverride corvane("CORVANE_HOME", nullptr);
    {
        EnvOverride config("XDG_CONFIG_HOME", "/xdg/config");
        EnvOverride data("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(corvane::ConfigDir(), "/xdg/config/corvane-studio");
        EXPECT_EQ(corvane::DataDir(), "/xdg/data/corvane-studio");
    }
    {
        // Unset, empty or relative XDG values fall back to the defaults below $HOME.
        EnvOverride config("XDG_CONFIG_HOME", "relative/dir");
        EnvOverride data("XDG_DATA_HOME", "");
        EXPECT_EQ(corvane::ConfigDir(), "/home/someone/.config/corvane-studio");
        EXPECT_EQ(corvane::DataDir(), "/home/someone/.local/share/corvane-studio");
    }
}

TEST(Locations, EnsureDirectoryAndAtomicWrite) {
    const std::string base = corvane::test::MakeTempDir("loc");
    const std::string deep = base + "/a/b/c";
    EXPECT_FALSE(std::filesystem::exists(deep));
    // Creates the missing parents a and b on the way. A folder that is already there counts as
    // success, as the second call shows.
    ASSERT_TRUE(corvane::EnsureDirectory(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(corvane::EnsureDirectory(deep));

    // The folder must exist: a writer never makes one by accident.
    EXPECT_FALSE(corvane::WriteFileAtomically(base + "/new/settings.txt", "one"));
    EXPECT_FALSE(std::filesystem::exists(base + "/new"));
    const std::string file = base + "/settings.txt";
    ASSERT_TRUE(corvane::WriteFileAtomically(file, "one"));
    // The second write replaces the first content instead of adding to it.
    ASSERT_TRUE(corvane::WriteFileAtomically(file, "two"));
    EXPECT_EQ(ReadFile(file), "two");

    // A target that cannot be replaced (a folder) fails and leaves no temporary file behind.
    EXPECT_FALSE(corvane::WriteFileAtomically(deep, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    ASSERT_TRUE(WriteFile(base + "/plain", "x"));
    // A plain file stands where a parent folder would be needed, so the folder cannot be made.
    EXPECT_FALSE(corvane::EnsureDirectory(base + "/plain/sub"));
    int entries = 0;
    // This is the folder that holds the target of the failed write. The one entry allowed is c
    // itself; a temporary file left beside it would make two.
    for (const auto& entry : std::filesystem::directory_iterator(base + "/a/b")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
