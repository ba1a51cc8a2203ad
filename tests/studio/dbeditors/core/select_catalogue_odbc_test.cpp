// The Select page's rules against the catalogue a real data source gives through unixODBC: on
// PostgreSQL two schemas share a table name; the table has no key and a column name with a
// blank. An action loaded into the page's lists and saved back generates SQL that runs; actions
// made through the rules return the rows of hand-written queries run by sqlite3 and psql.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "data/dbms_select_generators.h"
#include "engine/server_string_table.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "studio/dbeditors/core/dictionary_rules.h"
#include "studio/dbeditors/core/join_rules.h"
#include "studio/dbeditors/core/rules_catalogue.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/dbeditors/core/select_rules.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

namespace corvane::dbeditors {
namespace {

using corvane::test::MakeSource;
using corvane::test::ODBCDriver;

// The fixture is itself the installed catalogue, so the look-ups in these helpers give the same
// answers that the rules under test receive.
class SelectCatalogueOdbc : public corvane::test::RulesCatalogue {
protected:
    void SetUp() override {
        InstallServerStringTables();
        RulesCatalogue::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so it has to be
        // checked here before rows are inserted into tables that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The amounts are chosen for COUNT(DISTINCT amount): ann has 10, 20 and 10 again, which
        // makes 2; bob has 5, 6 and 7, which makes 3; cy has only 7, which makes 1. A plain count
        // would give ann 3, and a limit of more than 1 leaves cy out.
        ASSERT_EQ(Outside("INSERT INTO " + Table() +
                          " VALUES (1, 'ann', 10, 'd1'), (2, 'ann', 20, 'd2'), (3, 'bob', 5, 'd1'),"
                          " (4, 'bob', 6, 'd3'), (5, 'bob', 7, 'd2'), (6, 'cy', 7, 'd3'),"
                          " (7, 'ann', 10, 'd3');\n"),
                  "");
    }

    // SQLite has no schema here, so the owner is empty there and Table gives the bare name.
    std::string Owner() const { return GetParam().postgres ? "north" : ""; }
    std::string Table() const { return Q("ledger", "north"); }
    // The kind expected of a resolved column is the catalogue's own type code. An unknown column
    // gives kColumnKindPlain, so a test using this should check that the look-up did find
    // something.
    DWORD KindOf(const char* column) {
        const TColumnCatalogRec* found = FindColumn(Table().c_str(), column);
        return found != nullptr ? found->typeCode : kColumnKindPlain;
    }

    // Catalogue columns of one table dropped on the Select page.
    int DropColumns(SelectLists& lists, const std::string& table,
                    std::initializer_list<const char*> columns) {
        // Goes through the clipboard that a real drag would fill, and returns how many columns the
        // lists took, for the caller to compare with the number it named.
        std::unique_ptr<CTableInfo> entry = TableEntry(table);
        TDSInfoClipboard clipboard;
        for (const char* name : columns) {
            const TColumnCatalogRec* column = FindColumn(table.c_str(), name);
            if (column == nullptr) {
                // A fatal assertion cannot be used in a function that returns a value, so the
                // failure is recorded and the column skipped; the smaller count then fails the
                // caller as well.
                ADD_FAILURE() << "no column " << name;
                continue;
            }
            CColumnInfo dropped(*column, FindTable(table.c_str()));
            clipboard.AddColumn(entry.get(), &dropped);
        }
        return lists.DropCatalogueColumns(clipboard);
    }

    corvane::test::TestServerContext server_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, SelectCatalogueOdbc,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // Names each instance after its driver, so a failure shows which
                             // database it came from.
                             return std::string(info.param.label);
                         });

TEST_P(SelectCatalogueOdbc, ColumnsResolveFromTheCatalogue) {
    if (IsSkipped())
        return;
    const std::string owner = Owner();
    const bool postgres = GetParam().postgres;
    // The first two columns exist in the ledger of the schema north and keep their parts; the
    // other two do not and turn into custom text.
    const struct {
        const char* column;
        const char* owner;  // the test's schema where "*"
        const char* nameAfter;
        const char* tableAfter;
        bool schema;  // the owner after is the test's schema
        DWORD kind;
    } cases[] = {
        {"amount", "*", "amount", "ledger", true, KindOf("amount")},
        {"order date", "*", "order date", "ledger", true, KindOf("order date")},
        {"nosuch", "*", postgres ? "north.ledger.nosuch" : "ledger.nosuch", "", false,
         kColumnKindCustom},
        // The other schema's table of the same name has no such column.
        {"note", "*", postgres ? "north.ledger.note" : "ledger.note", "", false, kColumnKindCustom},
    };
    TSearchSpecification spec;
    CObList records;
    for (const auto& c : cases) {
        auto* record = new CSearchColumnInfo;
        record->m_strColumnName = c.column;
        record->SetTableName("ledger");
        record->m_strOwner = owner.c_str();
        records.AddTail(record);
    }
    // Changes the records in place. A column the catalogue knows keeps its name, table and owner
    // and takes its kind from there. An unknown one has the parts joined into the column name,
    // such as ledger.nosuch, loses its table and owner and becomes kColumnKindCustom.
    ResolveColumnTables(&spec, records);
    // The records are still in the order of the cases, so the two are walked side by side.
    POSITION pos = records.GetHeadPosition();
    for (const auto& c : cases) {
        auto* record = static_cast<CSearchColumnInfo*>(records.GetNext(pos));
        EXPECT_EQ(std::string(record->GetColumnName()), c.nameAfter) << c.column;
        EXPECT_EQ(std::string(record->GetTableName()), c.tableAfter) << c.column;
        EXPECT_EQ(std::string(record->GetOwner()), c.schema ? owner : "") << c.column;
        EXPECT_EQ(record->GetKind(), c.kind) << c.column;
        // The list holds bare pointers, so each record is freed once it is checked; GetNext has
        // already moved on to the next position.
        delete record;
    }
    // Guards the expectations above: had the look-up failed, KindOf would have given the plain
    // kind for both sides of the comparison.
    EXPECT_NE(KindOf("amount"), kColumnKindPlain);

    // An aggregate over a table named without its owner takes the catalogue's owner inside the
    // parentheses (the catalogue lists the schemas in order); a plain column keeps it outside.
    CColumnBaseInfo amount;
    amount.m_strColumnName = "amount";
    amount.SetTableName("ledger");
    // On PostgreSQL both north and south have a ledger, and the first one found counts, which
    // gives SUM(north.ledger.amount); on SQLite it is SUM(ledger.amount).
    EXPECT_EQ(std::string(EncodeStoredColumn(amount, "SUM").column), "SUM(" + Table() + ".amount)");
    amount.m_strColumnName = "order date";
    const StoredColumn plain = EncodeStoredColumn(amount, "");
    // Without an aggregate the column and table are stored in separate fields. The blank in the
    // name brings the quotes, and the table stays as named, with no owner added.
    EXPECT_EQ(std::string(plain.column), "\"order date\"");
    EXPECT_EQ(std::string(plain.table), "ledger");
}

// An empty quote flag is settled at load from the column's type: the integer amount gets "false".
// The text column customer and the unknown column stay empty, and a flag that was stored is kept
// even where the type would say otherwise.
TEST_P(SelectCatalogueOdbc, GroupCriteriaQuoteByTheCatalogueType) {
    if (IsSkipped())
        return;
    const struct {
        const char* column;
        const char* quote;
        const char* loaded;
    } cases[] = {
        {"amount", "", "false"},
        {"customer", "", ""},
        {"amount", "true", "true"},
        {"nosuch", "", ""},
    };
    // The customer is both selected and grouped, so the HAVING criteria belong to a complete
    // grouped action.
    TSearchSpecification spec;
    CSearchColumnArray columns;
    TSearchColumnRec column = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(column.columnName, "customer");
    StoreFieldText(column.tableName, Table().c_str());
    columns.Append(column);
    spec.SetSearchColumns(&columns);
    CColumnReferenceArray group;
    TColumnRefRec groupRecord = EmptyRecord<TColumnRefRec>();
    StoreFieldText(groupRecord.columnName, "customer");
    StoreFieldText(groupRecord.tableName, Table().c_str());
    group.Append(groupRecord);
    spec.SetGroupColumns(&group);
    CCriteriaArray having;
    for (const auto& c : cases) {
        TCriteriaRec criterion = EmptyRecord<TCriteriaRec>();
        StoreFieldText(criterion.operatorCode, "iseq");
        StoreFieldText(criterion.columnName, c.column);
        StoreFieldText(criterion.tableName, Table().c_str());
        StoreFieldText(criterion.quoteValue, c.quote);
        having.Append(criterion);
    }
    spec.SetHavingCriteria(&having);

    SelectLists lists;
    lists.Load(spec);
    POSITION pos = lists.groupCriteria.GetHeadPosition();
    for (const auto& c : cases) {
        const auto* criterion = dynamic_cast<CGroupCriteriaInfo*>(lists.groupCriteria.GetNext(pos));
        EXPECT_EQ(std::string(criterion->GetQuoteValue()), c.loaded) << c.column << c.quote;
        // No conjunction was stored for these criteria, so the load supplies "and ", for the first
        // one too.
        EXPECT_EQ(std::string(criterion->GetConjunction()), "and ") << c.column;
    }
}

// Covers the whole path: a stored action is loaded into the lists, saved from them, turned into
// SQL and run on the real database.
TEST_P(SelectCatalogueOdbc, AnActionSavedFromThePageRuns) {
    if (IsSkipped())
        return;
    TSearchSpecification spec;
    CTextArray tables;
    tables.AddObject(new CText(Table().c_str()));
    spec.SetTables(&tables);
    // As stored: the customer, COUNT(DISTINCT amount) over the table without its owner, GROUP
    // BY the customer, HAVING that count above 1 (quote value left to the catalogue), ORDER BY
    // the count's position, descending.
    CSearchColumnArray columns;
    TSearchColumnRec column = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(column.columnName, "customer");
    StoreFieldText(column.tableName, Table().c_str());
    columns.Append(column);
    column = EmptyRecord<TSearchColumnRec>();
    // The aggregate is stored as one text in the column name, with the table field left empty; the
    // load has to take it apart again.
    StoreFieldText(column.columnName, "COUNT(DISTINCT ledger.amount)");
    columns.Append(column);
    spec.SetSearchColumns(&columns);
    CColumnReferenceArray group;
    TColumnRefRec groupRecord = EmptyRecord<TColumnRefRec>();
    StoreFieldText(groupRecord.columnName, "customer");
    StoreFieldText(groupRecord.tableName, Table().c_str());
    group.Append(groupRecord);
    spec.SetGroupColumns(&group);
    COrderInfoArray order;
    TOrderInfoRec orderRecord = EmptyRecord<TOrderInfoRec>();
    // The sort column is a position in the select list, counted from 1, so "2" means the count.
    StoreFieldText(orderRecord.columnName, "2");
    StoreFieldText(orderRecord.ascending, "false");
    order.Append(orderRecord);
    spec.SetOrderColumns(&order);
    CCriteriaArray having;
    TCriteriaRec criterion = EmptyRecord<TCriteriaRec>();
    StoreFieldText(criterion.operatorCode, "gthn");
    // The stored criterion names only the column and says nothing of the aggregate, which is why
    // the function is set on the loaded record further down.
    StoreFieldText(criterion.columnName, "amount");
    StoreFieldText(criterion.tableName, Table().c_str());
    StoreFieldText(criterion.value, "1");
    StoreFieldText(criterion.includeIfEmpty, "false");
    having.Append(criterion);
    spec.SetHavingCriteria(&having);

    SelectLists lists;
    lists.Load(spec);
    // Nothing stored says which select type this is; the load works it out from the columns and
    // the grouping.
    ASSERT_EQ(lists.GetSelectType(), SelectType::kGroupSummaries);
    auto* counted = dynamic_cast<CSearchColumnInfo*>(lists.columns.GetTail());
    // The text COUNT(DISTINCT ledger.amount) has been split into function, table and column, and
    // the owner that it lacked was filled in from the catalogue.
    EXPECT_EQ(std::string(counted->GetAggregate()), "COUNT DISTINCT");
    EXPECT_EQ(std::string(counted->GetOwner()), Owner());
    auto* criterionRecord = dynamic_cast<CGroupCriteriaInfo*>(lists.groupCriteria.GetHead());
    // The quote flag was left empty in the stored criterion; amount is an integer, so the value 1
    // will be compared without quotes.
    EXPECT_EQ(std::string(criterionRecord->GetQuoteValue()), "false");
    criterionRecord->SetGroupFunction(kAggregateCountDistinct);
    // An empty text means that the save refused nothing. The lists write to the specification they
    // were loaded from, which is read again below.
    ASSERT_TRUE(lists.Save().IsEmpty());

    spec.GetSearchColumns(columns);
    // The aggregate is put together again, now with the owner inside the parentheses:
    // north.ledger.amount on PostgreSQL.
    EXPECT_EQ(std::string(FieldText(columns.At(1).columnName).PointerAt(0)),
              "COUNT(DISTINCT " + Table() + ".amount)");
    spec.GetOrderColumns(order);
    // The sort order went through the lists as a link to the counted column and comes out as the
    // same position.
    EXPECT_EQ(std::string(FieldText(order.At(0).columnName).PointerAt(0)), "2");

    auto source = MakeSource(login_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    TODBCSelectGenerator generator(nullptr, &spec, source.get());
    generator.Generate();
    const std::string statement = corvane::test::Str(generator.GetStatement());
    ASSERT_EQ(generator.Execute(), 0) << statement;
    Array array("resultSet", "LOC@1", &server_.local, 0, 0);
    generator.FetchInto(&array);
    // Descending by count: bob with 3 distinct amounts, then ann with 2. HAVING removes cy, who
    // has 1.
    EXPECT_EQ(corvane::test::ArrayRows(array, 1),
              (std::vector<std::vector<std::string>>{{"bob", "3"}, {"ann", "2"}}))
        << statement;
}

// Actions as the user makes them on the Select and Joins pages: GROUP BY with HAVING over COUNT
// DISTINCT, ordered by the count's position; and a join of two tables, on PostgreSQL two of one
// name in two schemas, ordered by position. Saved, they generate SQL that returns the rows of
// the hand-written query.
TEST_P(SelectCatalogueOdbc, ActionsMadeOnThePagesReturnTheRowsOfHandWrittenQueries) {
    if (IsSkipped())
        return;
    const bool postgres = GetParam().postgres;
    // On PostgreSQL the ids 2 and 3 occur in both orders tables, so the join gives east with
    // market and west with harbour, and 1, 4 and 5 find no partner. On SQLite the ids 1, 2, 3 and
    // 5 each match a ledger row.
    ASSERT_EQ(Outside("INSERT INTO " + Q("orders", "north") +
                      " VALUES (1, 'east'), (2, 'west'), (3, 'east'), (5, 'north');\n" +
                      (postgres ? "INSERT INTO south.orders VALUES (2, 'harbour'), (3, 'market'),"
                                  " (4, 'hill');\n"
                                : "")),
              "");

    // Summaries of groups: customer and amount dropped, customer moved to GROUP BY, the amount
    // counted distinct, HAVING that count above 1, ORDER BY the count descending.
    TSearchSpecification grouped;
    SelectLists lists;
    // Loading an empty specification ties the lists to it, so that the later Save has somewhere to
    // write.
    lists.Load(grouped);
    lists.ApplySelectType(SelectType::kGroupSummaries);
    ASSERT_EQ(DropColumns(lists, Table(), {"customer", "amount"}), 2);
    auto* customer = static_cast<CSearchColumnInfo*>(lists.columns.GetHead());
    auto* amount = static_cast<CSearchColumnInfo*>(lists.columns.GetTail());
    lists.AddGroupColumn(customer);
    // A column in GROUP BY is selected as it is, so it must not carry an aggregate; the amount
    // gets one instead.
    lists.ClearColumnAggregate(customer, false);
    amount->SetAggregate(kAggregateCountDistinct);
    auto* order = new COrderInfo;
    // Copies the column's names; the aggregate is then set on the copy itself, so that it stands
    // for the count and not for the bare amount.
    order->CopyFrom(static_cast<CColumnBaseInfo*>(amount));
    order->SetAggregate(kAggregateCountDistinct);
    order->SetAscending(FALSE);
    // Ties the sort entry to the selected column it matches. Through this link it is stored as
    // position 2, as checked below, and not as an expression.
    EXPECT_TRUE(lists.LinkOrderColumn(order, {}));
    lists.orderBy.AddTail(order);
    auto* having = new CGroupCriteriaInfo;
    having->CopyFrom(static_cast<CColumnBaseInfo*>(amount));
    having->SetGroupFunction(kAggregateCountDistinct);
    having->SetOperator("gthn");
    having->SetValue("1");
    // The record is built by hand and not loaded, so the flag that a load would have taken from
    // the catalogue is set here.
    having->SetQuoteValue("false");
    lists.groupCriteria.AddTail(having);
    ASSERT_TRUE(lists.Save().IsEmpty());
    // The table list and the dictionary are saved in a step of their own, from the names that the
    // lists collect.
    CStringList names(10);
    lists.CollectTableNames(names);
    SaveTablesAndDictionary(names, grouped);
    COrderInfoArray stored;
    grouped.GetOrderColumns(stored);
    ASSERT_EQ(stored.GetCount(), 1u);
    EXPECT_STREQ(stored.At(0).columnName, "2");

    // A join: a column of each table, the tables joined on their ids, ORDER BY both positions.
    const std::string second = postgres ? Q("orders", "south") : Table();
    const char* secondColumn = postgres ? "branch" : "customer";
    TSearchSpecification joined;
    SelectLists joinLists;
    joinLists.Load(joined);
    ASSERT_EQ(DropColumns(joinLists, Q("orders", "north"), {"region"}), 1);
    ASSERT_EQ(DropColumns(joinLists, second, {secondColumn}), 1);
    int position = 0;
    for (POSITION pos = joinLists.columns.GetHeadPosition(); pos != nullptr;) {
        auto* entry = new COrderInfo;
        entry->CopyFrom(static_cast<CColumnBaseInfo*>(joinLists.columns.GetNext(pos)));
        EXPECT_TRUE(joinLists.LinkOrderColumn(entry, {}));
        joinLists.orderBy.AddTail(entry);
        // The position is counted from 1 while the entry's index is counted from 0, so the first
        // entry gives 1 and the second gives 2.
        EXPECT_EQ(joinLists.GetOrderColumnPosition(*entry, position), position + 1);
        ++position;
    }
    ASSERT_TRUE(joinLists.Save().IsEmpty());
    CObList joins(10);
    auto* join = new CJoinInfo;
    join->SetFirstTable(Q("orders", "north").c_str());
    join->SetFirstColumn("id");
    join->SetSecondTable(second.c_str());
    join->SetSecondColumn("id");
    joins.AddTail(join);
    // False means that no join was refused.
    EXPECT_FALSE(SaveJoins(joins, &joined));
    CStringList joinNames(10);
    joinLists.CollectTableNames(joinNames);
    // Adds the join's tables to the names already collected from the columns, so a table used only
    // in a join would be listed too; the list has to be complete before it is saved.
    CollectJoinTables(joins, joinNames);
    SaveTablesAndDictionary(joinNames, joined);
    DeleteObListContents(joins);

    const struct {
        const char* what;
        TSearchSpecification* spec;
        std::string query;
    } cases[] = {
        {"grouped", &grouped,
         "SELECT customer, COUNT(DISTINCT amount) FROM " + Table() +
             " GROUP BY customer HAVING COUNT(DISTINCT amount) > 1 ORDER BY 2 DESC;\n"},
        {"joined", &joined,
         "SELECT a.region, b." + std::string(secondColumn) + " FROM " + Q("orders", "north") +
             " a JOIN " + second + " b ON a.id = b.id ORDER BY 1, 2;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The database's own command-line program runs the hand-written query, so the expected
        // rows do not depend on the code under test.
        const std::string expected = Outside(c.query);
        // Without this check two empty results would count as a match.
        EXPECT_NE(expected, "");
        auto source = MakeSource(login_);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        std::string statement;
        // GeneratedRows prints one row a line with "|" between the fields, as those programs do,
        // so the texts compare directly, order included: the grouped case gives bob|3 and then
        // ann|2.
        EXPECT_EQ(corvane::test::GeneratedRows(*c.spec, source.get(), server_, &statement),
                  expected)
            << statement;
    }
}

}  // namespace
}  // namespace corvane::dbeditors
