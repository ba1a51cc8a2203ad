// The studio program: the one application object and the entry point.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/paths.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/dde/instance_channel.h"
#include "platform/registry/locations.h"
#include "platform/scc/provider_registration.h"
#include "studio/builders/builders_registration.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/exception_dialog.h"
#include "studio/editors/action_editors.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/startup_dialogs.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/sample_data_source.h"
#include "studio/shell/help_links.h"
#include "studio/shell/program_files.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/texteditor_registration.h"

#ifndef CORVANE_STUDIO_VERSION
#define CORVANE_STUDIO_VERSION "unknown"
#endif

namespace {

bool HasValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// With CORVANE_STARTUP_PROBE set the program ends at the first idle moment after its main
// window shows; with the value "document", only once a document's frame shows in it (the files
// named on the command line open first). Start-up can then be timed from outside. A probe run
// shows no tip of the day: its modal box would hold the start the probe is waiting to end.
class CStudioApplication : public CAdminApplication {
public:
    BOOL OnIdle(LONG lCount) override {
        const BOOL more = CAdminApplication::OnIdle(lCount);
        if (m_bProbe && m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr &&
            m_pMainWnd->IsWindowVisible() && (!m_bProbeDocument || DocumentFrameShows())) {
            m_bProbe = false;
            m_pMainWnd->PostMessage(WM_CLOSE);
        }
        return more;
    }

private:
    bool DocumentFrameShows() const {
        auto* pMain = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
        CMDIChildWnd* pChild = pMain != nullptr ? pMain->MDIGetActive() : nullptr;
        return pChild != nullptr && pChild->IsWindowVisible() &&
               pChild->GetActiveDocument() != nullptr;
    }

    bool m_bProbe = HasValue("CORVANE_STARTUP_PROBE");
    bool m_bProbeDocument =
        m_bProbe && std::strcmp(std::getenv("CORVANE_STARTUP_PROBE"), "document") == 0;
};

CStudioApplication theApp;

// Files named on the command line that no channel hands over: queued for the first batch, in
// the studio's stored form.
void QueueCommandLineFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        const std::optional<std::string> stored =
            error ? std::nullopt : TryStoredPath(absolute.string());
        if (!stored || stored->empty()) {
            std::fprintf(stderr, "corvane-studio: the file name \"%s\" cannot be opened.\n",
                         file.c_str());
            continue;
        }
        theApp.m_pendingOpenFiles.AddTail(CString(stored->c_str()));
    }
}

// No provider exists on this system but ours: on a machine where none is installed, the folder
// provider beside the program becomes the installed (and default) one.
void EnsureSourceControlProvider() {
    // The folder provider's projects live in the user's data folder unless another is set.
    corvane::scc::SetDefaultServerFolder(corvane::DataDir() + "/SourceControl");
    if (corvane::scc::IsAnyProviderInstalled()) {
        return;
    }
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return;
    }
    const std::string program(exe, static_cast<size_t>(length));
    corvane::scc::RegisterFolderProvider(program.substr(0, program.rfind('/')) +
                                         "/scc_folder_provider.so");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "Usage: corvane-studio [FILE...]\n"
            "Starts Corvane Studio and opens the files: application files (.zaf), class files\n"
            "(.zcf), projects (.zep) and text files. When the studio is already running, the\n"
            "files open in it, and a start without files brings it to the front.\n"
            "\n"
            "  -h, --help  show this help and exit\n"
            "  --version   show the version and exit\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Corvane Studio %s\n", CORVANE_STUDIO_VERSION);
        return 0;
    }
    // A crashed studio runs the program again to report the crash (no display: on stderr).
    if (argc > 2 && std::strcmp(argv[1], "--crash-report") == 0)
        return corvane::dialogs::RunCrashReport(argv[2], GetProductVersion(), argc,
                                                argv);
    if (!HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY") && !HasValue("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "corvane-studio: no graphical display is available (set DISPLAY or "
                     "WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen).\n");
        return 1;
    }
    // What an installer would leave behind: the configuration folder the handlers are listed
    // in, and the examples' data source; made on the first start and kept from then on.
    RegisterRegistryStrings();
    EnsureConfigurationDirectory();
    // The examples would fail on the data source with no more than "Couldn't connect": the
    // reason is told here, where it is known.
    std::string sampleProblem;
    if (!EnsureSampleDataSource(&sampleProblem) && !sampleProblem.empty())
        std::fprintf(stderr, "corvane-studio: %s\n", sampleProblem.c_str());
    EnsureSourceControlProvider();

    // One studio per user: a second start hands its files to the running one, or without files
    // brings it forward, and ends.
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            files.emplace_back(argv[i]);
    }
    const corvane::dde::StartResult start = corvane::dde::InstanceChannel::Start(files);
    switch (start.kind) {
        case corvane::dde::StartResult::kHandedOver:
            return 0;
        case corvane::dde::StartResult::kRefused:
            std::fprintf(stderr,
                         "corvane-studio: the file name \"%s\" cannot be passed to the studio (it "
                         "holds a quote or a line break, or a character the studio cannot keep).\n",
                         start.text.c_str());
            return 1;
        case corvane::dde::StartResult::kFailed:
            std::fprintf(stderr, "corvane-studio: files cannot be passed to this studio: %s\n",
                         start.text.c_str());
            QueueCommandLineFiles(files);
            break;
        case corvane::dde::StartResult::kFirst:
            break;
    }
    corvane::texteditor::RegisterTextEditor();
    corvane::shell::RegisterStudioWindows();
    corvane::editors::RegisterActionEditors();
    corvane::dbeditors::RegisterDatabaseEditors();
    corvane::builders::RegisterBuilders();
    corvane::dialogs::RegisterDialogs();
    if (HasValue("CORVANE_STARTUP_PROBE"))
        corvane::shell::Dialogs().showTipOfDay = nullptr;
    const int code = AfxWinMain(argc, argv);
    corvane::dde::InstanceChannel::Stop();
    return code;
}
