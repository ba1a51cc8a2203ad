// The controls against bare Qt views:
// - the SQL result grid: 100,000 result rows of 10 columns handed to the grid and filled, then
//   scrolled from top to bottom a page at a time, each page painted; set against a QTableView
//   over a QAbstractTableModel that builds its own strings from the same rows and is scrolled
//   and painted page by page in the same way;
// - the tree with in-place cells: 50,000 items on three levels, each with a two-part cell,
//   expanded whole and its first page painted; set against a QTreeView over a
//   QStandardItemModel with the same texts, expandAll and the same paint.

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/core/afx_collections.h"
#include "studio/controls/grids/sql_query_grid.h"
#include "studio/controls/trees/tree_ctrl_dlx.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
// Both sides of each comparison use this width and height, so they paint pictures of the same
// size.
constexpr int kWidth = 900;
constexpr int kHeight = 700;
// The grid's row height, which the bare table takes too so that both scroll as many pages.
int g_rowHeight = 0;

// Built on the first call and kept for the whole run: a million strings in row order, so row 2,
// column 3 is at 2 * 10 + 3 = 23.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = bench::CellTexts(kRows, kColumns);
    return texts;
}

// A result row as the query tool keeps one: its own strings.
class BenchRow : public CQueryResultRow {
public:
    explicit BenchRow(int row) {
        for (int c = 0; c < kColumns; ++c)
            m_cells.Add(Texts()[static_cast<size_t>(row * kColumns + c)].c_str());
    }
    // An index outside the row returns FALSE and leaves the caller's text as it was.
    BOOL GetString(int index, CString& text) const override {
        if (index < 0 || index >= m_cells.GetSize())
            return FALSE;
        text = m_cells[index];
        return TRUE;
    }

private:
    CStringArray m_cells;
};

// Measures a real grid with the same styles as the benchmarked one. It needs one inserted item,
// since the bounds are asked of item 0, and a running QApplication, since it creates windows.
int MeasureGridRowHeight() {
    CWnd parent;
    parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth, kHeight,
                    nullptr, nullptr);
    CSQLQueryGridListCtrl grid;
    grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED,
                CRect(0, 0, kWidth, kHeight), &parent, 1);
    grid.InsertColumn(0, "Column", LVCFMT_LEFT, 85);
    grid.InsertItem(0, "row");
    CRect bounds;
    grid.GetItemRect(0, &bounds, LVIR_BOUNDS);
    parent.DestroyWindow();
    return bounds.Height();
}

// Times the whole life of the rows: building, filling, scrolling and deleting. The bare table also
// builds and deletes its rows inside the timed loop, so that cost weighs on both.
void ResultGridFillAndScroll(benchmark::State& state) {
    for (auto _ : state) {
        CPtrList rows;
        for (int r = 0; r < kRows; ++r)
            rows.AddTail(new BenchRow(r));
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth,
                        kHeight, nullptr, nullptr);
        CSQLQueryGridListCtrl grid;
        grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED,
                    CRect(0, 0, kWidth, kHeight), &parent, 1);
        CStringArray headings;
        CUIntArray widths;
        for (int c = 0; c < kColumns; ++c) {
            headings.Add("Column");
            widths.Add(85);
        }
        grid.DeleteAllColumns();
        grid.SetColumnsWithDefaultFormats(headings, widths);
        // The grid is pointed at this local list, so the rows must stay alive until the window is
        // destroyed below.
        grid.m_pRowRecords = &rows;
        grid.FillRows();
        int pages = 0;
        // Ends when a scroll no longer moves the top row. Starting from -1 lets the first page,
        // whose top is 0, be painted too.
        for (int top = -1; grid.GetTopIndex() != top; ++pages) {
            top = grid.GetTopIndex();
            QImage picture = grid.GetWidget()->grab().toImage();
            benchmark::DoNotOptimize(picture);
            // Asks for the last row of the next page. With 30 rows a page and top 0 that is row
            // 59, which brings row 30 to the top. Near the end the row is held to 99,999; once
            // that is in view the top stays put and the loop stops.
            grid.EnsureVisible(std::min(kRows - 1, top + 2 * grid.GetCountPerPage() - 1), FALSE);
        }
        state.counters["pages"] = pages;
        parent.DestroyWindow();
        // The list holds untyped pointers and does not own the rows, so each is cast back to its
        // type to be deleted.
        while (!rows.IsEmpty())
            delete static_cast<BenchRow*>(rows.RemoveHead());
        QApplication::processEvents();
    }
}

class BareModel : public QAbstractTableModel {
public:
    // Copies the texts into one flat vector, so the model does not depend on the rows afterwards.
    // The reset calls around the change make attached views discard what they knew and read the
    // new row count.
    void Fill(const std::vector<BenchRow*>& rows) {
        beginResetModel();
        m_cells.clear();
        m_cells.reserve(static_cast<size_t>(kRows) * kColumns);
        CString text;
        for (const BenchRow* row : rows)
            for (int c = 0; c < kColumns; ++c) {
                row->GetString(c, text);
                m_cells.push_back(QString::fromLatin1(static_cast<LPCSTR>(text)));
            }
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a cell, and cells in a flat table have no children, hence 0. Only the
        // invisible root reports rows.
        return parent.isValid() ? 0 : static_cast<int>(m_cells.size() / kColumns);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles get an empty value, which leaves font, colour and alignment to the view's
        // defaults.
        if (role != Qt::DisplayRole)
            return {};
        // Has no range check of its own: it relies on the view asking for indexes within rowCount
        // and columnCount.
        return m_cells[static_cast<size_t>(index.row() * kColumns + index.column())];
    }

private:
    std::vector<QString> m_cells;
};

void BareTableFillAndScroll(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<BenchRow*> rows;
        rows.reserve(kRows);
        for (int r = 0; r < kRows; ++r)
            rows.push_back(new BenchRow(r));
        BareModel model;
        QTableView view;
        // Lowering the minimum to 1 keeps the style's own smallest section from standing in the
        // way of the grid's row height.
        view.verticalHeader()->setMinimumSectionSize(1);
        view.verticalHeader()->setDefaultSectionSize(g_rowHeight);
        view.resize(kWidth, kHeight);
        view.setModel(&model);
        view.show();
        // Filled after the view is shown, so the reset reaches a visible view, just as the grid is
        // filled in a visible window.
        model.Fill(rows);
        QScrollBar* bar = view.verticalScrollBar();
        int pages = 0;
        // The scroll bar counts rows here, and setValue holds the value to the maximum. At the
        // bottom the value stops changing, which ends the loop after the last page is painted.
        for (int value = -1; bar->value() != value; ++pages) {
            value = bar->value();
            QImage picture = view.grab().toImage();
            benchmark::DoNotOptimize(picture);
            bar->setValue(value + bar->pageStep());
        }
        state.counters["pages"] = pages;
        for (BenchRow* row : rows)
            delete row;
    }
}

// 500 top items, each with 9 children of 10 children: 50,000 items.
constexpr int kTopItems = 500;
// The levels add up as 500 + 500 * 9 + 500 * 9 * 10 = 500 + 4,500 + 45,000.
constexpr int kFanOut = 9;
constexpr int kGrandChildren = 10;

// A negative number leaves its level out: (3, -1, -1) gives "item 3" and (3, 2, 7) gives "item
// 3.2.7".
std::string ItemName(int top, int child, int grandchild) {
    std::string name = "item " + std::to_string(top);
    if (child >= 0)
        name += "." + std::to_string(child);
    if (grandchild >= 0)
        name += "." + std::to_string(grandchild);
    return name;
}

void CellTreeExpandAndPaint(benchmark::State& state) {
    for (auto _ : state) {
        CWnd parent;
        parent.CreateEx(0, nullptr, "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth,
                        kHeight, nullptr, nullptr);
        // Held by pointer so the tree can be destroyed while the clock is stopped, not at the end
        // of the scope.
        auto owned = std::make_unique<CTreeCtrlDlx>();
        CTreeCtrlDlx& tree = *owned;
        tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, kWidth, kHeight), &parent, 1);
        tree.InsertColumn(0, "Name", LVCFMT_LEFT, 300);
        tree.InsertColumn(1, "Value", LVCFMT_LEFT, 400);
        int items = 0;
        const auto add = [&](const std::string& name, HTREEITEM under) {
            const HTREEITEM item = tree.InsertItem(name.c_str(), 0, 0, under);
            // The two equal calls go with the two texts handed to SetCellTexts, one for each part
            // of the cell.
            tree.SetCell(item, 1, corvane::controls::kCellText);
            tree.SetCell(item, 1, corvane::controls::kCellText);
            tree.SetCellTexts(item, 1, name.c_str(), "first");
            ++items;
            return item;
        };
        for (int t = 0; t < kTopItems; ++t) {
            const HTREEITEM top = add(ItemName(t, -1, -1), TVI_ROOT);
            for (int c = 0; c < kFanOut; ++c) {
                const HTREEITEM child = add(ItemName(t, c, -1), top);
                for (int g = 0; g < kGrandChildren; ++g)
                    add(ItemName(t, c, g), child);
            }
        }
        // Expanded once, after the last insert, as the bare tree does with expandAll.
        tree.ExpandBranch(TVI_ROOT, TRUE);
        // Grabbing renders the widget at once, so the paint falls inside the timed part without
        // waiting for an event.
        QImage picture = tree.GetWidget()->grab().toImage();
        benchmark::DoNotOptimize(picture);
        state.counters["items"] = items;
        // Taking the tree down is not what is measured, on either side.
        state.PauseTiming();
        // The window goes first and the tree object after it; events left over from both are then
        // handled before the clock restarts.
        parent.DestroyWindow();
        owned.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BareTreeExpandAndPaint(benchmark::State& state) {
    for (auto _ : state) {
        auto model = std::make_unique<QStandardItemModel>(0, 2);
        auto view = std::make_unique<QTreeView>();
        view->resize(kWidth, kHeight);
        view->setModel(model.get());
        view->show();
        const auto add = [](const std::string& name, QStandardItem* under) {
            // The bare tree has no two-part cells, so both parts are joined in one string.
            // appendRow hands the items to their parent, and the first column's item is returned
            // because children hang under it.
            QList<QStandardItem*> row{new QStandardItem(QString::fromLatin1(name)),
                                      new QStandardItem(QString::fromLatin1(name + "     first"))};
            under->appendRow(row);
            return row.front();
        };
        QStandardItem* root = model->invisibleRootItem();
        for (int t = 0; t < kTopItems; ++t) {
            QStandardItem* top = add(ItemName(t, -1, -1), root);
            for (int c = 0; c < kFanOut; ++c) {
                QStandardItem* child = add(ItemName(t, c, -1), top);
                for (int g = 0; g < kGrandChildren; ++g)
                    add(ItemName(t, c, g), child);
            }
        }
        view->expandAll();
        QImage picture = view->grab().toImage();
        benchmark::DoNotOptimize(picture);
        state.PauseTiming();
        // The view goes before the model it points to, since it does not own it.
        view.reset();
        model.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Must come after the QApplication and before the benchmarks run, because the bare table reads
    // the height and it is 0 until now.
    g_rowHeight = MeasureGridRowHeight();
    // Each pair is registered together so its two sides are compared within the same rounds. The
    // names are repeated in the PrintRatio calls and must match them.
    bench::RegisterRounds({{"ResultGridFillAndScroll", ResultGridFillAndScroll},
                           {"BareTableFillAndScroll", BareTableFillAndScroll}},
                          3, 0.5);
    bench::RegisterRounds({{"CellTreeExpandAndPaint", CellTreeExpandAndPaint},
                           {"BareTreeExpandAndPaint", BareTreeExpandAndPaint}},
                          5, 0.5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("result grid / bare table", "ResultGridFillAndScroll",
                        "BareTableFillAndScroll", 2.0);
    reporter.PrintRatio("cell tree / bare tree", "CellTreeExpandAndPaint", "BareTreeExpandAndPaint",
                        2.0);
    benchmark::Shutdown();
    return 0;
}
