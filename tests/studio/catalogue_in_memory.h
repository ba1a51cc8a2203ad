#pragma once
// A current data source's catalogue held in memory as the data-source view holds it, installed
// as the current one while it lives. Tests add the tables and columns they need.

#include <vector>

#include "data/catalog_records.h"
#include "studio/shell/core/sql_names.h"

namespace corvane::test {

class CatalogueInMemory : public shell::CCurrentDataSourceCatalog {
public:
    CatalogueInMemory() { before_ = shell::SetCurrentDataSourceCatalog(this); }
    ~CatalogueInMemory() override { shell::SetCurrentDataSourceCatalog(before_); }
    CatalogueInMemory(const CatalogueInMemory&) = delete;
    CatalogueInMemory& operator=(const CatalogueInMemory&) = delete;

    void AddTable(const char* owner, const char* name) {
        TTableCatalogRec table;
        table.Init();
        table.SetCatalogFirstName(owner, -1);
        table.SetTableName(name, -1);
        table.SetTableType("TABLE", -1);
        tables_.push_back(table);
    }
    void AddTableRecord(const TTableCatalogRec& table) { tables_.push_back(table); }
    // A column record names its table but not the table's owner: give the owner where two
    // schemas share the table's name, so that each table keeps its own columns.
    void AddColumnRecord(const TColumnCatalogRec& column, const char* owner = "") {
        columns_.push_back(column);
        columns_.back().owner = owner;
    }

    const TTableCatalogRec* FindTable(const CString& name) override {
        CString table = name;
        CString owner;
        if (const int dot = table.Find('.'); dot >= 0) {
            owner = table.Left(dot);
            table = table.Mid(dot + 1);
        }
        for (const TTableCatalogRec& t : tables_) {
            if (table.CompareNoCase(t.table) == 0 &&
                (owner.IsEmpty() || owner.CompareNoCase(t.owner) == 0))
                return &t;
        }
        return nullptr;
    }
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        const TTableCatalogRec* t = FindTable(table);
        if (t == nullptr)
            return nullptr;
        for (const Column& c : columns_) {
            if (CString(c.table).CompareNoCase(t->table) == 0 &&
                (c.owner.IsEmpty() || c.owner.CompareNoCase(t->owner) == 0) &&
                column.CompareNoCase(c.column) == 0)
                return &c;
        }
        return nullptr;
    }

protected:
    // A column with the owner of its table; an empty owner belongs to every table of its name.
    struct Column : TColumnCatalogRec {
        Column(const TColumnCatalogRec& record) : TColumnCatalogRec(record) {}  // NOLINT
        CString owner;
    };

    std::vector<TTableCatalogRec> tables_;
    std::vector<Column> columns_;

private:
    shell::CCurrentDataSourceCatalog* before_ = nullptr;
};

}  // namespace corvane::test
