/*
 * Keeps a table of texts and formats in m_cells and mirrors it into a QTableWidget whenever the
 * window exists. Changes made by the program go to the model first and then through ShowCell or
 * ShowAll to the widget; changes made by the user arrive by the widget's itemChanged signal and go
 * through TakeEditedText to the model and the edited handler. The m_showing flag separates the two
 * directions, so a text the program shows is not taken for one the user typed.
 */
#include "studio/controls/grids/grid_ctrl.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "platform/win32/win_defs.h"

using corvane::controls::GV_ITEM;
using corvane::controls::GVIF_FORMAT;
using corvane::controls::GVIF_TEXT;

namespace {

// Delete empties the focused cell when it is not being edited.
class DeleteEmptiesCell : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, which stops the table from treating Delete as a key press
    // that starts an edit. A cell without the editable flag keeps its text but swallows the key as
    // well; with no current cell the key goes on to the table.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* table = qobject_cast<QTableWidget*>(watched);
        if (table == nullptr || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
            return false;
        // While a cell is edited the keys go to its editor, not here.
        QTableWidgetItem* item = table->currentItem();
        // setText raises itemChanged, so the emptied cell reaches the model and the edited handler
        // just as a typed text does.
        if (item != nullptr && (item->flags() & Qt::ItemIsEditable))
            item->setText(QString());
        return item != nullptr;
    }
};

Qt::Alignment AlignmentOf(UINT format) {
    Qt::Alignment alignment = Qt::AlignLeft;
    if (format & DT_VCENTER)
        alignment |= Qt::AlignVCenter;
    else
        alignment |= Qt::AlignTop;
    return alignment;
}

}  // namespace

// The model may have been filled before the window existed, so it is shown in full once the widget
// is there.
BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    if (!CWnd::Create(nullptr, "", style, rect, parent, id))
        return FALSE;
    ShowAll();
    return TRUE;
}

QWidget* CGridCtrl::CreateWidget(const CREATESTRUCT&, QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideRight);
    table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The table is the filter's parent and deletes it along with itself.
    table->installEventFilter(new DeleteEmptiesCell(table));
    // The table is also the connection's context object, so the lambda holding this is
    // disconnected when the table is destroyed.
    QObject::connect(table, &QTableWidget::itemChanged, table, [this](QTableWidgetItem* item) {
        if (!m_showing)
            TakeEditedText(item->row(), item->column());
    });
    return table;
}

QTableWidget* CGridCtrl::GetTable() const {
    return m_hWnd != nullptr ? qobject_cast<QTableWidget*>(GetWidget()) : nullptr;
}

void CGridCtrl::SetEditable(BOOL editable) {
    m_editable = editable;
    ShowAll();
}

void CGridCtrl::SetListMode(BOOL wholeRows) {
    m_listMode = wholeRows;
    if (QTableWidget* table = GetTable())
        table->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows
                                              : QAbstractItemView::SelectItems);
}

void CGridCtrl::SetTextBkColor(COLORREF colour) {
    m_background = colour;
    ShowAll();
}

BOOL CGridCtrl::SetRowCount(int rows) {
    if (rows < 0)
        return FALSE;
    // The prototype row is used only for rows being added; existing rows keep their cells, and
    // rows past the new count are lost with their texts.
    m_cells.resize(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(m_columns)));
    // The fixed count never exceeds the table: a grid with 2 fixed rows that is cut to 1 row keeps
    // 1 fixed row.
    if (m_fixedRows > rows)
        m_fixedRows = rows;
    ShowAll();
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int columns) {
    if (columns < 0)
        return FALSE;
    m_columns = columns;
    // Each row is resized separately to keep all of them m_columns wide, which IsCell relies on
    // when it checks a column against that one number.
    for (auto& row : m_cells)
        row.resize(static_cast<size_t>(columns));
    if (m_fixedColumns > columns)
        m_fixedColumns = columns;
    ShowAll();
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0)
        return FALSE;
    // Asking for more fixed rows than there are enlarges the table: 3 fixed rows on a 2-row grid
    // make it 3 rows, all fixed.
    if (rows > GetRowCount())
        SetRowCount(rows);
    m_fixedRows = rows;
    ShowAll();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int columns) {
    if (columns < 0)
        return FALSE;
    if (columns > m_columns)
        SetColumnCount(columns);
    m_fixedColumns = columns;
    ShowAll();
    return TRUE;
}

bool CGridCtrl::IsCell(int row, int col) const {
    return row >= 0 && col >= 0 && row < GetRowCount() && col < m_columns;
}

// The mask decides what is taken over, so a format can be set without touching the text and the
// other way round.
BOOL CGridCtrl::SetItem(const GV_ITEM* item) {
    if (item == nullptr || !IsCell(item->row, item->col))
        return FALSE;
    Cell& cell = m_cells[item->row][item->col];
    if (item->mask & GVIF_TEXT)
        cell.text = item->strText;
    if (item->mask & GVIF_FORMAT)
        cell.format = item->nFormat;
    ShowCell(item->row, item->col);
    return TRUE;
}

BOOL CGridCtrl::SetItemText(int row, int col, const CString& text) {
    if (!IsCell(row, col))
        return FALSE;
    m_cells[row][col].text = text;
    ShowCell(row, col);
    return TRUE;
}

CString CGridCtrl::GetItemText(int row, int col) const {
    return IsCell(row, col) ? m_cells[row][col].text : CString();
}

UINT CGridCtrl::GetItemFormat(int row, int col) const {
    return IsCell(row, col) ? m_cells[row][col].format : 0;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_columns || width < 0)
        return FALSE;
    if (QTableWidget* table = GetTable())
        table->setColumnWidth(col, width);
    return TRUE;
}

void CGridCtrl::ShowAll() {
    QTableWidget* table = GetTable();
    if (table == nullptr)
        return;
    // Resizing happens under the flag, which is cleared before the loop because ShowCell raises
    // and clears it for each cell by itself. The flag does not nest: after a ShowCell call it is
    // false.
    m_showing = true;
    table->setRowCount(GetRowCount());
    table->setColumnCount(m_columns);
    m_showing = false;
    for (int row = 0; row < GetRowCount(); ++row)
        for (int col = 0; col < m_columns; ++col)
            ShowCell(row, col);
}

void CGridCtrl::ShowCell(int row, int col) {
    QTableWidget* table = GetTable();
    if (table == nullptr || !IsCell(row, col) || row >= table->rowCount() ||
        col >= table->columnCount())
        return;
    m_showing = true;
    const Cell& cell = m_cells[row][col];
    QTableWidgetItem* item = table->item(row, col);
    // The widget has no item for a cell until one is set; the table then owns it.
    if (item == nullptr) {
        item = new QTableWidgetItem;
        table->setItem(row, col, item);
    }
    item->setText(cell.text.ToQString());
    item->setTextAlignment(AlignmentOf(cell.format));
    // A cell in a fixed row or a fixed column is a heading, so it can be neither selected nor
    // edited even when the grid is editable.
    const bool fixed = row < m_fixedRows || col < m_fixedColumns;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!fixed) {
        flags |= Qt::ItemIsSelectable;
        if (m_editable)
            flags |= Qt::ItemIsEditable;
    }
    item->setFlags(flags);
    if (fixed)
        item->setBackground(table->palette().button());
    else if (m_background != CLR_INVALID)
        item->setBackground(
            QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    m_showing = false;
}

// The model is updated before the handler runs, so the handler can read the new text through
// GetItemText.
void CGridCtrl::TakeEditedText(int row, int col) {
    QTableWidget* table = GetTable();
    if (table == nullptr || !IsCell(row, col))
        return;
    if (QTableWidgetItem* item = table->item(row, col))
        m_cells[row][col].text = CString::FromQString(item->text());
    if (m_edited)
        m_edited(row, col);
}
