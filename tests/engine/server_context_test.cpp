/*
 * Covers the server context from three sides: log-line formatting, the running load averages, and
 * the process-wide context pointer with its variable store. The log tests push hostile text
 * through FormatLogLine and split the result back into fields, so a stray tab or newline shows up
 * as a wrong count. The last test runs many request threads against one TestServerContext while
 * another thread purges, and compares what each request reads back with what it just wrote. Tests
 * that publish a context put the previous one back, since that pointer outlives a single test.
 */
#include "engine/server_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/query_thread.h"
#include "model/engine_seams.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Splits on tabs by letting getline consume each delimiter. An empty piece after a final tab would
// be dropped, but a log record ends in a newline, so its last field always holds at least that
// character and gets counted.
std::vector<std::string> SplitTabs(const std::string& record) {
    std::vector<std::string> fields;
    std::stringstream stream(record);
    std::string field;
    while (std::getline(stream, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

TEST(ServerContextLog, RequestDataCannotForgeFieldsOrRecords) {
    const struct {
        const char* client;
        const char* user;
        const char* message;
    } cases[] = {
        {"10.0.0.1", "plain", "message"},
        {"10.0.0.1\t\t\t", "u", "m"},
        {"1.2.3.4", "evil\n01/01/2000\t00:00:00\tx", "m"},
        {"1.2.3.4", "cr\rlf\n", "two\nlines\r\n\tand a tab"},
    };
    // Each case must yield the same shape whatever the request supplies: one newline, at the very
    // end, and nine fields. Passed through raw, the three tabs in the second client address would
    // make twelve.
    for (const auto& c : cases) {
        TestServerContext server;
        TestRequest request(&server);
        request.SetCgiVariable(kCgiClientIp, CText(c.client));
        request.SetUserKeyExpressions(CText(c.user), CText(""));
        CText record;
        server.FormatLogLine(&record, CText(c.message), CText(""), &request);
        const std::string text = Str(record);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.user;
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(SplitTabs(text).size(), 9u) << c.client << " / " << c.user;
    }
    TestServerContext server;
    CText record;
    // With no request the name comes from the fallback argument. It is cleaned the same way, the
    // tab and the newline each becoming one space.
    server.FormatLogLine(&record, CText("m"), CText("fall\tback\n"), nullptr);
    const std::vector<std::string> fields = SplitTabs(Str(record));
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[3], "fall back ");
}

TEST(ServerContextLog, LoadAveragesFoldEachRead) {
    const struct {
        uint32_t size;
        uint32_t elapsed;
        uint32_t reads;
        uint32_t averageTime;
        uint32_t averageSize;
    } steps[] = {
        {1000, 10, 1, 10, 1000},
        {2000, 20, 2, 15, 1500},
        {0, 0, 3, 10, 1000},
        {3, 1, 4, 7, 750},  // quotients are truncated
    };
    uint32_t block[40] = {};
    TServerStatistics record{block};
    // The rows build on each other, so their order matters. After the fourth, times total 31 over
    // 4 reads, giving 7, and sizes total 3003, giving 750.
    for (const auto& s : steps) {
        UpdateLoadAverages(&record, s.size, s.elapsed);
        EXPECT_EQ(block[12], s.reads);
        EXPECT_EQ(block[13], s.averageTime) << s.reads;
        EXPECT_EQ(block[14], s.averageSize) << s.reads;
    }
    // Neither a null record nor a record without a block may be written through; surviving the
    // calls is the whole check.
    UpdateLoadAverages(nullptr, 1, 1);
    TServerStatistics empty;
    UpdateLoadAverages(&empty, 1, 1);
}

TEST(ServerContextState, PublishingTheContextSwitchesServerMode) {
    TestServerContext server;
    TServerContext* before = SetServerContext(&server);
    EXPECT_TRUE(IsServerMode());
    EXPECT_EQ(GetServerContext(), &server);
    SetServerContext(nullptr);
    EXPECT_FALSE(IsServerMode()) << "the studio runs no server";
    SetServerContext(before);
}

// Requests on many threads share one context: each keeps its own local and user values, all of
// them write the shared application key, and one keeps purging a key the others also use.
TEST(ServerContextThreads, RequestsShareOneContext) {
    TestServerContext server;
    server.SetConfig("dateFormat", "%d");
    constexpr int kThreads = 8;
    constexpr int kRounds = 1500;
    std::atomic<int> mismatches{0};
    std::atomic<bool> purging{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TestRequest request(&server);
            const std::string id = std::to_string(t);
            request.SetScopeKey(kScopeLocal, CText(("LOC@" + id).c_str()));
            request.SetScopeKey(kScopeApplication, CText("APP@shared"));
            request.SetUserKeyExpressions(CText(("u" + id).c_str()), CText(""));
            // The unscoped lookup of "mine" must find this thread's local value, and "dateFormat"
            // must fall through to the configuration.
            for (int round = 0; round < kRounds; ++round) {
                const std::string value = id + ":" + std::to_string(round);
                server.AssignVariableText(&request, "mine", "local", CText(value.c_str()));
                server.AssignVariableText(&request, "who", "user", CText(value.c_str()));
                server.AssignVariableText(&request, "last", "application", CText(value.c_str()));
                server.AssignVariableText(&request, "scratch", "churn", CText(value.c_str()));
                CText out;
                server.LookupVariableText(&request, "mine", "", &out, 0);
                CText user;
                server.LookupVariableText(&request, "who", "user", &user, 0);
                CText format;
                server.LookupVariableText(&request, "dateFormat", "", &format, 0);
                if (Str(out) != value || Str(user) != value || Str(format) != "%d") {
                    ++mismatches;
                }
            }
        });
    }
    std::thread purger([&] {
        TestRequest request(&server);
        while (purging.load()) {
            server.PurgeVariables(&request, CText(""), CText("churn"));
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Cleared only after the workers have finished, so purging overlaps their rounds; the purger
    // loops until it sees this, so joining it first would hang.
    purging = false;
    purger.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(server.local.CountUsers(), static_cast<uint32_t>(kThreads) + 1) << "+ system";
    CText last;
    server.LookupVariableText(nullptr, "last", "APP@shared", &last, 0);
    // Which thread writes last is unknown, but the final write must be some thread's last round,
    // such as "5:1499". Only the part after the colon is compared.
    EXPECT_EQ(Str(last).substr(Str(last).find(':') + 1), std::to_string(kRounds - 1));
}

}  // namespace
