// Speed of walking the markup pane: the generated application file of 20,000 actions opened
// through the application, its Browser tab in front, and the down arrow pressed 500 times in the
// markup tree, each step replacing the editor beside the tree and the result-HTML view below it
// with the next action's; set against a floor made in the same run of what any such step needs:
// a bare form widget with three QPlainTextEdit holding the action's three texts, made, shown and
// destroyed 500 times. The median ratio over alternating repetitions is set against its goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_studio.h"
#include "bench/bench_util.h"
#include "model/query_specification.h"
#include "platform/afx/document.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/view.h"
#include "studio/editors/action_editors.h"
#include "studio/editors/action_item.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/shell/query_doc_frame.h"
#include "studio/shell/studio_windows.h"

namespace {

constexpr int kRepetitions = 9;
constexpr int kSteps = 500;
// A step may take twice what its floor takes.
constexpr double kGoal = 2.0;

bench::StudioForBench*& Studio() {
    static bench::StudioForBench* studio = nullptr;
    return studio;
}

// The generated file open with its Browser tab in front: the markup tree, and the three texts of
// the first kSteps entries below the file entry as the floor shows them.
struct Browser {
    CDocument* document = nullptr;
    CMetatagView* pane = nullptr;
    CActionsTree* tree = nullptr;
    std::vector<std::vector<QString>> texts;
};

Browser& Shown() {
    static Browser browser;
    return browser;
}

QString TextOf(TQuerySpecification* spec, int kind) {
    CText text;
    if (spec != nullptr)
        spec->GetPropertyText(text, kind, -1);
    return QString::fromLatin1(text.GetString() != nullptr ? text.GetString() : "");
}

bool OpenBrowser() {
    Browser& b = Shown();
    b.document = Studio()->Application()->OpenDocumentFile(Studio()->FilePath().c_str());
    QCoreApplication::processEvents();
    POSITION pos = b.document != nullptr ? b.document->GetFirstViewPosition() : nullptr;
    CView* first = pos != nullptr ? b.document->GetNextView(pos) : nullptr;
    auto* child =
        dynamic_cast<CMDIChildQueryDocWnd*>(first != nullptr ? first->GetParentFrame() : nullptr);
    if (child == nullptr)
        return false;
    child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kBrowserTab);
    QCoreApplication::processEvents();
    b.pane = dynamic_cast<CMetatagView*>(
        child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
    b.tree = b.pane != nullptr ? dynamic_cast<CActionsTree*>(b.pane->GetActionsTree()) : nullptr;
    if (b.tree == nullptr)
        return false;
    CActionTreeCtrl& markup = b.tree->GetTreeCtrl();
    HTREEITEM hEntry = markup.GetFileEntry();
    for (int step = 0; step < kSteps; ++step) {
        hEntry = markup.GetNextVisibleItem(hEntry);
        if (hEntry == nullptr)
            return false;
        CActionItem* pItem = markup.ItemOf(hEntry);
        TQuerySpecification* spec = pItem != nullptr ? pItem->GetSpecification() : nullptr;
        b.texts.push_back({TextOf(spec, kHtmlPageResults), TextOf(spec, kHtmlPageNoResults),
                           TextOf(spec, kHtmlPageError)});
    }
    return true;
}

void BM_MarkupWalk(benchmark::State& state) {
    Browser& b = Shown();
    CActionTreeCtrl& markup = b.tree->GetTreeCtrl();
    QWidget* keys = markup.GetWidget();
    for (auto _ : state) {
        state.PauseTiming();
        b.tree->FocusRootEntry();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            QTest::keyClick(keys, Qt::Key_Down);
            // As the program's event loop does after each key: the replaced panes' widgets go.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.PauseTiming();
        auto* texts = dynamic_cast<CMetaHTMLView*>(b.pane->GetHtmlPane());
        CActionItem* shown = markup.GetSelectedActionItem();
        if (texts == nullptr || shown == nullptr || texts->GetActionItem() != shown ||
            shown->GetPaneEditor() == nullptr) {
            state.SkipWithError("the walk did not show the actions");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_Floor(benchmark::State& state) {
    const Browser& b = Shown();
    QWidget host;
    host.resize(1000, 700);
    host.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            auto form = std::make_unique<QWidget>(&host);
            auto* layout = new QVBoxLayout(form.get());
            for (const QString& text : b.texts[step]) {
                auto* edit = new QPlainTextEdit(form.get());
                edit->setPlainText(text);
                layout->addWidget(edit);
            }
            form->resize(host.size());
            form->show();
            QCoreApplication::processEvents();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::StudioForBench studio(
        "bench_markup_select", argv[0],
        [] {
            corvane::shell::RegisterStudioWindows();
            corvane::editors::RegisterActionEditors();
        },
        true);
    if (!studio.Ready())
        return 1;
    Studio() = &studio;
    if (!OpenBrowser()) {
        std::fprintf(stderr, "bench_markup_select: the Browser tab did not show the file\n");
        return 1;
    }

    bench::RegisterRounds({{"markup/500 steps", BM_MarkupWalk}, {"floor", BM_Floor}}, kRepetitions,
                          0.5);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("markup pane (arrow down, editor and texts) / floor", "markup/500 steps",
                        "floor", kGoal);
    benchmark::Shutdown();
    Shown().document->OnCloseDocument();
    QCoreApplication::processEvents();
    return 0;
}
