#pragma once
// A real catalogue for the controls' drop tests: tables made in the SQLite test database and
// read back through unixODBC, held as the workspace's data-source view holds the catalogue of
// its current data source.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/catalog_records.h"
#include "platform/gui_test_env.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace corvane::test {

class SqliteCatalogue : public shell::CCurrentDataSourceCatalog {
public:
    const TTableCatalogRec* FindTable(const CString& name) override {
        CString table = name;
        CString owner;
        SplitQualifiedName(table, owner);
        for (uint32_t i = 0; i < tables.GetCount(); ++i)
            if (table.CompareNoCase(tables.RecordAt(i)->table) == 0)
                return tables.RecordAt(i);
        return nullptr;
    }
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        const TTableCatalogRec* t = FindTable(table);
        if (t == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const TColumnCatalogRec* c = columns.RecordAt(i);
            if (CString(c->table).CompareNoCase(t->table) == 0 &&
                column.CompareNoCase(c->column) == 0)
                return c;
        }
        return nullptr;
    }

    // Runs the statements, then reads the named tables back from the driver's catalogue: into
    // this catalogue and, with their columns, as table records in the order of names.
    void Read(const ODBCLogin& login, const std::vector<std::string>& statements,
              const std::vector<std::string>& names,
              std::vector<std::unique_ptr<CTableInfo>>& records) {
        auto source = MakeSource(login);
        ASSERT_EQ(source->OpenConnection(0, 0), 0);
        for (const std::string& sql : statements)
            Exec(*source, sql);
        Array lent("catalog", "LOC@1", &ResultStore(), 0, 0);
        source->SetResultArray(&lent);
        CTableCatalogArray all;
        source->GetTableCatalog(&all, nullptr);
        records.clear();
        records.resize(names.size());
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            TTableCatalogRec table = *all.RecordAt(i);
            const auto at = std::find(names.begin(), names.end(), std::string(table.table));
            if (at == names.end())
                continue;
            tables.AddRecord(table);
            CColumnCatalogArray catalogColumns;
            lent.Resize(0, 0);
            source->GetColumnCatalog(&table, &catalogColumns);
            auto info = std::make_unique<CTableInfo>();
            info->SetName(table.table);
            info->SetOwner(table.owner);
            for (uint32_t c = 0; c < catalogColumns.GetCount(); ++c) {
                columns.AddRecord(*catalogColumns.RecordAt(c));
                info->AddColumn(new CColumnInfo(*catalogColumns.RecordAt(c), &table));
            }
            records[static_cast<size_t>(at - names.begin())] = std::move(info);
        }
        source->SetResultArray(nullptr);
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_NE(records[i], nullptr) << names[i];
    }

    CTableCatalogArray tables;
    CColumnCatalogArray columns;
};

// A GUI test over the test database's driver: the driver prepared (the test skipped where it
// cannot run) and the GUI started with its dialogs scripted, as GuiTest starts it.
class CatalogueGuiTest : public ODBCDriverTest {
protected:
    // False when the test is skipped: the fixture then sets up nothing more.
    bool StartGui() {
        PrepareDriver();
        if (IsSkipped())
            return false;
        GuiApp();
        modal::EnableScripting([](const std::string& failure) { ADD_FAILURE() << failure; });
        modal::ClearRecords();
        return true;
    }
};

// Points the definition at the SQLite test database through the ODBC driver.
inline void UseSqliteDataSource(CDSPref& definition) {
    definition.m_dwKind = MakeTypeCode("odbc");
    definition.m_strName = kSqliteDsn;
    definition.m_strHost = kSqliteDsn;
}

}  // namespace corvane::test
