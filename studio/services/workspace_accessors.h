#pragma once
// How editors, dialogs and grids all over the studio reach the docking workspace's project and
// data-source views without knowing how the main frame holds its workspace window, and the
// status-bar display and display names of data sources.
//
// Every accessor first finds the main frame and its workspace window; when the main frame, the
// workspace window or the wanted view is missing, it does nothing and answers null, 0 or FALSE.
//
// A data source is described by the data-source part of a database action (TSourceDescriptor):
// the view matches its listed data sources against it.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"

class CDocument;
class CWnd;
class TSourceDescriptor;
class TSourceSpecification;
struct TColumnCatalogRec;
struct TTableCatalogRec;

namespace corvane::shell {

// What the workspace's data-source view does for the accessors; the view class derives from
// this as well as from its window class, and the accessors find it by dynamic_cast.
class CDataSourceViewOps {
public:
    virtual ~CDataSourceViewOps() = default;
    // The view's current data source; null when there is none.
    virtual const TSourceDescriptor* GetCurrent() = 0;
    // Connects the matching listed data source and makes it current; TRUE when connected. On
    // failure the view has no current data source any more.
    virtual BOOL Connect(const TSourceDescriptor& description) = 0;
    // Makes the matching listed data source current without connecting it.
    virtual void SetCurrent(const TSourceDescriptor& description) = 0;
    // The current data source's table whose name equals the part of the given name after its
    // first full stop and, when there is a part before it, whose owner equals that part, case
    // ignored; null when there is none.
    virtual const TTableCatalogRec* FindTable(const CString& name) = 0;
    // The column of that table whose name equals the given one, case ignored; null when none.
    // Both answers are one record each that the next call refills: copy what is kept.
    virtual const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) = 0;
    // The value kept with the list entry of the same name and kind; 0 when there is none.
    virtual LPARAM GetEntryValue(const TSourceDescriptor& description) = 0;
    // The driver description of the listed data source of that name; empty when not listed.
    virtual CString GetDriverName(const CString& name) = 0;
    // The current data source's tables (CTableInfo records, each with its columns) in catalogue
    // order; null when none is open or its catalogue is not loaded. The view keeps them.
    virtual const CObList* GetCatalogTables() { return nullptr; }
};

// The workspace window's view of a WorkspaceViewKind (workspace_window.h).
CWnd* GetWorkspaceView(int kind);
// The document of the project view; null while no project window exists.
CDocument* GetProjectDocument();
// The data-source view itself, as the operations above.
CDataSourceViewOps* GetDataSourceView();

const TSourceDescriptor* GetCurrentDataSource();
// TRUE when the described data source is connected and current; FALSE (and then no data source
// is current) otherwise, and for a null description.
BOOL ConnectDataSource(const TSourceDescriptor* description);
// ConnectDataSource with the data-source part of an action (its file's default resolved); FALSE
// for a null specification.
BOOL SelectDataSourceBySpecification(TSourceSpecification* specification);
void SetCurrentDataSource(const TSourceDescriptor* description);
void SetCurrentDataSourceBySpecification(TSourceSpecification* specification);
const TTableCatalogRec* FindCurrentDataSourceTable(const CString& name);
const TColumnCatalogRec* FindCurrentDataSourceColumn(const CString& table, const CString& column);
// The grids ask it as a yes or no before they accept a dropped column.
LPARAM GetDataSourceEntryValue(const TSourceDescriptor* description);

// Pane 1 of the main frame's status bar shows "Data Source: <name>", or nothing for an empty
// name.
void ShowDataSourceInStatusBar(const CString& name);
// The display name of a data-source kind ("ODBC", "JDBC", ...); any other code leaves the text
// as it is.
void GetDataSourceKindName(DWORD code, CString& text);

}  // namespace corvane::shell
