/*
 * Checks that the label of a field is kept in the preferences file and read back under a key made
 * of two names joined by a full stop. The tests write and read through two free functions, and
 * some also look behind them, at the raw bytes of the file or at its records, to pin the layout.
 * The file at PreferencesFileNativePath is shared state, so the fixture removes it before and
 * after each test.
 */
#include "studio/shell/core/builder_field_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/paths.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/preferences_file_path.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::PreferencesFileNativePath;
using corvane::test::ReadFile;

class BuilderFieldSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { std::remove(PreferencesFileNativePath().c_str()); }
    void TearDown() override { std::remove(PreferencesFileNativePath().c_str()); }
};

// The records of the file, in order.
std::vector<PreferenceRecord> Records() {
    std::vector<PreferenceRecord> records;
    CPreferencesFile file;
    // ReadRecord hands out one record per call, and the first empty optional ends the loop.
    while (std::optional<PreferenceRecord> record = file.ReadRecord())
        records.push_back(*record);
    return records;
}

TEST_F(BuilderFieldSettingsTest, DefaultLabelsComeFromTheName) {
    struct Case {
        const char* name;
        const char* label;
    };
    // Without a record the label is built from the name: the first character goes to upper case
    // and underscores become spaces. In "_id" the underscore is itself the first character, so the
    // i stays small.
    const Case cases[] = {
        {"order_date", "Order date"},
        {"_id", " id"},
        {"Qty", "Qty"},
        {"9lives_x", "9lives x"},
        {"\xE9t\xE9_lieu", "\xE9t\xE9 lieu"},  // above 127: first character unchanged
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString text;
        EXPECT_FALSE(ReadPreferenceFieldRecord("orders", c.name, text));
        EXPECT_EQ(std::string(text), c.label);
    }
    // The default only fills an empty text. One that the caller has set stays, and the false
    // result still says that no record was found.
    CString given = "Kept";
    EXPECT_FALSE(ReadPreferenceFieldRecord("orders", "order_date", given));
    EXPECT_EQ(std::string(given), "Kept");
}

TEST_F(BuilderFieldSettingsTest, WrittenLabelIsTheRecordOfTheLayout) {
    ASSERT_TRUE(WritePreferenceFieldRecord("orders", "order_date", "Order Date"));
    const std::vector<uint8_t> header = corvane::test::FromHex("54646C4601008D000000");
    std::string golden(header.begin(), header.end());
    golden += "orders.order_date";
    // The key area is 129 bytes wide: 17 characters of key and 112 zero bytes. The text follows it
    // and ends in two zero bytes.
    golden += std::string(129 - 17, '\0');
    golden += std::string("Order Date") + '\0' + '\0';
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), golden);

    // A stored record replaces text already in the variable, which a default does not.
    CString text = "ignored";
    EXPECT_TRUE(ReadPreferenceFieldRecord("orders", "order_date", text));
    EXPECT_EQ(std::string(text), "Order Date");
}

TEST_F(BuilderFieldSettingsTest, WritingAgainReplacesTheRecord) {
    ASSERT_TRUE(WritePreferenceFieldRecord("p", "name", "First"));
    ASSERT_TRUE(WritePreferenceFieldRecord("p", "other", "Other"));
    ASSERT_TRUE(WritePreferenceFieldRecord("p", "name", "Second"));
    CString text;
    EXPECT_TRUE(ReadPreferenceFieldRecord("p", "name", text));
    EXPECT_EQ(std::string(text), "Second");

    // The rewritten record moves to the end: p.name was written first and now stands behind
    // p.other. The data of a record begins with the key and a zero byte, so it can be compared as
    // a C string.
    const std::vector<PreferenceRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(records[0].data.data()), "p.other");
    EXPECT_STREQ(reinterpret_cast<const char*>(records[1].data.data()), "p.name");

    // An empty stored text is a stored text.
    ASSERT_TRUE(WritePreferenceFieldRecord("p", "name", ""));
    text = "x";
    EXPECT_TRUE(ReadPreferenceFieldRecord("p", "name", text));
    EXPECT_EQ(std::string(text), "");
}

TEST_F(BuilderFieldSettingsTest, KeyOverTheKeyAreaIsRefusedAndWritesNothing) {
    ASSERT_TRUE(WritePreferenceFieldRecord("p", "kept", "Kept"));
    const std::string before = ReadFile(PreferencesFileNativePath());

    // 60 characters, the full stop and 67 more make 128, which with a closing zero byte fills the
    // 129 bytes of the key area. One character more leaves no room for that byte.
    const std::string prefix(60, 'p');
    const CString fits(std::string_view(std::string(128 - 61, 'n')));  // key of 128
    const CString over(std::string_view(std::string(129 - 61, 'n')));  // key of 129
    EXPECT_FALSE(WritePreferenceFieldRecord(prefix.c_str(), over, "Too long"));
    EXPECT_EQ(ReadFile(PreferencesFileNativePath()), before);

    ASSERT_TRUE(WritePreferenceFieldRecord(prefix.c_str(), fits, "Fits"));
    CString text;
    EXPECT_TRUE(ReadPreferenceFieldRecord(prefix.c_str(), fits, text));
    EXPECT_EQ(std::string(text), "Fits");
    EXPECT_EQ(Records().size(), 2u);
}

}  // namespace
