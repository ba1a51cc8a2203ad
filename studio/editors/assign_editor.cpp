/*
 * Shows an action's assignments as rows of a grid and writes them back. SetAction copies each
 * stored assignment into a record in m_rows, and the grid reads that same list through a pointer.
 * CurrentRows turns the records, plus the text of an open cell editor, into plain texts, and both
 * SaveAction and ValidateInput work from its result. SaveAction either replaces the whole stored
 * array or leaves it alone. The context menu saves first, so that the names it collects include
 * the rows on screen.
 */
#include "studio/editors/assign_editor.h"

#include <vector>

#include "model/assign_action.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"

namespace ed = corvane::editors;
namespace sh = corvane::shell;
namespace cc = corvane::controls;

namespace {

using Editor = CAssignActionWindow;
using Row = CAssignGridListCtrl::CAssignItem;

constexpr UINT IDS_HEADING_SCOPE = 63688;
constexpr UINT IDS_HEADING_NAME = 63684;
constexpr UINT IDS_HEADING_VALUE = 63685;
// Column 0 ends here, column 1 at twice this (pixels, before large-font scaling).
constexpr int kColumnStep = 120;

// The grid's size here is only a starting one: OnInitialUpdate and OnSize stretch it over the
// client area less the margin.
const corvane::res::DialogItemTemplate kItems[] = {
    {"SysListView32", Editor::IDC_GRID, "", 7, 7, 111, 24,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0, 125, 38, WS_CHILD, 0, "", nullptr, 0, kItems};

// The first number is the nesting depth. OnContextMenu reaches the variables popup as the first
// submenu, so that popup has to stay ahead of any other one. The dummy item keeps it from being
// empty until the names are known.
const corvane::res::MenuItemTemplate kMenu[] = {
    {0, MF_POPUP, 0, "Assign"},
    {1, MF_POPUP, 0, "Do&cument Variable"},
    {2, MF_STRING, ID_ASSIGN_PLACEHOLDER, "dummy item"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_STRING, ID_EDIT_INSERT, "Insert &Assignment"},
    {1, MF_STRING, ID_EDIT_CLEAR, "&Delete Assignment"},
    {1, MF_SEPARATOR, 0, nullptr},
    {1, MF_STRING, ID_VIEW_PROPERTIES, "P&roperties"},
};

// Runs in the constructor's initializer, so the form, menu and headings are registered before the
// base class is given the id. Finding the dialog stands for all three, since they are registered
// together; a second editor only gets the id back.
UINT RegisteredForm() {
    if (corvane::res::FindDialog(Editor::kFormTemplate) == nullptr) {
        corvane::res::RegisterDialog(Editor::kFormTemplate, &kForm);
        corvane::res::RegisterMenu(IDR_ASSIGN_CONTEXT_MENU, kMenu);
        // Static, so the table stays valid after the function returns, as the templates above do.
        static const corvane::res::StringEntry strings[] = {
            {IDS_HEADING_SCOPE, "Scope"},
            {IDS_HEADING_NAME, "Name"},
            {IDS_HEADING_VALUE, "Value"},
        };
        corvane::res::RegisterStrings(strings);
    }
    return Editor::kFormTemplate;
}

// The braces fill AssignRowTexts by position, and six of the seven values are strings. Two swapped
// entries would still compile and put, say, a cookie path into the domain.
ed::AssignRowTexts TextsOf(const Row& row) {
    return {row.m_strName,           row.m_strValue,      row.m_strScope,
            row.m_strCookieExpiry,   row.m_strCookiePath, row.m_strCookieDomain,
            row.m_bCookieSecure != 0};
}

}  // namespace

IMPLEMENT_DYNCREATE(CAssignActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CAssignActionWindow, CActionWindow)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_CLEAR, &CAssignActionWindow::OnEditDelete)
ON_WM_SIZE()
ON_COMMAND(ID_EDIT_INSERT, &CAssignActionWindow::OnEditInsert)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_COMMAND_RANGE(ID_DOCUMENT_VARIABLE_FIRST, ID_DOCUMENT_VARIABLE_LAST,
                 &CAssignActionWindow::OnDocumentVariable)
ON_MESSAGE(BroadcastMessage, &CAssignActionWindow::OnBroadcast)
END_MESSAGE_MAP()

CAssignActionWindow::CAssignActionWindow() : CActionWindow(RegisteredForm()) {
    // The grid shares this list instead of holding a copy, so a record added or removed here is at
    // once what the grid reads.
    m_grid.m_pRowRecords = &m_rows;
}

CAssignActionWindow::~CAssignActionWindow() {
    // m_rows is declared after m_grid and is therefore destroyed before it. Without this line the
    // grid would outlive the list it points to.
    m_grid.m_pRowRecords = nullptr;
    ClearRows();
}

void CAssignActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GRID, m_grid);
}

int CAssignActionWindow::Margin() const {
    return IsLargeDialogFont() ? 11 : 9;
}

void CAssignActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    SizeParentFrame(CPoint(430, 136), CPoint(-1, -1), CPoint(480, 202));
    if (auto* pFrame = dynamic_cast<sh::CActionEditorFrame*>(GetParentFrame())) {
        // Only the smallest height changes; the smallest width and the largest size are passed
        // back as the frame reported them.
        CPoint minimum = pFrame->GetMinTrackSize();
        minimum.y = 180;
        pFrame->SetTrackSizes(minimum, pFrame->GetMaxTrackSize());
    }
    // The scope combo types no more than the action's scope field holds.
    m_grid.m_combo.m_nTextLimit = ed::kAssignScopeWidth;
    m_grid.RegisterDropTarget();
    if (m_grid.GetSafeHwnd() != nullptr) {
        CRect client;
        GetClientRect(&client);
        client.DeflateRect(Margin(), Margin());
        m_grid.MoveWindow(&client, TRUE);
        SetupColumns();
    }
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Register(this, kBroadcastActionPropertiesChanged);
}

void CAssignActionWindow::SetupColumns() {
    // OnInitialUpdate could run into a grid that already has its headings; loading them again is
    // skipped.
    if (m_grid.GetColumnCount() > 0)
        return;
    const BOOL large = IsLargeDialogFont();
    const int m = Margin();
    CRect client;
    GetClientRect(&client);
    // Column boundaries: the client's left, 120, 240 and the client's right.
    const int bounds[4] = {client.left + m, kColumnStep, 2 * kColumnStep, client.right - m};
    // For a client 480 wide with margin 9 the bounds are 9, 120, 240 and 471, which gives widths
    // of 111, 120 and 227. Their sum, 458, is 4 less than the grid's own 462.
    int widths[3] = {bounds[1] - m, bounds[2] - bounds[1], bounds[3] - bounds[2] - 4};
    CUIntArray headingIds;
    CUIntArray columnWidths;
    const UINT ids[3] = {IDS_HEADING_SCOPE, IDS_HEADING_NAME, IDS_HEADING_VALUE};
    for (int i = 0; i < 3; ++i) {
        int width = large ? widths[i] * 5 / 4 : widths[i];
        // In a narrow client the last width goes negative: 200 pixels with margin 9 give 191 - 240
        // - 4 = -53. Without the floor the cast to UINT would turn that into a huge number.
        if (width < 5)
            width = 5;
        headingIds.Add(ids[i]);
        columnWidths.Add(static_cast<UINT>(width));
    }
    m_grid.LoadColumnHeadings(headingIds, columnWidths);
}

// The list stores void pointers made from CObject pointers and frees nothing itself. Each record
// has to come out as the type it went in as, so that the delete runs through CObject.
void CAssignActionWindow::ClearRows() {
    while (!m_rows.IsEmpty())
        delete static_cast<CObject*>(m_rows.RemoveHead());
}

void CAssignActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    // Compared before the base class takes the new item, since afterwards m_pActionItem no longer
    // tells which action was shown before.
    const bool binding = pItem != m_pActionItem;
    CActionWindow::SetAction(pItem, pItemList);
    m_grid.m_pActionItem = pItem;
    if (pItem != nullptr)
        m_grid.SetClassMethodScopes(IsClassFileAction());
    // Stays null without an item or with a specification of another type; the grid is then left
    // empty and SaveAction writes no assignments.
    m_pSpecification =
        pItem != nullptr ? dynamic_cast<TAssignSpecification*>(pItem->GetSpecification()) : nullptr;
    // A running edit has to end before ClearRows deletes the record it belongs to.
    if (m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(FALSE);
    ClearRows();
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.DeleteAllItems();
    if (m_pSpecification != nullptr) {
        TAssignItemArray* items = m_pSpecification->AssignItems();
        for (uint32_t i = 0; i < items->GetCount(); ++i) {
            const TAssignItem* item = items->GetItem(i);
            if (item == nullptr)
                continue;
            const ed::AssignRowTexts texts = ed::AssignRowOf(*item);
            // Owned by m_rows from AddTail until ClearRows.
            auto* row = new Row;
            row->m_strName = texts.name;
            row->m_strValue = texts.value;
            row->m_strScope = texts.scope;
            row->m_strCookieExpiry = texts.expiry;
            row->m_strCookiePath = texts.path;
            row->m_strCookieDomain = texts.domain;
            row->m_bCookieSecure = texts.secure ? 1 : 0;
            m_rows.AddTail(static_cast<CObject*>(row));
        }
    }
    if (m_grid.GetSafeHwnd() != nullptr) {
        m_grid.FillRows();
        // The direct call adds the first empty row now. The posted command adds the second through
        // OnEditInsert once the message queue is served, after this load has finished.
        // OnEditInsert refuses while the action is not editable, so such an action gets just the
        // one row.
        if (m_pSpecification != nullptr && m_rows.IsEmpty()) {
            // A reload from the action's other editor asks for no second row: the two editors
            // would hand the request back and forth.
            if (binding)
                PostMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
            m_grid.AddNewAssignment(CString());
        }
    }
    m_bLoaded = TRUE;
}

// Element i of the result is row i of the grid, which ValidateInput relies on for its row number
// and selection. Typed text goes into the returned copies and not into the records, so an edit
// that is given up later leaves nothing behind.
std::vector<ed::AssignRowTexts> CAssignActionWindow::CurrentRows() {
    std::vector<ed::AssignRowTexts> rows;
    // The cell editors' windows live only while a cell is edited; asked about its visibility
    // the grid would say no once the frame is hidden for closing.
    const int column = m_grid.m_nCurrentColumn;
    // Columns 1 and 2 have their own edits and any other value falls to the combo, so the range
    // check on the column below is what rules out "no cell", such as -1.
    const CWnd* cellEditor = column == 1   ? static_cast<const CWnd*>(&m_grid.m_nameEdit)
                             : column == 2 ? static_cast<const CWnd*>(&m_grid.m_valueEdit)
                                           : static_cast<const CWnd*>(&m_grid.m_combo);
    const bool editing = m_grid.GetSafeHwnd() != nullptr && column >= 0 && column <= 2 &&
                         ::IsWindow(cellEditor->GetSafeHwnd());
    // Counts the records in list order and is compared with the grid's row number, so both have to
    // keep the same order.
    int index = 0;
    for (POSITION pos = m_rows.GetHeadPosition(); pos != nullptr; ++index) {
        const auto* row = static_cast<const Row*>(static_cast<CObject*>(m_rows.GetNext(pos)));
        ed::AssignRowTexts texts = TextsOf(*row);
        if (editing && index == m_grid.m_nCurrentRow) {
            // The text being typed, as ending the edit would take it: an emptied editor leaves
            // the cell as it was.
            CString typed;
            if (m_grid.m_nCurrentColumn == 1)
                m_grid.m_nameEdit.GetWindowText(typed);
            else if (m_grid.m_nCurrentColumn == 2)
                m_grid.m_valueEdit.GetWindowText(typed);
            else if (m_grid.m_nCurrentColumn == 0)
                typed = m_grid.m_combo.GetText();
            if (!typed.IsEmpty()) {
                // Refers into the copy. With row 1, column 2 being edited and 42 typed, the second
                // element returned has the value 42 while its record still holds the old text.
                CString& field = m_grid.m_nCurrentColumn == 1   ? texts.name
                                 : m_grid.m_nCurrentColumn == 2 ? texts.value
                                                                : texts.scope;
                field = typed;
            }
        }
        rows.push_back(texts);
    }
    return rows;
}

void CAssignActionWindow::SaveAction() {
    if (m_pSpecification != nullptr) {
        const std::vector<ed::AssignRowTexts> rows = CurrentRows();
        // Every row is checked before DeleteAll runs, so a text too long in the last row cannot
        // leave the array half rewritten.
        bool fits = true;
        for (const ed::AssignRowTexts& row : rows)
            fits = fits && ed::OverlongAssignField(row).name == nullptr;
        // A text too long for the action is never cut: the action keeps what it had until
        // the row is shortened (ValidateInput holds the editor open).
        if (fits) {
            TAssignItemArray* items = m_pSpecification->AssignItems();
            items->DeleteAll();
            for (const ed::AssignRowTexts& row : rows) {
                // A row that yields no item is skipped. release() gives up the pointer's claim, as
                // the item belongs to the array from here on.
                if (std::unique_ptr<TAssignItem> item = ed::AssignItemOf(row))
                    items->AppendItem(item.release());
            }
        }
    }
    // Runs even when the rows were held back, so the base class does its part of the save in
    // either case.
    CActionWindow::SaveAction();
}

// Stops at the first row that does not fit, so the user meets one message at a time.
BOOL CAssignActionWindow::ValidateInput() {
    const std::vector<ed::AssignRowTexts> rows = CurrentRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const ed::AssignField field = ed::OverlongAssignField(rows[i]);
        if (field.name == nullptr)
            continue;
        CString text;
        // Rows count from zero in the grid and from one for the user: a fault in rows[2] is
        // reported as row 3, while SelectRow is given 2.
        text.Format(
            "The %s of the assignment in row %d is longer than %d characters. Please shorten it.",
            field.name, static_cast<int>(i) + 1, field.width);
        if (m_grid.GetSafeHwnd() != nullptr)
            m_grid.SelectRow(static_cast<int>(i), 1);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CAssignActionWindow::EnableControls() {
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.EnableWindow(m_bEditable);
}

// --- Commands ----------------------------------------------------------------------------------

void CAssignActionWindow::OnEditInsert() {
    if (!m_bEditable || m_grid.GetSafeHwnd() == nullptr)
        return;
    m_grid.AddNewAssignment(CString());
    SetModified();
}

void CAssignActionWindow::OnEditDelete() {
    // Deleting is left to the grid. The command is sent and not posted, so it has been handled
    // when this returns.
    if (m_bEditable && m_grid.GetSafeHwnd() != nullptr)
        m_grid.SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
}

void CAssignActionWindow::OnDocumentVariable(UINT nID) {
    // The map still holds the names of the menu last shown. An id it does not know gives an empty
    // name, the same row that Insert Assignment adds.
    const auto found = m_documentVariables.find(nID);
    m_grid.AddNewAssignment(found != m_documentVariables.end() ? found->second : CString());
}

void CAssignActionWindow::OnContextMenu(CWnd*, CPoint point) {
    const int m = Margin();
    // Windows passes -1, -1 when the menu is called from the keyboard. It then opens at the last
    // selected row, or in the top left corner if there is none. A label reaching from y 20 to 36
    // in the form, with margin 9, gives y = 28 + 9 = 37.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(m, m);
        // Walks the selected rows downwards and keeps the last index found, or -1.
        const int last = [this] {
            int row = -1;
            for (int r = m_grid.GetNextItem(-1, LVNI_SELECTED); r >= 0;
                 r = m_grid.GetNextItem(r, LVNI_SELECTED))
                row = r;
            return row;
        }();
        if (last >= 0) {
            CRect label;
            m_grid.GetItemRect(last, &label, LVIR_LABEL);
            m_grid.ClientToScreen(&label);
            ScreenToClient(&label);
            point = CPoint(label.CenterPoint().x, label.CenterPoint().y + m);
        }
        // Only the keyboard position is in client coordinates; a mouse click already comes in
        // screen coordinates.
        ClientToScreen(&point);
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_ASSIGN_CONTEXT_MENU))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (pPopup == nullptr)
        return;
    if (cc::GetAssignGridHost().IsPropertyWindowVisible())
        pPopup->CheckMenuItem(ID_VIEW_PROPERTIES, MF_CHECKED);
    CMenu* pVariables = pPopup->GetSubMenu(0);
    // Names typed in this editor are offered too.
    SaveAction();
    // Cleared even if the popup is missing, so an id from an earlier menu cannot bring back an old
    // name.
    m_documentVariables.clear();
    if (pVariables != nullptr) {
        // The menu was loaded anew from kMenu, so position 0 is the dummy item.
        pVariables->DeleteMenu(0, MF_BYPOSITION);
        std::vector<ed::FileAction> actions;
        if (auto* pList = static_cast<CPtrList*>(m_pItemList)) {
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                auto* pItem = static_cast<CActionItem*>(pList->GetNext(pos));
                actions.push_back({pItem->GetType(), pItem->GetSpecification()});
            }
        }
        // Ids rise by one from the first of the range in the message map, so the third name gets
        // ID_DOCUMENT_VARIABLE_FIRST + 2. The map turns the id back into its name, because the
        // command brings only the number.
        UINT id = ID_DOCUMENT_VARIABLE_FIRST;
        for (const std::string& name : ed::CollectDocumentVariables(actions)) {
            pVariables->AppendMenu(MF_STRING, id, name.c_str());
            m_documentVariables[id] = name.c_str();
            ++id;
        }
    }
    TrackContextMenu(point.x, point.y, pPopup);
}

LRESULT CAssignActionWindow::OnBroadcast(WPARAM code, LPARAM data) {
    // The data is the changed action itself; changes to other actions are ignored by comparing the
    // pointers.
    if (code == kBroadcastActionPropertiesChanged && m_pActionItem != nullptr &&
        reinterpret_cast<CActionItem*>(data) == m_pActionItem)
        ReannounceSelectedRow();
    return 0;
}

void CAssignActionWindow::ReannounceSelectedRow() {
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    const int row = m_grid.GetNextItem(-1, LVNI_SELECTED);
    // RecordAt is called only after the row is known to have a record.
    if (row < 0 || m_grid.GetRowRecord(row) == nullptr)
        return;
    m_grid.ShowItemProperties(m_grid.RecordAt(row), row);
}

void CAssignActionWindow::OnActivateView(BOOL bActivate, CView* pActivateView,
                                         CView* pDeactiveView) {
    CActionWindow::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // TRUE here but FALSE in SetAction: there the edited record is about to be deleted, here it
    // stays.
    if (!bActivate && m_grid.GetSafeHwnd() != nullptr && m_grid.IsEditing())
        m_grid.EndEdit(TRUE);
}

// --- Find and replace --------------------------------------------------------------------------

BOOL CAssignActionWindow::GetFindStart(CActionMatch& match, BOOL bFromTop) {
    int row = 0;
    if (!bFromTop && m_grid.GetSafeHwnd() != nullptr) {
        m_grid.GetSelectedRow(&row, nullptr);
        // No selected row comes back as a negative number; the search then starts at the top.
        if (row < 0)
            row = 0;
    }
    match.SetLocation(TAssignSpecification::kPropertyScope, row);
    return TRUE;
}

void CAssignActionWindow::ShowMatch(const CActionMatch& match) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr || pRow->access != ed::TextAccess::kGridCell ||
        m_grid.GetSafeHwnd() == nullptr)
        return;
    // The match's item is the row and the property's table entry gives the column, so a match on
    // the value in item 3 selects row 3, column 2.
    m_grid.SelectRow(match.GetItem(), pRow->column);
}

BOOL CAssignActionWindow::ReplaceMatch(const CActionMatch& match, int, LPCSTR lpszText) {
    const ed::PropertyRow* pRow = MatchRow(match);
    if (pRow == nullptr || pRow->access != ed::TextAccess::kGridCell ||
        m_grid.GetSafeHwnd() == nullptr)
        return FALSE;
    // A null replacement empties the cell, as an empty text does.
    return m_grid.SetCellText(match.GetItem(), pRow->column, lpszText != nullptr ? lpszText : "");
}

// --- Window ------------------------------------------------------------------------------------

void CAssignActionWindow::OnSize(UINT nType, int cx, int cy) {
    // Goes past CActionWindow straight to CFormView. Sizes also arrive while the window is being
    // created, before the grid is attached, hence the test below.
    CFormView::OnSize(nType, cx, cy);
    if (m_grid.GetSafeHwnd() == nullptr)
        return;
    CRect place;
    GetClientRect(&place);
    place.DeflateRect(Margin(), Margin());
    m_grid.MoveWindow(&place, TRUE);
    if (m_grid.GetColumnCount() >= 3) {
        // The last column takes what the first two leave: 462 - 4 - 111 - 120 = 227, the width
        // SetupColumns arrives at for the same client.
        const int width = place.Width() - 4 - m_grid.GetColumnWidth(0) - m_grid.GetColumnWidth(1);
        m_grid.SetColumnWidth(2, width < 5 ? 5 : width);
    }
    // Comes after the column width is set, since an open value editor sits in that column.
    m_grid.PlaceValueEditor();
}

void CAssignActionWindow::OnPaint() {
    // Constructed even if nothing is drawn: it validates the window, and without it Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_grid.GetSafeHwnd() != nullptr && ::GetFocus() == m_grid.GetSafeHwnd())
        m_grid.PaintFrame();
}

void CAssignActionWindow::OnDestroy() {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
    // The action and its document are fetched while the window is still attached to them; the base
    // class call may end both ties. The class's variables are refreshed only after it.
    CActionItem* pItem = m_pActionItem;
    auto* pOwner = GetOwnerActionDocument();
    CActionWindow::OnDestroy();
    // Assignments of scope Instance are the class's instance variables.
    if (pOwner != nullptr && pOwner->IsZcfDocument()) {
        if (auto* pClassFile = dynamic_cast<sh::CClassFileMethods*>(pOwner))
            pClassFile->RefreshInstanceVariables(pItem);
    }
}
