/*
 * Checks how a search action behaves in memory: its defaults and summary, who holds the table
 * names, cloning, equality, column lookup and the choice of query generator. Most lists are
 * changed by copying them out with a getter, editing the copy and setting it again, while the
 * dictionary, criteria and join arrays can also be edited in place. Table names differ, because
 * setting them empties the caller's array. Generators are observed through a data access object
 * that only has to exist while the action asks for one.
 */
#include "model/search_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/model/database_action_support.h"

namespace search_action_test {
namespace {

using namespace dbtest;
using modeltest::Str;
using modeltest::T;

TEST(SearchAction, NewActionAndSummary) {
    TSearchSpecification search;
    EXPECT_EQ(search.GetKind(), kKindSearch);
    CText text;
    search.GetResultSetName(text);
    EXPECT_EQ(Str(text), "ResultSet");
    CText prefix("x");
    CText suffix("y");
    // Both texts start filled, so an empty suffix shows that the call cleared it.
    search.GetTraceLabel(prefix, suffix);
    EXPECT_TRUE(suffix.IsEmpty());

    CText summary;
    search.GetSummary(summary);
    // The summary reports the first thing that is lacking: the data source before the tables, and
    // the table list once both are there. The text is cleared between calls so that each result
    // stands alone.
    EXPECT_EQ(Str(summary), "No DataSource!!!");
    search.SetDataSourceKind(kSourceODBC);
    search.SetDataSourceName(T("sales"));
    summary.Clear();
    search.GetSummary(summary);
    EXPECT_EQ(Str(summary), "No Tables selected!");

    // Quotes are dropped wherever they stand, also inside a name, and the names are joined with ";
    // ".
    SetTableNames(search, {"\"orders\"", "cust\"omers"});
    summary.Clear();
    search.GetSummary(summary);
    EXPECT_EQ(Str(summary), "orders; customers");
}

TEST(SearchAction, TablesAreTakenOverAndCopiedOut) {
    TSearchSpecification search;
    CTextArray in;
    in.AddObject(new CText("a"));
    in.AddObject(new CText("b"));
    search.SetTables(&in);
    // The action owns the texts now; the caller's array is left empty.
    EXPECT_EQ(in.GetCount(), 0u);
    search.SetTables(nullptr);

    CTextArray out;
    // GetTables replaces what the array holds. The count below must be 2, not 3.
    out.AddObject(new CText("stale"));
    search.GetTables(out);
    ASSERT_EQ(out.GetCount(), 2u);
    EXPECT_EQ(Str(*out.GetTextAt(0)), "a");
    EXPECT_EQ(Str(*out.GetTextAt(1)), "b");
    // The texts copied out are the caller's to delete; the action keeps its own.
    out.DeleteAll();

    // Null setters change nothing.
    CCriteriaArray criteria;
    criteria.Append(Criterion("and ", "t", "c", "iseq", "1"));
    search.SetCriteria(&criteria);
    search.SetCriteria(nullptr);
    search.SetMaxRows(nullptr);
    CCriteriaArray back;
    search.GetCriteria(back);
    EXPECT_EQ(back.GetCount(), 1u);
}

TEST(SearchAction, RecordFieldsHoldAtMost127Characters) {
    char field[kRecordFieldSize];
    const std::string fits(127, 'x');
    const std::string tooLong(128, 'y');
    // A field takes 127 characters and the terminating zero. The next checks need this text in
    // place, so a failure here ends the test.
    ASSERT_TRUE(StoreFieldText(field, fits.c_str()));
    // A text that does not fit is refused where it is entered, not cut.
    EXPECT_FALSE(StoreFieldText(field, tooLong.c_str()));
    // A refused store must leave the earlier text whole, not blank or partly overwritten.
    EXPECT_EQ(Str(FieldText(field)), fits);
    // Readers of files keep the first 127 characters.
    CutFieldText(field, CText(tooLong.c_str()));
    EXPECT_EQ(Str(FieldText(field)), std::string(127, 'y'));
}

TEST(SearchAction, CloneComparesEqualAndKeepsTargetTables) {
    TSearchSpecification search;
    FillSearch(search);
    // A null target makes Clone create the action, and the caller has to delete it.
    std::unique_ptr<TQuerySpecification> copy(search.Clone(nullptr));
    ASSERT_NE(dynamic_cast<TSearchSpecification*>(copy.get()), nullptr);
    // Equality is asked from both sides, because each action could treat the other differently.
    EXPECT_TRUE(copy->IsEqual(&search));
    EXPECT_TRUE(search.IsEqual(copy.get()));

    TSearchSpecification target;
    SetTableNames(target, {"first"});
    search.Clone(&target);
    CTextArray tables;
    target.GetTables(tables);
    // Cloning into an existing action adds to its tables instead of replacing them: one of its own
    // plus two from the source, in that order.
    ASSERT_EQ(tables.GetCount(), 3u);
    EXPECT_EQ(Str(*tables.GetTextAt(0)), "first");
    EXPECT_EQ(Str(*tables.GetTextAt(1)), "orders");
    tables.DeleteAll();
}

TEST(SearchAction, IsEqualComparesWhatTheActionMeans) {
    struct Case {
        const char* what;
        // Each change is applied to a fresh clone of the same original, and the flag tells whether
        // IsEqual may still call the two equal.
        std::function<void(TSearchSpecification&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"blank dictionary records",
         [](TSearchSpecification& s) {
             // A blank record in front moves all real ones up by one. Comparing by position would
             // fail, so blanks have to be skipped on both sides.
             s.DataDictionaryArray()->InsertAt(0, nullptr);
             s.DataDictionaryArray()->Append(EmptyRecord<TColumnInfoRec>());
         },
         true},
        {"dictionary records beyond the shorter side",
         [](TSearchSpecification& s) { s.DataDictionaryArray()->Append(Column("x", "y")); }, true},
        {"dictionary column type",
         [](TSearchSpecification& s) { s.DataDictionaryArray()->At(0).columnType = 99; }, false},
        {"operator of a conjunction-only criterion",
         [](TSearchSpecification& s) { Store(s.CriteriaArray()->At(1).operatorCode, "isnt"); },
         true},
        {"operator of a criterion",
         [](TSearchSpecification& s) { Store(s.CriteriaArray()->At(0).operatorCode, "isnt"); },
         false},
        {"null value of a criterion",
         [](TSearchSpecification& s) { Store(s.CriteriaArray()->At(0).nullValue, "none"); }, false},
        {"join text and self-join flag",
         [](TSearchSpecification& s) {
             // Neither field counts for equality. A test that must know whether they survived has
             // to look at them directly.
             Store(s.JoinCriteriaArray()->At(0).extraText, "note");
             s.JoinCriteriaArray()->At(0).selfJoin = 1;
         },
         true},
        {"join type",
         [](TSearchSpecification& s) { s.JoinCriteriaArray()->At(0).joinType = kJoinEqual; },
         false},
        {"table name case",
         [](TSearchSpecification& s) {
             // Table names are compared with their case, unlike the catalogue lookup, which
             // ignores it.
             SetTableNames(s, {"ORDERS", "\"customers\""});
         },
         false},
        {"result set name", [](TSearchSpecification& s) { s.SetResultSetName(T("Rows")); }, false},
        {"start row", [](TSearchSpecification& s) { s.SetStartRow(T("12")); }, false},
        {"total rows", [](TSearchSpecification& s) { s.SetTotalRows(0); }, false},
        {"name only", [](TSearchSpecification& s) { s.SetName(T("Other")); }, true},
        {"column alias",
         [](TSearchSpecification& s) {
             // The selection is edited on a copy, and the action changes only when the copy is
             // set.
             CSearchColumnArray columns;
             s.GetSearchColumns(columns);
             Store(columns.At(1).columnAlias, "st");
             s.SetSearchColumns(&columns);
         },
         false},
        {"ascending",
         [](TSearchSpecification& s) {
             COrderInfoArray order;
             s.GetOrderColumns(order);
             Store(order.At(0).ascending, "false");
             s.SetOrderColumns(&order);
         },
         false},
    };
    TSearchSpecification original;
    FillSearch(original);
    for (const Case& c : cases) {
        std::unique_ptr<TQuerySpecification> copy(original.Clone(nullptr));
        // The cast relies on Clone returning the same class.
        c.change(static_cast<TSearchSpecification&>(*copy));
        EXPECT_EQ(copy->IsEqual(&original), c.equal) << c.what;
    }
}

TEST(SearchAction, FindColumnInTheCatalogue) {
    TSearchSpecification search;
    FillSearch(search);
    const CColumnInfoArray& dictionary = *search.DataDictionaryArray();
    struct Case {
        const char* table;
        const char* column;
        bool found;
        int32_t columnType;
    };
    // Case is ignored and an empty table name matches any table, so "name" is found without one.
    // With a table given, both must match: total exists, but not under customers.
    const Case cases[] = {
        {"ORDERS", "TOTAL", true, -3},
        {"", "name", true, 12},
        {"customers", "total", false, 0},
        {"orders", "missing", false, 0},
    };
    for (const Case& c : cases) {
        TColumnInfoRec found = EmptyRecord<TColumnInfoRec>();
        // The preset 0 shows that a failed search leaves the caller's record alone.
        found.columnType = 0;
        EXPECT_EQ(dictionary.FindColumn(T(c.table), T(c.column), found), c.found) << c.column;
        EXPECT_EQ(found.columnType, c.columnType) << c.column;
    }
}

TEST(SearchAction, FindResultColumn) {
    TSearchSpecification search;
    CSearchColumnArray columns;
    // The first entry carries an owner, mixed case and quotes, and still has to match plain orders
    // and id. Positions count from 1 in the order added here, which leaves 0 free to mean not
    // found.
    columns.Append(Selected("dbo.Orders", "\"ID\""));
    columns.Append(Selected("customers", "id"));
    columns.Append(Selected("", "count(*)"));
    columns.Append(Selected("<@VAR t>", "total"));
    search.SetSearchColumns(&columns);
    modeltest::TestRequest request;
    // The tag is registered in lower case and written as <@VAR t> in the selection, and both must
    // lead to "invoices".
    request.tags["<@var t>"] = "invoices";

    struct Case {
        const char* owner;
        const char* table;
        const char* column;
        const char* fullName;
        uint32_t position;
    };
    // An owner left out matches any, "dbo" matches the stored one and "sys" rules the entry out.
    // With no column named at all the answer is 0.
    const Case cases[] = {
        {nullptr, "orders", "id", nullptr, 1},
        {"dbo", "orders", "id", nullptr, 1},
        {"sys", "orders", "id", nullptr, 0},
        {nullptr, "customers", "id", nullptr, 2},
        // Selected twice under different tables: ambiguous, and no qualified name matches.
        {nullptr, nullptr, "id", nullptr, 0},
        {nullptr, nullptr, "count(*)", "count(*)", 3},
        // The second pass expands the tags of the selected names.
        {nullptr, "INVOICES", "TOTAL", nullptr, 4},
        {nullptr, nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search.FindResultColumn(c.owner, c.table, c.column, c.fullName, &request),
                  c.position)
            << (c.table ? c.table : "-") << "." << (c.column ? c.column : "-");
    }
}

TEST(SearchAction, GeneratorFollowsTheDataSourceKind) {
    // The object is not handed to the action. CreateQueryGenerator finds it because it is alive,
    // so it must be declared before the first call and outlast the last one.
    RecordingDataAccess access;
    struct Case {
        uint32_t kind;
        TGeneratorKind generator;
    };
    // Several kinds share a generator: two lead to SelectODBC, and the last two have none of their
    // own and get SelectSQL.
    const Case cases[] = {
        {kSourceJDBC, TGeneratorKind::SelectJDBC},
        {kSourceOracle, TGeneratorKind::SelectOCI},
        {kSourceODBC, TGeneratorKind::SelectODBC},
        {kSourceBrantwoodSQL, TGeneratorKind::SelectODBC},
        {kSourceDAM, TGeneratorKind::SelectSQL},
        {kSourceFileMaker, TGeneratorKind::SelectSQL},
    };
    modeltest::TestRequest request;
    modeltest::TestDataSource source;
    for (const Case& c : cases) {
        TSearchSpecification search;
        search.SetDataSourceKind(c.kind);
        EXPECT_NE(search.CreateQueryGenerator(&request, &source), nullptr);
        // Calling back() on an empty vector is undefined, so the test stops here if no request was
        // recorded.
        ASSERT_FALSE(access.generators.empty());
        EXPECT_EQ(access.generators.back().kind, c.generator) << KindToString(c.kind);
        EXPECT_EQ(access.generators.back().dataSource, &source);
        // The generator must be given this very action and data source, not copies.
        EXPECT_EQ(access.generators.back().specification, &search);
    }
    // The default kind resolves through the owning file.
    modeltest::TestActionFile file;
    // The action's own kind is left unset, so the owning file's kind decides and Oracle gives
    // SelectOCI.
    file.kind = kSourceOracle;
    TSearchSpecification search;
    search.SetOwnerFile(&file);
    search.CreateQueryGenerator(&request, &source);
    EXPECT_EQ(access.generators.back().kind, TGeneratorKind::SelectOCI);
}

TEST(SearchAction, NoGeneratorWithoutDataAccess) {
    TSearchSpecification search;
    // No data access object lives in this test, so there is nobody to build a generator. The call
    // must return null instead of failing.
    EXPECT_EQ(search.CreateQueryGenerator(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace search_action_test
