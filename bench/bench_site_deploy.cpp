// Speed of deploying a project of 500 small files in five folders to a private vsftpd on
// 127.0.0.1 through the site connection's upload job (worker thread, progress broadcasts to a
// listening window on the GUI thread, replace-safe storing under a temporary name), beside the
// curl program uploading the same files to the same server over one connection with
// --ftp-create-dirs, in alternating repetitions, the ratio's goal on the middle half of the
// repetitions, not on the median alone. Both runs overwrite the files of the round before, so
// after the first round neither creates folders. The server is started through
// scripts/test-ftp.sh (as root, as vsftpd needs).
//
// The curl program (7.88) loses a second on about every other run of 500 files: after a
// passive-mode reply its libcurl can end a call with no socket to wait on, and the program's
// wait sleeps out its whole time-out. The site connection's driver performs again instead.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "platform/afx/wnd.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/site_ftp_connection.h"
#include "tests/support/test_server_script.h"

namespace {

constexpr int kRepetitions = 15;
constexpr int kFolders = 5;
constexpr int kFilesPerFolder = 100;

struct Server {
    std::string folder;  // the script's folder, for stopping
    std::string root;    // the local folder behind /pub
    int port = 0;
};

Server& TheServer() {
    static Server server;
    return server;
}

std::string& SourceFolder() {
    static std::string folder;
    return folder;
}

bool StartServer() {
    namespace script = corvane::test::server_script;
    std::string output;
    const int status = script::Run("CORVANE_FTP_KIND=vsftpd bash " +
                                       script::Quote(script::SourceScript("test-ftp.sh")) +
                                       " start " + std::to_string(getpid()) + " 2>&1",
                                   &output);
    if (status != 0) {
        std::fprintf(stderr, "bench_site_deploy: no server: %s\n", output.c_str());
        return false;
    }
    std::map<std::string, std::string> values = script::ParseValues(output);
    TheServer().folder = values["folder"];
    TheServer().root = values["root"];
    TheServer().port = std::atoi(values["port"].c_str());
    return TheServer().port != 0;
}

void StopServer() {
    namespace script = corvane::test::server_script;
    std::string output;
    script::Run("bash " + script::Quote(script::SourceScript("test-ftp.sh")) + " stop " +
                    script::Quote(TheServer().folder),
                &output);
}

std::string FolderName(int folder) {
    return "folder" + std::to_string(folder);
}

std::string FileName(int folder, int file) {
    return "page" + std::to_string(folder) + "-" + std::to_string(file) + ".html";
}

// The project's files on disk: small pages of a few hundred bytes.
void WriteSources() {
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string dir = SourceFolder() + "/" + FolderName(folder);
        std::filesystem::create_directories(dir);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            std::ofstream out(dir + "/" + FileName(folder, file), std::ios::binary);
            out << "<html><body>";
            for (int line = 0; line < 8 + file % 16; ++line)
                out << "<p>line " << line << " of page " << folder << "-" << file << "</p>\n";
            out << "</body></html>\n";
        }
    }
}

// The curl configuration: one upload per file, all over the connection curl keeps.
std::string WriteCurlConfig() {
    const std::string path = SourceFolder() + "/curl.config";
    std::ofstream out(path);
    out << "silent\nshow-error\nftp-create-dirs\nuser = \"anonymous:bench\"\n";
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) {
            out << "upload-file = \"" << SourceFolder() << "/" << FolderName(folder) << "/"
                << FileName(folder, file) << "\"\n";
            out << "url = \"ftp://127.0.0.1:" << TheServer().port << "/pub/curl/"
                << FolderName(folder) << "/" << FileName(folder, file) << "\"\n";
        }
    }
    return path;
}

// Takes the progress broadcasts as the transfer dialog would, noting only the job's end.
class ProgressWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == BroadcastMessage) {
            if (wParam == kBroadcastProgressTransferComplete || wParam == kBroadcastProgressFinish)
                ended = true;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    bool ended = false;
};

struct Studio {
    CProjectItemFolder root{nullptr, kProjectItemFixed | kProjectItemStandard};
    std::vector<CProjectItem*> files;
    CBroadcastNotify broadcast;
    ProgressWindow window;
    std::unique_ptr<CSiteFtpConnection> connection;
    CProjectItemSite site{nullptr, 0};
};

// Made after the QApplication and deleted before it goes.
Studio*& StudioInstance() {
    static Studio* studio = nullptr;
    return studio;
}

Studio& TheStudio() {
    return *StudioInstance();
}

// Set when the job asked the user something: a failed upload would otherwise wait for an answer
// no one gives.
std::atomic<bool>& JobAsked() {
    static std::atomic<bool> asked{false};
    return asked;
}

bool PrepareStudio() {
    Studio& studio = TheStudio();
    CProjectItemFolder* files =
        studio.root.AddFolder("Files", kProjectItemFixed | kProjectItemStandard, 5);
    for (int folder = 0; folder < kFolders; ++folder) {
        CProjectItemFolder* sub = files->AddFolder(FolderName(folder).c_str(), 0, 0);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string path =
                SourceFolder() + "/" + FolderName(folder) + "/" + FileName(folder, file);
            CProjectItem* item = sub->AddFile(FileName(folder, file).c_str(), path.c_str(), 0, 0);
            if (item == nullptr)
                return false;
            studio.files.push_back(item);
        }
    }
    if (!studio.window.CreateEx(0, nullptr, "progress", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr))
        return false;
    for (UINT code = kBroadcastProgressStep; code <= kBroadcastProgressFinish; ++code)
        studio.broadcast.Register(&studio.window, code);
    studio.connection = std::make_unique<CSiteFtpConnection>();
    studio.connection->SetBroadcast(&studio.broadcast);
    studio.connection->SetServerPort(static_cast<INTERNET_PORT>(TheServer().port));
    studio.site.m_strSiteName = "bench";
    studio.site.m_strAddress = "127.0.0.1";
    studio.site.m_strUserName = "anonymous";
    studio.site.m_strPassword = "bench";
    studio.site.m_bSavePassword = TRUE;
    studio.site.m_strRemoteDirectory = "/pub/studio";
    studio.site.m_bPassive = TRUE;
    return studio.connection->Connect(studio.site) != FALSE;
}

void BM_UploadJob(benchmark::State& state) {
    Studio& studio = TheStudio();
    for (auto _ : state) {
        auto* items = new CProjectItemList;
        for (CProjectItem* item : studio.files)
            items->AddTail(item);
        studio.window.ended = false;
        if (!studio.connection->StartUpload(items)) {
            state.SkipWithError("the job did not start");
            break;
        }
        // The job waits on this thread for every broadcast. This thread waits for them as the
        // studio's event loop does: a loop that spins takes a processor from the job and the
        // server, and how much depends on how busy the machine is.
        while (!studio.window.ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The last broadcast is the job's last step.
        while (studio.connection->IsTransferRunning())
            std::this_thread::yield();
        if (JobAsked()) {
            state.SkipWithError("an upload failed");
            break;
        }
    }
    const std::string last = TheServer().root + "/studio/" + FolderName(kFolders - 1) + "/" +
                             FileName(kFolders - 1, kFilesPerFolder - 1);
    if (!std::filesystem::exists(last))
        state.SkipWithError("the files did not arrive");
}

void BM_Curl(benchmark::State& state) {
    const std::string command = "curl -K '" + SourceFolder() + "/curl.config'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);

    // The server's files and the sources in memory when the machine has it: the disk's write-back
    // of 500 replaced files swings from one round to the next far more than the two sides
    // differ, and how a file is replaced (truncation or renaming) is the server's affair.
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm") &&
        access("/dev/shm", W_OK) == 0)
        setenv("TMPDIR", "/dev/shm", 1);
    if (std::system("curl --version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_site_deploy: the curl program is needed\n");
        return 1;
    }
    if (!StartServer())
        return 1;
    SourceFolder() =
        (std::filesystem::temp_directory_path() / ("bench_site_deploy-" + std::to_string(getpid())))
            .string();
    WriteSources();
    WriteCurlConfig();
    corvane::modal::EnableScripting([](const std::string& window) {
        std::fprintf(stderr, "bench_site_deploy: %s\n", window.c_str());
        JobAsked() = true;
    });
    StudioInstance() = new Studio;
    if (!PrepareStudio()) {
        std::fprintf(stderr, "bench_site_deploy: the site connection failed\n");
        StopServer();
        return 1;
    }
    std::printf("%d files in %d folders to vsftpd on 127.0.0.1:%d\n", kFolders * kFilesPerFolder,
                kFolders, TheServer().port);

    bench::RegisterRounds({{"site/upload_job", BM_UploadJob}, {"curl/upload", BM_Curl}},
                          kRepetitions, 1.0);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("upload job / curl", "site/upload_job", "curl/upload",
                        {.atMost = 1.2,
                         .onMiddleHalf = true,
                         .note = "the curl program sleeps out a second now and then (its "
                                 "libcurl waits with no socket after a passive reply, which the "
                                 "job steps around): its times, not the job's, make the spread"});
    benchmark::Shutdown();

    TheStudio().connection.reset();
    TheStudio().window.DestroyWindow();
    delete StudioInstance();
    StopServer();
    std::filesystem::remove_all(SourceFolder());
    return 0;
}
