#pragma once
// The studio's one top-level window: an MDI frame with the status bar, the four toolbars and
// the menu bar, the docking workspace window and the floating properties window. It decides
// where a command goes first (the workspace view that has the focus, then the active editor),
// opens dropped files, keeps the docking layout per login name and the word-wrap option, and
// offers the operations editors and dialogs reach through AfxGetMainWnd() (the windows below the
// shell through its services, studio/services/main_frame_services.h).
//
// GUI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/sec/sec_frame_wnd.h"
#include "studio/services/html_tools_cache.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/property_window.h"
#include "studio/services/search_dialog.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"

class CCompileView;
class CFixedToolbar;
class CSourceControl;
class TBuildDispatcher;
class CToolBarManager;
class CView;
class SECCustomToolBar;
class SECWorkspaceManager;

namespace corvane::shell {
// The docking kit's one workspace manager (the saved bar layouts).
SECWorkspaceManager& WorkspaceManager();
}  // namespace corvane::shell

// The name a text file keeps its unconverted text under: the path up to its last dot (the whole
// path when the name has no dot or only a leading one) followed by ".old".
CString TextConversionBackupName(LPCSTR lpszPath);
// Converts the meta tags of one text file to the current syntax. The converted text is written
// to a new file beside it; only then does the original take its backup name and the new file
// its place, so a failure leaves the file as it was. 0 on success; 1 after a failure, which has
// been reported in a message box.
int ConvertTextFile(LPCSTR lpszPath);

// Toolbar kinds of GetToolBarByKind.
enum ToolBarKind : int {
    kToolBarStandard = 1,
    kToolBarAttributes = 2,
    kToolBarActions = 3,
    kToolBarHtml = 4,
};

constexpr UINT kWorkspaceBarId = 0xE704;
constexpr UINT kPropertyBarId = 387;
constexpr UINT kActionsBarId = 0xE804;
constexpr UINT kAttributesBarId = 0xE805;
constexpr UINT kHtmlBarId = 0xE806;
constexpr UINT kMenuBarId = 0xE8FF;

// The provider's list callback of ApplyProviderFileList: with addKeep the file joins the list
// (the caller data), else the first entry equal to it without regard to case leaves it.
BOOL PopulateListCallback(void* callerData, BOOL addKeep, LONG status, LPCSTR lpszFile);
// Add to Source Control's look at the files the user kept: the project file among them binds the
// project first (or reconnects it); FALSE stops the add.
BOOL AddToSourceControlCallback(CWnd* pParent, const CStringList& files, void* pFrame);

class CMainFrame : public SECMDIFrameWnd, public corvane::shell::CMainFrameServices {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    // Every menu change rebuilds the Object > Add popup of the menu now shown.
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;

    // TRUE when the focus lies inside a workspace view; with bSend the view gets WM_COMMAND.
    BOOL SendCommandToFocusedWorkspaceView(BOOL bSend, WPARAM wParam, LPARAM lParam);

    BOOL CreateStatusBar();
    BOOL CreateWorkspaceBar();
    BOOL CreatePropertyBar();
    BOOL DefineToolBars();
    void LoadHtmlTools();
    void SaveUserWorkspace();
    // The frame's size, position and maximised state as the user left them at the last close;
    // at a first start (or when the stored one is unusable) most of the screen, centred.
    void RestoreWindowPlacement();
    void SaveWindowPlacement();

    BOOL IsPropertyWindowVisible() const;
    void ShowPropertyWindow(BOOL bShow) override;
    void TogglePropertyWindow() override { ShowPropertyWindow(!IsPropertyWindowVisible()); }
    void ShowPropertyMatch(const CActionMatch& match) override;
    void SetPropertyWindowTitle(int unused, LPCSTR* ppText);
    void ShowDockingWindow(CControlBar* pBar, BOOL bShow);

    void ShowFindDialog(int a, CWnd* pTarget, int b) override;
    void ShowReplaceDialog(int a, CWnd* pTarget, int b) override;
    void OnFindDialogClosed() { m_pFindDialog = nullptr; }
    void OnReplaceDialogClosed() { m_pReplaceDialog = nullptr; }
    void ForgetSearchTarget(CWnd* pWnd) override;
    void ForgetActionItem(CActionItem* pItem) override;
    void OnSearchDialogClosed(corvane::shell::CSearchDialog* pDialog) override;
    CString GetFindString() const override { return m_strLastFind; }

    BOOL IsProjectEmpty() override;
    // Opens a project file as the current project and shows the project tab; TRUE on success.
    BOOL OpenProject(LPCSTR lpszPath);
    // Offers the project file and the open documents that changed on disk (or, with
    // includeModified, that hold unsaved changes) for reloading, each once; pFiles limits the
    // offer to those paths (null: every document). Editor windows' documents are re-read.
    void ReloadChangedDocuments(BOOL includeModified, const CStringList* pFiles);
    // File > Convert Text File.
    void OnConvertTextFile();
    void SendCommandToProjectView(UINT nID);
    void StartDdeTimer();
    // Hands the dispatcher (always taken) and the run's title to the build output pane, made on
    // first use; FALSE with message 33176 when the compiler for Java is not bound.
    BOOL ShowBuildOutput(TBuildDispatcher* pDispatcher, const CString& caption);
    void ForgetBuildOutputView() { m_pBuildOutputView = nullptr; }
    CCompileView* GetBuildOutputView() const { return m_pBuildOutputView; }
    // Both archives of the compiler for Java are in the program's Library folder; else the
    // first missing one is named in a message.
    BOOL CheckCompilerFiles();
    BOOL CloseSourceControlProject() override;

    // ---- Source control ----
    // The command of an SCC number (0 get, 1 check out, 2 check in, 3 undo, 4 add, 5 remove).
    void DoSccCommand(int number) override;
    // The project files a command works on, in project-tree order, and one check mark per file
    // (plus a spare) for those selected in the tree; the number of files.
    int CollectSccFiles(int number, CStringList& files, std::vector<LONG>* pChecked,
                        BOOL askProvider) override;
    // Lets a provider that can populate lists adjust the files; for Check Out drops the files
    // that cannot be checked out. FALSE when the provider's list failed.
    BOOL ApplyProviderFileList(int number, CStringList& files);
    // TRUE when the operation succeeded, was cancelled or had nothing to do; FALSE after an
    // error message (Remove: also when the user declined or cancelled).
    BOOL GetLatestFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                        BOOL reloadModified);
    BOOL CheckOutFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                       BOOL reloadModified) override;
    BOOL UndoCheckOutFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                           BOOL reloadModified);
    BOOL CheckInFiles(const CStringList& files, LONG* pChecked, BOOL showDialog,
                      BOOL reloadModified) override;
    BOOL AddFilesToSourceControl(const CStringList& files, LONG* pChecked,
                                 BOOL reloadModified) override;
    BOOL RemoveFilesFromSourceControl(const CStringList& files, BOOL reloadModified);
    void SaveFilesBeforeCheckIn(const CStringList& files);
    // Starts the provider and opens the project file's source-control project. 1 connected (or
    // no project to open), 0 cancelled or failed, -1 the project is unknown or the project file
    // is not under source control in it. Every text may be null.
    int ConnectSourceControl(LPCSTR providerName, LPCSTR projectPath, LPCSTR user,
                             LPCSTR projectName, LPCSTR auxPath, BOOL createIfNew, BOOL silent,
                             BOOL force) override;
    // The provider's browser on the files (null: none); TRUE when it ran.
    BOOL RunSourceControlBrowser(const CStringList* pFiles);
    // The client's text for a provider result, else the general message, with the stop icon.
    void ShowSccError(int result);
    // Shows the workspace window when hidden and brings the tab to the front.
    void ShowWorkspaceTab(int kind);
    int AddOpenFilesToProject();
    void OfferToAddFileToProject(LPCSTR lpszPath) override;
    void SaveAllDocuments();
    // Closes the frame of every open document in turn, each asking to save its document; stops
    // at a frame that stays open (a question cancelled). TRUE when no document is left open.
    BOOL CloseAllDocuments();
    SECCustomToolBar* GetToolBarByKind(int kind);
    void GetFreeClientRect(CRect* pRect);
    void InsertTextInActiveView(LPCSTR lpszText) override;

    corvane::shell::CWorkspaceWindowBase* GetWorkspaceWindow() const override {
        return m_pWorkspace.get();
    }
    corvane::shell::CPropertyWindowBase* GetPropertyWindow() const { return m_pProperties.get(); }
    corvane::shell::CSourceControlClient* GetSourceControl() const override {
        return m_pSourceControl.get();
    }
    corvane::shell::CHtmlToolsCacheBase* GetHtmlTools() const { return m_pHtmlTools.get(); }
    CToolBarManager* GetToolBarManager() const { return m_pToolBarManager; }
    SECStatusBar& GetStatusBar() override { return m_wndStatusBar; }
    BOOL IsWordWrap() const { return m_bWordWrap; }
    void SetWordWrap(BOOL bWordWrap) { m_bWordWrap = bWordWrap; }
    BOOL IsInsertMode() const { return m_bInsertMode; }
    void SetInsertMode(BOOL bInsert) { m_bInsertMode = bInsert; }
    UINT GetSelectedActionTool() const override { return m_nSelectedActionTool; }
    void SetSelectedActionTool(UINT nID) override { m_nSelectedActionTool = nID; }
    UINT_PTR GetDdeTimer() const { return m_nDdeTimer; }

    CString m_strLastFind;
    CString m_strLastReplace;
    BOOL m_bCheckOutsideChanges = TRUE;
    BOOL IsDiskCheckOn() const override { return m_bCheckOutsideChanges; }
    void SetDiskCheck(BOOL bOn) override { m_bCheckOutsideChanges = bOn; }

    // The property window has not been shown since the program started; tests start anew.
    static void ResetPropertyWindowFirstShow();

    // Status bar text (null: "Ready"), and the find and replace strings (their first line).
    void SetStatusText(LPCSTR lpszText, int pane) override;
    void SetStatusText(UINT nID, int pane);
    void SetFindString(LPCSTR lpszText) override;
    void SetReplaceString(LPCSTR lpszText);
    // The Actions bar's entry of the selected palette command; null for Select or no bar.
    corvane::shell::CPaletteEntry* GetSelectedPaletteEntry() override;
    // The toolbar kind a View toggle command shows and hides; 0 for any other command.
    static int ToolBarKindOfCommand(UINT nID);

    // Commands (public so the tests can drive them the way the menus do).
    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnEditCut();
    void OnUpdateEditCut(CCmdUI* pCmdUI);
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnEditDelete();
    void OnUpdateEditDelete(CCmdUI* pCmdUI);
    void OnEditSelectAll();
    void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
    void OnEditInsert();
    void OnUpdateIndicatorOvr(CCmdUI* pCmdUI);
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnEditGoto();
    void OnUpdateEditGoto(CCmdUI* pCmdUI);
    void OnRename();
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnEditFind();
    void OnEditReplace();
    void OnUpdateEditFind(CCmdUI* pCmdUI);
    void OnSnippetNew(UINT nID);
    void OnSnippetCommand(UINT nID);
    void OnUpdateSnippetCommand(CCmdUI* pCmdUI);
    void OnDataSourceCommand(UINT nID);
    void OnUpdateDataSourceCommand(CCmdUI* pCmdUI);
    void OnAddObjects(UINT nID);
    void OnUpdateAddObjects(CCmdUI* pCmdUI);
    void OnViewWorkspace();
    void OnUpdateViewWorkspace(CCmdUI* pCmdUI);
    void OnToggleToolBar(UINT nID);
    void OnUpdateToggleToolBar(CCmdUI* pCmdUI);
    void OnCycleWorkspace();
    void OnCycleWorkspaceBack();
    void OnUpdateCycleWorkspace(CCmdUI* pCmdUI);
    void OnViewProperties();
    void OnUpdateViewProperties(CCmdUI* pCmdUI);
    void OnViewWordWrap();
    void OnUpdateViewWordWrap(CCmdUI* pCmdUI);
    void OnPaletteTool(UINT nID);
    void OnUpdatePaletteTool(CCmdUI* pCmdUI);
    void OnHtmlTool(UINT nID);
    // Enabled while the active view takes text and the tool has its text or its dialog.
    void OnUpdateHtmlTool(CCmdUI* pCmdUI);
    void OnWindowSqlQuery();
    void OnUpdateWindowSqlQuery(CCmdUI* pCmdUI);
    void OnWindowCascade();
    void OnWindowCloseAll();
    void OnUpdateWindowCloseAll(CCmdUI* pCmdUI);
    void OnFileSaveAll();
    void OnUpdateFileSaveAll(CCmdUI* pCmdUI);
    void OnProjectNew();
    void OnProjectOpen();
    void OnSyntaxCheck();
    void OnCompileJ2EE();
    void OnClean();
    void OnProjectClose();
    void OnUpdateProjectClose(CCmdUI* pCmdUI);
    void OnProjectViewCommand(UINT nID);
    void OnUpdateProjectViewCommand(CCmdUI* pCmdUI);
    void OnUpdateSourceControlCommand(CCmdUI* pCmdUI);
    void OnSccRefreshStatus();
    void OnUpdateSccRefreshStatus(CCmdUI* pCmdUI);
    void OnSccGet();
    void OnSccCheckOut();
    void OnSccCheckIn();
    void OnSccUndoCheckOut();
    void OnSccAdd();
    void OnSccRemove();
    void OnSccBrowser();
    void OnUpdateSccBrowser(CCmdUI* pCmdUI);
    void OnDefineSites();
    void OnPreferences();
    void OnHelpTipOfDay();
    // The commands that only run a dialog of a later window library: enabled once it is there.
    void OnUpdateDialogCommand(CCmdUI* pCmdUI);

protected:
    // The login name the docking layout is kept under; FALSE when it cannot be had.
    virtual BOOL GetLoginName(CString& name);

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDropFiles(HDROP hDropInfo);
    LRESULT OnBroadcast(WPARAM wParam, LPARAM lParam);
    LRESULT ShowTipOfDay(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    SECStatusBar m_wndStatusBar;
    std::unique_ptr<corvane::shell::CWorkspaceWindowBase> m_pWorkspace;
    std::unique_ptr<corvane::shell::CPropertyWindowBase> m_pProperties;
    std::unique_ptr<corvane::shell::CSourceControlClient> m_pSourceControl;
    UINT_PTR m_nDdeTimer = 0;
    UINT m_nSelectedActionTool = ID_PALETTE_SELECT;
    BOOL m_bWordWrap = FALSE;
    BOOL m_bInsertMode = TRUE;
    corvane::shell::CSearchDialog* m_pFindDialog = nullptr;
    corvane::shell::CSearchDialog* m_pReplaceDialog = nullptr;
    CCompileView* m_pBuildOutputView = nullptr;
    std::unique_ptr<corvane::shell::CHtmlToolsCacheBase> m_pHtmlTools;
    CToolBarManager* m_pToolBarManager = nullptr;
    // Set while the reload questions are open: answering one re-activates the program.
    BOOL m_bReloading = FALSE;

    // Opens the find or replace dialog, or brings it forward and refreshes its scope; without a
    // request from a window (bAsked) only when the project holds files.
    void ShowSearchDialog(corvane::shell::CSearchDialog*& pDialog,
                          corvane::shell::CSearchDialog* pOther,
                          const std::function<corvane::shell::CSearchDialog*(CFrameWnd*)>& create,
                          bool bAsked);

    // Syntax Check and Compile for J2EE: options, compiler files, dispatcher, pane, run.
    void RunBuild(BOOL bCompile);

    // The studio documents whose frame the class test picks (application, class and text
    // files), in template and document order.
    void CollectFileDocuments(CPtrList* pList);

    // Get, Check Out and Undo Check Out: one course, their own client call and broadcast.
    BOOL RunSccFileCommand(int number, const CStringList& files, LONG* pChecked, BOOL showDialog,
                           BOOL reloadModified);
    // The handlers of Get to Add: collect, run, free.
    void RunSccCollectedCommand(int number);
    void RecordProjectFileStamp();
    // The reconnect of a project file already under source control through a check-out that
    // keeps the local file; FALSE (with the local file as before) when it failed.
    BOOL ReconnectProjectFile(CWnd* pParent, const CString& path);
    friend BOOL AddToSourceControlCallback(CWnd* pParent, const CStringList& files, void* pFrame);
};
