// The row loops and data-source read-outs of a page over rows the SQLite ODBC driver fetched into
// the request's result set.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/odbc_data_source.h"
#include "engine/file_stack.h"
#include "engine/variable.h"
#include "model/direct_dbms_action.h"
#include "odbc_test_support.h"
#include "support/page_harness.h"

namespace {

using corvane::test::Exec;
using corvane::test::kSqliteDsn;
using corvane::test::MakeSource;
using corvane::test::ODBCTestConfig;
using corvane::test::PageHarness;
using corvane::test::ResultStore;

// Gives the page a real SQLite table and a one-entry file stack. The request refers to the source
// and the stack without owning them, so both are members that live as long as the test.
class RowLoopTagsOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        ODBCTestConfig::EnsureSqlite();
        source_ = MakeSource({kSqliteDsn, "", ""});
        ASSERT_EQ(source_->OpenConnection(0, 0), 0);
        // Removes a table left by a run that ended early; without this the create below would
        // fail.
        Exec(*source_, "drop table if exists row_tags_items");
        ASSERT_EQ(Exec(*source_, "create table row_tags_items (id integer, name text, price real)"),
                  0);
        // The name a<b is there to show that column values are escaped when a page writes them.
        ASSERT_EQ(Exec(*source_,
                       "insert into row_tags_items values (1, 'pen', 1.5), (2, 'ink', 7.25), "
                       "(3, 'a<b', 0.5)"),
                  0);
        record_.path.AssignString("/srv/apps/shop.zaf");
        record_.folder.AssignString("/srv/apps/");
        record_.action = &action_;
        stack_.Push(record_);
        page_.Request().SetFileStack(&stack_);
    }

    void TearDown() override {
        page_.Request().SetResultSource(nullptr);
        page_.Request().SetFileStack(nullptr);
        // TearDown also runs after a SetUp that failed, possibly before a source was made, hence
        // the test for null.
        if (source_) {
            Exec(*source_, "drop table if exists row_tags_items");
        }
    }

    // The request's result fetch: the count, the statement, and the rows into "resultSet".
    void Fetch(const std::string& sql, const std::string& count) {
        CText countStatement(count.c_str());
        // Has to come before the row statement, because the fetch reads from the statement
        // executed last.
        source_->RunCountQuery(&countStatement);
        ASSERT_EQ(Exec(*source_, sql), 0) << sql;
        Array array("resultSet", "", &ResultStore(), 0, 0);
        source_->SetResultArray(&array);
        ASSERT_EQ(source_->FetchIntoResult(), 0) << sql;
        // The array is local to this function, so the source must let go of it before the function
        // returns.
        source_->SetResultArray(nullptr);
        page_.server.StoreVariable(&page_.Request(), CText("resultSet"), CText("local"), &array,
                                   nullptr);
        page_.Request().SetResultSource(source_.get());
    }

    std::unique_ptr<TODBCDataSource> source_;
    TCustomSpecification action_;
    TFileStackRecord record_;
    TFileStack stack_;
    PageHarness page_;
};

// Columns can be named by number, by name in either letter case, or with the table in front.
// Counting from 3 to 1 in steps of -1 visits the rows backwards and gives 321.
TEST_F(RowLoopTagsOdbc, RowsAndColumnsShowTheFetchedRows) {
    Fetch("select id, name, price from row_tags_items order by id",
          "select count(*) from row_tags_items");
    const struct {
        const char* page;
        const char* text;
    } cases[] = {
        {"<@ROWS><@COL 2>;</@ROWS>", "pen;ink;a&lt;b;"},
        {"<@ROWS><@COLUMN NAME=NAME>=<@COLUMN price>;</@ROWS>", "pen=1.5;ink=7.25;a&lt;b=0.5;"},
        {"<@ROWS START=3 STOP=1 STEP=-1><@COLUMN 'row_tags_items.id'></@ROWS>", "321"},
        // A column the result does not have gives nothing, its FORMAT included.
        {"<@ROWS>[<@COLUMN NAME=nosuch FORMAT='%d'>]</@ROWS>", "[][][]"},
        {"<@TOTALROWS>", "3"},
        {"<@DSTYPE>", "ODBC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(page_.Expand(c.page), c.text);
    }
    // Only the start is compared, since what follows the slash depends on the installed library.
    EXPECT_EQ(page_.Expand("<@DBMS>").rfind("SQLite/", 0), 0u);
    // The unknown column above gave empty text and must not have recorded an error either.
    EXPECT_TRUE(page_.Errors().empty());
}

// The input is read with the request's own characters and written with those of the database:
// $1,234.5 loses its currency sign and thousands comma, and its decimal point becomes a comma,
// giving 1234,5.
TEST_F(RowLoopTagsOdbc, DsNumWritesTheSourcesDecimalCharacter) {
    Fetch("select id from row_tags_items", "select count(*) from row_tags_items");
    page_.Request().SetDecimalChar(CText("."));
    page_.Request().SetCurrencyChar(CText("$"));
    page_.Request().SetThousandsChar(CText(","));
    page_.Request().SetDBDecimalChar(CText(","));
    EXPECT_EQ(page_.Expand("<@DSNUM '$1,234.5'>"), "1234,5");
    // SQL number literals need a point; with the comma still set, the number would fall apart into
    // two items in the statement below.
    page_.Request().SetDBDecimalChar(CText("."));
    // The number then reaches the driver as a number.
    CText sql("select price * <@DSNUM '$2.0'> from row_tags_items where id = 2");
    page_.Request().ExpandMetaTags(&sql, {.encodeSql = true});
    const auto result = corvane::test::Query(*source_, corvane::test::Str(sql));
    ASSERT_EQ(result.rows.size(), 1u);
    // The stored price of 7.25 times 2.0.
    EXPECT_EQ(result.rows[0][0], "14.5");
    // A text that is no number arrives as a literal, not as SQL.
    page_.SetVariable("local", "q", "o'hara");
    CText literal("select <@DSNUM <@VAR q>>");
    page_.Request().ExpandMetaTags(&literal, {.encodeSql = true});
    const auto text = corvane::test::Query(*source_, corvane::test::Str(literal));
    ASSERT_EQ(text.rows.size(), 1u);
    EXPECT_EQ(text.rows[0][0], "o'hara");
}

}  // namespace
