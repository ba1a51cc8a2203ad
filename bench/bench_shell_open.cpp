// Speed of opening an application file of 20,000 actions through the application, as File >
// Open does it (routing by kind, the application-file template, the document's read, its
// window), beside TZeltaFile::Load of the same file from disk, in alternating repetitions, the
// median ratio set against its goal. The windows are
// offscreen; the document's view is the real actions window with its tree, in a plain stand-in
// frame (the tabs of the Actions and Browser views are not measured here).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/action_file_generator.h"
#include "bench/bench_util.h"
#include "platform/afx/document.h"
#include "platform/afx/mdi_wnd.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/editors/action_editors.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"

namespace {

constexpr int kRepetitions = 11;

// The application file's frame, under the name its template asks for.
class StandInFrame : public CMDIChildWnd {
public:
    static CObject* Create() { return new StandInFrame; }
    static CRuntimeClass* GetThisClass() {
        static CRuntimeClass rc = {"CMDIChildQueryDocWnd", int(sizeof(StandInFrame)),   0xFFFF,
                                   &StandInFrame::Create,  &CMDIChildWnd::GetThisClass, nullptr};
        return &rc;
    }
    CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
};
const AFX_CLASSINIT gFrameClass(StandInFrame::GetThisClass());

std::string& FilePath() {
    static std::string path;
    return path;
}

CAdminApplication*& Application() {
    static CAdminApplication* app = nullptr;
    return app;
}

// The generated file saved as the studio saves it; its size, 0 when it could not be written.
size_t WriteGeneratedFile(const std::string& path) {
    std::unique_ptr<TZeltaFile> file(bench::NewGeneratedApplicationFile());
    TDataFile out;
    const CText name(path.c_str());
    if (out.Open(&name, TDiskFile::kModeWrite) != kStorageOk ||
        file->Save(&out, false, true) != kStorageOk) {
        out.Close();
        return 0;
    }
    out.Close();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size_t(size);
}

void BM_Load(benchmark::State& state) {
    const CText name(FilePath().c_str());
    for (auto _ : state) {
        TDataFile in;
        auto* file = new TZeltaFile(TZeltaFile::kKindUnknown);
        TQuerySpecificationServer factory;
        uint16_t status = in.Open(&name, TDiskFile::kModeReadAll);
        if (status == kStorageOk) {
            in.SetName(name);
            status = file->Load(&in, &factory, nullptr, false, true);
        }
        in.Close();
        state.PauseTiming();
        if (status != kStorageOk)
            state.SkipWithError("the file did not load");
        delete file;
        state.ResumeTiming();
    }
}

void BM_OpenThroughApplication(benchmark::State& state) {
    CAdminApplication* app = Application();
    for (auto _ : state) {
        CDocument* pDoc = app->OpenDocumentFile(FilePath().c_str());
        state.PauseTiming();
        if (pDoc == nullptr)
            state.SkipWithError("the file did not open");
        else
            pDoc->OnCloseDocument();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string home =
        (std::filesystem::temp_directory_path() / ("bench_shell_open-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(home);
    // The run neither reads nor writes the user's own settings.
    setenv("CORVANE_HOME", home.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication qt(qtArgc, qtArgv);

    FilePath() = home + "/generated.zaf";
    const size_t size = WriteGeneratedFile(FilePath());
    std::printf("application file: %d actions, %zu bytes\n", bench::kGeneratedActions, size);
    if (size == 0) {
        std::fprintf(stderr, "bench_shell_open: the generated file could not be written\n");
        return 1;
    }

    RegisterRegistryStrings();
    RegisterShellResources();
    corvane::editors::RegisterActionEditors();
    auto app = std::make_unique<CAdminApplication>();
    Application() = app.get();
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, 0x00CF8000, nullptr, nullptr)) {
        std::fprintf(stderr, "bench_shell_open: the main frame could not be made\n");
        return 1;
    }
    app->m_pMainWnd = frame;
    app->CreateDocumentTemplates();

    bench::RegisterRounds({{"shell/open", BM_OpenThroughApplication}, {"storage/load", BM_Load}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("open through the application / load", "shell/open", "storage/load", 1.5);
    benchmark::Shutdown();

    frame->DestroyWindow();
    app->m_pMainWnd = nullptr;
    app->ExitInstance();
    app.reset();
    std::filesystem::remove_all(home);
    return 0;
}
