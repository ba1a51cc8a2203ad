// The list control filled and painted against a bare Qt table: 100,000 rows of 10 columns made
// with InsertItem and SetItemText, then one paint of the visible page, set against a QTableView
// over a QStandardItemModel holding the same texts.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/afx/list_ctrl.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;

// The texts lie row after row in one flat vector, built once and shared by both benchmarks. The
// cell at row 2, column 3 is at index 2 * 10 + 3 = 23.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = bench::CellTexts(kRows, kColumns);
    return texts;
}

// Nothing pauses the timer, so creating the windows and tearing them down count as well as the
// fill and the paint.
void ListCtrlFillAndPaint(benchmark::State& state) {
    const auto& texts = Texts();
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                        nullptr, nullptr);
        CListCtrl list;
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 800, 600), &parent, 1);
        for (int c = 0; c < kColumns; ++c)
            list.InsertColumn(c, "Column", LVCFMT_LEFT, 80);
        for (int r = 0; r < kRows; ++r) {
            // InsertItem supplies the text of column 0, which is why the inner loop starts at 1.
            // The other cells go to the index it returned, not to r.
            const int at = list.InsertItem(r, texts[static_cast<size_t>(r * kColumns)].c_str());
            for (int c = 1; c < kColumns; ++c)
                list.SetItemText(at, c, texts[static_cast<size_t>(r * kColumns + c)].c_str());
        }
        // Grabbing renders the widget at once, without waiting for a paint event.
        QImage picture = list.GetWidget()->grab().toImage();
        benchmark::DoNotOptimize(picture);
        parent.DestroyWindow();
        // Events still queued after the window is destroyed are handled here, so their cost stays
        // in this iteration.
        QApplication::processEvents();
    }
}

void BareTableFillAndPaint(benchmark::State& state) {
    const auto& texts = Texts();
    for (auto _ : state) {
        // The model is declared before the view so that it is destroyed after it.
        QStandardItemModel model(0, kColumns);
        QTableView view;
        view.resize(800, 600);
        view.setModel(&model);
        view.show();
        // The view is already attached and shown, so it is told of each row as it is appended.
        for (int r = 0; r < kRows; ++r) {
            QList<QStandardItem*> row;
            for (int c = 0; c < kColumns; ++c)
                row.append(new QStandardItem(
                    QString::fromLatin1(texts[static_cast<size_t>(r * kColumns + c)])));
            // The model takes ownership of the row's items, so nothing here deletes them.
            model.appendRow(row);
        }
        QImage picture = view.grab().toImage();
        benchmark::DoNotOptimize(picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so this must come first. With
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RegisterRounds({{"ListCtrlFillAndPaint", ListCtrlFillAndPaint},
                           {"BareTableFillAndPaint", BareTableFillAndPaint}},
                          5, 0.5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("list control / bare table", "ListCtrlFillAndPaint",
                        "BareTableFillAndPaint", 2.0);
    benchmark::Shutdown();
    return 0;
}
