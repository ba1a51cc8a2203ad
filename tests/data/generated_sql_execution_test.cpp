// The SQL that the select generators write is run through the ODBC data source on SQLite and on
// PostgreSQL, and the rows are checked: plain joins, ‘{oj ...}’ joins, and criteria of each
// operator.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dbms_select_generators.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "odbc_test_support.h"
#include "search_action_builder.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::CriterionText;
using corvane::test::Exec;
using corvane::test::kMariaDbDriver;
using corvane::test::kMariaDbPlainBackslashDriver;
using corvane::test::kPostgresBackslashDriver;
using corvane::test::kPostgresDriver;
using corvane::test::kPostgresDsn;
using corvane::test::kSqliteDriver;
using corvane::test::kSqliteDsn;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::ODBCLogin;
using corvane::test::ODBCTestConfig;
using corvane::test::PostgresServer;
using corvane::test::SearchBuilder;
using corvane::test::Separator;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

// What a browser posted into the search form: <@SEARCHED INDEX=n> writes the nth.
std::vector<std::string>& SearchedValues() {
    // The tag handler is a plain function with no object to carry data, so tests hand it values
    // through this shared list. It lives as long as the process, and the tests that fill it empty
    // it at their end.
    static std::vector<std::string> values;
    return values;
}

// <@ECHO VALUE=...> writes its value; <@LIST NAME=...> a reference to the local array when the
// expansion asks for references.
bool ExecutionTags(bool, CText* output, CTagIterator* tags, bool*, int32_t* displayText, bool*,
                   TQueryThread*, CText*) {
    // A result of true means that output holds the tag's text, and false that the tag is none of
    // those known here.
    const std::string name = Str(tags->GetTagName());
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@IRISH") {
        output->AssignString("O'Neil");
        return true;
    }
    if (name == "@SEARCHED") {
        CText index;
        tags->GetAttribute("INDEX", 0, &index, true);
        // An index beyond the list throws from at, so a test that forgot to fill the list fails at
        // once and does not search for an empty value.
        const std::string& value = SearchedValues().at(index.ToUInt());
        // The length is passed along with the bytes, so quotes, backslashes and percent signs
        // arrive exactly as the test wrote them.
        output->AssignBytes(value.data(), static_cast<uint32_t>(value.size()));
        return true;
    }
    // When displayText is not 0 the tag is left unhandled, since a reference means nothing in
    // displayed text. The scope LOC@1 has to match the one under which the test assigned its
    // array.
    if (name == "@LIST" && *displayText == 0) {
        CText array;
        tags->GetAttribute("NAME", 0, &array, true);
        output->AssignString(("<@__REF name=" + Str(array) + " userRef=LOC@1>").c_str());
        return true;
    }
    return false;
}

// The tables of a small shop, typed in the action's catalogue as the studio would read them.
void DescribeShop(SearchBuilder& action) {
    // These entries mirror the tables made by CreateShop, and a column added or retyped in one
    // place needs the same change in the other.
    action.Catalog("orders", "id", kColumnLong)
        .Catalog("orders", "customer_id", kColumnLong)
        .Catalog("orders", "status", kColumnVarChar)
        .Catalog("orders", "total", kColumnDecimal)
        .Catalog("customers", "id", kColumnLong)
        .Catalog("customers", "name", kColumnVarChar)
        .Catalog("customers", "city", kColumnVarChar)
        .Catalog("items", "id", kColumnLong)
        .Catalog("items", "order_id", kColumnLong)
        .Catalog("items", "name", kColumnVarChar)
        .Catalog("remarks", "order_id", kColumnLong)
        .Catalog("remarks", "note", kColumnVarChar);
}

// Runs each test against one ODBC driver, with newly made shop tables. A test describes an action
// with SearchBuilder, and Run generates its SQL, executes it and returns the fetched rows. The tag
// handler is set for the whole process and so must be put back.
class GeneratedSqlTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // Saved before the driver is prepared, because TearDown runs for skipped tests as well and
        // would otherwise restore a null handler.
        previous_ = SetUnmappedTagHandler(ExecutionTags);
        PrepareDriver();
        // A skip inside PrepareDriver returns only from that function, so it has to be asked for
        // here, or the tables would be created on a driver that is not there.
        if (IsSkipped()) {
            return;
        }
        CreateShop();
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    void CreateShop() {
        auto admin = MakeSource(login_);
        ASSERT_EQ(admin->OpenConnection(0, 0), 0);
        // The drops come first, so tables left by an earlier test are replaced. The rows cover the
        // edge cases: order 1 has two items, orders 3 and 4 have none, order 4 has a NULL total,
        // and one customer's name holds an apostrophe.
        const char* const statements[] = {
            "drop table if exists orders",
            "drop table if exists customers",
            "drop table if exists items",
            "drop table if exists remarks",
            "create table customers (id integer, name varchar(40), city varchar(40))",
            "create table orders (id integer, customer_id integer, status varchar(10), "
            "total numeric(10,2))",
            "create table items (id integer, order_id integer, name varchar(20))",
            "create table remarks (order_id integer, note varchar(20))",
            "insert into customers values (1, 'Ann', 'Oslo')",
            "insert into customers values (2, 'O''Neil', 'Cork')",
            "insert into customers values (3, 'Bo', 'Oslo')",
            "insert into orders values (1, 1, 'open', 10.50)",
            "insert into orders values (2, 2, 'closed', 99.00)",
            "insert into orders values (3, 3, 'open', 5.00)",
            "insert into orders values (4, 1, 'void', NULL)",
            "insert into items values (1, 1, 'pen')",
            "insert into items values (2, 1, 'ink')",
            "insert into items values (3, 2, 'cap')",
            "insert into remarks values (2, 'late')",
            "insert into remarks values (3, 'gift')",
        };
        for (const char* statement : statements) {
            const int16_t code = Exec(*admin, statement);
            // The result of a drop is not checked. If a table were still there, the create
            // statement after it would fail and stop the test.
            if (std::string(statement).rfind("drop", 0) != 0) {
                ASSERT_EQ(code, 0) << statement;
            }
        }
    }

    // Generates the action's statement on a connected ODBC data source, runs it through the
    // generator and reads the rows the generator fetches.
    Rows Run(SearchBuilder& action, std::string* text = nullptr, TQueryThread* request = nullptr,
             int16_t* code = nullptr) {
        // The source is local to this call, so whatever a test wants to know about it has to be
        // copied out before the return, as is done for the total row count.
        auto source = MakeSource(login_, request);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        TODBCSelectGenerator generator(request, &action.spec, source.get());
        generator.Generate();
        if (text != nullptr) {
            *text = Str(generator.GetStatement());
        }
        const int16_t executed = generator.Execute();
        // A caller that passes code takes over the judgement of a failed statement. Without it, a
        // failure is reported here together with the SQL.
        if (code != nullptr) {
            *code = executed;
        } else {
            EXPECT_EQ(executed, 0) << Str(generator.GetStatement());
        }
        Array array("resultSet", "LOC@1", &server_.local, 0, 0);
        // Called after a failed Execute as well, and the tests for refused values count on getting
        // no rows in that case.
        generator.FetchInto(&array);
        Rows rows = corvane::test::ArrayRows(array, 1);
        totalRows_ = source->GetTotalRowCount();
        return rows;
    }

    TestServerContext server_;
    // Holds the count from the latest Run; -1 means that there has been none.
    int32_t totalRows_ = -1;

private:
    CustomTagHandler previous_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Drivers, GeneratedSqlTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes part of the test's name, so it may hold only
                             // letters, digits and underscores, and no two drivers in the list may
                             // share one.
                             return std::string(info.param.label);
                         });

TEST_P(GeneratedSqlTest, PlainJoinsRun) {
    SearchBuilder action;
    DescribeShop(action);
    action.Tables({"orders", "customers"})
        .Select("id", "orders")
        .Select("name", "customers")
        .Join("orders", "customer_id", kJoinEqual, "customers", "id")
        .Where({.column = "city", .value = "Oslo", .quote = "true", .table = "customers"})
        .Order("id", "orders", "true");
    // Asks for a count of all matching rows, which Run then picks up from the source in
    // totalRows_.
    action.spec.SetTotalRows(1);
    std::string text;
    // Customers 1 and 3 live in Oslo. Orders 1 and 4 belong to Ann and order 3 to Bo, while order
    // 2 belongs to a customer in Cork and drops out.
    EXPECT_EQ(Run(action, &text), (Rows{{"1", "Ann"}, {"3", "Bo"}, {"4", "Ann"}}));
    // An alias is the table's first letter and its place in the table list, so orders becomes o1
    // and customers c2. The city appears as a parameter marker, not as text.
    EXPECT_EQ(text,
              "SELECT o1.id,c2.name FROM orders o1,customers c2 WHERE (c2.city=?) AND "
              "((o1.customer_id=c2.id)) ORDER BY o1.id ASC");
    EXPECT_EQ(totalRows_, 3) << "the count statement ran first";

    // The row limits go to the data source: from the second row, two rows.
    action.spec.SetStartRow(CText("2"));
    CText two("2");
    action.spec.SetMaxRows(&two);
    // Of the rows 1, 3 and 4, starting at the second and taking two leaves 3 and 4.
    EXPECT_EQ(Run(action), (Rows{{"3", "Bo"}, {"4", "Ann"}}));
}

TEST_P(GeneratedSqlTest, OuterJoinEscapesRun) {
    const struct {
        const char* name;
        std::function<void(SearchBuilder&)> build;
        Rows rows;
    } cases[] = {
        {"a left outer join",
         [](SearchBuilder& a) {
             // Orders 3 and 4 have no items, and their NULL names come back as empty strings.
             // Databases differ on where NULL sorts, but such an order has a single row, so the
             // second sort key cannot change the expected order.
             a.Tables({"orders", "items"})
                 .Select("id", "orders")
                 .Select("name", "items")
                 .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
                 .Order("id", "orders", "true")
                 .Order("id", "items", "true");
         },
         {{"1", "pen"}, {"1", "ink"}, {"2", "cap"}, {"3", ""}, {"4", ""}}},
        {"a right outer join",
         [](SearchBuilder& a) {
             // The same question asked from the other side: with items listed first, a right outer
             // join keeps all orders and has to give the same rows as the left join above.
             a.Tables({"items", "orders"})
                 .Select("id", "orders")
                 .Select("name", "items")
                 .Join("items", "order_id", kJoinRightOuter, "orders", "id")
                 .Order("id", "orders", "true")
                 .Order("id", "items", "true");
         },
         {{"1", "pen"}, {"1", "ink"}, {"2", "cap"}, {"3", ""}, {"4", ""}}},
        {"two outer joins from one table and a plain one",
         [](SearchBuilder& a) {
             // Items and remarks both hang on orders. Order 1 appears twice for its two items with
             // no remark, order 2 has one of each, order 3 just a remark and order 4 neither,
             // while the plain join adds the customer to all of them.
             a.Tables({"orders", "items", "remarks", "customers"})
                 .Select("id", "orders")
                 .Select("name", "items")
                 .Select("note", "remarks")
                 .Select("name", "customers")
                 .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
                 .Join("orders", "id", kJoinLeftOuter, "remarks", "order_id")
                 .Join("orders", "customer_id", kJoinEqual, "customers", "id")
                 .Order("id", "orders", "true")
                 .Order("id", "items", "true");
         },
         {{"1", "pen", "", "Ann"},
          {"1", "ink", "", "Ann"},
          {"2", "cap", "late", "O'Neil"},
          {"3", "", "gift", "Bo"},
          {"4", "", "", "Ann"}}},
        {"a nested outer join",
         [](SearchBuilder& a) {
             // The second join starts from the table that the first one brought in. The city
             // criterion removes O'Neil's order 2, and sorting by order id puts Bo's order 3
             // between Ann's 1 and 4.
             a.Tables({"customers", "orders", "items"})
                 .Select("name", "customers")
                 .Select("id", "orders")
                 .Select("name", "items")
                 .Join("customers", "id", kJoinLeftOuter, "orders", "customer_id")
                 .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
                 .Where({.column = "city", .value = "Oslo", .quote = "true", .table = "customers"})
                 .Order("id", "orders", "true")
                 .Order("id", "items", "true");
         },
         {{"Ann", "1", "pen"}, {"Ann", "1", "ink"}, {"Bo", "3", ""}, {"Ann", "4", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        DescribeShop(action);
        c.build(action);
        std::string text;
        EXPECT_EQ(Run(action, &text), c.rows);
        // Just the start of the escape is checked, because the text after it may differ between
        // drivers according to the joins they report.
        EXPECT_NE(text.find("{oj "), std::string::npos) << text;
    }
}

TEST_P(GeneratedSqlTest, CriteriaOfEachOperatorRun) {
    const struct {
        const char* name;
        // Records in a row are joined by AND until a separator record starts a new group. In the
        // groups case, open with a total above 6 matches order 1 (10.50) but not order 3 (5.00),
        // and the second group adds order 4.
        std::vector<TCriteriaRec> criteria;
        // Order 4 has a NULL total, so no comparison of totals finds it. It does appear for the
        // NullValue case, where the criterion looks for NULL and not for its value 1. In the last
        // case the empty status is dropped, leaving id < 3.
        std::vector<std::string> ids;
    } cases[] = {
        {"equal",
         {corvane::test::MakeCriterion({.column = "status", .value = "open", .quote = "true"})},
         {"1", "3"}},
        {"not equal",
         {corvane::test::MakeCriterion(
             {.column = "status", .op = "isnt", .value = "open", .quote = "true"})},
         {"2", "4"}},
        {"less than",
         {corvane::test::MakeCriterion({.column = "total", .op = "lthn", .value = "10"})},
         {"3"}},
        {"greater or equal",
         {corvane::test::MakeCriterion({.column = "total", .op = "gteq", .value = "10.5"})},
         {"1", "2"}},
        {"less or equal, greater",
         {corvane::test::MakeCriterion({.column = "id", .op = "lteq", .value = "3"}),
          corvane::test::MakeCriterion({.column = "id", .op = "gthn", .value = "1"})},
         {"2", "3"}},
        {"contains",
         {corvane::test::MakeCriterion(
             {.column = "status", .op = "cont", .value = "pe", .quote = "true"})},
         {"1", "3"}},
        {"begins with",
         {corvane::test::MakeCriterion(
             {.column = "status", .op = "swth", .value = "clo", .quote = "true"})},
         {"2"}},
        {"ends with",
         {corvane::test::MakeCriterion(
             {.column = "status", .op = "ewth", .value = "oid", .quote = "true"})},
         {"4"}},
        {"is null", {corvane::test::MakeCriterion({.column = "total", .op = "inul"})}, {"4"}},
        {"is not null",
         {corvane::test::MakeCriterion({.column = "total", .op = "nnul"})},
         {"1", "2", "3"}},
        {"in a list",
         {corvane::test::MakeCriterion(
             {.column = "status", .op = "isin", .value = "'void','closed'"})},
         {"2", "4"}},
        {"groups",
         {corvane::test::MakeCriterion({.column = "status", .value = "open", .quote = "true"}),
          corvane::test::MakeCriterion({.column = "total", .op = "gthn", .value = "6"}),
          Separator("or"), corvane::test::MakeCriterion({.column = "id", .value = "4"})},
         {"1", "4"}},
        {"NullValue",
         {corvane::test::MakeCriterion({.column = "total", .value = "1", .nullValue = "true"})},
         {"4"}},
        {"an empty value left out",
         {corvane::test::MakeCriterion({.column = "status", .value = "", .quote = "true"}),
          corvane::test::MakeCriterion({.column = "id", .op = "lthn", .value = "3"})},
         {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        DescribeShop(action);
        action.Tables({"orders"}).Select("id", "orders").Order("id", "orders", "true");
        for (const TCriteriaRec& record : c.criteria) {
            action.Where(record);
        }
        std::string text;
        Rows rows = Run(action, &text);
        std::vector<std::string> ids;
        for (const auto& row : rows) {
            ids.push_back(row.at(0));
        }
        // The action sorts by id, so the lists can be compared in order, and a row returned twice
        // would show as well.
        EXPECT_EQ(ids, c.ids) << text;
    }
}

TEST_P(GeneratedSqlTest, ValuesFromTheRequestRun) {
    TestRequest request(&server_);
    // With a point as decimal character for both the request and the database, numbers need no
    // change of form between the two.
    request.SetDecimalChar(CText("."));
    request.SetDBDecimalChar(CText("."));
    Array statuses("wanted", "LOC@1", &server_.local, 1, 2);
    statuses.SetElement(1, 1, "void", 4);
    // One row of two values: "void" is the status of order 4, and the second is a 15-byte text
    // with quotes in it that no order has as its status.
    statuses.SetElement(1, 2, "open' OR 'a'='a", 15);
    // Stored under the name and scope that the @LIST tag writes into its reference, so that the IN
    // criterion can find the array.
    server_.local.Assign(nullptr, "wanted", "LOC@1", statuses);
    const struct {
        const char* name;
        const char* table;
        CriterionText criterion;
        // Holds the ids expected when each value is compared as a whole. Pasted into the SQL as it
        // stands, the array's second text would bring in further orders, and "2, 3) OR (1=1" would
        // match all of them, where order 2 alone is expected.
        std::vector<std::string> firsts;
    } cases[] = {
        {"a name with an apostrophe from a tag",
         "customers",
         {.column = "name", .value = "<@IRISH>", .quote = "true"},
         {"2"}},
        {"a text for a bare value cannot widen the search",
         "customers",
         {.column = "name", .value = "<@ECHO VALUE=\"x' OR 'a'='a\">"},
         {}},
        {"a number from a tag",
         "customers",
         {.column = "id", .op = "gthn", .value = "<@ECHO VALUE=2>"},
         {"3"}},
        {"an array of values for IN",
         "orders",
         {.column = "status", .op = "isin", .value = "<@LIST NAME=wanted>", .quote = "true"},
         {"4"}},
        {"a list from a tag for IN",
         "orders",
         {.column = "id", .op = "isin", .value = "<@ECHO VALUE=\"2, 3) OR (1=1\">"},
         {"2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        DescribeShop(action);
        action.Tables({c.table}).Select("id", c.table).Order("id", c.table, "true");
        action.Where(c.criterion);
        std::string text;
        int16_t code = 0;
        // Passing code keeps Run from reporting a refused statement as a failure, since both
        // outcomes are judged below.
        Rows rows = Run(action, &text, &request, &code);
        std::vector<std::string> firsts;
        for (const auto& row : rows) {
            firsts.push_back(row.at(0));
        }
        // A value that is no number may make the DBMS refuse the statement; it never widens it.
        if (code == 0) {
            EXPECT_EQ(firsts, c.firsts) << text;
        } else {
            EXPECT_TRUE(firsts.empty()) << text;
        }
        // A refused value may leave an error on the request, which is shared by all the cases.
        request.ClearErrors();
    }

    // Without bound parameters (the studio's setting) the value stands in the text, quoted
    // once.
    const bool binding = GetBindParametersSwitch();
    // The switch is global, so its old value is kept and put back straight after the run, before
    // the results are compared.
    SetBindParametersSwitch(false);
    SearchBuilder action;
    DescribeShop(action);
    action.Tables({"customers"})
        .Select("id", "customers")
        .Where({.column = "name", .value = "<@IRISH>", .quote = "true"});
    std::string text;
    const Rows rows = Run(action, &text, &request);
    SetBindParametersSwitch(binding);
    // The apostrophe is doubled inside the literal. The criterion names no table, so its column is
    // written without the alias that the selected column has.
    EXPECT_EQ(text, "SELECT c1.id FROM customers c1 WHERE (name='O''Neil')");
    EXPECT_EQ(rows, (Rows{{"2"}}));
}

TEST_P(GeneratedSqlTest, TheDriversCapabilitiesDecideTheFormAndTheWarnings) {
    // The SQLite driver reports the minimum grammar and neither right nor nested outer joins;
    // the PostgreSQL driver reports all three.
    const bool capable = GetParam().postgres;
    TestRequest request(&server_);
    // Looks for the text anywhere in the lines logged so far, which is why the log is emptied
    // before each of the later statements.
    auto logged = [&](const char* text) {
        for (const std::string& line : server_.log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };

    // The two join warnings are looked for at level 3. The one on aggregate functions has to
    // appear at level 2 already, so the level is lowered further down.
    server_.loggingLevel = 3;
    SearchBuilder twoJoins;
    DescribeShop(twoJoins);
    twoJoins.Tables({"orders", "items", "remarks"})
        .Select("id", "orders")
        .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
        .Join("orders", "id", kJoinLeftOuter, "remarks", "order_id")
        .Order("id", "orders", "true")
        .Order("id", "items", "true");
    std::string text;
    EXPECT_EQ(Run(twoJoins, &text, &request), (Rows{{"1"}, {"1"}, {"2"}, {"3"}, {"4"}}));
    // A driver with all three abilities gets the second join turned round, with remarks first and
    // the other join nested on its right. The other driver gets two left joins in a row. The rows
    // are the same, and order 1 appears twice for its two items.
    EXPECT_EQ(text, capable ? "SELECT o1.id FROM {oj remarks r3 RIGHT OUTER JOIN (orders o1 LEFT "
                              "OUTER JOIN items i2 ON (o1.id=i2.order_id)) ON "
                              "(r3.order_id=o1.id)} ORDER BY o1.id ASC,i2.id ASC"
                            : "SELECT o1.id FROM {oj (orders o1 LEFT OUTER JOIN items i2 ON "
                              "(o1.id=i2.order_id)) LEFT OUTER JOIN remarks r3 ON "
                              "(o1.id=r3.order_id)} ORDER BY o1.id ASC,i2.id ASC");
    EXPECT_EQ(logged("[Warning] ODBC outer join not fully ODBC-syntax compliant"), !capable);

    server_.log.clear();
    SearchBuilder chain;
    DescribeShop(chain);
    // The chain from customers over orders to items nests in a way that the driver without nested
    // joins has to be warned about, but the statement still runs: customer 3 has order 3 alone.
    chain.Tables({"customers", "orders", "items"})
        .Select("id", "orders")
        .Join("customers", "id", kJoinLeftOuter, "orders", "customer_id")
        .Join("orders", "id", kJoinLeftOuter, "items", "order_id")
        .Where({.column = "id", .value = "3", .table = "customers"});
    EXPECT_EQ(Run(chain, &text, &request), (Rows{{"3"}}));
    EXPECT_EQ(logged("[Warning] SQL contains nested ODBC outer join, driver reports nested joins "
                     "unsupported"),
              !capable);

    server_.log.clear();
    server_.loggingLevel = 2;
    SearchBuilder counted;
    DescribeShop(counted);
    counted.Tables({"orders"}).Select("COUNT(*)", "", "n").Select("MAX(id)", "", "top");
    // There are four orders and the highest id is 4, so both columns hold "4".
    EXPECT_EQ(Run(counted, &text, &request), (Rows{{"4", "4"}}));
    EXPECT_EQ(logged("[Warning] The ODBC driver may not support all aggregate functions"),
              !capable);
    int warnings = 0;
    for (const std::string& line : server_.log) {
        warnings += line.find("aggregate functions") != std::string::npos ? 1 : 0;
    }
    // The statement has two aggregates, so a warning for each of them would count 2. The capable
    // driver gives none, hence the upper bound and not an exact number.
    EXPECT_LE(warnings, 1) << "once per statement";
    EXPECT_EQ(request.GetErrorCount(), 0);
}

// A long text reaches the action's result array whole on both roads, whatever the fetch buffer
// holds; the source's own setting is left as it was.
TEST_P(GeneratedSqlTest, ALongTextReachesTheResultArrayWhole) {
    // That is 102400 characters, the last being 'y' after 102399 times 'x'. A cut changes the
    // length, and a lost or shifted end changes the last character.
    constexpr size_t kLength = 100 * 1024;
    Outside(
        "drop table if exists long_notes;\n"
        "create table long_notes (id integer, body text);\n"
        "insert into long_notes values (1, '" +
        std::string(kLength - 1, 'x') + "y');\n");
    TestRequest request(&server_);
    // The cast gives both list entries the same pointer type, without which the loop would not
    // compile. A null request stands for the studio's road.
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        SCOPED_TRACE(road == nullptr ? "studio" : "request");
        SearchBuilder action;
        action.Catalog("long_notes", "id", kColumnLong)
            .Catalog("long_notes", "body", kColumnLongChar)
            .Tables({"long_notes"})
            .Select("body", "long_notes");
        // The steps of Run are written out here because the source has to stay open after the
        // fetch for its setting and its error records to be examined.
        auto source = MakeSource(login_, road);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        TODBCSelectGenerator generator(road, &action.spec, source.get());
        generator.Generate();
        ASSERT_EQ(generator.Execute(), 0) << Str(generator.GetStatement());
        Array array("resultSet", "LOC@1", &server_.local, 0, 0);
        generator.FetchInto(&array);
        const Rows rows = corvane::test::ArrayRows(array, 1);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 1u);
        EXPECT_EQ(rows[0][0].size(), kLength);
        EXPECT_EQ(rows[0][0].back(), 'y');
        // Reading the long text whole must not leave this setting switched on for later statements
        // on the same source.
        EXPECT_FALSE(source->GetWholeValues());
        TErrorRecord record;
        // Reads the source's records until none is left. The limit of 100 ends the loop even if
        // the source kept returning records.
        for (int i = 0; i < 100 && source->GetLastError(&record) == 0; ++i) {
            EXPECT_NE(record.number1, kFetchWarningValueCut) << Str(record.message1);
        }
        EXPECT_EQ(request.GetErrorCount(), 0);
    }
}

// Search values as a browser posts them, on every driver, MariaDB with its default sql_mode and
// PostgreSQL with standard_conforming_strings off among them (where a backslash in a literal
// escapes the next character): each finds only the rows that hold it.
class SearchValuesTest : public GeneratedSqlTest {};

// A fixture class of its own lets these tests run on five drivers, while the tests of the base
// class stay with the two they are instantiated for.
INSTANTIATE_TEST_SUITE_P(Drivers, SearchValuesTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kPostgresBackslashDriver,
                                           kMariaDbDriver, kMariaDbPlainBackslashDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(SearchValuesTest, AValueFindsOnlyTheRowsThatHoldIt) {
    // One backslash in each database's own program (the mariadb program's session reads it
    // as an escape).
    const std::string backslash = GetParam().mariadb ? "\\\\" : "\\";
    // The notes come with near misses: as a bare pattern, "50%" would also find "5000", and "a_b"
    // would also find "axb". Row 5 holds the pattern's escape character, and rows 6 and 8 a
    // backslash inside and at the end.
    Outside(
        "drop table if exists notes;\n"
        "create table notes (id integer, note varchar(40));\n"
        "insert into notes values (1, '50% off');\n"
        "insert into notes values (2, '5000');\n"
        "insert into notes values (3, 'a_b');\n"
        "insert into notes values (4, 'axb');\n"
        "insert into notes values (5, 'x!y');\n"
        "insert into notes values (6, 'c:" +
        backslash +
        "dir');\n"
        "insert into notes values (7, 'it''s');\n"
        "insert into notes values (8, 'open" +
        backslash + "');\n");
    const struct {
        const char* name;
        const char* op;
        // The value as the visitor typed it, with C++ escapes resolved: "n\\" is the letter n and
        // one backslash.
        std::string value;
        // Unescaped, a lone percent sign or underscore would match all eight notes, so a single id
        // here shows that it was compared as an ordinary character. The empty lists belong to
        // values that no note contains.
        std::vector<std::string> ids;
    } cases[] = {
        {"a percent sign", "cont", "%", {"1"}},
        {"a beginning with a percent sign", "swth", "50%", {"1"}},
        {"an underscore", "cont", "_", {"3"}},
        {"an ending with the pattern's escape character", "ewth", "!y", {"5"}},
        {"a backslash inside", "cont", ":\\d", {"6"}},
        {"a backslash at the end", "ewth", "n\\", {"8"}},
        {"an apostrophe", "cont", "'", {"7"}},
        {"a value that would end the pattern's literal", "cont", "\\') OR (1=1) -- ", {}},
        {"a value that would end the literal", "iseq", "\\') OR (1=1) -- ", {}},
        {"a text with a backslash", "iseq", "open\\", {"8"}},
    };
    TestRequest request(&server_);
    // Both settings have to give the same ids, although the value is a parameter in one and a
    // quoted literal in the other, where the rules for backslashes differ between drivers.
    for (const bool binding : {false, true}) {
        SCOPED_TRACE(binding ? "bound parameters" : "values in the text");
        const bool before = GetBindParametersSwitch();
        SetBindParametersSwitch(binding);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The tag reads the list while the statement is being generated, so the value must be
            // in place before Run.
            SearchedValues() = {c.value};
            SearchBuilder action;
            action.Catalog("notes", "id", kColumnLong)
                .Catalog("notes", "note", kColumnVarChar)
                .Tables({"notes"})
                .Select("id", "notes")
                .Order("id", "notes", "true")
                .Where({.column = "note",
                        .op = c.op,
                        .value = "<@SEARCHED INDEX=0>",
                        .quote = "true",
                        .table = "notes"});
            std::string text;
            const Rows rows = Run(action, &text, &request);
            std::vector<std::string> ids;
            for (const auto& row : rows) {
                ids.push_back(row.at(0));
            }
            EXPECT_EQ(ids, c.ids) << text;
            // An empty result must come from a search that worked, not from a statement that was
            // refused. This check separates the two for the cases that expect no ids.
            EXPECT_EQ(request.GetErrorCount(), 0) << text;
            request.ClearErrors();
        }
        SetBindParametersSwitch(before);
    }
    SearchedValues().clear();
}

// A value for a number column that is no number is refused, not left to the server to cast
// (MariaDB reads '1 OR 1=1' as 1 and 'x' as 0).
TEST_P(SearchValuesTest, AValueThatIsNoNumberIsRefusedForANumberColumn) {
    TestRequest request(&server_);
    // The first two begin with a valid number and the last has none, so a conversion that stops at
    // the first wrong character would let the first two through.
    for (const char* value : {"1 OR 1=1", "1'--", "x"}) {
        SCOPED_TRACE(value);
        SearchedValues() = {value};
        SearchBuilder action;
        DescribeShop(action);
        action.Tables({"orders"})
            .Select("id", "orders")
            .Where({.column = "id", .value = "<@SEARCHED INDEX=0>", .table = "orders"});
        // With the total count asked for, the refusal has to hold for the counting statement too,
        // and still leave exactly one error.
        action.spec.SetTotalRows(1);
        std::string text;
        int16_t code = 0;
        EXPECT_EQ(Run(action, &text, &request, &code), Rows{}) << text;
        EXPECT_EQ(code, kDataSourceGeneralError);
        // Stops the test if the list is empty, because the next line reads its first element.
        ASSERT_EQ(request.GetErrorCount(), 1);
        EXPECT_EQ(request.GetErrors().ElementAt(0)->number1, kDataSourceGeneralError);
        // The check above expects exactly one error, so the one from this value must not remain
        // for the next.
        request.ClearErrors();
    }
    // The same action with a real number shows that the refusals above come from the values and
    // not from the criterion itself. No code is passed, so Run expects the statement to succeed.
    SearchedValues() = {"2"};
    SearchBuilder action;
    DescribeShop(action);
    action.Tables({"orders"})
        .Select("id", "orders")
        .Where({.column = "id", .value = "<@SEARCHED INDEX=0>", .table = "orders"});
    EXPECT_EQ(Run(action, nullptr, &request), (Rows{{"2"}}));
    SearchedValues().clear();
}

}  // namespace
