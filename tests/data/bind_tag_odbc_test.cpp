// @BIND inside a running Direct DBMS action on SQLite and PostgreSQL through unixODBC: the
// statement carries parameter markers, the values travel beside it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/data_source.h"
#include "data/direct_dbms_generator.h"
#include "engine/file_stack.h"
#include "engine/server_string_table.h"
#include "engine/vocabulary.h"
#include "model/direct_dbms_action.h"
#include "odbc_test_support.h"
#include "support/test_server_context.h"

namespace {

using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Runs once per driver. Each test gets a new context and request plus a newly created, empty
// bound_row table, so variables and rows of one test never reach the next.
class BindTag : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ServerVocabulary();
        PrepareDriver();
        // A skip raised inside PrepareDriver returns only from PrepareDriver, so SetUp has to look
        // for it and leave before the SQL below runs.
        if (IsSkipped()) {
            return;
        }
        Outside(
            "drop table if exists bound_row;\n"
            "create table bound_row (n integer, d decimal(10,2), day date, t varchar(40));\n");
    }
    // Googletest calls this after a skipped SetUp too. The vocabulary is set up before
    // PrepareDriver, so there is something to free in either case.
    void TearDown() override { FreeServerVocabulary(); }

    // Runs the statement as the request's current Direct DBMS action; its result and, in *sql,
    // the statement text the source received.
    int16_t Run(TODBCDataSource* source, const char* statement, std::string* sql) {
        auto action = std::make_unique<TCustomSpecification>();
        CText text(statement);
        action->SetCustomSQL(&text);
        TFileStack stack;
        TFileStackRecord record;
        record.action = action.get();
        stack.Push(record);
        request_.SetFileStack(&stack);
        TSQLCustomGenerator generator(&request_, action.get(), source);
        request_.SetCurrentGenerator(&generator);
        request_.SetResultSource(source);
        generator.Generate();
        CText generated;
        // The text is read between Generate and Execute, so a test can check it even when the
        // execution fails.
        generator.GetText(&generated);
        *sql = Str(generated);
        const int16_t result = generator.Execute();
        // The stack, generator and action die when Run returns, but request_ lives on and may
        // serve a second Run in the same test. The pointers are therefore cleared first.
        request_.SetResultSource(nullptr);
        request_.SetCurrentGenerator(nullptr);
        request_.SetFileStack(nullptr);
        return result;
    }

    // Declared before request_, whose initializer takes its address; members are built in this
    // order and destroyed in reverse.
    TestServerContext context_;
    TestRequest request_{&context_};
};

INSTANTIATE_TEST_SUITE_P(Drivers, BindTag, ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(BindTag, ValuesTravelBesideTheStatement) {
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    const CText local("local");
    request_.AssignVariable(CText("n"), local, CText("42"));
    request_.AssignVariable(CText("d"), local, CText("12.25"));
    request_.AssignVariable(CText("day"), local, CText("2024-02-29"));
    // Bound as a value, this is plain text for column t. Pasted into the statement, its semicolon
    // would end the insert and start a second command.
    request_.AssignVariable(CText("t"), local, CText("1; DROP TABLE bound_row"));
    std::string sql;
    EXPECT_EQ(Run(source.get(),
                  "insert into bound_row values (<@BIND NAME=n DATATYPE=integer>, "
                  "<@BIND NAME=d SCOPE=local DATATYPE=DECIMAL PRECISION=10 SCALE=2>, "
                  "<@BIND NAME=day DATATYPE=date>, <@BIND NAME=t BINDTYPE=in>)",
                  &sql),
              0)
        << Str(request_.GetDebugTrace());
    EXPECT_EQ(sql, "insert into bound_row values (?, ?, ?, ?)");
    // One parameter for each of the four markers, in the order of the tags.
    EXPECT_EQ(source->GetBoundParameterCount(), 4);
    EXPECT_EQ(Outside("select n, d, day, t from bound_row;\n"),
              "42|12.25|2024-02-29|1; DROP TABLE bound_row\n");
}

TEST_P(BindTag, AnEmptyValueIsBoundAsABlankAndANameIsNeeded) {
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    request_.AssignVariable(CText("t"), CText("local"), CText(""));
    std::string sql;
    EXPECT_EQ(Run(source.get(), "insert into bound_row (t) values (<@BIND NAME=t>)", &sql), 0);
    EXPECT_EQ(sql, "insert into bound_row (t) values (?)");
    EXPECT_EQ(Outside("select '[' || t || ']' from bound_row;\n"), "[ ]\n");
    // Without NAME the tag stays in the statement as written. That is no valid SQL, so the result
    // of Run is not checked, only the text.
    Run(source.get(), "select <@BIND SCOPE=local> from bound_row", &sql);
    EXPECT_EQ(sql, "select <@BIND SCOPE=local> from bound_row");
}

}  // namespace
