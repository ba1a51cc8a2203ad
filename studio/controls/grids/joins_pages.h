#pragma once
// What the joins grid needs of the workspace's data-source view, which lives in a library above
// the controls: the whole catalogue of the data source open there, tables and columns in the
// order the driver reported them. The shell installs its catalogue once at start-up; without one
// the grid has no catalogue, as when no data source is open.
//
// GUI thread only.

class CObList;

namespace corvane::controls {

class IDataSourceViewCatalogue {
public:
    virtual ~IDataSourceViewCatalogue() = default;
    // The CTableInfo records of the open data source, each with its CColumnInfo records, in
    // catalogue order; null when no data source is open. The view keeps them.
    virtual const CObList* GetCatalogTables() = 0;
};

// Installs the catalogue (null: none) and returns the one installed before. The caller keeps it
// alive while installed.
IDataSourceViewCatalogue* SetDataSourceViewCatalogue(IDataSourceViewCatalogue* catalogue);
IDataSourceViewCatalogue* GetDataSourceViewCatalogue();

}  // namespace corvane::controls
