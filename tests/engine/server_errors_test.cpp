/*
 * Pins down the server's error reporting: the table of numbers and texts, the records filled from
 * it, the array that collects records, the class names and the mapping from object status to error
 * number. A number is looked up in the table, its texts land in a TErrorRecord, and records are
 * queued in a CErrorArray whose order must survive moves. The unknown-number test swaps in its own
 * log hook and settings, which are process-wide, and restores them before asserting, because a
 * failed ASSERT leaves the test at once.
 */
#include "engine/server_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/server_string_table.h"
#include "foundation/log.h"
#include "metaobj/handler.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// Filled by the log hook and shared by the whole file, so a test clears it before relying on its
// contents.
std::vector<std::string> gLogged;

// Joins category and message with a bar so that one string comparison checks both.
void CollectLog(const char* category, const char* message, uint32_t) {
    gLogged.push_back(std::string(category) + "|" + message);
}

TEST(ServerErrorTable, HoldsEveryNumberOnceWithItsTexts) {
    uint32_t count = 0;
    const ServerErrorEntry* table = GetServerErrorTable(&count);
    // The exact count is asserted, so adding or removing a table entry means changing this number
    // too.
    ASSERT_EQ(count, 143u);
    std::set<int32_t> numbers;
    for (uint32_t i = 0; i < count; ++i) {
        // The set's insert reports false for a number already present, which is how a duplicate
        // entry is caught.
        EXPECT_TRUE(numbers.insert(table[i].number).second) << table[i].number;
        EXPECT_EQ(table[i].errorClass, 0);
        EXPECT_EQ(table[i].number2, 0);
        EXPECT_NE(table[i].message1, nullptr);
        // An entry with nothing more to say carries a single blank as its second text, not null,
        // so callers can use both pointers unchecked.
        EXPECT_NE(table[i].message2, nullptr);
    }
    EXPECT_EQ(table[0].number, -1);
    EXPECT_EQ(table[count - 1].number, -1050);

    struct Case {
        int32_t number;
        const char* message1;
        const char* message2;
        int32_t scriptClass;
    };
    // Texts are compared character for character, including double spaces and the leading blank of
    // -1020. Only -14 in this sample has a nonzero script class.
    const Case cases[] = {
        {-1, "There was not enough memory to complete the requested operation.", " ", 0},
        {-4, "Unable to connect to the specified data source.",
         "Verify that data source is properly configured and that database server is online.", 0},
        {-14, "Invalid scope for this script.", " ", 4},
        {-104, "No data found.", " ", 0},
        {-113, "Unable to communicate with the specified data source.",
         "The existing connection was lost.  Please try again.", 0},
        {-321, "Unable to connect to the specified SMTP sever.", " ", 0},
        {-502,
         "The number of nested returning Branch actions or class file method calls exceeds the "
         "limit.",
         "Check for an endless loop, or increase the returnDepth configuration variable value.", 0},
        {-515, "The Elseif/Else action is valid only when preceeded by If action.", " ", 0},
        {-603, "The array subscript is not within the range for the defined array.", " ", 0},
        {-1000,
         "The maximum number of concurrent URL requests has been exceeded.  Please try again "
         "later.",
         " ", 0},
        {-1020, " The Arguments associated with tags are not defined", " ", 0},
    };
    for (const Case& c : cases) {
        // Starting at -9, a value the sample does not expect, proves that the lookup wrote each
        // output, even where the right answer is 0.
        int32_t errorClass = -9;
        int32_t scriptClass = -9;
        int32_t number2 = -9;
        const char* message1 = nullptr;
        const char* message2 = nullptr;
        ASSERT_TRUE(FindServerErrorEntry(c.number, &errorClass, &scriptClass, &number2, &message1,
                                         &message2))
            << c.number;
        EXPECT_STREQ(message1, c.message1);
        EXPECT_STREQ(message2, c.message2);
        EXPECT_EQ(errorClass, 0);
        EXPECT_EQ(scriptClass, c.scriptClass);
        EXPECT_EQ(number2, 0);
    }
}

TEST(ServerErrorTable, UnknownNumberGivesTheFallbackTextsAndLogsOnce) {
    SetLogHook(CollectLog, 0);
    const int32_t wasEnabled = IsLogEnabled();
    const int descriptor = GetLogDescriptor();
    SetLogDescriptor(-1);
    SetLogEnabled(1);
    gLogged.clear();

    const char* untouched = "keep";
    const char* message1 = untouched;
    // A failed lookup returns false and leaves the caller's pointer alone. The null arguments show
    // that each output is optional.
    EXPECT_FALSE(FindServerErrorEntry(-9999, nullptr, nullptr, nullptr, &message1, nullptr));
    EXPECT_EQ(message1, untouched);

    TErrorRecord record;
    // Nonzero leftovers make sure GetServerErrorInfo resets these fields when the number is
    // unknown, while still recording the number asked for.
    record.errorClass = 5;
    record.number2 = 7;
    GetServerErrorInfo(-9999, &record);
    EXPECT_EQ(record.number1, -9999);
    EXPECT_EQ(record.errorClass, 0);
    EXPECT_EQ(record.number2, 0);
    EXPECT_EQ(Str(record.message1), "Unknown error");
    EXPECT_EQ(Str(record.message2), "Error text missing");

    SetLogEnabled(wasEnabled);
    SetLogDescriptor(descriptor);
    SetLogHook(nullptr, 0);
    // Two entries, because the direct lookup and the one made through GetServerErrorInfo each log
    // the miss once.
    ASSERT_EQ(gLogged.size(), 2u);
    EXPECT_EQ(gLogged[0], "RESOURCE|Failed to get string resource errNum = -9999");

    gLogged.clear();
    EXPECT_FALSE(FindServerErrorEntry(-9999, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(gLogged.empty()) << "nothing is logged while the log is closed";
}

TEST(ServerErrorTable, ScriptErrorsStillRecordTheInternalClass) {
    TErrorRecord record;
    // The script class reported by the lookup is a separate output; the record's errorClass stays
    // internal for this number.
    GetServerErrorInfo(-15, &record);
    EXPECT_EQ(record.errorClass, kErrorClassInternal);
    EXPECT_EQ(Str(record.message1), "Script execution timeout.");
}

TEST(ErrorRecord, StartsEmptyAndCutsLongTexts) {
    TErrorRecord record;
    EXPECT_EQ(record.errorClass, 0);
    EXPECT_EQ(record.number1, 0);
    EXPECT_EQ(record.number2, 0);
    EXPECT_TRUE(record.message1.IsEmpty());
    EXPECT_TRUE(record.position.IsEmpty());

    const std::string longText(400, 'x');
    // 400 characters go in and 254 are kept. The const char* and CText forms must cut at the same
    // length.
    SetErrorText(record.message1, longText.c_str());
    EXPECT_EQ(record.message1.GetCharCount(), 254u) << "a driver message is cut, not dropped";
    SetErrorText(record.message2, CText(longText.c_str()));
    EXPECT_EQ(record.message2.GetCharCount(), 254u);
    // A null text empties the field, so text from an earlier error cannot linger in a reused
    // record.
    SetErrorText(record.message1, static_cast<const char*>(nullptr));
    EXPECT_TRUE(record.message1.IsEmpty());

    TErrorRecord copy(record);
    EXPECT_EQ(Str(copy.message2), std::string(254, 'x'));
    copy.message2.AssignString("changed");
    EXPECT_EQ(record.message2.GetCharCount(), 254u) << "copies own their texts";
}

TEST(ErrorArray, KeepsOrderAcrossMovesAndPrepends) {
    auto make = [](int32_t number) {
        TErrorRecord record;
        record.number1 = number;
        return record;
    };
    CErrorArray before;
    before.Add(make(-1));
    before.Add(make(-2));
    CErrorArray during;
    during.Add(make(-3));

    CErrorArray saved;
    // Moving empties the source and keeps the order, so the errors -1 and -2 can be set aside
    // while others are collected.
    before.MoveAllTo(saved);
    EXPECT_EQ(before.GetCount(), 0u);
    EXPECT_EQ(saved.GetCount(), 2u);

    // Saved errors go in front as a block, still in their own order: -1, -2, then the -3 already
    // there. Prepending them one by one from the start would give -2, -1, -3.
    during.PrependAll(saved);
    EXPECT_EQ(saved.GetCount(), 0u);
    ASSERT_EQ(during.GetCount(), 3u);
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < during.GetCount(); ++i) {
        order.push_back(during.ElementAt(i)->number1);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{-1, -2, -3}));

    TErrorRecord out;
    // With three records the valid indexes are 0 to 2, so 3 is refused. Removing index 0 shifts
    // the rest down, which puts -2 first and leaves two for RemoveAll to count.
    EXPECT_FALSE(during.GetAt(3, &out));
    EXPECT_TRUE(during.RemoveAt(0));
    EXPECT_TRUE(during.GetAt(0, &out));
    EXPECT_EQ(out.number1, -2);
    EXPECT_EQ(during.RemoveAll(), 2u);
}

TEST(ErrorClassNames, ComeFromTheClassList) {
    // The class names are read from the string tables, so these must be installed before the first
    // lookup.
    InstallServerStringTables();
    const char* expected[] = {"Internal",   "External", "SQL",         "DBMS",
                              "JavaScript", "Perl",     "Application", "OS"};
    for (int32_t i = 0; i < kErrorClassCount; ++i) {
        EXPECT_STREQ(GetErrorClassName(i), expected[i]);
    }
    // Eight names occupy indexes 0 to 7; an index on either side gives null.
    EXPECT_EQ(GetErrorClassName(8), nullptr);
    EXPECT_EQ(GetErrorClassName(-1), nullptr);
}

TEST(ObjectStatus, MapsEveryHandlerStatus) {
    const struct {
        uint32_t status;
        int16_t error;
    } cases[] = {
        {0, 0},          {1, -800},      {2, -807},      {3, -808},  {4, -809},
        {5, -810},       {6, -811},      {7, -806},      {8, -812},  {9, -813},
        {10, -814},      {11, -815},     {12, -816},     {13, -817}, {14, -805},
        {0xFFE0, -819},  {0xFFF0, -820}, {0xFFFF, -821}, {15, -801}, {0xFFFFFFFF, -801},
        {0x1FFFF, -801},
    };
    // Unlisted statuses become -801. The value 0x1FFFF shows that all 32 bits count: cut to 16
    // bits it would be 0xFFFF and wrongly give -821.
    for (const auto& c : cases) {
        EXPECT_EQ(MapObjectStatusToError(c.status), c.error) << c.status;
    }
    MetaObj::CMethodInvokeStatus status;
    status.m_status = 0x0000FFFF;
    int16_t error = 0;
    // This overload takes the handler's status object and writes the result through a pointer; it
    // must agree with the table above for 0xFFFF.
    MapObjectStatusToError(status, &error);
    EXPECT_EQ(error, -821);
}

}  // namespace
