/*
 * Checks the preferences file through its own calls and through raw bytes on disk, which fixes
 * both the record layout and the treatment of damaged tails. A record is a 4-byte tag, a 2-byte
 * kind and a 4-byte data length, low byte first, then the data. Keyed data is a 129-byte key area,
 * the value and two zero bytes. AppendKeyed and FindValue each work on a fresh CPreferencesFile,
 * so what one writes the other must read back from disk. The cases share one configuration folder,
 * which the fixture clears around each of them.
 */
#include "studio/shell/core/preferences_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "platform/core/global_memory.h"
#include "platform/registry/locations.h"
#include "studio/shell/core/preferences_file_path.h"
#include "studio/user_message_checks.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::PreferencesFileNativePath;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

std::string NativeDir() {
    return corvane::ConfigDir();
}

// Bytes from hexadecimal pairs; blanks and line breaks between pairs are ignored.
std::string Hex(const char* hex) {
    std::string compact;
    for (const char* p = hex; *p; ++p)
        if (*p != ' ' && *p != '\n')
            compact += *p;
    const std::vector<uint8_t> bytes = corvane::test::FromHex(compact.c_str());
    return std::string(bytes.begin(), bytes.end());
}

std::string Zeros(size_t n) {
    return std::string(n, '\0');
}

// The two records of the layout, byte by byte: 'FldT' key "orders.order_date" value
// "Order Date", then 'mTbl' key "tables" value "a<TAB>b<TAB>".
std::string GoldenTwoRecords() {
    // The length 0x8D is 141: a key area of 17 characters and 112 zeros, 10 characters of value,
    // and 2 zeros. In the second record 0x87 is 135, from 6 + 123, then 4, then 2.
    return Hex("54 64 6C 46  01 00  8D 00 00 00"
               "6F 72 64 65 72 73 2E 6F 72 64 65 72 5F 64 61 74 65") +
           Zeros(112) + Hex("4F 72 64 65 72 20 44 61 74 65 00 00") +
           Hex("6C 62 54 6D  01 00  87 00 00 00"
               "74 61 62 6C 65 73") +
           Zeros(123) + Hex("61 09 62 09 00 00");
}

// The block is moveable, so its bytes can be reached only between GlobalLock and GlobalUnlock. The
// caller frees it.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The optional is dereferenced unchecked, so the key may have at most 128 characters. Appending
// from a handle leaves the block with the caller, hence the GlobalFree whether or not the append
// worked.
bool AppendKeyed(uint32_t tag, const char* key, const char* value) {
    CPreferencesFile file;
    HGLOBAL block = BlockOf(*MakeKeyedPreferenceData(key, value));
    const bool done = file.EnsureOpen() && file.AppendRecordFromHandle(tag, block, 1);
    GlobalFree(block);
    return done;
}

// The value of the keyed record found, or "<none>".
std::string FindValue(uint32_t tag, const char* key) {
    CPreferencesFile file;
    HGLOBAL block = nullptr;
    uint16_t kind = 0;
    if (!file.FindKeyedRecord(tag, key, block, kind))
        return "<none>";
    // Skips the 129-byte key area. The zeros behind the value let it be read as a C string. A
    // block that was found belongs to the caller and has to be freed.
    const std::string value = static_cast<const char*>(GlobalLock(block)) + 129;
    GlobalUnlock(block);
    GlobalFree(block);
    return value;
}

// Gives the bytes a record should have on disk. They come from the encoder itself, so comparisons
// with them rest on the case that checks the layout against GoldenTwoRecords.
std::string Record(uint32_t tag, const char* key, const char* value) {
    const std::vector<BYTE> data = *MakeKeyedPreferenceData(key, value);
    const std::vector<BYTE> bytes = EncodePreferenceRecord({tag, 1, data});
    return std::string(bytes.begin(), bytes.end());
}

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveAll(); }
    void TearDown() override { RemoveAll(); }
    // Also runs before each test, since a run that was broken off may have left files behind. The
    // results are ignored because most tests create just some of these files.
    static void RemoveAll() {
        const std::string path = PreferencesFileNativePath();
        std::remove(path.c_str());
        std::remove((path + ".damaged").c_str());
        std::remove((NativeDir() + "/Temp_Prefs").c_str());
        std::remove((NativeDir() + "/Zelta_Editor_Prefs").c_str());
    }
};

constexpr uint32_t kFldT = kPreferenceTagFieldLabel;
constexpr uint32_t kTbl = kPreferenceTagTableList;

TEST_F(PreferencesFileTest, FileIsTheLoginNameInTheConfigurationFolder) {
    // The name comes from the password database for the effective user, not from an environment
    // variable.
    passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    CPreferencesFile file;
    EXPECT_EQ(std::string(file.GetPath()),
              ToStoredPath(corvane::ConfigDir()) + "\\" + user->pw_name + ".prf");
    ASSERT_TRUE(file.EnsureOpen());
    file.Close();
    // Opening and closing alone must put no bytes in the file.
    EXPECT_EQ(ReadFile(corvane::ConfigDir() + "/" + user->pw_name + ".prf"), "");
}

TEST_F(PreferencesFileTest, WriterMatchesTheLayoutAndReaderReadsIt) {
    ASSERT_TRUE(AppendKeyed(kFldT, "orders.order_date", "Order Date"));
    ASSERT_TRUE(AppendKeyed(kTbl, "tables", "a\tb\t"));
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), GoldenTwoRecords());

    // The hand-made bytes read back the same way.
    ASSERT_TRUE(WriteFile(PreferencesFileNativePath(), GoldenTwoRecords()));
    EXPECT_EQ(FindValue(kFldT, "orders.order_date"), "Order Date");
    EXPECT_EQ(FindValue(kTbl, "tables"), "a\tb\t");
    CPreferencesFile file;
    ASSERT_TRUE(file.EnsureOpen());
    std::optional<PreferenceRecord> first = file.ReadRecord();
    ASSERT_TRUE(first);
    // The number reads in reverse of the file order: 54 64 6C 46 on disk is 0x466C6454.
    EXPECT_EQ(first->tag, 0x466C6454u);
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->data.size(), 10u + 131u);
    std::optional<PreferenceRecord> second = file.ReadRecord();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->tag, 0x6D54626Cu);
    // At the end of the last whole record the reader gives an empty result.
    EXPECT_FALSE(file.ReadRecord());
}

TEST_F(PreferencesFileTest, EmptyFileFindsNothingAndOneAppendMakesOneRecord) {
    CPreferencesFile file;
    HGLOBAL block = nullptr;
    // Starts at 7 so that the check below shows a failed search setting it to 0, not leaving it
    // alone.
    uint16_t kind = 7;
    EXPECT_FALSE(file.FindRecord(kFldT, block, kind));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(file.FindKeyedRecord(kFldT, "a", block, kind));
    EXPECT_FALSE(file.ReadRecord());

    // A null or empty block writes nothing.
    EXPECT_FALSE(file.AppendRecordFromHandle(kFldT, nullptr, 1));
    ASSERT_TRUE(file.AppendRecord({0x41424344, 3, {}}));
    file.Close();
    // A record without data is its 10-byte header with a length of zero, and it still counts as a
    // record that can be found.
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), Hex("44 43 42 41 03 00 00 00 00 00"));

    ASSERT_TRUE(file.EnsureOpen());
    // The block handed out is one byte longer than the data, to hold a closing zero.
    ASSERT_TRUE(file.FindRecord(0x41424344, block, kind));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(GlobalSize(block), 1u);  // the terminating zero alone
    GlobalFree(block);
}

TEST_F(PreferencesFileTest, LastMatchWinsByKeyFirstWinsByTagAndKeysMatchWhole) {
    ASSERT_TRUE(AppendKeyed(kFldT, "t.name", "first"));
    ASSERT_TRUE(AppendKeyed(kTbl, "t.name", "other tag"));
    ASSERT_TRUE(AppendKeyed(kFldT, "t.name_long", "longer key"));
    ASSERT_TRUE(AppendKeyed(kFldT, "t.name", "second"));

    // Appending a record with the same tag and key is enough to replace a value, because a search
    // by key takes the last match. The older record stays in the file.
    EXPECT_EQ(FindValue(kFldT, "t.name"), "second");
    EXPECT_EQ(FindValue(kFldT, "t.name_long"), "longer key");
    // A key that is the beginning of a stored one must not match, just as "t.name" must not find
    // "t.name_long".
    EXPECT_EQ(FindValue(kFldT, "t.nam"), "<none>");
    EXPECT_EQ(FindValue(kFldT, "T.NAME"), "<none>");  // case counts
    EXPECT_EQ(FindValue(kTbl, "t.name"), "other tag");

    CPreferencesFile file;
    HGLOBAL block = nullptr;
    uint16_t kind = 0;
    // A search by tag alone stops at the first record, so it gives the value that the search by
    // key passes over.
    ASSERT_TRUE(file.FindRecord(kFldT, block, kind));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)) + 129, "first");
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(PreferencesFileTest, RemoveKeepsOrderAndIgnoresALeftOverTemporaryFile) {
    ASSERT_TRUE(AppendKeyed(kFldT, "a", "1"));
    ASSERT_TRUE(AppendKeyed(kFldT, "gone", "2"));
    ASSERT_TRUE(AppendKeyed(kTbl, "gone", "3"));
    ASSERT_TRUE(AppendKeyed(kFldT, "b", "4"));
    ASSERT_TRUE(AppendKeyed(kFldT, "gone", "5"));
    // An interrupted rewrite left the removed key behind.
    ASSERT_TRUE(WriteFile(NativeDir() + "/Temp_Prefs", Record(kFldT, "gone", "old")));

    CPreferencesFile file;
    // Tag and key must both match. Both field label records named "gone" go, the table record of
    // that name stays, and the others keep their order. The stale record in Temp_Prefs must not
    // reach the result.
    ASSERT_TRUE(file.RemoveKeyedRecords(kFldT, "gone"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()),
              Record(kFldT, "a", "1") + Record(kTbl, "gone", "3") + Record(kFldT, "b", "4"));
    EXPECT_EQ(FindValue(kFldT, "gone"), "<none>");
    // Opened directly because the question is whether the file exists; an empty string from
    // ReadFile would not tell a missing file from an empty one.
    FILE* temp = std::fopen((NativeDir() + "/Temp_Prefs").c_str(), "rb");
    EXPECT_EQ(temp, nullptr);
    if (temp)
        std::fclose(temp);

    // The object opens the file again for its next operation.
    EXPECT_EQ(std::string(file.GetPath()), std::string(CPreferencesFile().GetPath()));
    // The removal left the object closed, and no EnsureOpen comes before this append, so the
    // append has to open the file itself.
    EXPECT_TRUE(file.AppendRecord({kFldT, 1, *MakeKeyedPreferenceData("c", "6")}));
    file.Close();
    EXPECT_EQ(FindValue(kFldT, "c"), "6");
}

TEST_F(PreferencesFileTest, LengthBeyondTheEndIsDamageNotAnAllocation) {
    // The second header claims 0xFFFFFFF0 bytes, close to 4 GiB, while two follow. The length must
    // be held against the bytes left before it is used as a size.
    const std::string whole = Record(kFldT, "k", "v");
    ASSERT_TRUE(
        WriteFile(PreferencesFileNativePath(), whole + Hex("54 64 6C 46 01 00 F0 FF FF FF 01 02")));
    CPreferencesFile file;
    ASSERT_TRUE(file.EnsureOpen());
    EXPECT_TRUE(file.ReadRecord());
    EXPECT_FALSE(file.ReadRecord());
    file.Close();
    // Damage at the end does not hide the whole records in front of it.
    EXPECT_EQ(FindValue(kFldT, "k"), "v");
}

TEST_F(PreferencesFileTest, AppendAfterARecordCutShortCutsItBackAndKeepsTheBytes) {
    const std::string whole = Record(kFldT, "k", "v");
    // The whole record has 145 bytes: 10 of header and 129 + 4 + 2 of data. Forty bytes keep the
    // header and 30 bytes of data; the 7-byte case ends one byte into the length field.
    const std::string cut = Record(kFldT, "lost", "half").substr(0, 40);
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"data cut short", cut},
        {"header cut short", cut.substr(0, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same paths, so the first round's ".damaged" file must be gone before
        // the second is judged.
        RemoveAll();
        ASSERT_TRUE(WriteFile(PreferencesFileNativePath(), whole + c.tail));
        ASSERT_TRUE(AppendKeyed(kFldT, "new", "n"));
        // The new record must start where the last whole one ends. Behind the partial record its
        // bytes would be read as the missing data, and the record would be lost.
        EXPECT_EQ(ReadFile(PreferencesFileNativePath()), whole + Record(kFldT, "new", "n"));
        EXPECT_EQ(ReadFile(PreferencesFileNativePath() + ".damaged"), c.tail);
        EXPECT_EQ(FindValue(kFldT, "new"), "n");
    }
}

TEST_F(PreferencesFileTest, RemoveOverADamagedTailKeepsTheCutBytes) {
    const std::string cut = Record(kFldT, "lost", "half").substr(0, 40);
    for (const std::string& tail : {cut, cut.substr(0, 7)}) {
        SCOPED_TRACE(tail.size());
        RemoveAll();
        ASSERT_TRUE(WriteFile(PreferencesFileNativePath(),
                              Record(kFldT, "a", "1") + Record(kFldT, "b", "2") + tail));
        CPreferencesFile file;
        // Removal keeps whole records alone, so the partial tail has to be set aside in the
        // ".damaged" file or its bytes would vanish with the old contents.
        ASSERT_TRUE(file.RemoveKeyedRecords(kFldT, "a"));
        EXPECT_EQ(ReadFile(PreferencesFileNativePath()), Record(kFldT, "b", "2"));
        EXPECT_EQ(ReadFile(PreferencesFileNativePath() + ".damaged"), tail);
    }
}

TEST(KeyedPreferenceDataTest, KeysOverTheKeyAreaAreRefused) {
    // The key area has 129 bytes, so 128 characters leave exactly one for the closing zero,
    // checked below at index 128. One character more would leave none, and the result is empty.
    const std::string fits(128, 'k');
    const std::string over(129, 'k');
    const std::optional<std::vector<BYTE>> data = MakeKeyedPreferenceData(fits.c_str(), "x");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 1u + 131u);
    EXPECT_EQ((*data)[128], 0);
    EXPECT_FALSE(MakeKeyedPreferenceData(over.c_str(), "x"));
}

TEST_F(PreferencesFileTest, OldFileIsTakenOverOnYes) {
    const std::string old = Record(kFldT, "old", "kept as it is");
    ASSERT_TRUE(WriteFile(NativeDir() + "/Zelta_Editor_Prefs", old));
    ASSERT_TRUE(WriteFile(PreferencesFileNativePath(), Record(kFldT, "current", "replaced")));
    corvane::test::ScriptedQuestions questions({IDYES});
    CPreferencesFile file;
    file.MigrateOldPreferencesFile(questions.Ask());
    // The old file's bytes arrive unchanged and take the place of the current file, whose own
    // record is lost. The old file is used up, so the question does not come back.
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), old);
    EXPECT_EQ(ReadFile(NativeDir() + "/Zelta_Editor_Prefs"), "");
    const std::vector<CUserMessage>& boxes = questions.asked;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(corvane::test::MessageSays(
        boxes[0], "A 2.02 version of the Corvane Studio preferences file has been found."));
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].text,
              "A 2.02 version of the Corvane Studio preferences file has been found. Do you want "
              "Corvane Studio to convert this file to the new format? Click Yes to convert the "
              "file; click No to delete the old preferences file, including all of your HTML "
              "snippets.");
    EXPECT_EQ(FindValue(kFldT, "old"), "kept as it is");
}

TEST_F(PreferencesFileTest, OldFileIsDeletedOnNoAndNothingIsAskedWithoutOne) {
    const std::string current = Record(kFldT, "current", "stays");
    ASSERT_TRUE(WriteFile(PreferencesFileNativePath(), current));
    ASSERT_TRUE(WriteFile(NativeDir() + "/Zelta_Editor_Prefs", Record(kFldT, "old", "x")));
    corvane::test::ScriptedQuestions questions({IDNO});
    // The answer No deletes the old file and leaves the current one byte for byte as it was.
    CPreferencesFile().MigrateOldPreferencesFile(questions.Ask());
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_TRUE(corvane::test::MessageSays(questions.asked[0], "2.02 version"));
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), current);
    FILE* old = std::fopen((NativeDir() + "/Zelta_Editor_Prefs").c_str(), "rb");
    EXPECT_EQ(old, nullptr);
    if (old)
        std::fclose(old);

    // No old file: no question, no change.
    questions.asked.clear();
    // The list of questions was cleared first, so an entry in it now could come only from this
    // call.
    CPreferencesFile().MigrateOldPreferencesFile(questions.Ask());
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), current);
}

}  // namespace
