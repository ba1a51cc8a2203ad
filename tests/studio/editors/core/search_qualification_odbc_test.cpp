// A Search action qualified against the catalogue a real data source gives through unixODBC: a
// table whose name needs quotes and, on PostgreSQL, one in its own schema. The action's
// generated SQL, a COUNT(DISTINCT table.column), runs on the data source.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "data/dbms_select_generators.h"
#include "engine/server_string_table.h"
#include "model/search_action.h"
#include "studio/catalogue_in_memory.h"
#include "studio/editors/core/search_qualification.h"
#include "studio/shell/core/sql_names.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace {

using corvane::test::Exec;
using corvane::test::MakeSource;
using corvane::test::ODBCDriver;
using corvane::test::ODBCDriverTest;

// The catalogue of the tables the test made, read from the driver as the data-source view reads
// it, and installed as the current data source's while it lives.
class DriverCatalogue : public corvane::test::CatalogueInMemory {
public:
    // Lists the source's tables, keeps those whose name matches exactly, and reads the columns of
    // each one kept. Every find is stored twice: in the base class's records and in the list that
    // the test passes to QualifyTableNames.
    void Read(TDataSource& source, const std::vector<std::string>& names) {
        Array lent("catalog", "LOC@1", &corvane::test::ResultStore(), 0, 0);
        // The source works through a pointer to this local array, so it is taken back at the end,
        // before the array goes out of scope.
        source.SetResultArray(&lent);
        CTableCatalogArray all;
        source.GetTableCatalog(&all, nullptr);
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            TTableCatalogRec table = *all.RecordAt(i);
            bool wanted = false;
            for (const std::string& name : names)
                wanted = wanted || name == table.table;
            if (!wanted)
                continue;
            tables_.push_back(table);
            CatalogueTable entry;
            entry.owner = table.owner;
            entry.name = table.table;
            CColumnCatalogArray columns;
            // The same array served the table list and the tables before this one, so it is
            // emptied ahead of each column read.
            lent.Resize(0, 0);
            source.GetColumnCatalog(&table, &columns);
            for (uint32_t c = 0; c < columns.GetCount(); ++c) {
                AddColumnRecord(*columns.RecordAt(c), table.owner);
                entry.columns.push_back(
                    {columns.RecordAt(c)->column, columns.RecordAt(c)->typeCode});
            }
            catalogue.push_back(entry);
        }
        source.SetResultArray(nullptr);
    }

    std::vector<CatalogueTable> catalogue;
};

// Builds the string from the text's own character count and does not look for a terminator.
std::string FieldOf(const char* field) {
    const CText text = FieldText(field);
    return std::string(text.PointerAt(0), text.GetCharCount());
}

// Runs once per driver. The server context supplies the variable store that the fetched result
// array is created in.
class SearchQualificationOdbc : public ODBCDriverTest {
protected:
    void SetUp() override {
        InstallServerStringTables();
        PrepareDriver();
    }
    corvane::test::TestServerContext server_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, SearchQualificationOdbc,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const ::testing::TestParamInfo<ODBCDriver>& info) {
                             // The label becomes the last part of the test's name, in place of a
                             // bare index.
                             return std::string(info.param.label);
                         });

TEST_P(SearchQualificationOdbc, QualifiedCountDistinctRuns) {
    if (IsSkipped())
        return;
    const bool postgres = GetParam().postgres;
    // On PostgreSQL the table sits in a schema of its own, so only the qualified name finds it.
    const std::string schema = postgres ? "edqual." : "";
    auto admin = MakeSource(login_);
    ASSERT_EQ(admin->OpenConnection(0, 0), 0);
    if (postgres) {
        // Clears what an earlier run may have left. The result is not checked, and cascade takes
        // the tables in the schema along.
        Exec(*admin, "drop schema if exists edqual cascade");
        ASSERT_EQ(Exec(*admin, "create schema edqual"), 0);
    } else {
        Exec(*admin, "drop table if exists \"Editor Order Details\"");
    }
    // Gives edqual."Editor Order Details" on PostgreSQL and the quoted name alone otherwise. The
    // name has spaces and capitals, so it works only in quotes, and this same text is what the
    // qualification has to arrive at.
    const std::string table = schema + "\"Editor Order Details\"";
    ASSERT_EQ(Exec(*admin, "create table " + table + " (orderid integer, product varchar(20))"), 0);
    // Four rows hold three different products, so a count that lost its DISTINCT would give 4.
    for (const char* row : {"(1, 'pen')", "(1, 'ink')", "(2, 'pen')", "(3, 'cap')"})
        ASSERT_EQ(Exec(*admin, "insert into " + table + " values " + std::string(row)), 0);

    DriverCatalogue catalogue;
    catalogue.Read(*admin, {"Editor Order Details"});
    ASSERT_EQ(catalogue.catalogue.size(), 1u);

    TSearchSpecification spec;
    CTextArray tables;
    // The name is given in lower case and without owner or quotes, so the catalogue has to be
    // matched without regard to case.
    tables.AddObject(new CText("editor order details"));
    spec.SetTables(&tables);
    CSearchColumnArray columns;
    TSearchColumnRec column = EmptyRecord<TSearchColumnRec>();
    // The column sits inside an aggregate, so the table name has to go in after DISTINCT and not
    // in front of the whole expression.
    StoreFieldText(column.columnName, "COUNT(DISTINCT product)");
    StoreFieldText(column.tableName, "editor order details");
    columns.Append(column);
    spec.SetSearchColumns(&columns);

    // The tables are qualified first. The column step gets no catalogue, just the specification,
    // so it depends on the table names already stored there.
    EXPECT_TRUE(QualifyTableNames(spec, catalogue.catalogue));
    CStringArray refused;
    EXPECT_TRUE(RequalifySearchColumns(spec, &refused));

    spec.GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(std::string(tables.GetTextAt(0)->PointerAt(0)), table);
    tables.DeleteAll();
    spec.GetSearchColumns(columns);
    // On PostgreSQL this is COUNT(DISTINCT edqual."Editor Order Details".product).
    EXPECT_EQ(FieldOf(columns.At(0).columnName), "COUNT(DISTINCT " + table + ".product)");

    // A second connection runs the generated statement, apart from the one that made the table and
    // read the catalogue.
    auto source = MakeSource(login_);
    ASSERT_EQ(source->OpenConnection(0, 0), 0);
    TODBCSelectGenerator generator(nullptr, &spec, source.get());
    // The statement has to be generated before it can be read or executed, and executed before
    // rows are fetched. Its text is kept to explain a failure.
    generator.Generate();
    const std::string statement = corvane::test::Str(generator.GetStatement());
    ASSERT_EQ(generator.Execute(), 0) << statement;
    Array array("resultSet", "LOC@1", &server_.local, 0, 0);
    generator.FetchInto(&array);
    // One row with one column is expected, holding the three products pen, ink and cap as a count.
    EXPECT_EQ(corvane::test::ArrayRows(array, 1), (std::vector<std::vector<std::string>>{{"3"}}))
        << statement;
}

}  // namespace
