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
#include "bench/bench_studio.h"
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

bench::StudioForBench*& Studio() {
    static bench::StudioForBench* studio = nullptr;
    return studio;
}

void BM_Load(benchmark::State& state) {
    const CText name(Studio()->FilePath().c_str());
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
    CAdminApplication* app = Studio()->Application();
    for (auto _ : state) {
        CDocument* pDoc = app->OpenDocumentFile(Studio()->FilePath().c_str());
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
    bench::StudioForBench studio(
        "bench_shell_open", argv[0], [] { corvane::editors::RegisterActionEditors(); }, false);
    if (!studio.Ready())
        return 1;
    Studio() = &studio;

    bench::RegisterRounds({{"shell/open", BM_OpenThroughApplication}, {"storage/load", BM_Load}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("open through the application / load", "shell/open", "storage/load", 1.5);
    benchmark::Shutdown();
    return 0;
}
