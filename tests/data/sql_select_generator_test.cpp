/*
 * Checks whole SELECT statements from TSQLSelectGenerator: the order of the clauses, aliases in
 * each of them, column headings, join conditions and the extra count query. Most tests describe an
 * action with SearchBuilder, call Generate and compare the full text, so a change in spacing or
 * parentheses shows up as a failure. Generate must come before the text is read or executed, and
 * again after the action changes. The last test adds a request and open data sources, because
 * column headings also depend on a statistics flag held there.
 */
#include "data/sql_select_generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/server_string_table.h"
#include "search_action_builder.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::DbmsDataSource;
using corvane::test::SearchBuilder;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Uses a new generator for each call, so two calls on one action share only what the action,
// source and request hold. When no statement can be built, the result is an empty string.
std::string Generated(SearchBuilder& action, TDataSource* source = nullptr,
                      TQueryThread* request = nullptr) {
    TSQLSelectGenerator generator(request, &action.spec, source);
    generator.Generate();
    CText text;
    generator.GetText(&text);
    return Str(text);
}

TEST(SqlSelectGeneratorTest, WritesTheStatement) {
    // Each row holds a function that fills a fresh action, because the cases differ in which
    // builder calls they need. A column given without a table stays without a prefix, as id does
    // in the first row, even though the table list has the alias o1.
    const struct {
        const char* name;
        std::function<void(SearchBuilder&)> build;
        const char* expected;
    } cases[] = {
        {"one table, a column alias",
         [](SearchBuilder& a) { a.Tables({"orders"}).Select("id").Select("total", "", "T"); },
         "SELECT id,total AS T FROM orders o1"},
        {"an equal join and a criterion",
         [](SearchBuilder& a) {
             // Criteria come first and the join conditions follow in a group of their own, so an
             // OR inside the criteria could not change how the joins apply.
             a.Tables({"a", "b"})
                 .Select("name", "a")
                 .Join("a", "id", kJoinEqual, "b", "aid")
                 .Where({.column = "x", .value = "1", .table = "a"});
         },
         "SELECT a1.name FROM a a1,b b2 WHERE (a1.x=1) AND ((a1.id=b2.aid))"},
        {"join conditions without criteria",
         [](SearchBuilder& a) {
             a.Tables({"a", "b"}).Select("name", "a").Join("a", "id", kJoinEqual, "b", "aid");
         },
         "SELECT a1.name FROM a a1,b b2 WHERE ((a1.id=b2.aid))"},
        {"several joins and the old outer-join operator",
         [](SearchBuilder& a) {
             // Each join gets its own parentheses, and AND connects them in the order of the
             // calls. The outer joins stay in the WHERE clause as *= and =*, with their tables in
             // the plain FROM list.
             a.Tables({"orders", "items", "notes"})
                 .Select("id", "orders")
                 .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
                 .Join("orders", "id", kJoinRightOuter, "notes", "order_id")
                 .Join("items", "id", kJoinEqual, "notes", "item_id");
         },
         "SELECT o1.id FROM orders o1,items i2,notes n3 WHERE ((o1.id *= i2.order_id) AND "
         "(o1.id =* n3.order_id) AND (i2.id=n3.item_id))"},
        {"distinct rows: two blanks between the words",
         [](SearchBuilder& a) {
             a.Tables({"orders"}).Select("id");
             a.spec.SetDistinctRows(1);
         },
         "SELECT  DISTINCT id FROM orders o1"},
        {"group, having and order, in that order",
         [](SearchBuilder& a) {
             // The short name orders in Group finds the alias of sales.orders. Inside an
             // expression the full name is replaced as well, so SUM(sales.orders.total) becomes
             // SUM(o1.total), while its heading is made without the table: SUM_total. The HAVING
             // expression names no table and stays as written.
             a.Tables({"sales.orders"})
                 .Select("customer", "sales.orders")
                 .Select("SUM(sales.orders.total)")
                 .Group("customer", "orders")
                 .Having({.column = "SUM(total)", .op = "gthn", .value = "100"})
                 .Order("customer", "sales.orders", "true")
                 .Order("SUM(sales.orders.total)", "", "");
         },
         "SELECT o1.customer,SUM(o1.total) AS SUM_total FROM sales.orders o1 GROUP BY "
         "o1.customer HAVING (SUM(total)>100) ORDER BY o1.customer ASC,SUM(o1.total) DESC"},
        {"a heading that is no identifier is quoted",
         [](SearchBuilder& a) {
             // The heading is the expression with its opening parenthesis turned into an
             // underscore and the closing one dropped. COUNT_* has a star and SUM_DISTINCT total
             // has a blank, so both need quotes; MAX_id is a plain identifier and goes without.
             a.Tables({"orders"})
                 .Select("COUNT(*)")
                 .Select("SUM(DISTINCT total)")
                 .Select("MAX(orders.id)");
         },
         "SELECT COUNT(*) AS \"COUNT_*\",SUM(DISTINCT total) AS \"SUM_DISTINCT total\","
         "MAX(o1.id) AS MAX_id FROM orders o1"},
        {"columns written table.column take their table from the catalogue",
         [](SearchBuilder& a) {
             // The table part itself contains a dot, so the split into owner.orders and id relies
             // on the dictionary entry added first. The plain columns get no AS heading.
             a.Tables({"owner.orders"})
                 .Catalog("owner.orders", "id", kColumnLong)
                 .Select("owner.orders.id")
                 .Order("owner.orders.id", "", "TRUE")
                 .Group("owner.orders.id");
         },
         "SELECT o1.id FROM owner.orders o1 GROUP BY o1.id ORDER BY o1.id ASC"},
        {"no selected column, no statement", [](SearchBuilder& a) { a.Tables({"orders"}); }, ""},
        {"no table, no statement", [](SearchBuilder& a) { a.Select("id"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        // The action must be complete before Generated runs, since the generator reads it only
        // once per call.
        c.build(action);
        EXPECT_EQ(Generated(action), c.expected);
    }
}

TEST(SqlSelectGeneratorTest, ExcludedJoinsGiveNoCondition) {
    SearchBuilder action;
    action.Tables({"a", "b"}).Select("x", "a").Join("a", "id", kJoinEqual, "b", "aid");
    // Changes the stored record in place, so the next Generated call on the same action sees the
    // new value.
    action.spec.JoinCriteriaArray()->At(0).selfJoin = 1;
    EXPECT_EQ(Generated(action), "SELECT a1.x FROM a a1,b b2 WHERE ((a1.id=b2.aid))")
        << "the self-join flag is not the exclusion flag";
    // With this value the only join is left out, and the word WHERE goes with it instead of
    // standing before an empty condition. Both tables remain in the FROM list.
    action.spec.JoinCriteriaArray()->At(0).selfJoin = 0x01000000;
    EXPECT_EQ(Generated(action), "SELECT a1.x FROM a a1,b b2");
}

// The count statement shares the FROM and WHERE text with the main one but has no ORDER BY, as
// order does not affect a count. Execute then sends one count query and one main statement, and
// applies the row limits once.
TEST(SqlSelectGeneratorTest, CountsTheRowsFirstWhenAsked) {
    SearchBuilder action;
    action.Tables({"orders"})
        .Select("id", "orders")
        .Where({.column = "orders.total", .op = "gthn", .value = "5"})
        .Order("id", "", "true");
    action.spec.SetTotalRows(1);
    DbmsDataSource source(nullptr);
    TSQLSelectGenerator generator(nullptr, &action.spec, &source);
    generator.Generate();
    EXPECT_EQ(Str(generator.GetCountStatement()),
              "SELECT COUNT(*) FROM orders o1 WHERE (o1.total>5)");
    EXPECT_EQ(Str(generator.GetStatement()),
              "SELECT o1.id FROM orders o1 WHERE (o1.total>5) ORDER BY id ASC");
    source.SetCountPending(false);
    EXPECT_EQ(generator.Execute(), 0);
    ASSERT_EQ(source.counted.size(), 1u);
    EXPECT_EQ(source.counted[0], "SELECT COUNT(*) FROM orders o1 WHERE (o1.total>5)");
    ASSERT_EQ(source.executed.size(), 1u);
    EXPECT_EQ(source.executed[0], Str(generator.GetStatement()));
    EXPECT_EQ(source.rowLimitCalls, 1);

    // Generate has to run again for the change to take effect. The count list still has one entry
    // afterwards, so the second Execute sent only the main statement.
    action.spec.SetTotalRows(0);
    generator.Generate();
    EXPECT_EQ(generator.Execute(), 0);
    EXPECT_EQ(source.counted.size(), 1u) << "no count without TotalRows";
}

// Generate has to clear its earlier results before it starts. If aliases or clause text were
// carried over from the first run, the second could number the tables from 3 or repeat a clause.
// The action uses joins, grouping and HAVING so that these parts are covered too.
TEST(SqlSelectGeneratorTest, GeneratingTwiceGivesTheSameText) {
    SearchBuilder action;
    action.Tables({"orders", "items"})
        .Select("id", "orders")
        .Select("COUNT(*)", "", "n")
        .Join("orders", "id", kJoinEqual, "items", "order_id")
        .Group("id", "orders")
        .Having({.column = "COUNT(*)", .op = "gteq", .value = "2"})
        .Where({.column = "status", .value = "open", .quote = "true", .table = "orders"});
    TSQLSelectGenerator generator(nullptr, &action.spec, nullptr);
    generator.Generate();
    // Copied into a string of its own, because the next Generate writes the statement anew.
    const std::string first = Str(generator.GetStatement());
    EXPECT_EQ(first,
              "SELECT o1.id,COUNT(*) AS n FROM orders o1,items i2 WHERE (o1.status='open') AND "
              "((o1.id=i2.order_id)) GROUP BY o1.id HAVING (COUNT(*)>=2)");
    generator.Generate();
    EXPECT_EQ(Str(generator.GetStatement()), first);
}

class SqlSelectGeneratorRequestTest : public ::testing::Test {
protected:
    void SetUp() override { InstallServerStringTables(); }

    TestServerContext server;
    // Takes the address of server, which therefore has to be declared before it.
    TestRequest request{&server};
};

// With the flag off, both the generated heading SUM_total and the alias key written in the action
// are left out; with it on, both appear.
TEST_F(SqlSelectGeneratorRequestTest, ColumnAliasesFollowTheStatisticsFlag) {
    SearchBuilder action;
    action.Tables({"orders"}).Select("SUM(total)").Select("id", "", "key");
    action.spec.SetStartRow(CText(""));
    DbmsDataSource source(&request);
    // The connection is opened first, and the check on the next line makes sure there are
    // statistics before the flag is set on them.
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    ASSERT_NE(source.GetStatistics(), nullptr);
    source.SetStatisticsFlag(false);
    EXPECT_EQ(Generated(action, &source, &request), "SELECT SUM(total),id FROM orders o1");
    source.SetStatisticsFlag(true);
    EXPECT_EQ(Generated(action, &source, &request),
              "SELECT SUM(total) AS SUM_total,id AS key FROM orders o1");
    // The action's start row was set to an empty text above, so the 1 read here is the corrected
    // value that generating left in the request.
    CText startRow;
    request.GetStartRowText(&startRow);
    EXPECT_EQ(Str(startRow), "1") << "the request keeps the current start row";

    // The request's current data source decides when it has one.
    DbmsDataSource current(&request, DbmsDataSource::kKind, "current");
    ASSERT_EQ(current.OpenConnection(0, 0), 0);
    // The source passed to the generator still has its flag on, so a result without headings can
    // only come from this one.
    current.SetStatisticsFlag(false);
    request.SetResultSource(&current);
    EXPECT_EQ(Generated(action, &source, &request), "SELECT SUM(total),id FROM orders o1");
    // The current source is local to this test, while the request belongs to the fixture and lives
    // longer; clearing the pointer keeps the request from holding a destroyed object.
    request.SetResultSource(nullptr);
}

}  // namespace
