/*
 * Tests the store that keeps data-source definitions in the per-user registry, one key per
 * definition and a list key with their names. The tests write through the store and look at the
 * raw registry values, or plant raw values and read them through the store, so an error made the
 * same way in both directions still shows. Passwords get the most attention: their enciphered
 * form, their exact length, an independent decipherment and the older encoding. The rest covers
 * missing values, refused names, listing, deleting and the separation of kinds. The fixture loads
 * the hive anew before each test.
 */
#include "studio/workspace/core/ds_registry_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/cipher_text.h"
#include "model/source_specification.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/workspace/core/stored_fields.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Must name the same kind as the fixture's store, or the raw checks look at another key than the
// store writes.
const std::string kKindKey = std::string(kDataSourcesRegistryRoot) + "\\Oracle";
// The name list is a sibling of the definition keys, which is why no definition may be called
// "Data Sources".
const std::string kListKey = kKindKey + "\\Data Sources";

// The defaults describe a value that isn't there; result tells that apart from a value that is
// present but empty.
struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string bytes;
};

// Asks for the size first and the data second. The bytes come back exactly as stored, with the
// terminator of a text included and without stopping at a zero byte, which the password checks
// depend on.
RawValue ReadRaw(const std::string& keyPath, const char* valueName) {
    RawValue value;
    HKEY key = nullptr;
    value.result = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key);
    if (value.result != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    value.result = RegQueryValueExA(key, valueName, nullptr, &value.type, nullptr, &size);
    // For a missing value the size is still 0, so the bytes stay empty.
    value.bytes.assign(size, '\0');
    if (value.result == ERROR_SUCCESS)
        value.result = RegQueryValueExA(key, valueName, nullptr, &value.type,
                                        reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    RegCloseKey(key);
    return value;
}

// Creates the key if needed and stores the bytes untouched, so the caller has to supply a text's
// terminator. A failed assertion here leaves only this helper, not the calling test.
void WriteRaw(const std::string& keyPath, const char* valueName, DWORD type,
              const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, keyPath.c_str(), &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, valueName, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             DWORD(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The four bytes of a REG_DWORD, low byte first: 7 gives 07 00 00 00.
std::string Dword(DWORD value) {
    return std::string{char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF),
                       char(value >> 24 & 0xFF)};
}

// The value names of a key, in the order they were written.
std::vector<std::string> ValueNames(const std::string& keyPath) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[300] = {};
        // Must be set again on each round, because the call replaces the buffer size with the
        // length of the name it found.
        DWORD size = sizeof(name);
        if (RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The returned size leaves out the terminator.
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

// Opens and never creates, so asking doesn't alter the hive that a test is about to compare.
BOOL KeyExists(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

// Every stored field set, with texts past the 255 characters a fixed buffer would hold and
// passwords of every kind of byte but the line feed (which ends a stored password).
CDSPref FullDefinition() {
    CDSPref p;
    p.m_dwKind = kSourceOracle;
    // 300 and 1000 characters are well past a 255-character buffer; the database with 256 is just
    // one over.
    p.m_strHost = CString(std::string_view(std::string(300, 'h')));
    p.m_strUID = "scott";
    p.m_strPWD = "Tr0ub4dor&3";
    p.m_strDatabase = CString(std::string_view(std::string(256, 'd')));
    p.m_strDBUID = "dbuser";
    // The length is given explicitly: d, b, three bytes outside printable ASCII and "pass" make 9.
    p.m_strDBPWD = CString(std::string_view("db\xE9\xFF\x01pass", 9));
    p.m_strDBMSName = "Oracle7";
    p.m_strSrvUID = "deployer";
    p.m_strSrvPWD = CString(std::string_view(std::string(40, 'S')));
    p.m_strSrvDBUID = "srvdbuser";
    p.m_strSrvDBPWD = "srv db pass";
    p.m_strSrvDBMSUID = "srvdbmsuser";
    p.m_strSrvDBMSPWD = "srv\"dbms\\pass";
    p.m_strDeployName = CString(std::string_view(std::string(1000, 'n')));
    p.m_strDeployDatabase = "livedb";
    p.m_strDeployType = "Oracle";
    // FALSE is not what a fresh record holds, and it is stored as 1, so reading has to change both
    // flags.
    p.m_bAskEachTime = FALSE;
    p.m_bSameAsDevelopment = FALSE;
    return p;
}

using corvane::test::StoredFields;

// The values whose stored form is enciphered. A new password value belongs here too, or the checks
// on stored forms pass it by.
const char* const kPasswordValues[] = {"PWD", "DBPWD", "SRVPWD", "SRVDBMSPWD", "SRVDBPWD"};

class DataSourceRegistryStore : public ::testing::Test {
protected:
    // Resets the per-user hive, so no test sees definitions left by another. The tests that expect
    // an untouched hive depend on it.
    void SetUp() override { ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, "")); }

    TDSrcRegistryStore store{"Oracle"};
};

TEST_F(DataSourceRegistryStore, WritesTheTwentyValuesInOrderAndReadsThemBack) {
    const CDSPref written = FullDefinition();
    ASSERT_EQ(store.WriteDataSourceToRegistry("orcl", &written), ERROR_SUCCESS);

    // Compared as a sequence: a reordered write fails even when all twenty values are right.
    const std::vector<std::string> order = {
        "HostType",   "HostName", "UID",           "Version",       "PWD",
        "DataBase",   "DBUID",    "DBPWD",         "DBMSName",      "REMEMBER",
        "DEPLOYMENT", "SRVUID",   "SRVPWD",        "SRVDBMSUID",    "SRVDBMSPWD",
        "SRVDBUID",   "SRVDBPWD", "SRVDEPLOYTYPE", "SRVDEPLOYNAME", "SRVDEPLOYDATABASE"};
    EXPECT_EQ(ValueNames(kKindKey + "\\orcl"), order);
    const RawValue listed = ReadRaw(kListKey, "orcl");
    EXPECT_EQ(listed.type, REG_SZ);
    // The list entry has an empty description, stored as nothing but the terminator.
    EXPECT_EQ(listed.bytes, std::string(1, '\0'));
    const RawValue kind = ReadRaw(kKindKey + "\\orcl", "HostType");
    EXPECT_EQ(kind.type, REG_DWORD);
    EXPECT_EQ(kind.bytes, Dword(kSourceOracle));
    // Length 4 takes in the terminator. This marker decides which way passwords are decoded on
    // reading.
    EXPECT_EQ(ReadRaw(kKindKey + "\\orcl", "Version").bytes, std::string("4.0", 4));
    EXPECT_EQ(ReadRaw(kKindKey + "\\orcl", "HostName").bytes, written.m_strHost.Str() + '\0');
    // Both flags are stored inverted.
    EXPECT_EQ(ReadRaw(kKindKey + "\\orcl", "REMEMBER").bytes, Dword(1));
    EXPECT_EQ(ReadRaw(kKindKey + "\\orcl", "DEPLOYMENT").bytes, Dword(1));

    CDSPref read;
    // Neither field is part of the stored form, so reading must leave both as they were.
    read.m_strName = "kept";
    read.m_strDBMSUID = "not stored";
    ASSERT_EQ(store.ReadDataSourceFromRegistry("orcl", &read), ERROR_SUCCESS);
    EXPECT_EQ(StoredFields(read), StoredFields(written));
    EXPECT_EQ(read.m_strName.Str(), "kept");
    EXPECT_EQ(read.m_strDBMSUID.Str(), "not stored");
}

TEST_F(DataSourceRegistryStore, FlagsAreStoredInvertedBothWays) {
    const struct {
        BOOL askEachTime;
        BOOL sameAsDevelopment;
        DWORD remember;
        // The fourth combination, both FALSE, is covered by the full definition in the test above.
        DWORD deployment;
    } cases[] = {{TRUE, TRUE, 0, 0}, {TRUE, FALSE, 0, 1}, {FALSE, TRUE, 1, 0}};
    for (const auto& c : cases) {
        CDSPref written;
        written.m_dwKind = kSourceOracle;
        written.m_strHost = "h";
        written.m_bAskEachTime = c.askEachTime;
        written.m_bSameAsDevelopment = c.sameAsDevelopment;
        ASSERT_EQ(store.WriteDataSourceToRegistry("flags", &written), ERROR_SUCCESS);
        EXPECT_EQ(ReadRaw(kKindKey + "\\flags", "REMEMBER").bytes, Dword(c.remember));
        EXPECT_EQ(ReadRaw(kKindKey + "\\flags", "DEPLOYMENT").bytes, Dword(c.deployment));
        CDSPref read;
        // Starts from the opposite of the expected flag, so a read that skipped it would fail.
        read.m_bAskEachTime = !c.askEachTime;
        read.m_bSameAsDevelopment = !c.sameAsDevelopment;
        ASSERT_EQ(store.ReadDataSourceFromRegistry("flags", &read), ERROR_SUCCESS);
        EXPECT_EQ(read.m_bAskEachTime, c.askEachTime);
        EXPECT_EQ(read.m_bSameAsDevelopment, c.sameAsDevelopment);
    }
    // Any non-zero stored value counts as set.
    WriteRaw(kKindKey + "\\flags", "REMEMBER", REG_DWORD, Dword(7));
    CDSPref read;
    ASSERT_EQ(store.ReadDataSourceFromRegistry("flags", &read), ERROR_SUCCESS);
    EXPECT_FALSE(read.m_bAskEachTime);
}

// The stored form may hold zero bytes; it is kept and read by its exact length. Writes are
// repeated until forms with zero bytes were met (the vector is random, so each form has about a
// one in sixteen chance).
TEST_F(DataSourceRegistryStore, PasswordsAreEncipheredAndKeepEveryByteOfTheirStoredForm) {
    const CDSPref written = FullDefinition();
    int formsWithZero = 0;
    // Stops at three forms with an inner zero byte. With one in sixteen and five passwords per
    // round that takes about ten rounds; the limit of 200 only keeps a broken store from looping
    // on.
    for (int round = 0; round < 200 && formsWithZero < 3; ++round) {
        ASSERT_EQ(store.WriteDataSourceToRegistry("orcl", &written), ERROR_SUCCESS);
        for (const char* name : kPasswordValues) {
            const RawValue raw = ReadRaw(kKindKey + "\\orcl", name);
            ASSERT_EQ(raw.type, REG_SZ);
            // For the 11-character password: 8 bytes of vector, 16 of padded text and 1 terminator
            // make 25, and 25 % 8 is 1.
            ASSERT_EQ(raw.bytes.size() % 8, 1u) << name;  // whole blocks and the terminator
            ASSERT_EQ(raw.bytes.back(), '\0');
            // The last byte is always the terminator, so only a zero found before it counts as
            // part of the form.
            if (raw.bytes.find('\0') < raw.bytes.size() - 1)
                ++formsWithZero;
        }
        // Read back in each round, including those with zero bytes: a reader that took the form as
        // a C string would cut it there and lose the password.
        CDSPref read;
        ASSERT_EQ(store.ReadDataSourceFromRegistry("orcl", &read), ERROR_SUCCESS);
        ASSERT_EQ(StoredFields(read), StoredFields(written)) << "round " << round;
    }
    EXPECT_GE(formsWithZero, 3);

    const std::string hive = ReadFile(corvane::registry::HiveFilePath(HKEY_CURRENT_USER));
    // Proves first that the file really holds the definition; on an empty file the searches below
    // would succeed without meaning anything.
    ASSERT_NE(hive.find("SRVDBPWD"), std::string::npos);
    for (const CString* password : {&written.m_strPWD, &written.m_strDBPWD, &written.m_strSrvPWD,
                                    &written.m_strSrvDBPWD, &written.m_strSrvDBMSPWD})
        EXPECT_EQ(hive.find(password->Str()), std::string::npos) << password->Str();
    // Plain ASCII pieces, which would be found even where the file escapes other characters of a
    // password.
    EXPECT_EQ(hive.find("srv db pass"), std::string::npos);
    EXPECT_EQ(hive.find("Tr0ub4dor"), std::string::npos);
}

TEST_F(DataSourceRegistryStore, EmptyPasswordsAreEmptyTexts) {
    CDSPref written;
    written.m_dwKind = kSourceOracle;
    written.m_strHost = "h";
    ASSERT_EQ(store.WriteDataSourceToRegistry("plain", &written), ERROR_SUCCESS);
    for (const char* name : kPasswordValues)
        EXPECT_EQ(ReadRaw(kKindKey + "\\plain", name).bytes, std::string(1, '\0')) << name;
    CDSPref read;
    // Old values in the record must be replaced by the stored empty ones, not kept.
    read.m_strPWD = "old";
    read.m_strSrvDBPWD = "old";
    ASSERT_EQ(store.ReadDataSourceFromRegistry("plain", &read), ERROR_SUCCESS);
    EXPECT_TRUE(read.m_strPWD.IsEmpty());
    EXPECT_TRUE(read.m_strSrvDBPWD.IsEmpty());
}

// python3-cryptography's Blowfish deciphers what the hive file holds: the key is the MD5 digest
// of the registry password key, the first 8 bytes the vector, line feeds the padding.
TEST_F(DataSourceRegistryStore, HiveFilePasswordsDecipherWithAnOutsideBlowfish) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << "no python3";
    CDSPref written = FullDefinition();
    // Twelve bytes with accented letters, a control character and 7F, so the outside check also
    // goes through the escapes of the hive file. It has no line feed, as that would count as
    // padding.
    written.m_strPWD = CString(std::string_view("p\xE4ssw\xF6rd \x01\x7F!", 12));
    ASSERT_EQ(store.WriteDataSourceToRegistry("orcl", &written), ERROR_SUCCESS);

    const std::string dir = MakeTempDir("hive");
    // The script hashes the key itself, so the derivation of the cipher key is checked as well and
    // not just the cipher.
    ASSERT_TRUE(WriteFile(dir + "/key", GetRegistryPasswordKey()));
    // The script walks the hive text, remembers the current section and picks the values ending in
    // PWD below Oracle\orcl. It undoes the escapes, takes 8 bytes as the vector, deciphers the
    // rest in CBC mode, strips the line feeds and writes each result to a file named after its
    // value. Backslashes pass through two languages: four in the C++ literal are two in Python,
    // which mean one.
    ASSERT_TRUE(WriteFile(dir + "/check.py",
                          std::string("import hashlib, re, sys\n") +
                              corvane::test::kPythonImportBlowfish +
                              "from cryptography.hazmat.primitives.ciphers import Cipher, modes\n"
                              "hive, d = sys.argv[1], sys.argv[2]\n"
                              "key = hashlib.md5(open(d + '/key', 'rb').read()).digest()\n"
                              "section = None\n"
                              "out = {}\n"
                              "def unquote(t):\n"
                              "    b, i = bytearray(), 0\n"
                              "    while i < len(t):\n"
                              "        if t[i] == '\\\\' and t[i + 1] == 'x':\n"
                              "            b.append(int(t[i + 2:i + 4], 16)); i += 4\n"
                              "        elif t[i] == '\\\\':\n"
                              "            b.append(ord(t[i + 1])); i += 2\n"
                              "        else:\n"
                              "            b.append(ord(t[i])); i += 1\n"
                              "    return bytes(b)\n"
                              "for line in open(hive, encoding='ascii').read().splitlines():\n"
                              "    if line.startswith('['):\n"
                              "        section = line\n"
                              "        continue\n"
                              "    m = re.match(r'^\"([A-Z]*PWD)\"=sz:\"(.*)\"$', line)\n"
                              "    if section and section.endswith('\\\\Oracle\\\\orcl]') and m:\n"
                              "        form = unquote(m.group(2))\n"
                              "        c = Cipher(Blowfish(key), modes.CBC(form[:8])).decryptor()\n"
                              "        plain = c.update(form[8:]) + c.finalize()\n"
                              "        out[m.group(1)] = plain.rstrip(b'\\n')\n"
                              "for name in sorted(out):\n"
                              "    open(d + '/' + name, 'wb').write(out[name])\n"));
    // Paths are in single quotes for the shell, and errors join the normal output so that they
    // appear in the test log.
    const std::string command = std::string(corvane::test::kPython) + " '" + dir + "/check.py' '" +
                                corvane::registry::HiveFilePath(HKEY_CURRENT_USER) + "' '" + dir +
                                "' 2>&1";
    // An exception in the script, for instance from a form that isn't whole blocks, ends it with a
    // non-zero status and stops the test here.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile(dir + "/PWD"), written.m_strPWD.Str());
    EXPECT_EQ(ReadFile(dir + "/DBPWD"), written.m_strDBPWD.Str());
    EXPECT_EQ(ReadFile(dir + "/SRVPWD"), written.m_strSrvPWD.Str());
    EXPECT_EQ(ReadFile(dir + "/SRVDBPWD"), written.m_strSrvDBPWD.Str());
    EXPECT_EQ(ReadFile(dir + "/SRVDBMSPWD"), written.m_strSrvDBMSPWD.Str());
}

// Earlier versions wrote no Version "4.0" and kept passwords in the older scrambled form.
TEST_F(DataSourceRegistryStore, OlderDefinitionsHaveTheirPasswordsDecodedTheOlderWay) {
    // Builds the stored form of an older password: the bit-roll encoding without a key, its exact
    // length and a terminator. It uses EXPECT because ASSERT can't return from a function that has
    // a result.
    auto scrambled = [](const char* password) {
        CCipherText text;
        text.AssignBytes(password, uint32_t(strlen(password)));
        EXPECT_EQ(text.EncodeWith(kCipherBitRoll, nullptr), kCipherDone);
        return std::string(text.GetString(), text.GetCharCount()) + '\0';
    };
    // The cast gives both elements one type; nullptr next to a literal would leave the list
    // without a common one.
    for (const char* version : {static_cast<const char*>(nullptr), "3.0"}) {
        SCOPED_TRACE(version != nullptr ? version : "no version");
        // The second round has to start without the values of the first.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        const std::string key = kKindKey + "\\old";
        WriteRaw(key, "HostType", REG_DWORD, Dword(kSourceOracle));
        WriteRaw(key, "HostName", REG_SZ, std::string("oldhost", 8));
        if (version != nullptr)
            WriteRaw(key, "Version", REG_SZ, std::string(version) + '\0');
        WriteRaw(key, "PWD", REG_SZ, scrambled("secret"));
        WriteRaw(key, "SRVDBMSPWD", REG_SZ, scrambled("other pass"));
        WriteRaw(key, "DBPWD", REG_SZ, std::string(1, '\0'));
        // Written because a missing DEPLOYMENT alone turns the result into ERROR_FILE_NOT_FOUND.
        // Other values left out here, such as UID, don't affect it.
        WriteRaw(key, "DEPLOYMENT", REG_DWORD, Dword(0));
        CDSPref read;
        ASSERT_EQ(store.ReadDataSourceFromRegistry("old", &read), ERROR_SUCCESS);
        EXPECT_EQ(read.m_strHost.Str(), "oldhost");
        EXPECT_EQ(read.m_strPWD.Str(), "secret");
        EXPECT_EQ(read.m_strSrvDBMSPWD.Str(), "other pass");
        EXPECT_TRUE(read.m_strDBPWD.IsEmpty());
    }
}

// Missing values follow two rules. Kind, host, database and the flags keep what the record held;
// the other texts, such as the deployment name, become empty. A caller that reuses a record
// therefore gets a mixture when the definition is incomplete.
TEST_F(DataSourceRegistryStore, MissingValuesFollowTheirFieldsRules) {
    const std::string key = kKindKey + "\\partial";
    CDSPref before;
    before.m_dwKind = 0x6A646263;  // 'jdbc'
    before.m_strHost = "prior host";
    before.m_strDatabase = "prior db";
    before.m_strUID = "prior uid";
    before.m_strDeployName = "prior deploy";
    before.m_bAskEachTime = FALSE;
    before.m_bSameAsDevelopment = FALSE;

    // No HostType: neither host nor version is read, so the scrambler is not used either.
    WriteRaw(key, "HostName", REG_SZ, std::string("unread", 7));
    WriteRaw(key, "UID", REG_SZ, std::string("user", 5));
    WriteRaw(key, "Version", REG_SZ, std::string("4.0", 4));
    WriteRaw(key, "SRVUID", REG_SZ, std::string("deployer", 9));
    // A filled record is needed here, as a fresh one couldn't show the difference between kept and
    // emptied.
    CDSPref read = before;
    EXPECT_EQ(store.ReadDataSourceFromRegistry("partial", &read), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read.m_dwKind, before.m_dwKind);
    EXPECT_EQ(read.m_strHost.Str(), "prior host");
    EXPECT_EQ(read.m_strDatabase.Str(), "prior db");
    EXPECT_EQ(read.m_strUID.Str(), "user");
    EXPECT_EQ(read.m_strSrvUID.Str(), "deployer");
    EXPECT_TRUE(read.m_strDeployName.IsEmpty());
    EXPECT_FALSE(read.m_bAskEachTime);
    EXPECT_FALSE(read.m_bSameAsDevelopment);

    // Everything but DEPLOYMENT: all read, the result still that of the missing value.
    CDSPref full = FullDefinition();
    ASSERT_EQ(store.WriteDataSourceToRegistry("nodeploy", &full), ERROR_SUCCESS);
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, (kKindKey + "\\nodeploy").c_str(), &handle),
              ERROR_SUCCESS);
    // Removed by hand after a complete write, so that this is the single value missing.
    ASSERT_EQ(RegDeleteValueA(handle, "DEPLOYMENT"), ERROR_SUCCESS);
    RegCloseKey(handle);
    // A fresh record has the flag set, and the missing value leaves it so; that is why the
    // expected record is changed to TRUE below.
    read = CDSPref();
    EXPECT_EQ(store.ReadDataSourceFromRegistry("nodeploy", &read), ERROR_FILE_NOT_FOUND);
    full.m_bSameAsDevelopment = TRUE;  // kept from the fresh record
    EXPECT_EQ(StoredFields(read), StoredFields(full));
}

// A definition that was never stored reads as all values missing, and looking creates nothing.
TEST_F(DataSourceRegistryStore, ReadingOrListingWhatIsMissingCreatesNothing) {
    // Snapshot for the comparison at the end, which catches any key created along the way.
    const std::string empty = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    CDSPref read;
    read.m_dwKind = kSourceOracle;
    read.m_strHost = "host";
    read.m_strDatabase = "db";
    read.m_strUID = "uid";
    read.m_strSrvDBPWD = "pw";
    read.m_bAskEachTime = FALSE;
    EXPECT_EQ(store.ReadDataSourceFromRegistry("never", &read), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read.m_strHost.Str(), "host");
    EXPECT_EQ(read.m_strDatabase.Str(), "db");
    EXPECT_EQ(read.m_dwKind, kSourceOracle);
    EXPECT_FALSE(read.m_bAskEachTime);
    EXPECT_TRUE(read.m_strUID.IsEmpty());
    EXPECT_TRUE(read.m_strSrvDBPWD.IsEmpty());
    CDSBasicInfoArray names;
    // Without a list key the count is 0; it is not one more than the number of names, as it is
    // when a list exists.
    EXPECT_EQ(store.EnumDataSourceNamesInRegistry(&names), 0);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_FALSE(store.IsDataSourceNameInRegistry("never"));
    // Deleting succeeds as long as there is no list at all. Once one exists, an unknown name gives
    // ERROR_FILE_NOT_FOUND, as the listing test shows.
    EXPECT_EQ(store.DeleteDataSourceFromRegistry("never"), ERROR_SUCCESS);
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), empty);
    EXPECT_FALSE(KeyExists(kKindKey));
}

TEST_F(DataSourceRegistryStore, NamesThatAddressAnotherKeyAreRefusedUntouched) {
    CDSPref definition = FullDefinition();
    // The definition "a" exists so that "a\b" would point below a real key.
    ASSERT_EQ(store.WriteDataSourceToRegistry("a", &definition), ERROR_SUCCESS);
    const std::string before = corvane::registry::DumpHive(HKEY_CURRENT_USER);
    // An empty name would address the key of the kind itself, both spellings of "Data Sources" the
    // name list, since registry keys ignore case, and a backslash a key one level deeper.
    for (const char* name : {"", "Data Sources", "data sources", "a\\b"}) {
        SCOPED_TRACE(name);
        CDSPref read;
        read.m_strUID = "kept";
        EXPECT_EQ(store.ReadDataSourceFromRegistry(name, &read), ERROR_INVALID_NAME);
        // The refusal comes before any field is touched; otherwise the missing UID would have
        // emptied this one.
        EXPECT_EQ(read.m_strUID.Str(), "kept");
        EXPECT_EQ(store.WriteDataSourceToRegistry(name, &definition), ERROR_INVALID_NAME);
        EXPECT_EQ(store.AddDataSourceNameToRegistry(name, CString('\0')), ERROR_INVALID_NAME);
        EXPECT_EQ(store.DeleteDataSourceFromRegistry(name), ERROR_INVALID_NAME);
    }
    EXPECT_EQ(corvane::registry::DumpHive(HKEY_CURRENT_USER), before);
}

TEST_F(DataSourceRegistryStore, ListsDeletesAndAnswersNotFoundForNamesNeverStored) {
    CDSPref definition;
    definition.m_dwKind = kSourceOracle;
    definition.m_strHost = "h";
    for (const char* name : {"zeta", "Alpha", "mid dle"})
        ASSERT_EQ(store.WriteDataSourceToRegistry(name, &definition), ERROR_SUCCESS);
    // Puts a name with a description into the list without writing a definition for it.
    ASSERT_EQ(store.AddDataSourceNameToRegistry("described", "text"), ERROR_SUCCESS);
    EXPECT_EQ(ReadRaw(kListKey, "described").bytes, std::string("text", 5));

    CDSBasicInfoArray names;
    names.Add(new CDSBasicInfo("already there"));
    // Four names plus the final call that finds nothing make 5. The array also has 5 elements, but
    // for another reason: the names are appended to the one already there.
    EXPECT_EQ(store.EnumDataSourceNamesInRegistry(&names), 5);  // one call past the last
    ASSERT_EQ(names.GetSize(), 5);
    // Names come in the order they were stored, not sorted.
    const char* const expected[] = {"already there", "zeta", "Alpha", "mid dle", "described"};
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        EXPECT_EQ(names.GetInfo(i)->m_strName.Str(), expected[i]);
    EXPECT_TRUE(names.GetInfo(1)->m_strDescription.IsEmpty());
    EXPECT_EQ(names.GetInfo(4)->m_strDescription.Str(), "text");
    // Looking up a name ignores case, although listing keeps the spelling it was written with.
    EXPECT_TRUE(store.IsDataSourceNameInRegistry("ALPHA"));

    // Removes the definition's key as well as its list entry, which is why both are checked. Other
    // definitions stay.
    EXPECT_EQ(store.DeleteDataSourceFromRegistry("Alpha"), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(kKindKey + "\\Alpha"));
    EXPECT_EQ(ReadRaw(kListKey, "Alpha").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteDataSourceFromRegistry("Alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.DeleteDataSourceFromRegistry("never"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(KeyExists(kKindKey + "\\zeta"));
    EXPECT_FALSE(store.IsDataSourceNameInRegistry("Alpha"));
}

TEST_F(DataSourceRegistryStore, KindsKeepTheirDefinitionsApart) {
    TDSrcRegistryStore jdbc("JDBC");
    CDSPref definition;
    definition.m_dwKind = kSourceOracle;
    definition.m_strHost = "oracle host";
    ASSERT_EQ(store.WriteDataSourceToRegistry("same", &definition), ERROR_SUCCESS);
    definition.m_strHost = "jdbc host";
    // The same name under another kind is a separate definition and must not overwrite the first.
    ASSERT_EQ(jdbc.WriteDataSourceToRegistry("same", &definition), ERROR_SUCCESS);
    CDSPref read;
    ASSERT_EQ(store.ReadDataSourceFromRegistry("same", &read), ERROR_SUCCESS);
    EXPECT_EQ(read.m_strHost.Str(), "oracle host");
    ASSERT_EQ(jdbc.DeleteDataSourceFromRegistry("same"), ERROR_SUCCESS);
    EXPECT_TRUE(store.IsDataSourceNameInRegistry("same"));
    // The list key remains after its last name is gone, so the kind still counts as having a list.
    EXPECT_TRUE(KeyExists(std::string(kDataSourcesRegistryRoot) + "\\JDBC\\Data Sources"));
}

}  // namespace
