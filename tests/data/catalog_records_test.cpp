/*
 * Checks the fixed-size records that describe tables and columns in a catalog, and the arrays that
 * hold them. A record is given its starting values by Init, filled through setters that cut each
 * text to 127 characters, then added to an array, which keeps its own copy. The last test pins the
 * numeric values of the column type codes.
 */
#include "data/catalog_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CatalogRecords, InitGivesTheStartingValues) {
    TColumnCatalogRec column;
    column.Init();
    EXPECT_STREQ(column.table, "");
    EXPECT_STREQ(column.column, "");
    EXPECT_EQ(column.typeCode, kColumnTypeUnknown);
    EXPECT_EQ(column.precision, 0);
    EXPECT_EQ(column.length, 0);
    // A new column counts as nullable and as no part of the primary key until something sets it
    // otherwise.
    EXPECT_EQ(column.nullable, 1);
    EXPECT_EQ(column.primaryKey, 0);
    TTableCatalogRec table;
    table.Init();
    EXPECT_STREQ(table.owner, "");
    EXPECT_STREQ(table.table, "");
    EXPECT_STREQ(table.type, "");
}

// A length of -1 means the text runs to its terminator, and only then does a table name lose its
// lowercase .fp5 ending. With length 10, orders.fp5 is kept whole. An explicit length of 150 is
// still cut to 127, and a null text gives an empty name.
TEST(CatalogRecords, NamesAreCutAndFileExtensionsDropped) {
    const std::string longName(200, 'n');
    const std::string exactName(127, 'k');
    const struct {
        const char* text;
        int32_t length;
        std::string expected;
    } cases[] = {
        {"orders.fp5", -1, "orders"},
        {"orders.fp5", 10, "orders.fp5"},
        {"a.fp5.fp5", -1, "a"},
        {"ORDERS.FP5", -1, "ORDERS.FP5"},
        {"customers", 4, "cust"},
        {nullptr, -1, ""},
        {"", -1, ""},
        {longName.c_str(), -1, std::string(127, 'n')},
        {longName.c_str(), 150, std::string(127, 'n')},
        {exactName.c_str(), -1, exactName},
    };
    for (const auto& c : cases) {
        TTableCatalogRec table;
        table.Init();
        table.SetTableName(c.text, c.length);
        EXPECT_EQ(std::string(table.table), c.expected) << (c.text ? c.text : "(null)");
    }

    TTableCatalogRec table;
    table.Init();
    table.SetCatalogFirstName("dbo", -1);
    table.SetTableType("VIEW", -1);
    EXPECT_STREQ(table.owner, "dbo");
    EXPECT_STREQ(table.type, "VIEW");

    TColumnCatalogRec column;
    column.Init();
    column.SetCatalogFirstName("orders.fp5", -1);
    column.SetColumnName(longName.c_str(), -1);
    EXPECT_STREQ(column.table, "orders.fp5") << "only table records drop the extension";
    EXPECT_EQ(std::string(column.column), std::string(127, 'n'));
    // The length of 9 covers the NUL and the word after it, yet the name reads as ending at the
    // NUL.
    column.SetColumnName("id\0hidden", 9);
    EXPECT_STREQ(column.column, "id");
}

TEST(CatalogRecords, ArraysHoldRecordsByValue) {
    CColumnCatalogArray columns;
    for (const char* name : {"a", "b", "c"}) {
        TColumnCatalogRec record;
        record.Init();
        record.SetColumnName(name, -1);
        EXPECT_GE(columns.AddRecord(record), 0);
    }
    ASSERT_EQ(columns.GetCount(), 3u);
    EXPECT_STREQ(columns.RecordAt(2)->column, "c");
    // Indexes start at 0, so with three records index 3 is already outside and gives null.
    EXPECT_EQ(columns.RecordAt(3), nullptr);
    EXPECT_EQ(columns.RemoveAll(), 3u);
    EXPECT_EQ(columns.GetCount(), 0u);

    CTableCatalogArray tables;
    TTableCatalogRec table;
    table.Init();
    table.SetTableName("t", -1);
    tables.AddRecord(table);
    table.SetTableName("changed", -1);
    EXPECT_STREQ(tables.RecordAt(0)->table, "t") << "a copy was stored";
}

// A code packs four characters with the first in the highest byte: v, c, h, a are 0x76, 0x63,
// 0x68, 0x61. A three-letter code is filled up with a blank, 0x20.
TEST(CatalogRecords, TypeCodesSpellTheirCharacters) {
    EXPECT_EQ(kColumnVarChar, 0x76636861u);
    EXPECT_EQ(kColumnObject, 0x6F626A20u);
    EXPECT_EQ(kColumnTimestamp, MakeTypeCode("tims"));
}

}  // namespace
