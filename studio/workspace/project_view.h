#pragma once
// CProjectView: the workspace's Project tab. It owns the studio's one project document and shows
// its item tree (root, the five standard folders, the user's folders, files, data sources,
// objects and sites) in a multi-selection check-box tree, keeps the tree in step with the
// document and the rest of the studio through broadcasts, and carries every project command:
// folders, files, presentation pages, sites with deployment and download, source control, the
// project signature and the opening of project files.
//
// The class is implemented over several files: project_view.cpp (the view, its tree and item
// operations), project_view_open.cpp (new, open, close), project_view_files.cpp (opening files,
// the signature), project_view_commands.cpp, project_view_add.cpp, project_view_drag.cpp,
// project_view_sites.cpp and project_view_scc.cpp. The one message map is project_view.cpp's.
//
// Every command that changes the project first asks the document's CheckOutForEdit; a refusal
// ends the command silently.
//
// GUI thread only; transfer jobs reach the view only through broadcasts.

#include <functional>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/control_messages.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/item_view.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/site_ftp_connection.h"
#include "studio/workspace/zelta_workspace_wnd.h"

class CActionItem;
class CCmdUI;
class CDocument;
class CMenu;
class TDependencyList;
class TQuerySpecification;

// ---- Messages of the tree's drag support and check boxes that the view answers ---------------
// WM_DRAGDROP_ENTER (0x1794): wParam the drag type, TRUE for 512.
// WM_DRAGDROP_BEGIN (0x17AE): lParam a zero-terminated tree item array; may they be dragged.
// WM_DRAGDROP_GETDATA (0x17B1): 256 when a selected item is an object, else 512.
// WM_DRAGDROP_OVER (0x17A2): wParam the dragged items, lParam the screen point; the target.
// WM_DRAGDROP_MOVE (0x1788): wParam the target tree item, lParam the dragged items; the drop.
// WM_GRIDLIST_DELETE (0x178E): the tree's Delete key.
// WM_TREEDLX_ENDEDIT (0xBCF): a click on a check box, wParam the tree item.

// ---- Picture strip of the Project tab -----------------------------------------------------------
constexpr UINT kProjectViewBitmapId = 668;
constexpr int kProjectImageRoot = 1;
constexpr int kProjectImageFiles = 5;
constexpr int kProjectImagePages = 6;
constexpr int kProjectImageDataSources = 7;
constexpr int kProjectImageObjects = 8;
constexpr int kProjectImageSites = 24;

// The indent of the tree's levels, in pixels.
constexpr int kProjectTreeIndent = 24;

// ---- Texts --------------------------------------------------------------------------------------
extern const char kProjectRootLabelFormat[];         // 2135 "%1 Project"
extern const char kNewProjectNameFormat[];           // 4105 "Project%u.%s"
extern const char kProjectExtensionText[];           // 63845 "zep"
extern const char kProjectFilterText[];              // 63843
extern const char kOpenProjectTitle[];               // 64065
extern const char kCreateProjectTitle[];             // 64066
extern const char kProjectReadOnlyWarning[];         // 64292
extern const char kProjectReadErrorText[];           // 61373
extern const char kProjectConvertReadOnlyText[];     // 61372
extern const char kProjectNotValidText[];            // 61359
extern const char kProjectSaveFileErrorText[];       // 32932
extern const char kProjectNoAccessText[];            // 61335 (with %s)
extern const char kCloseProjectDocumentsQuestion[];  // 61357
extern const char kMissingFileQuestion[];            // 64049 (with %s)
extern const char kSignatureSaveFilesQuestion[];     // 64186
extern const char kFilesNotUpdatedCaption[];         // 64299
extern const char kFilesNotUpdatedText[];            // 64187
extern const char kSignatureNotUpdatedText[];        // 64298
extern const char kProjectNameNotStorableText[];     // a project file name the project cannot hold

// ---- Dialogs the view runs ----------------------------------------------------------------------
// The dialogs' library fills these at start-up; tests fill them with answers of their own. An
// empty entry behaves as the user's Cancel.
struct ProjectViewDialogs {
    // "Modify Project AST Signature": signature in and out (three of A-Z without I and O, and
    // 0-9); IDOK or IDCANCEL.
    std::function<INT_PTR(CString& signature)> runModifySignature;
    // "Choose a Site" in add mode: the chosen site names of the registry; IDOK or IDCANCEL. The
    // view reads the chosen sites' records and adds them.
    std::function<INT_PTR(const CStringList& registrySites, CStringList& chosen)> runAddSites;
    // "Choose a Site" in choose mode over the project's site names: the chosen one.
    std::function<INT_PTR(const CStringList& projectSites, CString& chosen)> runChooseSite;
    // The transfer progress dialog (template 763) shown for a deployment or download.
    std::function<void()> showTransferProgress;
};

// The one set of the process.
ProjectViewDialogs& ProjectViewDialogServices();

class CProjectView : public CItemView, public CWorkspaceProjectOperations {
    DECLARE_DYNCREATE(CProjectView)
public:
    CProjectView();
    ~CProjectView() override;

    // ---- Workspace view (project_view.cpp) ----
    // CanRemove.
    BOOL CanDelete() override;
    // The window "ProjectView", visible, as the workspace's child.
    BOOL CreateInWorkspace(CWorkspaceWnd* pWorkspace, CWnd* pParent, UINT nID) override;
    // The project entries in front of the item views' (project_view_commands.cpp builds them
    // through AddProjectMenuEntries).
    void FillContextMenu(CMenu* pMenu, int x, int y) override;
    // Saves and empties the project.
    void OnRemovedFromWorkspace(CWorkspaceWnd* pWorkspace) override;
    // Broadcasts 0x2001 with the view, once however activations nest.
    void OnActivateView() override;
    // The item's picture (-1: computed; missing files ghosted), inserted with CItemView's
    // insertion; a file's source-control box refreshed while boxes are on.
    HTREEITEM InsertItem(HTREEITEM hParent, CProjectItem* item, int nImage = -1,
                         int nSelectedImage = -1, BOOL bSkipFolderCheck = FALSE) override;

    // The item's picture in the tree: CItemView's, ghosted for a file the disk no longer has.
    int GetProjectItemImage(CProjectItem* item);

    CProjectDocument& GetDocument() { return projectDocument; }
    CSiteFtpConnection& GetSiteConnection() { return siteConnection; }
    // The root tree item (the project), null when the tree is empty.
    HTREEITEM GetRootTreeItem() const;
    // A transfer job of the view's site connection is running.
    BOOL IsTransferRunning() const { return siteConnection.IsTransferRunning(); }
    // Edit permission of the project document: menu form (0, 1, 1) or label-edit form (1, 0, 1).
    BOOL CheckOutProject(BOOL labelEditForm = FALSE);
    // Broadcasts code with data through the application's service; sent unless post.
    void Broadcast(UINT code, LPARAM data = 0, BOOL post = FALSE);
    // Saves the project document; its result (0 written).
    int SaveProjectDocument();

    // ---- Item operations (project_view.cpp) ----
    // The item's tree item under the folder's; unless alreadyInFolder the name must be unique
    // and the item is added to the folder first. Null when refused.
    HTREEITEM AddItemToFolder(CProjectItemFolder* folder, CProjectItem* item, BOOL alreadyInFolder);
    // Removes and deletes a non-fixed item (0x1005 first); 0 for null, fixed and standard items.
    BOOL RemoveItem(CProjectItem* item);
    // 0 for a null item, an empty or unstorable name, or a clash (the old name kept).
    BOOL RenameItem(CProjectItem* item, const CString& newName);
    // Makes name unique for the item (base followed by 1, 2, ...), at most 256 characters.
    void MakeUniqueItemName(CProjectItem* item, CString& name);
    // Items whose kind meets mask and whose selection state matches (1 selected, 0 unselected,
    // -1 all); with mask bit 0x1 the root first. The count.
    int CollectItems(DWORD mask, CProjectItemList& list, int selection, BOOL withAncestors,
                     BOOL wholeProject);
    // The recursive step: each child's descendants, then the child.
    void CollectItemsUnder(HTREEITEM hParent, DWORD mask, CProjectItemList& list, int selection,
                           BOOL withAncestors);
    // The project holds an application or class file whose path is the action's document's.
    BOOL FindZafItemForAction(CActionItem* actionItem);
    // New items (the caller owns them) for the application, class and text files of the Files
    // folder in tree order from the start; startIndex receives the starting item's position.
    int CollectFileItems(CProjectItemList& list, int& startIndex, BOOL startOption, BOOL fromRoot);
    // The Data Sources and Objects folders' tree items rebuilt from the document.
    void RefreshDependencyFolders();
    // The first selected tree item is the root.
    BOOL IsRootSelected() override;
    // The five standard folders get their pictures.
    void SetStandardFolderImages();
    // The first file item of the project (or of within) with the path, '/' or '\\' separated.
    CProjectItem* FindItemByPath(const CString& path, CProjectItemFolder* within = nullptr);
    // Selects the one tree item (selection cleared, caret set).
    void SelectOnly(HTREEITEM hItem);
    // The index of a tree item in tree order, and the tree item at an index (clamped).
    int TreeIndexOf(HTREEITEM hItem) const;
    HTREEITEM TreeItemAt(int index) const;

    // ---- Opening, creating, closing (project_view_open.cpp) ----
    // NewProject (below, 1 when a new project was created and shown).
    // The Open Project dialog, then OpenProjectFile.
    int OpenProject(BOOL quiet);
    // 1 when the project is open and shown.
    int OpenProjectFile(LPCSTR lpszPath, BOOL quiet);
    // 1 when the project was closed.
    int CloseProject(BOOL repopulate, BOOL quiet);
    int ReopenProject(BOOL flag);
    // Closes the studio documents of the project's files; 0 when the user declined.
    int CloseProjectDocuments(BOOL ask);
    // Rebuilds the tree from the document with the saved expansion.
    void PopulateTree();

    // ---- Opening files and the signature (project_view_files.cpp) ----
    void OnOpen();
    void OpenItem(CProjectItem* item);
    BOOL OpenItemInStudio(CProjectItem* item, BOOL useFirstTemplate);
    static BOOL UseBuiltInEditor();
    static BOOL IsStudioEditor(LPCSTR lpszPath);
    void ModifyProjectSignature();
    // 0 updated or nothing to do, 1 not opened / refused / conversion declined, 2 skipped after
    // a cancelled conversion question, 4 the signature could not be written.
    int ApplySignatureToFile(CProjectItem* item);
    void ReportFilesNotUpdated(const CStringList& paths);
    void ReportSignatureNotUpdated(const CStringList& paths);
    // An application file of the list has a document open in the studio.
    BOOL AnyDocumentOpen(const CProjectItemList& items);
    // Starts a run of conversion decisions for count files.
    void ResetConvertDecisions(int count);

    // ---- Commands (project_view_commands.cpp) ----
    void AddProjectMenuEntries(CMenu* pMenu);
    BOOL CanRemove();
    BOOL CanCreateFolder();
    BOOL CanRename();
    BOOL CanDeploy();
    BOOL CanAddFilesToFolder();
    HTREEITEM GetTopLevelItem(HTREEITEM hItem) const;
    void OnNewFolder();
    void OnRename();
    void BeginRename(CProjectItem* item);
    void OnRemove();
    void OnDelete();
    void RemoveSelectedItems();
    // Clears the reference when the item was a presentation page taken out of the pages only.
    void RemovePresentationTwin(CProjectItem*& item);
    void RemovePresentationPages(const CStringList& paths);
    void RemoveItemsByPath(const CStringList& paths);
    void AskRemoveMissingItem(CProjectItem* item, UINT messageId);
    void OnPresentationPage();
    void TogglePresentationPage(CProjectItem* item);
    void ClearPresentationFlag(const CString& path);
    void ResolveDependency();

    // ---- Site commands (project_view_sites.cpp) ----
    void OnAddSite();
    // Broadcast 0x6100: the chosen registry sites as site records (the sender owns them).
    void AddSites(CProjectItemList* siteRecords);
    // Broadcast 0x6101: the site record from the site's properties page.
    void OnSiteChanged(CProjectItemSite* record);
    void OnDefaultSite();
    BOOL AreSitesDefined();
    // Sites are defined and the dialog that picks them is there.
    BOOL CanAddSite();
    // The signature's dialog is there.
    BOOL CanModifySignature() const;
    CProjectItemSite* GetDefaultSite();
    void OnDeploy();
    void OnDeployTo();
    void OnDownload();
    void OnDownloadFrom();
    void BrowseSite();
    void Deploy(CProjectItemSite* site);
    void Download(CProjectItemSite* site);
    void DownloadItems(CProjectItemSite* site, CProjectItemList& items);

    // ---- Source control (project_view_scc.cpp) ----
    void UpdateSccState(LPCSTR lpszPath);
    void UpdateSccStates(const CStringList& paths);
    void UpdateAllSccStates();
    void DoSccCommand(int command);
    void AddSccMenuItems(CMenu* pMenu, UINT position);
    int PromptAddToSourceControl(const CStringList& addedPaths);

    // ---- Adding files (project_view_add.cpp) ----
    void OnAddFiles();
    void OnAddFilesToFolder();
    void ShowAddFilesDialog(BOOL filesFolder);
    void AddFiles(CProjectItemFolder* target, const CStringList& paths);
    BOOL AddFileToProject(CProjectItemFolder* folder, const CString& path);
    BOOL AddDirectory(CProjectItemFolder* parent, const CString& directory, LPCSTR pattern,
                      BOOL reuse);
    BOOL AddDirectoryContents(CProjectItemFolder* folder, const CString& directory, LPCSTR pattern);
    void AddPathsToFolder(CProjectItemFolder* folder, const CStringList& paths, BOOL save);
    static int CountFiles(const CString& directory);
    // Expands the target's tree item (or the root's, or repaints) and selects the root.
    void ShowAddedUnder(CProjectItemFolder* target);

    // ---- Drag and drop (project_view_drag.cpp) ----
    HTREEITEM GetDropTarget(const HTREEITEM* draggedItems, CPoint screenPoint);
    void OnDrop(HTREEITEM hTarget, const HTREEITEM* draggedItems);
    BOOL MoveItem(CProjectItem* item, CProjectItemFolder* folder);
    BOOL MoveTreeItem(HTREEITEM hNewParent, HTREEITEM hItem);

    // ---- CWorkspaceProjectOperations ----
    // New, Open and Close of the Project menu are NewProject, BrowseOpenProject and
    // CloseProject (not repopulating the tree, not quiet).
    BOOL IsProjectEmpty() override;
    CString GetProjectPath() override;
    // Adds the file to the Files folder through AddFiles.
    BOOL AddFileToProject(LPCSTR lpszPath) override;
    int SaveProject() override;
    BOOL CloseProject() override;
    int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) override;
    BOOL OpenProjectFile(LPCSTR lpszPath) override;
    BOOL NewProject() override;
    BOOL BrowseOpenProject() override;
    void ReloadProject() override;
    CDocument* GetProjectDocument() override;
    void ResolveDependencies(const TDependencyList& dependencies) override;
    int CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors, BOOL wholeProject,
                         CStringList& paths) override;
    void SaveItemDocuments(DWORD kindMask, int selection, BOOL withAncestors,
                           BOOL wholeProject) override;
    // Source control (project_view_scc.cpp).
    int BindToSourceControl() override;
    void RemoveSccBinding(BOOL bSave) override;
    void RefreshSccState(LPCSTR lpszPath) override;

    // ---- Conversion decisions of a signature or add-files run ----
    BYTE convertDecided2 = 0;
    BYTE convertDecided3 = 0;
    int convertFileCount = 0;
    BYTE convertSkipAll = 0;
    BYTE convertAll2 = 0;
    BYTE convertAll3 = 0;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnDragTypeQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragAllowedQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragKindQuery(WPARAM wParam, LPARAM lParam);
    void OnModifySignatureCommand();
    void OnOpenCommand();

    // Command handlers and messages of the other files.
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnTreeDeleteKey(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckBoxClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropTargetQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropMessage(WPARAM wParam, LPARAM lParam);
    void OnDropFiles(HDROP hDropInfo);
    void OnSccCommand(UINT nID);
    // Each enable rule (focus rule where the menu's Edit entries ask it).
    void OnUpdateNewFolder(CCmdUI* pCmdUI);
    void OnUpdateAddSite(CCmdUI* pCmdUI);
    void OnUpdateDeploy(CCmdUI* pCmdUI);
    void OnUpdateRemove(CCmdUI* pCmdUI);
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateBrowseSite(CCmdUI* pCmdUI);
    void OnUpdateAddFilesToFolder(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    void OnUpdateModifySignature(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CProjectDocument projectDocument;
    CSiteFtpConnection siteConnection;
    // The transfer dialog's window was made (it is made on the first transfer).
    BOOL transferDialogCreated = FALSE;
    CString editLabelText;
    // Set while CItemView inserts an item: its passing expansions are no user's collapse.
    BOOL insertingItem = FALSE;
};

// The paths name the same file: the program's texts compared with either separator.
BOOL SameStoredPath(const CString& a, const CString& b);
// A name an item may take: not empty, not "." or "..", no ":", separators, control characters
// or bytes the code page has no character for.
BOOL CanStoreItemName(const CString& name);
// The program's text of a path with '\\' separators, the form project items hold.
CString BackslashForm(const CString& path);

// Makes the workspace window create a project view for its Project tab (kind 1).
void RegisterProjectView();
