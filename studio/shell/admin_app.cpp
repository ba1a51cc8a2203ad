#include "studio/shell/admin_app.h"
#include "studio/services/object_store_base.h"
#include "studio/services/shell_parts.h"
#include "studio/services/startup_dialogs.h"
#include "studio/shell/project_document_access.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/data_access.h"
#include "data/data_source.h"
#include "engine/class_file_handler.h"
#include "engine/java_vm_host.h"
#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"
#include "model/engine_seams.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/document.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/wnd.h"
#include "platform/core/crash_handler.h"
#include "platform/dde/instance_channel.h"
#include "platform/registry/locations.h"
#include "platform/sec/sec_workspace_manager.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/shell_menus.h"
#include "studio/services/user_message_box.h"
#include "studio/shell/action_doc_template.h"
#include "studio/shell/compile_info_source.h"
#include "studio/shell/core/action_types.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/debug_console.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/grid_list_host.h"
#include "studio/shell/help_links.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/program_files.h"
#include "studio/shell/program_version.h"
#include "studio/shell/shell_registration.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/smart_edit_host.h"
#include "studio/shell/workspace_accessors.h"
#include "studio/texteditor/core/conversion_setup.h"

IMPLEMENT_DYNAMIC(CAdminApplication, CWinApp)

BEGIN_MESSAGE_MAP(CAdminApplication, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CAdminApplication::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, &CAdminApplication::OnFileNewApplication)
ON_COMMAND(ID_FILE_NEW_TEXT_FILE, &CAdminApplication::OnFileNewTextFile)
ON_COMMAND(ID_FILE_NEW_CLASS_FILE, &CAdminApplication::OnFileNewClassFile)
ON_COMMAND(ID_FILE_OPEN, &CAdminApplication::OnFileOpenFiles)
ON_COMMAND(ID_HELP, &CAdminApplication::OnHelpIndex)
ON_COMMAND(ID_HELP_PROGRAMMER_GUIDE, &CAdminApplication::OnHelpProgrammerGuide)
ON_COMMAND(ID_HELP_STUDIO_GUIDE, &CAdminApplication::OnHelpStudioGuide)
ON_COMMAND(ID_HELP_JAVASCRIPT, &CAdminApplication::OnHelpJavascript)
ON_COMMAND(ID_HELP_HTML_REFERENCE, &CAdminApplication::OnHelpHtmlReference)
ON_COMMAND(ID_HELP_CSS_REFERENCE, &CAdminApplication::OnHelpCssReference)
ON_COMMAND(ID_HELP_WEB_SITE, &CAdminApplication::OnHelpWebSite)
ON_COMMAND_RANGE(ID_HELP_WEB_LINK_FIRST, ID_HELP_WEB_LINK_LAST, &CAdminApplication::OnExtraWebLink)
END_MESSAGE_MAP()

void CAdminApplication::OnAppAbout() {
    ShowAboutBox();
}
void CAdminApplication::OnHelpIndex() {
    ShowLocalHelpPage(IDS_HELP_TOPIC_INDEX);
}
void CAdminApplication::OnHelpProgrammerGuide() {
    ShowLocalHelpPage(IDS_HELP_TOPIC_PROGRAMMER);
}
void CAdminApplication::OnHelpStudioGuide() {
    ShowLocalHelpPage(IDS_HELP_TOPIC_STUDIO);
}
void CAdminApplication::OnHelpJavascript() {
    ShowLocalHelpPage(IDS_HELP_TOPIC_JAVASCRIPT);
}
void CAdminApplication::OnHelpHtmlReference() {
    OpenWebLink(IDS_HELP_HTML_REFERENCE);
}
void CAdminApplication::OnHelpCssReference() {
    OpenWebLink(IDS_HELP_CSS_REFERENCE);
}
void CAdminApplication::OnHelpWebSite() {
    OpenWebLink(IDS_PRODUCT_WEB_SITE);
}
void CAdminApplication::OnExtraWebLink(UINT nID) {
    OpenExtraWebLink(m_webLinks, nID);
}

namespace {

// The tip of the day comes once per run, right after the splash screen has gone.
bool g_startupTipPending = true;

// The program run again as "--crash-report <record>", made ready when the filter is installed:
// the filter runs inside a fatal signal, where nothing may be allocated or looked up.
struct CrashReportCommand {
    std::string program;
    std::string record;
    char option[16] = "--crash-report";
    char* argv[4] = {};
};
CrashReportCommand g_crashReport;

void PrepareCrashReport() {
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return;
    g_crashReport.program.assign(exe, static_cast<size_t>(length));
    g_crashReport.record = CrashRecordPath(getpid());
    g_crashReport.argv[0] = g_crashReport.program.data();
    g_crashReport.argv[1] = g_crashReport.option;
    g_crashReport.argv[2] = g_crashReport.record.data();
}

// Unhandled faults end up in the platform's crash handler, which has written the crash record by
// now. A dialog cannot run inside a fatal signal, so the process becomes the program showing the
// report (execve is safe in a handler); should that fail the handler ends the process as before.
LONG StudioExceptionFilter(EXCEPTION_POINTERS*) {
    if (g_crashReport.argv[0] == nullptr)
        return EXCEPTION_EXECUTE_HANDLER;
    // The signal being handled stays blocked across execve; the report must not start with it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(g_crashReport.argv[0], g_crashReport.argv, environ);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The class-file handler's chooser: the open-file dialog on class files.
std::vector<std::string> ChooseClassFiles(HANDLE parent, bool multiple) {
    DWORD flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (multiple)
        flags |= OFN_ALLOWMULTISELECT;
    CFileDialog dialog(TRUE, "zcf", nullptr, flags,
                       "Corvane Class Files (*.zcf)|*.zcf|All Files (*.*)|*.*||",
                       CWnd::FromHandle(static_cast<HWND>(parent)));
    std::vector<std::string> paths;
    if (dialog.DoModal() != IDOK)
        return paths;
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;)
        paths.emplace_back(static_cast<LPCSTR>(dialog.GetNextPathName(pos)));
    return paths;
}

}  // namespace

CAdminApplication* AfxGetAdminApp() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->IsKindOf(RUNTIME_CLASS(CAdminApplication))
               ? static_cast<CAdminApplication*>(app)
               : nullptr;
}

void CAdminApplication::ResetStartupTip() {
    g_startupTipPending = true;
}

CAdminApplication::CAdminApplication() : CWinApp(nullptr), m_htmlPlacementRect(20, 20, 410, 420) {
    if (corvane::shell::Parts().createObjectStore)
        m_pObjectStore = corvane::shell::Parts().createObjectStore();
    if (corvane::shell::Parts().createSplash)
        m_pSplash = corvane::shell::Parts().createSplash();
    m_pDocumentAccess = std::make_unique<CShellProjectDocumentAccess>();
    SetProjectDocumentAccess(m_pDocumentAccess.get());
}

CAdminApplication::~CAdminApplication() {
    if (GetProjectDocumentAccess() == m_pDocumentAccess.get())
        SetProjectDocumentAccess(nullptr);
    ReleaseTemplates();
    if (m_pObjectStore)
        m_pObjectStore->ReleaseItems();
}

void CAdminApplication::ReleaseTemplates() {
    // The build output template is the last action-window template: deleted once, there.
    for (INT_PTR i = 0; i < m_actionWindowTemplates.GetSize(); ++i)
        delete m_actionWindowTemplates[i];
    m_actionWindowTemplates.RemoveAll();
    for (INT_PTR i = 0; i < m_textFrameTemplates.GetSize(); ++i)
        delete m_textFrameTemplates[i];
    m_textFrameTemplates.RemoveAll();
    delete m_pQueryToolTemplate;
    m_pQueryToolTemplate = nullptr;
    delete m_pHtmlPageTemplate;
    m_pHtmlPageTemplate = nullptr;
    m_pBuildOutputTemplate = nullptr;
    // The registered ones belong to the document manager.
    delete m_pDocManager;
    m_pDocManager = nullptr;
    for (CDocTemplate*& pTemplate : m_registeredTemplates)
        pTemplate = nullptr;
}

BOOL CAdminApplication::InitInstance() {
    PrepareCrashReport();
    SetUnhandledExceptionFilter(&StudioExceptionFilter);

    OpenDebugConsole("Zelta.log", 80, 25);
    AfxOleInit();

    // The resources and the handlers the program itself holds.
    RegisterRegistryStrings();
    RegisterShellResources();
    RegisterStudioVersion();
    RegisterObjectTypeNames();
    RegisterContextMenus();
    // The engine's and the handlers' hooks into the studio; data access comes before any
    // application file is read (stored logins are decoded through it).
    InstallDataAccess();
    InstallJavaVMHost();
    SetTagValueQuoter(&QuoteTagValue);
    SetMetaTagFinder(&HasMetaTag);
    InstallConversionServices();
    SetClassFileChooser(&ChooseClassFiles);
    corvane::shell::InstallWorkspaceAccessors();
    corvane::shell::InstallSmartEditHost();
    corvane::shell::InstallGridListHost();
    corvane::shell::InstallWarningNavigation();

    // A program whose application object is made before its services are filled gets its
    // object store now.
    if (!m_pObjectStore && corvane::shell::Parts().createObjectStore)
        m_pObjectStore = corvane::shell::Parts().createObjectStore();
    // Its splash likewise.
    if (!m_pSplash && corvane::shell::Parts().createSplash)
        m_pSplash = corvane::shell::Parts().createSplash();

    // The object cache's size limit from the machine's configuration.
    const CString configurationKey = CString(MAKEINTRESOURCE(IDS_REG_CONFIGURATION_KEY));
    const int slash = configurationKey.ReverseFind('\\');
    {
        CSystemRegistryProfile machine(configurationKey.Left(slash));
        DWORD limit = 2048;
        machine.GetDword(configurationKey.Mid(slash + 1), "CacheSize", 2048, &limit);
        m_nCacheSizeLimit = limit;
        if (m_pObjectStore)
            m_pObjectStore->SetCacheSizeLimit(limit);
    }

    m_strCacheIndexPath = UserDataFilePath("\\Cache\\Index.dat");
    if (m_pObjectStore)
        m_pObjectStore->SetIndexPath(m_strCacheIndexPath);

    InitObjectHandlers();
    LoadHandlerList();
    if (m_pObjectStore)
        m_pObjectStore->LoadFromCache();

    corvane::shell::WorkspaceManager().SetRegistryKey(configurationKey + "\\Workspace Manager\\");

    // "SOFTWARE\" is cut off the configuration key; the class library adds "Software\" again.
    SetRegistryKey(static_cast<LPCSTR>(configurationKey.Mid(9)));
    SetProfileName("Profile");
    LoadStdProfileSettings(4);

    auto* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr)) {
        delete pMainFrame;
        return FALSE;
    }
    m_pMainWnd = pMainFrame;
    // The frame's menu is merged once it is the main window, as every later merge does.
    PrepareMenus();
    BuildAddObjectMenu();
    pMainFrame->DragAcceptFiles(TRUE);
    pMainFrame->ShowWindow(pMainFrame->IsIconic() ? SW_RESTORE : SW_SHOW);

    if (m_pSplash)
        m_pSplash->Show(3000);

    CreateDocumentTemplates();

    // The open command of the shell: from now on the queued and incoming ones are delivered.
    EnableShellOpen();
    RegisterShellDdeCommands();
    corvane::dde::InstanceChannel::EnableDelivery();

    {
        CPreferencesFile preferences;
        preferences.MigrateOldPreferencesFile(MessageBoxPrompt());
    }

    // From here on the data sources keep the values in the SQL text.
    SetBindParametersSwitch(false);
    ServerVocabulary();
    RegisterFileExtensions();
    RegisterDesktopIntegration();

    // Files the program was given that no channel delivers open as one batch once the loop runs.
    if (!m_pendingOpenFiles.IsEmpty())
        pMainFrame->StartDdeTimer();
    return TRUE;
}

BOOL CAdminApplication::OnIdle(LONG lCount) {
    BOOL bMore = CWinApp::OnIdle(lCount);
    if (m_pSplash && m_pSplash->HasWindow())
        m_pSplash->OnIdleCheck(&bMore);
    if (g_startupTipPending) {
        bMore = TRUE;
        const bool splashOpen = m_pSplash && m_pSplash->HasWindow();
        if (!splashOpen && m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) {
            g_startupTipPending = false;
            m_pMainWnd->PostMessage(WM_SHOW_STARTUP_TIP, 0, 0);
        }
    }
    return bMore;
}

BOOL CAdminApplication::PreTranslateMessage(MSG* pMsg) {
    if (!::IsWindow(pMsg->hwnd))
        return FALSE;
    const BOOL result = CWinApp::PreTranslateMessage(pMsg);
    if (m_pSplash)
        m_pSplash->FilterMessage(pMsg);
    return result;
}

int CAdminApplication::ExitInstance() {
    ForgetPooledOdbcConnections();
    FreeServerVocabulary();
    const int code = CWinApp::ExitInstance();
    // Now, not when the object goes: the program's application object is a static, and the
    // templates give their menus back to the platform's menu table, which is gone by then. The
    // object store's icons go back to the platform's icon table likewise, and the splash its
    // window's objects to the window tables.
    ReleaseTemplates();
    if (m_pObjectStore) {
        m_pObjectStore->ReleaseItems();
        m_pObjectStore.reset();
    }
    m_pSplash.reset();
    return code;
}

void CAdminApplication::AddToRecentFileList(LPCSTR lpszPathName) {
    if (lpszPathName != nullptr && *lpszPathName != '\0')
        CWinApp::AddToRecentFileList(lpszPathName);
}

BOOL CAdminApplication::OnDDECommand(LPSTR lpszCommand) {
    static constexpr char kOpenPrefix[] = "[open(\"";
    constexpr size_t kPrefixLength = sizeof kOpenPrefix - 1;
    auto* pFrame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    // A start without files: the timer brings the frame forward and finds nothing to open.
    if (lpszCommand != nullptr && corvane::dde::kShowCommand == lpszCommand) {
        if (pFrame != nullptr)
            pFrame->StartDdeTimer();
        return TRUE;
    }
    if (lpszCommand == nullptr || std::strncmp(lpszCommand, kOpenPrefix, kPrefixLength) != 0)
        return FALSE;
    const char* path = lpszCommand + kPrefixLength;
    const char* quote = std::strchr(path, '"');
    if (quote == nullptr)
        return FALSE;
    m_pendingOpenFiles.AddTail(CString(path, static_cast<int>(quote - path)));
    if (pFrame != nullptr)
        pFrame->StartDdeTimer();
    return TRUE;
}
