#pragma once
// The studio's one application object: the start-up sequence, the idle work that closes the
// splash screen and then shows the tip of the day once, the services every window reaches
// through the application (broadcasts, object store, handler list), the 55 document templates
// and the lookups with which editors and frames open windows from them.
//
// The program defines the one instance as a static object; tests make their own, one at a
// time. GUI thread only.

#include <memory>

#include "platform/afx/afx_collections.h"
#include "platform/afx/afx_geometry.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/win_app.h"
#include "studio/shell/core/broadcast.h"
#include "studio/shell/shell_services.h"
#include "studio/workspace/core/handler_list.h"

class CActionDocTemplate;
class CActionItem;
class CDocument;
class CView;
class CZeltaActionDocument;

// Page kinds of the HTML page windows of an action.
enum HtmlPageKind : int {
    kHtmlPageResults = 3,
    kHtmlPageNoResults = 4,
    kHtmlPageError = 5,
};

class CAdminApplication : public CWinApp {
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
    static int TextFrameIndexOfActionType(int actionType);
    CView* OpenActionEditor(UINT nIDResource, CActionItem* pItem, void* pItemList);
    void OpenActionHtmlWindow(int pageKind, CZeltaActionDocument* pDocument, CActionItem* pItem,
                              LPARAM extra);
    CView* OpenBuildOutputView();
    void OpenQueryTool();
    BOOL HasQueryToolDocument() const;
    BOOL IsQueryToolActive() const;
    void ActivateQueryTool();
    void PassToQueryTool(CActionItem* pItem);
    // Every open studio document of the registered templates (editor windows' documents only
    // when bIncludeActionWindows); the count.
    int GetOpenDocuments(CPtrList* pList, BOOL bUnused, BOOL bIncludeActionWindows);

    const CArray<CMultiDocTemplate*, CMultiDocTemplate*>& GetActionWindowTemplates() const {
        return m_actionWindowTemplates;
    }
    const CArray<CMultiDocTemplate*, CMultiDocTemplate*>& GetTextFrameTemplates() const {
        return m_textFrameTemplates;
    }
    CMultiDocTemplate* GetQueryToolTemplate() const { return m_pQueryToolTemplate; }
    CActionDocTemplate* GetHtmlPageTemplate() const { return m_pHtmlPageTemplate; }
    CActionDocTemplate* GetBuildOutputTemplate() const { return m_pBuildOutputTemplate; }

    // Opens the files of the list (dropped on the main window, or queued) one after the other.
    void OpenFileList(CStringList* pList);

    void SetSuppressDependencyCheck(BOOL bSuppress) { m_bSuppressDependencyCheck = bSuppress; }
    BOOL GetSuppressDependencyCheck() const { return m_bSuppressDependencyCheck; }

    CBroadcastNotify& GetBroadcast() { return m_broadcast; }
    CHandlerList& GetHandlerList() { return m_handlerList; }
    // Null when no object store is registered.
    corvane::shell::CObjectStore* GetObjectStore() const { return m_pObjectStore.get(); }
    DWORD GetCacheSizeLimit() const { return m_nCacheSizeLimit; }
    CString GetCacheIndexPath() const { return m_strCacheIndexPath; }
    corvane::shell::CSplashScreen* GetSplash() const { return m_pSplash.get(); }

    CZeltaActionDocument* m_pActiveActionDocument = nullptr;
    BOOL m_bConvertNoticeShown2 = FALSE;
    BOOL m_bConvertNoticeShown1 = FALSE;
    CRect m_htmlPlacementRect;
    CMapStringToPtr m_webLinks;
    CStringList m_pendingOpenFiles;
    CStringList m_conversionFailures;
    BOOL m_bOpeningSeveral = FALSE;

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

    // The templates of the frames that hold them, made from class names; null when a class
    // is not linked into the program.
    CActionDocTemplate* MakeActionTemplate(UINT nIDResource, UINT nIDMenu, LPCSTR doc, LPCSTR frame,
                                           LPCSTR view);
    CMultiDocTemplate* MakePlainTemplate(UINT nIDResource, LPCSTR doc, LPCSTR frame, LPCSTR view);
};

// The application object (null when none exists or it is no CAdminApplication).
CAdminApplication* AfxGetAdminApp();
