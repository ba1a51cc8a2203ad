#include "studio/shell/workspace_accessors.h"

#include "studio/controls/grids/joins_pages.h"
#include "studio/services/shell_services.h"
#include "studio/shell/core/sql_names.h"

namespace corvane::shell {
namespace {

// The catalogue the SQL name routines see: the data-source view's, whenever they ask.
class WorkspaceCatalog : public CCurrentDataSourceCatalog {
public:
    const TTableCatalogRec* FindTable(const CString& name) override {
        return FindCurrentDataSourceTable(name);
    }
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override {
        return FindCurrentDataSourceColumn(table, column);
    }
};

// The joins grid lists the tables of the view's current data source.
class ViewTablesForJoins : public controls::IDataSourceViewCatalogue {
public:
    const CObList* GetCatalogTables() override {
        CDataSourceViewOps* view = GetDataSourceView();
        return view != nullptr ? view->GetCatalogTables() : nullptr;
    }
};

}  // namespace

void InstallWorkspaceAccessors() {
    static WorkspaceCatalog catalog;
    SetCurrentDataSourceCatalog(&catalog);
    static ViewTablesForJoins tables;
    controls::SetDataSourceViewCatalogue(&tables);
    SetNotJoinedTablesDialog([](const CStringArray& tables) {
        if (Services().showNotJoinedTables)
            Services().showNotJoinedTables(tables);
    });
}

}  // namespace corvane::shell
