/*
 * Checks the SELECT text that the ODBC, JDBC, OCI and plain SQL generators write for outer joins.
 * A search action is built from tables, columns and joins, the factory picks a generator by kind,
 * and the finished text is compared whole, since both the generator and the DBMS behind the source
 * decide how a join is written. Later tests add a request, through which rejected joins are
 * reported as errors and doubtful but usable joins as log warnings. The same action without a
 * request must give the same text.
 */
#include "data/dbms_select_generators.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/server_string_table.h"
#include "search_action_builder.h"
#include "support/test_server_context.h"

namespace dbms_select_generators_test {
namespace {

using corvane::test::DbmsDataSource;
using corvane::test::SearchBuilder;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

constexpr uint32_t kKindODBC = MakeTypeCode("odbc");

enum class Dbms { Other, MicrosoftSQLServer, SQLServer, Mossel, Oracle };

// At most one flag is set, and Other sets none. The kind code is the same for all these sources,
// even in the JDBC and OCI cases, because the generator is chosen by the factory's kind argument.
std::unique_ptr<DbmsDataSource> MakeSource(Dbms dbms, TQueryThread* request = nullptr) {
    auto source = std::make_unique<DbmsDataSource>(request, kKindODBC);
    source->microsoft = dbms == Dbms::MicrosoftSQLServer;
    source->sqlServer = dbms == Dbms::SQLServer;
    source->mossel = dbms == Dbms::Mossel;
    source->oracle = dbms == Dbms::Oracle;
    return source;
}

// Creates the generator, runs Generate and only then reads the text. A null generator becomes a
// readable string, so a kind that the factory refuses shows up as a text mismatch instead of a
// crash.
std::string Generate(TGeneratorKind kind, SearchBuilder& action, TDataSource* source,
                     TQueryThread* request = nullptr) {
    std::unique_ptr<TQueryGenerator> generator(
        CreateSelectGenerator(kind, request, &action.spec, source));
    if (generator == nullptr) {
        return "(no generator)";
    }
    generator->Generate();
    CText text;
    generator->GetText(&text);
    return Str(text);
}

// orders joined with items by the given join type.
void OrdersWithItems(SearchBuilder& action, uint32_t joinType) {
    // The table order matters: orders becomes o1 and items i2 in the expected texts, and orders is
    // the left side of the join whatever its type.
    action.Tables({"orders", "items"})
        .Select("id", "orders")
        .Join("orders", "id", joinType, "items", "order_id");
}

// One join is written in three ways. SQL Server style puts the star on the outer side, *= for left
// and =* for right. Oracle style puts (+) on the table that may have no match, so a left join
// marks i2.order_id. Otherwise an {oj ...} clause is built, where a right join is turned round:
// items becomes the left table of a LEFT OUTER JOIN and the condition's sides swap. An equal join
// stays a plain comparison in WHERE.
TEST(DbmsSelectGeneratorsTest, OuterJoinsByGeneratorAndDbms) {
    const struct {
        const char* name;
        TGeneratorKind kind;
        Dbms dbms;
        uint32_t joinType;
        const char* expected;
    } cases[] = {
        {"ODBC, Microsoft SQL Server, left", TGeneratorKind::SelectODBC, Dbms::MicrosoftSQLServer,
         kJoinLeftOuter, "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id *= i2.order_id))"},
        {"ODBC, SQL Server, right", TGeneratorKind::SelectODBC, Dbms::SQLServer, kJoinRightOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id =* i2.order_id))"},
        {"ODBC, Mossel SQL, left", TGeneratorKind::SelectODBC, Dbms::Mossel, kJoinLeftOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id *= i2.order_id))"},
        {"ODBC, Oracle, left", TGeneratorKind::SelectODBC, Dbms::Oracle, kJoinLeftOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id(+)))"},
        {"ODBC, Oracle, right", TGeneratorKind::SelectODBC, Dbms::Oracle, kJoinRightOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id(+)=i2.order_id))"},
        {"ODBC, any other DBMS, left", TGeneratorKind::SelectODBC, Dbms::Other, kJoinLeftOuter,
         "SELECT o1.id FROM {oj orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)}"},
        {"ODBC, any other DBMS, right", TGeneratorKind::SelectODBC, Dbms::Other, kJoinRightOuter,
         "SELECT o1.id FROM {oj items i2 LEFT OUTER JOIN orders o1 ON (i2.order_id=o1.id)}"},
        {"ODBC, equal join", TGeneratorKind::SelectODBC, Dbms::Oracle, kJoinEqual,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id))"},
        {"JDBC, Oracle, left", TGeneratorKind::SelectJDBC, Dbms::Oracle, kJoinLeftOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id(+)))"},
        {"JDBC, Oracle, equal", TGeneratorKind::SelectJDBC, Dbms::Oracle, kJoinEqual,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id))"},
        {"JDBC, SQL Server, left", TGeneratorKind::SelectJDBC, Dbms::MicrosoftSQLServer,
         kJoinLeftOuter,
         "SELECT o1.id FROM {oj orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)}"},
        {"JDBC, other, equal", TGeneratorKind::SelectJDBC, Dbms::Other, kJoinEqual,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id))"},
        {"OCI, left", TGeneratorKind::SelectOCI, Dbms::Other, kJoinLeftOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id(+)))"},
        {"OCI, right", TGeneratorKind::SelectOCI, Dbms::Other, kJoinRightOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id(+)=i2.order_id))"},
        {"OCI, equal", TGeneratorKind::SelectOCI, Dbms::Other, kJoinEqual,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id=i2.order_id))"},
        {"plain SQL, left", TGeneratorKind::SelectSQL, Dbms::Other, kJoinLeftOuter,
         "SELECT o1.id FROM orders o1,items i2 WHERE ((o1.id *= i2.order_id))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        OrdersWithItems(action, c.joinType);
        auto source = MakeSource(c.dbms);
        EXPECT_EQ(Generate(c.kind, action, source.get()), c.expected);
    }
}

TEST(DbmsSelectGeneratorsTest, TheClauseComesFirstAndTheOtherTablesFollow) {
    SearchBuilder action;
    action.Tables({"sales.orders", "customers", "items", "remarks"})
        .Select("id", "orders")
        .Select("name", "customers")
        .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
        .Join("orders", "id", kJoinLeftOuter, "remarks", "order_id")
        .Join("orders", "customer_id", kJoinEqual, "customers", "id")
        .Where({.column = "city", .value = "Oslo", .quote = "true", .table = "customers"});
    action.spec.SetTotalRows(1);
    auto odbc = MakeSource(Dbms::Other);
    // Both left joins start from orders, so the second wraps the first in parentheses. The table
    // customers is listed second but has only an equal join: it follows the clause after a comma
    // as c4, and its join goes to WHERE behind the city condition.
    EXPECT_EQ(Generate(TGeneratorKind::SelectODBC, action, odbc.get()),
              "SELECT o1.id,c4.name FROM {oj (sales.orders o1 LEFT OUTER JOIN items i2 ON "
              "(o1.id=i2.order_id)) LEFT OUTER JOIN remarks r3 ON (o1.id=r3.order_id)},"
              "customers c4 WHERE (c4.city='Oslo') AND ((o1.customer_id=c4.id))");
    // JDBC always turns left-nested joins into right outer joins.
    TJDBCSelectGenerator jdbc(nullptr, &action.spec, odbc.get());
    jdbc.Generate();
    // The outermost join has a join on its left and a plain table on its right. Swapping the two
    // gives remarks RIGHT OUTER JOIN (...), and o1.id=r3.order_id becomes r3.order_id=o1.id. The
    // inner join has a plain table on its left and stays a left join.
    EXPECT_EQ(Str(jdbc.GetStatement()),
              "SELECT o1.id,c4.name FROM {oj remarks r3 RIGHT OUTER JOIN (sales.orders o1 LEFT "
              "OUTER JOIN items i2 ON (o1.id=i2.order_id)) ON (r3.order_id=o1.id)},customers c4 "
              "WHERE (c4.city='Oslo') AND ((o1.customer_id=c4.id))");
    // Only the column list may differ from the statement above; with another FROM or WHERE the
    // count would not belong to the rows returned.
    EXPECT_EQ(Str(jdbc.GetCountStatement()),
              "SELECT COUNT(*) FROM {oj remarks r3 RIGHT OUTER JOIN (sales.orders o1 LEFT OUTER "
              "JOIN items i2 ON (o1.id=i2.order_id)) ON (r3.order_id=o1.id)},customers c4 WHERE "
              "(c4.city='Oslo') AND ((o1.customer_id=c4.id))");
}

TEST(DbmsSelectGeneratorsTest, OperatorTextByGenerator) {
    const struct {
        const char* name;
        TGeneratorKind kind;
        Dbms dbms;
        const char* left;
        const char* equal;
    } cases[] = {
        {"ODBC, SQL Server", TGeneratorKind::SelectODBC, Dbms::SQLServer, " *= ", "="},
        {"ODBC, Oracle", TGeneratorKind::SelectODBC, Dbms::Oracle, "(+)", "="},
        {"ODBC, other", TGeneratorKind::SelectODBC, Dbms::Other, " *= ", "="},
        {"JDBC, Oracle", TGeneratorKind::SelectJDBC, Dbms::Oracle, "(+)", "="},
        {"JDBC, other", TGeneratorKind::SelectJDBC, Dbms::Mossel, " *= ", "="},
        {"OCI", TGeneratorKind::SelectOCI, Dbms::Other, "(+)", "="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        auto source = MakeSource(c.dbms);
        std::unique_ptr<TQueryGenerator> generator(
            CreateSelectGenerator(c.kind, nullptr, &action.spec, source.get()));
        auto* search = dynamic_cast<TSQLSearchGenerator*>(generator.get());
        ASSERT_NE(search, nullptr);
        CText left;
        CText equal;
        // OperatorText is asked directly, without Generate. An ODBC source with no DBMS flag
        // therefore answers *= here, although its full statement uses an {oj ...} clause instead
        // of the operator.
        search->OperatorText(&left, kJoinLeftOuter);
        search->OperatorText(&equal, kJoinEqual);
        EXPECT_EQ(Str(left), c.left);
        EXPECT_EQ(Str(equal), c.equal);
    }
}

TEST(DbmsSelectGeneratorsTest, FactoryChoosesByKind) {
    SearchBuilder action;
    const struct {
        TGeneratorKind kind;
        const std::type_info& type;
    } cases[] = {
        {TGeneratorKind::SelectODBC, typeid(TODBCSelectGenerator)},
        {TGeneratorKind::SelectJDBC, typeid(TJDBCSelectGenerator)},
        {TGeneratorKind::SelectOCI, typeid(TOCISelectGenerator)},
        {TGeneratorKind::SelectSQL, typeid(TSQLSelectGenerator)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQueryGenerator> generator(
            CreateSelectGenerator(c.kind, nullptr, &action.spec, nullptr));
        ASSERT_NE(generator, nullptr);
        // Comparing typeid demands the exact class; a dynamic_cast would also accept a generator
        // derived from the expected one.
        EXPECT_EQ(typeid(*generator), c.type);
    }
    // Null has two causes here: a kind that is not a select, and below it a specification that is
    // not a search although the kind fits.
    EXPECT_EQ(CreateSelectGenerator(TGeneratorKind::Insert, nullptr, &action.spec, nullptr),
              nullptr);
    TSourceSpecification notASearch;
    EXPECT_EQ(CreateSelectGenerator(TGeneratorKind::SelectSQL, nullptr, &notASearch, nullptr),
              nullptr);
}

class DbmsSelectGeneratorsRequestTest : public ::testing::Test {
protected:
    void SetUp() override { InstallServerStringTables(); }

    // The numbers of the request's errors, oldest first; the list is emptied.
    std::vector<int32_t> TakeErrors() {
        std::vector<int32_t> numbers;
        TErrorRecord record;
        while (request.PopFirstError(&record)) {
            numbers.push_back(record.number1);
        }
        return numbers;
    }
    // Looks for the text anywhere in a line, so callers may pass just the start of a message.
    bool Logged(const char* text) const {
        for (const std::string& line : server.log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared before the request, which is built with its address, and so destroyed after it.
    TestServerContext server;
    TestRequest request{&server};
};

// A join that cannot enter the clause is reported and left out, while the one accepted before it
// stays. The table notes is still selected from, after a comma as n3. In the second case items is
// already inner to orders when notes claims it too, which gives -701. In the third the right join
// makes items outer to orders, closing a circle with the first join, which gives -702.
TEST_F(DbmsSelectGeneratorsRequestTest, InvalidOuterJoinsAreReportedAndLeftOut) {
    const struct {
        const char* name;
        std::function<void(SearchBuilder&)> joins;
        std::vector<int32_t> errors;
        const char* expected;
    } cases[] = {
        {"a join type that is neither equal, left nor right",
         [](SearchBuilder& a) {
             a.Join("orders", "id", kJoinLeftOuter, "items", "order_id");
             a.Join("orders", "id", MakeTypeCode("huh?"), "notes", "order_id");
         },
         {-700},
         "SELECT o1.id FROM {oj orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)},"
         "notes n3"},
        {"a table inner to two outer tables",
         [](SearchBuilder& a) {
             a.Join("orders", "id", kJoinLeftOuter, "items", "order_id");
             a.Join("notes", "item_id", kJoinLeftOuter, "items", "id");
         },
         {-701},
         "SELECT o1.id FROM {oj orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)},"
         "notes n3"},
        {"a cycle",
         [](SearchBuilder& a) {
             a.Join("orders", "id", kJoinLeftOuter, "items", "order_id");
             a.Join("orders", "id", kJoinRightOuter, "items", "order_id");
         },
         {-702},
         "SELECT o1.id FROM {oj orders o1 LEFT OUTER JOIN items i2 ON (o1.id=i2.order_id)},"
         "notes n3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        action.Tables({"orders", "items", "notes"}).Select("id", "orders");
        c.joins(action);
        auto source = MakeSource(Dbms::Other, &request);
        EXPECT_EQ(Generate(TGeneratorKind::SelectODBC, action, source.get(), &request), c.expected);
        // Taking the errors also empties the request's list, so the next case starts with none.
        EXPECT_EQ(TakeErrors(), c.errors);
        // Without a request nothing is reported and the text is the same.
        auto studio = MakeSource(Dbms::Other);
        EXPECT_EQ(Generate(TGeneratorKind::SelectODBC, action, studio.get()), c.expected);
    }
}

// The tables a, b and c form a chain, so the join of b and c is nested inside the join with a. The
// third join would make c inner to a as well as to b, so it is dropped with -701. That error comes
// at both levels and the text stays the same, while the warning about nesting needs level 3.
TEST_F(DbmsSelectGeneratorsRequestTest, NestedJoinWarningsFollowTheLoggingLevel) {
    SearchBuilder action;
    action.Tables({"a", "b", "c"})
        .Select("x", "a")
        .Join("a", "id", kJoinLeftOuter, "b", "aid")
        .Join("b", "id", kJoinLeftOuter, "c", "bid")
        .Join("a", "id", kJoinLeftOuter, "c", "aid2");
    for (int32_t level : {2, 3}) {
        SCOPED_TRACE(level);
        server.log.clear();
        server.loggingLevel = level;
        auto source = MakeSource(Dbms::Other, &request);
        EXPECT_EQ(Generate(TGeneratorKind::SelectODBC, action, source.get(), &request),
                  "SELECT a1.x FROM {oj a a1 LEFT OUTER JOIN (b b2 LEFT OUTER JOIN c c3 ON "
                  "(b2.id=c3.bid)) ON (a1.id=b2.aid)}");
        EXPECT_EQ(TakeErrors(), std::vector<int32_t>{-701});
        EXPECT_EQ(Logged("[Warning] SQL contains nested ODBC outer join, driver reports nested "
                         "joins unsupported"),
                  level >= 3);
    }

    // A leaf join beside a nested one stays left-nested without right joins.
    SearchBuilder regrouped;
    regrouped.Tables({"a", "b", "c", "d"})
        .Select("x", "a")
        .Join("a", "id", kJoinLeftOuter, "b", "aid")
        .Join("a", "id", kJoinLeftOuter, "c", "aid")
        .Join("c", "id", kJoinLeftOuter, "d", "cid");
    server.log.clear();
    server.loggingLevel = 3;
    auto source = MakeSource(Dbms::Other, &request);
    Generate(TGeneratorKind::SelectODBC, regrouped, source.get(), &request);
    EXPECT_TRUE(Logged("[Warning] ODBC outer join not fully ODBC-syntax compliant"));
    // Cleared between the two runs, because the next check expects the very line that the ODBC run
    // has just logged to be absent.
    server.log.clear();
    Generate(TGeneratorKind::SelectJDBC, regrouped, source.get(), &request);
    EXPECT_FALSE(Logged("[Warning] ODBC outer join not fully ODBC-syntax compliant"))
        << "JDBC turns it into a right outer join";
    EXPECT_FALSE(Logged("[Warning] SQL contains nested")) << "an ODBC warning only";
}

}  // namespace
}  // namespace dbms_select_generators_test
