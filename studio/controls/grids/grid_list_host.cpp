/*
 * Keeps one process-wide host pointer and hands out a do-nothing host while that pointer is null,
 * so callers need no null check. Making a data source current goes through this host with a local
 * copy of the definition. The catalogue lookups bypass the host and return new records that the
 * caller owns.
 */
#include "studio/controls/grids/grid_list_host.h"

#include "data/catalog_records.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::controls {
namespace {

class BuiltInHost : public GridListHost {
public:
    void SetCurrentDataSource(const CDSPref&) override {}
    std::unique_ptr<ICustomColumnTextDialog> CreateCustomColumnDialog() override { return nullptr; }
    void RenameCustomColumn(CWnd*, const CString&, const CString&) override {}
};

GridListHost*& InstalledHost() {
    static GridListHost* host = nullptr;
    return host;
}

}  // namespace

void SetGridListHost(GridListHost* host) {
    InstalledHost() = host;
}

// The pointer is read on each call, so a later installation takes effect on the next call, while a
// reference kept from an earlier one still means the old host.
GridListHost& GetGridListHost() {
    static BuiltInHost builtIn;
    GridListHost* host = InstalledHost();
    return host != nullptr ? *host : builtIn;
}

void MakeDataSourceCurrent(const CDSPref* definition) {
    CDSPref current;
    // This copy ends with the call, so a host that keeps the definition must copy it.
    current.CopyFrom(definition);
    GetGridListHost().SetCurrentDataSource(current);
}

std::unique_ptr<CColumnInfo> FindCurrentDataSourceColumn(const CString& table,
                                                         const CString& column) {
    return FindCurrentDataSourceColumnInfo(table, column);
}

std::unique_ptr<CTableInfo> FindCurrentDataSourceTable(const CString& name) {
    shell::CCurrentDataSourceCatalog* catalog = shell::GetCurrentDataSourceCatalog();
    if (catalog == nullptr)
        return nullptr;
    const TTableCatalogRec* record = catalog->FindTable(name);
    if (record == nullptr)
        return nullptr;
    auto table = std::make_unique<CTableInfo>();
    table->SetName(CString(record->table));
    table->SetOwner(CString(record->owner));
    table->SetType(CString(record->type));
    return table;
}

}  // namespace corvane::controls
