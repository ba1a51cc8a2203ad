#pragma once
// The docking workspace window and its tabs' views, as the shell and the editors reach them.
//
// GUI thread only.

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/sec/sec_control_bar.h"
#include "studio/shell/core/source_control_client.h"

class CDocument;
class CWnd;
class TDependencyList;

namespace corvane::shell {

// The kinds of the workspace window's tabs.
enum WorkspaceViewKind : int {
    kWorkspaceProjectView = 1,
    kWorkspaceDataSourceView = 2,
    kWorkspaceSnippetView = 3,
    kWorkspaceObjectView = 4,
};

// The docking workspace window with its project, data-source, snippet and object tabs, and the
// project operations the main frame asks of its project view and document.
class CWorkspaceWindowBase : public SECControlBar {
public:
    // The view of a tab, or null (the project view only while its window exists).
    virtual CWnd* GetView(int kind) = 0;
    // FALSE when there is no such view or it has no tab.
    virtual BOOL ActivateViewTab(int kind) = 0;
    virtual BOOL HasViewTab(int kind) = 0;
    // Brings the next tab (the previous one when backwards) to the front, wrapping around.
    virtual void CycleTab(BOOL backwards) = 0;
    // TRUE when the Project tab was added or removed, FALSE when it already was as asked.
    virtual BOOL ShowProjectTab(BOOL show) = 0;
    // TRUE when the project tab was shown and is now taken off.
    virtual BOOL RemoveProjectTab() = 0;

    // TRUE without a project view or document, without a project path, or when none of the
    // project's top-level folders holds an item.
    virtual BOOL IsProjectEmpty() = 0;
    // The path of the open project file; empty when no project with a path is open.
    virtual CString GetProjectPath() = 0;
    // Adds a file to the project's default folder; non-zero on success.
    virtual BOOL AddFileToProject(LPCSTR lpszPath) = 0;
    // Writes the project file; the project document's result code (0 success).
    virtual int SaveProject() = 0;
    // Closes the project as the project view does (the user may refuse); FALSE when refused.
    virtual BOOL CloseProject() = 0;
    // The local paths of the project tree's selected items: files only, or files and folders.
    virtual int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) = 0;
    // Whether the project tree's selected item is its root.
    virtual BOOL IsRootSelected() = 0;

    // Opens a project file as the current project through the project view; FALSE without a
    // project view or when the file cannot be opened.
    virtual BOOL OpenProjectFile(LPCSTR lpszPath) {
        (void)lpszPath;
        return FALSE;
    }
    // The project view's "Create a Project File" dialog and the new project; FALSE when it ended
    // without a project (or there is no project view).
    virtual BOOL NewProject() { return FALSE; }
    // The project view asks for a project file and opens it; FALSE when nothing was opened.
    virtual BOOL BrowseOpenProject() { return FALSE; }
    // Closes the project and opens it again from the same path.
    virtual void ReloadProject() {}
    // The project view's document, or null.
    virtual CDocument* GetProjectDocument() { return nullptr; }
    // The driver description the data-source view shows for the data source of that name;
    // empty when the view does not hold it.
    virtual CString GetDataSourceDriverDescription(LPCSTR lpszName) {
        (void)lpszName;
        return CString();
    }
    // Turns an application file's dependencies into project items and shows the project's
    // unresolved-dependencies warning for those the project does not hold.
    virtual void ResolveDependencies(const TDependencyList& dependencies) { (void)dependencies; }

    // The local paths of the project items whose kind matches the mask (bit 0x1: the project
    // itself, first) and whose selection state matches: 1 selected (withAncestors: an item
    // under a selected one counts as selected), 0 unselected, -1 all. The number of paths.
    virtual int CollectItemPaths(DWORD /*kindMask*/, int /*selection*/, BOOL /*withAncestors*/,
                                 BOOL /*wholeProject*/, CStringList& paths) {
        paths.RemoveAll();
        return 0;
    }
    // Asks the items picked as by CollectItemPaths to save their open documents.
    virtual void SaveItemDocuments(DWORD /*kindMask*/, int /*selection*/, BOOL /*withAncestors*/,
                                   BOOL /*wholeProject*/) {}
    // Binds the project to a source-control project; the provider's result code.
    virtual int BindToSourceControl() { return kSccNoServer; }
    // Clears the project's source-control binding, writing the project file with bSave.
    virtual void RemoveSccBinding(BOOL /*bSave*/) {}
    // Shows the source-control state of the path's items anew.
    virtual void RefreshSccState(LPCSTR /*lpszPath*/) {}
};

// The snippet tab's view: its commands (new snippet, new folder, rename, insert, copy, delete,
// edit) and their enabling tests.
class CSnippetCommands {
public:
    virtual ~CSnippetCommands() = default;
    virtual void OnSnippetCommand(UINT nID) = 0;
    virtual BOOL IsSnippetCommandEnabled(UINT nID) = 0;
};

// The data-source tab's view.
class CDataSourceCommands {
public:
    virtual ~CDataSourceCommands() = default;
    virtual void DoCommand(UINT nID) = 0;
    virtual BOOL IsCommandEnabled(UINT nID) = 0;
    virtual BOOL IsPrimaryKeyChecked() = 0;
};

// The objects tab's view.
class CObjectCommands {
public:
    virtual ~CObjectCommands() = default;
    virtual BOOL CanAddObjects() = 0;
};

// A view of the workspace window that may have its selection deleted.
class CDeletableSelection {
public:
    virtual ~CDeletableSelection() = default;
    virtual BOOL CanDeleteSelection() = 0;
};

// The snippet view's folder of the current action's columns.
class CColumnSnippets {
public:
    virtual ~CColumnSnippets() = default;
    // One snippet per column name.
    virtual void AddColumnSnippets(const CStringList& columns) = 0;
    virtual void ClearColumnSnippets() = 0;
};

}  // namespace corvane::shell
