/*
 * Copies table and column records from a live connection into memory and answers catalogue lookups
 * from that copy, without querying the database again. Read has to succeed first, since it alone
 * fills tables_ and installs the object. The lookups and Entry go through Find. Drop builds
 * CTableInfo entries from the same records, puts their columns on the shared clipboard and pumps
 * messages before emptying it. The catalogue that was current before Read comes back on Uninstall
 * or destruction.
 */
#pragma once
// The catalogue of a real database read through unixODBC, installed as the current data
// source's catalogue while it lives, and the drop of some of its tables' columns as the
// data-source tree drops them. Include after the driver manager's headers (odbc_test_support.h).

#include <memory>
#include <string>
#include <vector>

#include "studio/builders/core/page_models.h"
#include "studio/controls/grid_test_support.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::test {

// Registers its own address, so it must not be moved or copied while installed.
class OdbcBuilderCatalogue : public shell::CCurrentDataSourceCatalog,
                             public builders::CCatalogTableColumns {
public:
    ~OdbcBuilderCatalogue() override { Uninstall(); }

    // The named tables (of that owner, unless owner is empty), then installed.
    void Read(const ODBCLogin& login, const std::vector<std::string>& names,
              const std::string& owner) {
        auto data = MakeSource(login);
        // A failure here returns from Read with nothing installed; the calling test goes on unless
        // it checks for a fatal failure.
        ASSERT_EQ(data->OpenConnection(0, 0), 0);
        Array lent("catalog", "LOC@1", &ResultStore(), 0, 0);
        data->SetResultArray(&lent);
        CTableCatalogArray all;
        data->GetTableCatalog(&all, nullptr);
        for (uint32_t i = 0; i < all.GetCount(); ++i) {
            Table table{*all.RecordAt(i), {}};
            const std::string name = table.record.table;
            bool wanted = false;
            for (const std::string& n : names)
                wanted = wanted || n == name;
            if (!wanted || (!owner.empty() && std::string(table.record.owner) != owner))
                continue;
            CColumnCatalogArray columns;
            // lent served the previous query too, so its rows are dropped before this table's
            // columns are read.
            lent.Resize(0, 0);
            data->GetColumnCatalog(&table.record, &columns);
            for (uint32_t c = 0; c < columns.GetCount(); ++c)
                table.columns.push_back(*columns.RecordAt(c));
            tables_.push_back(table);
        }
        // lent is declared after data and destroyed first, so data must let go of it here.
        data->SetResultArray(nullptr);
        // Catches a missing table and, with no owner given, a name found under two owners: two
        // names that give three tables fail. tables_ is not emptied, so a second Read after a
        // successful one fails here too.
        ASSERT_EQ(tables_.size(), names.size());
        before_ = shell::SetCurrentDataSourceCatalog(this);
        installed_ = true;
    }
    void Uninstall() {
        if (installed_)
            shell::SetCurrentDataSourceCatalog(before_);
        installed_ = false;
    }

    // The pointer refers into tables_ and is valid only while that vector is unchanged; an unknown
    // name gives null.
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
    void ListColumns(const TTableCatalogRec& table,
                     std::vector<TColumnCatalogRec>& columns) override {
        if (const Table* found = Find(table.table))
            for (const TColumnCatalogRec& c : found->columns)
                columns.push_back(c);
    }

    // The tables' columns (all, or those named) on the clipboard, dropped at a screen point.
    void Drop(const std::vector<std::string>& names, CWnd& under, CPoint screen,
              CDSPref& source, const std::vector<std::string>& onlyColumns = {}) {
        // entries owns the infos and outlives both the pumping and the final Clear, while tables
        // only lends raw pointers.
        std::vector<std::unique_ptr<CTableInfo>> entries;
        std::vector<CTableInfo*> tables;
        for (const std::string& name : names) {
            entries.push_back(Entry(name, onlyColumns));
            tables.push_back(entries.back().get());
        }
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        clipboard.m_pDataSource = &source;
        AddTableColumns(clipboard, tables);
        PostDrop(under, clipboard, screen);
        win::PumpMessages();
        clipboard.Clear();
    }

    std::unique_ptr<CTableInfo> Entry(const std::string& name,
                                      const std::vector<std::string>& onlyColumns = {}) const {
        auto info = std::make_unique<CTableInfo>();
        const Table* table = Find(name.c_str());
        EXPECT_NE(table, nullptr) << name;
        // EXPECT_NE only records the failure, so this return keeps the null pointer from being
        // used below.
        if (table == nullptr)
            return info;
        info->SetName(table->record.table);
        info->SetOwner(table->record.owner);
        for (const TColumnCatalogRec& column : table->columns) {
            // An empty list means every column; otherwise names must match exactly, including
            // case, unlike in FindColumn.
            bool wanted = onlyColumns.empty();
            for (const std::string& c : onlyColumns)
                wanted = wanted || c == column.column;
            if (wanted)
                info->AddColumn(new CColumnInfo(column, &table->record));
        }
        return info;
    }

private:
    struct Table {
        TTableCatalogRec record;
        std::vector<TColumnCatalogRec> columns;
    };
    // The split works on a copy and its prefix is not compared, so of two tables with the same
    // name under different owners the first one read is found.
    const Table* Find(const CString& qualified) const {
        CString name = qualified;
        CString prefix;
        SplitQualifiedName(name, prefix);
        for (const Table& table : tables_)
            if (name.CompareNoCase(table.record.table) == 0)
                return &table;
        return nullptr;
    }

    std::vector<Table> tables_;
    shell::CCurrentDataSourceCatalog* before_ = nullptr;
    bool installed_ = false;
};

}  // namespace corvane::test
