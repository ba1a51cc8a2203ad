/*
 * Checks the counters the server publishes about itself and about each data source. Server values
 * sit in a flat block of 32-bit slots, and a name is turned into a slot index before the value is
 * read, either from a block passed in or from the published context. Data source records keep
 * their own totals and maxima, must stay exact under concurrent updates, and measure idle time in
 * clock ticks. FakeClock replaces waiting in the idle-time tests, while the last test covers the
 * tick arithmetic behind durations.
 */
#include "engine/server_statistics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/monotonic_clock.h"
#include "support/fake_clock.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::Str;
using corvane::test::TestServerContext;

using corvane::test::FakeClock;

TEST(ServerStatNames, LookUpIgnoringCaseOnly) {
    EXPECT_EQ(FindServerStatIndex("Version"), 0);
    EXPECT_EQ(FindServerStatIndex("uptime"), 2);
    EXPECT_EQ(FindServerStatIndex("UPTIME"), 2);
    // Only case is forgiven: a trailing blank makes the name unknown.
    EXPECT_EQ(FindServerStatIndex("UpTime "), -1);
    EXPECT_EQ(FindServerStatIndex("WatcherPid"), 39);
    EXPECT_EQ(FindServerStatIndex(""), -1);
    EXPECT_EQ(FindServerStatIndex(nullptr), -1);
    const char* const expected[kServerStatCount] = {
        "Version",
        "ProcessID",
        "UpTime",
        "ActiveQryThr",
        "AvgQryProcTime",
        "LstQryProcTime",
        "DataSrcCount",
        "NumQryServed",
        "MinQryProcTime",
        "MaxQryProcTime",
        "AvgQryReadTime",
        "AvgQryWriteTime",
        "NumAFRead",
        "AvgAFReadTime",
        "AvgAFSize",
        "QryThrCount",
        "RequestQueueSizeMax",
        "ActiveDataSrc",
        "NumQryKilled",
        "TotlTripRdBytes",
        "TotlTripRdFiles",
        "TotlTripRdTime",
        "NumCachedDocs",
        "NumCachedIncl",
        "ProcessSize",
        "HeapSize",
        "NumTripBadConn",
        "NumUsersShared",
        "NumVarsShared",
        "NumUsersLocal",
        "NumVarsLocal",
        "CacheBytesUsed",
        "NumQryErrors",
        "VariableStoreSize",
        "MaxActiveQryThr",
        "QryStartTime",
        "QryLapsedTime",
        "Heartbeat",
        "ExitCode",
        "WatcherPid",
    };
    // The list order is the block layout, so moving a name would make readers pick up another
    // slot. Each name must also find its own index, which rules out duplicates that differ only in
    // case.
    for (int32_t i = 0; i < kServerStatCount; ++i) {
        EXPECT_STREQ(ServerStatNames[i], expected[i]);
        EXPECT_EQ(FindServerStatIndex(ServerStatNames[i]), i);
    }
}

TEST(ServerStatValues, ReadTheRunningServersBlock) {
    uint32_t block[kServerStatCount] = {};
    block[2] = 1234;
    // Slots are unsigned but values are returned signed, so all bits set reads as -1. That is also
    // the answer for an unknown name or a missing block.
    block[38] = 0xFFFFFFFF;
    EXPECT_EQ(GetServerStatValue(block, "uptime"), 1234);
    EXPECT_EQ(GetServerStatValue(block, "ExitCode"), -1);
    EXPECT_EQ(GetServerStatValue(block, "nosuch"), -1);
    EXPECT_EQ(GetServerStatValue(nullptr, "UpTime"), -1);

    // Needs a process with no published context, so a test that leaves one behind would break this
    // line.
    EXPECT_EQ(GetServerStatValue("UpTime"), -1) << "no server in this process yet";
    TestServerContext server;
    server.block[kStatUpTime] = 77;
    TServerContext* before = SetServerContext(&server);
    EXPECT_EQ(GetServerStatValue("uptime"), 77);
    ResetServerStatSizes();
    EXPECT_GT(server.block[kStatProcessSize], 0u) << "the resident set is measured";
    {
        // The heap figure follows what the program holds: a block held is counted, and freeing
        // it takes it off again.
        constexpr size_t kBlock = size_t(64) << 20;
        const uint32_t before = server.block[kStatHeapSize];
        auto block = std::make_unique<char[]>(kBlock);
        block[kBlock - 1] = 1;
        ResetServerStatSizes();
        const uint32_t holding = server.block[kStatHeapSize];
        // Allows 1 MiB of unrelated heap movement: holding 64 MiB must raise the figure by at
        // least 63 MiB, and freeing it must lower it by at least as much.
        EXPECT_GE(holding, before + kBlock - (size_t(1) << 20));
        block.reset();
        ResetServerStatSizes();
        EXPECT_LE(server.block[kStatHeapSize], holding - kBlock + (size_t(1) << 20));
    }
    // A published context whose block pointer is null must behave like no server at all.
    server.stats.values = nullptr;
    EXPECT_EQ(GetServerStatValue("uptime"), -1);
    ResetServerStatSizes();  // no block: nothing to do
    SetServerContext(before);
}

TEST(DataSourceStats, CountsStatementsRowsAndIdleTime) {
    FakeClock clock(100000);
    TDataSourceStats stats("dsn", "user", "secret", "ODBC");
    // The clock already stands at 100000 ticks, so counting from tick zero would give 27 minutes
    // instead of 0.
    EXPECT_EQ(stats.MinutesSinceUse(), 0u) << "never used";
    EXPECT_TRUE(stats.GetStatisticsFlag());
    EXPECT_TRUE(stats.IsEnabled());

    for (int32_t ms : {5, 9, 3}) {
        stats.RecordQueryTime(ms);
    }
    EXPECT_EQ(stats.GetStatements(), 3u);
    EXPECT_EQ(stats.GetTotalStatementMs(), 17);
    EXPECT_EQ(stats.GetMaxStatementMs(), 9);

    stats.RecordRows(10);
    // Read as signed, this count would be -16 and lose to the earlier 10.
    stats.RecordRows(0xFFFFFFF0u);
    stats.RecordRows(4);
    EXPECT_EQ(stats.GetMaxRows(), 0xFFFFFFF0u) << "rows compare unsigned";

    // A minute is 3600 ticks at 60 per second. 10799 ticks is one short of three minutes, and the
    // result is truncated to 2.
    clock.Advance(3600 * 2 + 3599);
    EXPECT_EQ(stats.MinutesSinceUse(), 2u);

    CText name;
    stats.GetName(&name);
    EXPECT_EQ(Str(name), "dsn");
    // Name, user, password and type all match without regard to case; one differing part is enough
    // to fail.
    EXPECT_TRUE(stats.Matches("DSN", "USER", "SECRET", "odbc"));
    EXPECT_FALSE(stats.Matches("dsn", "user", "other", "ODBC"));
    CText display("ODBC, host");
    stats.SetDisplayText(&display);
    CText shown;
    stats.GetDisplayText(&shown);
    EXPECT_EQ(Str(shown), "ODBC, host");
}

TEST(DataSourceStats, IdleTimeSurvivesTheTickCounterWrapping) {
    FakeClock clock(0xFFFFFFFFull - 100);
    TDataSourceStats stats("dsn", "", "", "ODBC");
    stats.RecordQueryTime(1);
    // The start lies 100 ticks below the 32-bit limit, so this step crosses it. The 3800 ticks
    // elapsed must still read as one whole minute.
    clock.Advance(3600 + 200);
    EXPECT_EQ(stats.MinutesSinceUse(), 1u);
}

TEST(DataSourceStats, ConcurrentUpdatesAreNotLost) {
    TDataSourceStats stats("dsn", "", "", "ODBC");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stats, t] {
            for (int i = 0; i < 1000; ++i) {
                // Gives every call a distinct time from 0 to 3999, so the maximum is known however
                // the threads interleave. A lost increment would leave a total below 4000.
                stats.RecordQueryTime(t * 1000 + i);
                stats.RecordRows(1);
                stats.AddError();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(stats.GetStatements(), 4000u);
    EXPECT_EQ(stats.GetTotalRows(), 4000u);
    EXPECT_EQ(stats.GetErrors(), 4000u);
    EXPECT_EQ(stats.GetMaxStatementMs(), 3999);
}

TEST(ServerContextStats, OneRecordPerSourceIgnoringCase) {
    TestServerContext server;
    TDataSourceStats* first = server.FindDataSourceStatus("dsn", "u", "p", "ODBC");
    TDataSourceStats* again = server.FindDataSourceStatus("DSN", "U", "P", "odbc");
    TDataSourceStats* other = server.FindDataSourceStatus("dsn", "u", "p", "JDBC");
    // The source type is part of the identity, so the same name and login under another type gets
    // a second record.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(server.CountDataSourceStatus(), 2u);
}

TEST(MonotonicClock, DurationsDoNotWrapAfterNineteenHours) {
    // 4,294,968 ticks is where ticks x 1000 leaves 32 bits (about 19.9 hours).
    const uint64_t start = 4294960;
    const uint64_t end = start + 60;
    EXPECT_EQ(ElapsedMilliseconds(start, end), 1000);
    // Ten days are 51,840,000 ticks and 864,000,000 ms.
    EXPECT_EQ(CoarseTicksToMilliseconds(10ull * 24 * 3600 * 60), 10ull * 24 * 3600 * 1000);
    // An end before the start counts as no time, not as a negative or huge duration.
    EXPECT_EQ(ElapsedMilliseconds(end, start), 0);
    EXPECT_EQ(ElapsedMilliseconds(0, 1ull << 40), 0x7FFFFFFF) << "capped, never negative";

    const uint64_t a = GetCoarseTicks64();
    const uint64_t b = GetCoarseTicks64();
    // Two reads may fall within the same tick, so equality is allowed.
    EXPECT_LE(a, b);
}

}  // namespace
