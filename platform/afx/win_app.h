#pragma once
// The application: CWinThread runs the message loop, CWinApp adds the profile (registry
// settings), the recent-file list and the document templates.
//
// The program makes exactly one CWinApp (usually a static object); AfxWinMain creates the
// QApplication when none exists, calls InitApplication and InitInstance, and runs the loop when
// InitInstance answered TRUE. The loop delivers Qt events (and so window messages); whenever
// the queue is empty it calls OnIdle(0), OnIdle(1), ... until OnIdle answers FALSE or a message
// arrives, which restarts the count at 0. PostQuitMessage (also sent when the main window is
// destroyed) ends the loop; Run then returns ExitInstance().
//
// GUI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/cmd_target.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_command_ids.h"
#include "platform/core/afx_res.h"
#include "platform/core/afx_string.h"
#include "platform/win32/messages.h"

class CDocTemplate;
class CDocument;
class CDocManager;
class CRecentFileList;
class CWnd;
class QApplication;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = FALSE;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop; returns ExitInstance()'s value.
    virtual int Run();
    // Offered every queued message first: the default walks from the message's window up to
    // the main window (CWnd::PreTranslateMessage of each). TRUE keeps the message from its
    // window.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Idle work between messages; TRUE asks for another call with the next count. The default
    // updates the command UI of the main window's control bars at count 0.
    virtual BOOL OnIdle(LONG lCount);
    virtual CWnd* GetMainWnd();

    // Delivers the events that are waiting (waiting for one when none is); FALSE when the loop
    // was asked to quit.
    BOOL PumpMessage();
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    // Set by SetRegistryKey (the profile name becomes the application name); the profile lives
    // under HKEY_CURRENT_USER\Software\<registry key>\<profile name>. The texts belong to the
    // application: change the profile name with SetProfileName, never free them.
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 1;  // SW_SHOWNORMAL
    CDocManager* m_pDocManager = nullptr;
    CRecentFileList* m_pRecentFileList = nullptr;

    virtual BOOL InitApplication();
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // Profile. Every call answers the default (or FALSE) when no registry key is set or the
    // value is missing or of another type.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    void SetProfileName(LPCSTR lpszProfileName);
    // Reads the recent-file list (nMaxMRU entries, 0 for none) from the profile.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // Writes the recent-file list back (ExitInstance does this).
    void SaveStdProfileSettings();
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // A null entry deletes the section, a null value deletes the entry.
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    // *ppData is allocated with new[]; the caller deletes it.
    BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // The open profile key and one of its sections (created when missing); the caller closes.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR lpszSection);

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    // Puts the path at the top of the recent-file list.
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL bCompat = FALSE) { (void)bCompat; }
    virtual BOOL OnDDECommand(LPSTR lpszCommand);

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;

    // The QApplication that AfxWinMain made (null when the program made its own).
    static QApplication* OwnedQApplication();

protected:
    void OnFileNew();
    void OnFileOpen();
    BOOL OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnAppExit();

    DECLARE_MESSAGE_MAP()

private:
    std::vector<char*> m_ownedTexts;
    LPCSTR Own(LPCSTR text);
    std::string ProfileKeyPath() const;
};

// The application object and its thread (null before a CWinApp exists).
CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
// The application's name, else the string AFX_IDS_APP_TITLE, else "": the caption of its
// message boxes.
LPCSTR AfxGetAppName();

// What the program's main does: make the QApplication (when there is none), initialise the
// application, run its loop and return its exit code.
int AfxWinMain(int argc, char** argv);

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
