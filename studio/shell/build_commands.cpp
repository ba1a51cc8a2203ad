// The main frame's project and build commands: Project > New and Open through the workspace's
// project view, Syntax Check and Compile for J2EE through the options dialogs, the compiler's
// archives, a dispatcher and the build output pane, and Clean.

#include <memory>

#include "platform/afx/afx_message_box.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/core/build_config.h"
#include "studio/shell/core/build_dispatcher.h"
#include "studio/shell/core/build_summary.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/program_files.h"
#include "studio/shell/shell_resources.h"

using corvane::shell::Dialogs;

namespace {

// Looked for in this order in the Library folder beside the program.
constexpr const char* kCompilerFiles[] = {"cvcompiler.jar", "cvruntime.jar"};

constexpr const char kCleanNotBuilt[] =
    "This feature has not yet been implemented in Corvane Studio.";

}  // namespace

// Nothing changes on screen unless the workspace has a project view and NewProject succeeds.
void CMainFrame::OnProjectNew() {
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr)
        return;
    if (!m_pWorkspace->NewProject())
        return;
    ShowDockingWindow(m_pWorkspace.get(), TRUE);
    m_pWorkspace->ShowProjectTab(TRUE);
    // The project is saved here only when at least one open file was added; with a count of 0 this
    // save is skipped.
    if (AddOpenFilesToProject() > 0)
        m_pWorkspace->SaveProject();
}

void CMainFrame::OnProjectOpen() {
    // The status refresh comes before the workspace test, so it runs even when no project can be
    // opened or the browsing ends without one.
    if (m_pSourceControl != nullptr)
        m_pSourceControl->RefreshStatus(nullptr);
    if (m_pWorkspace == nullptr ||
        m_pWorkspace->GetView(corvane::shell::kWorkspaceProjectView) == nullptr)
        return;
    if (m_pWorkspace->BrowseOpenProject()) {
        ShowDockingWindow(m_pWorkspace.get(), TRUE);
        m_pWorkspace->ShowProjectTab(TRUE);
    } else {
        m_pWorkspace->RemoveProjectTab();
    }
}

// Stops at the first missing archive, so one call shows at most one message: with both absent,
// only the path of cvcompiler.jar is reported.
BOOL CMainFrame::CheckCompilerFiles() {
    const CString library = ProgramFolder() + "Library\\";
    for (const char* name : kCompilerFiles) {
        const CString path = library + name;
        if (StoredFileExists(path))
            continue;
        CString text;
        text.Format(CString(MAKEINTRESOURCE(IDS_COMPILER_FILE_MISSING)), static_cast<LPCSTR>(path));
        AfxMessageBox(text, MB_ICONINFORMATION);
        return FALSE;
    }
    return TRUE;
}

// Takes ownership of pDispatcher at once, so each return of FALSE deletes it and the caller must
// not touch the pointer after the call.
BOOL CMainFrame::ShowBuildOutput(TBuildDispatcher* pDispatcher, const CString& caption) {
    std::unique_ptr<TBuildDispatcher> dispatcher(pDispatcher);
    if (dispatcher == nullptr || !dispatcher->IsReady()) {
        AfxMessageBox(IDS_JAVA_VM_ERROR, MB_ICONINFORMATION);
        return FALSE;
    }
    // The view is kept in a member and reused by later builds; a new one is opened only while that
    // member is null.
    if (m_pBuildOutputView == nullptr) {
        if (CAdminApplication* pApp = AfxGetAdminApp())
            m_pBuildOutputView = dynamic_cast<CCompileView*>(pApp->OpenBuildOutputView());
    }
    if (m_pBuildOutputView == nullptr)
        return FALSE;
    // Ownership passes to the view only here, after the last test that can fail.
    m_pBuildOutputView->SetDispatcher(dispatcher.release());
    m_pBuildOutputView->SetBuildTitle(caption);
    if (CFrameWnd* pFrame = m_pBuildOutputView->GetParentFrame())
        pFrame->BringWindowToTop();
    return TRUE;
}

// The steps depend on each other: the options fill config, the dispatcher is built from it, and
// the view must hold dispatcher and summary before StartBuild.
void CMainFrame::RunBuild(BOOL bCompile) {
    TBuildConfig config;
    if (!Dialogs().runBuildOptions || !Dialogs().runBuildOptions(bCompile, &config, this))
        return;
    // Checked after the options dialog, so a cancelled dialog never leads to a missing-file
    // message.
    if (!CheckCompilerFiles())
        return;
    TBuildDispatcher* pDispatcher = nullptr;
    if (bCompile)
        pDispatcher = new TBuildDispatcherCompile(config);
    else
        pDispatcher = new TBuildDispatcherSyntax(config);
    // TRUE guarantees that m_pBuildOutputView is set, which is why the lines below use it without
    // a test.
    if (!ShowBuildOutput(pDispatcher, bCompile ? kCompileTitle : kSyntaxCheckTitle))
        return;
    if (bCompile)
        m_pBuildOutputView->SetSummaryInfo(new CCompileSummaryInfo);
    else
        m_pBuildOutputView->SetSummaryInfo(new CSynTaxCheckSummaryInfo);
    m_pBuildOutputView->StartBuild();
}

void CMainFrame::OnSyntaxCheck() {
    RunBuild(FALSE);
}

void CMainFrame::OnCompileJ2EE() {
    RunBuild(TRUE);
}

void CMainFrame::OnClean() {
    AfxMessageBox(kCleanNotBuilt, MB_ICONEXCLAMATION);
}
