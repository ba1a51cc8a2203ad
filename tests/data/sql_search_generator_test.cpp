/*
 * Checks the text TSQLSearchGenerator writes for criteria, table lists, aliases, join operators
 * and row limits, and what it passes to the data source. The first group of tests runs without a
 * request, so values are taken as written; the fixture at the end adds a request and a tag
 * handler, so values, codes and array references are expanded first. Most tests are tables of
 * cases: each row gets its own action, source and generator, because a generator keeps aliases and
 * text between calls. In the tests that use aliases, the table list is built before the WHERE
 * text, since building the list is what assigns them.
 */
#include "data/sql_search_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/server_string_table.h"
#include "engine/tag_iterator.h"
#include "engine/variable.h"
#include "search_action_builder.h"
#include "support/test_server_context.h"

namespace sql_search_generator_test {
namespace {

using corvane::test::CriterionText;
using corvane::test::DbmsDataSource;
using corvane::test::MakeCriterion;
using corvane::test::SearchBuilder;
using corvane::test::Separator;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// Kind codes handed to DbmsDataSource so that the generator treats it as that kind of source. The
// blank in "dam " fills the code to four characters.
constexpr uint32_t kKindODBC = MakeTypeCode("odbc");
constexpr uint32_t kKindDAM = MakeTypeCode("dam ");

// One data dictionary row for a case. A case without such rows leaves the generator with no known
// column type.
struct CatalogEntry {
    const char* table;
    const char* column;
    uint32_t type;
};

// Calls BuildCriteria directly, so the result is the bare condition without the word WHERE. A
// fresh output text is used for each call; the generator itself, with its bound parameters and
// aliases, is the caller's and keeps its state.
CText CriteriaText(TSQLSearchGenerator& generator, const std::vector<TCriteriaRec>& records,
                   bool useAliases = false) {
    CCriteriaArray criteria;
    for (const TCriteriaRec& record : records) {
        criteria.Append(record);
    }
    CText out;
    generator.BuildCriteria(criteria, useAliases, &out);
    return out;
}

// --- The studio's road: no request, nothing expanded ---

TEST(SqlSearchGeneratorTest, WritesCriteriaOnTheStudioRoad) {
    // In a LIKE pattern, the characters %, _ and ! of the value get a ! before them: 50%_! becomes
    // 50!%!_!!, then % is put around it and ESCAPE '!' is added. A plain value such as ab gets no
    // ESCAPE clause. A flat list has one pair of parentheses; a separator gives each group its own
    // pair inside an outer one. The kind and the Mossel flag stand last so that most rows can omit
    // them.
    const struct {
        const char* name;
        std::vector<TCriteriaRec> criteria;
        std::vector<CatalogEntry> catalog;
        const char* expected;
        uint32_t kind = DbmsDataSource::kKind;
        bool mossel = false;
    } cases[] = {
        {"number left bare",
         {MakeCriterion({.column = "price", .op = "gteq", .value = "10"})},
         {},
         "(price>=10)"},
        {"quote inside a quoted value doubled",
         {MakeCriterion({.column = "name", .value = "O'Neil", .quote = "true", .table = "people"})},
         {{"people", "name", kColumnText}},
         "(name='O''Neil')"},
        {"contains",
         {MakeCriterion({.column = "col", .op = "cont", .value = "ab", .quote = "true"})},
         {},
         "(col LIKE '%ab%')"},
        {"begins with",
         {MakeCriterion({.column = "col", .op = "swth", .value = "ab", .quote = "true"})},
         {},
         "(col LIKE 'ab%')"},
        {"ends with",
         {MakeCriterion({.column = "col", .op = "ewth", .value = "ab", .quote = "true"})},
         {},
         "(col LIKE '%ab')"},
        {"a value's wildcards and the escape character match only themselves",
         {MakeCriterion({.column = "col", .op = "cont", .value = "50%_!", .quote = "true"})},
         {},
         "(col LIKE '%50!%!_!!%' ESCAPE '!')"},
        {"a backslash in a pattern is plain under the escape clause",
         {MakeCriterion({.column = "col", .op = "swth", .value = "c:\\", .quote = "true"})},
         {},
         "(col LIKE 'c:\\%' ESCAPE '!')"},
        {"a backslash is plain where the source does not read it as an escape",
         {MakeCriterion({.column = "col", .value = "a\\'b", .quote = "true"})},
         {},
         "(col='a\\''b')"},
        {"the action's own pattern written quoted keeps its wildcards",
         {MakeCriterion({.column = "col", .op = "cont", .value = "'a%'", .quote = "true"})},
         {},
         "(col LIKE '%a%%')"},
        {"a value written quoted is neither escaped nor quoted again",
         {MakeCriterion({.column = "col", .value = "'x'", .quote = "true"})},
         {},
         "(col='x')"},
        {"an empty value without IncludeIfEmpty leaves its criterion out",
         {MakeCriterion({.column = "col", .value = "", .quote = "true"})},
         {},
         ""},
        {"an empty value of a text column on an ODBC source",
         {MakeCriterion({.column = "col", .value = "", .quote = "true", .include = "true"})},
         {{"t", "col", kColumnVarChar}},
         "(col='')",
         kKindODBC},
        {"an empty value of a long column",
         {MakeCriterion({.column = "col", .value = "", .quote = "true", .include = "true"})},
         {{"t", "col", kColumnLong}},
         "(col IS NULL)"},
        {"an empty value of a long column, not equal",
         {MakeCriterion(
             {.column = "col", .op = "isnt", .value = "", .quote = "true", .include = "true"})},
         {{"t", "col", kColumnLong}},
         "(col IS NOT NULL)"},
        {"an empty value on a Mossel SQL source is a null test",
         {MakeCriterion({.column = "col", .value = "''", .quote = "true", .include = "true"})},
         {{"t", "col", kColumnVarChar}},
         "(col IS NULL)",
         DbmsDataSource::kKind,
         true},
        {"NullValue TRUE",
         {MakeCriterion({.column = "col", .value = "5", .nullValue = "TRUE"})},
         {},
         "(col IS NULL)"},
        {"Is Null and Is Not Null need no value",
         {MakeCriterion({.column = "a", .op = "inul"}),
          MakeCriterion({.column = "b", .op = "nnul"})},
         {},
         "(a IS NULL AND b IS NOT NULL)"},
        {"a flat list",
         {MakeCriterion({.column = "a", .value = "1"}),
          MakeCriterion({.column = "b", .value = "x", .quote = "true"})},
         {},
         "(a=1 AND b='x')"},
        {"groups joined by the separator's conjunction",
         {MakeCriterion({.column = "a", .value = "1"}),
          MakeCriterion({.column = "b", .value = "x", .quote = "true"}), Separator("OR"),
          MakeCriterion({.column = "c", .value = "2"})},
         {},
         "((a=1 AND b='x') OR (c=2))"},
        {"the first conjunction of a group is never used",
         {MakeCriterion({.column = "a", .value = "1", .conjunction = "or  "}),
          MakeCriterion({.column = "b", .value = "2", .conjunction = "OR"}), Separator("and"),
          MakeCriterion({.column = "c", .value = "3", .conjunction = "or  "})},
         {},
         "((a=1 OR b=2) AND (c=3))"},
        {"an unknown conjunction joins nothing, an unknown operator compares with =",
         {MakeCriterion({.column = "a", .op = "iemp", .value = "1"}),
          MakeCriterion({.column = "b", .value = "2", .conjunction = "xor"})},
         {},
         "(a=1b=2)"},
        {"a criteria array that yields nothing writes nothing",
         {Separator("or  "), MakeCriterion({.column = "a", .value = ""})},
         {},
         ""},
        {"flags are read from their first four letters",
         {MakeCriterion({.column = "a", .value = "x", .quote = "TRUEly"}),
          MakeCriterion({.column = "b", .value = "y", .quote = "tru"})},
         {},
         "(a='x' AND b=y)"},
        {"an IN list written in the action",
         {MakeCriterion({.column = "id", .op = "isin", .value = "1,2,3"})},
         {},
         "(id in (1,2,3))"},
        {"a vcha column of a DAM source is always quoted",
         {MakeCriterion({.column = "col", .value = "abc"})},
         {{"t", "col", kColumnVarChar}},
         "(col='abc')",
         kKindDAM},
        {"an IN list on a DAM source is not quoted as a whole",
         {MakeCriterion({.column = "col", .op = "isin", .value = "'a','b'"})},
         {{"t", "col", kColumnVarChar}},
         "(col in ('a','b'))",
         kKindDAM},
        {"a column written table.column takes its table from the catalogue",
         {MakeCriterion({.column = "owner.orders.id", .value = "3"})},
         {{"owner.orders", "id", kColumnLong}},
         "(id=3)"},
        {"a numeric column takes a number bare",
         {MakeCriterion({.column = "price", .value = "12.5", .quote = "true"})},
         {{"t", "price", kColumnDecimal}},
         "(price=12.5)"},
    };
    // Everything is rebuilt for each row, so neither dictionary entries nor generator state can
    // leak from one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        for (const CatalogEntry& entry : c.catalog) {
            action.Catalog(entry.table, entry.column, entry.type);
        }
        // The null request here and in the generator keeps tag expansion out: the values reach the
        // SQL text as the case wrote them.
        DbmsDataSource source(nullptr, c.kind);
        source.mossel = c.mossel;
        // The generator is given the addresses of the action's spec and the source, so both are
        // declared before it and are destroyed after it.
        TSQLSearchGenerator generator(nullptr, &action.spec, &source);
        EXPECT_EQ(Str(CriteriaText(generator, c.criteria)), c.expected);
    }
}

// QuoteValue alone does not decide whether a value stays bare; the column type counts too. For an
// integer column, -42 stays bare, while 1 OR 1=1 is quoted although QuoteValue is false. For a
// text column, the action's own other.name stays bare, since no number is expected there.
TEST(SqlSearchGeneratorTest, BareValuesMustBeNumbersWhereANumberIsExpected) {
    const struct {
        const char* name;
        CriterionText criterion;
        uint32_t type;
        const char* expected;
    } cases[] = {
        {"text for a numeric column is quoted",
         {.column = "price", .value = "abc", .quote = "true"},
         kColumnDecimal,
         "(price='abc')"},
        {"text for an integer column with QuoteValue false is quoted",
         {.column = "price", .value = "1 OR 1=1"},
         kColumnLong,
         "(price='1 OR 1=1')"},
        {"a number for an integer column stays bare",
         {.column = "price", .value = "-42"},
         kColumnLong,
         "(price=-42)"},
        {"the action's own expression for a text column stays bare",
         {.column = "name", .value = "other.name"},
         kColumnVarChar,
         "(name=other.name)"},
        {"a date the data source cannot turn into a literal is quoted",
         {.column = "day", .value = "2020-01-31", .quote = "true"},
         kColumnDate,
         "(day='2020-01-31')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        // The dictionary entry has the same column name as the criterion; without that match the
        // type under test would not reach the criterion.
        action.Catalog("t", c.criterion.column, c.type);
        DbmsDataSource source(nullptr);
        TSQLSearchGenerator generator(nullptr, &action.spec, &source);
        EXPECT_EQ(Str(CriteriaText(generator, {MakeCriterion(c.criterion)})), c.expected);
        // Quoted for a number column, a text that is no number would be left to the server
        // to cast: the statement is refused instead.
        const bool refused = std::string(c.expected).find('\'') != std::string::npos &&
                             (c.type == kColumnDecimal || c.type == kColumnLong);
        // The expected text tells which rows are refused: price='abc' has a quote and a decimal
        // column, so the generator must name price. The date row has quotes too, but its column
        // type is not a number, so the name must be empty, as it must for -42.
        EXPECT_EQ(Str(generator.GetNotNumberColumn()), refused ? c.criterion.column : "");
    }
}

// A bound value leaves only its marker in the SQL text and is counted by the data source. The
// criterion with cont shows the exception: its pattern is written into the statement as a quoted
// literal.
TEST(SqlSearchGeneratorTest, BoundParametersReplaceTheirValues) {
    SearchBuilder action;
    action.Catalog("people", "name", kColumnVarChar).Catalog("people", "note", kColumnLongChar);
    DbmsDataSource source(nullptr, kKindODBC);
    // Without this flag, AddBoundParameter refuses and the value would be quoted in the text
    // instead.
    source.bindsParameters = true;
    TSQLSearchGenerator generator(nullptr, &action.spec, &source);
    EXPECT_EQ(
        Str(CriteriaText(
            generator,
            {MakeCriterion({.column = "name", .value = "Ann", .quote = "true"}),
             MakeCriterion({.column = "note", .op = "cont", .value = "x", .quote = "true"})})),
        "(name=? AND note LIKE '%x%')")
        << "LIKE values are never bound";
    // Two criteria went in and one was bound. A count of two would mean that the LIKE value had
    // been registered without a marker in the text to match it.
    EXPECT_EQ(source.GetBoundParameterCount(), 1);

    // A source that answers yes but writes no marker leaves the value to be quoted.
    DbmsDataSource silent(nullptr);
    silent.bindsParameters = false;
    TSQLSearchGenerator quoting(nullptr, &action.spec, &silent);
    EXPECT_EQ(Str(CriteriaText(
                  quoting, {MakeCriterion({.column = "name", .value = "Ann", .quote = "true"})})),
              "(name='Ann')");
}

// An empty WHERE text has two causes that a caller must tell apart: the action had no criteria, or
// it had some and each was dropped for its empty value. WhereLostAllCriteria is true only in the
// second case. A value written as '' counts as empty too, and one surviving criterion is enough to
// make the answer false.
TEST(SqlSearchGeneratorTest, WhereTellsWhenEveryCriterionWasDroppedAsEmpty) {
    const struct {
        const char* name;
        std::vector<TCriteriaRec> criteria;
        bool lostAll;
        const char* where;
    } cases[] = {
        {"no criteria at all", {}, false, ""},
        {"every value empty",
         {MakeCriterion({.column = "id", .value = ""}),
          MakeCriterion({.column = "name", .value = "''"})},
         true,
         ""},
        {"one value left",
         {MakeCriterion({.column = "id", .value = ""}),
          MakeCriterion({.column = "n", .value = "4"})},
         false,
         "(n=4)"},
        {"an empty value kept on purpose",
         {MakeCriterion({.column = "id", .value = "", .include = "true"})},
         false,
         "(id IS NULL)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        // The criteria go into the action here, because BuildWhere reads them from there, unlike
        // BuildCriteria, which is given an array.
        for (const TCriteriaRec& record : c.criteria) {
            action.Where(record);
        }
        DbmsDataSource source(nullptr);
        TSQLSearchGenerator generator(nullptr, &action.spec, &source);
        // Must run before the two checks below, as it sets both the flag and the WHERE text.
        generator.BuildWhere(false);
        EXPECT_EQ(generator.WhereLostAllCriteria(), c.lostAll);
        EXPECT_EQ(Str(generator.GetWhereText()), c.where);
    }
}

TEST(SqlSearchGeneratorTest, AliasesTheTableList) {
    SearchBuilder action;
    action.Tables({"a.orders", "items"}).Catalog("a.orders", "id", kColumnLong);
    action.Where({.column = "a.orders.id", .value = "3"});
    DbmsDataSource source(nullptr);
    TSQLSearchGenerator generator(nullptr, &action.spec, &source);
    // Has to come before BuildWhere(true): the prefix o1 in the condition comes from the aliases
    // registered here.
    generator.BuildTableList(true);
    EXPECT_EQ(Str(generator.GetTableList()), "a.orders o1,items i2");
    generator.BuildWhere(true);
    EXPECT_EQ(Str(generator.GetWhereText()), "(o1.id=3)");

    // A table name is replaced where a dot and a column follow, whatever its letter case, so
    // A.ORDERS.total becomes o1.total. The FROM part has no dot after the full name and must come
    // through unchanged, or the list would lose the names its aliases stand for.
    CText statement("SELECT a.orders.id,A.ORDERS.total,items.x FROM a.orders o1,items i2");
    generator.ApplyAliases(&statement);
    EXPECT_EQ(Str(statement), "SELECT o1.id,o1.total,i2.x FROM a.orders o1,items i2");

    // Quoted literals and longer names that merely end in a table's name stay as they are.
    CText guarded("x='see items.txt' AND myitems.x=1 AND items.y='it''s items.z'");
    generator.ApplyAliases(&guarded);
    EXPECT_EQ(Str(guarded), "x='see items.txt' AND myitems.x=1 AND i2.y='it''s items.z'");

    CText alias;
    // The short name in another letter case finds the alias of a.orders. On failure the function
    // returns false and writes the name it was asked for, so a caller can use the output in both
    // cases.
    EXPECT_TRUE(generator.FindAlias(CText("ORDERS"), &alias));
    EXPECT_EQ(Str(alias), "o1");
    EXPECT_FALSE(generator.FindAlias(CText("remarks"), &alias));
    EXPECT_EQ(Str(alias), "remarks");
    CText full;
    // Goes the other way, from a short name to the full one as listed in the action, again without
    // regard to letter case.
    EXPECT_TRUE(generator.FindQualifiedTable(CText("Orders"), &full));
    EXPECT_EQ(Str(full), "a.orders");
    EXPECT_FALSE(generator.FindQualifiedTable(CText("remarks"), &full));
    CText prefixed;
    // Three calls add to the same text, but only items has an alias. An unknown name and an empty
    // one append nothing, not even a dot, so the result is the single prefix i2.
    generator.AppendAliasPrefix(&prefixed, CText("items"));
    generator.AppendAliasPrefix(&prefixed, CText("remarks"));
    generator.AppendAliasPrefix(&prefixed, CText(""));
    EXPECT_EQ(Str(prefixed), "i2.");

    // Empties the alias list, which also starts the numbering again: the next alias below has
    // number 1, not 3.
    generator.ResetAliases();
    EXPECT_EQ(generator.GetAliases().GetCount(), 0u);
    // With no letter to take, A is used instead, so the alias still starts with a letter.
    generator.MakeAlias(CText("123"), &alias);
    EXPECT_EQ(Str(alias), "A1") << "a name without a letter";
    // The leading underscore is passed over and the first letter is taken. The number is 2 because
    // the alias for 123 was registered before.
    generator.MakeAlias(CText("_Orders"), &alias);
    EXPECT_EQ(Str(alias), "O2") << "the letter keeps its case";
}

// With aliases, a table whose name equals the short name of an earlier entry is taken as the same
// table: x.orders, orders gives only x.orders o1. Without aliases, names are written as they come,
// repeats included. Text already in the list is kept, and a comma goes before the next table.
TEST(SqlSearchGeneratorTest, TableListRules) {
    const struct {
        const char* name;
        std::vector<const char*> tables;
        bool useAliases;
        const char* startText;
        const char* expected;
    } cases[] = {
        {"with aliases",
         {"sales.orders", "sales.items"},
         true,
         "",
         "sales.orders o1,sales.items i2"},
        {"without aliases", {"a.orders", "items", "items"}, false, "", "a.orders,items,items"},
        {"a table named by an earlier table's short name is skipped",
         {"x.orders", "orders"},
         true,
         "",
         "x.orders o1"},
        {"after an outer-join clause",
         {"items"},
         true,
         "{oj a a9 LEFT OUTER JOIN b b8 ON (x)}",
         "{oj a a9 LEFT OUTER JOIN b b8 ON (x)},items i1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        // Does what SearchBuilder::Tables does, written out because that call takes an
        // initializer_list and the names here come from a vector.
        CTextArray tables;
        for (const char* table : c.tables) {
            tables.AddObject(new CText(table));
        }
        action.spec.SetTables(&tables);
        tables.RemoveAllObjects();
        DbmsDataSource source(nullptr);
        // Deriving gives the test access to tableList_, so a case can start with an outer-join
        // clause already in place. The inherited constructors let it be built like the plain
        // generator.
        struct Probe : TSQLSearchGenerator {
            using TSQLSearchGenerator::TSQLSearchGenerator;
            void Start(const char* text) { tableList_.AssignString(text); }
        } generator(nullptr, &action.spec, &source);
        // Must come before BuildTableList, which continues from the text it finds. Aliases inside
        // that text are not registered, so items becomes i1 although a9 and b8 stand before it.
        generator.Start(c.startText);
        generator.BuildTableList(c.useAliases);
        EXPECT_EQ(Str(generator.GetTableList()), c.expected);
    }
}

// The two outer-join operators carry their own blanks, while the comparisons have none. A code
// with no join operator of its own, such as kContains, falls back to =.
TEST(SqlSearchGeneratorTest, OperatorTextOfJoins) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {kJoinLeftOuter, " *= "},    {kJoinRightOuter, " =* "}, {sqlcode::kNotEqual, "<>"},
        {sqlcode::kLessEqual, "<="}, {sqlcode::kLess, "<"},     {sqlcode::kGreaterEqual, ">="},
        {sqlcode::kGreater, ">"},    {sqlcode::kEqual, "="},    {sqlcode::kContains, "="},
    };
    SearchBuilder action;
    // The null data source is enough here, because the operator text depends on the code alone.
    TSQLSearchGenerator generator(nullptr, &action.spec, nullptr);
    for (const auto& c : cases) {
        // A new text for each code, so that a result cannot contain the operator of the case
        // before.
        CText out;
        generator.OperatorText(&out, c.code);
        EXPECT_EQ(Str(out), c.text);
    }
}

// Row limits are corrected before the source sees them. A start row of 0 or one that is no number
// becomes 1; a maximum of -5 becomes empty, which sets no limit, while 20 passes unchanged.
TEST(SqlSearchGeneratorTest, RowLimitsAndExecution) {
    SearchBuilder action;
    action.spec.SetStartRow(CText("0"));
    CText negative("-5");
    action.spec.SetMaxRows(&negative);
    DbmsDataSource source(nullptr);
    TSQLSearchGenerator generator(nullptr, &action.spec, &source);
    // Execute applies the row limits itself, once, and then passes one statement to the source, so
    // no separate ApplyRowLimits call is needed before it.
    EXPECT_EQ(generator.Execute(), 0);
    EXPECT_EQ(source.rowLimitCalls, 1);
    EXPECT_EQ(source.start, "1");
    EXPECT_EQ(source.maxRows, "");
    // The correction is visible in the action as well as in the source, so a later reader of the
    // action finds the same maximum that was used.
    CText stored;
    action.spec.GetMaxRows(stored);
    EXPECT_TRUE(stored.IsEmpty()) << "the emptied maximum goes back into the action";
    ASSERT_EQ(source.executed.size(), 1u);

    action.spec.SetStartRow(CText("abc"));
    CText twenty("20");
    action.spec.SetMaxRows(&twenty);
    // Called directly this time, which checks the limits without executing another statement.
    generator.ApplyRowLimits();
    EXPECT_EQ(source.start, "1");
    EXPECT_EQ(source.maxRows, "20");

    // Without a data source there is nothing to execute on: Execute returns -101 instead of using
    // the null pointer.
    TSQLSearchGenerator orphan(nullptr, &action.spec, nullptr);
    EXPECT_EQ(orphan.Execute(), -101);
    // Filled beforehand to show that GetText overwrites its output even when the generator has no
    // statement to give.
    CText text("stale");
    orphan.GetText(&text);
    EXPECT_TRUE(text.IsEmpty());
}

// --- The engine's road: meta tags expanded, arrays reached by reference ---

// <@ECHO VALUE=...> writes its value; <@IRISH> writes O'Neil; <@LIST NAME=...> writes a reference
// to the local array when the expansion asks for references (handler value 0) and "listed"
// otherwise.
bool TestTags(bool, CText* output, CTagIterator* tags, bool*, int32_t* displayText, bool*,
              TQueryThread*, CText*) {
    // The tag name arrives with its leading @ and without the angle bracket, which is why the
    // comparisons below include the @.
    const std::string name = Str(tags->GetTagName());
    if (name == "@ECHO") {
        tags->GetAttribute("VALUE", 0, output, true);
        return true;
    }
    if (name == "@IRISH") {
        output->AssignString("O'Neil");
        return true;
    }
    if (name == "@LIST") {
        CText array;
        tags->GetAttribute("NAME", 0, &array, true);
        if (*displayText == 0) {
            // The user reference must be the same LOC@1 under which StoreArray files its arrays,
            // or the generator would not find them.
            output->AssignString(("<@__REF name=" + Str(array) + " userRef=LOC@1>").c_str());
        } else {
            // This branch matters when a reference leads to no array: the value is then expanded
            // as ordinary text, and the list becomes ('listed').
            output->AssignString("listed");
        }
        return true;
    }
    // False reports the tag as not handled here, so a misspelt tag in a case does not quietly
    // become an empty value.
    return false;
}

// Provides a request on a test server, so that tags are expanded and arrays can be stored in local
// scope. SetUp and TearDown bracket each test with the TestTags handler.
class SqlSearchGeneratorRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        // The handler is set outside the fixture, so the one in force before is kept and put back
        // in TearDown; otherwise later tests in the same program would still run with TestTags.
        previous_ = SetUnmappedTagHandler(TestTags);
        // The request's decimal character is fixed at a point, so that 12.5 is read as a number.
        // The database's own character is set separately by the test that needs it.
        request.SetDecimalChar(CText("."));
    }
    void TearDown() override { SetUnmappedTagHandler(previous_); }

    // Fills a local array row by row from a flat list: for two rows and two columns, a, b, c, d
    // puts b at (1,2) and c at (2,1). The list must hold at least rows times columns cells,
    // because the index is not checked.
    void StoreArray(const char* name, uint32_t rows, uint32_t columns,
                    const std::vector<const char*>& cells) {
        Array array(name, "LOC@1", &server.local, rows, columns);
        size_t next = 0;
        // Array rows and columns count from 1, while next runs through the list from 0.
        for (uint32_t row = 1; row <= rows; ++row) {
            for (uint32_t column = 1; column <= columns; ++column) {
                const char* cell = cells[next++];
                array.SetElement(row, column, cell, static_cast<uint32_t>(strlen(cell)));
            }
        }
        // Assigned only after the cells are filled, under the name that a <@LIST> tag will refer
        // to.
        server.local.Assign(nullptr, name, "LOC@1", array);
    }

    // Unlike CriteriaText, this goes through the action's own criteria and hands the request to
    // the generator, so tags are expanded. No aliases are used, so columns appear without a
    // prefix.
    std::string Where(SearchBuilder& action, DbmsDataSource& source) {
        TSQLSearchGenerator generator(&request, &action.spec, &source);
        generator.BuildWhere(false);
        return Str(generator.GetWhereText());
    }

    TestServerContext server;
    // Built from the address of server, so server has to be declared first: members are
    // constructed in order of declaration and destroyed in reverse.
    TestRequest request{&server};

private:
    CustomTagHandler previous_ = nullptr;
};

// Text that comes out of a tag is treated as data. O'Neil is doubled and quoted once, 7 stays bare
// for a number column, and 1 OR 1=1 is quoted although the action asks for a bare value. With an
// unknown type, too, the text is quoted and its inner quotes are doubled. Column names, operator
// codes and flags may come from tags as well, so they are expanded before they are interpreted.
TEST_F(SqlSearchGeneratorRequestTest, ValuesFromTagsAreQuotedOnceOrMustBeNumbers) {
    const struct {
        const char* name;
        CriterionText criterion;
        uint32_t type;
        const char* expected;
    } cases[] = {
        {"a tag's text is quoted by the generator alone",
         {.column = "name", .value = "<@IRISH>", .quote = "true"},
         kColumnText,
         "(name='O''Neil')"},
        {"a tag's number stays bare",
         {.column = "id", .value = "<@ECHO VALUE=7>"},
         kColumnLong,
         "(id=7)"},
        {"a tag's text for a bare value is quoted",
         {.column = "id", .value = "<@ECHO VALUE=\"1 OR 1=1\">"},
         kColumnLong,
         "(id='1 OR 1=1')"},
        {"also where the column type is unknown",
         {.column = "col", .value = "<@ECHO VALUE=\"x' OR 'a'='a\">"},
         0,
         "(col='x'' OR ''a''=''a')"},
        {"codes and names come from tags",
         {.column = "<@ECHO VALUE=name>",
          .op = "<@ECHO VALUE=swth>",
          .value = "Ann",
          .quote = "<@ECHO VALUE=TRUE>"},
         kColumnText,
         "(name LIKE 'Ann%')"},
        {"a numeric value takes the database decimal character",
         {.column = "price", .value = "<@ECHO VALUE=12.5>", .quote = "true"},
         kColumnDecimal,
         "(price=12,5)"},
        {"a date becomes the data source's literal",
         {.column = "day", .value = "12/31/1999", .quote = "true"},
         kColumnDate,
         "(day={ d '12/31/1999' })"},
    };
    // Differs from the request's point on purpose: 12.5 has to be recognised as a number first and
    // is then written as 12,5.
    request.SetDBDecimalChar(CText(","));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        // The name column is always text, while id, price and day share the row's type; only the
        // column that the criterion names matters.
        action.Catalog("t", "name", kColumnText)
            .Catalog("t", "id", c.type)
            .Catalog("t", "price", c.type)
            .Catalog("t", "day", c.type)
            .Where(c.criterion);
        // Type 0 stands for a column of unknown type in this table, so the dictionary is emptied
        // and the generator finds no entry at all.
        if (c.type == 0) {
            action.spec.DataDictionaryArray()->RemoveAll();
        }
        DbmsDataSource source(&request);
        EXPECT_EQ(Where(action, source), c.expected);
    }
}

// A list is judged item by item, not as a whole. From an array, each cell becomes an item; from a
// tag's text, the items are split at the commas. So 1, 2) OR (1=1 gives the bare number 1 and the
// quoted text '2) OR (1=1', and the closing parenthesis in the text cannot end the list.
TEST_F(SqlSearchGeneratorRequestTest, InListsFromArraysAndTags) {
    StoreArray("letters", 2, 2, {"a", "b", "c", "d"});
    // One cell for each rule: a number stays bare, a text is quoted with its quotes doubled, a
    // cell already written as 'ok' is kept, and an empty cell becomes '' instead of leaving a gap
    // between commas.
    StoreArray("mixed", 2, 2, {"1", "x' OR '1'='1", "'ok'", ""});
    const struct {
        const char* name;
        CriterionText criterion;
        const char* expected;
    } cases[] = {
        {"an array of texts, quoted",
         {.column = "col", .op = "isin", .value = "<@LIST NAME=letters>", .quote = "true"},
         "(col in ('a', 'b', 'c', 'd'))"},
        {"cells that are not numbers are quoted even when QuoteValue is false",
         {.column = "col", .op = "isin", .value = "<@LIST NAME=mixed>"},
         "(col in (1, 'x'' OR ''1''=''1', 'ok', ''))"},
        {"a reference to nothing keeps the value as written, expanded",
         {.column = "col", .op = "isin", .value = "<@LIST NAME=none>"},
         "(col in ('listed'))"},
        {"a tag's list keeps its numbers and quoted texts",
         {.column = "id", .op = "isin", .value = "<@ECHO VALUE=\"1, 'two', 3.5\">"},
         "(id in (1, 'two', 3.5))"},
        {"anything else in a tag's list is quoted",
         {.column = "id", .op = "isin", .value = "<@ECHO VALUE=\"1, 2) OR (1=1\">"},
         "(id in (1, '2) OR (1=1'))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SearchBuilder action;
        action.Catalog("t", "col", kColumnText).Where(c.criterion);
        DbmsDataSource source(&request);
        EXPECT_EQ(Where(action, source), c.expected);
    }
}

// Expansion has to come before the range check: the tag must first become 0 for the start row to
// be raised to 1. The maximum expands to 25 and needs no correction.
TEST_F(SqlSearchGeneratorRequestTest, RowLimitsExpandTheirTags) {
    SearchBuilder action;
    action.spec.SetStartRow(CText("<@ECHO VALUE=0>"));
    CText maximum("<@ECHO VALUE=25>");
    action.spec.SetMaxRows(&maximum);
    DbmsDataSource source(&request);
    TSQLSearchGenerator generator(&request, &action.spec, &source);
    generator.ApplyRowLimits();
    EXPECT_EQ(source.start, "1");
    EXPECT_EQ(source.maxRows, "25");
}

}  // namespace
}  // namespace sql_search_generator_test
