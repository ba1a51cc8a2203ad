// The kit tree against a bare QTreeView over a QStandardItemModel with the same texts: insert
// 50,040 items on three levels, expand every item that has children, then scroll from the top
// to the end a page at a time, repainting the rows at each step (offscreen). The goal is at
// most twice the bare view's time.

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "platform/afx/wnd.h"
#include "platform/sec/sec_tree_ctrl.h"

namespace {

constexpr int kTop = 40;
constexpr int kMiddle = 25;
constexpr int kLeaves = 49;
constexpr int kWidth = 300;
constexpr int kHeight = 400;

std::string Text(int a, int b, int c) {
    char text[48];
    std::snprintf(text, sizeof text, "Item %d.%d.%d", a, b, c);
    return text;
}

void ScrollToEnd(QTreeView* view) {
    // The rows are laid out (and the scroll range known) before the first step.
    view->doItemsLayout();
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    for (;;) {
        view->viewport()->repaint();
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
}

void KitTree(benchmark::State& state) {
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth + 20,
                        kHeight + 20, nullptr, nullptr);
        SECTreeCtrl tree;
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(0, 0, kWidth, kHeight), &parent, 100);
        tree.SetTreeCtrlStyle(TVXS_MULTISEL, FALSE);
        std::vector<HTREEITEM> parents;
        for (int a = 0; a < kTop; ++a) {
            HTREEITEM top = tree.InsertItem(Text(a, 0, 0).c_str());
            parents.push_back(top);
            for (int b = 0; b < kMiddle; ++b) {
                HTREEITEM middle = tree.InsertItem(Text(a, b, 0).c_str(), top);
                parents.push_back(middle);
                for (int c = 0; c < kLeaves; ++c)
                    tree.InsertItem(Text(a, b, c).c_str(), middle);
            }
        }
        for (HTREEITEM item : parents)
            tree.Expand(item, TVE_EXPAND);
        auto* view = dynamic_cast<QTreeView*>(tree.GetWidget());
        ScrollToEnd(view);
        benchmark::DoNotOptimize(tree.GetCount());
        parent.DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BareView(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(kWidth + 20, kHeight + 20);
        window.show();
        auto* view = new QTreeView(&window);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setHeaderHidden(true);
        view->setUniformRowHeights(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        auto* model = new QStandardItemModel(view);
        view->setModel(model);
        view->show();
        std::vector<QStandardItem*> parents;
        QStandardItem* root = model->invisibleRootItem();
        for (int a = 0; a < kTop; ++a) {
            auto* top = new QStandardItem(QString::fromStdString(Text(a, 0, 0)));
            root->appendRow(top);
            parents.push_back(top);
            for (int b = 0; b < kMiddle; ++b) {
                auto* middle = new QStandardItem(QString::fromStdString(Text(a, b, 0)));
                top->appendRow(middle);
                parents.push_back(middle);
                for (int c = 0; c < kLeaves; ++c)
                    middle->appendRow(new QStandardItem(QString::fromStdString(Text(a, b, c))));
            }
        }
        for (QStandardItem* item : parents)
            view->setExpanded(item->index(), true);
        ScrollToEnd(view);
        benchmark::DoNotOptimize(model->rowCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RegisterRounds({{"SECTreeCtrl", KitTree}, {"QTreeView", BareView}}, 5, 0.5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("tree (insert 50,040, expand all, scroll)", "SECTreeCtrl", "QTreeView",
                        2.0);
    benchmark::Shutdown();
    return 0;
}
