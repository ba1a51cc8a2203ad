#pragma once
// A current data source's catalogue held in memory, installed while it lives, for the editors'
// column and qualification rules.

#include <vector>

#include "data/catalog_records.h"
#include "studio/shell/core/sql_names.h"

namespace corvane::test {

class EditorCatalogue : public shell::CCurrentDataSourceCatalog {
public:
    EditorCatalogue() { before_ = shell::SetCurrentDataSourceCatalog(this); }
    ~EditorCatalogue() override { shell::SetCurrentDataSourceCatalog(before_); }
    EditorCatalogue(const EditorCatalogue&) = delete;
    EditorCatalogue& operator=(const EditorCatalogue&) = delete;

    void AddTable(const char* owner, const char* name) {
        TTableCatalogRec table;
        table.Init();
        table.SetCatalogFirstName(owner, -1);
        table.SetTableName(name, -1);
        table.SetTableType("TABLE", -1);
        tables_.push_back(table);
    }
    void AddColumn(const char* table, const char* name, uint32_t type) {
        TColumnCatalogRec column;
        column.Init();
        column.SetCatalogFirstName(table, -1);
        column.SetColumnName(name, -1);
        column.typeCode = type;
        columns_.push_back(column);
    }

    const TTableCatalogRec* FindTable(const CString& name) override {
        CString table = name;
        CString owner;
        const int dot = table.Find('.');
        if (dot >= 0) {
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
        for (const TColumnCatalogRec& c : columns_) {
            if (CString(c.table).CompareNoCase(t->table) == 0 &&
                column.CompareNoCase(c.column) == 0)
                return &c;
        }
        return nullptr;
    }

private:
    shell::CCurrentDataSourceCatalog* before_ = nullptr;
    std::vector<TTableCatalogRec> tables_;
    std::vector<TColumnCatalogRec> columns_;
};

}  // namespace corvane::test
