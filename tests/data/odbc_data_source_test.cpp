/*
 * Runs the ODBC data source against real SQLite and PostgreSQL drivers, with separate expectations
 * where the two differ. A test typically sets up tables through a connection of its own, drives a
 * source through transactions, queries, catalogue reads, pooling or failures, and then looks at
 * the outcome from another connection. Errors take one of two roads: a source made without a
 * request keeps them until DrainErrors reads them, and one made with a request puts them in its
 * error list. Pooled connections can pass between sources, so the tests that compare handles mark
 * their sources in or out of use with care.
 */
#include "data/odbc_data_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "data/odbc_connection_pool.h"
#include "engine/server_string_table.h"
#include "engine/server_threads.h"
#include "foundation/log.h"
#include "odbc_test_support.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::DrainErrors;
using corvane::test::Exec;
using corvane::test::FetchedResult;
using corvane::test::FetchLent;
using corvane::test::kBadSqliteDsn;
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
using corvane::test::Query;
using corvane::test::ReadFile;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

// The studio's SQL window: the maximum row count, the statement, a fetch only for a SELECT,
// then the description of the result and its values read back through the data source.
FetchedResult WindowRun(TDataSource& source, const std::string& sql, const char* maxRows = "0") {
    CText start("0");
    CText maximum(maxRows);
    source.SetMaxRows(&start, &maximum);
    FetchedResult result;
    CText statement(sql.c_str());
    EXPECT_EQ(source.ExecuteStatement(&statement), 0) << sql;
    Array array("resultSet", "LOC@1", &corvane::test::ResultStore(), 0, 0);
    source.SetResultArray(&array);
    // Only blanks and tabs are skipped and case is ignored, so "  SELECT" and "select" are both
    // fetched and an insert is not. A statement of nothing but blanks gives npos and is not
    // fetched either.
    const size_t first = sql.find_first_not_of(" \t");
    if (first != std::string::npos && AsciiCompareNoCaseN(sql.c_str() + first, "SELECT", 6) == 0) {
        EXPECT_EQ(source.FetchIntoResult(), 0) << sql;
    }
    CColumnCatalogArray columns;
    const int32_t count = source.DescribeResultColumns(&columns);
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        result.headings.emplace_back(columns.RecordAt(i)->column);
    }
    if (count > 0) {
        // SetStartRow also ends the loop, because it returns something other than 0 once the row
        // is past the last one. Rows and columns count from 1: with two rows, 1 and 2 succeed and
        // 3 stops.
        for (uint32_t row = 1; source.SetStartRow(row) == 0; ++row) {
            std::vector<std::string> values;
            for (int32_t c = 1; c <= count; ++c) {
                CText value;
                EXPECT_EQ(source.GetResultValue(static_cast<uint32_t>(c), &value), 0);
                values.push_back(Str(value));
            }
            result.rows.push_back(values);
        }
    }
    // The array is local to this function, so the source has to let go of it before it is
    // destroyed.
    source.SetResultArray(nullptr);
    return result;
}

// Changes ASCII letters only. It lets the catalogue test compare table names whatever case a
// driver reports them in.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = AsciiToLower(c);
    }
    return text;
}

// The driver's SQLSTATE is in message2, for example 57P01 when PostgreSQL ends a session. The
// whole text must match.
bool HasState(const std::vector<TErrorRecord>& records, const char* state) {
    for (const TErrorRecord& record : records) {
        if (Str(record.message2) == state) {
            return true;
        }
    }
    return false;
}

// The isolation and auto-commit state of the source's connection, as the driver reports it.
SQLULEN ConnectOption(TODBCDataSource& source, SQLUSMALLINT option) {
    SQLULEN value = 0;
    SQLGetConnectOption(source.GetConnectionHandle(), option, &value);
    return value;
}

// Base of all the driver tests below. The parameter picks the driver, and the helpers make sources
// and tables from the same login_ that the tests use.
class ODBCSourceTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        PrepareDriver();
        // PrepareDriver can mark the test as skipped. Set-up that needs the driver belongs after
        // this check.
        if (IsSkipped()) {
            return;
        }
    }

    bool Postgres() const { return GetParam().postgres; }

    // A connection of the test's own for setting tables up and checking from outside.
    std::unique_ptr<TODBCDataSource> Admin() {
        auto admin = MakeSource(login_);
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed open the caller still gets the source, without a connection.
        EXPECT_EQ(admin->OpenConnection(0, 0), 0);
        return admin;
    }

    // Drops the table first because an earlier run may have left it behind, and does not check
    // that drop. A failing ASSERT leaves only this helper, so the test itself goes on and fails at
    // its next use of the table.
    void Recreate(TDataSource& admin, const std::string& table, const std::string& columns) {
        Exec(admin, "drop table if exists " + table);
        ASSERT_EQ(Exec(admin, "create table " + table + " (" + columns + ")"), 0) << table;
    }

    // Reads through a separate source that is gone again on return, to show what others can see of
    // the work of the source under test.
    Rows Select(const std::string& sql) {
        auto reader = Admin();
        return Query(*reader, sql).rows;
    }
};

INSTANTIATE_TEST_SUITE_P(Drivers, ODBCSourceTest, ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes the end of the test's name, and GoogleTest
                             // accepts only letters, digits and underscores there.
                             return std::string(info.param.label);
                         });

TEST_P(ODBCSourceTest, SqlWindowWorksInsideTransactions) {
    {
        // The inner block ends this connection before the window opens its own.
        auto admin = Admin();
        Recreate(*admin, "win_t", "id integer, name varchar(20)");
    }
    auto window = MakeSource(login_);
    // The transaction starts before there is a connection, so opening has to bring the connection
    // up with auto-commit already off. The check of SQL_AUTOCOMMIT below depends on this order.
    window->BeginTransaction(1, 1);
    ASSERT_EQ(window->OpenConnection(0, 0), 0);
    CText text;
    window->GetKindName(&text);
    EXPECT_EQ(Str(text), "ODBC");
    window->GetDisplayName(&text);
    // rfind from position 0 can match only at the start, so this tests a prefix: the name begins
    // with the database product and a slash.
    EXPECT_EQ(Str(text).rfind(Postgres() ? "PostgreSQL/" : "SQLite/", 0), 0u) << Str(text);
    EXPECT_EQ(ConnectOption(*window, SQL_AUTOCOMMIT), SQL_AUTOCOMMIT_OFF);

    FetchedResult none = WindowRun(*window, "insert into win_t values (1, 'one')");
    EXPECT_TRUE(none.headings.empty());
    WindowRun(*window, "insert into win_t values (2, NULL)");
    ASSERT_TRUE(window->EndTransaction(true));
    // The connection is open this time, so BeginTransaction is followed by BeginTransactionMode.
    // Before OpenConnection the first call was enough.
    window->BeginTransaction(1, 1);
    window->BeginTransactionMode();

    WindowRun(*window, "insert into win_t values (3, 'three')");
    // The leading blanks and capitals also exercise the check for a SELECT in WindowRun.
    FetchedResult inside = WindowRun(*window, "  SELECT id, name FROM win_t ORDER BY id");
    EXPECT_EQ(inside.headings, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(inside.rows, (Rows{{"1", "one"}, {"2", ""}, {"3", "three"}}));
    EXPECT_EQ(Select("select id from win_t order by id"), (Rows{{"1"}, {"2"}}))
        << "another connection sees only what was committed";

    // Undoes row 3 only. Rows 1 and 2 were committed by the first EndTransaction(true), so the
    // next select still finds them.
    ASSERT_TRUE(window->EndTransaction(false));
    EXPECT_EQ(window->GetLastTransactionResult(), 0);
    window->BeginTransaction(1, 1);
    window->BeginTransactionMode();
    EXPECT_EQ(WindowRun(*window, "select id, name from win_t order by id").rows,
              (Rows{{"1", "one"}, {"2", ""}}));
    EXPECT_EQ(WindowRun(*window, "select id from win_t order by id", "1").rows, (Rows{{"1"}}));
    EXPECT_TRUE(window->EndTransaction(true));
    EXPECT_FALSE(window->EndTransaction(true)) << "no transaction is open any more";
    EXPECT_EQ(window->CloseConnection(1), 0);
    EXPECT_EQ(window->GetConnectionHandle(), nullptr);
}

TEST_P(ODBCSourceTest, ValuesAreConvertedForTheRequestAndNullsBecomeEmpty) {
    {
        auto admin = Admin();
        Recreate(*admin, "val_t",
                 "id integer, amount numeric(6,2), born date, at time, stamp timestamp, "
                 "label char(6), note varchar(10)");
        ASSERT_EQ(Exec(*admin,
                       "insert into val_t values (1, 3.5, '1999-12-31', '13:45:30', "
                       "'2001-02-03 04:05:06', 'ab', NULL)"),
                  0);
        ASSERT_EQ(Exec(*admin, "insert into val_t values (2, NULL, NULL, NULL, NULL, 'x', 'y')"),
                  0);
        ASSERT_EQ(
            Exec(*admin, "insert into val_t values (3, 2, '1965-03-04', NULL, NULL, NULL, '')"), 0);
    }
    const std::string select = "select amount, born, at, stamp, label, note from val_t order by id";
    // PostgreSQL keeps the two decimals of numeric(6,2) and returns 3.50, while SQLite returns the
    // plain number 3.5.
    const std::string amount = Postgres() ? "3.50" : "3.5";

    auto studio = MakeSource(login_);
    ASSERT_EQ(studio->OpenConnection(0, 0), 0);
    const Rows plain = Query(*studio, select).rows;
    ASSERT_EQ(plain.size(), 3u);
    // PostgreSQL also pads char(6), so "ab" comes back with four blanks after it. They stay here
    // and are trimmed only for a source that has a request.
    EXPECT_EQ(plain[0],
              (std::vector<std::string>{amount, "1999/12/31", "13:45:30", "2001/02/03 04:05:06",
                                        Postgres() ? "ab    " : "ab", ""}))
        << "without a request nothing is trimmed or converted";
    EXPECT_EQ(plain[1],
              (std::vector<std::string>{"", "", "", "", Postgres() ? "x     " : "x", "y"}));
    EXPECT_EQ(plain[2][1], "1965/03/04");

    TestServerContext server;
    TestRequest request(&server);
    // Only the date format is set. The timestamp in the expected row therefore stays month first,
    // 02/03/2001, while the date reads 31.12.1999.
    server.SetConfig("dateFormat", "%d.%m.%Y");
    // The database writes a point and the request wants a comma, so 3.50 arrives as 3,50. Both
    // characters have to be known for the exchange.
    request.SetDecimalChar(CText(","));
    request.SetDBDecimalChar(CText("."));
    // Locals are destroyed in reverse order, so the source goes before the request and the server
    // context it was made with.
    auto engine = MakeSource(login_, &request);
    engine->SetInUse(true, &request);
    ASSERT_EQ(engine->OpenConnection(0, 0), 0);
    const Rows converted = Query(*engine, select).rows;
    ASSERT_EQ(converted.size(), 3u);
    const std::string commaAmount = Postgres() ? "3,50" : "3,5";
    EXPECT_EQ(converted[0], (std::vector<std::string>{commaAmount, "31.12.1999", "13:45:30",
                                                      "02/03/2001 04:05:06", "ab", ""}));
    EXPECT_EQ(converted[1], (std::vector<std::string>{"", "", "", "", "x", "y"}));
    // A date before 1970 must follow the configured format just as 1999 does.
    EXPECT_EQ(converted[2][1], "04.03.1965");
    EXPECT_EQ(request.GetErrorCount(), 0);
    engine->SetInUse(false, nullptr);
}

TEST_P(ODBCSourceTest, LongValuesArriveWholeOrCutToTheBufferAndLogged) {
    std::string longText;
    std::string bytes;
    std::string hex;
    for (int i = 0; i < 1000; ++i) {
        longText += static_cast<char>('a' + i % 26);
    }
    // 300 bytes run through all 256 values and start again. The zero bytes among them would end a
    // C string, so the value arrives whole only if its length is carried along.
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>(i % 256);
        // Two hex digits and the terminator.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", i % 256);
        hex += pair;
    }
    {
        auto admin = Admin();
        Recreate(*admin, "long_t",
                 std::string("id integer, value varchar(2000), data ") +
                     (Postgres() ? "bytea" : "blob"));
        ASSERT_EQ(Exec(*admin, "insert into long_t values (1, 'abcdefghijklmnopqrstuvwxyz', NULL)"),
                  0);
        ASSERT_EQ(Exec(*admin, "insert into long_t values (2, 'short', NULL)"), 0);
        // Each database has its own way to write bytes: PostgreSQL decodes a hex string, SQLite
        // takes an X'...' literal.
        const std::string binary = Postgres() ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
        ASSERT_EQ(Exec(*admin, "insert into long_t values (3, '" + longText + "', " + binary + ")"),
                  0);
    }
    const std::string logPath = corvane::test::MakeTempDir("log") + "/odbc.log";
    const int log = open(logPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(log, 0);
    // The log goes to a file for the three reads below, so that its lines can be searched
    // afterwards.
    SetLogDescriptor(log);
    SetLogEnabled(1);

    auto small = MakeSource(login_);
    // 8 bytes hold seven characters and the terminator, so the 26 letters are cut to "abcdefg"
    // while "short" fits. The 400 bytes used below keep 399 of the 1000 characters in the same
    // way.
    ASSERT_EQ(small->SetItemBufferSize(8), 0);
    ASSERT_EQ(small->OpenConnection(0, 0), 0);
    const Rows cut = Query(*small, "select value from long_t where id < 3 order by id").rows;
    auto middle = MakeSource(login_);
    ASSERT_EQ(middle->SetItemBufferSize(400), 0);
    ASSERT_EQ(middle->OpenConnection(0, 0), 0);
    const Rows cutLater = Query(*middle, "select value from long_t where id = 3").rows;
    // No size is set here, so the source works with its default buffer, and a long value must come
    // back uncut.
    auto whole = MakeSource(login_);
    ASSERT_EQ(whole->OpenConnection(0, 0), 0);
    const Rows full = Query(*whole, "select value, data from long_t where id = 3").rows;

    // Logging stops and goes back to standard error before the file is closed. Otherwise later log
    // lines would be written to a closed descriptor.
    SetLogEnabled(0);
    SetLogDescriptor(2);
    close(log);
    EXPECT_EQ(cut, (Rows{{"abcdefg"}, {"short"}}));
    EXPECT_EQ(cutLater, (Rows{{longText.substr(0, 399)}}));
    EXPECT_EQ(full, (Rows{{longText, bytes}})) << "read in pieces, whole";
    const std::string logged = ReadFile(logPath);
    const std::string line =
        std::string("ERROR") +
        "      Data Truncated, increase ItemBufferSize,  DataSource: " + login_.dsn +
        ", Data Length: ";
    // The logged length is that of the whole value, not of the part that was kept. The full stop
    // ends the number, so 26 cannot match the start of a longer one.
    EXPECT_NE(logged.find(line + "26."), std::string::npos) << logged;
    EXPECT_NE(logged.find(line + "1000."), std::string::npos) << logged;
    size_t lines = 0;
    for (size_t at = logged.find("Data Truncated"); at != std::string::npos;
         at = logged.find("Data Truncated", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << "one line for each value cut";
}

TEST_P(ODBCSourceTest, CatalogueOfUserTablesAndAllTables) {
    {
        auto admin = Admin();
        // The view goes first, because PostgreSQL refuses to drop a table that a view still
        // depends on, and Recreate would then fail to create it.
        Exec(*admin, "drop view if exists cat_view");
        Recreate(*admin, "cat_my_tab", "id integer primary key, name varchar(30)");
        // In a LIKE pattern the underscore matches any character, so cat_my_tab would also match
        // this name. A column lookup that treated it so would return three columns instead of two.
        Recreate(*admin, "cat_myxtab", "other integer");
        ASSERT_EQ(Exec(*admin, "create view cat_view as select id from cat_my_tab"), 0);
    }
    auto source = MakeSource(login_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);

    // Reads one catalogue list as pairs of table name and type. The catalogue calls work through
    // the lent array, which is emptied first so that rows of an earlier call cannot show up again,
    // and taken back afterwards.
    auto tables = [&](const char* filter) {
        CTableCatalogArray records;
        lent.Resize(0, 0);
        source->SetResultArray(&lent);
        const int32_t count = source->GetTableCatalog(&records, filter);
        source->SetResultArray(nullptr);
        EXPECT_EQ(count, static_cast<int32_t>(records.GetCount()));
        std::vector<std::pair<std::string, std::string>> found;
        for (uint32_t i = 0; i < records.GetCount(); ++i) {
            found.emplace_back(Lower(records.RecordAt(i)->table), records.RecordAt(i)->type);
            // Only PostgreSQL has a schema to report as the owner, and tables made without one
            // land in public.
            if (Postgres() && found.back().first == "cat_my_tab") {
                EXPECT_STREQ(records.RecordAt(i)->owner, "public");
            }
        }
        return found;
    };
    auto contains = [](const auto& found, const std::string& name, const std::string& type) {
        for (const auto& [table, kind] : found) {
            if (table == name && kind == type) {
                return true;
            }
        }
        return false;
    };
    const auto user = tables("USERTABLES");
    EXPECT_TRUE(contains(user, "cat_my_tab", "TABLE"));
    EXPECT_TRUE(contains(user, "cat_myxtab", "TABLE"));
    EXPECT_TRUE(contains(user, "cat_view", "VIEW"));
    const auto all = tables(nullptr);
    // The list without a filter may add system tables, whose number depends on the database, so
    // only a lower bound is checked.
    EXPECT_GE(all.size(), user.size());
    EXPECT_TRUE(contains(all, "cat_my_tab", "TABLE"));
    EXPECT_TRUE(contains(all, "cat_view", "VIEW"));

    // The underscore of the name is no wildcard: the other table's column stays out.
    TTableCatalogRec table;
    table.Init();
    table.SetTableName("cat_my_tab", -1);
    // On PostgreSQL the lookup also names the schema; for SQLite the table name alone is enough.
    if (Postgres()) {
        table.SetCatalogFirstName("public", -1);
    }
    CColumnCatalogArray columns;
    lent.Resize(0, 0);
    source->SetResultArray(&lent);
    ASSERT_EQ(source->GetColumnCatalog(&table, &columns), 2);
    source->SetResultArray(nullptr);
    const TColumnCatalogRec* id = columns.RecordAt(0);
    const TColumnCatalogRec* name = columns.RecordAt(1);
    EXPECT_STREQ(id->table, "cat_my_tab");
    EXPECT_STREQ(id->column, "id");
    EXPECT_EQ(id->typeCode, kColumnLong);
    // Only id was declared as the primary key, and name has no NOT NULL, which is why the two
    // records differ in primaryKey.
    EXPECT_EQ(id->primaryKey, 1);
    EXPECT_STREQ(name->column, "name");
    EXPECT_EQ(name->typeCode, kColumnVarChar);
    EXPECT_EQ(name->precision, 30);
    EXPECT_EQ(name->nullable, 1);
    EXPECT_EQ(name->primaryKey, 0);

    // A column declared DECIMAL is a number on every driver (SQLite's calls it VARCHAR).
    {
        auto admin = Admin();
        Recreate(*admin, "cat_prices", "price decimal(10,2), code varchar(4), kept char(2)");
    }
    table.SetTableName("cat_prices", -1);
    lent.Resize(0, 0);
    source->SetResultArray(&lent);
    CColumnCatalogArray prices;
    ASSERT_EQ(source->GetColumnCatalog(&table, &prices), 3);
    source->SetResultArray(nullptr);
    EXPECT_EQ(prices.RecordAt(0)->typeCode, kColumnDecimal);
    EXPECT_EQ(prices.RecordAt(1)->typeCode, kColumnVarChar);
    EXPECT_NE(prices.RecordAt(2)->typeCode, kColumnDecimal);

    // An empty table name finds no columns. It must not act as a wildcard for every table.
    table.SetTableName("", -1);
    EXPECT_EQ(source->GetColumnCatalog(&table, &columns), 0);
    // Without a lent array nothing can be read, and nothing is made up.
    CTableCatalogArray unlent;
    EXPECT_EQ(source->GetTableCatalog(&unlent, "USERTABLES"), 0);
    EXPECT_EQ(unlent.GetCount(), 0u);
}

TEST_P(ODBCSourceTest, StatementWithoutResultFetchesNothingAndKeepsTheConnection) {
    auto source = Admin();
    Recreate(*source, "nores_t", "id integer");
    ASSERT_EQ(Exec(*source, "insert into nores_t values (1)"), 0);
    // Starts at -1 so that a 0 afterwards shows that the fetch really set it.
    int16_t code = -1;
    // The last statement was an insert, so there is no result set to read. The fetch must report
    // success with no rows, and the connection has to remain usable.
    const FetchedResult nothing = FetchLent(*source, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(nothing.rows.empty());
    EXPECT_NE(source->GetConnectionHandle(), nullptr);
    EXPECT_EQ(Query(*source, "select id from nores_t").rows, (Rows{{"1"}}));
    EXPECT_EQ(Exec(*source, "delete from nores_t where id = 42"), 0) << "no row matched";

    EXPECT_TRUE(source->IsConnectionValid());
    EXPECT_EQ(Exec(*source, "select * from nores_no_such_table"), kDataSourceGeneralError);
    EXPECT_FALSE(source->IsConnectionValid()) << "the driver has an error waiting";
    // Reading the waiting errors removes them, and the source counts as valid again without being
    // reopened.
    DrainErrors(*source);
    EXPECT_TRUE(source->IsConnectionValid());
}

TEST_P(ODBCSourceTest, BoundParametersAndCountQuery) {
    auto source = Admin();
    Recreate(*source, "param_t", "id integer, name varchar(40)");
    // Pasted into the statement as they are, the quote would end the literal early. As bound
    // values they are only data and come back character for character.
    const char* names[] = {"O'Brien", "semi; drop table param_t", "plain"};
    for (int i = 0; i < 3; ++i) {
        CText id(std::to_string(i + 1).c_str());
        CText name(names[i]);
        // Binding replaces the text of each value with a question mark, so the statement becomes
        // "values (?, ?)". Markers are matched by position, so the parameters must be added in the
        // order in which they stand in the statement, and anew for each execution.
        ASSERT_TRUE(source->AddBoundParameter(&id, kColumnLong, 0, 0, 0, nullptr));
        ASSERT_TRUE(source->AddBoundParameter(&name, kColumnVarChar, 0, 0, 0, nullptr));
        EXPECT_EQ(Str(name), "?");
        ASSERT_EQ(Exec(*source, "insert into param_t values (" + Str(id) + ", " + Str(name) + ")"),
                  0);
    }
    EXPECT_EQ(Query(*source, "select name from param_t order by id").rows,
              (Rows{{"O'Brien"}, {"semi; drop table param_t"}, {"plain"}}));

    // An empty value is not bound, so a caller has to be ready for false and write the value some
    // other way.
    CText empty("");
    EXPECT_FALSE(source->AddBoundParameter(&empty, kColumnVarChar, 0, 0, 0, nullptr));
    SetBindParametersSwitch(false);
    CText value("x");
    EXPECT_FALSE(source->AddBoundParameter(&value, kColumnVarChar, 0, 0, 0, nullptr));
    // The switch does not belong to one source, so it is turned on again at once for whatever runs
    // next.
    SetBindParametersSwitch(true);
    // A refused value keeps its text and is not turned into a marker.
    EXPECT_EQ(Str(value), "x");

    CText count("select count(*) from param_t");
    ASSERT_EQ(source->RunCountQuery(&count), 0);
    // The count is kept on the source apart from any rows, and running it does not get in the way
    // of the next statement.
    EXPECT_EQ(source->GetTotalRowCount(), 3);
    // The main statement runs after its count.
    EXPECT_EQ(Query(*source, "select id from param_t where id > 1 order by id").rows,
              (Rows{{"2"}, {"3"}}));

    // A window of one row from the second on.
    CText start("2");
    CText maximum("1");
    source->SetMaxRows(&start, &maximum);
    EXPECT_EQ(Query(*source, "select id from param_t order by id").rows, (Rows{{"2"}}));
    CText none("0");
    // The window stays on the source until it is set again. Zero for both start and maximum lifts
    // it, and all three rows return.
    source->SetMaxRows(&none, &none);
    EXPECT_EQ(Query(*source, "select id from param_t order by id").rows.size(), 3u);
}

TEST_P(ODBCSourceTest, PooledConnectionIsSharedOnlyWithTheSameLogin) {
    TODBCConnectionPool* pool = GetODBCConnectionPool();
    auto first = MakeSource(login_);
    // Marked in use before it is opened, so the connection is never on offer to the next source
    // until the use is given back.
    first->SetInUse(true, nullptr);
    ASSERT_EQ(first->OpenConnection(0, 0), 0);
    SQLHDBC handle = first->GetConnectionHandle();
    EXPECT_TRUE(first->IsConnected());

    auto busy = MakeSource(login_);
    ASSERT_EQ(busy->OpenConnection(0, 0), 0);
    EXPECT_NE(busy->GetConnectionHandle(), handle) << "a connection in use is not shared";
    // Its separate connection goes away here, so the idle one is the only match left for the next
    // source.
    busy.reset();

    first->SetInUse(false, nullptr);
    EXPECT_TRUE(first->IsConnectionIdle());
    auto second = MakeSource(login_);
    ASSERT_EQ(second->OpenConnection(0, 0), 0);
    EXPECT_EQ(second->GetConnectionHandle(), handle) << "the idle connection is reused";
    // Both sources hold the handle now, the first idle and the second in use.
    EXPECT_EQ(pool->GetPooledReferences(handle), 2);
    EXPECT_EQ(Query(*second, "select 1").rows, (Rows{{"1"}}));

    if (Postgres()) {
        // Sharing on a password that differs in case would let the wrong password in.
        second->SetInUse(false, nullptr);
        std::string wrong = login_.password;
        for (char& c : wrong) {
            // In ASCII a capital lies 32 below its small letter: 'a' is 97 and 'A' is 65.
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        auto intruder = MakeSource({login_.dsn, login_.user, wrong});
        EXPECT_EQ(intruder->OpenConnection(0, 0), kODBCCannotConnect);
        EXPECT_EQ(intruder->GetConnectionHandle(), nullptr);

        // A login longer than 30 characters is used whole.
        const std::string longUser = "corvane_user_with_a_rather_long_name_0001";
        auto admin = Admin();
        Exec(*admin, "drop role if exists " + longUser);
        ASSERT_EQ(Exec(*admin, "create role " + longUser + " login password 'pw-long-0001'"), 0);
        auto longLogin = MakeSource({login_.dsn, longUser, "pw-long-0001"});
        ASSERT_EQ(longLogin->OpenConnection(0, 0), 0);
        // The name is 41 characters long, within PostgreSQL's limit of 63. Asking the server shows
        // which role really logged in; a name cut at 30 would not be the role created above.
        EXPECT_EQ(Query(*longLogin, "select current_user").rows, (Rows{{longUser}}));
    } else {
        // The driver ignores the login, so each login shows in which connection it lands.
        second->SetInUse(false, nullptr);
        const std::string user30(30, 'u');
        // The first and third logins differ only in the 31st character of the user, the first and
        // second only in the case of the password. A key that was cut or ignored case would treat
        // them as one login.
        auto other = MakeSource({login_.dsn, user30 + "1", "pw"});
        auto cased = MakeSource({login_.dsn, user30 + "1", "PW"});
        auto longer = MakeSource({login_.dsn, user30 + "2", "pw"});
        for (auto* source : {other.get(), cased.get(), longer.get()}) {
            ASSERT_EQ(source->OpenConnection(0, 0), 0);
            EXPECT_NE(source->GetConnectionHandle(), handle);
        }
        EXPECT_NE(other->GetConnectionHandle(), cased->GetConnectionHandle());
        EXPECT_NE(other->GetConnectionHandle(), longer->GetConnectionHandle());
        // Once this source is idle, exactly the same login does get its connection.
        other->SetInUse(false, nullptr);
        auto again = MakeSource({login_.dsn, user30 + "1", "pw"});
        ASSERT_EQ(again->OpenConnection(0, 0), 0);
        EXPECT_EQ(again->GetConnectionHandle(), other->GetConnectionHandle());
    }

    // Destroying a source gives back its reference, so the count goes from 2 to 1 while the second
    // source keeps the connection open. After the second goes too, the pool no longer knows the
    // handle and answers -1.
    first.reset();
    EXPECT_EQ(pool->GetPooledReferences(handle), 1);
    second.reset();
    EXPECT_EQ(pool->GetPooledReferences(handle), -1) << "the last holder closed it";
}

TEST_P(ODBCSourceTest, ALifeSpanOfZeroDisablesPooling) {
    TestServerContext server;
    TestRequest request(&server);
    // The same steps run with pooling off (0) and on (5), and only the handles and the effect of
    // closing may differ.
    for (uint32_t life : {0u, 5u}) {
        server.SetConfig("dataSourceLife", std::to_string(life).c_str());
        const std::string user = "life-" + std::to_string(life);
        ODBCLogin login = login_;
        // A user name for each life keeps the two rounds from sharing a connection. PostgreSQL
        // would refuse an invented user, so there the real login stays.
        if (!Postgres()) {
            login.user = user;
        }
        auto first = MakeSource(login, &request);
        first->SetInUse(true, &request);
        ASSERT_EQ(first->OpenConnection(0, 0), 0);
        // The use limit is 1, so the first source has to become idle before the second can be
        // given its connection.
        first->SetInUse(false, nullptr);
        auto second = MakeSource(login, &request);
        second->SetInUse(true, &request);
        ASSERT_EQ(second->OpenConnection(0, 0), 0);
        // True on both sides or false on both: with a life of 5 the handles are the same, with 0
        // they differ.
        EXPECT_EQ(second->GetConnectionHandle() == first->GetConnectionHandle(), life != 0) << life;
        EXPECT_EQ(second->GetConcurrentUseLimit(), 1);
        EXPECT_TRUE(second->IsConnected()) << life;
        second->SetInUse(false, nullptr);
        EXPECT_EQ(second->CloseConnection(1), 0);
        if (life == 0) {
            // Each holds a connection of its own.
            EXPECT_FALSE(second->IsConnected());
            EXPECT_TRUE(first->IsConnected());
        }
        EXPECT_EQ(first->CloseConnection(1), 0);
        EXPECT_FALSE(first->IsConnected()) << life;
    }
}

TEST_P(ODBCSourceTest, IsolationFollowsTheTransactionLevel) {
    struct Case {
        uint32_t level;
        SQLULEN sqlite;
        SQLULEN postgres;
        const char* shown;
    };
    // SQLite reports serializable for both levels. PostgreSQL follows the level and gives read
    // committed for the lower one, which the server itself confirms below.
    const Case cases[] = {
        {TTransaction::kIsolationExclusive, SQL_TXN_SERIALIZABLE, SQL_TXN_SERIALIZABLE,
         "serializable"},
        {TTransaction::kIsolationUncommitted, SQL_TXN_SERIALIZABLE, SQL_TXN_READ_COMMITTED,
         "read committed"},
    };
    for (const Case& c : cases) {
        auto source = MakeSource(login_);
        source->BeginTransaction(1, c.level);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(ConnectOption(*source, SQL_TXN_ISOLATION), Postgres() ? c.postgres : c.sqlite)
            << c.level;
        if (Postgres()) {
            EXPECT_EQ(Query(*source, "show transaction_isolation").rows, (Rows{{c.shown}}));
        }
        ASSERT_TRUE(source->EndTransaction(true));
        // Isolation and auto-commit are settings of the connection, and a pooled connection can
        // pass to another source. Left as they were, they would apply to work that never asked for
        // them.
        EXPECT_EQ(ConnectOption(*source, SQL_TXN_ISOLATION), source->GetDefaultIsolation());
        EXPECT_EQ(ConnectOption(*source, SQL_AUTOCOMMIT), SQL_AUTOCOMMIT_ON);
    }
}

TEST_P(ODBCSourceTest, FailedCommitIsReportedAndItsWorkRolledBack) {
    {
        auto admin = Admin();
        // The child refers to the parent, so it has to be dropped before the parent can be.
        Exec(*admin, "drop table if exists fk_child");
        Recreate(*admin, "fk_parent", "id integer primary key");
        // A deferred constraint is checked at commit and not at the insert. That makes it possible
        // to have a statement succeed and its commit fail.
        ASSERT_EQ(Exec(*admin,
                       "create table fk_child (pid integer references fk_parent(id) "
                       "deferrable initially deferred)"),
                  0);
    }
    TestServerContext server;
    TestRequest request(&server);
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        auto source = MakeSource(login_, road);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        // SQLite checks foreign keys only after this setting, which belongs to one connection and
        // has no effect inside a transaction. It must therefore come before BeginTransaction.
        if (!Postgres()) {
            ASSERT_EQ(Exec(*source, "PRAGMA foreign_keys = ON"), 0);
        }
        // An open data source taken over by a transaction.
        source->BeginTransaction(1, 1);
        source->BeginTransactionMode();
        ASSERT_EQ(Exec(*source, "insert into fk_child values (99)"), 0) << "checked at commit";
        // The return value only says that a transaction was open and has been ended. Whether the
        // commit worked is told by GetLastTransactionResult, so a caller has to look at both.
        EXPECT_TRUE(source->EndTransaction(true));
        EXPECT_EQ(source->GetLastTransactionResult(), kDataSourceGeneralError);
        if (road == nullptr) {
            const auto records = DrainErrors(*source);
            ASSERT_FALSE(records.empty()) << "the driver's texts are kept for the studio";
            EXPECT_EQ(records[0].errorClass, kErrorClassDBMS);
        } else {
            bool reported = false;
            bool driverText = false;
            // The source's own error number and the driver's text may be in different records, so
            // the whole list is searched for each.
            for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
                const TErrorRecord* record = request.GetErrors().ElementAt(i);
                reported = reported || record->number1 == kDataSourceGeneralError;
                driverText = driverText || record->errorClass == kErrorClassDBMS;
            }
            EXPECT_TRUE(reported);
            EXPECT_TRUE(driverText);
            request.ClearErrors();
        }
        // Back in auto-commit, and the refused work is gone.
        ASSERT_NE(source->GetConnectionHandle(), nullptr);
        EXPECT_EQ(ConnectOption(*source, SQL_AUTOCOMMIT), SQL_AUTOCOMMIT_ON);
        // No transaction is open, so this insert commits by itself. The parent rows remain from
        // one round to the next, and each round needs its own key: 1 without a request, 2 with
        // one.
        ASSERT_EQ(Exec(*source, "insert into fk_parent values (" +
                                    std::string(road == nullptr ? "1" : "2") + ")"),
                  0);
        // Closed before the count, so that work still pending on this connection could not be
        // taken for work that was kept.
        source.reset();
        EXPECT_EQ(Select("select count(*) from fk_child"), (Rows{{"0"}}));
    }
    EXPECT_EQ(Select("select id from fk_parent order by id"), (Rows{{"1"}, {"2"}}));
}

TEST_P(ODBCSourceTest, CommitWithoutAConnectionCommitsNothing) {
    {
        auto admin = Admin();
        Recreate(*admin, "nocommit_t", "id integer");
    }
    auto writer = MakeSource(login_);
    writer->BeginTransaction(1, 1);
    ASSERT_EQ(writer->OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(*writer, "insert into nocommit_t values (1)"), 0);

    // In a transaction but never opened. Each way of ending it must report the missing connection,
    // since a plain success would make the caller believe that work was saved.
    auto closed = MakeSource(login_);
    closed->BeginTransaction(1, 1);
    EXPECT_EQ(closed->Commit(), kODBCNotConnected);
    EXPECT_EQ(closed->Rollback(), kODBCNotConnected);
    EXPECT_EQ(closed->CommitAndWait(true), kODBCNotConnected);

    // Closing a data source in a transaction rolls the transaction back.
    EXPECT_EQ(writer->CloseConnection(1), 0);
    EXPECT_FALSE(writer->IsInTransaction());
    EXPECT_EQ(Select("select count(*) from nocommit_t"), (Rows{{"0"}}));
}

TEST_P(ODBCSourceTest, FailedConnectLeavesTheDriverTextsForTheStudio) {
    // The SQLite driver ignores the login, so a wrong password cannot fail there and a bad data
    // source is used instead.
    ODBCLogin bad = Postgres() ? ODBCLogin{login_.dsn, login_.user, login_.password + "x"}
                               : ODBCLogin{kBadSqliteDsn, "", ""};
    auto source = MakeSource(bad);
    EXPECT_EQ(source->OpenConnection(0, 0), kODBCCannotConnect);
    EXPECT_EQ(source->GetConnectionHandle(), nullptr);
    const auto records = DrainErrors(*source);
    ASSERT_FALSE(records.empty());
    EXPECT_FALSE(Str(records[0].message1).empty());
    if (Postgres()) {
        EXPECT_NE(Str(records[0].message1).find("password authentication failed"),
                  std::string::npos)
            << Str(records[0].message1);
    }

    // With a request the texts go to its error list instead.
    TestServerContext server;
    TestRequest request(&server);
    auto engine = MakeSource(bad, &request);
    EXPECT_EQ(engine->OpenConnection(0, 0), kODBCCannotConnect);
    EXPECT_GT(request.GetErrorCount(), 0);
    // The texts went to the request, so nothing is left on the source to be reported a second
    // time.
    EXPECT_TRUE(DrainErrors(*engine).empty());
}

TEST_P(ODBCSourceTest, ASemicolonInThePasswordAddsNoAttribute) {
    if (Postgres()) {
        auto admin = Admin();
        Exec(*admin, "drop role if exists corvane_semi");
        // In a connection string the semicolon ends an attribute and the braces quote a value. The
        // login below works only if the whole password reaches the server as one value.
        ASSERT_EQ(Exec(*admin, "create role corvane_semi login password 'p;Database=x}{'"), 0);
        auto source = MakeSource({login_.dsn, "corvane_semi", "p;Database=x}{"});
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        EXPECT_EQ(Query(*source, "select current_user, current_database()").rows,
                  (Rows{{"corvane_semi", server_->database}}));
        return;
    }
    // If the text after the semicolon were read as an attribute, SQLite would open this file
    // instead of the database of the data source.
    const std::string elsewhere = corvane::test::MakeTempDir("semi") + "/other.db";
    auto source = MakeSource({login_.dsn, "user", "pw;Database=" + elsewhere});
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    Exec(*source, "drop table if exists semi_t");
    ASSERT_EQ(Exec(*source, "create table semi_t (id integer)"), 0);
    // Closes the database first, so that anything written to the other file would be there to
    // read.
    source.reset();
    EXPECT_TRUE(ReadFile(elsewhere).empty()) << "no database was opened from the password";
    // The table is found through the normal login, so it was created in the right database.
    EXPECT_EQ(Select("select count(*) from semi_t"), (Rows{{"0"}}));
}

TEST_P(ODBCSourceTest, UnknownDataSourceIsNotFound) {
    auto unknown = MakeSource({"corvane_no_such_dsn", login_.user, login_.password});
    // An unknown name has its own code, apart from kODBCCannotConnect for a known data source that
    // refuses the connection.
    EXPECT_EQ(unknown->OpenConnection(0, 0), kDataSourceNotFound);
    std::string upper = login_.dsn;
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    CText name(upper.c_str());
    // The name passed in is looked up, not the source's own, and no connection is needed: this
    // source never had one.
    EXPECT_TRUE(unknown->DataSourceExists(&name)) << "names ignore case";
}

// ---- PostgreSQL only: a server that goes away ----

class ODBCLostConnectionTest : public ODBCSourceTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, ODBCLostConnectionTest, ::testing::Values(kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

// Names the server process behind a connection, so two different values mean two different
// sessions. If the query gives no row the result is "0", which keeps a statement built from it
// well formed.
std::string BackendOf(TDataSource& source) {
    const Rows rows = Query(source, "select pg_backend_pid()").rows;
    return rows.empty() || rows[0].empty() ? std::string("0") : rows[0][0];
}

TEST_P(ODBCLostConnectionTest, LostConnectionClosesTheSource) {
    auto admin = Admin();
    TestServerContext server;
    TestRequest request(&server);
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        auto source = MakeSource(login_, road);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        SQLHDBC handle = source->GetConnectionHandle();
        // The source reports its own process number, and the admin connection then ends that
        // process. The source knows nothing of it until its next statement.
        ASSERT_EQ(Exec(*admin, "select pg_terminate_backend(" + BackendOf(*source) + ")"), 0);

        // The server ends the session with 57P01: the first statement finds the loss and
        // closes the source at once.
        EXPECT_EQ(Exec(*source, "select 1"), kDataSourceGeneralError);
        if (road == nullptr) {
            EXPECT_EQ(source->GetConnectionHandle(), nullptr) << "before anyone read the errors";
            // The connection is closed by now, yet its errors can still be read: they are kept by
            // the source and not by the handle.
            EXPECT_TRUE(HasState(DrainErrors(*source), "57P01"));
        } else {
            bool told = false;
            for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
                told =
                    told ||
                    std::string(request.GetErrors().ElementAt(i)->message2.GetString()) == "57P01";
            }
            EXPECT_TRUE(told) << "the driver's record reached the request";
            request.ClearErrors();
        }
        EXPECT_EQ(source->GetConnectionHandle(), nullptr);
        // The dead handle must leave the pool as well, or the next source with this login could be
        // given it.
        EXPECT_FALSE(GetODBCConnectionPool()->IsPooled(handle));
        // With the connection closed the answer changes from a general error to not connected, and
        // nothing reopens it until OpenConnection is called.
        EXPECT_EQ(Exec(*source, "select 1"), kODBCNotConnected);
        ASSERT_EQ(source->OpenConnection(0, 0), 0) << "a new connection can be made";
        EXPECT_EQ(Query(*source, "select 2").rows, (Rows{{"2"}}));
    }
}

TEST_P(ODBCLostConnectionTest, FailedRollbackDropsTheConnection) {
    auto admin = Admin();
    Recreate(*admin, "drop_t", "id integer");
    TestServerContext server;
    // A life span other than 0 keeps pooling on for the source with a request, so the check that
    // the handle has left the pool means something in that round too.
    server.SetConfig("dataSourceLife", "5");
    TestRequest request(&server);
    for (TestRequest* road : {static_cast<TestRequest*>(nullptr), &request}) {
        auto source = MakeSource(login_, road);
        source->BeginTransaction(1, 2);
        source->SetInUse(true, road);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        SQLHDBC handle = source->GetConnectionHandle();
        ASSERT_EQ(Exec(*source, "insert into drop_t values (1)"), 0);
        // Read before the session is ended, because afterwards this connection can no longer
        // answer.
        const std::string backend = BackendOf(*source);
        ASSERT_EQ(Exec(*admin, "select pg_terminate_backend(" + backend + ")"), 0);

        // The server is gone, so the rollback cannot be carried out. The call still returns true
        // because a transaction was open, and the failure shows in GetLastTransactionResult.
        EXPECT_TRUE(source->EndTransaction(false));
        EXPECT_EQ(source->GetLastTransactionResult(), kDataSourceGeneralError);
        EXPECT_FALSE(source->IsInTransaction());
        EXPECT_EQ(source->GetConnectionHandle(), nullptr) << "dropped, not put back in auto-commit";
        EXPECT_FALSE(GetODBCConnectionPool()->IsPooled(handle));
        if (road == nullptr) {
            EXPECT_FALSE(DrainErrors(*source).empty());
        } else {
            bool reported = false;
            for (uint32_t i = 0; i < request.GetErrors().GetCount(); ++i) {
                reported = reported ||
                           request.GetErrors().ElementAt(i)->number1 == kDataSourceGeneralError;
            }
            EXPECT_TRUE(reported);
        }
        source->SetInUse(false, nullptr);
        // Closing a source that has already lost its connection counts as success, so the usual
        // clean-up needs no special case.
        EXPECT_EQ(source->CloseConnection(1), 0);

        auto next = MakeSource(login_);
        ASSERT_EQ(next->OpenConnection(0, 0), 0);
        // A new source with the same login gets a new session. PostgreSQL rolls back the work of a
        // session that ends, so the inserted row is gone although no rollback reached the server.
        EXPECT_NE(BackendOf(*next), backend);
        EXPECT_EQ(Query(*next, "select count(*) from drop_t").rows, (Rows{{"0"}}));
    }
}

// ---- SQLite only: the request's side ----

class ODBCRequestTest : public ODBCSourceTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, ODBCRequestTest, ::testing::Values(kSqliteDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(ODBCRequestTest, ExecuteWaitsWithoutTakingTheServerMutex) {
    TestServerContext server;
    TestRequest request(&server);
    auto source = MakeSource(login_, &request);
    source->SetInUse(true, &request);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    ASSERT_EQ(Exec(*source, "select 1"), 0);
    // The execute tells the request when its wait begins and when it ends. The two counts must
    // match, or the request would be left waiting.
    EXPECT_GT(request.beginWaits, 0);
    EXPECT_EQ(request.beginWaits, request.endWaits);
    // Another thread can still take the mutex: the execute neither kept nor took it.
    auto other = std::async(std::launch::async, [] {
        LockServerGlobal();
        UnlockServerGlobal();
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    source->SetInUse(false, nullptr);
}

TEST_P(ODBCRequestTest, DestroyedSourceClosesItsConnection) {
    // The count is not limited to this test, so it is compared with its value at the start and not
    // with zero.
    const uint32_t open = GetOpenConnectionCount();
    SQLHDBC handle = nullptr;
    {
        // A user name found nowhere else here keeps the pool from handing out an existing
        // connection, which would leave the count unchanged.
        auto source = MakeSource({login_.dsn, "destroyed", ""});
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        handle = source->GetConnectionHandle();
        EXPECT_EQ(GetOpenConnectionCount(), open + 1);
    }
    EXPECT_EQ(GetOpenConnectionCount(), open);
    // The handle serves only as a key for the lookup. Its connection is closed, and -1 shows that
    // the pool has forgotten it.
    EXPECT_EQ(GetODBCConnectionPool()->GetPooledReferences(handle), -1);
}

}  // namespace
