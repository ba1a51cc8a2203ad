// The New Record Builder's generated application on SQLite and PostgreSQL: the conditions pick
// the branch for a request, the Insert stores the posted record, and the response reads it back
// by its key.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "built_files.h"
#include "data/dbms_select_generators.h"
#include "data/dml_generators.h"
#include "engine/server_string_table.h"
#include "engine/vocabulary.h"
#include "model/block_actions.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "studio/builders/core/column_model.h"
#include "studio/builders/core/new_record_build.h"
#include "studio/user_message_checks.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

using corvane::test::BuilderCatalogue;
using corvane::test::FindBuilt;
using corvane::test::kMariaDbDriver;
using corvane::test::kPostgresBackslashDriver;
using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::PlainHost;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

// The fixture links a live database to the builder under test. SetUp creates the orders table and
// copies its catalogue records into the test catalogue, Add turns such a record into a form
// column, and Holds evaluates a condition block of the built list against a request. A derived
// fixture changes the table by overriding OrdersTable alone.
class NewRecordDatabaseTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ServerVocabulary();  // the meta tags the values and criteria hold
        PrepareDriver();
        // A skip raised in a called function returns only from that function, so SetUp has to
        // leave by itself before it touches the database.
        if (IsSkipped())
            return;
        // The drop removes a table left by an earlier run, perhaps with other columns. OrdersTable
        // is called from SetUp and not from a constructor, so a derived fixture's override is the
        // one used.
        Outside(std::string("drop table if exists orders;\n") + OrdersTable());
        auto source = MakeSource(login_);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        // The source only borrows this array, and both catalogue queries below use it for their
        // results.
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        CTableCatalogArray all;
        source->GetTableCatalog(&all, nullptr);
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            TTableCatalogRec table = *all.RecordAt(i);
            // The database may list other tables too; only orders enters the catalogue that Add
            // searches.
            if (std::string(table.table) != "orders")
                continue;
            catalogue.AddTableRecord(table);
            CColumnCatalogArray columns;
            // The table listing has already been copied into all, so the shared array is emptied
            // before the column query uses it.
            lent.Resize(0, 0);
            source->GetColumnCatalog(&table, &columns);
            for (uint32_t c = 0; c < columns.GetCount(); ++c)
                catalogue.AddColumnRecord(*columns.RecordAt(c));
        }
        // lent is destroyed before source, as it was declared later, so the source must let go of
        // the pointer first.
        source->SetResultArray(nullptr);
    }
    void TearDown() override { FreeServerVocabulary(); }

    virtual std::string OrdersTable() const {
        return "create table orders (id integer primary key, name varchar(30) not null, "
               "qty integer, note varchar(20), total integer);\n";
    }

    // A form column made from the catalogue's record, as the column list adds them.
    CNRFormColumnInfo* Add(const char* name) {
        // The lookup hands over a record that the caller owns. The check is EXPECT with a manual
        // return because ASSERT works only in functions returning void.
        std::unique_ptr<CColumnInfo> record = FindCurrentDataSourceColumnInfo("orders", name);
        EXPECT_NE(record, nullptr) << name;
        if (record == nullptr)
            return nullptr;
        auto* column = new CNRFormColumnInfo;
        column->CopyFromCatalogue(*record);
        column->InitDefaults();
        // The form holds the same object that is returned, so a test can go on changing the
        // column's options until the actions are built.
        builder.GetForm().AddColumn(column);
        return column;
    }

    // A missing block is reported here and then counts as false. Without the EXPECT, a block that
    // was never built would pass wherever the expected answer is false.
    bool Holds(TestRequest& request, const CBuiltActionList& list, const char* name) {
        auto* block = dynamic_cast<TIfSpecification*>(FindBuilt(list, name));
        EXPECT_NE(block, nullptr) << name;
        return block != nullptr && EvaluateBlockCondition(&request, block->GetExpression());
    }

    BuilderCatalogue catalogue;
    TestServerContext server;
    PlainHost host;
    // Declared after host because it takes its address: members are built in this order and
    // destroyed in reverse, so the host outlives the builder.
    CRecordBuilder builder{&host};
};

INSTANTIATE_TEST_SUITE_P(Drivers, NewRecordDatabaseTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(NewRecordDatabaseTest, GeneratedApplicationStoresAndReadsBackTheRecord) {
    ASSERT_NE(Add("id"), nullptr);
    CNRFormColumnInfo* name = Add("name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->GetNotNull());
    EXPECT_TRUE(name->GetRequired());
    CNRFormColumnInfo* qty = Add("qty");
    CNRFormColumnInfo* note = Add("note");
    CNRFormColumnInfo* total = Add("total");
    ASSERT_TRUE(qty != nullptr && note != nullptr && total != nullptr);
    // Only id and name are posted in this test; qty, note and total get their values from the
    // form's own settings.
    qty->SetUserEntersValue(FALSE);
    qty->SetFixedValue("5");
    note->SetUserEntersValue(FALSE);
    // This kind goes into the statement as SQL and not as a quoted text. The doubled quote stands
    // for one, so the database lowers IT'S and stores it's.
    note->SetFixedValueKind(kFixedSqlExpression);
    note->SetFixedValue("lower('IT''S')");
    total->SetUserEntersValue(FALSE);
    total->SetFixedValue("6");
    // The note is computed by the database: the response must read the row back.
    builder.GetForm().SetResponseHtml("Stored <@COLUMN note> for <@COLUMN name>");
    // The posted id is the primary key, so its value is known without asking the database and the
    // response can look the row up by it.
    EXPECT_TRUE(builder.ResponseNeedsSearch());
    EXPECT_TRUE(builder.ArePrimaryKeyValuesKnown());
    corvane::test::ToldMessages told;
    ASSERT_TRUE(builder.CanBuildActions(told.Next()));
    std::unique_ptr<CBuiltActionList> list(builder.BuildActions(told.Next()));
    ASSERT_NE(list, nullptr);

    // A null function means that the request has no _function argument at all, which selects the
    // form just as nrform does. The missing-field condition looks at the blank name whatever the
    // function: it holds for the first and third rows. The delete row shows that another function
    // selects neither branch.
    const struct {
        const char* function;
        const char* name;
        bool form;
        bool insert;
        bool missing;
    } requests[] = {
        {nullptr, "", true, false, true},     {"nrform", "x", true, false, false},
        {"insert", "", false, true, true},    {"insert", "O'Neil", false, true, false},
        {"delete", "x", false, false, false},
    };
    for (const auto& r : requests) {
        TestRequest request(&server);
        if (r.function != nullptr)
            request.AddArg(CText("_function"), CText(r.function));
        request.AddArg(CText("id"), CText("7"));
        request.AddArg(CText("name"), CText(r.name));
        const std::string label =
            std::string(r.function != nullptr ? r.function : "-") + "/" + r.name;
        EXPECT_EQ(Holds(request, *list, "IfForm"), r.form) << label;
        EXPECT_EQ(Holds(request, *list, "ElseIfInsert"), r.insert) << label;
        EXPECT_EQ(Holds(request, *list, "IfMissingRequiredField"), r.missing) << label;
    }

    auto* insert = dynamic_cast<TInsertSpecification*>(FindBuilt(*list, "Insert"));
    ASSERT_NE(insert, nullptr);
    // The insert and the response search share this request, so both work with key 7.
    TestRequest request(&server);
    request.AddArg(CText("_function"), CText("insert"));
    request.AddArg(CText("id"), CText("7"));
    request.AddArg(CText("name"), CText("O'Neil"));
    {
        // The braces destroy the inserting source before the table is read again.
        auto source = MakeSource(login_, &request);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        TSQLInsertGenerator generator(&request, insert, source.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
    }
    // 7 and O'Neil come from the request, 5 and 6 from the fixed values, and it's from the
    // database's own evaluation of the expression.
    EXPECT_EQ(Outside("select id, name, qty, note, total from orders;\n"), "7|O'Neil|5|it's|6\n");

    auto* response = dynamic_cast<TSearchSpecification*>(FindBuilt(*list, "InsertResponse"));
    ASSERT_NE(response, nullptr);
    auto source = MakeSource(login_, &request);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    TODBCSelectGenerator generator(&request, response, source.get());
    generator.Generate();
    ASSERT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
    Array array("resultSet", "LOC@1", &server.local, 0, 0);
    generator.FetchInto(&array);
    // The search returns all five columns although the response names only two, and the note
    // arrives as the database computed it.
    EXPECT_EQ(corvane::test::ArrayRows(array, 1), (Rows{{"7", "O'Neil", "5", "it's", "6"}}));
}

// What a visitor posts reaches the table as it was typed, on MariaDB with its default sql_mode and
// PostgreSQL with standard_conforming_strings off too: a backslash cannot end the name's literal,
// and a price left blank stores nothing rather than '' in a numeric column.
class NewRecordPostedValuesTest : public NewRecordDatabaseTest {
protected:
    // The price is numeric and may be null, so a blank one has a legal way to be stored as
    // nothing.
    std::string OrdersTable() const override {
        return "create table orders (id integer primary key, name varchar(40) not null, "
               "price numeric(10,2));\n";
    }
};

// A derived fixture does not inherit the TEST_P cases of its base, so these drivers run only the
// test below.
INSTANTIATE_TEST_SUITE_P(Drivers, NewRecordPostedValuesTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kPostgresBackslashDriver,
                                           kMariaDbDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(NewRecordPostedValuesTest, ABackslashStaysInTheNameAndABlankPriceStoresNothing) {
    ASSERT_NE(Add("id"), nullptr);
    ASSERT_NE(Add("name"), nullptr);
    ASSERT_NE(Add("price"), nullptr);
    corvane::test::ToldMessages told;
    ASSERT_TRUE(builder.CanBuildActions(told.Next()));
    std::unique_ptr<CBuiltActionList> list(builder.BuildActions(told.Next()));
    ASSERT_NE(list, nullptr);
    auto* insert = dynamic_cast<TInsertSpecification*>(FindBuilt(*list, "Insert"));
    ASSERT_NE(insert, nullptr);
    // This row is there before the insert runs. If part of the posted name were executed as a
    // statement, the row would be gone from the final listing.
    Outside("insert into orders values (1, 'kept', 2);\n");

    // The studio's setting: the values stand in the statement's text.
    const bool binding = GetBindParametersSwitch();
    // The switch is shared state outside the fixture, so its old value is kept and put back right
    // after Execute, ahead of the checks.
    SetBindParametersSwitch(false);
    // The text starts with x, a backslash and a quote. Where a backslash escapes, doubling only
    // the quote would let the backslash take the first one and the second close the literal,
    // leaving the rest to run as SQL.
    const std::string name = "x\\'); DELETE FROM orders; -- ";
    TestRequest request(&server);
    request.AddArg(CText("_function"), CText("insert"));
    request.AddArg(CText("id"), CText("7"));
    request.AddArg(CText("name"), CText(name.c_str()));
    // The argument is present but empty, as a browser sends a field left blank.
    request.AddArg(CText("price"), CText(""));
    auto source = MakeSource(login_, &request);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    TSQLInsertGenerator generator(&request, insert, source.get());
    generator.Generate();
    const int16_t executed = generator.Execute();
    SetBindParametersSwitch(binding);
    EXPECT_EQ(executed, 0) << corvane::test::Str(generator.GetStatement());
    EXPECT_EQ(request.GetErrorCount(), 0);
    // The case expression makes null visible: the earlier row has price 2 and gives some, the
    // posted row gives none. The name must come back character for character, trailing space
    // included.
    EXPECT_EQ(Outside("select id, name, case when price is null then 'none' else 'some' end from "
                      "orders order by id;\n"),
              "1|kept|some\n7|" + name + "|none\n");
}

}  // namespace
