/*
 * Runs the application: AfxWinMain sets up Qt, finds the CWinApp object that registered itself in
 * its constructor, initialises it and enters the message loop. The loop alternates between
 * delivering Qt events, idle work and a blocking wait, until a quit request is seen. The
 * application object also keeps settings in the registry under HKEY_CURRENT_USER, where reads open
 * keys and writes create them. Document work is passed on to a document manager and a recent file
 * list, either of which may be absent, so the forwarding methods check for null.
 */
#include "platform/afx/win_app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_res.h"
#include "platform/registry/registry.h"
#include "platform/win32/resources.h"

namespace {

// Set by the CWinApp constructor and cleared by its destructor. It is constant-initialised, so a
// global application object can register itself during static initialisation.
CWinApp* g_app = nullptr;
// Stays null when a QApplication already existed at the time AfxWinMain ran.
QApplication* g_ownedQApp = nullptr;

// Scoped registry key.
struct Key {
    // Closed on every return path once it is set. A Key must not be copied, as both copies would
    // close the same handle.
    HKEY h = nullptr;
    ~Key() {
        if (h != nullptr)
            RegCloseKey(h);
    }
};

}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinThread::CWinThread() = default;
CWinThread::~CWinThread() = default;

// FALSE makes AfxWinMain skip Run, so a program has to override this to get a message loop.
BOOL CWinThread::InitInstance() {
    return FALSE;
}

// Takes the pending quit request and returns its exit code. The code stays 0 if the call does not
// fill it in.
int CWinThread::ExitInstance() {
    int code = 0;
    corvane::win::TakeQuitRequest(&code);
    return code;
}

CWnd* CWinThread::GetMainWnd() {
    // A window object whose handle has died is reported as null. One that has no handle yet is
    // still returned, so callers such as OnIdle test m_hWnd themselves.
    if (m_pMainWnd != nullptr && !::IsWindow(m_pMainWnd->m_hWnd) && m_pMainWnd->m_hWnd != nullptr)
        return nullptr;
    return m_pMainWnd;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == nullptr)
        return FALSE;
    CWnd* mainWnd = AfxGetMainWnd();
    // Without a main window the walk gets a null stop handle.
    const HWND stop = mainWnd ? mainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(stop, pMsg))
        return TRUE;
    // A message of another top-level window (a modeless dialog) still gets the main window's
    // accelerators, unless a modal dialog disabled it.
    if (mainWnd != nullptr && ::IsWindow(pMsg->hwnd) &&
        corvane::afx::AcceptsInput(mainWnd->m_hWnd)) {
        CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
        // If the message belongs to the main window's own tree, the walk above was already headed
        // for the main window, so it is not asked again.
        if (wnd != nullptr && wnd->GetTopLevelParent() != mainWnd)
            return mainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    // Command states are refreshed only on the first idle call after activity, and only while the
    // main window is visible. The result is FALSE for a count of 0, so with this version alone one
    // idle call is made per quiet spell.
    if (lCount <= 0) {
        CWnd* mainWnd = AfxGetMainWnd();
        if (mainWnd != nullptr && mainWnd->m_hWnd != nullptr && mainWnd->IsWindowVisible()) {
            mainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    return lCount < 0;
}

BOOL CWinThread::PumpMessage() {
    // Tested before the wait, since a quit already requested might be followed by no event to end
    // it.
    if (corvane::win::QuitRequested())
        return FALSE;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !corvane::win::QuitRequested();
}

// Each round frees deleted windows, checks for quit, delivers waiting events, and only when
// nothing was delivered does idle work or waits. With CWinApp::OnIdle a quiet spell runs so: count
// 0 returns TRUE, count 1 returns FALSE, then PumpMessage blocks.
int CWinThread::Run() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        // Windows destroyed during the last wait are freed before the loop may end: a command
        // chosen in a menu hands its frees to the deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (corvane::win::QuitRequested())
            return ExitInstance();
        // Deliver what is waiting without blocking; any delivery restarts the idle count.
        const bool delivered =
            dispatcher != nullptr ? dispatcher->processEvents(QEventLoop::AllEvents) : false;
        // The delivery just above may have queued further deletions, which must run before the
        // check below can leave the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (corvane::win::QuitRequested())
            return ExitInstance();
        if (delivered) {
            idle = true;
            idleCount = 0;
            continue;
        }
        // One idle call per round, so events that arrive in between are delivered before the next
        // one.
        if (idle) {
            if (!OnIdle(idleCount++))
                idle = false;
            continue;
        }
        // The result is not needed, because the top of the loop checks for quit itself. After the
        // wake-up the idle count starts again from 0.
        PumpMessage();
        idle = true;
        idleCount = 0;
    }
}

CWinApp::CWinApp(LPCSTR lpszAppName) {
    // Without a name the pointer stays null, which tells InitApplication to look for the title in
    // the resources.
    m_pszAppName = lpszAppName ? Own(lpszAppName) : nullptr;
    g_app = this;
}

// g_app is cleared last, so AfxGetApp still returns this object while the document manager and the
// recent file list are destroyed. It is cleared only if no later CWinApp has taken its place.
CWinApp::~CWinApp() {
    delete m_pDocManager;
    m_pDocManager = nullptr;
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    for (char* owned : m_ownedTexts)
        std::free(owned);
    if (g_app == this)
        g_app = nullptr;
}

// Copies the text so that the LPCSTR members do not depend on the caller's buffer. Copies live
// until the destructor, even after a member is set again, so pointers handed out earlier stay
// valid. They come from strdup and must be released with free.
LPCSTR CWinApp::Own(LPCSTR text) {
    char* copy = strdup(text ? text : "");
    m_ownedTexts.push_back(copy);
    return copy;
}

QApplication* CWinApp::OwnedQApplication() {
    return g_ownedQApp;
}

// Runs before InitInstance, so the name and the document manager are there when the program adds
// its templates. A manager already made by AddDocTemplate is kept.
BOOL CWinApp::InitApplication() {
    if (m_pszAppName == nullptr) {
        const char* title = corvane::res::FindString(AFX_IDS_APP_TITLE);
        m_pszAppName = Own(title ? title : "");
    }
    if (m_pDocManager == nullptr)
        m_pDocManager = new CDocManager;
    return TRUE;
}

int CWinApp::ExitInstance() {
    // The recent files are saved before the base class takes the quit code. An override that does
    // not call this version skips the saving.
    SaveStdProfileSettings();
    return CWinThread::ExitInstance();
}

// Count 0 refreshes the commands and gives each open document its idle call. TRUE then asks for
// count 1, which does no document work and ends the idle phase with FALSE.
BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        // Documents get their idle time too.
        for (POSITION pos = GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* t = GetNextDocTemplate(pos);
            for (POSITION dp = t->GetFirstDocPosition(); dp != nullptr;)
                t->GetNextDoc(dp)->OnIdle();
        }
    } else if (lCount == 1) {
        CWinThread::OnIdle(lCount);
    }
    return lCount < 1;
}

// Also resets the profile name to the application name, so SetProfileName must be called after
// this to have an effect.
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
    m_pszRegistryKey = Own(lpszRegistryKey);
    m_pszProfileName = Own(m_pszAppName ? m_pszAppName : "");
}

void CWinApp::SetProfileName(LPCSTR lpszProfileName) {
    m_pszProfileName = Own(lpszProfileName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    const char* text = corvane::res::FindString(nIDRegistryKey);
    SetRegistryKey(text ? text : "");
}

// For the registry key "Vendor" and the profile name "Editor" this gives Software\Vendor\Editor.
// An empty result means that one of them was never set, and the profile methods then return their
// default or fail.
std::string CWinApp::ProfileKeyPath() const {
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr)
        return std::string();
    return std::string("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
}

// Creates the key if it is missing. The caller owns the handle and closes it.
HKEY CWinApp::GetAppRegistryKey() {
    const std::string path = ProfileKeyPath();
    if (path.empty())
        return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR lpszSection) {
    if (lpszSection == nullptr)
        return nullptr;
    // The parent key is closed on return. The section handle is independent of it, stays open and
    // belongs to the caller.
    Key app;
    app.h = GetAppRegistryKey();
    if (app.h == nullptr)
        return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExA(app.h, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Opens the section for reading without creating it. A missing entry, another type or a wrong size
// gives nDefault. A stored -1 comes back as 4294967295, which turns into -1 again when cast to
// int.
UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
    const std::string path = ProfileKeyPath();
    if (path.empty() || lpszSection == nullptr || lpszEntry == nullptr)
        return static_cast<UINT>(nDefault);
    Key key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (path + "\\" + lpszSection).c_str(), 0, KEY_READ,
                      &key.h) != ERROR_SUCCESS)
        return static_cast<UINT>(nDefault);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExA(key.h, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(nDefault);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
    if (lpszEntry == nullptr)
        return FALSE;
    Key key;
    key.h = GetSectionKey(lpszSection);
    if (key.h == nullptr)
        return FALSE;
    const DWORD value = static_cast<DWORD>(nValue);
    return RegSetValueExA(key.h, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
    const CString fallback(lpszDefault);
    const std::string path = ProfileKeyPath();
    if (path.empty() || lpszSection == nullptr || lpszEntry == nullptr)
        return fallback;
    Key key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (path + "\\" + lpszSection).c_str(), 0, KEY_READ,
                      &key.h) != ERROR_SUCCESS)
        return fallback;
    DWORD type = 0;
    // The first query passes no buffer and only learns the type and the size in bytes, so that the
    // string can be sized for the second.
    DWORD size = 0;
    if (RegQueryValueExA(key.h, lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    std::string bytes(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(key.h, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()),
                         &size) != ERROR_SUCCESS)
        return fallback;
    bytes.resize(size);
    // The stored size normally counts the terminator: "abc" arrives as 4 bytes and is cut to 3
    // here. Data stored without a terminator is kept whole.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    return CString(std::string_view(bytes));
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
    if (lpszSection == nullptr)
        return FALSE;
    // A null entry deletes the whole section, and a null value further down deletes one entry. In
    // both cases something that was already missing counts as success.
    if (lpszEntry == nullptr) {
        Key app;
        app.h = GetAppRegistryKey();
        if (app.h == nullptr)
            return FALSE;
        const LONG rc = RegDeleteKeyA(app.h, lpszSection);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    Key key;
    key.h = GetSectionKey(lpszSection);
    if (key.h == nullptr)
        return FALSE;
    if (lpszValue == nullptr) {
        const LONG rc = RegDeleteValueA(key.h, lpszEntry);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    // The length includes the terminating zero, so an empty string is stored as one byte.
    return RegSetValueExA(key.h, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                          static_cast<DWORD>(std::strlen(lpszValue) + 1)) == ERROR_SUCCESS;
}

// On success the caller owns *ppData and frees it with delete[]. Once both pointers are accepted
// the outputs are cleared, so after a later failure they are null and 0.
BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes) {
    if (ppData == nullptr || pBytes == nullptr)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    const std::string path = ProfileKeyPath();
    if (path.empty() || lpszSection == nullptr || lpszEntry == nullptr)
        return FALSE;
    Key key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (path + "\\" + lpszSection).c_str(), 0, KEY_READ,
                      &key.h) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.h, lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return FALSE;
    // At least one byte is allocated, so an empty value also succeeds with a non-null pointer and
    // a size of 0.
    auto data = std::make_unique<BYTE[]>(size == 0 ? 1 : size);
    if (RegQueryValueExA(key.h, lpszEntry, nullptr, &type, data.get(), &size) != ERROR_SUCCESS)
        return FALSE;
    *ppData = data.release();
    *pBytes = size;
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    if (lpszEntry == nullptr || (pData == nullptr && nBytes != 0))
        return FALSE;
    Key key;
    key.h = GetSectionKey(lpszSection);
    if (key.h == nullptr)
        return FALSE;
    return RegSetValueExA(key.h, lpszEntry, 0, REG_BINARY, pData, nBytes) == ERROR_SUCCESS;
}

// May be called again, as the old list is deleted first. A count of 0 leaves no list, which turns
// off saving, adding and the recent file commands. Larger counts are capped: 20 becomes 16.
void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d",
                                            static_cast<int>(std::min(nMaxMRU, 16u)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (m_pDocManager == nullptr)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->Add(lpszPathName);
}

// Without a document manager nothing can object, so the answer is TRUE.
BOOL CWinApp::SaveAllModified() {
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    if (m_pDocManager != nullptr)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::OnDDECommand(LPSTR) {
    return FALSE;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
    return ::LoadIcon(AfxGetResourceHandle(), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

// The null instance selects the system's own cursors, such as IDC_ARROW, instead of the program's
// resources.
HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const {
    return ::LoadCursor(nullptr, lpszCursorName);
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FIRST, &CWinApp::OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

void CWinApp::OnFileNew() {
    if (m_pDocManager != nullptr)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
    if (m_pDocManager == nullptr)
        return;
    CString path;
    // A cancelled dialog ends the command without opening anything.
    if (!m_pDocManager->DoPromptFileName(path, AFX_IDS_OPENFILE, 0, TRUE, nullptr))
        return;
    OpenDocumentFile(path);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    if (m_pRecentFileList == nullptr)
        return FALSE;
    // The first command of the range is entry 0. FALSE for an index outside the list leaves the
    // command to other handlers.
    const int index = static_cast<int>(nID - ID_FILE_MRU_FIRST);
    if (index < 0 || index >= m_pRecentFileList->GetSize())
        return FALSE;
    const CString path = (*m_pRecentFileList)[index];
    // An entry whose document does not open is dropped from the list. The command still counts as
    // handled.
    if (OpenDocumentFile(path) == nullptr)
        m_pRecentFileList->Remove(index);
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (m_pRecentFileList == nullptr) {
        pCmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(pCmdUI);
}

void CWinApp::OnAppExit() {
    CWnd* mainWnd = AfxGetMainWnd();
    // WM_CLOSE lets the main window run its usual closing steps, where it may refuse. Only without
    // a window is the quit posted directly.
    if (mainWnd != nullptr)
        mainWnd->SendMessage(WM_CLOSE);
    else
        PostQuitMessage(0);
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWinThread* AfxGetThread() {
    return g_app;
}

LPCSTR AfxGetAppName() {
    // InitApplication stores an empty name when it finds no title, so an empty name is treated
    // like a missing one and the title is looked up again.
    if (g_app != nullptr && g_app->m_pszAppName != nullptr && *g_app->m_pszAppName != '\0')
        return g_app->m_pszAppName;
    // A program that registers its strings in InitInstance has its title only after
    // InitApplication looked for it.
    const char* title = corvane::res::FindString(AFX_IDS_APP_TITLE);
    return title != nullptr ? title : "";
}

int AfxWinMain(int argc, char** argv) {
    // QApplication keeps a reference to the argument count, so the count must outlive this call's
    // parameters.
    static int s_argc = 0;
    if (QApplication::instance() == nullptr) {
        s_argc = argc;
        g_ownedQApp = new QApplication(s_argc, argv);
    }
    // Run ends on the platform's own quit request, so closing the last window must not make Qt
    // quit by itself.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    app->m_hInstance = AfxGetInstanceHandle();
    // Only the pointer is kept, so argv must stay valid as long as the name is used.
    if (argc > 0 && argv != nullptr)
        app->m_pszExeName = argv[0];
    int code = -1;
    if (app->InitApplication() && app->InitInstance()) {
        code = app->Run();
    } else {
        // Run calls ExitInstance itself. This branch does it when initialisation returned FALSE
        // and the loop was never entered.
        code = app->ExitInstance();
    }
    return code;
}
