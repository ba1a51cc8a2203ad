#pragma once
// What the grid and list tests share: a grid opened in its owner, rows selected, cells edited and
// rows dragged with the mouse as the user does, and columns dropped as the data-source tree drops
// them. Main thread of a test with the platform's GUI running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/system_metrics.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::test {

// Creates the grid as a report child of the owner with the headings, all of one width, over the
// row records (none: the test sets them later).
inline void OpenGrid(CGridListCtrl& grid, CWnd& owner, const CRect& rect, UINT id,
                     std::initializer_list<const char*> headings, UINT width,
                     CPtrList* records = nullptr,
                     DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT |
                                   LVS_OWNERDRAWFIXED) {
    ASSERT_TRUE(grid.Create(style, rect, &owner, id));
    CStringArray texts;
    CUIntArray widths;
    for (const char* h : headings) {
        texts.Add(h);
        widths.Add(width);
    }
    ASSERT_TRUE(grid.SetColumnsWithDefaultFormats(texts, widths));
    if (records != nullptr)
        grid.m_pRowRecords = records;
}

// Selects exactly the rows.
// The list's column headings, left to right: those of its columns, or of the first `count`
// columns of its header.
inline std::vector<std::string> ColumnHeadings(CDragListCtrl& list, int count = -1) {
    std::vector<std::string> headings;
    for (int column = 0; column < (count < 0 ? list.GetColumnCount() : count); ++column) {
        char text[64] = {};
        LVCOLUMN c{};
        c.mask = LVCF_TEXT;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        EXPECT_TRUE(list.GetColumn(column, &c));
        headings.emplace_back(text);
    }
    return headings;
}

inline void SelectRows(CDragListCtrl& grid, const std::vector<int>& rows) {
    grid.SetRowSelected(-1, FALSE);
    for (int r : rows)
        grid.SetRowSelected(r, TRUE);
}

// The widget of the rows, which the mouse events reach.
inline QWidget* RowsOf(CWnd& grid) {
    return grid.GetWidget()->findChild<QTreeView*>()->viewport();
}

inline void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, buttons, mods);
    QCoreApplication::sendEvent(to, &e);
}

// The left button as the user works it on a control's client widget, at client points. A
// fixture derives from it and names the widget; a release lets what it posted arrive.
class ClientMouse {
public:
    virtual ~ClientMouse() = default;
    virtual QWidget* Client() = 0;

    void Mouse(QEvent::Type type, CPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        SendMouse(Client(), type, QPoint(at.x, at.y), button, buttons, mods);
    }
    void Press(CPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void MoveTo(CPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, mods);
    }
    void Release(CPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
        QTest::qWait(1);
    }
};

// A mouse event on a list box's client at a client point.
inline void ListMouse(CWnd& list, QEvent::Type type, CPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendMouse(gdi::ClientWidgetOf(list.GetSafeHwnd()), type, QPoint(at.x, at.y), button, buttons,
              mods);
}

// A drag in a list box as the user makes it: press, a step past the threshold, on to the end
// and release there (client points); then settleMs for what it posted to arrive.
inline void DragInList(CWnd& list, CPoint from, CPoint to,
                       Qt::KeyboardModifiers mods = Qt::NoModifier, int settleMs = 5) {
    ListMouse(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    ListMouse(list, QEvent::MouseMove, CPoint(from.x + 6, from.y), Qt::NoButton, Qt::LeftButton,
              mods);
    ListMouse(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    ListMouse(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    QTest::qWait(settleMs);
}

// Where the user presses a cell: 10 pixels in, half way down (client coordinates).
inline CPoint CellPressPoint(CGridListCtrl& grid, int row, int column) {
    CRect cell;
    EXPECT_TRUE(grid.GetCellRect(&cell, row, column));
    return CPoint(cell.left + 10, cell.CenterPoint().y);
}

// A point of another window's client in the list's client coordinates.
inline CPoint ClientPointOf(CWnd& list, CWnd& other, CPoint point) {
    other.ClientToScreen(&point);
    list.ScreenToClient(&point);
    return point;
}

// A drag as the user makes it within the list's rows: press at start, move past the drag
// threshold, move to end and release there (both in the list's client coordinates), then let
// what it posted arrive for settleMs.
inline void DragInRows(CWnd& list, CPoint start, CPoint end,
                       Qt::KeyboardModifiers mods = Qt::NoModifier, int settleMs = 5) {
    QWidget* rows = RowsOf(list);
    const QPoint from = rows->mapFrom(list.GetWidget(), QPoint(start.x, start.y));
    SendMouse(rows, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    const QPoint past = from + QPoint(::GetSystemMetrics(SM_CXDRAG) + 4, 0);
    SendMouse(rows, QEvent::MouseMove, past, Qt::NoButton, Qt::LeftButton, mods);
    const QPoint to = rows->mapFrom(list.GetWidget(), QPoint(end.x, end.y));
    SendMouse(rows, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    SendMouse(rows, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    QTest::qWait(settleMs);
}

// Drags the row, pressed in the column's cell, from one grid to a client point of another.
inline void DragRowTo(CGridListCtrl& from, int row, int column, CWnd& to, CPoint end) {
    CRect cell;
    ASSERT_TRUE(from.GetCellRect(&cell, row, column));
    DragInRows(from, CPoint(cell.left + 10, cell.CenterPoint().y), ClientPointOf(from, to, end));
}

// Takes the item of an open drop-down list with an arrow key from its neighbour, as the user
// does in a list that takes no typing.
inline void ChooseInList(CHitsComboList& combo, const char* text) {
    const int index = combo.FindStringExact(-1, text);
    ASSERT_GE(index, 0) << text;
    combo.SetCurSel(index == 0 ? 1 : index - 1);
    QTest::keyClick(combo.GetWidget(), index == 0 ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(combo.GetText(), text);
}

// How a text goes into a cell's combo: typed, chosen with an arrow key, or chosen only when the
// combo is a drop-down list (as the grid styled it for the cell).
enum class ComboEntry { kTyped, kChosen, kChosenInDropList };

// Selects the row, opens the cell's editor, puts the text in it and commits it, as Enter does.
inline void EditCell(CGridListCtrl& grid, int row, int column, const char* text,
                     ComboEntry entry = ComboEntry::kTyped) {
    SelectRows(grid, {row});
    ASSERT_TRUE(grid.IsCellEditable(column, row));
    ASSERT_TRUE(grid.BeginEdit(row, column));
    const bool chosen = entry == ComboEntry::kChosen ||
                        (entry == ComboEntry::kChosenInDropList &&
                         grid.m_dwComboStyle == corvane::controls::kGridComboDropList);
    if (grid.UsesComboForColumn(column) && chosen)
        ChooseInList(grid.m_combo, text);
    else if (grid.UsesComboForColumn(column))
        grid.m_combo.SetWindowText(text);
    else
        grid.m_editor.SetWindowText(text);
    grid.EndEdit(TRUE);
}

// Puts the tables' columns (all, or only those named) on the clipboard, table by table.
inline void AddTableColumns(TDSInfoClipboard& clipboard, const std::vector<CTableInfo*>& tables,
                            const std::vector<std::string>& only = {}) {
    for (CTableInfo* table : tables) {
        POSITION pos = table->m_lstColumns.GetHeadPosition();
        while (pos != nullptr) {
            auto* column = static_cast<CColumnInfo*>(table->m_lstColumns.GetNext(pos));
            const std::string name = static_cast<LPCSTR>(column->GetColumnName());
            if (only.empty() || std::find(only.begin(), only.end(), name) != only.end())
                clipboard.AddColumn(table, column, static_cast<CTableInfo*>(nullptr));
        }
    }
}

// The screen point of a drop below the last row: near the bottom of the client.
inline CPoint BelowRowsPoint(CWnd& target) {
    CRect client;
    target.GetClientRect(&client);
    CPoint at(client.left + 20, client.bottom - 5);
    target.ClientToScreen(&at);
    return at;
}

// Empties the clipboard and puts on it, as rows of that content, one column "id" of the table.
inline void PutOneColumn(TDSInfoClipboard& clipboard, TDSInfoClipboard::Content content,
                         const char* tableName = "items") {
    clipboard.Clear();
    clipboard.m_content = content;
    CTableInfo table;
    table.SetName(tableName);
    CColumnInfo column;
    column.SetColumnName("id");
    clipboard.AddColumn(&table, &column, static_cast<CTableInfo*>(nullptr));
}

// The screen point of a client point of the window.
inline CPoint ScreenPointOf(CWnd& window, CPoint client) {
    window.ClientToScreen(&client);
    return client;
}

// Drops the clipboard at the screen point as the data-source tree does: posted to the target
// and up, then given time to arrive.
inline void PostDrop(CWnd& target, TDSInfoClipboard& clipboard, CPoint screen,
                     UINT message = WM_DRAGDROP_DATA) {
    clipboard.m_nDropX = screen.x;
    clipboard.m_nDropY = screen.y;
    PostMessageToAncestors(target.GetSafeHwnd(), message, 0, reinterpret_cast<LPARAM>(&clipboard));
    QTest::qWait(5);
}

// The text of the grid's cell editor.
inline std::string EditorTextOf(CGridListCtrl& grid) {
    CString text;
    grid.m_editor.GetWindowText(text);
    return static_cast<LPCSTR>(text);
}

// A grid alone in an active owner window over its own row records, with the hosts installed
// that grids reach for dialogs and data sources.
template <typename Grid>
class SingleGridTest : public GuiTest {
public:
    void TearDown() override {
        owner.DestroyWindow();
        DeleteRecords(records);
        GetDSInfoClipboard().Clear();
        controls::SetGridListHost(nullptr);
        controls::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    // After GuiTest::SetUp: the hosts, the owner and the grid with the headings.
    void OpenOwnedGrid(UINT id, std::initializer_list<const char*> headings, UINT width) {
        controls::SetSmartEditHost(&smartEditHost);
        controls::SetGridListHost(&gridHost);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                   400, nullptr, nullptr));
        owner.GetWidget()->activateWindow();
        OpenGrid(grid, owner, CRect(10, 10, 580, 380), id, headings, width, &records);
    }
    std::string EditorText() { return EditorTextOf(grid); }

    QuietSmartEditHost smartEditHost;
    TestGridHost gridHost;
    ChangeOwner owner;
    Grid grid;
    CPtrList records;
};

}  // namespace corvane::test
