/*
 * Drives TDataSource through a scripted test source whose results, failure codes and call counters
 * the tests set and read directly. Without a request, as the studio runs, errors wait in the
 * source for GetLastError and no statistics are kept; with a request, as the engine runs, errors
 * go to the request and statistics to the server. The usual path is open, execute, lend a result
 * array, fetch, read by row and column, close. The open-connection count, the tick source and the
 * tag handler are shared beyond a single test, so the tests measure from or put back the earlier
 * values.
 */
#include "data/data_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "data/result_array.h"
#include "engine/file_stack.h"
#include "engine/monotonic_clock.h"
#include "engine/server_statistics.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "model/query_specification.h"
#include "support/test_server_context.h"
#include "test_data_source.h"

namespace {

using corvane::test::Str;
using corvane::test::TestDataSource;
using corvane::test::TestRequest;
using corvane::test::TestResult;
using corvane::test::TestServerContext;

using corvane::test::EchoTag;

TestResult PeopleResult() {
    TestResult result;
    result.columns = {{"id", kColumnLong}, {"name", kColumnVarChar}};
    result.rows = {{"1", "Ann"}, {"2", std::nullopt}, {"3", "Bo"}};
    return result;
}

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // With this handler in place an ECHO tag has something that could expand it, so finding
        // its text unchanged shows that the source did not run it. The earlier handler is kept for
        // TearDown, because the setting outlives the fixture.
        previousHandler_ = SetUnmappedTagHandler(EchoTag);
    }
    void TearDown() override { SetUnmappedTagHandler(previousHandler_); }

    TestServerContext server;
    TestRequest request{&server};

private:
    CustomTagHandler previousHandler_ = nullptr;
};

TEST_F(DataSourceTest, StudioRoadNeitherExpandsNorReports) {
    // The null request selects the studio road: nothing supplies tag expansion, settings or
    // statistics, so the life span is -1 and both names come back as written.
    TestDataSource source(nullptr, "<@ECHO VALUE=dsn>", "<@ECHO VALUE=host>");
    CText text;
    source.GetDataSourceName(text);
    EXPECT_EQ(Str(text), "<@ECHO VALUE=dsn>");
    source.GetHost(text);
    EXPECT_EQ(Str(text), "<@ECHO VALUE=host>");
    EXPECT_EQ(source.GetLifeSpan(), -1);

    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    EXPECT_EQ(source.GetStatistics(), nullptr) << "no statistics without a server";
    EXPECT_EQ(source.GetItemBufferSize(), kDefaultItemBufferSize);

    // A scripted failure holds a code and the driver's texts. Two texts still make one error in
    // GetErrorCount, while GetLastError hands them out one at a time in order and then answers
    // non-zero, which ends the loop below.
    source.failures["bad"] = {-101, {"syntax error near bad", "second message"}};
    CText bad("bad");
    EXPECT_EQ(source.ExecuteStatement(&bad), -101);
    EXPECT_EQ(source.GetErrorCount(), 1u);
    TErrorRecord record;
    std::vector<std::string> texts;
    while (source.GetLastError(&record) == 0) {
        texts.push_back(Str(record.message1));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"syntax error near bad", "second message"}))
        << "the driver's texts wait for the studio";
    EXPECT_EQ(source.CloseConnection(1), 0);
}

TEST_F(DataSourceTest, EngineRoadKeepsTheNameCountsAndReports) {
    // The setting counts hours while GetLifeSpan answers in seconds, so 5 becomes 18000.
    server.SetConfig("dataSourceLife", "5");
    request.SetUserKeyExpressions(CText("me"), CText(""));
    TestDataSource source(&request, "<@ECHO VALUE=dsn>", "db.example");
    source.SetLogin(CText("scott"), CText("tiger"));
    EXPECT_EQ(source.GetLifeSpan(), 5 * 3600);
    CText text;
    source.GetDataSourceName(text);
    EXPECT_EQ(Str(text), "<@ECHO VALUE=dsn>")
        << "the action expanded the name where pass-through allows it; it is not run again";

    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    TDataSourceStats* stats = source.GetStatistics();
    ASSERT_NE(stats, nullptr);
    // Compares pointers, not contents: the source and the server must share one record, looked up
    // by name, user, password and kind, or the server would show counts that the source never
    // updates.
    EXPECT_EQ(stats, server.FindDataSourceStatus("<@ECHO VALUE=dsn>", "scott", "tiger", "Test"));
    stats->GetDisplayText(&text);
    EXPECT_EQ(Str(text), "Test Source, db.example");

    source.results["select 1"] = PeopleResult();
    source.pollsWhileExecuting = 3;
    CText statement("select 1");
    EXPECT_EQ(source.ExecuteStatement(&statement), 0);
    EXPECT_EQ(request.waits, 3) << "the wait loop calls back on every pass";
    EXPECT_EQ(stats->GetStatements(), 1u);
    source.GetLastUserKey(&text);
    EXPECT_EQ(Str(text), "USR@me");

    source.failures["bad"] = {-101, {"driver text"}};
    CText bad("bad");
    EXPECT_EQ(source.ExecuteStatement(&bad), -101);
    // One failed statement leaves two request errors, the driver's text and then a record with the
    // code -101. The statistics count the same failure once.
    ASSERT_EQ(request.GetErrorCount(), 2);
    EXPECT_EQ(Str(request.GetErrors().ElementAt(0)->message1), "driver text")
        << "the driver's records come first";
    EXPECT_EQ(request.GetErrors().ElementAt(1)->number1, -101);
    EXPECT_EQ(stats->GetErrors(), 1u);

    request.ClearErrors();
    source.failures["slow"] = {-112, {"not collected"}};
    CText slow("slow");
    EXPECT_EQ(source.ExecuteStatement(&slow), -112);
    ASSERT_EQ(request.GetErrorCount(), 1) << "a time-out's driver errors are not collected";
    EXPECT_EQ(request.GetErrors().ElementAt(0)->number1, -112);
}

// OpenConnection makes one attempt plus at most the given number of retries, so 3 retries allow 4
// connect calls. The code -4 lets the loop go on, while -119 and -107 end it at once. In the last
// row -4 is followed by a retry that meets -107, which gives 2 calls and the result -107.
TEST_F(DataSourceTest, ConnectRetriesFollowTheRules) {
    const struct {
        const char* name;
        // The number of attempts refused before one succeeds: 2 lets the third call through, and
        // -1 refuses without end.
        int refusals;
        // Codes in the order of the attempts; with an empty list a refusal gives -4, as the first
        // two rows expect.
        std::vector<int16_t> codes;
        int32_t retries;
        int16_t result;
        int calls;
        uint32_t errors;
    } cases[] = {
        {"no retries", -1, {}, 0, -4, 1, 1},
        {"three retries, all refused", -1, {}, 3, -4, 4, 1},
        {"succeeds on the third try", 2, {}, 3, 0, 3, 0},
        {"bad login is never retried", -1, {-119}, 3, -119, 1, 0},
        {"database refused on a retry", -1, {-4, -107}, 3, -107, 2, 1},
    };
    for (const auto& c : cases) {
        TestRequest retrying(&server);
        TestDataSource source(&retrying, "dsn", "");
        source.connectRefusals = c.refusals;
        source.refusalCodes = c.codes;
        // An error from before the call. A retry clears the request's list, so this one goes along
        // with those of the failed attempts; where no retry happens the list is not checked.
        retrying.ReportError(-2);
        EXPECT_EQ(source.OpenConnection(c.retries, 250), c.result) << c.name;
        EXPECT_EQ(source.connectCalls, c.calls) << c.name;
        EXPECT_EQ(source.GetErrorCount(), c.errors) << c.name;
        // The first call is not a retry, so 4 calls must leave 3 entries, each holding the wait of
        // 250 passed in.
        const size_t expectedRetries = static_cast<size_t>(c.calls - 1);
        EXPECT_EQ(retrying.retries, std::vector<int32_t>(expectedRetries, 250)) << c.name;
        if (expectedRetries > 0) {
            EXPECT_EQ(retrying.GetErrorCount(), 0) << c.name << ": failed attempts' errors go";
        }
    }
    TestDataSource missing(nullptr, "missing", "");
    EXPECT_EQ(missing.OpenConnection(3, 0), -110);
    EXPECT_EQ(missing.connectCalls, 0);
}

// The count covers more than this source, so the test measures from its value at the start.
// Opening an open connection or closing a closed one must not move it; as the value is unsigned,
// one decrement too many could wrap to a huge number.
TEST_F(DataSourceTest, OpenConnectionCountNeverGoesBelowZero) {
    const uint32_t before = GetOpenConnectionCount();
    {
        TestDataSource source(nullptr, "dsn", "");
        EXPECT_EQ(source.CloseConnection(1), 0);  // never opened
        EXPECT_EQ(GetOpenConnectionCount(), before);
        ASSERT_EQ(source.OpenConnection(0, 0), 0);
        ASSERT_EQ(source.OpenConnection(0, 0), 0);
        EXPECT_EQ(GetOpenConnectionCount(), before + 1) << "one connection, counted once";
        EXPECT_GE(GetPeakOpenConnectionCount(), before + 1);
        // A failed disconnect records an error and leaves the connection counted as open, so that
        // a later close can try again and bring the count down.
        source.disconnectCode = -101;
        EXPECT_EQ(source.CloseConnection(1), -101);
        EXPECT_EQ(source.GetErrorCount(), 1u);
        EXPECT_EQ(GetOpenConnectionCount(), before + 1);
        source.disconnectCode = 0;
        EXPECT_EQ(source.CloseConnection(1), 0);
        EXPECT_EQ(GetOpenConnectionCount(), before);
        EXPECT_EQ(source.CloseConnection(1), 0);
    }
    EXPECT_EQ(GetOpenConnectionCount(), before);
}

// The code -104 stands for a statement that found no data. ExecuteStatement turns it into 0 and
// leaves no error on the request or the source, yet the statement counts as run, and the active
// count must return to 0 on this path too.
TEST_F(DataSourceTest, NoDataIsSuccessForAStatement) {
    TestDataSource source(&request, "dsn", "");
    source.failures["delete from t"] = {-104, {}};
    CText statement("delete from t");
    EXPECT_EQ(source.ExecuteStatement(&statement), 0);
    EXPECT_EQ(request.GetErrorCount(), 0);
    EXPECT_EQ(source.GetErrorCount(), 0u);
    EXPECT_EQ(source.GetStatementsRun(), 1u);
    EXPECT_EQ(GetActiveStatementCount(), 0u);
}

std::atomic<uint64_t> gTicks{0};

uint64_t FakeTicks() {
    return gTicks.load();
}

void AdvanceOneSecond() {
    gTicks += 60;
}

TEST_F(DataSourceTest, StatementTimesStayRightPastNineteenHours) {
    // Ticks x 1000 leaves 32 bits at 4,294,968 ticks; the statement runs across that point.
    gTicks = 4294940;
    const CoarseTickSource previous = SetCoarseTickSource(FakeTicks);
    TestDataSource source(&request, "dsn", "");
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    // Moving the clock from the poll callback lets the second pass while the statement is running,
    // so it counts towards that statement's time.
    source.onPoll = AdvanceOneSecond;
    CText statement("update t set x = 1");
    EXPECT_EQ(source.ExecuteStatement(&statement), 0);
    SetCoarseTickSource(previous);
    ASSERT_NE(source.GetStatistics(), nullptr);
    // The run lasts from tick 4,294,940 to 4,295,000, which is 60 ticks or 1000 ms. If the ticks
    // were multiplied by 1000 in 32 bits before subtracting, the end value 4,295,000,000 would
    // wrap to 32,704 and lie before the start.
    EXPECT_EQ(source.GetStatistics()->GetMaxStatementMs(), 1000);
    EXPECT_EQ(source.GetLastRunTick(), 4295000u);
}

TEST_F(DataSourceTest, BoundParametersLiveUntilTheNextStatement) {
    TestDataSource source(nullptr, "dsn", "");
    CText empty;
    // An empty value is refused and adds nothing, so the first accepted parameter below still gets
    // number 0.
    EXPECT_FALSE(source.AddBoundParameter(&empty, kColumnVarChar, 0, 0, 0, nullptr));
    EXPECT_EQ(source.GetBoundParameterCount(), 0);

    CText value("12.5");
    CText name("price");
    ASSERT_TRUE(source.AddBoundParameter(&value, kColumnDecimal, TBoundParameter::kInputOutput, 0,
                                         0, &name));
    CText text("x");
    ASSERT_TRUE(
        source.AddBoundParameter(&text, kColumnVarChar, TBoundParameter::kInput, 0, 0, nullptr));
    CText out("unchanged");
    EXPECT_TRUE(source.GetBoundParameterValue(0, &out));
    EXPECT_EQ(Str(out), "12.5");
    // Set back to a marker, so that both refusals below, for an input parameter and for a number
    // past the end, are seen to leave the caller's text alone.
    out.AssignString("unchanged");
    EXPECT_FALSE(source.GetBoundParameterValue(1, &out)) << "an input parameter";
    EXPECT_FALSE(source.GetBoundParameterValue(2, &out));
    EXPECT_EQ(Str(out), "unchanged");

    CText statement("call p(?, ?)");
    // Running a statement keeps its parameters but counts them as used. The next AddBoundParameter
    // drops them before adding its own, so the count goes from 2 to 1 and not to 3.
    source.ExecuteStatement(&statement);
    EXPECT_EQ(source.GetBoundParameterCount(), 2) << "kept for reading the outputs";
    ASSERT_TRUE(source.AddBoundParameter(&text, kColumnLong, 0, 0, 0, nullptr));
    EXPECT_EQ(source.GetBoundParameterCount(), 1) << "the used ones went first";
    source.ClearBoundParameters();
    EXPECT_EQ(source.GetBoundParameterCount(), 0);

    EXPECT_EQ(ColumnSizeForType(kColumnDouble), 15u);
    EXPECT_EQ(DecimalDigitsForType(kColumnFloat), 2u);
    EXPECT_EQ(ColumnSizeForType(kColumnRowId), 10u);
    EXPECT_EQ(DecimalDigitsForType(kColumnLong), 0u);
    EXPECT_EQ(ColumnSizeForType(kColumnDate), 254u);
}

TEST_F(DataSourceTest, ReadingValuesByRowAndColumn) {
    TestDataSource source(nullptr, "dsn", "");
    VariableHeapStore store;
    source.results["select"] = PeopleResult();
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    CText statement("select");
    ASSERT_EQ(source.ExecuteStatement(&statement), 0);
    // The array must be lent before FetchIntoResult, which fills it. The lender is declared after
    // the store and the source, so it is destroyed before both.
    TLentResultArray lent(&store, &source, "__sqlwindow", "STUDIO");
    ASSERT_NE(lent.Get(), nullptr);
    ASSERT_EQ(source.FetchIntoResult(), 0);
    EXPECT_EQ(source.GetResultRowCount(), 3);
    EXPECT_EQ(source.GetResultColumnCount(), 2);

    CText value;
    // Columns are numbered from 1, so 0 and 3 both fall outside this two-column result and give
    // -105.
    EXPECT_EQ(source.GetResultValue(0, &value), -105);
    EXPECT_EQ(source.GetResultValue(3, &value), -105);
    EXPECT_EQ(source.GetResultValue(2, &value), 0);
    EXPECT_EQ(Str(value), "Ann") << "the column count itself is the last column";
    EXPECT_EQ(source.SetStartRow(3), 0);
    // Only three rows were fetched, so row 4 is refused and the start row stays at 3.
    EXPECT_EQ(source.SetStartRow(4), -104);
    EXPECT_EQ(source.GetStartRow(), 3u);
    // Row 0 is accepted and means that no row is current: the read after it still answers 0 but
    // empties the caller's text.
    EXPECT_EQ(source.SetStartRow(0), 0);
    value.AssignString("x");
    EXPECT_EQ(source.GetResultValue(1, &value), 0);
    EXPECT_EQ(Str(value), "") << "no current row reads nothing";
}

TEST_F(DataSourceTest, SqlWindowRoadRunsInsideATransaction) {
    TestDataSource source(nullptr, "dsn", "");
    VariableHeapStore store;
    source.results["  SeLeCt id, name from people"] = PeopleResult();
    source.SetLogin(CText("u"), CText("p"));
    source.BeginTransaction(true, 1);
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    EXPECT_TRUE(source.connectedInTransaction);

    CText start("0");
    CText maximum("2");
    source.SetMaxRows(&start, &maximum);
    // The scripted source records the limit without applying it, which is why all three rows come
    // back below.
    EXPECT_EQ(source.maxRows, "2");
    CText statement("  SeLeCt id, name from people");
    ASSERT_EQ(source.ExecuteStatement(&statement), 0);

    std::vector<std::vector<std::string>> grid;
    std::vector<std::string> headings;
    {
        // Leaving this block ends the loan, which deletes the variable and clears the source's
        // array. Headings and rows are therefore copied into the outer vectors first.
        TLentResultArray lent(&store, &source, "__sqlwindow", "STUDIO");
        ASSERT_EQ(source.FetchIntoResult(), 0);
        CColumnCatalogArray columns;
        const int32_t count = source.DescribeResultColumns(&columns);
        ASSERT_EQ(count, 2);
        for (int32_t c = 0; c < count; ++c) {
            // Catalog records are numbered from 0, while GetResultValue counts columns from 1,
            // hence the different bounds of the two column loops.
            headings.push_back(columns.RecordAt(static_cast<uint32_t>(c))->column);
        }
        // SetStartRow also ends the loop: with three rows it answers 0 for rows 1 to 3 and
        // non-zero for row 4.
        for (uint32_t row = 1; source.SetStartRow(row) == 0; ++row) {
            std::vector<std::string> line;
            for (int32_t c = 1; c <= count; ++c) {
                CText value;
                source.GetResultValue(static_cast<uint32_t>(c), &value);
                line.push_back(Str(value));
            }
            grid.push_back(line);
        }
        EXPECT_EQ(store.CountVariables(), 1u) << "the lent array is a temporary variable";
    }
    EXPECT_EQ(store.CountVariables(), 0u) << "and is deleted afterwards";
    EXPECT_EQ(source.GetResultArray(), nullptr) << "taken back";
    EXPECT_EQ(headings, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(grid, (std::vector<std::vector<std::string>>{{"1", "Ann"}, {"2", ""}, {"3", "Bo"}}));

    EXPECT_TRUE(source.EndTransaction(true));
    EXPECT_EQ(source.commits, 1);
    EXPECT_EQ(source.transactionModeEnds, 1);
    source.BeginTransaction(true, 1);
    source.BeginTransactionMode();
    EXPECT_TRUE(source.IsInTransaction());
    EXPECT_TRUE(source.EndTransaction(false));
    EXPECT_EQ(source.rollbacks, 1);
    EXPECT_FALSE(source.EndTransaction(false)) << "no transaction left";
    EXPECT_EQ(source.CloseConnection(1), 0);
}

TEST_F(DataSourceTest, CommitWaitsOnlyOutsideTransactionsUnlessForced) {
    TestDataSource source(&request, "dsn", "");
    source.BeginTransaction(true, 2);
    // Inside a transaction an unforced commit answers 0 without reaching the driver, so the
    // counter stays at 0. Forcing it commits at once, and the transaction stays open.
    EXPECT_EQ(source.CommitAndWait(false), 0);
    EXPECT_EQ(source.commits, 0);
    EXPECT_EQ(source.CommitAndWait(true), 0);
    EXPECT_EQ(source.commits, 1);

    // EndTransaction answers whether a transaction was ended, not whether its commit worked. The
    // commit's own code has to be read from GetLastTransactionResult.
    source.commitCode = -101;
    source.failures["x"] = {-101, {}};
    EXPECT_TRUE(source.EndTransaction(true)) << "a failed commit still ends the transaction";
    EXPECT_FALSE(source.IsInTransaction());
    EXPECT_EQ(source.GetTransaction().GetIsolationLevel(), 0u);
    EXPECT_EQ(source.GetLastTransactionResult(), -101);
    EXPECT_EQ(source.rollbacks, 1) << "the failed commit's work is rolled back";

    // The same object seen through the interface, where the flags are integers and 0 asks for a
    // rollback. That rollback succeeds, so the last result goes from -101 to 0 even though
    // commitCode is still set.
    IDataSource* seam = &source;
    seam->BeginTransaction(1, 1);
    seam->EndTransaction(0);
    EXPECT_EQ(source.rollbacks, 2);
    EXPECT_EQ(source.GetLastTransactionResult(), 0);
    EXPECT_EQ(AsDataSource(seam), &source);
}

TEST(Transaction, BeginAndEndFollowTheirRules) {
    TTransaction transaction;
    EXPECT_FALSE(transaction.IsActive());
    EXPECT_TRUE(transaction.GetRollbackOnError());
    EXPECT_EQ(transaction.GetIsolationLevel(), 1u);
    EXPECT_FALSE(transaction.End());
    EXPECT_TRUE(transaction.Begin(false, 2));
    EXPECT_FALSE(transaction.Begin(true, 1)) << "a second Begin is refused";
    EXPECT_EQ(transaction.GetIsolationLevel(), 2u);
    EXPECT_FALSE(transaction.GetRollbackOnError());
    EXPECT_TRUE(transaction.End());
    // End sets the level to 0, not to the 1 that a new object starts with, while rollback on error
    // goes back to its initial true.
    EXPECT_EQ(transaction.GetIsolationLevel(), 0u);
    EXPECT_TRUE(transaction.GetRollbackOnError());
}

TEST_F(DataSourceTest, UseTicksAndSmallAnswers) {
    TestDataSource source(&request, "dsn", "");
    EXPECT_EQ(source.GetCheckoutTick(), 0u);
    source.SetInUse(true, &request);
    EXPECT_TRUE(source.IsInUse());
    EXPECT_EQ(source.GetQueryThread(), &request);
    const uint32_t checkout = source.GetCheckoutTick();
    source.SetInUse(false, &request);
    EXPECT_EQ(source.GetQueryThread(), nullptr) << "check-in forgets the request";
    source.SetInUse(true, &request);
    EXPECT_EQ(source.GetCheckoutTick(), checkout) << "kept until the connection closes";
    source.ClearQueryThread();
    EXPECT_EQ(source.GetQueryThread(), nullptr);

    EXPECT_EQ(source.GetTotalRowCount(), -1);
    EXPECT_EQ(source.GetResultRowCount(), -1);
    EXPECT_EQ(source.GetResultColumnCount(), 0);
    EXPECT_FALSE(source.GetStatisticsFlag()) << "no statistics record yet";
    EXPECT_TRUE(source.IsEnabled());
    EXPECT_EQ(source.SetItemBufferSize(2048), 0);
    EXPECT_EQ(source.GetItemBufferSize(), 2048u);
    CText database("sales");
    EXPECT_EQ(source.SelectDatabase(&database), 0);
    EXPECT_EQ(static_cast<IDataSource&>(source).SetDatabase(database), 0);

    TDataSource base(nullptr, nullptr, nullptr);
    CText text("x");
    base.GetKindName(&text);
    EXPECT_EQ(Str(text), "");
    EXPECT_EQ(base.GetKindCode(), kDataSourceKindNone);
    TErrorRecord record;
    // A non-zero answer matters even without a driver behind the base class, because callers read
    // errors in a loop that runs until GetLastError stops answering 0.
    EXPECT_EQ(base.GetLastError(&record), -101);
    EXPECT_EQ(base.CommitAndWait(false), 0);
}

TEST_F(DataSourceTest, ReformatsDatesBetweenFormats) {
    TDataSource source(nullptr, nullptr, nullptr);
    const struct {
        const char* value;
        const char* in;
        const char* out;
        const char* expected;
    } cases[] = {
        {"12/31/1999", "%m/%d/%Y", "%Y-%m-%d", "1999-12-31"},
        {"12/31/1999", "%m/%d/%Y", "", "12/31/1999"},
        {"12/31/1999", "", "%Y", "12/31/1999"},
        {"not a date", "%m/%d/%Y", "%Y-%m-%d", "not a date"},
    };
    for (const auto& c : cases) {
        CText value(c.value);
        CText in(c.in);
        CText out(c.out);
        // The value is rewritten in place, and only when both formats are given and the input
        // format can read it. In the other rows it must stay exactly as it came.
        source.ReformatDateTime(&value, &in, &out);
        EXPECT_EQ(Str(value), c.expected) << c.value << " " << c.out;
    }
}

// Refusing the source is what makes SaveCallFrame keep it in the frame, for RestoreCallFrame to
// put back, instead of letting it go.
class NoMatchAction : public TQuerySpecification {
public:
    bool MatchesDataSource(IDataSource*, IActionRequest*) override { return false; }
};

TEST_F(DataSourceTest, MethodCallsHandResultSourcesBackToTheServer) {
    TNullSpecification matching;
    TFileStack stack;
    TFileStackRecord record;
    record.action = &matching;
    stack.Push(record);
    request.SetFileStack(&stack);

    // A source outside the pool is only let go of: its owner keeps it as it is.
    TestDataSource own(&request, "dsn", "");
    // Marked in use by hand to show that letting go clears the link to the request but not the
    // mark, since this source is not the pool's to check in.
    own.SetInUse(true, &request);
    request.SetResultSource(&own);
    TCallFrame* frame = request.SaveCallFrame();
    EXPECT_EQ(request.GetResultSource(), nullptr);
    EXPECT_EQ(own.GetQueryThread(), nullptr);
    EXPECT_TRUE(own.IsInUse());
    request.RestoreCallFrame(frame);
    EXPECT_EQ(request.GetResultSource(), nullptr) << "the frame kept no source";

    // Pooled sources are checked in and stay in the pool, which owns them.
    auto* results = new TestDataSource(&request, "dsn", "");
    auto* transaction = new TestDataSource(&request, "dsn", "");
    for (TestDataSource* source : {results, transaction}) {
        server.AddPooledDataSource(source);
        source->SetInUse(true, &request);
    }
    // Set by hand to match the two sources checked out above. Each check-in takes one off, the
    // first in SaveCallFrame and the second in RestoreCallFrame, which leaves 0.
    server.block[kStatActiveDataSources] = 2;
    request.SetResultSource(results);
    frame = request.SaveCallFrame();
    EXPECT_FALSE(results->IsInUse());
    EXPECT_EQ(results->GetQueryThread(), nullptr);
    request.SetResultSource(transaction);  // the method's own results
    request.RestoreCallFrame(frame);
    EXPECT_FALSE(transaction->IsInUse());
    EXPECT_EQ(server.block[kStatActiveDataSources], 0u);
    EXPECT_EQ(server.CountPooledDataSources(), 2u);

    transaction->SetInUse(true, &request);
    // The same source serves as transaction and result source. Checking it in with the results
    // would offer it to other requests in the middle of the transaction.
    request.SetTransactionSource(transaction);
    request.SetResultSource(transaction);
    frame = request.SaveCallFrame();
    request.RestoreCallFrame(frame);
    EXPECT_TRUE(transaction->IsInUse()) << "the transaction's source stays with the request";
    EXPECT_EQ(request.GetTransactionDataSource(), transaction);

    NoMatchAction other;
    stack.SetCurrentAction(&other);
    request.SetResultSource(&own);
    frame = request.SaveCallFrame();
    EXPECT_EQ(request.GetResultSource(), nullptr);
    request.RestoreCallFrame(frame);
    EXPECT_EQ(request.GetResultSource(), &own) << "kept in the frame and put back";
    // The stack is a local while the request belongs to the fixture and outlives it, so the
    // pointer is cleared before the stack goes.
    request.SetFileStack(nullptr);
}

}  // namespace
