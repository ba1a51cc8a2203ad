/*
 * Lays out a fixed grid of panes as a vertical QSplitter holding one horizontal QSplitter per row,
 * with a plain cell widget for each pane. CreateStatic sets the grid size and builds the cells,
 * CreateView puts a window into a cell, and GetPane finds it again by looking through the cell's
 * children, so no separate list of panes is kept. Ideal and minimum sizes are only stored by the
 * setters; RecalcLayout applies them. The active pane is the parent frame's active view, not a
 * state of the splitter.
 */
#include "platform/afx/splitter_wnd.h"

#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::~CSplitterWnd() = default;

// Reads m_nRows and m_nCols, so they must be set before the window is created. Qt's parent links
// own the splitters and cells; the two vectors only point to them.
QWidget* CSplitterWnd::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    // Rows stack vertically; each row splits horizontally into its columns.
    auto* outer = new QSplitter(Qt::Vertical, parent);
    // Keeps the user from dragging a pane down to nothing.
    outer->setChildrenCollapsible(false);
    m_rowSplitters.clear();
    m_cells.clear();
    for (int r = 0; r < m_nRows; ++r) {
        auto* row = new QSplitter(Qt::Horizontal, outer);
        row->setChildrenCollapsible(false);
        outer->addWidget(row);
        m_rowSplitters.push_back(row);
        for (int c = 0; c < m_nCols; ++c) {
            auto* cell = new QWidget(row);
            auto* layout = new QVBoxLayout(cell);
            // Without margins the pane's window fills its cell right up to the splitter handles.
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            row->addWidget(cell);
            // Cells are added row by row, the order that Cell relies on for its index.
            m_cells.push_back(cell);
        }
    }
    return outer;
}

// The limit of 16 matches the pane ids, which give each row a block of 16 columns. A splitter that
// already has a window is refused.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16 ||
        m_hWnd != nullptr)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_rowInfo.assign(static_cast<size_t>(nRows), Info{0, 0});
    m_colInfo.assign(static_cast<size_t>(nCols), Info{0, 0});
    if (!CreateEx(0, nullptr, nullptr, dwStyle | WS_CHILD, 0, 0, 0, 0, pParentWnd->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID))))
        return FALSE;
    // A splitter made with the id of a pane of another splitter fills that pane.
    if (auto* outer = DYNAMIC_DOWNCAST(CSplitterWnd, pParentWnd)) {
        // The reverse of IdFromRowCol: an id 18 above the first pane's means row 1, column 2. A
        // smaller id gives a negative number and one past the grid gets no cell; in both cases the
        // splitter stays a plain child of its parent.
        const int pane = static_cast<int>(nID) - static_cast<int>(AFX_IDW_PANE_FIRST);
        if (QWidget* cell = pane >= 0 ? outer->Cell(pane / 16, pane % 16) : nullptr) {
            QWidget* widget = GetWidget();
            widget->setParent(cell);
            cell->layout()->addWidget(widget);
            widget->show();
        }
    }
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd))
        frame->RecalcLayout();
    return TRUE;
}

QWidget* CSplitterWnd::Cell(int row, int col) const {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    // In a grid of 2 rows and 3 columns, row 1, column 2 is index 1 * 3 + 2 = 5.
    return m_cells[static_cast<size_t>(row * m_nCols + col)];
}

QSplitter* CSplitterWnd::RowSplitter(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rowSplitters.size()))
        return nullptr;
    return m_rowSplitters[static_cast<size_t>(row)];
}

int CSplitterWnd::IdFromRowCol(int row, int col) const {
    // The step between rows is 16 whatever the number of columns, so a pane's id does not depend
    // on the grid's size.
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
    QWidget* cell = Cell(row, col);
    // An occupied cell is refused; call DeleteView first to put another view there.
    if (cell == nullptr || pViewClass == nullptr || GetPane(row, col) != nullptr)
        return FALSE;
    CObject* object = pViewClass->CreateObject();
    auto* wnd = dynamic_cast<CWnd*>(object);
    // A class that is not a window is of no use here, so its object is deleted at once.
    // CreateObject may also have given null, which delete accepts.
    if (wnd == nullptr) {
        delete object;
        return FALSE;
    }
    const int id = IdFromRowCol(row, col);
    if (!wnd->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, sizeInit.cx, sizeInit.cy),
                     this, static_cast<UINT>(id), pContext)) {
        if (wnd->m_hWnd == nullptr)
            delete wnd;
        return FALSE;
    }
    QWidget* widget = wnd->GetWidget();
    widget->setParent(cell);
    cell->layout()->addWidget(widget);
    widget->show();
    // Fills in the ideal width only while it is 0, so an earlier SetColumnInfo or the first sized
    // pane of the column wins: after 200 from row 0, a 300 from row 1 changes nothing. The new
    // size shows at the next RecalcLayout.
    if (sizeInit.cx > 0 && m_colInfo[static_cast<size_t>(col)].ideal == 0)
        m_colInfo[static_cast<size_t>(col)].ideal = sizeInit.cx;
    if (sizeInit.cy > 0 && m_rowInfo[static_cast<size_t>(row)].ideal == 0)
        m_rowInfo[static_cast<size_t>(row)].ideal = sizeInit.cy;
    return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col) {
    CWnd* pane = GetPane(row, col);
    if (pane == nullptr)
        return;
    CFrameWnd* frame = GetParentFrame();
    // Must come before the window is destroyed, or the frame would go on pointing to a view that
    // is gone.
    if (frame != nullptr && frame->GetActiveView() == pane)
        frame->SetActiveView(nullptr, FALSE);
    pane->DestroyWindow();
}

BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The splitter's own handlers go first. What they leave is sent to the parent frame and
    // reported as handled, whatever the frame did with it.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == nullptr)
        return FALSE;
    pFrame->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    QWidget* cell = Cell(row, col);
    if (cell == nullptr)
        return nullptr;
    for (QObject* child : cell->children()) {
        // The cell's layout is among its children too, and is skipped here as it is no widget.
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr)
            continue;
        CWnd* wnd = CWnd::FromHandle(corvane::win::HandleOfWidget(w));
        // Accepts a window object only when this very widget is its own, not one that merely
        // belongs to it.
        if (wnd != nullptr && wnd != this && wnd->GetWidget() == w)
            return wnd;
    }
    return nullptr;
}

// Either pointer may be null. When the window is no pane of this splitter, both targets keep their
// old values.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            if (pWnd != nullptr && GetPane(r, c) == pWnd) {
                if (pRow)
                    *pRow = r;
                if (pCol)
                    *pCol = c;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row < 0 || row >= m_nRows)
        return;
    // Negative sizes are stored as 0, and an ideal of 0 leaves room for CreateView to fill in its
    // own.
    m_rowInfo[static_cast<size_t>(row)] = Info{std::max(0, cyIdeal), std::max(0, cyMin)};
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col < 0 || col >= m_nCols)
        return;
    m_colInfo[static_cast<size_t>(col)] = Info{std::max(0, cxIdeal), std::max(0, cxMin)};
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    cyCur = 0;
    cyMin = 0;
    if (row < 0 || row >= m_nRows)
        return;
    QWidget* cell = Cell(row, 0);
    // Any cell of the row would do, since a row's cells share its height. While the cell is not
    // visible its height says little, so the stored ideal is given instead.
    cyCur = cell && cell->isVisible() ? cell->height() : m_rowInfo[static_cast<size_t>(row)].ideal;
    cyMin = m_rowInfo[static_cast<size_t>(row)].minimum;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    cxCur = 0;
    cxMin = 0;
    if (col < 0 || col >= m_nCols)
        return;
    QWidget* cell = Cell(0, col);
    cxCur = cell && cell->isVisible() ? cell->width() : m_colInfo[static_cast<size_t>(col)].ideal;
    cxMin = m_colInfo[static_cast<size_t>(col)].minimum;
}

void CSplitterWnd::RecalcLayout() {
    // Null before the window is created, and then there is nothing to lay out.
    auto* outer = qobject_cast<QSplitter*>(GetWidget());
    if (outer == nullptr)
        return;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c)
            Cell(r, c)->setMinimumSize(m_colInfo[static_cast<size_t>(c)].minimum,
                                       m_rowInfo[static_cast<size_t>(r)].minimum);
    }
    // The last row and column take what is left: only they stretch.
    QList<int> heights;
    for (int r = 0; r < m_nRows; ++r) {
        // An ideal of 0 is passed as 1, so no row is asked to have no height at all. Ideals of 120
        // and 0 give the list 120, 1, and the stretch factor lets the second row take the rest.
        heights << std::max(1, m_rowInfo[static_cast<size_t>(r)].ideal);
        outer->setStretchFactor(r, r + 1 == m_nRows ? 1 : 0);
    }
    outer->setSizes(heights);
    for (int r = 0; r < m_nRows; ++r) {
        QList<int> widths;
        for (int c = 0; c < m_nCols; ++c) {
            widths << std::max(1, m_colInfo[static_cast<size_t>(c)].ideal);
            RowSplitter(r)->setStretchFactor(c, c + 1 == m_nCols ? 1 : 0);
        }
        // Each row has a splitter of its own, so the columns line up only because every row is
        // given the same widths.
        RowSplitter(r)->setSizes(widths);
    }
}

CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
    CFrameWnd* frame = GetParentFrame();
    CWnd* view = frame ? frame->GetActiveView() : nullptr;
    // The frame's active view may lie outside this splitter; then the answer is null and pRow and
    // pCol are not written.
    if (view == nullptr || !IsChildPane(view, pRow, pCol))
        view = nullptr;
    return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
    // A given pWnd wins over row and col, which then are not looked at.
    CWnd* pane = pWnd ? pWnd : GetPane(row, col);
    CFrameWnd* frame = GetParentFrame();
    // A view is made active through the frame, so GetActivePane can find it afterwards; any other
    // window just gets the focus.
    if (auto* view = DYNAMIC_DOWNCAST(CView, pane); view != nullptr && frame != nullptr)
        frame->SetActiveView(view);
    else if (pane != nullptr)
        pane->SetFocus();
}
