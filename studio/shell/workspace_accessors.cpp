#include "studio/shell/workspace_accessors.h"

#include "data/catalog_records.h"
#include "studio/builders/core/page_models.h"
#include "studio/controls/grids/joins_pages.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/sql_names.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::shell {
namespace {

// The catalogue the SQL name routines see: the data-source view's, whenever they ask. The
// builders also list a table's columns through it, to know its keys.
class WorkspaceCatalog : public CCurrentDataSourceCatalog, public builders::CCatalogTableColumns {
public:
    void ListColumns(const TTableCatalogRec& table,
                     std::vector<TColumnCatalogRec>& columns) override {
        CDataSourceViewOps* view = GetDataSourceView();
        const CObList* tables = view != nullptr ? view->GetCatalogTables() : nullptr;
        if (tables == nullptr)
            return;
        for (POSITION pos = tables->GetHeadPosition(); pos != nullptr;) {
            const auto* info = static_cast<const CTableInfo*>(tables->GetNext(pos));
            if (info->GetName().CompareNoCase(table.table) != 0 ||
                (table.owner[0] != '\0' && !info->GetOwner().IsEmpty() &&
                 info->GetOwner().CompareNoCase(table.owner) != 0))
                continue;
            const CString qualified = info->GetQualifiedName();
            for (POSITION at = info->m_lstColumns.GetHeadPosition(); at != nullptr;) {
                const auto* column = static_cast<const CColumnInfo*>(info->m_lstColumns.GetNext(at));
                // The view answers every column in one record it refills: each is copied.
                if (const TColumnCatalogRec* record =
                        FindCurrentDataSourceColumn(qualified, column->GetColumnName()))
                    columns.push_back(*record);
            }
            return;
        }
    }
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
        if (Dialogs().showNotJoinedTables)
            Dialogs().showNotJoinedTables(tables);
    });
}

}  // namespace corvane::shell
