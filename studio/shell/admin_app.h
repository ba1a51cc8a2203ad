#pragma once
// The studio's one application object: the start-up sequence, the idle work that closes the
// splash screen and then shows the tip of the day once, the services every window reaches
// through the application (broadcasts, object store, handler list), the 55 document templates
// and the lookups with which editors and frames open windows from them.
//
// The program defines the one instance as a static object; tests make their own, one at a
// time. GUI thread only.

#include <memory>

#include "platform/afx/doc_template.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_geometry.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/object_store_base.h"
#include "studio/services/startup_dialogs.h"
#include "studio/shell/core/command_ids.h"
#include "studio/workspace/core/handler_list.h"

class CShellProjectDocumentAccess;
class CActionDocTemplate;
class CActionItem;
class CDocument;
class CSnippetNew;
class CView;
class CZeltaActionDocument;

// Texts of the opening operations.
constexpr UINT IDS_OPEN_TOO_MANY_FILES = 64112;
constexpr UINT IDS_FILTER_CORVANE_FILES = 64266;
constexpr UINT IDS_PATTERN_CORVANE_FILES = 64267;
constexpr UINT IDS_FILTER_CLASS_FILES = 64232;
constexpr UINT IDS_PATTERN_CLASS_FILES = 64233;
constexpr UINT IDS_FILTER_CORVANE_TEXT_FILES = 63716;
constexpr UINT IDS_PATTERN_CORVANE_TEXT_FILES = 63720;
constexpr UINT IDS_FILTER_TEXT_FILES = 63722;
constexpr UINT IDS_PATTERN_TEXT_FILES = 63723;
constexpr UINT IDS_PROJECT_EXTENSION = 63845;
constexpr UINT IDS_FILTER_PROJECTS = 63846;
// The empty source of a text-file conversion.
constexpr UINT IDS_CONVERT_EMPTY_SOURCE = 64104;

class CAdminApplication : public CWinApp, public corvane::shell::CApplicationServices {
    DECLARE_DYNAMIC(CAdminApplication)
public:
    CAdminApplication();
    ~CAdminApplication() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;
    // An empty path leaves the recent-file list as it is.
    void AddToRecentFileList(LPCSTR lpszPathName) override;
    // The shell's open command [open("path")]: queues the path and restarts the main frame's
    // timer, so files sent together open in one batch. FALSE for any other command.
    BOOL OnDDECommand(LPSTR lpszCommand) override;

    // Object handlers (start-up) and the Object > Add popup of the main menu.
    BOOL InitObjectHandlers();
    void LoadHandlerList();
    void PrepareMenus() {}
    void BuildAddObjectMenu();

    // Document templates.
    void CreateDocumentTemplates();
    void AddActionWindowTemplate(CMultiDocTemplate* pTemplate);
    void AddTextFrameTemplate(CMultiDocTemplate* pTemplate);
    // The n-th template registered with the document manager (1-based), or null.
    CDocTemplate* GetRegisteredTemplate(int position) const;
    CDocTemplate* GetClassFileTemplate() const { return GetRegisteredTemplate(3); }
    CDocTemplate* GetMethodDefinitionTemplate() const { return GetRegisteredTemplate(4); }
    CMultiDocTemplate* GetTextFrameTemplateForActionType(int actionType) const;
    // The index in the action-window templates of an editor resource id; -1 when none.
    static int ActionWindowIndexOfResource(UINT nIDResource);
    // The text-frame template whose view has the class name; null when none was made.
    CMultiDocTemplate* TextFrameTemplateOfView(LPCSTR lpszViewClass) const;
    CView* OpenActionEditor(UINT nIDResource, CActionItem* pItem, void* pItemList) override;
    CDocTemplate* GetPaneEditorTemplate(int actionType) override {
        return GetTextFrameTemplateForActionType(actionType);
    }
    void OpenActionHtmlWindow(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                              LPARAM extra) override;
    CView* OpenBuildOutputView();
    void OpenQueryTool() override;
    BOOL HasQueryToolDocument() const override;
    // Closes the query tool's window as its close box does (it may ask about uncommitted
    // work); TRUE when no query tool is left open.
    BOOL CloseQueryTool();
    BOOL IsQueryToolActive() const;
    void ActivateQueryTool();
    void PassToQueryTool(CActionItem* pItem) override;
    void AdjustChildFrameMenus() override {
        if (m_pMainWnd == nullptr || m_pMainWnd->GetMenu() == nullptr)
            return;
        PrepareMenus();
        BuildAddObjectMenu();
    }
    // Every open studio document of the registered templates (editor windows' documents only
    // when bIncludeActionWindows); the count.
    int GetOpenDocuments(CPtrList* pList, BOOL bUnused, BOOL bIncludeActionWindows) override;

    const CArray<CMultiDocTemplate*, CMultiDocTemplate*>& GetActionWindowTemplates() const {
        return m_actionWindowTemplates;
    }
    const CArray<CMultiDocTemplate*, CMultiDocTemplate*>& GetTextFrameTemplates() const {
        return m_textFrameTemplates;
    }
    CMultiDocTemplate* GetQueryToolTemplate() const { return m_pQueryToolTemplate; }
    CActionDocTemplate* GetHtmlPageTemplate() const { return m_pHtmlPageTemplate; }
    CActionDocTemplate* GetBuildOutputTemplate() const { return m_pBuildOutputTemplate; }

    // Routes a path by its file kind: application files and query documents to the document
    // manager, projects to the main frame, class files to the class-file template, everything
    // else to the text editor.
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
    // The open document of the path (its window brought forward), or a new one; null on failure.
    CDocument* OpenClassFile(LPCSTR lpszPath);
    CDocument* OpenOtherFile(LPCSTR lpszPath);
    // The open document of the path (its frame brought forward), else the first template that
    // knows the path's type, else the text editor; null on failure.
    CDocument* OpenWithFirstTemplate(LPCSTR lpszPath) override;
    // Forgets the queued file and the batch's notices once a single file has been opened.
    void ResetOpenState() override;
    // The paths the project is about to take in, replacing the last run's.
    void SetFilesBeingAdded(const CStringList& paths) override;
    const CStringList& GetFilesBeingAdded() const { return m_filesBeingAdded; }
    // Opens a batch of files (null: the queued ones) with one conversion notice per older format
    // and, for several application files, one report of those that could not be opened.
    void OpenFileList(CStringList* pList);
    // The project view queues the one file it is about to open.
    void SetPendingOpenFile(LPCSTR lpszPath);
    void ResetConversionNotices();
    // The notice for an older format (0x01000001, 0x01000002), once per batch; FALSE for any
    // other code.
    BOOL ShowConversionNoticeOnce(DWORD formatCode);
    void AddConversionFailure(LPCSTR lpszPath);
    // Brings an application file of an older project forward: loads and saves it quietly. TRUE
    // when it FAILED (missing, not writable, unreadable, refused, or not saved); FALSE for any
    // path that is no application file and after a successful save.
    BOOL ConvertProjectApplicationFile(LPCSTR lpszPath) override;
    // TRUE when the file cannot be opened for writing (missing or read-only).
    static BOOL IsFileNotWritable(LPCSTR lpszPath);
    // The File > Open dialog with the studio's filters and the remembered folder; TRUE with the
    // chosen paths appended to the list.
    BOOL PromptForFileNames(CStringList& names, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                            CDocTemplate* pTemplate);
    // A new untitled text document holding the snippet's text.
    void NewTextFileFromSnippet(CSnippetSource* pSnippet) override;

    // File > New and File > Open.
    void OnFileNewApplication();
    void OnFileNewTextFile();
    void OnFileNewClassFile();
    void OnFileOpenFiles();

    void SetSuppressDependencyCheck(BOOL bSuppress) { m_bSuppressDependencyCheck = bSuppress; }
    BOOL GetSuppressDependencyCheck() const { return m_bSuppressDependencyCheck; }

    CBroadcastNotify& GetBroadcast() override { return m_broadcast; }
    CHandlerList& GetHandlerList() override { return m_handlerList; }
    // Null when no object store is registered.
    corvane::shell::CObjectStore* GetObjectStore() const override { return m_pObjectStore.get(); }
    DWORD GetCacheSizeLimit() const { return m_nCacheSizeLimit; }
    CString GetCacheIndexPath() const { return m_strCacheIndexPath; }
    corvane::shell::CSplashScreen* GetSplash() const { return m_pSplash.get(); }

    CZeltaActionDocument* GetActiveActionDocument() const override {
        return m_pActiveActionDocument;
    }
    void SetActiveActionDocument(CZeltaActionDocument* pDocument) override {
        m_pActiveActionDocument = pDocument;
    }
    CZeltaActionDocument* m_pActiveActionDocument = nullptr;
    BOOL m_bConvertNoticeShown2 = FALSE;
    BOOL m_bConvertNoticeShown1 = FALSE;
    CRect m_htmlPlacementRect;
    CMapStringToPtr m_webLinks;
    CStringList m_pendingOpenFiles;
    CStringList m_conversionFailures;
    BOOL m_bOpeningSeveral = FALSE;
    CStringList m_filesBeingAdded;
    BOOL m_bFilesBeingAddedSeen = FALSE;

    // The start-up tip goes once per process; tests start a new run with it.
    static void ResetStartupTip();

protected:
    void OnAppAbout();
    void OnHelpIndex();
    void OnHelpProgrammerGuide();
    void OnHelpStudioGuide();
    void OnHelpJavascript();
    void OnHelpHtmlReference();
    void OnHelpCssReference();
    void OnHelpWebSite();
    void OnExtraWebLink(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bSuppressDependencyCheck = FALSE;
    // The four file templates by position, null where the classes are missing.
    CDocTemplate* m_registeredTemplates[4] = {};
    CMultiDocTemplate* m_pQueryToolTemplate = nullptr;
    CActionDocTemplate* m_pHtmlPageTemplate = nullptr;
    CActionDocTemplate* m_pBuildOutputTemplate = nullptr;
    CArray<CMultiDocTemplate*, CMultiDocTemplate*> m_actionWindowTemplates;
    CArray<CMultiDocTemplate*, CMultiDocTemplate*> m_textFrameTemplates;
    CBroadcastNotify m_broadcast;
    std::unique_ptr<corvane::shell::CObjectStore> m_pObjectStore;
    DWORD m_nCacheSizeLimit = 2048;
    CString m_strCacheIndexPath;
    CHandlerList m_handlerList;
    std::unique_ptr<corvane::shell::CSplashScreen> m_pSplash;
    // Lends the open documents to the project items while the application lives.
    std::unique_ptr<CShellProjectDocumentAccess> m_pDocumentAccess;

    // The templates of the frames that hold them, made from class names; null when a class
    // is not linked into the program.
    CActionDocTemplate* MakeActionTemplate(UINT nIDResource, UINT nIDMenu, LPCSTR doc, LPCSTR frame,
                                           LPCSTR view);
    CMultiDocTemplate* MakePlainTemplate(UINT nIDResource, LPCSTR doc, LPCSTR frame, LPCSTR view);
    // Deletes every template; calling it again does nothing.
    void ReleaseTemplates();
};

// The application object (null when none exists or it is no CAdminApplication).
CAdminApplication* AfxGetAdminApp();
