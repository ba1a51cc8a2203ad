/*
 * Edits a method's parameters in a grid of four columns: direction, name, type and comments, with
 * a CParameterItem behind each row. Direction and type use the base grid's combo, the name its
 * text editor, and the comments a separate editor this class creates and destroys. BeginEdit opens
 * the editor a column needs, EndEdit closes it and tells the ancestors when something changed, and
 * SetCellText is where an edited text reaches the record. Parameter names must differ, so both
 * EndEdit and SetCellText check them, and a click elsewhere is handled apart because it cannot
 * leave the editor open.
 */
#include "studio/controls/grids/method_param_grid.h"

#include <iterator>
#include <map>
#include <span>
#include <string>

#include "platform/afx/gdi_objects.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "storage/class_definitions.h"
#include "studio/editors/core/method_rules.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/text_conversion.h"

namespace cc = corvane::controls;
namespace ed = corvane::editors;

namespace {

// The colour of the image strip that is masked out, so the window background shows through there.
constexpr COLORREF kStripMask = RGB(128, 0, 128);
constexpr int kStripImages = 25;

// The choices of the direction and type columns, in the order the combos list them.
constexpr UINT kDirectionIds[] = {64235, 64245, 64236};
constexpr UINT kTypeIds[] = {64237, 64262, 64238, 64239, 64240};

// Registers each text on its own and only if its number is still unknown, so a text registered
// earlier under the same number stays in force.
void RegisterMethodParamStrings() {
    static const corvane::res::StringEntry strings[] = {
        {64235, "In"},   {64245, "Out"},   {64236, "In/Out"}, {64237, "Any"},
        {64262, "Text"}, {64238, "Array"}, {64239, "Object"}, {64240, "DOM"},
    };
    for (const corvane::res::StringEntry& entry : strings) {
        if (corvane::res::FindString(entry.id) == nullptr)
            corvane::res::RegisterStrings(std::span(&entry, 1));
    }
}
const corvane::res::Registrar registrar(&RegisterMethodParamStrings);

}  // namespace

IMPLEMENT_DYNAMIC(CZCFMethodParamListCtrl, CGridListCtrl)

BEGIN_MESSAGE_MAP(CZCFMethodParamListCtrl, CGridListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_MEASUREITEM()
ON_MESSAGE(WM_ASSIGN_EDITDONE, &CZCFMethodParamListCtrl::OnCommentsEditDone)
END_MESSAGE_MAP()

CZCFMethodParamListCtrl::CZCFMethodParamListCtrl() = default;

CZCFMethodParamListCtrl::~CZCFMethodParamListCtrl() = default;

// The result is null for a negative row, for a row without a record and for a record of another
// class.
CParameterItem* CZCFMethodParamListCtrl::ItemAt(int row) const {
    if (row < 0)
        return nullptr;
    return dynamic_cast<CParameterItem*>(static_cast<CObject*>(GetRowRecord(row)));
}

void CZCFMethodParamListCtrl::Announce() {
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

void CZCFMethodParamListCtrl::SetupImages() {
    if (m_bImagesMade)
        return;
    // Set before the work, so a bitmap that fails to load is not tried again; the grid then goes
    // on with an empty image list.
    m_bImagesMade = TRUE;
    m_images.Create(16, 16, ILC_MASK | ILC_COLOR4, kStripImages, 0);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CBitmap strip;
    if (strip.LoadBitmap(cc::kMethodParamImagesBitmap))
        m_images.Add(&strip, kStripMask);
    if (GetSafeHwnd() != nullptr)
        SetImageList(&m_images, LVSIL_NORMAL);
    // The keys repeat the direction words registered above, so the two have to be changed
    // together.
    SetColumnImageMap(0, {{"In", cc::kMethodParamImageIn},
                          {"Out", cc::kMethodParamImageOut},
                          {"In/Out", cc::kMethodParamImageInOut}});
}

// The order here fixes the column numbers: 0 direction, 1 name, 2 type, 3 comments. Comments are
// shown as one line, while the record may hold several.
BOOL CZCFMethodParamListCtrl::GetRowCells(void* record, CStringArray& cells) {
    auto* item = dynamic_cast<CParameterItem*>(static_cast<CObject*>(record));
    if (item == nullptr)
        return FALSE;
    cells.Add(ed::DirectionCellText(item->m_nDirection));
    cells.Add(item->m_strName);
    cells.Add(ed::TypeCellText(item->m_nDataType));
    cells.Add(ed::OneLineComments(item->m_strComments));
    return TRUE;
}

void* CZCFMethodParamListCtrl::PrepareDragData(CPoint, UINT) {
    // Parameters are reordered within the grid only.
    return nullptr;
}

LRESULT CZCFMethodParamListCtrl::InsertFromDSClipboard(WPARAM, TDSInfoClipboard*) {
    return 0;
}

// Also switches the editor to the drop-down list for the two combo columns, so asking has a side
// effect. Rows past the last one are refused.
BOOL CZCFMethodParamListCtrl::IsCellEditable(int column, int row) {
    if (column == 0 || column == 2)
        SetMode(cc::kGridComboDropList);
    return column >= 0 && column < m_nColumns && row < GetItemCount() ? TRUE : FALSE;
}

BOOL CZCFMethodParamListCtrl::UsesComboForColumn(int column) {
    return column == 0 || column == 2 ? TRUE : FALSE;
}

// Looks only at the editors the current column can use, so m_nCurrentColumn has to be right for
// the answer to be. An editor that exists but is hidden does not count.
BOOL CZCFMethodParamListCtrl::IsEditing() {
    if (UsesComboForColumn(m_nCurrentColumn))
        return m_combo.GetSafeHwnd() != nullptr && m_combo.IsWindowVisible();
    if (m_commentsEdit.GetSafeHwnd() != nullptr && m_commentsEdit.IsWindowVisible())
        return TRUE;
    return m_editor.GetSafeHwnd() != nullptr && m_editor.IsWindowVisible();
}

void CZCFMethodParamListCtrl::FillComboItems(int column) {
    if (column == 0)
        m_combo.SetItemTable(kDirectionIds, static_cast<int>(std::size(kDirectionIds)));
    else if (column == 2)
        m_combo.SetItemTable(kTypeIds, static_cast<int>(std::size(kTypeIds)));
}

void CZCFMethodParamListCtrl::InsertNewRow() {
    if (m_pRowRecords == nullptr)
        return;
    if (IsEditing())
        EndEdit(TRUE);
    // The row-record list owns the new item. It goes to the end, as the row does, so both have the
    // same index.
    m_pRowRecords->AddTail(static_cast<CObject*>(new CParameterItem));
    const int row = GetItemCount();
    CStringArray cells;
    // These cells are written from code 0 and not read from the new record, so they have to agree
    // with what a fresh CParameterItem holds.
    cells.Add(ed::DirectionCellText(0));
    cells.Add(CString());
    cells.Add(ed::TypeCellText(0));
    cells.Add(CString());
    InsertRow(cells, row);
    SetRowSelected(-1, FALSE);
    SetRowSelected(row, TRUE);
    BeginEdit(row, 1);
}

BOOL CZCFMethodParamListCtrl::BeginEdit(int row, int column) {
    if (row < 0 || column < 0)
        return FALSE;
    CRect cell;
    if (!GetCellRect(&cell, row, column))
        return FALSE;
    if (column != 3) {
        if (UsesComboForColumn(column))
            SetMode(cc::kGridComboDropList);
        // Remembered for EndEdit, which restores this name when the edit ends on a duplicate, or
        // removes the row when it is empty.
        if (column == 1)
            m_strNameAtEdit = GetRowName(row);
        return CGridListCtrl::BeginEdit(row, column);
    }
    m_editorRect.SetRectEmpty();
    m_nCurrentRow = row;
    m_nCurrentColumn = column;
    if (m_commentsEdit.GetSafeHwnd() == nullptr) {
        // Widens the editor by one pixel on each side: a cell from 100 to 200 gives an editor from
        // 99 to 201.
        cell.InflateRect(1, 0);
        if (!m_commentsEdit.Create(this, cell))
            return FALSE;
    }
    const CParameterItem* item = ItemAt(row);
    // Starts from the record's text, because the cell shows the comments flattened to one line.
    m_commentsEdit.SetInitialText(item != nullptr ? item->m_strComments : GetCellText(row, 3));
    m_commentsEdit.ShowWindow(SW_SHOW);
    EnsureVisible(row, FALSE);
    return TRUE;
}

// On a duplicate it beeps, puts the caret behind the text without selecting it and returns the
// focus to the editor. The text is left alone, and the caller decides whether the editor stays
// open.
BOOL CZCFMethodParamListCtrl::RefuseDuplicateName(const CString& name) {
    if (!IsNameUsedByOtherRow(name, m_nCurrentRow))
        return FALSE;
    ::MessageBeep(MB_OK);
    const int end = m_editor.GetWindowTextLength();
    m_editor.SetSel(end, end);
    m_editor.SendMessage(EM_SCROLLCARET);
    m_editor.SetFocus();
    return TRUE;
}

// Closes the editor of the current column. Text is trimmed of blanks and stored only on commit and
// when not empty, and the ancestors hear of it only when the value differs.
void CZCFMethodParamListCtrl::EndEdit(BOOL commit) {
    const int row = m_nCurrentRow;
    const int column = m_nCurrentColumn;
    const BOOL valid = InGrid(row, column);
    const BOOL byClick = m_bEndedByClick;
    // Cleared at once, so that the click counts for this call alone, whichever way it returns.
    m_bEndedByClick = FALSE;
    if (UsesComboForColumn(column)) {
        if (m_combo.GetSafeHwnd() == nullptr || !m_combo.IsWindowVisible())
            return;
        // Taken before the base call, which may write the cell; comparing the two shows whether
        // the choice really changed.
        const CString before = valid ? GetCellText(row, column) : CString();
        CGridListCtrl::EndEdit(commit);
        if (valid && GetCellText(row, column) != before)
            Announce();
        return;
    }
    m_editorRect.SetRectEmpty();
    if (column == 3) {
        if (m_commentsEdit.GetSafeHwnd() == nullptr)
            return;
        CString text;
        m_commentsEdit.GetWindowText(text);
        text.Trim(' ');
        const CParameterItem* item = ItemAt(row);
        // Worked out before SetCellText, which overwrites the record and would make the two texts
        // equal. The new text is flattened for the comparison, as it will be when stored.
        const bool changed = commit && valid && !text.IsEmpty() &&
                             (item == nullptr || ed::OneLineComments(text) != item->m_strComments);
        if (commit && valid && !text.IsEmpty())
            SetCellText(row, column, text);
        m_commentsEdit.DestroyWindow();
        if (GetSafeHwnd() != nullptr)
            SetFocus();
        if (changed)
            Announce();
        return;
    }
    if (m_editor.GetSafeHwnd() == nullptr)
        return;
    CString text;
    m_editor.GetWindowText(text);
    text.Trim(' ');
    if (valid && RefuseDuplicateName(text)) {
        // A plain commit of a duplicate keeps the editor open for another try. A click or a cancel
        // closes it: a row that was called "name" gets "name" back, while a new row that never had
        // a name is removed.
        if (commit && !byClick)
            return;
        m_editor.DestroyWindow();
        if (m_strNameAtEdit.IsEmpty()) {
            // A new row never named gives way.
            if (POSITION pos = m_pRowRecords != nullptr ? m_pRowRecords->FindIndex(row) : nullptr) {
                // Record and row go together at the same index; removing only one would pair every
                // later row with the wrong record.
                delete static_cast<CObject*>(m_pRowRecords->GetAt(pos));
                m_pRowRecords->RemoveAt(pos);
            }
            DeleteItem(row);
            m_nCurrentRow = -1;
            m_nCurrentColumn = -1;
        } else {
            SetCellText(row, column, m_strNameAtEdit);
        }
        if (GetSafeHwnd() != nullptr)
            SetFocus();
        Announce();
        return;
    }
    // Compared with the record before SetCellText stores the text, since afterwards the two would
    // match.
    const bool changed = commit && valid && !text.IsEmpty() && text != GetRowName(row);
    if (commit && valid && !text.IsEmpty())
        SetCellText(row, column, text);
    m_editor.DestroyWindow();
    if (GetSafeHwnd() != nullptr)
        SetFocus();
    if (changed)
        Announce();
}

BOOL CZCFMethodParamListCtrl::SetCellText(int row, int column, const CString& text) {
    CParameterItem* item = ItemAt(row);
    // A name another row has never reaches the record, whoever stores it.
    if (column == 1 && item != nullptr && IsNameUsedByOtherRow(text, row))
        return FALSE;
    // Comments are flattened before they reach the cell, and the same one-line text is stored in
    // the record below.
    const CString cell = column == 3 ? ed::OneLineComments(text) : text;
    const BOOL result = CGridListCtrl::SetCellText(row, column, cell);
    if (item == nullptr)
        return result;
    CText code;
    CopyStringToText(text, code);
    switch (column) {
        case 0: {
            // The parser works on a local copy, so a text it does not accept, shown by a result
            // other than 0, leaves the record's direction as it was. The type is handled in the
            // same way.
            int32_t direction = item->m_nDirection;
            if (ParseParamDirection(code, direction) == 0)
                item->m_nDirection = direction;
            break;
        }
        case 1:
            item->m_strName = text;
            break;
        case 2: {
            int32_t type = item->m_nDataType;
            if (ParseParamType(code, type) == 0)
                item->m_nDataType = type;
            break;
        }
        case 3:
            item->m_strComments = cell;
            break;
        default:
            break;
    }
    return result;
}

// Stores the text but neither closes the comments editor nor tells the ancestors; EndEdit does
// both.
void CZCFMethodParamListCtrl::CommitCellEdit() {
    if (m_nCurrentColumn != 3) {
        CGridListCtrl::CommitCellEdit();
        return;
    }
    if (!InGrid(m_nCurrentRow, 3) || m_commentsEdit.GetSafeHwnd() == nullptr ||
        !m_commentsEdit.IsWindowVisible())
        return;
    CString text;
    m_commentsEdit.GetWindowText(text);
    text.Trim(' ');
    if (!text.IsEmpty())
        SetCellText(m_nCurrentRow, 3, text);
}

void CZCFMethodParamListCtrl::EditCellAt(CPoint point) {
    if (!IsEditing())
        return;
    // Checked before EndEdit because that would merely return and leave the editor open on a
    // duplicate, and BeginEdit would then open another cell over the refused name.
    if (m_nCurrentColumn == 1 && m_editor.GetSafeHwnd() != nullptr) {
        CString text;
        m_editor.GetWindowText(text);
        text.Trim(' ');
        if (InGrid(m_nCurrentRow, 1) && RefuseDuplicateName(text))
            return;
    }
    EndEdit(TRUE);
    const int row = HitTest(point);
    const int column = HitTestColumn(point.x, point.y);
    if (row >= 0 && column >= 0)
        BeginEdit(row, column);
}

// The given row is left out of the search, so a parameter may keep its own name.
BOOL CZCFMethodParamListCtrl::IsNameUsedByOtherRow(const CString& name, int row) const {
    return m_pRowRecords != nullptr && ed::IsNameUsedByOtherRow(*m_pRowRecords, name, row);
}

CString CZCFMethodParamListCtrl::GetRowName(int row) const {
    const CParameterItem* item = ItemAt(row);
    return item != nullptr ? item->m_strName : CString();
}

void CZCFMethodParamListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    if (IsEditing()) {
        // Tells EndEdit that the user is already leaving the cell, so a duplicate name is undone
        // and the editor closes. The base grid handles the click only after that, when a removed
        // row is already gone.
        m_bEndedByClick = TRUE;
        EndEdit(TRUE);
    }
    CGridListCtrl::OnLButtonDown(nFlags, point);
}

void CZCFMethodParamListCtrl::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    CWnd::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

// The message can arrive after EndEdit has destroyed the editor or another column has become
// current, hence the tests before anything is stored.
LRESULT CZCFMethodParamListCtrl::OnCommentsEditDone(WPARAM, LPARAM) {
    // The comments editor lost the focus to something other than the grid's own handling.
    if (m_nCurrentColumn == 3 && m_commentsEdit.GetSafeHwnd() != nullptr &&
        m_commentsEdit.IsWindowVisible() && ::GetFocus() != m_commentsEdit.GetSafeHwnd())
        EndEdit(TRUE);
    return 0;
}
