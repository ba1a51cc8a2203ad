// The kit tree against a bare QTreeView over a QStandardItemModel with the same texts: insert
// 50,040 items on three levels, expand every item that has children, then scroll from the top
// to the end a page at a time, repainting the rows at each step (offscreen).
//
// Second group: a plain tree control of N folders of 10 items each, the folders expanded one
// by one as a program opens them, each time bringing its last item into view and reading the
// folder's rectangle; then one repaint. Beside it the bare view expands and scrolls to the
// same rows. Run at 1,000 and 4,000 folders: each expansion should cost about the same at
// either size, so the large run takes about four times the small one, not sixteen.

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "platform/afx/tree_ctrl.h"
#include "platform/afx/wnd.h"
#include "platform/sec/sec_tree_ctrl.h"

namespace {

// The item count follows from these three: 40 top items, 40 x 25 = 1,000 middle ones and 1,000 x
// 49 = 49,000 leaves make 50,040. The label printed in main spells that total out as text, so a
// change here has to be carried there by hand.
constexpr int kTop = 40;
constexpr int kMiddle = 25;
constexpr int kLeaves = 49;
// Pixel size of the tree in both subjects; the height decides how many rows make a page, and so
// how many repaints the scroll takes. Parent windows are made 20 pixels larger each way so that
// the tree fits inside.
constexpr int kWidth = 300;
constexpr int kHeight = 400;

// The longest result, three int values of 11 characters each, takes 40 characters and the
// terminator, so 48 bytes hold it without truncation.
std::string Text(int a, int b, int c) {
    char text[48];
    std::snprintf(text, sizeof text, "Item %d.%d.%d", a, b, c);
    return text;
}

void ScrollToEnd(QTreeView* view) {
    // The rows are laid out (and the scroll range known) before the first step.
    view->doItemsLayout();
    // Delivers the events still queued, so that pending layout and resize work does not change the
    // range halfway through the loop.
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    for (;;) {
        view->viewport()->repaint();
        // Tested after the repaint so that the last page is painted too; a tree that fits in one
        // page is still painted once. The maximum is read afresh at each step in case the range
        // moves.
        if (bar->value() >= bar->maximum())
            break;
        // The scroll bar clamps the value to its maximum, so a short last step lands exactly on
        // the end and the loop stops.
        bar->setValue(bar->value() + bar->pageStep());
    }
}

// The whole body is timed, window creation and teardown included, so BareView has to keep the same
// steps for the ratio to be fair.
void KitTree(benchmark::State& state) {
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth + 20,
                        kHeight + 20, nullptr, nullptr);
        SECTreeCtrl tree;
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(0, 0, kWidth, kHeight), &parent, 100);
        tree.SetTreeCtrlStyle(TVXS_MULTISEL, FALSE);
        // Holds just the 40 + 1,000 = 1,040 items that have children; leaves are left out because
        // there is nothing to expand.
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
        // Items were recorded ahead of their children, so each one is opened when its own parent
        // is already open and its new rows really show. Expanding after all inserts keeps
        // insertion working on a collapsed tree.
        for (HTREEITEM item : parents)
            tree.Expand(item, TVE_EXPAND);
        // Reaching the Qt view beneath the control lets both subjects be scrolled by the same
        // code.
        auto* view = dynamic_cast<QTreeView*>(tree.GetWidget());
        ScrollToEnd(view);
        benchmark::DoNotOptimize(tree.GetCount());
        parent.DestroyWindow();
        // Objects handed to deleteLater wait for an event loop, and none runs here; delivering
        // their deletions now keeps widgets from piling up from one iteration to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BareView(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(kWidth + 20, kHeight + 20);
        window.show();
        // Ownership runs from window to view to model to items, so the stack window's destructor
        // frees everything at the end of the iteration, within the timed part.
        auto* view = new QTreeView(&window);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setHeaderHidden(true);
        // Lets the view measure one row and use that height for all, instead of asking for each of
        // the 50,040.
        view->setUniformRowHeights(true);
        // Scroll bar values count rows in this mode, so a page step in ScrollToEnd is a number of
        // rows.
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

constexpr int kFolderItems = 10;
constexpr int kFewFolders = 1000;
// Kept at four times kFewFolders: the growth limit of 5.0 in main assumes that factor, and the
// registered names and labels carry both sizes as text.
constexpr int kManyFolders = 4000;

// The size is a template argument because a benchmark entry takes a plain function pointer, which
// leaves no room for a run-time parameter.
template <int Folders>
void ExpandOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth + 20,
                        kHeight + 20, nullptr, nullptr);
        CTreeCtrl tree;
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                    CRect(0, 0, kWidth, kHeight), &parent, 100);
        std::vector<HTREEITEM> folders;
        std::vector<HTREEITEM> lasts;
        for (int a = 0; a < Folders; ++a) {
            HTREEITEM folder = tree.InsertItem(Text(a, 0, 0).c_str());
            folders.push_back(folder);
            HTREEITEM last = nullptr;
            // The first child repeats its folder's text, as with "Item 7.0.0" for both; this does
            // no harm, since items are found by handle. After the loop the handle left over is
            // that of the tenth item.
            for (int c = 0; c < kFolderItems; ++c)
                last = tree.InsertItem(Text(a, c, 0).c_str(), folder);
            lasts.push_back(last);
        }
        long bottoms = 0;
        // The three calls stay together for each folder: asking for a position straight after a
        // change means layout work cannot be put off and done once for all folders.
        for (size_t i = 0; i < folders.size(); ++i) {
            tree.Expand(folders[i], TVE_EXPAND);
            tree.EnsureVisible(lasts[i]);
            CRect rect;
            // FALSE asks for the rectangle of the whole row rather than of the text alone; the sum
            // grows only when the call succeeds.
            if (tree.GetItemRect(folders[i], &rect, FALSE))
                bottoms += rect.bottom;
        }
        QCoreApplication::processEvents();
        tree.GetWidget()->repaint();
        // Using the sum keeps the compiler from dropping the rectangle reads.
        benchmark::DoNotOptimize(bottoms);
        parent.DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <int Folders>
void BareExpandOneByOne(benchmark::State& state) {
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
        std::vector<QStandardItem*> folders;
        std::vector<QStandardItem*> lasts;
        for (int a = 0; a < Folders; ++a) {
            auto* folder = new QStandardItem(QString::fromStdString(Text(a, 0, 0)));
            model->invisibleRootItem()->appendRow(folder);
            folders.push_back(folder);
            for (int c = 0; c < kFolderItems; ++c)
                folder->appendRow(new QStandardItem(QString::fromStdString(Text(a, c, 0))));
            // Rows count from zero, so the tenth item is child 9, the same row the kit version
            // brings into view.
            lasts.push_back(folder->child(kFolderItems - 1));
        }
        long bottoms = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            view->setExpanded(folders[i]->index(), true);
            view->scrollTo(lasts[i]->index());
            bottoms += view->visualRect(folders[i]->index()).bottom();
        }
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        benchmark::DoNotOptimize(bottoms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor picks the platform plugin. A value
    // already set is respected, so the run can be watched on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RegisterRounds({{"SECTreeCtrl", KitTree}, {"QTreeView", BareView}}, 5, 0.5);
    // Rounds interleave within a group, so all four entries share one: the growth ratio pairs the
    // two CTreeCtrl sizes round by round.
    bench::RegisterRounds({{"expand_1000/CTreeCtrl", ExpandOneByOne<kFewFolders>},
                           {"expand_1000/QTreeView", BareExpandOneByOne<kFewFolders>},
                           {"expand_4000/CTreeCtrl", ExpandOneByOne<kManyFolders>},
                           {"expand_4000/QTreeView", BareExpandOneByOne<kManyFolders>}},
                          5, 0.5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios can be read only after the run has filled the reporter. The names must match the
    // registered ones exactly, without the round suffix; otherwise the table row gets no figures.
    reporter.PrintRatio("tree (insert 50,040, expand all, scroll)", "SECTreeCtrl", "QTreeView",
                        2.0);
    reporter.PrintRatio("expand one by one, 1,000 folders", "expand_1000/CTreeCtrl",
                        "expand_1000/QTreeView", 2.0);
    reporter.PrintRatio("expand one by one, 4,000 folders", "expand_4000/CTreeCtrl",
                        "expand_4000/QTreeView", 2.0);
    // Four times the folders: about four times the time when each expansion costs the same.
    reporter.PrintRatio("expand one by one, growth 1,000 to 4,000 folders", "expand_4000/CTreeCtrl",
                        "expand_1000/CTreeCtrl", 5.0);
    benchmark::Shutdown();
    return 0;
}
