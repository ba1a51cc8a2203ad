#pragma once
// The "Data Sources" tab of the workspace window: one tree of every data source the studio
// knows, under one root per kind (JDBC, ODBC, Oracle), with the tables of a connected data
// source below it and their columns below them. The user defines, edits and deletes data
// sources here, connects to browse a catalogue, marks primary keys and drags tables and columns
// into editors; the rest of the studio asks the view for the current data source and its
// catalogue.
//
// Tree levels, told apart by ancestry alone: kind root, data source (item data its CDSInfo,
// owned by the view's list), table (its CTableInfo, owned by the data source's table list) and
// column (its CColumnInfo, owned by its table). An unloaded data source has one placeholder
// child so that it shows an expand button.
//
// GUI thread only.

#include "data/catalog_records.h"
#include "data/jdbc_definitions.h"
#include "model/source_specification.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/image_list.h"
#include "studio/controls/trees/drag_tree_ctrl.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/data_source_services.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/workspace_view.h"
#include "studio/workspace/zelta_workspace_wnd.h"

class CDataSourceInfo;
class CDataSourceView;
class TDSrcTypeManager;

// Child window id of the tree.
constexpr UINT kDataSourceTreeId = 6550;

// Images of the tree's picture list.
enum DataSourceImage : int {
    kImageKindRoot = 0,
    kImageTable = 2,
    kImageTableSelected = 3,
    kImageColumn = 4,
    kImageColumnSelected = 5,
    kImageKeyColumn = 6,
    kImageKeyColumnSelected = 7,
    kImageODBC = 8,
    kImageODBCSelected = 9,
    kImageOracle = 10,
    kImageOracleSelected = 11,
    kImageJDBC = 15,
    kImageJDBCSelected = 16,
};

// The bitmap of the tree's seventeen pictures, registered by RegisterDataSourceViewImages (the
// view does so when it is created).
constexpr UINT kDataSourceViewImages = 417;
void RegisterDataSourceViewImages();
// Registers a strip of one 16 x 16 picture a data-source kind (ODBC 0, Oracle 1, JDBC 3) on white
// as the bitmap resource of that id.
void RegisterDataSourceKindImages(UINT id);

// Tool-tip texts are cut to this buffer, terminator included.
constexpr int kDataSourceTipSize = 80;

// Project items of a table and a column node: they point at the view's records, owning none.
class CDataSourceTableProjectItem : public CProjectItemDataSourceTable {
public:
    using CProjectItemDataSourceTable::CProjectItemDataSourceTable;
    CTableInfo* m_pTable = nullptr;
};

class CDataSourceColumnProjectItem : public CProjectItemDataSourceColumn {
public:
    using CProjectItemDataSourceColumn::CProjectItemDataSourceColumn;
    CTableInfo* m_pTable = nullptr;
    CColumnInfo* m_pColumn = nullptr;
};

class CDataSourceTreeCtrl : public CDragTreeCtrl {
    DECLARE_DYNAMIC(CDataSourceTreeCtrl)
public:
    CDataSourceTreeCtrl() = default;
    ~CDataSourceTreeCtrl() override = default;

    CDataSourceView* m_pView = nullptr;
    // The current data source is drawn in it.
    CFont m_boldFont;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};

class CDataSourceView : public CWorkspaceView,
                        public corvane::shell::CDataSourceViewOps,
                        public corvane::shell::CDataSourceCommands,
                        public CDataSourceViewAccess,
                        public CDataSourceDriverDescriptions {
    DECLARE_DYNAMIC(CDataSourceView)
public:
    CDataSourceView();
    ~CDataSourceView() override;

    // CWorkspaceView
    BOOL CanDelete() override;
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    int GetSelectedItems(CProjectItemList& list, DWORD kindMask) override;
    void FreeSelectedItems(CProjectItemList& list) override;
    void FillContextMenu(CMenu* pMenu, int x, int y) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Operations of the other subsystems.
    void SetCurrentDataSource(const CDSPref* definition);
    BOOL SelectDataSource(CDSPref* definition);
    BOOL ConnectDataSource(CDSPref* definition);
    BOOL IsDataSourceLoaded(const CDSPref* definition);
    CObList* GetCurrentTableList();
    CTableInfo* FindCurrentTable(const CString& name);
    CColumnInfo* FindCurrentColumn(const CString& table, const CString& column);
    // The driver description of the first data source of that name (letter case counts).
    CString GetDriverName(const CString& name) override;
    // Fills the definition with the listed data source of that name and kind, asking for the
    // login first when allowed and needed; FALSE when it is not listed or the login was cancelled.
    BOOL LookupDataSource(const CString& name, DWORD kind, CDSPref* definition, BOOL allowLogin);
    void UpdateCredentials(const CDSPref* definition);
    void GetSelectedObjectNames(CStringList& names);
    CDSInfo* GetCurrentDataSource() const { return m_pCurrent; }

    // Commands.
    void OnDataSourceCommand(UINT nID);
    BOOL IsCommandEnabled(UINT nID) override;
    BOOL IsCommandChecked(UINT nID);
    void DeleteSelectedDataSources();
    void AddNewDataSource(UINT nID);
    void ModifyDataSource();
    void SelectTables();
    void ReloadDataSource();
    void TogglePrimaryKey();
    // Null when the selection spans two data sources.
    TDSInfoClipboard* FillClipboardFromSelection(const POINT& point);

    // Catalogue.
    BOOL LoadDataSourceItem(HTREEITEM hItem, BOOL bForce);
    // A new list the caller owns, or null.
    CObList* ConnectAndFetchTables(CDSInfo* info, BOOL bForce);
    void InsertTables(CDSInfo* info);
    void InsertColumns(CTableInfo* table);
    void UpdateDataSourceLabel(CDSInfo* info);
    // FALSE when the column has no node to name its registry key after.
    BOOL UpdateColumnItem(CColumnInfo* column);
    // The registry key of a column's primary-key flag, from its node's kind root and data
    // source; empty when the column has no node.
    CString PrimaryKeyRegistryKey(const CColumnInfo* column, HTREEITEM hTableItem) const;
    // The same key less the column's table name, which follows it; empty when there is none.
    CString PrimaryKeysRegistryKey(HTREEITEM hTableItem) const;
    void SavePrimaryKeyFlag(CColumnInfo* column);
    void LoadPrimaryKeyFlag(CColumnInfo* column, HTREEITEM hTableItem);
    // From an open key; a missing value leaves the flag as it is.
    static void ReadPrimaryKeyFlag(HKEY key, CColumnInfo* column);
    // The tool-tip text of an item, cut to the tip buffer; empty for none or a kind root.
    CString GetItemTipText(HTREEITEM hItem);

    // The JDBC list: sorted, written to jdbc.ini and read again by the Java side. FALSE (after
    // telling the user) when the file could not be written, when it could not be read whole at
    // creation (it is then never replaced) or when the Java side refused.
    BOOL RestartJDBCEnvironment();
    const CString& GetJDBCListPath() const { return m_strJDBCListPath; }

    // The tree's node kinds.
    BOOL IsKindRoot(HTREEITEM hItem) const;
    BOOL IsDataSourceItem(HTREEITEM hItem) const;
    BOOL IsTableItem(HTREEITEM hItem) const;
    BOOL IsColumnItem(HTREEITEM hItem) const;
    // The kind root above (or at) the item; null for none.
    HTREEITEM GetKindRootOf(HTREEITEM hItem) const;
    // Whether the dialog that defines data sources of the root's kind is there.
    BOOL HasDefinitionDialog(HTREEITEM root) const;
    // The first selected kind root (Oracle, ODBC, JDBC), or null.
    HTREEITEM SelectedKindRoot();
    // The data-source node above (or at) the item; null under no data source.
    HTREEITEM GetDataSourceItemOf(HTREEITEM hItem) const;
    CDSInfo* GetDataSourceInfo(HTREEITEM hItem) const;
    // The label of a data source cut back to its name when its tables are loaded.
    CString GetDataSourceName(HTREEITEM hItem) const;

    CDataSourceTreeCtrl& GetTree() { return m_tree; }
    CImageList& GetImageList() { return m_imageList; }
    HTREEITEM GetJDBCRoot() const { return m_hJDBCRoot; }
    HTREEITEM GetODBCRoot() const { return m_hODBCRoot; }
    HTREEITEM GetOracleRoot() const { return m_hOracleRoot; }
    const CList<CDSInfo*, CDSInfo*>& GetDataSources() const { return m_dataSources; }

    // corvane::shell::CDataSourceViewOps
    const TSourceDescriptor* GetCurrent() override;
    BOOL Connect(const TSourceDescriptor& description) override;
    void SetCurrent(const TSourceDescriptor& description) override;
    const TTableCatalogRec* FindTable(const CString& name) override;
    const TColumnCatalogRec* FindColumn(const CString& table, const CString& column) override;
    LPARAM GetEntryValue(const TSourceDescriptor& description) override;
    const CObList* GetCatalogTables() override { return GetCurrentTableList(); }

    // corvane::shell::CDataSourceCommands
    void DoCommand(UINT nID) override { OnDataSourceCommand(nID); }
    BOOL IsPrimaryKeyChecked() override { return IsCommandChecked(ID_DATASOURCE_PRIMARY_KEY); }

    // CDataSourceViewAccess
    CString GetSelectedDataSourceName() override;
    JDBCCache* GetJDBCList() override { return &m_jdbcList; }

    // CDataSourceDriverDescriptions
    CString GetDriverDescription(LPCSTR lpszName) override { return GetDriverName(lpszName); }

    // A loaded data source's "name (user)" label back to the name.
    static CString LabelToName(const CString& label);

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanDrag(WPARAM wParam, LPARAM lParam);
    // WM_DRAGDROP_GETDATA: the tree's drag carries data-source items (kDragDataDataSource).
    LRESULT OnDragDataQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnTreeDrop(WPARAM wParam, LPARAM lParam);
    void OnEditDelete();
    DECLARE_MESSAGE_MAP()

    // Inserts the kind roots and every data source of every kind.
    void InsertKindRoots();
    // Every kind (null root) at creation, or the data sources of one kind root that the tree
    // does not show yet. The number of nodes added.
    int InsertDataSources(HTREEITEM hRoot);
    HTREEITEM InsertDataSourceNode(TDSrcTypeManager* manager, HTREEITEM hRoot, const CString& name,
                                   const CString& description);
    // The position after which a child of that text goes.
    HTREEITEM SortedInsertAfter(HTREEITEM hParent, const CString& text) const;
    TDSrcTypeManager* ManagerOfRoot(HTREEITEM hRoot, class TDSrcTypeManagerList& managers) const;
    // Deletes a data source's node and record (the current data source is forgotten with it).
    void RemoveDataSourceNode(HTREEITEM hItem);
    CDSInfo* FindListed(const CDSPref* definition) const;
    void LoadJDBCList();
    void SelectionNotice();
    void ActivationNotice();
    // The login dialog over a catalogue on the definition; TRUE on OK, the data source's login
    // taken from what was entered (and stored with "remember").
    BOOL RunLogin(CDSInfo* info, CDataSourceInfo* catalog, const CString& shownName);
    // Opens the catalogue's connection with the status text "Connecting..."; its result.
    int16_t ConnectQuietly(CDataSourceInfo* catalog);
    enum LoginOutcome { kLoginConnected, kLoginCancelled, kLoginFailed };
    // For a data source that asks for its login: its stored settings are tried first, so that
    // one needing no user name or password opens without the dialog; the login is asked when
    // the server refused those settings for a login reason, or at once for a kind that holds no
    // settings of its own. A failure for any other reason is reported (kLoginFailed).
    LoginOutcome ConnectWithLogin(CDSInfo* info, CDataSourceInfo* catalog,
                                  const CString& shownName);
    void SetStatusText(const CString& text);
    void RedrawTree();

    CDataSourceTreeCtrl m_tree;
    CDSInfo* m_pCurrent = nullptr;
    CList<CDSInfo*, CDSInfo*> m_dataSources{10};
    CImageList m_imageList;
    HTREEITEM m_hJDBCRoot = nullptr;
    HTREEITEM m_hODBCRoot = nullptr;
    HTREEITEM m_hOracleRoot = nullptr;
    JDBCCache m_jdbcList;
    CString m_strJDBCListPath;
    BOOL m_bJDBCListUnreadable = FALSE;

    CString m_strDriverName;
    TSourceDescriptor m_currentDescriptor;
    TTableCatalogRec m_tableRecord{};
    TColumnCatalogRec m_columnRecord{};

    static BOOL s_bActivating;
};

// Registers the view's factory with the workspace window for the data-source kind.
void RegisterDataSourceView();
