#pragma once
// A real catalogue for the Search editor's rules (OdbcCatalogue), and a fixture (RulesCatalogue)
// with a few tables made in the test database of SQLite or PostgreSQL, read back through
// unixODBC and installed as the current data source's catalogue while the fixture lives. On
// PostgreSQL two schemas share the table names "orders" and "ledger"; "notes" and "ledger" have
// no key; "people" and "ledger" have a column whose name holds a blank.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "data/dbms_select_generators.h"
#include "model/search_action.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace corvane::test {

// The rows the data library's generator gets for the action from the source: one a line, fields
// apart by '|', as the sqlite3 and psql programs print them; "error" when the statement fails.
// The statement goes to *statement.
inline std::string GeneratedRows(TSearchSpecification& action, TDataSource* source,
                                 TestServerContext& server, std::string* statement) {
    TODBCSelectGenerator generator(nullptr, &action, source);
    generator.Generate();
    *statement = Str(generator.GetStatement());
    if (generator.Execute() != 0)
        return "error";
    Array array("resultSet", "LOC@1", &server.local, 0, 0);
    generator.FetchInto(&array);
    std::string rows;
    for (const std::vector<std::string>& row : ArrayRows(array, 1)) {
        for (size_t i = 0; i < row.size(); ++i)
            rows += (i > 0 ? "|" : "") + row[i];
        rows += "\n";
    }
    return rows;
}

// The tables of a real data source with their columns, read through unixODBC as the data-source
// view reads them, answering the catalogue look-ups of the editors' rules.
class OdbcCatalogue : public shell::CCurrentDataSourceCatalog {
public:
    // Reads the tables `keep` accepts by name and owner; the number of tables kept.
    size_t Read(const ODBCLogin& login,
                const std::function<bool(const std::string&, const std::string&)>& keep) {
        auto source = MakeSource(login);
        EXPECT_EQ(source->OpenConnection(0, 0), 0);
        Array lent("catalog", "LOC@1", &ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        CTableCatalogArray all;
        source->GetTableCatalog(&all, nullptr);
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            Table table{*all.RecordAt(i), {}};
            if (!keep(table.record.table, table.record.owner))
                continue;
            CColumnCatalogArray columns;
            lent.Resize(0, 0);
            source->GetColumnCatalog(&table.record, &columns);
            for (uint32_t c = 0; c < columns.GetCount(); ++c)
                table.columns.push_back(*columns.RecordAt(c));
            tables_.push_back(table);
        }
        source->SetResultArray(nullptr);
        return tables_.size();
    }

    // The catalogue's table as the data-source view hands it to a drop, with its columns.
    std::unique_ptr<CTableInfo> TableEntry(const std::string& qualified) const {
        auto info = std::make_unique<CTableInfo>();
        const Table* table = Find(qualified.c_str());
        if (table == nullptr) {
            ADD_FAILURE() << "no table " << qualified;
            return info;
        }
        info->SetName(table->record.table);
        info->SetOwner(table->record.owner);
        for (const TColumnCatalogRec& column : table->columns)
            info->AddColumn(new CColumnInfo(column, &table->record));
        return info;
    }

    const TTableCatalogRec* FindTable(const CString& name) override {
        const Table* table = Find(name);
        return table != nullptr ? &table->record : nullptr;
    }
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        const Table* found = Find(table);
        if (found == nullptr)
            return nullptr;
        for (const TColumnCatalogRec& c : found->columns)
            if (column.CompareNoCase(c.column) == 0)
                return &c;
        return nullptr;
    }

private:
    struct Table {
        TTableCatalogRec record;
        std::vector<TColumnCatalogRec> columns;
    };

    // The first table of that (possibly owner-qualified) name, as the data-source view finds
    // it: an unqualified name shared by two schemas means the first.
    const Table* Find(const CString& qualified) const {
        CString name = qualified;
        CString owner;
        SplitQualifiedName(name, owner);
        for (const Table& table : tables_) {
            if (name.CompareNoCase(table.record.table) == 0 &&
                (owner.IsEmpty() || owner.CompareNoCase(table.record.owner) == 0))
                return &table;
        }
        return nullptr;
    }

    std::vector<Table> tables_;
};

class RulesCatalogue : public ODBCDriverTest, public OdbcCatalogue {
protected:
    void SetUp() override {
        PrepareDriver();
        if (IsSkipped())
            return;
        const std::string common =
            "CREATE TABLE notes (body varchar(40));\n"
            "CREATE TABLE people (id integer primary key, \"first name\" varchar(30));\n";
        const std::string ledger =
            "id integer, customer varchar(10), amount integer, \"order date\" varchar(10)";
        if (GetParam().postgres) {
            Outside(
                "DROP SCHEMA IF EXISTS north CASCADE; DROP SCHEMA IF EXISTS south CASCADE;\n"
                "DROP SCHEMA public CASCADE; CREATE SCHEMA public;\n"
                "CREATE SCHEMA north; CREATE SCHEMA south;\n"
                "CREATE TABLE north.orders (id integer primary key, region varchar(20));\n"
                "CREATE TABLE south.orders (id integer primary key, branch varchar(20));\n"
                "CREATE TABLE north.ledger (" +
                ledger +
                ");\n"
                "CREATE TABLE south.ledger (id integer, note varchar(10));\n" +
                common);
        } else {
            std::remove(ODBCTestConfig::SqliteDatabase().c_str());
            Outside(
                "CREATE TABLE orders (id integer primary key, region varchar(20));\n"
                "CREATE TABLE ledger (" +
                ledger + ");\n" + common);
        }
        const bool postgres = GetParam().postgres;
        ASSERT_EQ(Read(login_,
                       [postgres](const std::string& name, const std::string& owner) {
                           return (name == "orders" || name == "notes" || name == "people" ||
                                   name == "ledger") &&
                                  (!postgres || owner == "public" || owner == "north" ||
                                   owner == "south");
                       }),
                  postgres ? 6u : 4u);
        before_ = shell::SetCurrentDataSourceCatalog(this);
    }
    void TearDown() override {
        if (!IsSkipped())
            shell::SetCurrentDataSourceCatalog(before_);
    }

    // The name as the catalogue qualifies it: by its schema on PostgreSQL ("public" where none
    // is given), alone on SQLite.
    std::string Q(const std::string& name, const std::string& schema = "public") const {
        return GetParam().postgres ? schema + "." + name : name;
    }

private:
    shell::CCurrentDataSourceCatalog* before_ = nullptr;
};

}  // namespace corvane::test
