// Speed of pasting actions and taking the paste back: a generated application file of 5,000
// actions and the generated file of 20,000 open through the application, offscreen; Select All
// and Copy in the small file's tree, Paste at the end of the large file's tree and Undo. The two
// files share their few names (Row, Top, Then, ... with numbers), so every copy is renamed. Set
// against a floor made in the same run: the same 5,000 rows, nested as the actions are, inserted
// under a bare QTreeView's QStandardItemModel that holds the 20,000, each name checked in a hash
// set, then removed. The median ratio over alternating repetitions is set against its goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <cctype>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_studio.h"
#include "bench/bench_util.h"
#include "platform/afx/document.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/actions_window.h"
#include "studio/shell/studio_windows.h"

namespace {

constexpr int kRepetitions = 9;
constexpr int kCopied = 5000;
// Paste and Undo may take twice what their floor takes.
constexpr double kGoal = 2.0;

constexpr UINT kCopy = 57634;
constexpr UINT kPaste = 57637;
constexpr UINT kUndo = 57643;
constexpr UINT kSelectAll = 24634;

bench::StudioForBench*& Studio() {
    static bench::StudioForBench* studio = nullptr;
    return studio;
}

// One action of a tree in pre-order: its name and the index of its parent's row (-1: the file).
struct Row {
    std::string name;
    int parent = -1;
};

struct Files {
    CDocument* small = nullptr;
    CDocument* large = nullptr;
    CZAFActionsWindow* from = nullptr;
    CZAFActionsWindow* into = nullptr;
    std::vector<Row> copied;
    std::vector<Row> shown;
};

Files& Open() {
    static Files files;
    return files;
}

CZAFActionsWindow* WindowOf(CDocument* pDoc) {
    for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr; pos != nullptr;) {
        if (auto* pWindow = dynamic_cast<CZAFActionsWindow*>(pDoc->GetNextView(pos)))
            return pWindow;
    }
    return nullptr;
}

void CollectRows(CActionTreeCtrl& tree, HTREEITEM hParent, int parent, std::vector<Row>& rows) {
    for (HTREEITEM hEntry = tree.GetChildItem(hParent); hEntry != nullptr;
         hEntry = tree.GetNextSiblingItem(hEntry)) {
        const CActionItem* pItem = tree.ItemOf(hEntry);
        rows.push_back({pItem != nullptr ? pItem->GetName().GetString() : "", parent});
        CollectRows(tree, hEntry, static_cast<int>(rows.size()) - 1, rows);
    }
}

int Count(CZAFActionsWindow* window) {
    return window->GetActionItemList() != nullptr ? window->GetActionItemList()->GetCount() : 0;
}

bool OpenFiles(const std::string& smallPath) {
    Files& f = Open();
    f.large = Studio()->Application()->OpenDocumentFile(Studio()->FilePath().c_str());
    f.small = Studio()->Application()->OpenDocumentFile(smallPath.c_str());
    QCoreApplication::processEvents();
    f.into = WindowOf(f.large);
    f.from = WindowOf(f.small);
    // The generator finishes its last block, so a file holds a few more actions than asked.
    if (f.into == nullptr || f.from == nullptr || Count(f.from) < kCopied ||
        Count(f.into) < bench::kGeneratedActions)
        return false;
    CollectRows(f.from->GetTreeCtrl(), f.from->GetTreeCtrl().GetFileEntry(), -1, f.copied);
    CollectRows(f.into->GetTreeCtrl(), f.into->GetTreeCtrl().GetFileEntry(), -1, f.shown);
    return true;
}

void Command(CZAFActionsWindow* window, UINT id) {
    window->GetTreeCtrl().SetFocus();
    window->SendMessage(WM_COMMAND, id, 0);
    QCoreApplication::processEvents();
}

void BM_PasteUndo(benchmark::State& state) {
    Files& f = Open();
    for (auto _ : state) {
        Command(f.from, kSelectAll);
        Command(f.from, kCopy);
        // Nothing selected: the copies go to the end of the file.
        f.into->GetTreeCtrl().ClearSelection();
        Command(f.into, kPaste);
        state.PauseTiming();
        const bool pasted = Count(f.into) == int(f.shown.size() + f.copied.size());
        state.ResumeTiming();
        Command(f.into, kUndo);
        state.PauseTiming();
        if (!pasted || Count(f.into) != int(f.shown.size())) {
            state.SkipWithError("the paste or its undo did not happen");
            break;
        }
        f.from->GetTreeCtrl().ClearSelection();
        state.ResumeTiming();
    }
}

std::string Folded(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

void BM_Floor(benchmark::State& state) {
    const Files& f = Open();
    QStandardItemModel model;
    std::vector<QStandardItem*> rows;
    std::unordered_set<std::string> taken;
    for (const Row& row : f.shown) {
        auto* item = new QStandardItem(QString::fromStdString(row.name));
        (row.parent < 0 ? model.invisibleRootItem() : rows[size_t(row.parent)])->appendRow(item);
        rows.push_back(item);
        taken.insert(Folded(row.name));
    }
    QTreeView view;
    view.resize(900, 600);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    QStandardItem* root = model.invisibleRootItem();
    const int before = root->rowCount();
    for (auto _ : state) {
        std::vector<QStandardItem*> copies;
        std::vector<std::string> names;
        for (const Row& row : f.copied) {
            // One look-up per action: the copy's name is free.
            const std::string name = row.name + "c";
            if (!taken.insert(Folded(name)).second)
                state.SkipWithError("the floor's names clash");
            names.push_back(name);
            auto* item = new QStandardItem(QString::fromStdString(name));
            (row.parent < 0 ? root : copies[size_t(row.parent)])->appendRow(item);
            copies.push_back(item);
        }
        for (QStandardItem* copy : copies) {
            if (copy->hasChildren())
                view.expand(copy->index());
        }
        QCoreApplication::processEvents();
        for (int at = root->rowCount() - 1; at >= before; --at)
            root->removeRow(at);
        for (const std::string& name : names)
            taken.erase(Folded(name));
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_action_paste", argv[0],
        [] {
            corvane::shell::RegisterStudioWindows();
            corvane::editors::RegisterActionEditors();
        },
        true);
    if (!studio.Ready())
        return 1;
    Studio() = &studio;
    const std::string smallPath =
        (std::filesystem::path(studio.FilePath()).parent_path() / "copied.zaf").string();
    if (bench::WriteGeneratedFile(smallPath, kCopied) == 0 || !OpenFiles(smallPath)) {
        std::fprintf(stderr, "bench_action_paste: the two files did not open\n");
        return 1;
    }

    bench::RegisterRounds({{"tree/paste+undo", BM_PasteUndo}, {"floor", BM_Floor}}, kRepetitions,
                          0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(
        "select all, copy, paste 5,000 actions, undo / floor", "tree/paste+undo", "floor",
        {.atMost = kGoal,
         .note = "Qt fills tall areas on a thread pool of its own, and the paste paints more of "
                 "them than the floor: how soon the other processors wake makes the spread (held "
                 "to one processor, the middle half is a few hundredths wide)"});
    benchmark::Shutdown();
    Open().small->OnCloseDocument();
    Open().large->OnCloseDocument();
    QCoreApplication::processEvents();
    return 0;
}
