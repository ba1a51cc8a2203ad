/*
 * Computes pane sizes from ideal and minimum sizes and hands them to Qt: an outer QSplitter holds
 * the rows, and each row is a QSplitter that holds the columns. RecalcLayout starts from the sizes
 * set for the rows and columns, OnSize from the sizes on show; both go through Layout. Dragging
 * itself is left to Qt. BarWatcher sees the press and the release on a bar and has Track change
 * the panes' minimum sizes, which is what stops the bar.
 */
#include "studio/controls/edits/min_size_splitter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <algorithm>
#include <climits>

namespace corvane::controls {

// Hands out the room from first to last, with `left` as what remains. Two panes of ideal 100 and
// minimum 50 with a bar of 5: in 300 they get 100 and 195. In 140 only 35 would remain for the
// second, so it vanishes and the first gets 100 + 35 + 2 = 137.
void LayoutRowCol(std::vector<SplitterPaneInfo>& info, int size, int splitterSize) {
    if (info.empty())
        return;
    int left = std::max(size, 0);
    const size_t last = info.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        if (info[i].ideal < info[i].minimum)
            info[i].ideal = 0;
        info[i].current = info[i].ideal;
    }
    // Larger than any room left, so the last pane always takes the branch that gives it the whole
    // remainder.
    info[last].current = INT_MAX;

    for (size_t i = 0; i < info.size(); ++i) {
        SplitterPaneInfo& pane = info[i];
        if (left == 0) {
            pane.current = 0;
            continue;
        }
        // The first pane has no neighbour to take its room, so it is cut short instead of hidden.
        if (left < pane.minimum && i != 0) {
            // Too small to show: the room goes to the pane before.
            pane.current = 0;
            info[i - 1].current += left + kSplitterBorder;
            left = 0;
            continue;
        }
        if (pane.current != 0) {
            if (left < pane.current) {
                pane.current = left;
                left = 0;
            } else {
                left -= pane.current;
            }
        }
        if (i == last)
            continue;
        if (left > splitterSize) {
            left -= splitterSize;
        } else {
            // No room for a full bar: the pane takes the rest less the bar's width beyond the
            // border. With a bar of 5, a pane of 100 and 4 left, it becomes 104 - 3 = 101, and the
            // panes after it get 0.
            pane.current += left;
            if (pane.current > splitterSize - kSplitterBorder)
                pane.current -= splitterSize - kSplitterBorder;
            left = 0;
        }
    }
}

// Also brings back a second row that LayoutRowCol has hidden. With 137 and 0 in a height of 140,
// minimums of 50 and a gap of 5, the rows become 85 and 50. In a height of 80 both stay at 50, so
// their sum may exceed the window.
void KeepSecondRowAtMinimum(std::vector<SplitterPaneInfo>& rows, int insideHeight, int gap) {
    if (rows.size() < 2)
        return;
    SplitterPaneInfo& first = rows[0];
    SplitterPaneInfo& second = rows[1];
    // 64 bits: a huge ideal size must not wrap around into "fits".
    if (static_cast<long long>(first.current) + second.minimum + gap < insideHeight)
        return;
    first.current = std::max(first.minimum, insideHeight - second.minimum - gap);
    second.current = second.minimum;
}

std::vector<int> TrackingMinimums(const std::vector<int>& minimums, int gap) {
    std::vector<int> tracking = minimums;
    if (tracking.size() < 2)
        return tracking;
    tracking[0] += gap;
    tracking[1] += gap;
    return tracking;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// Watches the bars of the splitter's Qt splitters: a press starts tracking, a release ends it.
class CWackyAssSplitter::BarWatcher : public QObject {
public:
    explicit BarWatcher(CWackyAssSplitter* owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_owner->Track(watched, true);
        else if (event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_owner->Track(watched, false);
        // The event is only watched; the bar must still receive it, or Qt would not drag.
        return false;
    }

private:
    CWackyAssSplitter* m_owner;
};

IMPLEMENT_DYNAMIC(CWackyAssSplitter, CSplitterWnd)

BEGIN_MESSAGE_MAP(CWackyAssSplitter, CSplitterWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

CWackyAssSplitter::CWackyAssSplitter() : m_pWatcher(new BarWatcher(this)) {}

// Qt drops a destroyed filter object from the handles it was installed on.
CWackyAssSplitter::~CWackyAssSplitter() {
    delete m_pWatcher;
}

void CWackyAssSplitter::WatchBars() {
    auto* outer = qobject_cast<QSplitter*>(GetWidget());
    if (outer == nullptr)
        return;
    // Handle 0 of a QSplitter is always hidden, so the bars start at 1. Installing the same filter
    // again does not double it, which lets RecalcLayout repeat this.
    for (int r = 1; r < outer->count(); ++r)
        outer->handle(r)->installEventFilter(m_pWatcher);
    for (int r = 0; r < outer->count(); ++r) {
        auto* row = qobject_cast<QSplitter*>(outer->widget(r));
        if (row == nullptr)
            continue;
        for (int c = 1; c < row->count(); ++c)
            row->handle(c)->installEventFilter(m_pWatcher);
    }
}

void CWackyAssSplitter::RecalcLayout() {
    CSplitterWnd::RecalcLayout();
    WatchBars();
    Layout(false);
}

void CWackyAssSplitter::OnSize(UINT nType, int cx, int cy) {
    CSplitterWnd::OnSize(nType, cx, cy);
    // A minimised window reports a size of 0 by 0. Laying out for it would shrink the panes to
    // nothing, and the next resize would take those sizes as the ideal ones.
    if (cx > 0 && cy > 0)
        Layout(true);
}

void CWackyAssSplitter::Layout(bool fromCurrent) {
    auto* outer = qobject_cast<QSplitter*>(GetWidget());
    // Setting sizes can resize child windows and lead back here, so a nested call is ignored. The
    // row counts must agree because the sizes are matched to the widgets by index.
    if (outer == nullptr || m_bLayingOut || GetRowCount() != outer->count())
        return;
    m_bLayingOut = true;
    // Panes on show report their present size; hidden ones their ideal one.
    const QList<int> present = outer->sizes();
    std::vector<cc::SplitterPaneInfo> rows(static_cast<size_t>(GetRowCount()));
    for (int r = 0; r < GetRowCount(); ++r) {
        int ideal = 0;
        int minimum = 0;
        GetRowInfo(r, ideal, minimum);
        if (fromCurrent && r < present.size())
            ideal = present[r];
        rows[static_cast<size_t>(r)] = {minimum, ideal, 0};
    }
    const int height = outer->height();
    cc::LayoutRowCol(rows, height, outer->handleWidth());
    cc::KeepSecondRowAtMinimum(rows, height, outer->handleWidth());
    QList<int> heights;
    for (const cc::SplitterPaneInfo& row : rows)
        heights << row.current;
    outer->setSizes(heights);

    for (int r = 0; r < outer->count(); ++r) {
        auto* row = qobject_cast<QSplitter*>(outer->widget(r));
        if (row == nullptr || row->count() != GetColumnCount())
            continue;
        const QList<int> presentWidths = row->sizes();
        std::vector<cc::SplitterPaneInfo> columns(static_cast<size_t>(GetColumnCount()));
        for (int c = 0; c < GetColumnCount(); ++c) {
            int ideal = 0;
            int minimum = 0;
            GetColumnInfo(c, ideal, minimum);
            if (fromCurrent && c < presentWidths.size())
                ideal = presentWidths[c];
            columns[static_cast<size_t>(c)] = {minimum, ideal, 0};
        }
        // Columns get no second pass like that of the rows, so a last column below its minimum
        // disappears.
        cc::LayoutRowCol(columns, row->width(), row->handleWidth());
        QList<int> widths;
        for (const cc::SplitterPaneInfo& column : columns)
            widths << column.current;
        row->setSizes(widths);
    }
    m_bLayingOut = false;
}

// The minimums are read afresh on each call, so a release needs no saved state: it simply sets the
// plain ones again. With a minimum of 80 and a bar of 5, a pane is held at 85 during the drag and
// at 80 afterwards.
void CWackyAssSplitter::Track(QObject* handle, bool start) {
    auto* bar = qobject_cast<QSplitterHandle*>(handle);
    auto* outer = qobject_cast<QSplitter*>(GetWidget());
    if (bar == nullptr || outer == nullptr)
        return;
    QSplitter* splitter = bar->splitter();
    std::vector<int> rowMinimums(static_cast<size_t>(GetRowCount()));
    std::vector<int> columnMinimums(static_cast<size_t>(GetColumnCount()));
    for (int r = 0; r < GetRowCount(); ++r) {
        int current = 0;
        GetRowInfo(r, current, rowMinimums[static_cast<size_t>(r)]);
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        int current = 0;
        GetColumnInfo(c, current, columnMinimums[static_cast<size_t>(c)]);
    }
    if (start) {
        // Only the direction of the pressed bar is limited further.
        if (splitter == outer)
            rowMinimums = cc::TrackingMinimums(rowMinimums, outer->handleWidth());
        else
            columnMinimums = cc::TrackingMinimums(columnMinimums, splitter->handleWidth());
    }
    for (int r = 0; r < outer->count() && r < GetRowCount(); ++r) {
        auto* row = qobject_cast<QSplitter*>(outer->widget(r));
        if (row == nullptr)
            continue;
        // A column bar concerns its own row only; a bar between rows concerns the panes of every
        // row.
        if (splitter != outer && row != splitter)
            continue;
        for (int c = 0; c < row->count() && c < GetColumnCount(); ++c)
            row->widget(c)->setMinimumSize(columnMinimums[static_cast<size_t>(c)],
                                           rowMinimums[static_cast<size_t>(r)]);
    }
}
