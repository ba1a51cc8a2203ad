/*
 * Checks how the server context pools connections: what its status reports show, and what check-in
 * and removal do to a connection and to the counters. Real SQLite connections through ODBC serve
 * where names, figures or closing matter; a lighter test source serves where only the pool's
 * bookkeeping does. Pooled sources belong to the fixture's server, while tests keep raw pointers
 * to them. Neither pooling a source nor marking it in use raises the active and total counters, so
 * tests preset them in the server's statistics block and watch them fall.
 */
#include "engine/connection_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/odbc_data_source.h"
#include "engine/monotonic_clock.h"
#include "engine/server_context.h"
#include "engine/server_statistics.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "odbc_test_support.h"
#include "support/array_rows.h"
#include "support/fake_clock.h"
#include "support/test_server_context.h"
#include "test_data_source.h"

namespace {

using corvane::test::Exec;
using corvane::test::kSqliteDsn;
using corvane::test::ODBCTestConfig;
using corvane::test::Str;
using corvane::test::TestDataSource;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

using corvane::test::FakeClock;

// The base class takes the name by address, so it has to be a named object and not a temporary.
const CText kSqliteName(kSqliteDsn);

// A SQLite connection through the ODBC driver manager that reports its deletion.
class SqliteSource : public TODBCDataSource {
public:
    // The data source is the same SQLite one whatever the arguments; host only adds text to the
    // Info column, which tells rows apart. A deleted flag, when given, must outlive the source,
    // because the destructor writes to it.
    SqliteSource(TQueryThread* request, const CText& host, const char* user, const char* password,
                 bool* deleted = nullptr)
        : TODBCDataSource(request, &kSqliteName, &host), deleted_(deleted) {
        SetLogin(CText(user), CText(password));
    }
    // Setting an outside flag lets a test see that the pool deleted the source without touching
    // freed memory.
    ~SqliteSource() override {
        if (deleted_ != nullptr) {
            *deleted_ = true;
        }
    }
    // A disabled source stays in the pool but is skipped by the connection report.
    void Disable() { enabled_ = false; }

private:
    bool* deleted_;
};

// Null or a value that is not an array gives no rows, so a failed report shows up as a wrong row
// count and not as a crash. The caller still owns the variable.
Rows ReadRows(const Variable* made) {
    if (made == nullptr || made->GetKind() != Variable::kKindArray) {
        return Rows();
    }
    return corvane::test::ArrayRows(static_cast<const Array&>(*made));
}

// Expected rows in the tests follow this column order; Info, for example, is index 3.
const std::vector<std::string> kConnectionHeadings = {
    "Version",        "Name",          "Type",        "Info",       "UserName",
    "NumConnections", "MinutesOpened", "MinutesIdle", "LastUsedBy", "ErrorsGenerated"};

class ConnectionPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ODBCTestConfig::EnsureSqlite();
        // A life span lets the connections share the driver's pooled handles, which is what
        // NumConnections counts.
        server.SetConfig("dataSourceLife", "5");
        // This user key is what LastUsedBy shows later, as USR@me.
        request.SetUserKeyExpressions(CText("me"), CText(""));
    }

    // Puts a new source into the pool, which owns it from then on.
    template <typename Source>
    Source* Pool(Source* source) {
        // The returned pointer dangles once RemoveDataSource has deleted the source.
        server.AddPooledDataSource(source);
        return source;
    }

    // Returned by reference so that a test can preset the counter as well as read it.
    uint32_t& Active() { return server.block[kStatActiveDataSources]; }
    uint32_t& Count() { return server.block[kStatDataSourceCount]; }

    // An empty name or kind does not filter. The built variable belongs to the caller, so it is
    // held here until its rows are copied out.
    Rows Connections(const char* name, const char* kind) {
        std::unique_ptr<Variable> made(
            server.BuildConnectionStatusArray(CText(name), CText(kind), &request));
        return ReadRows(made.get());
    }

    // Declared before the request, which keeps its address, and so destroyed after it.
    TestServerContext server;
    TestRequest request{&server};
};

TEST_F(ConnectionPoolTest, ConnectionRowsShowRealSqliteConnections) {
    FakeClock clock(500000);
    SqliteSource* used = Pool(new SqliteSource(&request, "db.example", "scott", "tiger"));
    used->SetInUse(true, &request);
    ASSERT_EQ(used->OpenConnection(0, 0), 0);
    // The clock runs at 3600 units a minute. The connection is opened at 500000 and last used at
    // 510800, and the report is made at 514410: 14410 units give 4 minutes opened and 3610 give 1
    // minute idle.
    clock.Advance(3600 * 3);
    // The misspelt statement accounts for the 1 under ErrorsGenerated; the good one after it does
    // not reset that figure.
    EXPECT_NE(Exec(*used, "SELEC nothing"), 0);
    EXPECT_EQ(Exec(*used, "SELECT 1"), 0);
    clock.Advance(3600 + 10);
    // Made without a request and never used, so its LastUsedBy is empty and its figures are 0.
    Pool(new SqliteSource(nullptr, "", "nobody", ""));
    Pool(new SqliteSource(nullptr, "", "scott", "tiger"))->Disable();

    CText display;
    used->GetDisplayName(&display);
    // The text after the slash depends on the installed driver, so only the prefix is fixed here
    // and the expected row is built from the name as read.
    ASSERT_EQ(Str(display).rfind("SQLite/", 0), 0u) << Str(display);
    const std::vector<std::string> usedRow = {
        "1", kSqliteDsn, "ODBC", Str(display) + ", db.example", "scott", "1", "4",
        "1", "USR@me",   "1"};
    const Rows all = Connections("", "");
    ASSERT_EQ(all.size(), 3u) << "the disabled connection is left out";
    EXPECT_EQ(all[0], kConnectionHeadings);
    EXPECT_EQ(all[1], usedRow);
    // Never checked out, run or connected. Its info, the driver's names read on connecting, is
    // left aside.
    std::vector<std::string> idleRow = all[2];
    idleRow[3].clear();
    EXPECT_EQ(idleRow, (std::vector<std::string>{"1", kSqliteDsn, "ODBC", "", "nobody", "0", "0",
                                                 "0", "", "0"}));

    EXPECT_EQ(Connections("CORVANE_LITE", "odbc"), all) << "filters ignore case";
    // A filter that matches nothing still gives the heading row, not an empty array.
    EXPECT_EQ(Connections("other", ""), Rows{kConnectionHeadings});
    EXPECT_EQ(Connections("", "JDBC"), Rows{kConnectionHeadings});
}

TEST_F(ConnectionPoolTest, OnlyTheAskingRequestExpandsTheNamesOfItsConnections) {
    // The handler is shared by the requests and outlives the test, so the earlier one is kept and
    // put back at the end.
    const CustomTagHandler previous = SetUnmappedTagHandler(corvane::test::EchoTag);
    TestRequest other(&server);
    // Both sources carry the same tag as host and differ only in the request that holds them. The
    // report is then asked for by the first request.
    for (TestRequest* owner : {&request, &other}) {
        SqliteSource* source =
            Pool(new SqliteSource(owner, CText("<@ECHO VALUE=db.example>"), "scott", "tiger"));
        source->SetInUse(true, owner);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
    }
    const Rows all = Connections("", "");
    ASSERT_EQ(all.size(), 3u);
    const std::string mine = all[1][3];
    const std::string theirs = all[2][3];
    // The host follows the last comma and space of the Info text, so searching from the end skips
    // whatever the driver put before it.
    EXPECT_EQ(mine.substr(mine.rfind(", ")), ", db.example");
    EXPECT_EQ(theirs.substr(theirs.rfind(", ")), ", <@ECHO VALUE=db.example>")
        << "another request's tags are its own thread's to expand";
    SetUnmappedTagHandler(previous);
}

TEST_F(ConnectionPoolTest, LoginsShareStatisticsRecords) {
    // The user name is matched without regard to case but the password is part of the key: scott
    // and SCOTT with the same password share a record, while scott with another password gets a
    // second one.
    SqliteSource first(&request, "", "scott", "tiger");
    SqliteSource sameLogin(&request, "", "SCOTT", "tiger");
    SqliteSource otherPassword(&request, "", "scott", "lion");
    for (SqliteSource* source : {&first, &sameLogin, &otherPassword}) {
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
    }
    ASSERT_NE(first.GetStatistics(), nullptr);
    EXPECT_EQ(sameLogin.GetStatistics(), first.GetStatistics());
    EXPECT_NE(otherPassword.GetStatistics(), first.GetStatistics());
    EXPECT_EQ(server.CountDataSourceStatus(), 2u);

    // Closing one of the two connections behind the shared record leaves it at 1 open and 1
    // closed. The other record stays at 1 and 0.
    EXPECT_EQ(sameLogin.CloseConnection(1), 0);
    std::unique_ptr<Variable> made(server.BuildDataSourceStatusArray(CText(), CText(), &request));
    const Rows rows = ReadRows(made.get());
    ASSERT_EQ(rows.size(), 3u);
    CText display;
    first.GetDisplayName(&display);
    // Name, kind, info, user, connections open and closed.
    const auto figures = [](const std::vector<std::string>& row) {
        return std::vector<std::string>{row[1], row[2], row[3], row[5], row[7], row[8]};
    };
    EXPECT_EQ(figures(rows[1]),
              (std::vector<std::string>{kSqliteDsn, "ODBC", Str(display), "scott", "1", "1"}));
    EXPECT_EQ(figures(rows[2]),
              (std::vector<std::string>{kSqliteDsn, "ODBC", Str(display), "scott", "1", "0"}));
}

// Check-in clears the in-use flag and the request, lowers the active counter by one and leaves the
// source pooled for the next user.
TEST_F(ConnectionPoolTest, ReleaseChecksInAndCountsOnlyConnectionsInUse) {
    TestDataSource* source = Pool(new TestDataSource(&request, "dsn", ""));
    source->SetInUse(true, &request);
    Active() = 5;
    server.ReleaseDataSource(source);
    EXPECT_FALSE(source->IsInUse());
    EXPECT_EQ(source->GetQueryThread(), nullptr);
    EXPECT_TRUE(source->IsPooled());
    EXPECT_EQ(server.CountPooledDataSources(), 1u);
    EXPECT_EQ(Active(), 4u);

    server.ReleaseDataSource(source);
    EXPECT_EQ(Active(), 4u) << "a connection not in use is not counted again";
    // Null is accepted and changes nothing.
    server.ReleaseDataSource(nullptr);

    // Without a status record, or one without values, the connection is still checked in.
    TServerStatistics noValues;
    for (TServerStatistics* record : {static_cast<TServerStatistics*>(nullptr), &noValues}) {
        server.statistics = record;
        source->SetInUse(true, &request);
        server.ReleaseDataSource(source);
        EXPECT_FALSE(source->IsInUse());
    }
    // Neither release in the loop had values to lower, so the counter still reads 4.
    server.statistics = &server.stats;
    EXPECT_EQ(Active(), 4u);
}

TEST_F(ConnectionPoolTest, RemoveClosesAndDeletesPooledConnections) {
    struct Case {
        bool inUse;
        uint32_t active;
        uint32_t count;
    };
    // Removing a connection in use lowers both counters, from 3 and 5 to 2 and 4. Removing an idle
    // one leaves both as they were, yet closes and deletes it all the same.
    for (const Case& c : {Case{true, 2, 4}, Case{false, 3, 5}}) {
        Active() = 3;
        Count() = 5;
        bool deleted = false;
        SqliteSource* source = Pool(new SqliteSource(&request, "", "scott", "tiger", &deleted));
        source->SetInUse(true, &request);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        // The connection is opened in use in both cases and only then takes the state under test.
        source->SetInUse(c.inUse, &request);
        // Read after opening, so that removal must lower it by exactly one.
        const uint32_t open = GetOpenConnectionCount();
        server.RemoveDataSource(source);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(GetOpenConnectionCount(), open - 1) << "closed";
        EXPECT_EQ(server.CountPooledDataSources(), 0u);
        EXPECT_EQ(Active(), c.active) << c.inUse;
        EXPECT_EQ(Count(), c.count) << c.inUse;
    }
    server.RemoveDataSource(nullptr);
}

TEST_F(ConnectionPoolTest, RemoveLeavesAConnectionOutsideThePoolToItsOwner) {
    // This source lives on the stack, so the pool must not delete it. Removal clears only its
    // pooled flag and its request; it stays in use and connected, and the counter and the other
    // pooled source are untouched.
    TestDataSource own(&request, "dsn", "");
    TestDataSource* other = Pool(new TestDataSource(&request, "dsn", ""));
    Active() = 3;
    own.SetPooled(true);  // a stale flag is cleared as well
    own.SetInUse(true, &request);
    ASSERT_EQ(own.OpenConnection(0, 0), 0);

    server.RemoveDataSource(&own);
    EXPECT_FALSE(own.IsPooled());
    EXPECT_EQ(own.GetQueryThread(), nullptr);
    EXPECT_TRUE(own.IsInUse());
    EXPECT_TRUE(own.IsConnected());
    EXPECT_EQ(Active(), 3u);
    EXPECT_EQ(server.CountPooledDataSources(), 1u);
    EXPECT_TRUE(other->IsPooled());
}

TEST_F(ConnectionPoolTest, ThreadsCheckConnectionsOutAndInAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 100;
    // Each thread checks one connection in 100 times and removes another once while in use, so 6 *
    // 101 = 606 brings the active counter to exactly 0. Only the removals lower the total, hence
    // 6.
    Active() = kThreads * (kRounds + 1);
    Count() = kThreads;
    for (const char* user : {"even", "odd"}) {
        // Both records are made before the threads start, so each report has the heading and two
        // rows from the first round on.
        server.FindDataSourceStatus("dsn", user, "", "Test");
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            TestRequest own(&server);
            // Gives each thread a local scope of its own, LOC@2 to LOC@7.
            own.SetScopeKey(kScopeLocal, CText(("LOC@" + std::to_string(t + 2)).c_str()));
            TestDataSource* kept = Pool(new TestDataSource(&own, "dsn", ""));
            TestDataSource* dropped = Pool(new TestDataSource(&own, "dsn", ""));
            const char* user = t % 2 == 0 ? "even" : "odd";
            for (int i = 0; i < kRounds; ++i) {
                kept->SetInUse(true, &own);
                // The name differs in case from the one registered above and must find that
                // record, not add a third.
                server.FindDataSourceStatus("DSN", user, "", "Test")->RecordQueryTime(1);
                std::unique_ptr<Variable> report(
                    server.BuildDataSourceStatusArray(CText(), CText("test"), &own));
                EXPECT_EQ(ReadRows(report.get()).size(), 3u);
                // The last check-in also drops the source's pointer to this thread's request,
                // which dies with the thread while the source stays pooled.
                server.ReleaseDataSource(kept);
            }
            dropped->SetInUse(true, &own);
            server.RemoveDataSource(dropped);
        });
    }
    // The figures below are final only after the joins.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(server.CountPooledDataSources(), static_cast<uint32_t>(kThreads));
    EXPECT_EQ(server.CountDataSourceStatus(), 2u);
    // Threads 0, 2 and 4 use this login, 100 statements each, so a lost update would show as less
    // than 300.
    EXPECT_EQ(server.FindDataSourceStatus("dsn", "even", "", "Test")->GetStatements(),
              static_cast<uint32_t>(kThreads / 2 * kRounds));
    EXPECT_EQ(Active(), 0u);
    EXPECT_EQ(Count(), 0u);
}

}  // namespace
