#pragma once
// A current data source's catalogue held in memory, for the editors' column and qualification
// rules: columns are added with their type code.

#include "studio/catalogue_in_memory.h"

namespace corvane::test {

class EditorCatalogue : public CatalogueInMemory {
public:
    void AddColumn(const char* table, const char* name, uint32_t type) {
        TColumnCatalogRec column;
        column.Init();
        column.SetCatalogFirstName(table, -1);
        column.SetColumnName(name, -1);
        column.typeCode = type;
        columns_.push_back(column);
    }
};

}  // namespace corvane::test
