// Speed of Find Next through a large application file: the generated file of 20,000 actions
// opened through the application with the Properties window shown, the Find dialog over its
// actions tree (Current File, Start at top), and Find Next pressed to the one match, in the
// comments of the last action; set against a plain loop in the same run over the same
// specifications with the same engine, each action's properties walked as the dialog walks them.
// The median ratio over alternating repetitions is set against its goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "bench/bench_studio.h"
#include "bench/bench_util.h"
#include "model/query_specification.h"
#include "platform/afx/document.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/view.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/find_dialog.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/actions_window.h"
#include "studio/services/search_dialog.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/studio_windows.h"
#include "studio/texteditor/core/search_engine.h"

namespace {

constexpr int kRepetitions = 7;
// The one place the goal is written: a press may take this many times the plain loop.
constexpr double kGoal = 20.0;
constexpr char kPlanted[] = "Qz7lastone";

bench::StudioForBench*& Studio() {
    static bench::StudioForBench* studio = nullptr;
    return studio;
}

struct Searched {
    CDocument* document = nullptr;
    CActionsWindow* window = nullptr;
    CFindDialog* dialog = nullptr;
    CActionItem* last = nullptr;
};

Searched& Shown() {
    static Searched searched;
    return searched;
}

bool OpenFile() {
    Searched& s = Shown();
    CMainFrame* frame = dynamic_cast<CMainFrame*>(Studio()->Application()->m_pMainWnd);
    s.document = Studio()->Application()->OpenDocumentFile(Studio()->FilePath().c_str());
    QCoreApplication::processEvents();
    for (POSITION pos = s.document != nullptr ? s.document->GetFirstViewPosition() : nullptr;
         pos != nullptr && s.window == nullptr;)
        s.window = dynamic_cast<CActionsWindow*>(s.document->GetNextView(pos));
    if (frame == nullptr || s.window == nullptr)
        return false;
    CPtrList* items = s.window->GetActionItemList();
    if (items == nullptr || items->IsEmpty())
        return false;
    // The one match: in the comments of the last action.
    s.last = static_cast<CActionItem*>(items->GetTail());
    CText comments;
    s.last->GetSpecification()->GetComments(comments);
    comments.AppendString(" ");
    comments.AppendString(kPlanted);
    s.last->GetSpecification()->SetComments(comments);
    frame->ShowPropertyWindow(TRUE);
    s.window->FocusTree();
    QCoreApplication::processEvents();
    auto make = corvane::shell::Dialogs().createFindDialog;
    corvane::shell::Dialogs().createFindDialog = [make](CFrameWnd* parent) {
        corvane::shell::CSearchDialog* made = make(parent);
        Shown().dialog = dynamic_cast<CFindDialog*>(made);
        return made;
    };
    frame->ShowFindDialog(1, nullptr, 0);
    QCoreApplication::processEvents();
    if (s.dialog == nullptr)
        return false;
    CWnd* combo = s.dialog->GetDlgItem(CFindDialog::IDC_FIND_TEXT);
    combo->SetWindowText(kPlanted);
    s.dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CFindDialog::IDC_FIND_TEXT, CBN_EDITCHANGE),
                          reinterpret_cast<LPARAM>(combo->m_hWnd));
    return s.dialog->GetScope() == 2;
}

void Click(CFindDialog* dialog, UINT id) {
    QTest::mouseClick(dialog->GetDlgItem(id)->GetWidget(), Qt::LeftButton);
}

void BM_FindNext(benchmark::State& state) {
    Searched& s = Shown();
    for (auto _ : state) {
        state.PauseTiming();
        s.dialog->CheckDlgButton(CFindDialog::IDC_START_AT_TOP, BST_UNCHECKED);
        Click(s.dialog, CFindDialog::IDC_START_AT_TOP);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Click(s.dialog, CFindDialog::IDC_FIND_NEXT);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (!s.dialog->WasFound() || s.dialog->GetLastMatchedItem() != s.last) {
            state.SkipWithError("Find Next did not stop at the last action");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_PlainLoop(benchmark::State& state) {
    Searched& s = Shown();
    CSearchEngine engine(CText(kPlanted), true, false);
    CActionMatch match;
    for (auto _ : state) {
        CActionItem* found = nullptr;
        CPtrList* items = s.window->GetActionItemList();
        for (POSITION pos = items->GetHeadPosition(); pos != nullptr && found == nullptr;) {
            auto* item = static_cast<CActionItem*>(items->GetNext(pos));
            TQuerySpecification* spec = item->GetSpecification();
            spec->SetSearchEngine(&engine);
            if (spec->FindInProperties(match, 0, 0, 0) == 0)
                found = item;
            spec->ClearSearchEngine();
        }
        if (found != s.last) {
            state.SkipWithError("the loop did not stop at the last action");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_find_walk", argv[0],
        [] {
            corvane::shell::RegisterStudioWindows();
            corvane::editors::RegisterActionEditors();
            corvane::dialogs::RegisterDialogs();
        },
        true);
    if (!studio.Ready())
        return 1;
    Studio() = &studio;
    if (!OpenFile()) {
        std::fprintf(stderr, "bench_find_walk: the Find dialog did not open over the file\n");
        return 1;
    }
    bench::RegisterRounds({{"find next/20000 actions", BM_FindNext}, {"plain loop", BM_PlainLoop}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("find next to the last action / plain property loop",
                        "find next/20000 actions", "plain loop", kGoal);
    benchmark::Shutdown();
    Shown().dialog->DestroyWindow();
    Shown().document->OnCloseDocument();
    QCoreApplication::processEvents();
    return 0;
}
