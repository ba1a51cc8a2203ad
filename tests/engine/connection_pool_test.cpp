/*
 * Checks the status arrays a server context builds from its data source and connection records,
 * without opening a connection. A fixture fills two records with chosen figures by calling them
 * directly, moves a fake clock on, and then asks the context for an array on behalf of a request.
 * The result is a heading row followed by one row per matching record, compared as text with
 * expected rows the tests share. A last test uses a bare context, where there is nothing to report
 * and no variable may be left behind.
 */
#include "engine/server_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/monotonic_clock.h"
#include "engine/server_statistics.h"
#include "support/array_rows.h"
#include "support/fake_clock.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

using corvane::test::FakeClock;

Rows ReadRows(const Array& array) {
    return corvane::test::ArrayRows(array);
}

// Row 0 of the array, in column order. The expected rows further down match it by position, so
// adding or moving a column means changing these three lists together with the count of 16.
const std::vector<std::string> kStatusHeadings = {"Version",
                                                  "Name",
                                                  "Type",
                                                  "Info",
                                                  "ThreadSafe",
                                                  "UserName",
                                                  "MaxConnections",
                                                  "NumConnections",
                                                  "NumExpiredConnections",
                                                  "MinutesIdle",
                                                  "NumQryExecuted",
                                                  "MaxQryProcessTime",
                                                  "AvgQryProcessTime",
                                                  "MaxRowSetSize",
                                                  "AvgRowSetSize",
                                                  "ErrorsGenerated"};

// Two data sources: "Sales" used (3 queries of 100 ms in all, 9 rows, one connection closed of
// two, an error, idle two minutes), "Orders" never used.
class DataSourceStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDataSourceStats* sales = server.FindDataSourceStatus("Sales", "scott", "tiger", "ODBC");
        // The longest query is 50 ms, shown as 50 x 60 / 1000 = 3 under MaxQryProcessTime.
        for (int32_t ms : {10, 40, 50}) {
            sales->RecordQueryTime(ms);
        }
        // Two calls record rows, but the expected average divides by the three queries: (7 + 2) /
        // 3 = 3, where dividing by the calls would give 4.
        sales->RecordRows(7);
        sales->RecordRows(2);
        sales->AddError();
        sales->NoteConnectionOpened();
        sales->NoteConnectionOpened();
        sales->NoteConnectionClosed();
        CText display("SQLite/3.40, db.example");
        sales->SetDisplayText(&display);
        server.FindDataSourceStatus("Orders", "ann", "secret", "JDBC");
        // One idle minute is 3600 ticks of this clock, so 7205 ticks give 7205 / 3600 = 2 whole
        // minutes and the 5 over are dropped. The step has to follow the use of "Sales", from
        // which its idle time counts.
        clock.Advance(3600 * 2 + 5);
    }

    // Takes ownership of the array for the test. The result is null when the server makes no
    // array, so tests assert on it before they dereference it.
    std::unique_ptr<Variable> Build(const char* name, const char* kind) {
        return std::unique_ptr<Variable>(
            server.BuildDataSourceStatusArray(CText(name), CText(kind), &request));
    }

    // The request points at the server, so the server has to be declared before it: members are
    // built in this order and destroyed in reverse.
    FakeClock clock{100000};
    TestServerContext server;
    TestRequest request{&server};
};

const std::vector<std::string> kSalesRow = {"1", "Sales", "ODBC", "SQLite/3.40, db.example",
                                            "1", "scott", "0",    "1",
                                            "1", "2",     "3",    "3",
                                            "1", "7",     "3",    "1"};
// MinutesIdle is 0 although the clock moved on, because this record was not used.
const std::vector<std::string> kOrdersRow = {"1", "Orders", "JDBC", "",  "1", "ann", "0", "0",
                                             "0", "0",      "0",    "0", "0", "0",   "0", "0"};

TEST_F(DataSourceStatusTest, OneRowPerRecordWithItsFigures) {
    std::unique_ptr<Variable> made = Build("", "");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetKind(), Variable::kKindArray);
    // The cast relies on the kind asserted just before.
    const auto& array = static_cast<const Array&>(*made);
    EXPECT_EQ(array.GetColumns(), 16u);
    // AvgQryProcessTime: 100 / 3 = 33, 33 x 60 / 1000 = 1.98, shown as 1.
    EXPECT_EQ(ReadRows(array), (Rows{kStatusHeadings, kSalesRow, kOrdersRow}));

    // The caller's copy of a temporary of the request's local scope.
    EXPECT_EQ(Str(made->Name()).rfind("__t", 0), 0u) << Str(made->Name());
    EXPECT_EQ(Str(made->UserRef()), "LOC@1");
    Variable* stored = nullptr;
    // The object handed out belongs to the test, hence the owning pointer that takes it right
    // after the assertion.
    ASSERT_TRUE(server.local.GetVariable(Str(made->Name()).c_str(), "LOC@1", &stored));
    std::unique_ptr<Variable> storedOwned(stored);
    EXPECT_EQ(ReadRows(static_cast<const Array&>(*stored)), ReadRows(array));

    std::unique_ptr<Variable> second = Build("", "");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(Str(second->Name()), Str(made->Name())) << "each array has a name of its own";
}

TEST_F(DataSourceStatusTest, FiltersIgnoreCase) {
    struct Case {
        const char* name;
        const char* kind;
        Rows expected;
    };
    // Name and kind must both match, so "Sales" with "JDBC" picks no record. The array is still
    // made then, holding the headings alone, unlike the null result of a server without records.
    const Case cases[] = {
        {"sales", "", {kStatusHeadings, kSalesRow}},
        {"", "jdbc", {kStatusHeadings, kOrdersRow}},
        {"ORDERS", "Jdbc", {kStatusHeadings, kOrdersRow}},
        {"Sales", "JDBC", {kStatusHeadings}},
        {"", "Oracle", {kStatusHeadings}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Variable> made = Build(c.name, c.kind);
        ASSERT_NE(made, nullptr) << c.name << "/" << c.kind;
        EXPECT_EQ(ReadRows(static_cast<const Array&>(*made)), c.expected)
            << c.name << "/" << c.kind;
    }
}

TEST(DataSourceStatusEmpty, NoRecordsOrNoConnectionsGiveNoArray) {
    TestServerContext server;
    TestRequest request(&server);
    // Counted before the two calls, so that variables the context already holds do not matter.
    const uint32_t variables = server.local.CountVariables();
    EXPECT_EQ(server.BuildDataSourceStatusArray(CText(), CText(), &request), nullptr);
    EXPECT_EQ(server.BuildConnectionStatusArray(CText(), CText(), &request), nullptr);
    EXPECT_EQ(server.local.CountVariables(), variables) << "no array is made";
}

}  // namespace
