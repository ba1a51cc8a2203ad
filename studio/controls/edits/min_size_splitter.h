#pragma once
// CWackyAssSplitter: a static splitter whose first two rows and first two columns never get
// smaller than their minimum sizes: a dragged bar stops a gap short of them, and when the
// window shrinks, row 1 keeps its minimum height and row 0 gives up height down to its own
// minimum. The Mail action window, the metatag view and the class-file views use it; they set
// each row's and column's ideal and minimum size with SetRowInfo and SetColumnInfo.
//
// GUI thread only.

#include <vector>

#include "platform/afx/splitter_wnd.h"

class QObject;
class QEvent;

namespace corvane::controls {

// One row or column as the layout sees it.
struct SplitterPaneInfo {
    int minimum = 0;
    int ideal = 0;
    int current = 0;
};

// The splitter's border allowance in the layout.
constexpr int kSplitterBorder = 2;

// Gives each row (or column) its current size out of `size`, bars of `splitterSize` between
// them: every pane but the last gets its ideal size (none when that is below its minimum), the
// last what is left; a pane that no longer gets its minimum vanishes and its room goes to the
// one before.
void LayoutRowCol(std::vector<SplitterPaneInfo>& info, int size, int splitterSize);

// Once the rows are laid out in `insideHeight`: when row 1 would get less than its minimum,
// row 1 keeps exactly its minimum and row 0 takes the rest, but never less than its own.
void KeepSecondRowAtMinimum(std::vector<SplitterPaneInfo>& rows, int insideHeight, int gap);

// The minimum sizes that hold while a bar is dragged: the first two panes keep their minimum
// plus the gap; the others, and a single pane, keep their own.
std::vector<int> TrackingMinimums(const std::vector<int>& minimums, int gap);

}  // namespace corvane::controls

class CWackyAssSplitter : public CSplitterWnd {
    DECLARE_DYNAMIC(CWackyAssSplitter)
public:
    CWackyAssSplitter();
    ~CWackyAssSplitter() override;

    // Lays the panes out for the window's size with the ideal sizes of the rows and columns.
    void RecalcLayout() override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    class BarWatcher;
    friend class BarWatcher;

    // Lays out rows and columns; with `fromCurrent` the panes' present sizes count as ideal.
    void Layout(bool fromCurrent);
    // Raises the first two minimums of the splitter whose bar is pressed, or restores them.
    void Track(QObject* handle, bool start);
    void WatchBars();

    BarWatcher* m_pWatcher = nullptr;
    bool m_bLayingOut = false;
};
