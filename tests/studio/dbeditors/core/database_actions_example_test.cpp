// examples/database_actions.zaf on the sample data source, made in the test's own home folder as
// the studio makes it at first start: each Search, Delete, Insert and Update action opened in its
// editor's rules and saved without edits keeps its SQL and the file comes back byte for byte; the
// rows of each Search equal those of a hand-written query run by the sqlite3 program. A table lists
// what such a round trip normalises in stored texts, with whether the statement or its rows change.
//
// With CORVANE_WRITE_EXAMPLES set to a folder, the file is also written there as the editor
// saves it, to refresh the example after a rule changes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/dbms_select_generators.h"
#include "data/dml_generators.h"
#include "engine/server_string_table.h"
#include "model/action_kind.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "model/search_records.h"
#include "storage/storage_test_support.h"
#include "studio/dbeditors/core/criteria_rules.h"
#include "studio/dbeditors/core/dictionary_rules.h"
#include "studio/dbeditors/core/join_rules.h"
#include "studio/dbeditors/core/modify_rules.h"
#include "studio/dbeditors/core/results_rules.h"
#include "studio/dbeditors/core/select_columns.h"
#include "studio/dbeditors/core/select_rules.h"
#include "studio/editors/core/column_resolution.h"
#include "studio/shell/core/sample_data_source.h"
#include "studio/shell/core/text_conversion.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

// Last: the driver manager's headers name some types as the window layer does.
#include "studio/dbeditors/core/rules_catalogue.h"
#include "studio/dbeditors/core/sample_source.h"

namespace corvane::dbeditors {
namespace {

using corvane::test::ODBCTestConfig;

constexpr const char* kExample = "database_actions.zaf";

// The data library's generator of the Delete, Insert or Update action.
std::unique_ptr<TSQLModifyGenerator> ModifyGenerator(TDeleteSpecification& action,
                                                     TQueryThread* request, TDataSource* source) {
    if (auto* update = dynamic_cast<TUpdateSpecification*>(&action))
        return std::make_unique<TSQLUpdateGenerator>(request, update, source);
    if (auto* insert = dynamic_cast<TInsertSpecification*>(&action))
        return std::make_unique<TSQLInsertGenerator>(request, insert, source);
    return std::make_unique<TSQLDeleteGenerator>(request, &action, source);
}

class DatabaseActionsExample : public ::testing::Test, public corvane::test::OdbcCatalogue {
protected:
    void SetUp() override {
        InstallServerStringTables();
        ASSERT_TRUE(corvane::test::MakeSampleDataSource());
        // The studio's routine must have used the test's home, never the user's data folder.
        ASSERT_EQ(SampleDatabasePath().rfind(corvane::test::Home() + "/", 0), 0u)
            << SampleDatabasePath();
        const corvane::test::ODBCLogin login{kSampleDataSourceName, "", ""};
        ASSERT_EQ(Read(login,
                       [](const std::string& name, const std::string&) {
                           return name == "products" || name == "categories";
                       }),
                  2u);
        before_ = shell::SetCurrentDataSourceCatalog(this);
        source_ = corvane::test::MakeSource(login);
        ASSERT_EQ(source_->OpenConnection(0, 0), 0);
    }
    void TearDown() override { shell::SetCurrentDataSourceCatalog(before_); }

    // The statement the data library generates for the action.
    std::string Sql(TSearchSpecification& search) {
        TODBCSelectGenerator generator(nullptr, &search, source_.get());
        generator.Generate();
        return corvane::test::Str(generator.GetStatement());
    }

    std::string Rows(TSearchSpecification& search) {
        std::string statement;
        return corvane::test::GeneratedRows(search, source_.get(), server_, &statement);
    }

    // A query run by the sqlite3 program on the sample database, its rows as Rows gives them.
    static std::string Sqlite3(const std::string& sql) { return corvane::test::SampleSqlite3(sql); }

    // The Search editor opened on the action and closed without edits: every page loaded, then
    // saved in the sheet's order, then the table list and the dictionary as the window saves
    // them. No text may be refused.
    static void OpenAndSaveInTheEditor(TSearchSpecification& search) {
        SelectLists select;
        select.Load(search);
        CObList criteria(10);
        LoadCriteria(search, criteria);
        ResolveColumnTables(&search, criteria);
        const ResultsValues results = LoadResultsValues(search);
        CObList joins(10);
        LoadJoins(search, joins);
        CText resultSet;
        search.GetResultSetName(resultSet);

        EXPECT_TRUE(select.Save().IsEmpty());
        EXPECT_FALSE(SaveCriteria(criteria, true, &search));
        SaveResultsValues(results, true, static_cast<int>(select.GetSelectType()),
                          static_cast<int>(select.columns.GetCount()), search);
        EXPECT_FALSE(SaveJoins(joins, &search));
        SaveResultSetName(resultSet.IsEmpty() ? "" : resultSet.GetString(), true, search);

        CStringList names(10);
        select.CollectTableNames(names);
        for (POSITION pos = criteria.GetHeadPosition(); pos != nullptr;) {
            const CString table =
                static_cast<CCriteriaInfo*>(criteria.GetNext(pos))->GetQualifiedTable();
            if (!table.IsEmpty() && !StringListContainsNoCase(names, table))
                names.AddTail(table);
        }
        CollectJoinTables(joins, names);
        SaveTablesAndDictionary(names, search);
        DeleteObListContents(criteria);
        DeleteObListContents(joins);
    }

    // A Delete, Insert or Update editor opened on the action and closed without edits: the
    // table shown, the rows loaded and completed, then saved as the closing editor saves them.
    void OpenAndSaveInTheTableEditor(TDeleteSpecification& action) {
        const ActionTable table = ShowActionTable(
            action, [this](const CString& name) { return FindTable(name) == nullptr; });
        const uint32_t kind = action.GetKind();
        CObList criteria(10);
        CObList values(10);
        if (kind != kKindInsert) {
            LoadTableCriteria(action, table, criteria);
            ResolveColumnRecords<CColumnBaseInfo>(*action.DataDictionaryArray(), criteria);
        }
        auto* insert = dynamic_cast<TInsertSpecification*>(&action);
        if (insert != nullptr) {
            LoadTableValues(*insert, table, values);
            ResolveColumnRecords<CColumnBaseInfo>(*action.DataDictionaryArray(), values);
        }
        EXPECT_FALSE(SaveTableAction(action, kind != kKindInsert ? &criteria : nullptr,
                                     insert != nullptr ? &values : nullptr, true));
        DeleteObListContents(criteria);
        DeleteObListContents(values);
    }

    // The statement the data library generates for a Delete, Insert or Update.
    std::string ModifySql(TDeleteSpecification& action) {
        std::unique_ptr<TSQLModifyGenerator> generator =
            ModifyGenerator(action, nullptr, source_.get());
        generator->Generate();
        return corvane::test::Str(generator->GetStatement());
    }

    static TSearchSpecification* FindSearch(TZeltaFile& file, const char* name) {
        TActionNode* node = file.FindActionByName(CText(name), nullptr);
        return node != nullptr ? dynamic_cast<TSearchSpecification*>(node->specification) : nullptr;
    }

    corvane::test::TestServerContext server_;
    std::unique_ptr<TODBCDataSource> source_;
    shell::CCurrentDataSourceCatalog* before_ = nullptr;
};

TEST_F(DatabaseActionsExample, SavedFromTheEditorWithoutEditsItComesBackWithTheSameSql) {
    const std::string bytes =
        corvane::test::ReadFile(storagetest::ExamplesFolder() + "/" + kExample);
    ASSERT_FALSE(bytes.empty());
    TZeltaFile file(0);
    ASSERT_EQ(storagetest::LoadFromMemory(file, bytes, kExample), kStorageOk);
    std::set<std::string> kinds;
    TActionNode* root = file.GetActionTree();
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        kinds.insert(KindToString(node->specification->GetKind()));
        if (auto* table = dynamic_cast<TDeleteSpecification*>(node->specification)) {
            SCOPED_TRACE(MakeStdString(table->GetName()));
            const std::string before = ModifySql(*table);
            OpenAndSaveInTheTableEditor(*table);
            EXPECT_EQ(ModifySql(*table), before);
            continue;
        }
        if (node->specification->GetKind() != kKindSearch)
            continue;
        auto* search = dynamic_cast<TSearchSpecification*>(node->specification);
        ASSERT_NE(search, nullptr);
        SCOPED_TRACE(MakeStdString(search->GetName()));
        const std::string before = Sql(*search);
        OpenAndSaveInTheEditor(*search);
        EXPECT_EQ(Sql(*search), before);
        CText html;
        search->GetResultsOutput(html);
        EXPECT_TRUE(UnknownColumnReferences(*search, html).empty());
    }
    // The five kinds a SQL query tool takes drops of.
    for (const char* kind : {"srch", "dele", "insr", "updt", "cust"})
        EXPECT_EQ(kinds.count(kind), 1u) << "no action of kind " << kind;

    const std::string saved = storagetest::SaveToBytes(file);
    if (const char* folder = std::getenv("CORVANE_WRITE_EXAMPLES"))
        corvane::test::WriteFile(std::string(folder) + "/" + kExample, saved);
    EXPECT_EQ(saved, bytes);
    TZeltaFile reopened(0);
    ASSERT_EQ(storagetest::LoadFromMemory(reopened, saved, kExample), kStorageOk);
    EXPECT_EQ(storagetest::SaveToBytes(reopened), saved);
}

// The other example's Delete, Insert and Update actions name no table yet: opened in their
// editors and closed unchanged they leave the file as it was.
TEST_F(DatabaseActionsExample, EveryActionsTableActionsComeBackUnchangedFromTheirEditors) {
    const std::string bytes =
        corvane::test::ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf");
    TZeltaFile file(0);
    ASSERT_EQ(storagetest::LoadFromMemory(file, bytes, "every_action.zaf"), kStorageOk);
    int opened = 0;
    TActionNode* root = file.GetActionTree();
    for (TActionNode* node = root; node != nullptr; node = TActionNode::NextPreOrder(node, root)) {
        if (auto* table = dynamic_cast<TDeleteSpecification*>(node->specification)) {
            SCOPED_TRACE(MakeStdString(table->GetName()));
            const std::string before = ModifySql(*table);
            OpenAndSaveInTheTableEditor(*table);
            EXPECT_EQ(ModifySql(*table), before);
            ++opened;
        }
    }
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(storagetest::SaveToBytes(file), bytes);
}

// The example's Insert, Updates and Delete run in the program's order on the sample database,
// as stored and once more after their editors opened and saved them: each changes only the added
// product's row, as the sqlite3 program then shows it (the price its null marker clears
// included).
TEST_F(DatabaseActionsExample, TableActionsChangeOnlyTheirRow) {
    const std::string others = "SELECT * FROM products WHERE id <> 6 ORDER BY id";
    const std::string untouched = Sqlite3(others);
    ASSERT_NE(untouched, "");
    for (bool throughEditors : {false, true}) {
        SCOPED_TRACE(throughEditors ? "through the editors" : "as stored");
        TZeltaFile file(0);
        ASSERT_EQ(storagetest::LoadFromMemory(
                      file, corvane::test::ReadFile(storagetest::ExamplesFolder() + "/" + kExample),
                      kExample),
                  kStorageOk);
        const struct {
            const char* action;
            const char* row;
        } steps[] = {
            {"AddLamp", "6|Reading lamp|Lighting|45|1\n"},
            {"RenameLamp", "6|Table lamp|Lighting|45|1\n"},
            {"MarkLampSold", "6|Table lamp|Lighting||2\n"},
            {"RemoveLamp", ""},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.action);
            TActionNode* node = file.FindActionByName(CText(step.action), nullptr);
            ASSERT_NE(node, nullptr);
            auto* action = dynamic_cast<TDeleteSpecification*>(node->specification);
            ASSERT_NE(action, nullptr);
            if (throughEditors)
                OpenAndSaveInTheTableEditor(*action);
            corvane::test::TestRequest request(&server_);
            auto source = corvane::test::MakeSource({kSampleDataSourceName, "", ""}, &request);
            ASSERT_EQ(source->OpenConnection(0, 0), 0);
            std::unique_ptr<TSQLModifyGenerator> generator =
                ModifyGenerator(*action, &request, source.get());
            generator->Generate();
            EXPECT_EQ(generator->Execute(), 0) << corvane::test::Str(generator->GetStatement());
            EXPECT_EQ(Sqlite3("SELECT id, name, category, price, sold FROM products WHERE id = 6"),
                      step.row);
            EXPECT_EQ(Sqlite3(others), untouched);
        }
    }
}

TEST_F(DatabaseActionsExample, SearchesReturnTheRowsOfHandWrittenQueries) {
    TZeltaFile file(0);
    ASSERT_EQ(storagetest::LoadFromMemory(
                  file, corvane::test::ReadFile(storagetest::ExamplesFolder() + "/" + kExample),
                  kExample),
              kStorageOk);
    const struct {
        const char* action;
        const char* query;
    } cases[] = {
        {"SoldPerCategory",
         "SELECT category, SUM(sold) FROM products GROUP BY category HAVING SUM(sold) > 1 "
         "ORDER BY 2 DESC"},
        {"PriceLevels",
         "SELECT category, COUNT(DISTINCT sold) FROM products GROUP BY category "
         "ORDER BY 2 DESC, 1"},
        {"ProductDepartments",
         "SELECT p.name, c.department FROM products p JOIN categories c ON p.category = c.name "
         "WHERE p.price > 50 ORDER BY p.name"},
        {"ProductTotals", "SELECT COUNT(*), MIN(name) FROM products"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        TSearchSpecification* search = FindSearch(file, c.action);
        ASSERT_NE(search, nullptr);
        const std::string expected = Sqlite3(c.query);
        EXPECT_NE(expected, "");
        EXPECT_EQ(Rows(*search), expected) << Sql(*search);
    }
}

// The records a case stores and reads back, their fields apart by '|':
//   column    a selected column after "category" of products: column|table
//   order     the ORDER BY entry: column|table|ascending
//   group     a GROUP BY entry after category: column|table ("" when dropped)
//   having    the group criterion: conjunction|column|table|operator|value|quote
//   where     the WHERE criterion, as a having one
//   start     the start row
enum class Part { kColumn, kOrder, kGroup, kHaving, kWhere, kStart };

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', from)) {
        fields.push_back(text.substr(from, bar - from));
        from = bar + 1;
    }
    fields.push_back(text.substr(from));
    fields.resize(6);
    return fields;
}

TCriteriaRec CriterionOf(const std::vector<std::string>& f) {
    TCriteriaRec record = EmptyRecord<TCriteriaRec>();
    StoreFieldText(record.conjunction, f[0].c_str());
    StoreFieldText(record.columnName, f[1].c_str());
    StoreFieldText(record.tableName, f[2].c_str());
    StoreFieldText(record.operatorCode, f[3].c_str());
    StoreFieldText(record.value, f[4].c_str());
    StoreFieldText(record.quoteValue, f[5].c_str());
    StoreFieldText(record.includeIfEmpty, "false");
    return record;
}

std::string CriterionText(const TCriteriaRec& r) {
    return std::string(r.conjunction) + "|" + r.columnName + "|" + r.tableName + "|" +
           r.operatorCode + "|" + r.value + "|" + r.quoteValue;
}

template <typename Record, typename Records>
void AppendNamed(Records& records, const std::string& column, const std::string& table) {
    Record record = EmptyRecord<Record>();
    StoreFieldText(record.columnName, column.c_str());
    StoreFieldText(record.tableName, table.c_str());
    records.Append(record);
}

// Products grouped by category, with the case's record stored in its place.
void StoreCase(TSearchSpecification& search, Part part, const std::string& stored) {
    const std::vector<std::string> f = Fields(stored);
    CTextArray tables;
    tables.AddObject(new CText("products"));
    search.SetTables(&tables);
    const bool column = part == Part::kColumn;
    CSearchColumnArray columns;
    AppendNamed<TSearchColumnRec>(columns, "category", "products");
    AppendNamed<TSearchColumnRec>(columns, column ? f[0] : "SUM(products.sold)",
                                  column ? f[1] : "");
    search.SetSearchColumns(&columns);
    CColumnReferenceArray group;
    AppendNamed<TColumnRefRec>(group, "category", "products");
    if (part == Part::kGroup)
        AppendNamed<TColumnRefRec>(group, f[0], f[1]);
    search.SetGroupColumns(&group);
    if (part == Part::kOrder) {
        COrderInfoArray order;
        TOrderInfoRec record = EmptyRecord<TOrderInfoRec>();
        StoreFieldText(record.columnName, f[0].c_str());
        StoreFieldText(record.tableName, f[1].c_str());
        StoreFieldText(record.ascending, f[2].c_str());
        order.Append(record);
        search.SetOrderColumns(&order);
    }
    CCriteriaArray criteria;
    if (part == Part::kHaving || part == Part::kWhere)
        criteria.Append(CriterionOf(f));
    if (part == Part::kHaving)
        search.SetHavingCriteria(&criteria);
    if (part == Part::kWhere)
        search.SetCriteria(&criteria);
    const CText start(part == Part::kStart ? stored.c_str() : "1");
    search.SetStartRow(start);
}

std::string ReadCase(TSearchSpecification& search, Part part) {
    switch (part) {
        case Part::kColumn: {
            CSearchColumnArray columns;
            search.GetSearchColumns(columns);
            const TSearchColumnRec& r = columns.At(1);
            return std::string(r.columnName) + "|" + r.tableName;
        }
        case Part::kOrder: {
            COrderInfoArray order;
            search.GetOrderColumns(order);
            if (order.GetCount() == 0)
                return "";
            const TOrderInfoRec& r = order.At(0);
            return std::string(r.columnName) + "|" + r.tableName + "|" + r.ascending;
        }
        case Part::kGroup: {
            CColumnReferenceArray group;
            search.GetGroupColumns(group);
            if (group.GetCount() < 2)
                return "";
            return std::string(group.At(1).columnName) + "|" + group.At(1).tableName;
        }
        case Part::kHaving:
        case Part::kWhere: {
            CCriteriaArray criteria;
            if (part == Part::kHaving)
                search.GetHavingCriteria(criteria);
            else
                search.GetCriteria(criteria);
            return criteria.GetCount() > 0 ? CriterionText(criteria.At(0)) : "";
        }
        case Part::kStart: {
            CText text;
            search.GetStartRow(text);
            return text.IsEmpty() ? "" : text.GetString();
        }
    }
    return "";
}

TEST_F(DatabaseActionsExample, WhatARoundTripThroughTheEditorNormalises) {
    const struct {
        const char* what;
        Part part;
        const char* stored;
        const char* after;
        bool sameSql;
        bool sameRows;
    } cases[] = {
        {"COUNT DISTINCT kept", Part::kColumn, "COUNT(DISTINCT products.sold)|",
         "COUNT(DISTINCT products.sold)|", true, true},
        {"COUNT(*) kept", Part::kColumn, "COUNT(*)|", "COUNT(*)|", true, true},
        {"SUM DISTINCT stays whole", Part::kColumn, "SUM(DISTINCT sold)|", "SUM(DISTINCT sold)|",
         true, true},
        {"a function in lower case stays whole", Part::kColumn, "count(sold)|", "count(sold)|",
         true, true},
        {"a function over a column of a table moves the table inside", Part::kColumn,
         "SUM(sold)|products", "SUM(products.sold)|", false, false},
        {"ORDER BY position kept", Part::kOrder, "2||false", "2||false", true, true},
        {"ORDER BY an aggregate becomes its position", Part::kOrder, "SUM(products.sold)||false",
         "2||false", false, true},
        {"ORDER BY a column becomes its position", Part::kOrder, "category|products|true",
         "1||true", false, true},
        {"GROUP BY naming no selected column dropped", Part::kGroup, "name|products", "", false,
         false},
        {"HAVING gets a conjunction and the catalogue's quoting", Part::kHaving,
         "|SUM(products.sold)||gthn|1|", "and |SUM(products.sold)||gthn|1|", true, true},
        {"HAVING on a number column is not quoted", Part::kHaving, "|sold|products|gthn|0|",
         "and |sold|products|gthn|0|false", true, true},
        {"the first WHERE conjunction goes, quotes too", Part::kWhere,
         "and |\"price\"|\"products\"|gthn|50|false", "|price|products|gthn|50|false", false, true},
        {"no value for IS NOT NULL", Part::kWhere, "|price|products|nnul|5|false",
         "|price|products|nnul||false", true, true},
        {"start row 0", Part::kStart, "0", "1", true, true},
        {"start row 00", Part::kStart, "00", "1", true, true},
        {"start row 0 between blanks", Part::kStart, " 0 ", "1", true, true},
        {"no start row", Part::kStart, "", "1", true, true},
        {"start row 2 kept", Part::kStart, "2", "2", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSearchSpecification search;
        StoreCase(search, c.part, c.stored);
        const std::string sql = Sql(search);
        const std::string rows = Rows(search);
        OpenAndSaveInTheEditor(search);
        EXPECT_EQ(ReadCase(search, c.part), c.after);
        EXPECT_EQ(Sql(search) == sql, c.sameSql) << sql << "\n" << Sql(search);
        EXPECT_EQ(Rows(search) == rows, c.sameRows) << sql << "\n" << Sql(search);
        EXPECT_NE(Rows(search), "error") << Sql(search);
    }
}

}  // namespace
}  // namespace corvane::dbeditors
