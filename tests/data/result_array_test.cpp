/*
 * Feeds prepared rows from a TestDataSource into an Array and checks what arrives there: trimmed
 * text, bounded lengths, heading rows and the outcome of stopped or refused fetches. A fetch
 * depends on its order: execute the statement, lend the array with SetResultArray, call
 * FetchIntoResult, then lend null, because the source only borrows the array. The fixture replaces
 * the handler for unmapped tags and the reader of search columns for the length of a test. The
 * last cases leave the rows aside and look up result columns by name or fill table and column
 * catalogues.
 */
#include "data/result_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/query_generator.h"
#include "engine/file_stack.h"
#include "engine/server_statistics.h"
#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "model/action_kind.h"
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

// A null element reads as "" here, so NULL and empty text look alike; a test that must tell them
// apart has to call GetElementData itself.
std::string Cell(const Array& array, uint32_t row, uint32_t column) {
    const char* bytes = array.GetElementData(row, column);
    return bytes != nullptr ? std::string(bytes, array.GetElementLength(row, column)) : "";
}

// A Search action as the model will have it: its selected columns come through the reader.
class SearchAction : public TQuerySpecification {
public:
    SearchAction() { kind_ = kKindSearch; }
    std::vector<TSearchColumnRef> columns;
};

// Supplies the selected columns for the heading row. For an action of another type it returns
// false and leaves the output untouched.
bool ReadSearchColumns(TQuerySpecification* action, std::vector<TSearchColumnRef>* out) {
    auto* search = dynamic_cast<SearchAction*>(action);
    if (search == nullptr) {
        return false;
    }
    *out = search->columns;
    return true;
}

// The first row has trailing blanks in every column. The second adds an all-blank value, a NULL
// and a number with blanks on both sides, so one result covers values that must be trimmed and
// values that must stay.
TestResult PaddedResult() {
    TestResult result;
    result.columns = {{"code", kColumnText},
                      {"label", kColumnVarChar},
                      {"memo", kColumnLongChar},
                      {"amount", kColumnDecimal}};
    result.rows = {{"ab   ", "x  ", "  ", "1.5  "}, {"     ", std::nullopt, "m ", " 2 "}};
    return result;
}

class ResultArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // Both setters return what was installed before. It is kept for TearDown, since these
        // hooks outlive the fixture and would otherwise stay active in later tests of the same
        // program.
        previousHandler_ = SetUnmappedTagHandler(EchoTag);
        previousReader_ = SetSearchColumnReader(ReadSearchColumns);
    }
    void TearDown() override {
        SetUnmappedTagHandler(previousHandler_);
        SetSearchColumnReader(previousReader_);
    }

    // Runs the statement and fetches its rows into a fresh array.
    std::unique_ptr<Array> Fetch(TestDataSource& source, const char* statement,
                                 int16_t* result = nullptr) {
        // Created with no rows and no columns, because a fetch refuses an array that already holds
        // data.
        auto array = std::make_unique<Array>("resultSet", "LOC@1", &server.local, 0, 0);
        CText text(statement);
        source.ExecuteStatement(&text);
        source.SetResultArray(array.get());
        const int16_t fetched = source.FetchIntoResult();
        // Ownership passes to the caller on return, so the source must drop its pointer first or
        // it would keep one to an array that may be gone.
        source.SetResultArray(nullptr);
        if (result != nullptr) {
            *result = fetched;
        }
        return array;
    }

    // Must be declared before the request, which is built with its address and, by the reverse
    // order of destruction, goes away first.
    TestServerContext server;
    TestRequest request{&server};

private:
    CustomTagHandler previousHandler_ = nullptr;
    SearchColumnReader previousReader_ = nullptr;
};

TEST_F(ResultArrayTest, CharacterColumnsLoseTrailingBlanksOnTheEngineRoad) {
    TestDataSource source(&request, "dsn", "");
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    source.results["q"] = PaddedResult();
    // A value the fetch is not expected to return, so the 0 checked below can only come from the
    // call. Data cells count from row 1 and column 1; row 0 is for headings.
    int16_t result = -9;
    auto array = Fetch(source, "q", &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(array->GetRows(), 2u);
    ASSERT_EQ(array->GetColumns(), 4u);
    EXPECT_EQ(Cell(*array, 1, 1), "ab");
    EXPECT_EQ(Cell(*array, 1, 2), "x");
    EXPECT_EQ(Cell(*array, 1, 3), "");
    EXPECT_EQ(Cell(*array, 1, 4), "1.5  ") << "numbers are not character columns";
    EXPECT_EQ(Cell(*array, 2, 1), "") << "an all-blank CHAR value becomes empty";
    EXPECT_EQ(array->GetElementData(2, 2), nullptr) << "NULL is stored empty";
    EXPECT_EQ(Cell(*array, 2, 3), "m");
    EXPECT_EQ(source.GetStartRow(), 1u);
    ASSERT_NE(source.GetStatistics(), nullptr);
    EXPECT_EQ(source.GetStatistics()->GetTotalRows(), 2u);
}

// Trimming is on unless stripChars says false, in small or capital letters; unset and empty both
// count as on. A source without a request leaves the blanks in place.
TEST_F(ResultArrayTest, TrimmingFollowsStripCharsAndNeedsARequest) {
    const struct {
        bool withRequest;
        const char* stripChars;
        const char* expected;
    } cases[] = {
        {true, nullptr, "ab"},    {true, "true", "ab"},     {true, "", "ab"},
        {true, "false", "ab   "}, {true, "FALSE", "ab   "}, {false, nullptr, "ab   "},
    };
    for (const auto& c : cases) {
        // Each case builds its own context and request, so a stripChars value set for one case
        // cannot reach the next.
        TestServerContext context;
        TestRequest owner(&context);
        if (c.stripChars != nullptr) {
            context.SetConfig("stripChars", c.stripChars);
        }
        TestDataSource source(c.withRequest ? &owner : nullptr, "dsn", "");
        source.results["q"] = PaddedResult();
        Array array("r", "K", nullptr, 0, 0);
        CText statement("q");
        source.ExecuteStatement(&statement);
        source.SetResultArray(&array);
        EXPECT_EQ(source.FetchIntoResult(), 0);
        source.SetResultArray(nullptr);
        EXPECT_EQ(Cell(array, 1, 1), c.expected)
            << c.withRequest << " " << (c.stripChars ? c.stripChars : "(unset)");
    }
}

TEST_F(ResultArrayTest, OnlyAnEmptyLentArrayIsFilled) {
    TestDataSource source(nullptr, "dsn", "");
    source.results["q"] = PaddedResult();
    // Returns -1 and records an error on the source. The refused full array below adds the second,
    // which gives the count of 2.
    EXPECT_EQ(source.FetchIntoResult(), -1) << "nothing lent";
    Array used("r", "K", nullptr, 1, 1);
    used.SetElement(1, 1, "keep", 4);
    CText statement("q");
    source.ExecuteStatement(&statement);
    source.SetResultArray(&used);
    EXPECT_EQ(source.FetchIntoResult(), -1);
    source.SetResultArray(nullptr);
    EXPECT_EQ(used.GetRows(), 1u);
    EXPECT_EQ(Cell(used, 1, 1), "keep");
    EXPECT_EQ(source.GetErrorCount(), 2u);

    // The refusal consumed no rows: without executing the statement again, an empty array still
    // receives both.
    Array empty("r", "K", nullptr, 0, 0);
    source.SetResultArray(&empty);
    EXPECT_EQ(source.FetchIntoResult(), 0) << "the same statement's rows";
    EXPECT_EQ(empty.GetRows(), 2u);
    source.SetResultArray(nullptr);
}

// No result is registered for this text, so the statement yields no rows. That counts as success
// with an empty array, and the request gets no error.
TEST_F(ResultArrayTest, StatementWithoutRowsGivesAnEmptyArray) {
    TestDataSource source(&request, "dsn", "");
    int16_t result = -9;
    auto array = Fetch(source, "update t set x = 1", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(array->GetRows(), 0u);
    EXPECT_EQ(request.GetErrorCount(), 0);
}

TEST_F(ResultArrayTest, ServerCanStopALongFetch) {
    TestDataSource source(&request, "dsn", "");
    TestResult many;
    many.columns = {{"n", kColumnLong}};
    for (int i = 0; i < 10; ++i) {
        many.rows.push_back({std::to_string(i)});
    }
    source.results["q"] = many;
    // Three checks pass and the fourth stops the fetch. A row is stored before its check, so rows
    // 1 to 3 are each followed by a wait, while row 4 is kept but not waited for: 4 rows, 3 waits
    // and a result of -1.
    server.stopAfterChecks = 3;
    int16_t result = 0;
    auto array = Fetch(source, "q", &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(array->GetRows(), 4u);
    ASSERT_EQ(request.GetErrorCount(), 1);
    EXPECT_EQ(request.GetErrors().ElementAt(0)->number1, -1);
    EXPECT_EQ(request.waits, 3) << "OnWait after each row that goes on";
}

TEST_F(ResultArrayTest, ALengthBeyondTheBufferIsNotBelieved) {
    TestDataSource source(nullptr, "dsn", "");
    ASSERT_EQ(source.SetItemBufferSize(8), 0);
    TestResult result;
    result.columns = {{"v", kColumnVarChar}};
    result.rows = {{"abcdefghijkl"}};
    source.results["q"] = result;
    // Makes the source report far more bytes than it delivered. Of the 8 bytes in the buffer one
    // goes to the terminator, so the 12 characters are cut to 7 whatever length is claimed.
    source.lengthBonus = 4096;
    auto array = Fetch(source, "q");
    ASSERT_EQ(array->GetRows(), 1u);
    EXPECT_EQ(Cell(*array, 1, 1), "abcdefg") << "never more than the buffer holds";
}

// Three rows are on offer but no columns are described. The fetch ends at once as a success and
// does not store three empty rows.
TEST_F(ResultArrayTest, RowsWithoutColumnsEndTheFetch) {
    TestDataSource source(nullptr, "dsn", "");
    TestResult hollow;
    hollow.rows = {{}, {}, {}};
    source.results["q"] = hollow;
    int16_t result = -9;
    auto array = Fetch(source, "q", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(array->GetRows(), 0u);
}

// The action is found through the request's file stack, its columns come through the installed
// reader, and their texts, with tags expanded, fill row 0. The current generator turns a function
// call into a heading, so SUM(o.price) becomes SUM_price.
TEST_F(ResultArrayTest, SearchActionsGetTheirHeadingRow) {
    SearchAction search;
    search.columns = {
        {"SUM(o.price)", "", ""}, {"name", "<@ECHO VALUE=c>", ""}, {"<@ECHO VALUE=city>", "", ""}};
    TFileStack stack;
    TFileStackRecord record;
    record.action = &search;
    stack.Push(record);
    request.SetFileStack(&stack);
    TQueryGenerator generator(&request, &search, nullptr);
    request.SetCurrentGenerator(&generator);

    TestDataSource source(&request, "dsn", "");
    TestResult result;
    // Only two columns come back for three selected ones; the array is widened to three so that
    // each selected column has a place for its heading.
    result.columns = {{"a", kColumnLong}, {"b", kColumnVarChar}};
    result.rows = {{"10", "Ann"}};
    source.results["q"] = result;
    auto array = Fetch(source, "q");
    ASSERT_EQ(array->GetColumns(), 3u) << "a heading for every selected column";
    EXPECT_EQ(Cell(*array, 0, 1), "SUM_price");
    EXPECT_EQ(Cell(*array, 0, 2), "name");
    EXPECT_EQ(Cell(*array, 0, 3), "city");
    EXPECT_EQ(Cell(*array, 1, 1), "10");

    request.SetCurrentGenerator(nullptr);
    auto plain = Fetch(source, "q");
    EXPECT_EQ(Cell(*plain, 0, 1), "SUM(o.price)") << "without a generator the text stays";

    TNullSpecification results;
    stack.SetCurrentAction(&results);
    auto other = Fetch(source, "q");
    EXPECT_EQ(Cell(*other, 0, 1), "") << "only Search actions get headings";
    // The stack is local to this test while the request belongs to the fixture and lives longer,
    // so the pointer has to be cleared before the stack goes away.
    request.SetFileStack(nullptr);
}

// Positions count from 1, and 0 means not found. A name is matched against the described columns
// first; when two match, as ID and id do, the qualified name is searched for in the select list of
// the last statement.
TEST_F(ResultArrayTest, ResultColumnsAreFoundByNameOrInTheSelectList) {
    TestDataSource source(nullptr, "dsn", "");
    TestResult twice;
    twice.columns = {{"ID", kColumnLong}, {"id", kColumnLong}, {"Name", kColumnVarChar}};
    twice.rows = {{"1", "2", "n"}};
    source.results["select a.id, t.id, name from a, t"] = twice;

    EXPECT_EQ(source.FindResultColumn(nullptr, nullptr, "name"), 0u) << "nothing described yet";
    CText statement("select a.id, t.id, name from a, t");
    ASSERT_EQ(source.ExecuteStatement(&statement), 0);
    // Lookup by name works on described columns, which is why the same call gave 0 before this
    // step.
    CColumnCatalogArray described;
    source.DescribeResultColumns(&described);

    EXPECT_EQ(source.FindResultColumn(nullptr, nullptr, "name"), 3u);
    EXPECT_EQ(source.FindResultColumn(nullptr, nullptr, "Name"), 0u)
        << "the given name must be lower case";
    EXPECT_EQ(source.FindResultColumn(nullptr, "t", "id"), 2u) << "ambiguous: the select list";
    EXPECT_EQ(source.FindResultColumn(nullptr, "a", "id"), 1u);
    EXPECT_EQ(source.FindResultColumn(nullptr, nullptr, nullptr), 0u);

    // Only the statement text changes here. The described columns stay as they were, so id remains
    // ambiguous and each case is decided by the text: t.id is the second item in "select a.x, t.id
    // from t". A reference inside a function call, a statement other than a select and a select
    // without a from all give 0.
    const struct {
        const char* statement;
        const char* qualifier;
        const char* table;
        const char* column;
        uint32_t expected;
    } cases[] = {
        {"select a.x, t.id from t", nullptr, "t", "id", 2},
        {"SELECT a.x , t.id FROM t", nullptr, "t", "id", 2},
        {"select count(t.id) from t", nullptr, "t", "id", 0},
        {"select s.t.id, q from t", "s", "t", "id", 1},
        {"update t set id = 1", nullptr, "t", "id", 0},
        {"select t.id", nullptr, "t", "id", 0},
    };
    for (const auto& c : cases) {
        source.SetLastStatement(c.statement);
        EXPECT_EQ(source.FindResultColumn(c.qualifier, c.table, c.column), c.expected)
            << c.statement;
    }
}

TEST_F(ResultArrayTest, GeneratorsLendTheArrayForTheFetch) {
    TestDataSource source(&request, "dsn", "");
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    source.results["q"] = PaddedResult();
    CText statement("q");
    source.ExecuteStatement(&statement);
    TQueryGenerator generator(&request, nullptr, &source);
    Array array("r", "K", nullptr, 0, 0);
    // FetchInto lends the array and takes it back by itself, so the caller needs no SetResultArray
    // around it. It returns the pointer it was given, even when there is no source to fetch from.
    EXPECT_EQ(generator.FetchInto(&array), &array);
    EXPECT_EQ(array.GetRows(), 2u);
    EXPECT_EQ(source.GetResultArray(), nullptr) << "taken back";
    EXPECT_EQ(source.GetStatistics()->GetTotalRows(), 2u);
    EXPECT_EQ(source.GetStatistics()->GetMaxRows(), 2u);

    TQueryGenerator bare(nullptr, nullptr, nullptr);
    Array untouched("u", "K", nullptr, 0, 0);
    EXPECT_EQ(bare.FetchInto(&untouched), &untouched);
    EXPECT_EQ(untouched.GetRows(), 0u);
}

TEST_F(ResultArrayTest, CataloguesFillTheirArraysOnTheStudioRoad) {
    TestDataSource source(nullptr, "dsn", "");
    source.tables = {{"app", "orders.fp5", "TABLE", {{"id", kColumnLong}, {"note", kColumnText}}},
                     {"app", "v_orders", "VIEW", {}},
                     {"sys", "catalog", "SYSTEM TABLE", {}}};
    ASSERT_EQ(source.OpenConnection(0, 0), 0);
    CTableCatalogArray user;
    // The filter leaves out the system table, giving 2 of 3 entries, while a null filter returns
    // them all. The table name is listed without its .fp5 ending.
    EXPECT_EQ(source.GetTableCatalog(&user, "USERTABLES"), 2);
    CTableCatalogArray all;
    EXPECT_EQ(source.GetTableCatalog(&all, nullptr), 3);
    EXPECT_STREQ(user.RecordAt(0)->table, "orders");
    EXPECT_STREQ(user.RecordAt(0)->owner, "app");

    // A copy of the record, so the column lookup gets a record of its own and not the entry inside
    // the catalogue.
    TTableCatalogRec table = *all.RecordAt(0);
    CColumnCatalogArray columns;
    EXPECT_EQ(source.GetColumnCatalog(&table, &columns), 2);
    EXPECT_STREQ(columns.RecordAt(1)->column, "note");
    EXPECT_EQ(columns.RecordAt(1)->typeCode, kColumnText);
    EXPECT_EQ(source.CloseConnection(1), 0);
}

}  // namespace
