// Delete, Insert and Update actions edited as their editors edit them, on tables of a real
// catalogue (SQLite, and PostgreSQL with a schema-qualified table): rows made from the
// catalogue's columns as a drop makes them, saved through the editors' rules, turned into SQL by
// the data library's generators and run; the database's own program then shows exactly the
// inserted row and only the matching rows changed or deleted. The save also writes the table as
// the catalogue names it and rebuilds the data dictionary with the catalogue's kinds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/dml_generators.h"
#include "engine/server_string_table.h"
#include "model/modify_actions.h"
#include "model/search_records.h"
#include "studio/dbeditors/core/modify_rules.h"
#include "studio/shell/core/text_conversion.h"
#include "support/test_server_context.h"

// Last: the driver manager's headers name some types as the window layer does.
#include "studio/dbeditors/core/rules_catalogue.h"

namespace corvane::dbeditors {
namespace {

using corvane::test::kPostgresDriver;
using corvane::test::kSqliteDriver;
using corvane::test::ODBCDriver;

class ModifyRulesOdbc : public corvane::test::RulesCatalogue {
protected:
    void SetUp() override {
        InstallServerStringTables();
        RulesCatalogue::SetUp();
        if (IsSkipped())
            return;
        Outside("INSERT INTO " + Ledger() +
                " VALUES (1, 'ann', 10, '2024-01-02'), (2, 'bob', 20, '2024-02-03'), "
                "(3, 'ann', 30, NULL);\n");
    }

    std::string Ledger() const { return Q("ledger", "north"); }

    // A row as a drop of the catalogue column makes it.
    template <typename Row>
    Row* Column(const char* name) {
        std::unique_ptr<CColumnInfo> found =
            FindCurrentDataSourceColumnInfo(Ledger().c_str(), name);
        EXPECT_NE(found, nullptr) << name;
        auto* row = new Row;
        if (found != nullptr)
            row->CopyFrom(found.get());
        return row;
    }
    CValueInfo* Set(const char* column, const char* value, bool quote) {
        CValueInfo* row = Column<CValueInfo>(column);
        row->SetValue(value);
        row->SetQuoteValue(quote ? "true" : "false");
        return row;
    }
    CCriteriaInfo* Where(const char* column, const char* op, const char* value, bool quote) {
        CCriteriaInfo* row = Column<CCriteriaInfo>(column);
        row->SetOperator(op);
        row->SetValue(value);
        row->SetQuoteValue(quote ? "true" : "false");
        return row;
    }

    // Generates the action's statement and runs it; the statement.
    template <typename Generator, typename Spec>
    std::string Run(Spec& spec) {
        corvane::test::TestRequest request(&server);
        auto source = corvane::test::MakeSource(login_, &request);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        Generator generator(&request, &spec, source.get());
        generator.Generate();
        const std::string sql = corvane::test::Str(generator.GetStatement());
        EXPECT_EQ(generator.Execute(), 0) << sql;
        return sql;
    }

    std::string Rows() {
        return Outside("SELECT id, customer, amount, \"order date\" FROM " + Ledger() +
                       " ORDER BY id;\n");
    }

    static std::vector<std::string> Tables(const TSearchSpecification& spec) {
        CTextArray tables;
        spec.GetTables(tables);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < tables.GetCount(); ++i)
            names.push_back(tables.GetTextAt(i)->GetString());
        tables.DeleteAll();
        return names;
    }
    // The dictionary as "table.column" with whether a kind was found.
    static std::vector<std::string> Dictionary(TSearchSpecification& spec) {
        std::vector<std::string> entries;
        CColumnInfoArray& dictionary = *spec.DataDictionaryArray();
        for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
            const TColumnInfoRec& r = dictionary.At(i);
            entries.push_back(shell::FieldString(r.tableName).GetString() + std::string(".") +
                              shell::FieldString(r.columnName).GetString() +
                              (r.dataType != 0xFFFFFFFF ? " typed" : " untyped"));
        }
        return entries;
    }

    corvane::test::TestServerContext server;
};

INSTANTIATE_TEST_SUITE_P(Drivers, ModifyRulesOdbc,
                         ::testing::Values(kSqliteDriver, kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             return std::string(info.param.label);
                         });

TEST_P(ModifyRulesOdbc, EditedActionsInsertUpdateAndDeleteExactlyTheirRows) {
    if (IsSkipped())
        return;
    // Insert: a numeric key, a text with a quote and a column whose name holds a blank.
    TInsertSpecification insert;
    CObList values(10);
    values.AddTail(Set("id", "4", false));
    values.AddTail(Set("customer", "o'neil", true));
    values.AddTail(Set("amount", "40", false));
    values.AddTail(Set("order date", "2024-04-05", true));
    ASSERT_FALSE(SaveTableAction(insert, nullptr, &values, true));
    EXPECT_EQ(Tables(insert), std::vector<std::string>{Ledger()});
    EXPECT_EQ(
        Dictionary(insert),
        (std::vector<std::string>{Ledger() + ".id typed", Ledger() + ".customer typed",
                                  Ledger() + ".amount typed", Ledger() + ".\"order date\" typed"}));
    Run<TSQLInsertGenerator>(insert);
    EXPECT_EQ(Rows(),
              "1|ann|10|2024-01-02\n2|bob|20|2024-02-03\n3|ann|30|\n4|o'neil|40|2024-04-05\n");

    // Update: rows with an empty criterion at both ends; ann's rows above 15 get a new amount.
    TUpdateSpecification update;
    CObList criteria(10);
    criteria.AddTail(new CCriteriaInfo);
    criteria.AddTail(Where("customer", "iseq", "ann", true));
    criteria.AddTail(Where("amount", "gthn", "15", false));
    criteria.AddTail(new CCriteriaInfo);
    CObList setValues(10);
    setValues.AddTail(Set("amount", "35", false));
    ASSERT_FALSE(SaveTableAction(update, &criteria, &setValues, true));
    EXPECT_EQ(criteria.GetCount(), 2);
    EXPECT_EQ(Dictionary(update),
              (std::vector<std::string>{Ledger() + ".customer typed", Ledger() + ".amount typed"}));
    Run<TSQLUpdateGenerator>(update);
    EXPECT_EQ(Rows(),
              "1|ann|10|2024-01-02\n2|bob|20|2024-02-03\n3|ann|35|\n4|o'neil|40|2024-04-05\n");

    // Delete: either of two keys; "inul" on the date is stored without its value.
    TDeleteSpecification remove;
    CObList deleteCriteria(10);
    deleteCriteria.AddTail(Where("id", "iseq", "2", false));
    deleteCriteria.AddTail(Where("order date", "inul", "ignored", true));
    static_cast<CCriteriaInfo*>(deleteCriteria.GetTail())->SetConjunction("or  ");
    ASSERT_FALSE(SaveTableAction(remove, &deleteCriteria, nullptr, true));
    CCriteriaArray stored;
    remove.GetCriteria(stored);
    ASSERT_EQ(stored.GetCount(), 2u);
    EXPECT_STREQ(stored.At(1).columnName, "\"order date\"");
    EXPECT_STREQ(stored.At(1).value, "");
    const std::string sql = Run<TSQLDeleteGenerator>(remove);
    EXPECT_EQ(Rows(), "1|ann|10|2024-01-02\n4|o'neil|40|2024-04-05\n") << sql;

    DeleteObListContents(values);
    DeleteObListContents(criteria);
    DeleteObListContents(setValues);
    DeleteObListContents(deleteCriteria);
}

// The table a stored action names is shown bare only when the catalogue lacks it with columns;
// rows of a table the catalogue does not know keep the stored table list and dictionary.
TEST_P(ModifyRulesOdbc, TheCatalogueDecidesTheShownAndTheStoredTable) {
    if (IsSkipped())
        return;
    TDeleteSpecification spec;
    CTextArray tables;
    tables.AddObject(new CText(Ledger().c_str()));
    spec.SetTables(&tables);
    const auto missing = [this](const CString& name) { return FindTable(name) == nullptr; };
    const ActionTable shown = ShowActionTable(spec, missing);
    EXPECT_EQ(std::string(shown.shown), Ledger());
    EXPECT_EQ(std::string(shown.table), "ledger");

    CObList criteria(10);
    LoadTableCriteria(spec, shown, criteria);
    auto* row = new CCriteriaInfo;
    row->SetColumnName("id");
    row->SetTableName("nowhere");
    criteria.AddTail(row);
    TColumnInfoRec kept{};
    StoreFieldText(kept.columnName, "kept");
    kept.dataType = 0xFFFFFFFF;
    spec.DataDictionaryArray()->Append(kept);
    ASSERT_FALSE(SaveTableAction(spec, &criteria, nullptr, false));
    EXPECT_EQ(Tables(spec), std::vector<std::string>{Ledger()});
    EXPECT_EQ(Dictionary(spec), std::vector<std::string>{".kept untyped"});
    DeleteObListContents(criteria);
}

}  // namespace
}  // namespace corvane::dbeditors
