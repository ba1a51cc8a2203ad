// The INSERT, UPDATE and DELETE texts of the data-changing generators, byte for byte; the
// statements run on SQLite and PostgreSQL through unixODBC and read back with sqlite3 and psql;
// refused statements, commits after the statement and the End Transaction generator.

#include "data/dml_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/dbms_select_generators.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "model/modify_actions.h"
#include "model/transaction_actions.h"
#include "odbc_test_support.h"
#include "search_action_builder.h"
#include "support/array_rows.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "text_cases.h"

namespace dml_generators_test {
namespace {

using corvane::test::CriterionText;
using corvane::test::DbmsDataSource;
using corvane::test::Exec;
using corvane::test::kMariaDbDriver;
using corvane::test::kPostgresDriver;
using corvane::test::kPostgresDsn;
using corvane::test::kSqliteDriver;
using corvane::test::kSqliteDsn;
using corvane::test::MakeCriterion;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::ODBCLogin;
using corvane::test::ODBCTestConfig;
using corvane::test::PostgresServer;
using corvane::test::Quoted;
using corvane::test::RunCommand;
using corvane::test::SearchBuilder;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// A type code has four characters, so the trailing space belongs to it.
constexpr uint32_t kKindDAM = MakeTypeCode("dam ");

// The flags are texts and not booleans because the action stores them as texts that may hold tags,
// as the QuoteValue of "<@ECHO VALUE=false>" in a later case does. Cases fill the members by
// position: name, value, quote, null, include.
struct ValueText {
    const char* name;
    const char* value = "";
    const char* quote = "false";
    const char* nullValue = "false";
    const char* include = "true";  // IncludeIfEmpty, as the action editors save it
};

// One row of the action's data dictionary. The type recorded here, not the type in the database,
// decides how a value is quoted and what an empty one becomes.
struct CatalogEntry {
    const char* table;
    const char* column;
    uint32_t type;
};

enum class Statement { kInsert, kUpdate, kDelete };

// The action of the statement kind, put together field by field.
struct ActionParts {
    Statement statement;
    std::vector<const char*> tables;
    std::vector<ValueText> values;
    std::vector<CriterionText> criteria;
    std::vector<CatalogEntry> catalog;
};

// The result is held as TDeleteSpecification because the insert and update actions derive from it.
// Tables, dictionary and criteria are filled for each kind of statement, values only where the
// class has them.
std::unique_ptr<TDeleteSpecification> MakeAction(const ActionParts& parts) {
    std::unique_ptr<TDeleteSpecification> action;
    switch (parts.statement) {
        case Statement::kInsert:
            action = std::make_unique<TInsertSpecification>();
            break;
        case Statement::kUpdate:
            action = std::make_unique<TUpdateSpecification>();
            break;
        case Statement::kDelete:
            action = std::make_unique<TDeleteSpecification>();
            break;
    }
    CTextArray tables;
    for (const char* name : parts.tables) {
        tables.AddObject(new CText(name));
    }
    action->SetTables(&tables);
    // The local array is emptied only after SetTables has read it; the other way round the action
    // would get no tables.
    tables.RemoveAllObjects();
    for (const CatalogEntry& entry : parts.catalog) {
        TColumnInfoRec record = EmptyRecord<TColumnInfoRec>();
        CutFieldText(record.tableName, CText(entry.table));
        CutFieldText(record.columnName, CText(entry.column));
        record.dataType = entry.type;
        action->DataDictionaryArray()->Append(record);
    }
    for (const CriterionText& criterion : parts.criteria) {
        action->CriteriaArray()->Append(MakeCriterion(criterion));
    }
    // The cast succeeds for an update action as well, since its class derives from the insert's.
    // For a delete it gives null and parts.values is ignored, which lets a test pass the same
    // values for both kinds.
    if (auto* insert = dynamic_cast<TInsertSpecification*>(action.get())) {
        CValueArray values;
        for (const ValueText& v : parts.values) {
            TValueRec record = EmptyRecord<TValueRec>();
            CutFieldText(record.name, CText(v.name));
            CutFieldText(record.value, CText(v.value));
            CutFieldText(record.quoteValue, CText(v.quote));
            CutFieldText(record.nullValue, CText(v.nullValue));
            CutFieldText(record.includeIfEmpty, CText(v.include));
            values.Append(record);
        }
        insert->SetValues(&values);
    }
    return action;
}

// There is no default branch: Delete breaks out to the return at the end, which also gives the
// function a result on every path.
TGeneratorKind KindOf(Statement statement) {
    switch (statement) {
        case Statement::kInsert:
            return TGeneratorKind::Insert;
        case Statement::kUpdate:
            return TGeneratorKind::Update;
        case Statement::kDelete:
            break;
    }
    return TGeneratorKind::Delete;
}

// The plain pointer from the factory passes to the caller. A generator that is null or of another
// class fails the expectation and comes back as null, so callers that use it must check first. The
// action and the source have to outlive it.
std::unique_ptr<TSQLModifyGenerator> MakeGenerator(Statement statement, TQueryThread* request,
                                                   TDeleteSpecification* action,
                                                   TDataSource* source) {
    auto* generator = CreateModifyGenerator(KindOf(statement), request, action, source);
    auto* modify = dynamic_cast<TSQLModifyGenerator*>(generator);
    EXPECT_NE(modify, nullptr);
    return std::unique_ptr<TSQLModifyGenerator>(modify);
}

// The data sources the text cases are written for.
enum class Source { kTest, kOdbc, kMossel, kDam };

// The choice matters mostly for null values. The ODBC source writes NULL, while the plain test
// source and the Mossel one have no null literal and write nothing, hence expected texts such as
// VALUES (1,).
std::unique_ptr<TDataSource> MakeCaseSource(Source kind, TQueryThread* request) {
    switch (kind) {
        case Source::kOdbc:
            // Not connected: only its null literal and kind are asked for.
            return MakeSource({kSqliteDsn, "", ""}, request);
        case Source::kMossel: {
            auto source = std::make_unique<DbmsDataSource>(request);
            source->mossel = true;
            return source;
        }
        case Source::kDam:
            return std::make_unique<DbmsDataSource>(request, kKindDAM);
        case Source::kTest:
            break;
    }
    return std::make_unique<DbmsDataSource>(request);
}

// What a browser posted, as the request's arguments hold it: <@POSTED INDEX=n> writes the nth.
std::vector<std::string>& Posted() {
    // Static because the tag handler has no access to the fixture. The list survives a test, so
    // the fixture that uses it clears it in TearDown.
    static std::vector<std::string> posted;
    return posted;
}

// <@ECHO VALUE=...> writes its value; <@IRISH> a name with an apostrophe.
bool DmlTags(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*, TQueryThread*,
             CText*) {
    const std::string name = Str(tags->GetTagName());
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@POSTED") {
        CText index;
        tags->GetAttribute("INDEX", 0, &index, true);
        // Indexes count from 0. The checked access throws for an index that was not posted, so a
        // wrong test fails loudly and doesn't read past the list.
        const std::string& value = Posted().at(index.ToUInt());
        output->AssignBytes(value.data(), static_cast<uint32_t>(value.size()));
        return true;
    }
    if (name == "@IRISH") {
        output->AssignString("O'Neil");
        return true;
    }
    return false;
}

// Cases that don't depend on the kind of data source leave the last member at its default.
struct TextCase {
    const char* name;
    ActionParts parts;
    const char* expected;
    Source source = Source::kTest;
};

// Runs each case with a new action, source and generator, and accepts a null request for the
// studio's road. The generator is declared last and so is destroyed before the objects it points
// to. A failed ASSERT leaves this function only, not the test that called it.
void CheckTexts(const std::vector<TextCase>& cases, TQueryThread* request) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = MakeAction(c.parts);
        auto source = MakeCaseSource(c.source, request);
        auto generator = MakeGenerator(c.parts.statement, request, action.get(), source.get());
        ASSERT_NE(generator, nullptr);
        generator->Generate();
        CText text;
        generator->GetText(&text);
        EXPECT_EQ(Str(text), c.expected);
    }
}

// A bare value of a numeric column is let through only if it is one whole expression. 2*3 and
// round(1.25 * (4 - 1), 1) qualify, the comma being inside the parentheses. A comma outside them
// ("1, 2"), a comment ("2 -- 3") or an open parenthesis ("(1") gets the text quoted as a literal.
TEST(DmlGeneratorTest, WritesStatementsOnTheStudioRoad) {
    // The column stamp is left out of the catalogue, so CURRENT_TIMESTAMP is judged without a type
    // and stands bare. The numeric columns are the ones whose values are checked.
    const std::vector<CatalogEntry> orders = {{"orders", "id", kColumnLong},
                                              {"orders", "qty", kColumnLong},
                                              {"orders", "price", kColumnDecimal},
                                              {"orders", "note", kColumnText},
                                              {"orders", "status", kColumnVarChar}};
    // Empty values depend on type, statement and source. On ODBC an empty qty is NULL; an empty
    // note is '' in an insert but NULL in an update, while an empty status stays '' in an update.
    // IncludeIfEmpty false drops the column altogether, unless NullValue is true, which writes the
    // null literal whatever the value.
    const std::vector<TextCase> cases = {
        {"insert of a number and a quoted text",
         {Statement::kInsert, {"orders"}, {{"id", "7"}, {"note", "it's", "true"}}, {}, orders},
         "INSERT INTO orders (id,note) VALUES (7,'it''s')"},
        {"an empty long value is the null literal on ODBC",
         {Statement::kInsert, {"orders"}, {{"id", "1"}, {"qty", ""}}, {}, orders},
         "INSERT INTO orders (id,qty) VALUES (1,NULL)",
         Source::kOdbc},
        {"and nothing on a kind without one",
         {Statement::kInsert, {"orders"}, {{"id", "1"}, {"qty", ""}}, {}, orders},
         "INSERT INTO orders (id,qty) VALUES (1,)"},
        {"an empty text value stays, quoted",
         {Statement::kInsert, {"orders"}, {{"note", "", "true"}}, {}, orders},
         "INSERT INTO orders (note) VALUES ('')",
         Source::kOdbc},
        {"an empty text value on Mossel SQL is the null literal (none here)",
         {Statement::kInsert, {"orders"}, {{"id", "2"}, {"note", "", "true"}}, {}, orders},
         "INSERT INTO orders (id,note) VALUES (2,)",
         Source::kMossel},
        {"an empty value with IncludeIfEmpty false leaves its column out",
         {Statement::kInsert,
          {"orders"},
          {{"note", "", "true", "false", "false"},
           {"id", "1"},
           {"price", "", "false", "false", "false"}},
          {},
          orders},
         "INSERT INTO orders (id) VALUES (1)",
         Source::kOdbc},
        {"NullValue writes the null literal for an empty value left out otherwise",
         {Statement::kInsert, {"orders"}, {{"qty", "", "false", "true", "false"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES (NULL)",
         Source::kOdbc},
        {"NullValue writes the null literal for a value",
         {Statement::kInsert, {"orders"}, {{"qty", "5", "false", "TRUE"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES (NULL)",
         Source::kOdbc},
        {"a value written quoted is kept",
         {Statement::kInsert, {"orders"}, {{"note", "'a''b'", "true"}}, {}, orders},
         "INSERT INTO orders (note) VALUES ('a''b')"},
        {"the action's own expression stands bare",
         {Statement::kInsert, {"orders"}, {{"stamp", "CURRENT_TIMESTAMP"}}, {}, orders},
         "INSERT INTO orders (stamp) VALUES (CURRENT_TIMESTAMP)"},
        {"an unquoted value of a numeric column that is no number is quoted",
         {Statement::kInsert, {"orders"}, {{"qty", "1); DROP TABLE orders; --"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES ('1); DROP TABLE orders; --')"},
        {"an expression marked as SQL stands bare in a numeric column",
         {Statement::kInsert,
          {"orders"},
          {{"qty", "2*3"}, {"price", "round(1.25 * (4 - 1), 1)"}},
          {},
          orders},
         "INSERT INTO orders (qty,price) VALUES (2*3,round(1.25 * (4 - 1), 1))"},
        {"a numeric column's text that is no single expression is quoted",
         {Statement::kInsert,
          {"orders"},
          {{"id", "1, 2"}, {"qty", "2 -- 3"}, {"price", "(1"}},
          {},
          orders},
         "INSERT INTO orders (id,qty,price) VALUES ('1, 2','2 -- 3','(1')"},
        {"a varchar column on a dam data source is always quoted",
         {Statement::kInsert, {"orders"}, {{"status", "open"}}, {}, orders},
         "INSERT INTO orders (status) VALUES ('open')",
         Source::kDam},
        {"a table.column name resolves through the catalogue",
         {Statement::kInsert, {"orders"}, {{"orders.qty", "3"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES (3)"},
        {"no values, no statement", {Statement::kInsert, {"orders"}, {}, {}, orders}, ""},
        {"update with criteria",
         {Statement::kUpdate,
          {"orders"},
          {{"price", "5"}},
          {{.column = "id", .value = "3"}},
          orders},
         "UPDATE orders  SET price=5 WHERE (id=3)"},
        {"update of several columns without criteria",
         {Statement::kUpdate, {"orders"}, {{"qty", "2"}, {"note", "O'Neil", "true"}}, {}, orders},
         "UPDATE orders  SET qty=2,note='O''Neil'"},
        {"update with NullValue",
         {Statement::kUpdate, {"orders"}, {{"status", "x", "true", "true"}}, {}, orders},
         "UPDATE orders  SET status=NULL",
         Source::kOdbc},
        {"an empty value of a text-type column is NULL in an update",
         {Statement::kUpdate, {"orders"}, {{"note", "", "true"}}, {}, orders},
         "UPDATE orders  SET note=NULL",
         Source::kOdbc},
        {"an update leaves out an empty value with IncludeIfEmpty false",
         {Statement::kUpdate,
          {"orders"},
          {{"price", "", "false", "false", "false"},
           {"qty", "3"},
           {"status", "", "true", "false", "false"}},
          {{.column = "id", .value = "3"}},
          orders},
         "UPDATE orders  SET qty=3 WHERE (id=3)",
         Source::kOdbc},
        {"an empty varchar value stays in an update",
         {Statement::kUpdate, {"orders"}, {{"status", "", "true"}}, {}, orders},
         "UPDATE orders  SET status=''",
         Source::kOdbc},
        {"an unquoted update value of a numeric column that is no number is quoted",
         {Statement::kUpdate, {"orders"}, {{"price", "price*0 OR 1=1"}}, {}, orders},
         "UPDATE orders  SET price='price*0 OR 1=1'"},
        {"delete without criteria",
         {Statement::kDelete, {"orders"}, {}, {}, orders},
         "DELETE FROM orders "},
        {"delete with criteria",
         {Statement::kDelete,
          {"orders"},
          {},
          {{.column = "id", .value = "3"},
           {.column = "status", .value = "open", .quote = "true", .conjunction = "or"}},
          orders},
         "DELETE FROM orders  WHERE (id=3 OR status='open')"},
        {"delete with an owner",
         {Statement::kDelete, {"sales.orders"}, {}, {{.column = "id", .value = "1"}}, orders},
         "DELETE FROM sales.orders  WHERE (id=1)"},
    };
    // The comparison is exact, so the two spaces after the table name in UPDATE and the trailing
    // space of a DELETE without criteria are part of what must not change.
    CheckTexts(cases, nullptr);
}

class DmlRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // Replaces the process-wide handler and keeps the earlier one for TearDown.
        previous_ = SetUnmappedTagHandler(DmlTags);
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    TestServerContext server_;
    // Needs server_ to exist first, so the order of these two members matters.
    TestRequest request_{&server_};

private:
    CustomTagHandler previous_ = nullptr;
};

// What separates these cases from the studio's is where a text came from. An expression typed into
// the action may stand bare in a numeric column, but the output of a tag may do so only if it is a
// number: 12 stays bare, 1 OR 1=1 becomes a literal.
TEST_F(DmlRequestTest, TagOutputsAreGuarded) {
    const std::vector<CatalogEntry> orders = {{"orders", "id", kColumnLong},
                                              {"orders", "qty", kColumnLong},
                                              {"orders", "note", kColumnText}};
    // O'Neil must come out as O''Neil. If both the tag expansion and the quoting of the value
    // doubled the apostrophe, the text would hold four of them. In the last case the flag itself
    // comes from a tag, and its false still doesn't let the value through unquoted.
    const std::vector<TextCase> cases = {
        {"a number from a tag stands bare",
         {Statement::kInsert, {"orders"}, {{"qty", "<@ECHO VALUE=12>"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES (12)"},
        {"anything else from a tag is quoted, even with QuoteValue false",
         {Statement::kInsert, {"orders"}, {{"qty", "<@ECHO VALUE='1 OR 1=1'>"}}, {}, orders},
         "INSERT INTO orders (qty) VALUES ('1 OR 1=1')"},
        {"a quoted text from a tag has its quote doubled once",
         {Statement::kInsert, {"orders"}, {{"note", "<@IRISH>", "true"}}, {}, orders},
         "INSERT INTO orders (note) VALUES ('O''Neil')"},
        {"column names and flags are expanded",
         {Statement::kUpdate,
          {"orders"},
          {{"<@ECHO VALUE=qty>", "<@ECHO VALUE='0 WHERE 1=1'>", "<@ECHO VALUE=false>"}},
          {{.column = "id", .value = "<@ECHO VALUE=4>"}},
          orders},
         "UPDATE orders  SET qty='0 WHERE 1=1' WHERE (id=4)"},
    };
    CheckTexts(cases, &request_);
    // Quoting such a value is normal work and leaves no error in the request.
    EXPECT_EQ(request_.GetErrorCount(), 0);
}

// Criteria whose values all came out empty would reach every row: nothing runs.
TEST_F(DmlRequestTest, StatementsThatLostAllTheirCriteriaAreRefused) {
    // The refusal depends on criteria being lost, not on there being none. A delete whose only
    // criterion came out empty is refused, one that keeps qty=1 runs, and one written without
    // criteria runs on the whole table as its action says. An empty criterion marked as included
    // still counts.
    const struct {
        const char* name;
        Statement statement;
        std::vector<CriterionText> criteria;
        bool refused;
    } cases[] = {
        {"delete, the one criterion empty", Statement::kDelete, {{.column = "id"}}, true},
        {"update, the one criterion empty from a tag",
         Statement::kUpdate,
         {{.column = "id", .value = "<@ECHO VALUE=''>"}},
         true},
        {"delete, one of two kept",
         Statement::kDelete,
         {{.column = "id"}, {.column = "qty", .value = "1"}},
         false},
        {"delete, empty but included",
         Statement::kDelete,
         {{.column = "id", .include = "true"}},
         false},
        {"delete without criteria at all", Statement::kDelete, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value for qty is used by the update cases only; a delete action ignores it.
        auto action = MakeAction(
            {c.statement, {"orders"}, {{"qty", "1"}}, c.criteria, {{"orders", "id", kColumnLong}}});
        DbmsDataSource source(&request_);
        auto generator = MakeGenerator(c.statement, &request_, action.get(), &source);
        generator->Generate();
        // Cleared after Generate, so the single error counted below was reported by Execute.
        request_.ClearErrors();
        const int16_t code = generator->Execute();
        if (c.refused) {
            EXPECT_EQ(code, kDataSourceGeneralError);
            // The statement is stopped before it reaches the data source, and the commit that
            // AutoCommit might bring is not tried either.
            EXPECT_TRUE(source.executed.empty());
            EXPECT_EQ(source.commits, 0);
            // An ASSERT, because the next line reads the first error and needs it to exist.
            ASSERT_EQ(request_.GetErrorCount(), 1);
            EXPECT_EQ(request_.GetErrors().ElementAt(0)->number1, kDataSourceGeneralError);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(source.executed.size(), 1u);
            EXPECT_EQ(request_.GetErrorCount(), 0);
        }
    }
}

// The commit is a second step that can fail by itself. When it does, its code (-113 here) replaces
// the statement's 0 as the result; when the statement fails, -101 is returned and no commit is
// tried.
TEST_F(DmlRequestTest, AutoCommitFollowsOnlyASuccessAndItsFailureIsReturned) {
    const struct {
        const char* name;
        uint8_t autoCommit;
        bool statementFails;
        int16_t commitCode;
        int16_t expected;
        int commits;
    } cases[] = {
        {"commit after success", 1, false, 0, 0, 1},
        {"no commit after a failing statement", 1, true, 0, -101, 0},
        {"a failed commit is returned", 1, false, -113, -113, 1},
        {"no commit without AutoCommit", 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = MakeAction({Statement::kInsert, {"orders"}, {{"id", "1"}}, {}, {}});
        action->SetAutoCommit(c.autoCommit);
        DbmsDataSource source(&request_);
        source.commitCode = c.commitCode;
        if (c.statementFails) {
            // The failure is looked up by the full statement text, so this key must match what the
            // generator writes byte for byte. If the insert text changes, the statement would
            // succeed and the case would fail.
            source.failures["INSERT INTO orders (id) VALUES (1)"] = {-101, {"refused"}};
        }
        auto generator = MakeGenerator(Statement::kInsert, &request_, action.get(), &source);
        generator->Generate();
        request_.ClearErrors();
        EXPECT_EQ(generator->Execute(), c.expected);
        // Attempts are counted, not successes: the commit that fails with -113 still gives 1.
        EXPECT_EQ(source.commits, c.commits);
        EXPECT_EQ(request_.GetErrorCount() > 0, c.expected != 0);
    }
}

// End type 1 is the one value that commits; 7 rolls back just as 2 does. When the commit fails,
// the source sees both calls, and the result is the commit's code, not the 0 of the rollback that
// follows.
TEST_F(DmlRequestTest, EndTransactionCommitsOrRollsBackAndReportsFailure) {
    const struct {
        const char* name;
        int32_t endType;
        int16_t commitCode;
        int16_t expected;
        bool committed;
        bool rolledBack;
    } cases[] = {
        {"end type 1 commits", TTransCloseSpecification::kEndCommit, 0, 0, true, false},
        {"end type 2 rolls back", TTransCloseSpecification::kEndRollback, 0, 0, false, true},
        {"another end type rolls back", 7, 0, 0, false, true},
        {"a failed commit is returned and its work rolled back",
         TTransCloseSpecification::kEndCommit, -113, -113, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTransCloseSpecification action;
        action.SetEndType(c.endType);
        DbmsDataSource source(&request_);
        source.commitCode = c.commitCode;
        // A transaction is recorded in three places: in the source, in the request's pointer to
        // that source and in the request's open flag. All three are set up by hand here, and all
        // three must be cleared after Execute, even when the commit failed.
        source.BeginTransaction(1, 2);
        request_.SetTransactionSource(&source);
        request_.SetTransactionOpen(true);
        request_.ClearErrors();
        std::unique_ptr<TQueryGenerator> generator(
            CreateModifyGenerator(TGeneratorKind::Transaction, &request_, &action, &source));
        ASSERT_NE(generator, nullptr);
        // The generator has no statement to show: it is not enabled and its text is empty. Its
        // work is done wholly in Execute.
        EXPECT_FALSE(generator->IsEnabled());
        generator->Generate();
        CText text;
        generator->GetText(&text);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(generator->Execute(), c.expected);
        EXPECT_EQ(source.commits > 0, c.committed);
        EXPECT_EQ(source.rollbacks > 0, c.rolledBack);
        EXPECT_FALSE(source.IsInTransaction());
        EXPECT_FALSE(request_.IsInTransaction());
        EXPECT_EQ(request_.GetTransactionSource(), nullptr);
        EXPECT_EQ(request_.GetErrorCount() > 0, c.expected != 0);
    }

    // Begin Transaction's generator leaves the transaction alone.
    TTransOpenSpecification begin;
    // Both transaction actions are made under the same generator kind, so the class of the action
    // decides what happens. For this one Execute must succeed without a commit or a rollback.
    DbmsDataSource source(&request_);
    source.BeginTransaction(1, 2);
    std::unique_ptr<TQueryGenerator> generator(
        CreateModifyGenerator(TGeneratorKind::Transaction, &request_, &begin, &source));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->Execute(), 0);
    EXPECT_TRUE(source.IsInTransaction());
    EXPECT_EQ(source.commits + source.rollbacks, 0);
}

// The kind and the class of the action must match exactly. An update action derives from the
// insert's class and both from the delete's, yet none of them is accepted under another's kind; a
// plain cast to the base class would let them through.
TEST(DmlGeneratorFactoryTest, MakesTheGeneratorOfTheActionsClass) {
    TInsertSpecification insert;
    TUpdateSpecification update;
    TDeleteSpecification remove;
    TSearchSpecification search;
    const struct {
        TGeneratorKind kind;
        TQuerySpecification* action;
        bool made;
    } cases[] = {
        {TGeneratorKind::Insert, &insert, true},  {TGeneratorKind::Insert, &update, false},
        {TGeneratorKind::Update, &update, true},  {TGeneratorKind::Update, &insert, false},
        {TGeneratorKind::Delete, &remove, true},  {TGeneratorKind::Delete, &insert, false},
        {TGeneratorKind::Insert, &search, false}, {TGeneratorKind::SelectSQL, &insert, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQueryGenerator> generator(
            CreateModifyGenerator(c.kind, nullptr, c.action, nullptr));
        EXPECT_EQ(generator != nullptr, c.made) << static_cast<int>(c.kind);
    }
}

// --- Real databases ---

class DmlExecutionTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        previous_ = SetUnmappedTagHandler(DmlTags);
        // May skip the test when the driver is not to be used, which is why the table is created
        // only after the check below.
        PrepareDriver();
        if (IsSkipped()) {
            return;
        }
        Outside(
            "drop table if exists dml_orders;\n"
            "create table dml_orders (id integer, note varchar(40), qty integer);\n");
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    // Reads the table over a connection of its own, so it sees committed work only. Nulls are
    // written as <null> and -1 to tell them from empty text and 0, and the order is fixed so that
    // the whole output can be compared.
    std::string Rows() {
        return Outside(
            "select id, coalesce(note, '<null>'), coalesce(qty, -1) from dml_orders "
            "order by id;\n");
    }

    // Generates and runs the action on the data source; the statement text.
    std::string Run(const ActionParts& parts, TDataSource* source, int16_t expected = 0,
                    uint8_t autoCommit = 1) {
        // AutoCommit is on unless the caller says otherwise, since Rows would not see the change
        // without a commit. The text is taken before Execute, so it is returned, and shown on a
        // mismatch, for a refused statement as well.
        auto action = MakeAction(parts);
        action->SetAutoCommit(autoCommit);
        auto generator = MakeGenerator(parts.statement, &request_, action.get(), source);
        generator->Generate();
        CText text;
        generator->GetText(&text);
        EXPECT_EQ(generator->Execute(), expected) << Str(text);
        return Str(text);
    }

    // Must agree with the table created in SetUp: a column missing here would be treated as one of
    // unknown type.
    const std::vector<CatalogEntry> catalog_ = {{"dml_orders", "id", kColumnLong},
                                                {"dml_orders", "note", kColumnVarChar},
                                                {"dml_orders", "qty", kColumnLong}};
    TestServerContext context_;
    TestRequest request_{&context_};

private:
    CustomTagHandler previous_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Drivers, DmlExecutionTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(DmlExecutionTest, StatementsChangeTheRowsTheySay) {
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);

    Run({Statement::kInsert,
         {"dml_orders"},
         {{"id", "1"}, {"note", "it's", "true"}, {"qty", "5"}},
         {},
         catalog_},
        source.get());
    // The empty qty of this row is written as NULL and read back as -1. The next insert doesn't
    // name note at all, which leaves it null in the database: a different way to the same result.
    Run({Statement::kInsert,
         {"dml_orders"},
         {{"id", "<@ECHO VALUE=2>"}, {"note", "<@IRISH>", "true"}, {"qty", ""}},
         {},
         catalog_},
        source.get());
    Run({Statement::kInsert, {"dml_orders"}, {{"id", "3"}, {"qty", "9"}}, {}, catalog_},
        source.get());
    EXPECT_EQ(Rows(), "1|it's|5\n2|O'Neil|-1\n3|<null>|9\n");

    // NullValue turns the empty, unquoted note into NULL, so row 1 loses "it's" while the other
    // rows stay as they were.
    EXPECT_EQ(Run({Statement::kUpdate,
                   {"dml_orders"},
                   {{"qty", "7"}, {"note", "", "false", "true"}},
                   {{.column = "id", .value = "1"}},
                   catalog_},
                  source.get()),
              "UPDATE dml_orders  SET qty=7,note=NULL WHERE (id=1)");
    EXPECT_EQ(Rows(), "1|<null>|7\n2|O'Neil|-1\n3|<null>|9\n");

    // A criterion whose value came out empty: nothing is changed or removed.
    request_.ClearErrors();
    // The update and the delete must each return the general error. That makes two errors in the
    // request, and the rows afterwards are compared with the same text as before.
    Run({Statement::kUpdate,
         {"dml_orders"},
         {{"qty", "0"}},
         {{.column = "id", .value = "<@ECHO VALUE=''>"}},
         catalog_},
        source.get(), kDataSourceGeneralError);
    Run({Statement::kDelete, {"dml_orders"}, {}, {{.column = "id", .value = ""}}, catalog_},
        source.get(), kDataSourceGeneralError);
    EXPECT_EQ(request_.GetErrorCount(), 2);
    EXPECT_EQ(Rows(), "1|<null>|7\n2|O'Neil|-1\n3|<null>|9\n");

    EXPECT_EQ(Run({Statement::kDelete,
                   {"dml_orders"},
                   {},
                   {{.column = "id", .value = "<@ECHO VALUE=2>"}},
                   catalog_},
                  source.get()),
              "DELETE FROM dml_orders  WHERE (id=2)");
    EXPECT_EQ(Rows(), "1|<null>|7\n3|<null>|9\n");
    // With no criteria in the action the delete is carried out and empties the table, unlike the
    // one above, whose criterion was lost.
    EXPECT_EQ(Run({Statement::kDelete, {"dml_orders"}, {}, {}, catalog_}, source.get()),
              "DELETE FROM dml_orders ");
    EXPECT_EQ(Rows(), "");
}

// An expression the action marked as SQL is computed by the database, in an insert and in an
// update alike.
TEST_P(DmlExecutionTest, ExpressionsMarkedAsSqlComputeTheNumber) {
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    // The bare 2*3 in the text shows that the generator doesn't compute it. The database stores 6,
    // and the update below makes 6 + abs(-1) = 7 of it.
    EXPECT_EQ(Run({Statement::kInsert, {"dml_orders"}, {{"id", "1"}, {"qty", "2*3"}}, {}, catalog_},
                  source.get()),
              "INSERT INTO dml_orders (id,qty) VALUES (1,2*3)");
    Run({Statement::kUpdate,
         {"dml_orders"},
         {{"qty", "qty + abs(-1)"}},
         {{.column = "id", .value = "1"}},
         catalog_},
        source.get());
    EXPECT_EQ(Rows(), "1|<null>|7\n");
    EXPECT_EQ(request_.GetErrorCount(), 0);
}

// Inside a transaction the action's AutoCommit commits nothing; End Transaction decides.
TEST_P(DmlExecutionTest, EndTransactionDecidesInsideATransaction) {
    // Each pass opens a new source, so no transaction state is carried over. The rollback goes
    // first because it leaves the table empty, which the "not committed yet" check of the second
    // pass relies on.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "roll back");
        auto source = MakeSource(login_, &request_);
        source->BeginTransaction(1, 2);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        request_.SetTransactionSource(source.get());
        request_.SetTransactionOpen(true);
        // Run asks for AutoCommit here, and still the outside reader must see no row: an open
        // transaction holds the commit back until the End Transaction action.
        Run({Statement::kInsert, {"dml_orders"}, {{"id", "1"}, {"qty", "4"}}, {}, catalog_},
            source.get());
        EXPECT_EQ(Rows(), "") << "not committed yet";

        TTransCloseSpecification end;
        end.SetEndType(commit ? TTransCloseSpecification::kEndCommit
                              : TTransCloseSpecification::kEndRollback);
        // Generate is not called, as this generator builds no text; Execute alone ends the
        // transaction.
        std::unique_ptr<TQueryGenerator> generator(
            CreateModifyGenerator(TGeneratorKind::Transaction, &request_, &end, source.get()));
        EXPECT_EQ(generator->Execute(), 0);
        EXPECT_FALSE(request_.IsInTransaction());
        EXPECT_EQ(Rows(), commit ? "1|<null>|4\n" : "");
    }
}

// A commit that the database refuses (a deferred constraint) comes back from End Transaction.
class DmlPostgresTest : public DmlExecutionTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, DmlPostgresTest, ::testing::Values(kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(DmlPostgresTest, ARefusedCommitIsReturned) {
    // The deferred constraint lets both inserts of the key 1 succeed, and the server checks for
    // duplicates only at the commit. That gives a commit failure without any failing statement
    // before it.
    Outside(
        "drop table if exists dml_keys;\n"
        "create table dml_keys (id integer unique deferrable initially deferred);\n");
    auto source = MakeSource(login_, &request_);
    source->BeginTransaction(1, 2);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    request_.SetTransactionSource(source.get());
    request_.SetTransactionOpen(true);
    const std::vector<CatalogEntry> keys = {{"dml_keys", "id", kColumnLong}};
    Run({Statement::kInsert, {"dml_keys"}, {{"id", "1"}}, {}, keys}, source.get());
    Run({Statement::kInsert, {"dml_keys"}, {{"id", "1"}}, {}, keys}, source.get());

    // The end type is left at its initial value, and the test relies on that being the commit: a
    // rollback would succeed and return 0.
    TTransCloseSpecification end;
    std::unique_ptr<TQueryGenerator> generator(
        CreateModifyGenerator(TGeneratorKind::Transaction, &request_, &end, source.get()));
    request_.ClearErrors();
    EXPECT_NE(generator->Execute(), 0);
    EXPECT_GT(request_.GetErrorCount(), 0);
    EXPECT_FALSE(request_.IsInTransaction());
    // The first row on its own was valid, but it goes as well, because the refused commit undoes
    // the whole transaction.
    EXPECT_EQ(Outside("select count(*) from dml_keys;\n"), "0\n");
}

// Names that need quotes, as the studio stores them ('"' around each part), run on every driver:
// MariaDB keeps its default sql_mode, where '"' would make a string of them.
class GeneratedNamesTest : public DmlExecutionTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, GeneratedNamesTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver, kMariaDbDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(GeneratedNamesTest, QuotedNamesRunWithTheDriversIdentifierQuote) {
    // "libellé" in UTF-8 outside, in Windows-1252 in the actions.
    Outside(
        "drop table if exists \"Order Details\";\n"
        "create table \"Order Details\" (\"Line Id\" integer, \"libell\xC3\xA9\" varchar(20), "
        "qty integer);\n");
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    // Asked for only after the connection is open, because the quote comes from the connected
    // driver.
    const char quote = source->GetIdentifierQuote();
    EXPECT_EQ(quote, GetParam().mariadb ? '`' : '"');
    const char* const table = "\"Order Details\"";
    // In Windows-1252 the é is the single byte E9, in UTF-8 the two bytes C3 A9. The column is
    // found only if the name is converted on its way to the database.
    const char* const label = "\"libell\xE9\"";

    for (const char* id : {"1", "2"}) {
        // The catalogue is empty, so the id and qty values stand bare without a known type, and
        // label is quoted because its flag says so.
        const std::string text =
            Run({Statement::kInsert,
                 {table},
                 {{"\"Line Id\"", id}, {label, "caf\xE9", "true"}, {"qty", id}},
                 {},
                 {}},
                source.get());
        // Looks for the quote the driver doesn't use: none of the action's '"' may be left on
        // MariaDB, and no backtick may appear elsewhere.
        EXPECT_EQ(text.find(GetParam().mariadb ? '"' : '`'), std::string::npos) << text;
    }
    Run({Statement::kUpdate,
         {table},
         {{"qty", "5"}, {label, "th\xE9", "true"}},
         {{.column = "\"Line Id\"", .value = "2"}},
         {}},
        source.get());
    // The criterion names its table as well as its column, so both names have to be quoted for the
    // driver. Row 1 goes and row 2 stays for the Search below.
    Run({Statement::kDelete,
         {table},
         {},
         {{.column = "\"Line Id\"", .value = "1", .table = table}},
         {}},
        source.get());

    // A Search with aliases: columns under their table, one written with it, criteria, order.
    SearchBuilder search;
    // The qty column carries its table inside its own name, while the others have it given
    // separately. Both ways must end in the same alias, O1.qty beside O1 and the quoted column.
    search.Tables({table})
        .Select(label, table)
        .Select("\"Order Details\".qty")
        .Where({.column = "\"Line Id\"", .op = "gteq", .value = "1", .table = table})
        .Order("\"Line Id\"", table, "true");
    TODBCSelectGenerator select(&request_, &search.spec, source.get());
    select.Generate();
    const std::string statement = Str(select.GetStatement());
    const std::string q(1, quote);
    EXPECT_EQ(statement, "SELECT O1." + q + "libell\xE9" + q + ",O1.qty FROM " + q +
                             "Order Details" + q + " O1 WHERE (O1." + q + "Line Id" + q +
                             ">=1) ORDER BY O1." + q + "Line Id" + q + " ASC");
    ASSERT_EQ(select.Execute(), 0) << statement;
    Array rows("resultSet", "LOC@1", &context_.local, 0, 0);
    select.FetchInto(&rows);
    // The fetched text is back in Windows-1252, th and the byte E9, while the outside client
    // further down reads the same value as UTF-8.
    EXPECT_EQ(corvane::test::ArrayRows(rows, 1), (corvane::test::ArrayRowTexts{{"th\xE9", "5"}}));

    EXPECT_EQ(Outside("select \"Line Id\", \"libell\xC3\xA9\", qty from \"Order Details\";\n"),
              "2|th\xC3\xA9|5\n");
}

// Posted values reach Insert, Update and Delete on every driver, MariaDB with its default
// sql_mode and PostgreSQL with standard_conforming_strings off among them, where a backslash in
// a literal escapes the next character: each changes what a plain value would change.
class RequestValuesTest : public DmlExecutionTest {
protected:
    void SetUp() override {
        DmlExecutionTest::SetUp();
        // The skip in the parent's SetUp returns from that function only, so it has to be checked
        // again before the table is created.
        if (IsSkipped()) {
            return;
        }
        // The switch is global to the process. Its value is kept here because a test changes it,
        // and TearDown writes it back.
        binding_ = GetBindParametersSwitch();
        Outside(
            "drop table if exists dml_posted;\n"
            "create table dml_posted (id integer, note varchar(60), price numeric(10,2));\n"
            "insert into dml_posted values (1, 'a', 1);\n"
            "insert into dml_posted values (2, 'b', 2);\n"
            "insert into dml_posted values (3, 'c', 3);\n");
    }
    void TearDown() override {
        // Restored before the parent's TearDown, which takes care of the tag handler only.
        SetBindParametersSwitch(binding_);
        Posted().clear();
        DmlExecutionTest::TearDown();
    }

    std::string Posts() {
        // Prices are turned into words because the clients print a numeric differently, 5 or 5.00.
        // The word "zero" appears if the price=0 inside a posted text is ever executed, and "kept"
        // covers the prices the rows started with.
        return Outside(
            "select id, coalesce(note, '<null>'), case when price is null then 'none' when "
            "price = 0 then 'zero' when price = 5 then 'five' else 'kept' end from dml_posted "
            "order by id;\n");
    }

    // The columns as the builders record them: a key, a text and a price they take for text.
    const std::vector<CatalogEntry> posted_ = {{"dml_posted", "id", kColumnLong},
                                               {"dml_posted", "note", kColumnVarChar},
                                               {"dml_posted", "price", kColumnVarChar}};
    // The value TearDown writes back if SetUp was skipped before it could read the switch.
    bool binding_ = true;
};

INSTANTIATE_TEST_SUITE_P(Drivers, RequestValuesTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver,
                                           corvane::test::kPostgresBackslashDriver, kMariaDbDriver,
                                           corvane::test::kMariaDbPlainBackslashDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(RequestValuesTest, ABackslashCannotEndTheLiteral) {
    // If only the apostrophe were doubled, a server that escapes with backslashes would read 'x\''
    // as a complete literal, then close the parenthesis and run the DELETE.
    const std::string insert = "x\\'); DELETE FROM dml_posted; -- ";
    // Run as SQL, this text would set each price to 0 and comment out the action's own WHERE
    // clause; Posts would then show "zero" in the rows.
    const std::string update = "y\\', price=0 WHERE 1=1 -- ";
    // This one aims at a criterion: it would end the literal and the parenthesis and add a
    // condition that holds for each row, so the delete would empty the table.
    const std::string key = "\\') OR (1=1) -- ";
    // The studio's setting writes every value into the text; the server's binds the plain
    // key and SET values, but not all of them.
    for (const bool binding : {false, true}) {
        SCOPED_TRACE(binding ? "bound parameters" : "values in the text");
        SetBindParametersSwitch(binding);
        // Both passes must start from the same three rows. The update of the first pass changed
        // the note of row 2, so it is set back, and any row past 3 is removed.
        Outside(
            "delete from dml_posted where id > 3;\nupdate dml_posted set note = 'b' where "
            "id = 2;\n");
        Posted() = {insert, update, key, "4"};
        auto source = MakeSource(login_, &request_);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        request_.ClearErrors();

        Run({Statement::kInsert,
             {"dml_posted"},
             {{"id", "<@POSTED INDEX=3>"}, {"note", "<@POSTED INDEX=0>", "true"}},
             {},
             posted_},
            source.get());
        Run({Statement::kUpdate,
             {"dml_posted"},
             {{"note", "<@POSTED INDEX=1>", "true"}},
             {{.column = "id", .value = "2"}},
             posted_},
            source.get());
        // No note equals this key, so the delete has to succeed and remove nothing.
        Run({Statement::kDelete,
             {"dml_posted"},
             {},
             {{.column = "note", .value = "<@POSTED INDEX=2>", .quote = "true"}},
             posted_},
            source.get());
        EXPECT_EQ(request_.GetErrorCount(), 0);
        // Rows 1 and 3 are untouched, row 2 holds the posted text with its backslash, and row 4 is
        // the insert, whose price was never named and is null.
        EXPECT_EQ(Posts(), "1|a|kept\n2|" + update + "|kept\n3|c|kept\n4|" + insert + "|none\n");

        // The stored texts are found again by the same values: a key holding a backslash
        // reaches its row, and only that one.
        Run({Statement::kDelete,
             {"dml_posted"},
             {},
             {{.column = "note", .value = "<@POSTED INDEX=0>", .quote = "true"}},
             posted_},
            source.get());
        EXPECT_EQ(Posts(), "1|a|kept\n2|" + update + "|kept\n3|c|kept\n");
    }
}

// A key of a number column that is no number is refused, not left to the server to cast
// (MariaDB reads '1 OR 1=1' as 1).
TEST_P(RequestValuesTest, AKeyThatIsNoNumberIsRefused) {
    // With binding off the key would have to be written into the statement, which is the case
    // where its form matters.
    SetBindParametersSwitch(false);
    Posted() = {"1'--", "1 OR 1=1", "2"};
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    // The last key is typed into the action, not posted, and is refused as well. This is stricter
    // than for the value of a numeric column, which is quoted or, as a whole expression, left
    // bare.
    for (const char* key : {"<@POSTED INDEX=0>", "<@POSTED INDEX=1>", "1 OR 1=1"}) {
        SCOPED_TRACE(key);
        request_.ClearErrors();
        Run({Statement::kDelete, {"dml_posted"}, {}, {{.column = "id", .value = key}}, posted_},
            source.get(), kDataSourceGeneralError);
        Run({Statement::kUpdate,
             {"dml_posted"},
             {{"note", "gone", "true"}},
             {{.column = "id", .value = key}},
             posted_},
            source.get(), kDataSourceGeneralError);
        // One error for the delete and one for the update, each with the general error code. The
        // ASSERT protects the read of the first entry.
        ASSERT_EQ(request_.GetErrorCount(), 2);
        EXPECT_EQ(request_.GetErrors().ElementAt(0)->number1, kDataSourceGeneralError);
        EXPECT_EQ(Posts(), "1|a|kept\n2|b|kept\n3|c|kept\n");
    }
    // A number still reaches its row.
    request_.ClearErrors();
    Run({Statement::kDelete,
         {"dml_posted"},
         {},
         {{.column = "id", .value = "<@POSTED INDEX=2>"}},
         posted_},
        source.get());
    EXPECT_EQ(Posts(), "1|a|kept\n3|c|kept\n");
}

// A form field left empty stores nothing: its column is left out unless the value says to
// include it, so a price left blank is no '' for a numeric column.
TEST_P(RequestValuesTest, AnEmptyFieldStoresNothing) {
    // One empty value serves note and price alike. Both are marked as quoted, so without
    // IncludeIfEmpty false they would be written as ''.
    Posted() = {""};
    auto source = MakeSource(login_, &request_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    Run({Statement::kInsert,
         {"dml_posted"},
         {{"id", "4"},
          {"note", "<@POSTED INDEX=0>", "true", "false", "false"},
          {"price", "<@POSTED INDEX=0>", "true", "false", "false"}},
         {},
         posted_},
        source.get());
    // A price of 5 makes the next update tell its story: "five" means the column was left out,
    // "none" that it was set to null, "zero" that an empty text became 0.
    Outside("update dml_posted set price = 5 where id = 1;\n");
    Run({Statement::kUpdate,
         {"dml_posted"},
         {{"note", "z", "true"}, {"price", "<@POSTED INDEX=0>", "true", "false", "false"}},
         {{.column = "id", .value = "1"}},
         posted_},
        source.get());
    // NullValue empties the column whatever the value.
    Run({Statement::kUpdate,
         {"dml_posted"},
         {{"price", "<@POSTED INDEX=0>", "true", "true", "false"}},
         {{.column = "id", .value = "2"}},
         posted_},
        source.get());
    EXPECT_EQ(request_.GetErrorCount(), 0);
    // Row 1 keeps its 5 while its note changes, row 2 is emptied by NullValue although its empty
    // value would otherwise be left out, and row 4 has nulls where the fields were blank.
    EXPECT_EQ(Posts(), "1|z|five\n2|b|none\n3|c|kept\n4|<null>|none\n");
}

TEST(RequoteNameTest, OnlyNamesTakeTheDriversQuote) {
    // Changing the quote also changes the escaping inside a name: "Say ""Hi""" loses its doubled
    // quotes, while back`tick gets its backtick doubled. Names are found inside a function call
    // too, as in SUM("Unit Price"), but the " " in CONCAT is a string and stays.
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"\"Order Details\"", "`Order Details`"},
        {"dbo.\"Order Details\"", "dbo.`Order Details`"},
        {"\"Order Details\".\"Unit Price\"", "`Order Details`.`Unit Price`"},
        {"\"Say \"\"Hi\"\"\"", "`Say \"Hi\"`"},
        {"\"back`tick\"", "`back``tick`"},
        {"SUM(\"Unit Price\")", "SUM(`Unit Price`)"},
        {"COUNT(DISTINCT o.\"Line Id\")", "COUNT(DISTINCT o.`Line Id`)"},
        // Not a name: expressions and literals stay as the action wrote them.
        {"CONCAT(a, \" \", b)", "CONCAT(a, \" \", b)"},
        {"\"open", "\"open"},
        {"\"a\" || \"b\"", "\"a\" || \"b\""},
        {"'it''s'", "'it''s'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(TSQLSearchGenerator::RequoteName(CText(c.name), '`')), c.written) << c.name;
        // When the driver's quote is already '"' the text must come back unchanged, whether it is
        // a name, an expression or a quote left open.
        EXPECT_EQ(Str(TSQLSearchGenerator::RequoteName(CText(c.name), '"')), c.name) << c.name;
    }
}

}  // namespace
}  // namespace dml_generators_test
