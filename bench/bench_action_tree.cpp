// Speed of the actions window on an application file of 20,000 actions: the file opened through
// the application into its actions window, offscreen, until the tree shows, then committed back
// into the model as a save does; set against a floor made of the same run's pieces that any such
// window needs: TZeltaFile::Load of the file, a copy of every action built into a new tree, and
// the same five columns of texts shown in a bare QTreeView over a QStandardItemModel. The median
// ratio over alternating repetitions is set against its goal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
#include "studio/editors/actions_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/studio_windows.h"

namespace {

constexpr int kRepetitions = 9;
// The window may take twice what its floor takes.
constexpr double kGoal = 2.0;

bench::StudioForBench*& Studio() {
    static bench::StudioForBench* studio = nullptr;
    return studio;
}

std::string Text(const CText& text) {
    return text.GetString() != nullptr ? text.GetString() : "";
}

// The actions window of the document, or null.
CZAFActionsWindow* WindowOf(CDocument* pDoc) {
    for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr; pos != nullptr;) {
        if (auto* pWindow = dynamic_cast<CZAFActionsWindow*>(pDoc->GetNextView(pos)))
            return pWindow;
    }
    return nullptr;
}

void BM_ActionsWindow(benchmark::State& state) {
    CAdminApplication* app = Studio()->Application();
    for (auto _ : state) {
        CDocument* pDoc = app->OpenDocumentFile(Studio()->FilePath().c_str());
        CZAFActionsWindow* pWindow = WindowOf(pDoc);
        if (pWindow == nullptr) {
            state.SkipWithError("the file did not open in an actions window");
            break;
        }
        QCoreApplication::processEvents();
        // Shown: the visible rows are drawn, every cell asked for.
        const QImage shown = pWindow->GetTreeCtrl().GetWidget()->grab().toImage();
        pWindow->CommitActions();
        state.PauseTiming();
        if (shown.isNull() || pWindow->GetActionItemList()->GetCount() < bench::kGeneratedActions)
            state.SkipWithError("the tree did not show the file");
        pDoc->OnCloseDocument();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Floor(benchmark::State& state) {
    const CText name(Studio()->FilePath().c_str());
    for (auto _ : state) {
        TDataFile in;
        auto file = std::make_unique<TZeltaFile>(TZeltaFile::kKindUnknown);
        TQuerySpecificationServer factory;
        uint16_t status = in.Open(&name, TDiskFile::kModeReadAll);
        if (status == kStorageOk) {
            in.SetName(name);
            status = file->Load(&in, &factory, nullptr, false, true);
        }
        in.Close();
        if (status != kStorageOk) {
            state.SkipWithError("the file did not load");
            break;
        }
        // Copies of every action, made into a tree of their own.
        TActionNode* root = file->GetActionTree();
        std::vector<TQuerySpecification*> copies;
        for (TActionNode* node = root; node != nullptr;
             node = TActionNode::NextPreOrder(node, root))
            copies.push_back(node->specification->Clone(nullptr));
        TActionNode* copy =
            TZeltaFile::BuildTreeFromList(copies.data(), static_cast<uint32_t>(copies.size()));
        // The five columns' texts, nested as the actions are.
        QStandardItemModel model(0, 5);
        model.setHorizontalHeaderLabels(
            {" Action", " Attributes", " Details", " Object / Data Source", " Comments"});
        std::unordered_map<TActionNode*, QStandardItem*> rows;
        for (TActionNode* node = root; node != nullptr;
             node = TActionNode::NextPreOrder(node, root)) {
            TQuerySpecification* spec = node->specification;
            if (spec->GetKind() == kKindContainer)
                continue;
            CText summary;
            CText comments;
            spec->GetSummary(summary);
            spec->GetComments(comments);
            QList<QStandardItem*> row = {
                new QStandardItem(QString::fromStdString(Text(spec->GetName()))),
                new QStandardItem(QStringLiteral("3")),
                new QStandardItem(QString::fromStdString(Text(summary))),
                new QStandardItem(QString()),
                new QStandardItem(QString::fromStdString(Text(comments)))};
            QStandardItem* parent = nullptr;
            if (!node->IsRoot() && !node->parent->IsRoot()) {
                const auto found = rows.find(node->parent->parent);
                if (found != rows.end())
                    parent = found->second;
            }
            rows[node] = row.front();
            if (parent != nullptr)
                parent->appendRow(row);
            else
                model.appendRow(row);
        }
        QTreeView view;
        view.resize(900, 600);
        view.setModel(&model);
        view.show();
        QCoreApplication::processEvents();
        const QImage shown = view.grab().toImage();
        state.PauseTiming();
        if (shown.isNull() || copy == nullptr)
            state.SkipWithError("the floor did not show");
        if (copy != nullptr) {
            auto owner = std::make_unique<TZeltaFile>(TZeltaFile::kKindApplication);
            owner->SetActionTree(copy);
        } else {
            for (TQuerySpecification* spec : copies)
                delete spec;
        }
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_action_tree", argv[0],
        [] {
            corvane::shell::RegisterStudioWindows();
            corvane::editors::RegisterActionEditors();
        },
        true);
    if (!studio.Ready())
        return 1;
    Studio() = &studio;

    bench::RegisterRounds({{"window/open+commit", BM_ActionsWindow}, {"floor", BM_Floor}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("actions window (open, show, commit) / floor", "window/open+commit",
                        "floor", kGoal);
    benchmark::Shutdown();
    return 0;
}
