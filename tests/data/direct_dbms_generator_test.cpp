// The Direct DBMS generator: the author's statement as written on the studio's road, expanded with
// or without SQL encoding on the engine's, its row limits, the output values of bound parameters,
// and the statement run on SQLite and PostgreSQL through unixODBC.

#include "data/direct_dbms_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "model/direct_dbms_action.h"
#include "odbc_test_support.h"
#include "search_action_builder.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "text_cases.h"

namespace {

using corvane::test::DbmsDataSource;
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
using corvane::test::Quoted;
using corvane::test::RunCommand;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// The value a browser posted: <@DIRECT_POSTED> writes it.
std::string& DirectPosted() {
    // A function-local static is how a test hands a value to CustomTags, whose parameters leave no
    // room for the fixture. It outlives the test that sets it, so it has to be assigned before
    // Generate and emptied afterwards.
    static std::string posted;
    return posted;
}

// <@ECHO VALUE=...> writes its value; <@IRISH> a name with an apostrophe.
bool CustomTags(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*, TQueryThread*,
                CText*) {
    const std::string name = Str(tags->GetTagName());
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@IRISH") {
        output->AssignString("O'Neil");
        return true;
    }
    if (name == "@DIRECT_POSTED") {
        output->AssignBytes(DirectPosted().data(), static_cast<uint32_t>(DirectPosted().size()));
        return true;
    }
    // The result tells whether the tag was written here; a name that matches none of the three
    // branches leaves the output untouched.
    return false;
}

// SetCustomSQL and SetMaxRows take the address of a CText, so those two texts are named locals,
// while SetStartRow accepts a temporary. Both limits default to empty text, which ends up as start
// row 1 and no maximum.
std::unique_ptr<TCustomSpecification> MakeAction(const char* sql, const char* startRow = "",
                                                 const char* maxRows = "") {
    auto action = std::make_unique<TCustomSpecification>();
    CText text(sql);
    action->SetCustomSQL(&text);
    action->SetStartRow(CText(startRow));
    CText rows(maxRows);
    action->SetMaxRows(&rows);
    return action;
}

class DirectDbmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // The handler is shared by the whole process and the setter returns the one it replaces.
        // TearDown puts that one back, so tests of other fixtures don't see these tags.
        previous_ = SetUnmappedTagHandler(CustomTags);
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    // Declared before request_, which is built on its address: members are constructed in this
    // order and destroyed in reverse.
    TestServerContext server_;
    TestRequest request_{&server_};

private:
    CustomTagHandler previous_ = nullptr;
};

TEST_F(DirectDbmsTest, ExpandsTheStatementOnlyForARequest) {
    // One tag stands inside a literal and one outside. SQL encoding shows only in the first, where
    // O'Neil becomes O''Neil; the 3 is the same with and without it.
    const char* const sql = "SELECT id FROM people WHERE name = '<@IRISH>' AND n < <@ECHO VALUE=3>";
    const struct {
        const char* name;
        bool request;
        const char* noSQLEncoding;  // null: not set
        const char* expected;
    } cases[] = {
        {"the studio sees the text as written", false, nullptr, sql},
        {"tags SQL-encoded by default", true, nullptr,
         "SELECT id FROM people WHERE name = 'O''Neil' AND n < 3"},
        {"noSQLEncoding TRUE turns the encoding off", true, "TRUE",
         "SELECT id FROM people WHERE name = 'O'Neil' AND n < 3"},
        {"any other value leaves it on", true, "yes",
         "SELECT id FROM people WHERE name = 'O''Neil' AND n < 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written on every pass, because server_ is shared by all the cases and
        // would otherwise keep the value of the one before. "Not set" is therefore an empty
        // setting here.
        server_.SetConfig("noSQLEncoding", c.noSQLEncoding != nullptr ? c.noSQLEncoding : "");
        auto action = MakeAction(sql);
        // A null request is what makes the studio's road: the tag handler is installed in this
        // case too, yet the text must come back with its tags in place.
        TQueryThread* request = c.request ? &request_ : nullptr;
        DbmsDataSource source(request);
        // The factory returns a plain pointer, which the unique_ptr takes over. The action and the
        // source are declared earlier and so outlive the generator that points to them.
        std::unique_ptr<TQueryGenerator> generator(
            CreateCustomGenerator(TGeneratorKind::Custom, request, action.get(), &source));
        ASSERT_NE(generator, nullptr);
        generator->Generate();
        CText text;
        generator->GetText(&text);
        EXPECT_EQ(Str(text), c.expected);
    }
    // This factory makes no Insert generator and answers with null. The temporary action lives
    // until the end of the whole expression, so the pointer is valid during the call.
    EXPECT_EQ(
        CreateCustomGenerator(TGeneratorKind::Insert, nullptr, MakeAction("x").get(), nullptr),
        nullptr);
}

TEST_F(DirectDbmsTest, HandsTheRowLimitsToTheDataSource) {
    // The request keeps the start row as expanded, while the data source gets a usable number:
    // "first" stays "first" in the request but is passed on as 1, and 0 also becomes 1. A negative
    // maximum such as -5 becomes empty, meaning no limit, and is emptied in the action as well. A
    // maximum from a tag is passed as 5 but keeps its tag text in the action.
    const struct {
        const char* startRow;
        const char* maxRows;
        const char* requestStart;  // the request's start row after Generate
        const char* start;         // what the data source is given
        const char* maximum;
        const char* storedMaximum;  // the action's MaxRows afterwards
    } cases[] = {
        {"", "", "1", "1", "", ""},
        {"0", "10", "0", "1", "10", "10"},
        {"3", "-1", "3", "3", "", ""},
        {"<@ECHO VALUE=2>", "<@ECHO VALUE=5>", "2", "2", "5", "<@ECHO VALUE=5>"},
        {"first", "-5", "first", "1", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.startRow) + " / " + c.maxRows);
        auto action = MakeAction("SELECT 1", c.startRow, c.maxRows);
        DbmsDataSource source(&request_);
        TSQLCustomGenerator generator(&request_, action.get(), &source);
        generator.Generate();
        CText start;
        // Read before Execute, which shows that Generate already puts the start row into the
        // request.
        request_.GetStartRowText(&start);
        EXPECT_EQ(Str(start), c.requestStart);
        EXPECT_EQ(generator.Execute(), 0);
        // The limits are handed over exactly once per run, even when both are empty as in the
        // first case.
        EXPECT_EQ(source.rowLimitCalls, 1);
        EXPECT_EQ(source.start, c.start);
        EXPECT_EQ(source.maxRows, c.maximum);
        CText stored;
        action->GetMaxRows(stored);
        EXPECT_EQ(Str(stored), c.storedMaximum);
        EXPECT_EQ(source.executed, (std::vector<std::string>{"SELECT 1"}));
    }

    auto action = MakeAction("SELECT 1");
    // Generate needs no data source; Execute without one has to return the general error and must
    // not touch the null pointer.
    TSQLCustomGenerator alone(&request_, action.get(), nullptr);
    alone.Generate();
    EXPECT_EQ(alone.Execute(), kDataSourceGeneralError);
}

// A data source whose statement left output values in its bound parameters 0 and 2.
class OutputSource : public DbmsDataSource {
public:
    explicit OutputSource(TQueryThread* request) : DbmsDataSource(request) {}
    // False means that the parameter has no value, and out is left as it was. The caller must tell
    // this apart from a value that is empty text.
    bool GetBoundParameterValue(uint32_t index, CText* out) override {
        const auto found = outputs.find(index);
        if (found == outputs.end()) {
            return false;
        }
        out->AssignString(found->second.c_str());
        return true;
    }
    // The gap at index 1 stands for a parameter that gave nothing back.
    std::map<uint32_t, std::string> outputs{{0, "first"}, {2, "third"}};
};

TEST_F(DirectDbmsTest, CopiesOutputValuesIntoTheDescriptorsVariables) {
    // Descriptors and parameters are matched by position: the third descriptor, out2, receives the
    // value of parameter 2.
    auto action = MakeAction("CALL proc(?, ?, ?)");
    OutputSource source(&request_);
    TSQLCustomGenerator generator(&request_, action.get(), &source);
    for (const char* name : {"out0", "out1", "out2"}) {
        auto* desc = new TSQLCustomGenerator::TVarDesc;
        desc->name.AssignString(name);
        desc->scope.AssignString("local");
        generator.GetVarDescs().AddObject(desc);
    }
    // A null entry in the list, one past the last parameter, has to be skipped without disturbing
    // the other three or the return code.
    generator.GetVarDescs().AddObject(nullptr);
    generator.Generate();
    EXPECT_EQ(generator.Execute(), 0);
    for (const auto& [name, expected] :
         std::map<std::string, std::string>{{"out0", "first"}, {"out2", "third"}}) {
        CText value;
        EXPECT_EQ(request_.GetVariableText(CText(name.c_str()), CText("local"), value), 0) << name;
        EXPECT_EQ(Str(value), expected);
    }
    // The code -2, where an assigned variable gives 0, shows that out1 was never created, not that
    // it was created empty.
    CText missing;
    EXPECT_EQ(request_.GetVariableText(CText("out1"), CText("local"), missing), -2)
        << "a parameter without a value assigns nothing";
}

// --- Real databases ---

class DirectDbmsExecutionTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        previous_ = SetUnmappedTagHandler(CustomTags);
        PrepareDriver();
        // A skip raised inside PrepareDriver only leaves that function, so SetUp has to ask and
        // return by itself. The handler is installed before this point because TearDown runs for a
        // skipped test too and restores it.
        if (IsSkipped()) {
            return;
        }
        // The table is dropped first because nothing here removes it at the end of a test.
        Outside(
            "drop table if exists dml_direct;\n"
            "create table dml_direct (id integer, name varchar(40));\n");
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    TestServerContext context_;
    TestRequest request_{&context_};

private:
    CustomTagHandler previous_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Drivers, DirectDbmsExecutionTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(DirectDbmsExecutionTest, EncodedValuesReachTheTableAndRawOnesBreakTheStatement) {
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    // Each call builds a new action and generator but shares the one open connection. The result
    // is the code from Execute.
    auto run = [&](const char* sql) {
        auto action = MakeAction(sql);
        TSQLCustomGenerator generator(&request_, action.get(), source.get());
        generator.Generate();
        return generator.Execute();
    };

    context_.SetConfig("noSQLEncoding", "false");
    EXPECT_EQ(run("insert into dml_direct values (<@ECHO VALUE=1>, '<@IRISH>')"), 0);
    // Without encoding the text holds 'O'Neil': the literal ends after the O and the rest is a
    // syntax error. The errors are cleared first so that the count below belongs to this statement
    // alone.
    context_.SetConfig("noSQLEncoding", "true");
    request_.ClearErrors();
    EXPECT_NE(run("insert into dml_direct values (2, '<@IRISH>')"), 0)
        << "without encoding the apostrophe ends the literal";
    EXPECT_GT(request_.GetErrorCount(), 0);
    // One row proves both halves: the doubled apostrophe was stored as a single one, and the
    // failed insert left nothing behind.
    EXPECT_EQ(Outside("select id, name from dml_direct order by id;\n"), "1|O'Neil\n");
}

// The author's literal holds the posted value on every driver, MariaDB with its default sql_mode
// and PostgreSQL with standard_conforming_strings off among them, where a backslash in a literal
// escapes the next character.
class DirectDbmsValuesTest : public DirectDbmsExecutionTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, DirectDbmsValuesTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kPostgresBackslashDriver,
                                           kMariaDbDriver, kMariaDbPlainBackslashDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(DirectDbmsValuesTest, APostedBackslashStaysInsideTheAuthorsLiteral) {
    // Row 2 is the witness: it changes if the posted text manages to cut off the author's WHERE
    // clause.
    Outside(
        "insert into dml_direct values (1, 'a');\n"
        "insert into dml_direct values (2, 'b');\n");
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    context_.SetConfig("noSQLEncoding", "false");
    // With only apostrophes doubled, the first value would give 'x\'', id = 9 -- '. Where a
    // backslash escapes, \' is a character of the text and the next apostrophe closes the literal,
    // so id = 9 would run as SQL. The second value, y\, would swallow the closing apostrophe
    // itself.
    for (const char* posted : {"x\\', id = 9 -- ", "y\\"}) {
        SCOPED_TRACE(posted);
        DirectPosted() = posted;
        auto action = MakeAction("update dml_direct set name = '<@DIRECT_POSTED>' where id = 1");
        TSQLCustomGenerator generator(&request_, action.get(), source.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0) << Str(generator.GetStatement());
        EXPECT_EQ(request_.GetErrorCount(), 0);
        // The stored text must equal the posted one byte for byte, so a backslash doubled for a
        // server that doesn't escape with it would fail here too.
        EXPECT_EQ(Outside("select id, name from dml_direct order by id;\n"),
                  std::string("1|") + posted + "\n2|b\n");
        EXPECT_FALSE(request_.GetSqlBackslashEscapes()) << "the request's setting is restored";
    }
    DirectPosted().clear();
}

}  // namespace
