#pragma once
// The studio's workspace window: the tabbed bar with the Project, Data Sources, Objects and
// Snippets tabs, their icons and tool tips, and the project operations the main frame asks of
// the Project tab.
//
// The tabs' views live in libraries of their own, so the window does not make them itself: each
// library registers, at start-up, a factory for its view kind with SetWorkspaceViewFactory
// (kinds 1 project view, 2 data-source view, 4 object view, 5 snippet page). The window calls
// each factory once while its window is created, owns what it got, and destroys the views with
// itself (object view, snippet page, data-source view, project view, in that order). A kind
// without a factory has no view and no tab.
//
// The project view answers the main frame's project operations when it implements
// CWorkspaceProjectOperations; the snippet page gives its tree view (kind 3) through
// CSnippetPageViews; the data-source view describes its drivers through
// CDataSourceDriverDescriptions. Without them the window answers as for "no project view"
// (an empty project, nothing opened or saved, no selection).
//
// GUI thread only.

#include <functional>
#include <memory>

#include "studio/workspace/workspace_view.h"
#include "studio/workspace/workspace_wnd.h"

// The kind of the snippet page in GetView (beside the shell's kinds 1 to 4).
constexpr int kWorkspaceSnippetPage = 5;

// Window ids of the views inside the tab window.
constexpr UINT kProjectViewId = 59393;
constexpr UINT kDataSourceViewId = 59394;
constexpr UINT kObjectViewId = 59395;
constexpr UINT kSnippetPageId = 5;

// Tab icons; each tab's tool tip uses its icon id as the tool id.
constexpr UINT IDI_WORKSPACE_PROJECT = 101;
constexpr UINT IDI_WORKSPACE_DATA_SOURCES = 390;
constexpr UINT IDI_WORKSPACE_OBJECTS = 723;
constexpr UINT IDI_WORKSPACE_SNIPPETS = 391;

// Tool tip texts.
constexpr UINT IDS_WORKSPACE_PROJECT = 64036;       // "Project"
constexpr UINT IDS_WORKSPACE_DATA_SOURCES = 64037;  // "Data Sources"
constexpr UINT IDS_WORKSPACE_SNIPPETS = 64038;      // "Snippets"
constexpr UINT IDS_WORKSPACE_OBJECTS = 64059;       // "Objects"

// Makes the view of a kind (its window not yet created); null for none.
using WorkspaceViewFactory = std::function<CWorkspaceView*()>;
// Registers (or, with an empty factory, removes) the maker of a view kind. Kinds other than 1,
// 2, 4 and 5 are ignored. Windows made afterwards use it.
void SetWorkspaceViewFactory(int kind, WorkspaceViewFactory factory);

// Sets the shell's workspace-window service to make a CZeltaWorkspaceWnd.
void RegisterWorkspaceWindow();

class CDocument;
class CToolTipCtrl;
class TDependencyList;

// What the project view does for the main frame; the window forwards the shell's project
// operations here (see corvane::shell::CWorkspaceWindowBase for each one's meaning).
class CWorkspaceProjectOperations {
public:
    virtual ~CWorkspaceProjectOperations() = default;
    virtual BOOL IsProjectEmpty() = 0;
    virtual CString GetProjectPath() = 0;
    virtual BOOL AddFileToProject(LPCSTR lpszPath) = 0;
    virtual int SaveProject() = 0;
    virtual BOOL CloseProject() = 0;
    virtual int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) = 0;
    virtual BOOL IsRootSelected() = 0;
    virtual BOOL OpenProjectFile(LPCSTR lpszPath) = 0;
    virtual BOOL NewProject() = 0;
    virtual BOOL BrowseOpenProject() = 0;
    virtual void ReloadProject() = 0;
    virtual CDocument* GetProjectDocument() = 0;
    virtual void ResolveDependencies(const TDependencyList& dependencies) = 0;
    virtual int CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors,
                                 BOOL wholeProject, CStringList& paths) = 0;
    virtual void SaveItemDocuments(DWORD kindMask, int selection, BOOL withAncestors,
                                   BOOL wholeProject) = 0;
    virtual int BindToSourceControl() = 0;
    virtual void RemoveSccBinding(BOOL bSave) = 0;
    virtual void RefreshSccState(LPCSTR lpszPath) = 0;
};

// The snippet page's two views: the snippet tree (the workspace's view kind 3) and the
// attribute view below it.
class CSnippetPageViews {
public:
    virtual ~CSnippetPageViews() = default;
    // The tree in the page's first pane; null before the page's window exists.
    virtual CWnd* GetSnippetTree() = 0;
    // Tells the tree its workspace window and links the tree and the attribute view to each
    // other.
    virtual void LinkViews(CWorkspaceWnd* pWorkspace) = 0;
};

// The data-source view's drivers by data-source name.
class CDataSourceDriverDescriptions {
public:
    virtual ~CDataSourceDriverDescriptions() = default;
    // Empty when the view does not hold a data source of that name.
    virtual CString GetDriverDescription(LPCSTR lpszName) = 0;
};

class CZeltaWorkspaceWnd : public CWorkspaceWnd {
    DECLARE_DYNAMIC(CZeltaWorkspaceWnd)
public:
    CZeltaWorkspaceWnd();
    ~CZeltaWorkspaceWnd() override;

    // 1 the project view (only while its window exists), 2 the data-source view, 3 the snippet
    // tree, 4 the object view, 5 the snippet page; null for any other kind or a missing view.
    CWnd* GetView(int kind) override;
    BOOL HasViewTab(int kind) override;
    // ActivateView of the kind's view; FALSE when there is no such view or it has no tab.
    BOOL ActivateViewTab(int kind) override;
    // FALSE when there is no view of the kind.
    BOOL EnableViewTab(int kind, BOOL bEnable);
    // TRUE when the Project tab was added or removed, FALSE when it already was as asked.
    BOOL ShowProjectTab(BOOL bShow) override;
    BOOL IsProjectTabShown() const { return projectTabShown; }
    // Replaces the tab tools (ids 101, 390, 723, 391) by one per tab position.
    void UpdateTabToolTips();
    // The tabs' tool tips; null before the window is created.
    CToolTipCtrl* GetToolTip() { return toolTip.get(); }

    BOOL CreateViews() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The shell's seam.
    void CycleTab(BOOL backwards) override;
    BOOL RemoveProjectTab() override;
    BOOL IsProjectEmpty() override;
    CString GetProjectPath() override;
    BOOL AddFileToProject(LPCSTR lpszPath) override;
    int SaveProject() override;
    BOOL CloseProject() override;
    int CollectSelectedPaths(BOOL bIncludeFolders, CStringList& paths) override;
    BOOL IsRootSelected() override;
    BOOL OpenProjectFile(LPCSTR lpszPath) override;
    BOOL NewProject() override;
    BOOL BrowseOpenProject() override;
    void ReloadProject() override;
    CDocument* GetProjectDocument() override;
    CString GetDataSourceDriverDescription(LPCSTR lpszName) override;
    void ResolveDependencies(const TDependencyList& dependencies) override;
    int CollectItemPaths(DWORD kindMask, int selection, BOOL withAncestors, BOOL wholeProject,
                         CStringList& paths) override;
    void SaveItemDocuments(DWORD kindMask, int selection, BOOL withAncestors,
                           BOOL wholeProject) override;
    int BindToSourceControl() override;
    void RemoveSccBinding(BOOL bSave) override;
    void RefreshSccState(LPCSTR lpszPath) override;

private:
    // The view whose tab stands for the kind: the snippet tree's tab is its page's.
    CWorkspaceView* TabViewOf(int kind);
    CWorkspaceProjectOperations* Project();

    std::unique_ptr<CWorkspaceView> projectView;
    std::unique_ptr<CWorkspaceView> dataSourceView;
    CWnd* snippetView = nullptr;
    std::unique_ptr<CWorkspaceView> snippetPage;
    std::unique_ptr<CWorkspaceView> objectView;
    BOOL projectTabShown = FALSE;
    // Held apart so that users of this header need not see the tool tip control's types.
    std::unique_ptr<CToolTipCtrl> toolTip;
};
