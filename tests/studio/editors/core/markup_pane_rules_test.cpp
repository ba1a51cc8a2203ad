// The markup pane's window-free rules as tables: the first pane sizes, and the column names it
// offers as snippets for Search and New Record Builder actions.

#include "studio/editors/core/markup_pane_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/builder_pages.h"
#include "model/new_record_builder_action.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "support/string_list_texts.h"

namespace {

using corvane::test::Strings;
using namespace corvane::editors;

// The row ideal is half the height and the column ideal a third of the width, in whole numbers:
// 301 x 201 gives 201 / 2 = 100 and 301 / 3 = 100. The minimum is reported on its own and does not
// raise the ideal, so 60 x 40 still gives 20 and 20.
TEST(MarkupPaneRules, FirstSizesWaitForAWidthAndKeepTheirMinimum) {
    struct Case {
        int cx, cy;
        BOOL laidOut;
        int rowIdeal, columnIdeal;
    };
    const Case cases[] = {
        {0, 400, FALSE, 0, 0},   // no width yet: the first layout waits
        {-5, 400, FALSE, 0, 0},  //
        {900, 600, TRUE, 300, 300}, {301, 201, TRUE, 100, 100},  // halves and thirds round down
        {60, 40, TRUE, 20, 20},  // below the minimum: the ideal stays, the minimum holds
    };
    for (const Case& c : cases) {
        FirstPaneSizes sizes;
        EXPECT_EQ(FirstPaneSizesFor(c.cx, c.cy, &sizes), c.laidOut) << c.cx << "x" << c.cy;
        // When the layout is refused only the return value counts; the zeros in those rows are not
        // compared with anything.
        if (!c.laidOut)
            continue;
        EXPECT_EQ(sizes.rowIdeal, c.rowIdeal) << c.cx << "x" << c.cy;
        EXPECT_EQ(sizes.columnIdeal, c.columnIdeal) << c.cx << "x" << c.cy;
        EXPECT_EQ(sizes.rowMinimum, kFirstPaneMinimum);
        EXPECT_EQ(sizes.columnMinimum, kFirstPaneMinimum);
    }
}

// A row without a table name gives the column alone, with no leading dot. Quotes are taken off
// each part separately, before the dot joins them. The names come in the order of the columns.
TEST(MarkupPaneRules, SearchColumnsAreTableDotColumnWithoutQuotes) {
    TSearchSpecification search;
    CSearchColumnArray columns;
    const char* const rows[][2] = {
        {"Customers", "Name"}, {"", "Total"}, {"\"Order Lines\"", "\"Unit Price\""}};
    for (const auto& row : rows) {
        // A fresh record for each row keeps a table name from an earlier row out of the row that
        // has none.
        TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
        StoreFieldText(record.tableName, row[0]);
        StoreFieldText(record.columnName, row[1]);
        columns.Append(record);
    }
    // The array is filled first and handed over whole, so nothing here rests on the specification
    // noticing later changes to it.
    search.SetSearchColumns(&columns);
    CStringList names;
    CollectSearchColumnSnippets(search, names);
    EXPECT_EQ(Strings(names),
              (std::vector<std::string>{"Customers.Name", "Total", "Order Lines.Unit Price"}));
}

// Only the first column decides: "Orders" without an owner wins although the second column names
// dbo.Other. An owner is put in front with a dot, and an empty one leaves no dot behind.
TEST(MarkupPaneRules, TheBuilderInsertsIntoItsFirstColumnsTable) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> columns;  // owner, table
        const char* table;
    };
    const Case cases[] = {
        {{}, ""},  // no insert column names no table
        {{{"", "Orders"}, {"dbo", "Other"}}, "Orders"},
        {{{"dbo", "Orders"}}, "dbo.Orders"},
    };
    for (const Case& c : cases) {
        TInsertGroupSpecification builder;
        TInsertColumnInfoArray columns;
        for (const auto& [owner, table] : c.columns) {
            TInsertColumnRec record = EmptyRecord<TInsertColumnRec>();
            StoreFieldText(record.tableOwner, owner);
            StoreFieldText(record.tableName, table);
            columns.Append(record);
        }
        // For the first row the loop adds nothing, so the builder is given an empty array here.
        builder.SetInsertColumns(&columns);
        EXPECT_EQ(std::string(InsertTableName(builder).GetString()), c.table);
    }
}

// The rule matters only for a column that is a meta tag. Under kInnerName "<@USER>" becomes the
// bare "USER", without its table "Orders"; under kSkip it is left out. Ordinary columns come out
// the same under both rules.
TEST(MarkupPaneRules, CatalogueColumnsAndTheirMetaTags) {
    CStringArray tables;
    CStringArray columns;
    const char* const rows[][2] = {
        {"\"Orders\"", "\"Customer\""}, {"Orders", "<@USER>"}, {"", "Note"}};
    // The two arrays are read side by side, so each row adds one entry to both, even when its
    // table is empty.
    for (const auto& row : rows) {
        tables.Add(row[0]);
        columns.Add(row[1]);
    }
    struct Case {
        MetaTagColumns rule;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {MetaTagColumns::kInnerName, {"Orders.Customer", "USER", "Note"}},
        {MetaTagColumns::kSkip, {"Orders.Customer", "Note"}},
    };
    for (const Case& c : cases) {
        // Each rule gets a new list, so names collected under one cannot appear under the other.
        CStringList names;
        CollectCatalogueColumnSnippets(tables, columns, c.rule, names);
        EXPECT_EQ(Strings(names), c.names);
    }
}

}  // namespace
