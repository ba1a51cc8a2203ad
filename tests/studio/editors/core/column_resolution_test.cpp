// What a query's column row stands for: found in the action's own column catalogue (quotes and
// case ignored), else in the current data source's catalogue, else judged by its text.

#include "studio/editors/core/column_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "model/search_records.h"
#include "studio/editors/core/editor_catalogue.h"

namespace {

TEST(ColumnResolution, KindOfARowWithoutKindComesFromItsText) {
    struct Case {
        DWORD kind;
        const char* table;
        const char* text;
        DWORD expected;
    };
    const Case cases[] = {
        {kColumnNoKind, "", "", kColumnSeparatorKind},
        {kColumnNoKind, "", "<@VAR total>", kColumnVariableKind},
        {kColumnNoKind, "", "<@>", kColumnVariableKind},
        {kColumnNoKind, "", "<@VAR total", kColumnConstantKind},
        {kColumnNoKind, "", "price * 2", kColumnConstantKind},
        {kColumnNoKind, "", "<@", kColumnConstantKind},
        // A row that has a kind or names a table keeps what it has.
        {kColumnVarChar, "", "", kColumnVarChar},
        {kColumnNoKind, "orders", "", kColumnNoKind},
        {kColumnVariableKind, "", "price", kColumnVariableKind},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnKindOf(c.kind, c.table, c.text), c.expected) << c.text;
}

void AddReference(CColumnInfoArray& dictionary, const char* table, const char* column,
                  uint32_t kind) {
    TColumnInfoRec entry = EmptyRecord<TColumnInfoRec>();
    ASSERT_TRUE(StoreFieldText(entry.columnName, column));
    ASSERT_TRUE(StoreFieldText(entry.tableName, table));
    entry.dataType = kind;
    dictionary.Append(entry);
}

TEST(ColumnResolution, RowsTakeTableAndKindFromTheFirstMatch) {
    corvane::test::EditorCatalogue catalogue;
    catalogue.AddTable("", "orders");
    catalogue.AddColumn("orders", "id", kColumnLong);
    catalogue.AddTable("sales", "Order Details");
    catalogue.AddColumn("Order Details", "Quantity", kColumnLong);

    CColumnInfoArray dictionary;
    AddReference(dictionary, "\"Order Details\"", "\"Unit Price\"", kColumnDecimal);
    AddReference(dictionary, "", "SUM(total)", kColumnConstantKind);
    AddReference(dictionary, "orders", "<@VAR n>", kColumnVariableKind);
    AddReference(dictionary, "orders", "status", kColumnVarChar);
    AddReference(dictionary, "archive", "status", kColumnText);

    struct Case {
        const char* text;
        const char* table;
        DWORD kind;
        const char* resolvedTable;
        DWORD resolvedKind;
    };
    const Case cases[] = {
        // Quotes and case do not matter; the dictionary's table is taken.
        {"unit price", "order details", kColumnNoKind, "Order Details", kColumnDecimal},
        {"\"Unit Price\"", "", kColumnNoKind, "Order Details", kColumnDecimal},
        // The first match wins; a table on both sides must agree.
        {"STATUS", "", kColumnNoKind, "orders", kColumnVarChar},
        {"status", "archive", kColumnNoKind, "archive", kColumnText},
        // Constants and variables never keep a table.
        {"SUM(total)", "orders", kColumnNoKind, "", kColumnConstantKind},
        {"<@VAR n>", "", kColumnNoKind, "", kColumnVariableKind},
        // Not in the dictionary: the current catalogue, keeping the owner given.
        {"ID", "orders", kColumnNoKind, "orders", kColumnLong},
        {"quantity", "sales.order details", kColumnNoKind, "sales.Order Details", kColumnLong},
        // Known nowhere: judged by its text, without a table.
        {"Unit Price", "archive", kColumnNoKind, "", kColumnConstantKind},
        {"<@VAR x>", "gone", kColumnNoKind, "", kColumnVariableKind},
        {"", "gone", kColumnNoKind, "", kColumnSeparatorKind},
    };
    for (const Case& c : cases) {
        ColumnRow row;
        row.text = c.text;
        row.table = c.table;
        row.kind = c.kind;
        ResolveColumnRow(dictionary, row);
        EXPECT_EQ(std::string(row.table), c.resolvedTable) << c.text << " / " << c.table;
        EXPECT_EQ(row.kind, c.resolvedKind) << c.text << " / " << c.table;
        EXPECT_EQ(std::string(row.text), c.text);
    }
}

}  // namespace
