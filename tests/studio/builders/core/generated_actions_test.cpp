// The parts built from the page models, put into Search, Update and Delete actions, run on
// SQLite and PostgreSQL with the arguments a browser sends from the generated pages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "builder_test_support.h"
#include "built_files.h"
#include "data/dbms_select_generators.h"
#include "data/dml_generators.h"
#include "engine/server_string_table.h"
#include "engine/vocabulary.h"
#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/builders/core/page_models.h"
#include "studio/builders/core/search_group.h"
#include "studio/user_message_checks.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

using corvane::builders::MakeCode;
using corvane::test::BuilderCatalogue;
using corvane::test::FindBuilt;
using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::LoadXml;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;
using corvane::test::PlainHost;
using corvane::test::ReadBytes;
using corvane::test::SaveXml;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

using Rows = std::vector<std::vector<std::string>>;

// Each test runs once per driver on freshly made tables, with a catalogue read back from that
// database, so the columns Add puts on a page carry the real types, owners and keys. Select runs a
// search action through the generator under test, while People reads the table through Outside,
// which goes round the generators and so shows what was really stored.
class BuilderActionsTest : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ServerVocabulary();  // the meta tags the criteria hold
        PrepareDriver();
        // PrepareDriver can mark the test as skipped, but a skip raised in a called function
        // leaves that function alone. Without this check SetUp would go on and run SQL with no
        // database prepared.
        if (IsSkipped())
            return;
        // BuilderSchemasTest makes the schema other and drops it in its last line. A run that
        // stopped before that line leaves it behind, and the next "create schema other" would
        // fail.
        if (GetParam().postgres)
            Outside("drop schema if exists other cascade;\n");
        // The expected rows in the tests rest on this data: two names start with B, age 40 belongs
        // to Bob alone, "full name" needs quoting because of its space, and nokey has no primary
        // key.
        Outside(
            "drop table if exists people;\n"
            "drop table if exists nokey;\n"
            "create table people (id integer primary key, \"full name\" varchar(20), "
            "age integer);\n"
            "create table nokey (a varchar(5));\n"
            "insert into people values (1, 'Ann', 30);\n"
            "insert into people values (2, 'Bob', 40);\n"
            "insert into people values (3, 'Bea', 50);\n");
        // The catalogue has to be read after the tables are made. A null owner takes people and
        // nokey whichever owner the database reports for them.
        ReadCatalogue(catalogue, nullptr);
    }

    // The tables people and nokey of the database's catalogue (of that owner only, when given).
    void ReadCatalogue(BuilderCatalogue& into, const char* owner) {
        auto source = MakeSource(login_);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        // The source puts catalogue results into this lent array. The array is declared after the
        // source and so is destroyed before it, which is why it must be taken back at the end of
        // the method.
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        CTableCatalogArray all;
        source->GetTableCatalog(&all, nullptr);
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            TTableCatalogRec table = *all.RecordAt(i);
            const std::string name = table.table;
            // The database lists its other tables too, so whatever is not one of the two test
            // tables is passed over. With an owner given, a table of the same name in another
            // schema is passed over as well.
            if ((name != "people" && name != "nokey") ||
                (owner != nullptr && std::string(table.owner) != owner))
                continue;
            into.AddTableRecord(table);
            CColumnCatalogArray columns;
            // The lent array was used by the query before this one, so it is emptied before the
            // columns of the next table are read into it.
            lent.Resize(0, 0);
            source->GetColumnCatalog(&table, &columns);
            for (uint32_t c = 0; c < columns.GetCount(); ++c)
                into.AddColumnRecord(*columns.RecordAt(c));
        }
        // Detaches the array while it still exists, so that the source does not keep a pointer to
        // a dead local when it is destroyed.
        source->SetResultArray(nullptr);
    }

    // The vocabulary is built in SetUp before the driver check, so it is there to be freed even
    // when the test was skipped.
    void TearDown() override { FreeServerVocabulary(); }

    // A page column made from the catalogue's record, as the builder pages make them.
    static TColumnInfo* Add(TInfoBase& page, const char* column) {
        std::unique_ptr<CColumnInfo> record = FindCurrentDataSourceColumnInfo("people", column);
        // The method returns a pointer, and the ASSERT macros work in void functions alone, so a
        // missing column is reported here and the null return below ends the call. Callers that
        // use the result at once rely on the column being in the catalogue.
        EXPECT_NE(record, nullptr) << column;
        if (record == nullptr)
            return nullptr;
        // The found record dies with this call, so the page gets a heap copy. The caller receives
        // the same pointer and may still set flags such as m_bEditable on the page's column.
        auto* info = new TColumnInfo(*record);
        const DWORD count = page.m_order.GetCount();
        // The old keys are saved, the array is resized and then all of it is written again, so
        // nothing depends on SetSize keeping its contents. With two columns present, the saved
        // keys 1 and 2 get a 3 appended and slots 0 to 2 are rewritten.
        std::vector<LONG> keys;
        for (DWORD i = 0; i < count; ++i)
            keys.push_back(page.m_order.GetAt(i));
        // Column keys start at 1 while the slots of m_order start at 0, so the first column has
        // key 1 in slot 0. The same key must go to AddColumn below, or the order would point at no
        // column.
        keys.push_back(static_cast<LONG>(count) + 1);
        page.m_order.SetSize(count + 1);
        for (DWORD i = 0; i <= count; ++i)
            page.m_order.SetAt(i, keys[i]);
        page.AddColumn(info, static_cast<LONG>(count) + 1);
        return info;
    }

    // Runs a search with the request's arguments and returns its rows as text. Without a code
    // pointer a failed statement fails the test; with one, the caller gets the result code and
    // judges it.
    Rows Select(TSearchSpecification& searchAction, TestRequest& request, int16_t* code = nullptr) {
        auto source = MakeSource(login_, &request);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        TODBCSelectGenerator generator(&request, &searchAction, source.get());
        generator.Generate();
        const int16_t executed = generator.Execute();
        // Kept in the fixture so that a caller can stream it into its own failure message, which
        // is put together after Select has returned.
        statement = corvane::test::Str(generator.GetStatement());
        if (code != nullptr)
            *code = executed;
        else
            EXPECT_EQ(executed, 0) << statement;
        // Rows are fetched even when Execute failed, which lets a caller check that a refused
        // statement gives no rows.
        Array array("resultSet", "LOC@1", &server.local, 0, 0);
        generator.FetchInto(&array);
        return corvane::test::ArrayRows(array, 1);
    }

    // One line for each row, ordered by id, with a bar between the values, such as "1|Ann|30".
    // Comparing the whole text also shows whether rows other than the intended one were changed.
    std::string People() {
        return Outside("select id, \"full name\", age from people order by id;\n");
    }

    BuilderCatalogue catalogue;
    // The tests build their requests on this context, and its local storage backs the array that
    // Select fetches into.
    TestServerContext server;
    std::string statement;  // of the last search
};

INSTANTIATE_TEST_SUITE_P(Drivers, BuilderActionsTest,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes the last part of the test's name, so it has to be
                             // unique among the drivers and made of letters, digits and
                             // underscores.
                             return std::string(info.param.label);
                         });

// A suite of its own, so that tests which create a schema can be instantiated for PostgreSQL alone
// while sharing the fixture's setup and helpers.
class BuilderSchemasTest : public BuilderActionsTest {};

INSTANTIATE_TEST_SUITE_P(Drivers, BuilderSchemasTest, ::testing::Values(kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

// The argument a key criterion reads.
std::string KeyArgument(const TCriteriaRec& record) {
    std::smatch match;
    // The match holds positions within this string, so the string needs a name and must live until
    // the matched part has been copied into the result.
    const std::string value = record.value;
    // For "<@ARG otherpeople_uid1>" the captured part is "otherpeople_uid1". A value without such
    // a tag gives an empty string.
    static const std::regex arg("<@ARG ([A-Za-z0-9_]+)>");
    return std::regex_search(value, match, arg) ? std::string(match[1]) : std::string();
}

// Assembles each action by hand from the page models, one Add call at a time, and runs them in the
// order a user would: list, detail, update, delete. The later steps depend on the rows the earlier
// ones left.
TEST_P(BuilderActionsTest, ListDetailUpdateAndDeleteWorkOnTheKeyedRow) {
    TSearchInfo search;
    search.m_tables.AddTail("people");
    Add(search, "full name");
    // Age is compared for equality. The name keeps the operator that came with its column, which
    // is looser, since "B" finds both Bob and Bea below.
    Add(search, "age")->m_dwOperator = MakeCode("iseq");

    TRecordsInfo list;
    list.m_tables.AddTail("people");
    Add(list, "full name");
    TColumnInfo* sortBy = Add(list, "id");
    ASSERT_NE(sortBy, nullptr);
    // The sort column is a separate object stored under key 1, and m_sortOrder lists that key in
    // slot 0. Both are needed for the order to be found.
    list.m_sortColumns.SetAt(1, new TSortColumn(new TColumnInfo(sortBy->m_strTableName, "id", 0,
                                                                sortBy->m_dwDataType, TRUE)));
    // The constructor has no parameter for the owner, so it is copied from the list column to make
    // both name the same table.
    list.m_sortColumns.Get(1)->m_pColumn->m_strTableOwner = sortBy->m_strTableOwner;
    list.m_sortOrder.SetSize(1);
    list.m_sortOrder.SetAt(0, 1);

    // One Search action is fed by two pages: the list page supplies tables, columns and order, the
    // search page supplies the criteria.
    TSearchSpecification listSpec;
    CTextArray tables;
    ASSERT_TRUE(list.AddTables(tables));
    listSpec.SetTables(&tables);
    CSearchColumnArray columns;
    ASSERT_TRUE(list.AddSearchColumns(columns));
    listSpec.SetSearchColumns(&columns);
    ASSERT_TRUE(list.AddColumnInfoRecords(*listSpec.DataDictionaryArray()));
    // Age appears on the search page and not on the list page, so its record reaches the
    // dictionary through this second call.
    ASSERT_TRUE(search.AddColumnInfoRecords(*listSpec.DataDictionaryArray()));
    CCriteriaArray criteria;
    ASSERT_TRUE(search.AddListCriteria(criteria));
    listSpec.SetCriteria(&criteria);
    COrderInfoArray order;
    ASSERT_TRUE(list.AddOrderColumns(order));
    listSpec.SetOrderColumns(&order);

    // Rows hold the name and then the id, in the order the list page added them, sorted by id. An
    // empty argument drops its criterion: with no name and age 40 just Bob is left, and with both
    // empty all three rows come back.
    const struct {
        const char* name;
        const char* age;
        Rows rows;
    } searches[] = {
        {"B", "", {{"Bob", "2"}, {"Bea", "3"}}},
        {"", "40", {{"Bob", "2"}}},
        {"", "", {{"Ann", "1"}, {"Bob", "2"}, {"Bea", "3"}}},
        {"", "1 OR 1=1", {}},
    };
    for (const auto& c : searches) {
        TestRequest request(&server);
        // The argument's name is the column's name without its space, so "full name" is read from
        // "fullname".
        request.AddArg(CText("fullname"), CText(c.name));
        request.AddArg(CText("age"), CText(c.age));
        int16_t code = 0;
        const Rows rows = Select(listSpec, request, &code);
        // A value that is no number may make the DBMS refuse the statement; it never widens it.
        if (code == 0)
            EXPECT_EQ(rows, c.rows) << c.name << "/" << c.age << ": " << statement;
        else
            EXPECT_TRUE(rows.empty());
    }

    TDetailsInfo detail;
    detail.m_tables.AddTail("people");
    Add(detail, "full name")->m_bEditable = TRUE;
    TColumnInfo* age = Add(detail, "age");
    age->m_bEditable = TRUE;
    detail.m_bDelete = TRUE;
    // Takes the qualified name from a column rather than plain "people", so it agrees with the
    // owner the catalogue reported. The update below passes the same form of the name.
    detail.m_strDeleteTable = age->GetQualifiedTable();

    TSearchSpecification detailSpec;
    CTextArray detailTables;
    ASSERT_TRUE(detail.AddTables(detailTables));
    detailSpec.SetTables(&detailTables);
    CSearchColumnArray detailColumns;
    ASSERT_TRUE(detail.AddSearchColumns(detailColumns));
    detailSpec.SetSearchColumns(&detailColumns);
    ASSERT_TRUE(detail.AddColumnInfoRecords(*detailSpec.DataDictionaryArray()));
    CCriteriaArray keyCriteria;
    ASSERT_TRUE(detail.AddKeyCriteria(keyCriteria));
    // The page holds no id column, so this criterion was derived from the table's primary key in
    // the catalogue.
    ASSERT_EQ(keyCriteria.GetCount(), 1u);
    // The argument's name is read from the criterion and not written out, because it is built from
    // the owner and the table and so differs between databases.
    const std::string key = KeyArgument(keyCriteria.At(0));
    detailSpec.SetCriteria(&keyCriteria);
    {
        TestRequest request(&server);
        request.AddArg(CText(key.c_str()), CText("2"));
        // The key column comes first although the page added just the name and the age. The list
        // above had id among its own columns and got no extra one.
        EXPECT_EQ(Select(detailSpec, request), (Rows{{"2", "Bob", "40"}}));
    }

    TUpdateSpecification update;
    CTextArray updateTables;
    ASSERT_TRUE(detail.AddTables(updateTables));
    update.SetTables(&updateTables);
    CValueArray values;
    // Takes the editable columns of the named table and records them in the update's own
    // dictionary, which starts empty and shares nothing with that of the detail search.
    ASSERT_TRUE(
        detail.AddUpdateValues(age->GetQualifiedTable(), values, *update.DataDictionaryArray()));
    update.SetValues(&values);
    CCriteriaArray updateCriteria;
    ASSERT_TRUE(detail.AddUpdateKeyCriteria(updateCriteria, *update.DataDictionaryArray()));
    update.SetCriteria(&updateCriteria);
    {
        TestRequest request(&server);
        // The name found in the detail's criterion is used for the update too, so this also checks
        // that both actions read the key from the same argument.
        request.AddArg(CText(key.c_str()), CText("2"));
        // The apostrophe would end an SQL string early if it were passed on as it is. The stored
        // value must come back with exactly one.
        request.AddArg(CText("fullname"), CText("Bo'b"));
        request.AddArg(CText("age"), CText("41"));
        auto source = MakeSource(login_, &request);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        TSQLUpdateGenerator generator(&request, &update, source.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0);
    }
    // Row 2 has both new values, and rows 1 and 3 are untouched, which shows that the key
    // criterion was applied.
    EXPECT_EQ(People(), "1|Ann|30\n2|Bo'b|41\n3|Bea|50\n");

    TDeleteSpecification remove;
    CTextArray deleteTables;
    ASSERT_TRUE(detail.AddTables(deleteTables));
    remove.SetTables(&deleteTables);
    CCriteriaArray deleteCriteria;
    ASSERT_TRUE(detail.AddDeleteKeyCriteria(deleteCriteria, *remove.DataDictionaryArray()));
    remove.SetCriteria(&deleteCriteria);
    {
        TestRequest request(&server);
        // Here the argument comes from the delete's own criterion, so the check does not assume
        // that it is named like the update's.
        request.AddArg(CText(KeyArgument(deleteCriteria.At(0)).c_str()), CText("3"));
        auto source = MakeSource(login_, &request);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        TSQLDeleteGenerator generator(&request, &remove, source.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0);
    }
    EXPECT_EQ(People(), "1|Ann|30\n2|Bo'b|41\n");

    // A table without a primary key gives no way to address one row. The page has to report that
    // and name the table in its message.
    TSearchInfo keyless;
    keyless.m_tables.AddTail("nokey");
    CUserMessage message;
    EXPECT_TRUE(keyless.MissingPrimaryKeys(message));
    EXPECT_TRUE(corvane::test::MessageSays(message, "the table \"nokey\" has no primary keys."));
}

// Covers the same path as the test above, but CSearchGroupBuilder makes the four actions from the
// three pages, and the test just finds and runs them.
TEST_P(BuilderActionsTest, GeneratedGroupListsShowsUpdatesAndDeletesTheKeyedRow) {
    TSearchInfo search;
    TRecordsInfo list;
    TDetailsInfo detail;
    // The pages' own m_tables stay empty here. The tables are handed to the builder in these
    // lists, one for the search and list pages and one for the detail page.
    CStringList tables(10);
    CStringList detailTables(10);
    tables.AddTail("people");
    detailTables.AddTail("people");
    Add(search, "full name");
    Add(list, "full name");
    // Two rows to a page is exactly the number of names that "B" matches, so the list request
    // below expects both on its first page.
    list.m_nMaxRows = 2;
    list.m_bPaging = TRUE;
    Add(detail, "full name")->m_bEditable = TRUE;
    TColumnInfo* age = Add(detail, "age");
    age->m_bEditable = TRUE;
    age->m_bRequired = TRUE;
    detail.m_bDelete = TRUE;
    detail.m_strDeleteTable = "people";
    // An empty list, passed for both join parameters because neither set of tables is joined.
    CObList joins;
    CDSPref source;
    PlainHost host;
    CSearchGroupBuilder builder(&host, search, list, detail, tables, detailTables, joins, joins,
                                source);
    corvane::test::ToldMessages told;
    corvane::test::ScriptedQuestions questions;
    // The calls go in this order: tables are prepared, the pages are checked, then the actions are
    // built. Each gets its own message slot from told.Next().
    ASSERT_TRUE(builder.PrepareTables(told.Next()));
    ASSERT_TRUE(builder.CanBuildActions(told.Next(), questions.Ask()));
    // The list owns the actions, and the pointers taken from it below are valid just as long as it
    // lives.
    std::unique_ptr<CBuiltActionList> built(builder.BuildActions(told.Next()));
    ASSERT_NE(built, nullptr);

    // Actions are found by the names the builder gives them, and the name alone decides the class
    // in the cast. A change to either in the builder has to be followed here.
    auto* listSpec = static_cast<TSearchSpecification*>(FindBuilt(*built, "RecordList"));
    auto* detailSpec = static_cast<TSearchSpecification*>(FindBuilt(*built, "RecordDetail"));
    auto* update = static_cast<TUpdateSpecification*>(FindBuilt(*built, "Update1"));
    auto* remove = static_cast<TDeleteSpecification*>(FindBuilt(*built, "Delete"));
    ASSERT_TRUE(listSpec != nullptr && detailSpec != nullptr && update != nullptr &&
                remove != nullptr);
    {
        TestRequest request(&server);
        request.AddArg(CText("fullname"), CText("B"));
        // Asks for the page that starts at the first matching row.
        request.AddArg(CText("_start"), CText("1"));
        // The id leads each row though the list page holds just the name, since the key was added
        // to the selected columns.
        EXPECT_EQ(Select(*listSpec, request), (Rows{{"2", "Bob"}, {"3", "Bea"}})) << statement;
    }
    CCriteriaArray keys;
    detailSpec->GetCriteria(keys);
    ASSERT_EQ(keys.GetCount(), 1u);
    {
        TestRequest request(&server);
        request.AddArg(CText(KeyArgument(keys.At(0)).c_str()), CText("2"));
        EXPECT_EQ(Select(*detailSpec, request), (Rows{{"2", "Bob", "40"}})) << statement;
    }
    CCriteriaArray updateKeys;
    update->GetCriteria(updateKeys);
    // Exactly one criterion must be present: with none, the statement would reach every row of the
    // table.
    ASSERT_EQ(updateKeys.GetCount(), 1u);
    {
        TestRequest request(&server);
        request.AddArg(CText(KeyArgument(updateKeys.At(0)).c_str()), CText("2"));
        request.AddArg(CText("fullname"), CText("Bo'b"));
        request.AddArg(CText("age"), CText("41"));
        auto dataSource = MakeSource(login_, &request);
        ASSERT_EQ(dataSource->OpenConnection(0, 0), 0);
        TSQLUpdateGenerator generator(&request, update, dataSource.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0);
    }
    EXPECT_EQ(People(), "1|Ann|30\n2|Bo'b|41\n3|Bea|50\n");
    CCriteriaArray deleteKeys;
    remove->GetCriteria(deleteKeys);
    ASSERT_EQ(deleteKeys.GetCount(), 1u);
    {
        TestRequest request(&server);
        // Row 3 is deleted and not the updated row 2, so the last check can still see the result
        // of the update.
        request.AddArg(CText(KeyArgument(deleteKeys.At(0)).c_str()), CText("3"));
        auto dataSource = MakeSource(login_, &request);
        ASSERT_EQ(dataSource->OpenConnection(0, 0), 0);
        TSQLDeleteGenerator generator(&request, remove, dataSource.get());
        generator.Generate();
        EXPECT_EQ(generator.Execute(), 0);
    }
    EXPECT_EQ(People(), "1|Ann|30\n2|Bo'b|41\n");
}

// A table named as one in another schema: the catalogue's owner qualifies it everywhere.
TEST_P(BuilderSchemasTest, TheCataloguesOwnerQualifiesTheTable) {
    // Both schemas now hold a table called people. Id 9 exists just in this one, so finding it
    // proves which table was read.
    Outside(
        "create schema other;\n"
        "create table other.people (id integer primary key, \"full name\" varchar(20), "
        "age integer);\n"
        "insert into other.people values (9, 'Zed', 1);\n");
    BuilderCatalogue others;  // in place of the fixture's while it lives
    // Restricted to the owner other, so that a lookup of "people" has a single candidate.
    ReadCatalogue(others, "other");

    TDetailsInfo detail;
    detail.m_tables.AddTail("people");
    Add(detail, "full name");
    TSearchSpecification searchAction;
    CTextArray tables;
    ASSERT_TRUE(detail.AddTables(tables));
    ASSERT_EQ(tables.GetCount(), 1u);
    // The page was given plain "people"; the owner in front was added from the catalogue record.
    EXPECT_EQ(corvane::test::Str(*tables.GetTextAt(0)), "other.people");
    searchAction.SetTables(&tables);
    CSearchColumnArray columns;
    ASSERT_TRUE(detail.AddSearchColumns(columns));
    searchAction.SetSearchColumns(&columns);
    ASSERT_TRUE(detail.AddColumnInfoRecords(*searchAction.DataDictionaryArray()));
    CCriteriaArray keys;
    ASSERT_TRUE(detail.AddKeyCriteria(keys));
    ASSERT_EQ(keys.GetCount(), 1u);
    // The owner and the table are joined without the dot, followed by "_uid1" for the first key
    // column: "other" and "people" give "otherpeople_uid1".
    EXPECT_EQ(KeyArgument(keys.At(0)), "otherpeople_uid1");
    searchAction.SetCriteria(&keys);
    TestRequest request(&server);
    request.AddArg(CText("otherpeople_uid1"), CText("9"));
    EXPECT_EQ(Select(searchAction, request), (Rows{{"9", "Zed"}})) << statement;
    Outside("drop schema other cascade;\n");
}

}  // namespace

namespace {

// Hangs a finished action under the root. The largest index puts it after the children already
// there, so the file keeps the order list, update, delete.
void Append(TActionNode* root, TQuerySpecification* action, const char* name) {
    action->SetName(CText(name));
    action->SetParentName(root->specification->GetName());
    auto* node = new TActionNode(action);
    action->SetTreeNode(node);
    TActionNode::InsertChildAt(node, root, UINT32_MAX);
}

// The generated list, update and delete actions in an application file: the file is valid XML,
// opens again, and is saved again byte for byte.
TEST(BuilderActionsFile, GeneratedActionsSaveOpenAndSaveAlike) {
    // The catalogue is filled by hand, so this test needs no database. EMPNO is the key, and the
    // space in E NAME makes that name one that has to be quoted.
    BuilderCatalogue catalogue;
    catalogue.AddTable("SCOTT", "EMP");
    catalogue.AddColumn("EMP", "EMPNO", "long", 10, true);
    catalogue.AddColumn("EMP", "E NAME", "vcha", 20, false);

    TDetailsInfo detail;
    detail.m_tables.AddTail("EMP");
    auto* name = new TColumnInfo("EMP", "E NAME", 20, MakeCode("vcha"), FALSE);
    // This column does not come from a catalogue record, so its owner is set by hand to match the
    // SCOTT entry above.
    name->m_strTableOwner = "SCOTT";
    name->m_bEditable = TRUE;
    detail.m_order.SetSize(1);
    // Slot 0 holds key 1, the key under which the column is added in the next line.
    detail.m_order.SetAt(0, 1);
    detail.AddColumn(name, 1);
    detail.m_strDeleteTable = "SCOTT.EMP";

    // Comes before the first action is created from its kind and before the saved file is read
    // back.
    RegisterModelActionClasses();
    TZeltaFile made(TZeltaFile::kKindApplication);
    TQuerySpecification* container = CreateSpecificationFromKind(kKindContainer);
    container->SetName(CText("ContainerSpecif2__1"));
    // The root has no parent action and carries its own name as its parent's.
    container->SetParentName(CText("ContainerSpecif2__1"));
    auto* root = new TActionNode(container);
    container->SetTreeNode(root);

    auto* search = new TSearchSpecification();
    CTextArray tables;
    ASSERT_TRUE(detail.AddTables(tables));
    search->SetTables(&tables);
    CSearchColumnArray columns;
    ASSERT_TRUE(detail.AddSearchColumns(columns));
    search->SetSearchColumns(&columns);
    ASSERT_TRUE(detail.AddColumnInfoRecords(*search->DataDictionaryArray()));
    CCriteriaArray criteria;
    ASSERT_TRUE(detail.AddListCriteria(criteria));
    search->SetCriteria(&criteria);
    Append(root, search, "list");

    auto* update = new TUpdateSpecification();
    CTextArray updateTables;
    ASSERT_TRUE(detail.AddTables(updateTables));
    update->SetTables(&updateTables);
    CValueArray values;
    ASSERT_TRUE(detail.AddUpdateValues("SCOTT.EMP", values, *update->DataDictionaryArray()));
    update->SetValues(&values);
    CCriteriaArray keys;
    ASSERT_TRUE(detail.AddUpdateKeyCriteria(keys, *update->DataDictionaryArray()));
    update->SetCriteria(&keys);
    Append(root, update, "update");

    auto* remove = new TDeleteSpecification();
    CTextArray deleteTables;
    ASSERT_TRUE(detail.AddTables(deleteTables));
    remove->SetTables(&deleteTables);
    CCriteriaArray deleteKeys;
    ASSERT_TRUE(detail.AddDeleteKeyCriteria(deleteKeys, *remove->DataDictionaryArray()));
    remove->SetCriteria(&deleteKeys);
    Append(root, remove, "delete");
    // The tree is attached once it is complete, just before saving.
    made.SetActionTree(root);

    const std::string dir = corvane::test::MakeTempDir("builders");
    ASSERT_EQ(SaveXml(made, dir + "/first.zaf"), kStorageOk);
    // Needs xmllint on the path. It prints nothing for well-formed XML and returns a status other
    // than 0 for anything else.
    EXPECT_EQ(std::system(("xmllint --noout " + dir + "/first.zaf").c_str()), 0);
    TZeltaFile opened(TZeltaFile::kKindApplication);
    ASSERT_EQ(LoadXml(opened, dir + "/first.zaf"), kStorageOk);
    ASSERT_EQ(SaveXml(opened, dir + "/second.zaf"), kStorageOk);
    const std::string first = ReadBytes(dir + "/first.zaf");
    // Equal bytes show that what was written survived the reading. A value lost on opening would
    // be missing from the second file.
    EXPECT_EQ(first, ReadBytes(dir + "/second.zaf"));
    // The column name is stored with its SQL quotes, inside a CDATA section.
    EXPECT_NE(first.find("<ColumnName><![CDATA[\"E NAME\"]]></ColumnName>"), std::string::npos);
}

}  // namespace
