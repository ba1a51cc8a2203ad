// Fitting a Search action's names to the current data source: aggregate columns rewritten with
// the table they count over, never cut to fit their field, and table names in the catalogue's
// qualified, quoted form with a column reference for each of their columns.

#include "studio/editors/core/search_qualification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/search_action.h"
#include "studio/editors/core/editor_catalogue.h"

namespace {

// Copies a record field by pointer and character count. The characters are copied into the string
// before the local text is destroyed, so the result does not depend on it.
std::string Field(const char* field) {
    const CText text = FieldText(field);
    return std::string(text.PointerAt(0), text.GetCharCount());
}

// Reads the whole column list, appends one record and stores the list back, so repeated calls
// build up columns in call order. A failed ASSERT leaves only this helper: text that does not fit
// its field records a fatal failure and adds no column, but the calling test runs on.
void Select(TSearchSpecification& spec, const std::string& expression, const char* table) {
    CSearchColumnArray columns;
    spec.GetSearchColumns(columns);
    TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
    ASSERT_TRUE(StoreFieldText(record.columnName, expression.c_str()));
    ASSERT_TRUE(StoreFieldText(record.tableName, table));
    columns.Append(record);
    spec.SetSearchColumns(&columns);
}

// Gives the column expressions in stored order, so comparing the whole vector checks the number of
// columns and their positions as well as their texts.
std::vector<std::string> Expressions(const TSearchSpecification& spec) {
    CSearchColumnArray columns;
    spec.GetSearchColumns(columns);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < columns.GetCount(); ++i)
        out.push_back(Field(columns.At(i).columnName));
    return out;
}

void SetTables(TSearchSpecification& spec, std::initializer_list<const char*> names) {
    CTextArray tables;
    for (const char* name : names)
        tables.AddObject(new CText(name));
    spec.SetTables(&tables);
}

// The names are copied out before DeleteAll runs, so the returned strings hold nothing that
// belongs to the array.
std::vector<std::string> Tables(const TSearchSpecification& spec) {
    CTextArray tables;
    spec.GetTables(tables);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < tables.GetCount(); ++i)
        out.emplace_back(tables.GetTextAt(i)->PointerAt(0), tables.GetTextAt(i)->GetCharCount());
    tables.DeleteAll();
    return out;
}

class SearchQualification : public ::testing::Test {
protected:
    // The requalify calls below take no catalogue argument, so these entries are what their table
    // names are matched against. One table has neither owner nor blank, the other has both, which
    // brings up the plain and the quoted, owner-qualified form.
    SearchQualification() {
        catalogue_.AddTable("", "orders");
        catalogue_.AddColumn("orders", "id", kColumnLong);
        catalogue_.AddTable("sales", "Order Details");
        catalogue_.AddColumn("Order Details", "Quantity", kColumnLong);
    }
    corvane::test::EditorCatalogue catalogue_;
};

// The result tells whether the expression is an aggregate, not whether its text changed:
// AVG(price) without a table returns true and comes out as it went in, while LOWER(name) returns
// false. Quotes around a whole expression or table name do not hinder the match, nor does the
// table's letter case. A table the catalogue lacks keeps the qualifier it was given, as in
// dbo.t.x.
TEST_F(SearchQualification, AggregatesNameTheirTable) {
    struct Case {
        const char* expression;
        const char* table;
        const char* rewritten;  // null: no aggregate, nothing to rewrite
    };
    const Case cases[] = {
        // No table t in the catalogue: the name as the column gives it.
        {"COUNT(DISTINCT c)", "t", "COUNT(DISTINCT t.c)"},
        {"SUM(total)", "orders", "SUM(orders.total)"},
        {"SUM(total)", "ORDERS", "SUM(orders.total)"},
        {"\"SUM(total)\"", "\"orders\"", "SUM(orders.total)"},
        // The catalogue's owner comes in; a name with a blank is quoted.
        {"MAX(Quantity)", "order details", "MAX(sales.\"Order Details\".Quantity)"},
        {"MAX(Quantity)", "\"Order Details\"", "MAX(sales.\"Order Details\".Quantity)"},
        {"MIN(x)", "dbo.t", "MIN(dbo.t.x)"},
        {"AVG(price)", "", "AVG(price)"},
        // A qualifier inside the argument serves when the column names no table.
        {"COUNT(orders.id)", "", "COUNT(orders.id)"},
        {"price", "orders", nullptr},
        {"LOWER(name)", "orders", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        // The marker text shows that a call returning false leaves its output parameter alone.
        CString rewritten("untouched");
        const BOOL done = RequalifyAggregateExpression(c.expression, c.table, rewritten);
        EXPECT_EQ(done != FALSE, c.rewritten != nullptr) << c.expression;
        EXPECT_EQ(std::string(rewritten), c.rewritten != nullptr ? c.rewritten : "untouched")
            << c.expression;
    }
}

TEST_F(SearchQualification, TooLongAnExpressionKeepsTheColumnAndIsReported) {
    // 60 + 60 characters and the added table, point and function pass the 127 of a field.
    const std::string table(60, 't');
    const std::string column(60, 'c');
    TSearchSpecification spec;
    // The original takes 15 + 60 + 1 = 76 characters, so it can be stored; only the rewritten
    // form, 15 + 60 + 1 + 60 + 1 = 137, is too long.
    Select(spec, "COUNT(DISTINCT " + column + ")", table.c_str());
    Select(spec, "SUM(total)", "orders");
    Select(spec, "plain", "orders");

    CStringArray refused;
    // One refusal makes the whole call return false but does not end the pass: SUM(total), which
    // comes after the refused column, is still rewritten.
    EXPECT_FALSE(RequalifySearchColumns(spec, &refused));

    // The refused list receives the complete rewritten text, while the column keeps its original
    // expression.
    const std::string full = "COUNT(DISTINCT " + table + "." + column + ")";
    ASSERT_EQ(refused.GetSize(), 1);
    EXPECT_EQ(std::string(refused[0]), full);
    EXPECT_EQ(Expressions(spec), (std::vector<std::string>{"COUNT(DISTINCT " + column + ")",
                                                           "SUM(orders.total)", "plain"}));
}

TEST_F(SearchQualification, ExpressionOfExactlyAFieldIsStored) {
    // COUNT( + t + . + column + ) = 127 characters.
    const std::string column(127 - 9, 'c');
    TSearchSpecification spec;
    Select(spec, "COUNT(" + column + ")", "t");
    CStringArray refused;
    EXPECT_TRUE(RequalifySearchColumns(spec, &refused));
    EXPECT_EQ(refused.GetSize(), 0);
    EXPECT_EQ(Expressions(spec), std::vector<std::string>{"COUNT(t." + column + ")"});
}

TEST_F(SearchQualification, TablesTakeTheCatalogueNameAndItsColumns) {
    std::vector<CatalogueTable> tables(2);
    tables[0].name = "orders";
    tables[0].columns = {{"id", kColumnLong}, {"status", kColumnVarChar}};
    tables[1].owner = "sales";
    tables[1].name = "Order Details";
    tables[1].columns = {{"Quantity", kColumnLong}};

    TSearchSpecification spec;
    // The first three names differ from the catalogue in case, quotes or owner and still match;
    // even the owner x gives way to sales. The unknown name stays as written and does not make the
    // call return false.
    SetTables(spec, {"ORDERS", "\"order details\"", "x.order details", "missing"});
    // A reference the action already has stays as it is.
    TColumnInfoRec known = EmptyRecord<TColumnInfoRec>();
    // The catalogue spells this column id. The match ignores case, so no second reference is added
    // for it.
    StoreFieldText(known.columnName, "ID");
    StoreFieldText(known.tableName, "orders");
    known.dataType = kColumnText;
    spec.DataDictionaryArray()->Append(known);

    EXPECT_TRUE(QualifyTableNames(spec, tables));
    EXPECT_EQ(Tables(spec), (std::vector<std::string>{"orders", "sales.\"Order Details\"",
                                                      "sales.\"Order Details\"", "missing"}));

    std::vector<std::string> references;
    const CColumnInfoArray& dictionary = *spec.DataDictionaryArray();
    for (uint32_t i = 0; i < dictionary.GetCount(); ++i) {
        references.push_back(Field(dictionary.At(i).tableName) + "|" +
                             Field(dictionary.At(i).columnName));
    }
    // New references follow the existing one in table order. Order Details is named twice in the
    // action, yet its Quantity column is added once.
    EXPECT_EQ(references, (std::vector<std::string>{"orders|ID", "orders|status",
                                                    "sales.\"Order Details\"|Quantity"}));
    // The catalogue gives this column as kColumnLong, so the kept type shows that the existing
    // record was not overwritten.
    EXPECT_EQ(dictionary.At(0).dataType, kColumnText);

    // Without a catalogue nothing is looked at.
    TSearchSpecification untouched;
    SetTables(untouched, {"orders"});
    EXPECT_FALSE(QualifyTableNames(untouched, {}));
    EXPECT_EQ(Tables(untouched), std::vector<std::string>{"orders"});
}

}  // namespace
