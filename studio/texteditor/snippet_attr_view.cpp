/*
 * Shows the attributes of the selected snippet as a two-column list with in-place editors, below a
 * title and description from which the tag can be inserted or dragged. The view owns the
 * CPropertyItem rows; the list boxes hold bare pointers to them, so a row leaves its list before
 * it is deleted. The combo and edit boxes write each change straight into the current row's value,
 * so there is no commit step. A moved divider is reported to the view, which sets it in the header
 * and row lists alike. The snippet tree is reached through CSnippetAttrOwner, looked up when first
 * needed.
 */
#include "studio/texteditor/snippet_attr_view.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/splitter_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/core/global_memory.h"
#include "platform/core/resources.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/drag.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "studio/dialogs/new_snippet_dialog.h"
#include "studio/texteditor/core/snippet_attr_rules.h"
#include "studio/workspace/resource_text.h"
#include "studio/workspace/workspace_view.h"
#include "studio/workspace/workspace_wnd.h"

namespace te = corvane::texteditor;

namespace {

constexpr COLORREF kNameCellGrey = RGB(192, 192, 192);
// How close to the divider a press grabs it, and how far from the list's sides it may go.
constexpr int kDividerGrab = 5;
constexpr int kDividerMargin = 10;
// The drop-down's list below a combo box that is created over a cell.
constexpr int kDropDownHeight = 100;

constexpr UINT IDS_ATTR_INSERT = 4106;
constexpr UINT IDS_ATTR_CLEAR = 4107;
constexpr UINT IDS_ATTR_DEFAULT = 4108;

// LBS_HASSTRINGS lets a row have an empty string and, apart from it, an item pointer; without it
// an owner-drawn list would keep the string argument as the item data. LBS_NOINTEGRALHEIGHT keeps
// the list at the exact height the layout gives it instead of cutting it to whole rows.
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY |
                             LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

// The positions here are only provisional: RecalcLayout places all four controls from the client
// size and the measured text.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", CSnippetAttrListView::IDC_DESCRIPTION, "", 0, 0, 160, 16, WS_CHILD | WS_VISIBLE, 0},
    {"STATIC", CSnippetAttrListView::IDC_TITLE, "", 0, 0, 60, 8, WS_CHILD | WS_VISIBLE, 0},
    {"LISTBOX", CSnippetAttrListView::IDC_HEADER, "", 0, 18, 160, 14, kListStyle | LBS_NOSEL,
     WS_EX_CLIENTEDGE},
    {"LISTBOX", CSnippetAttrListView::IDC_ROWS, "", 0, 34, 160, 40,
     kListStyle | WS_BORDER | WS_TABSTOP, 0},
};
const corvane::res::DialogTemplate kForm = {0, 0,     160, 76, WS_CHILD, 0, "", "MS Sans Serif",
                                            8, kItems};

// Called from the constructor's initialiser list, so the template is registered before the base
// class is given its id.
UINT AttrForm() {
    corvane::res::RegisterDialogOnce(CSnippetAttrListView::IDD, &kForm);
    return CSnippetAttrListView::IDD;
}

bool IsListKind(int kind) {
    return kind == te::kAttrRowList || kind == te::kAttrRowListOrText;
}

CString Cp(const std::string& text) {
    return CString(text.c_str(), static_cast<int>(text.size()));
}

// The snippet tree of the same tab, as the attribute view asks it.
class TreeAttrOwner : public CSnippetAttrOwner {
public:
    // Keeps a bare pointer, so the tree must live at least as long as this adapter.
    explicit TreeAttrOwner(CSnippetView* tree) : tree_(tree) {}
    BOOL CanInsert() override { return tree_->CanInsert(); }
    void InsertFirstSelected() override { tree_->InsertFirstSelected(); }
    void ShowSelectedAttributes() override {
        tree_->ShowAttributes(tree_->GetTree().GetSelectedItem());
    }
    BOOL BuildFirstSelectedInsertText(CString& text) override {
        // With nothing selected the caller's text is left untouched and the drag has nothing to
        // carry.
        const HTREEITEM hItem = tree_->GetTree().GetFirstSelectedItem();
        if (hItem == nullptr)
            return FALSE;
        tree_->BuildInsertText(hItem, text);
        return TRUE;
    }

private:
    CSnippetView* tree_;
};

// The tree's folders, as the New Snippet dialog asks them.
class TreeNameSource : public CSnippetNameSource {
public:
    explicit TreeNameSource(CSnippetView* tree) : tree_(tree) {}
    BOOL IsNameUnique(HTREEITEM hParent, const CString& name, HTREEITEM hExcept) override {
        return tree_->IsNameUnique(hParent, name, hExcept);
    }

private:
    CSnippetView* tree_;
};

}  // namespace

// ---- CPropertyItem ------------------------------------------------------------------------------

CPropertyItem::CPropertyItem(const CString& name, const CString& value, int kind,
                             const CString& values)
    : m_propName(name), m_curValue(value), m_nItemType(kind), m_cmbItems(values) {}

// ---- CAttribBoxList -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAttribBoxList, CListBox)

BEGIN_MESSAGE_MAP(CAttribBoxList, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, &CAttribBoxList::OnSelChange)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_CBN_SELCHANGE(CAttribBoxList::IDC_COMBO, &CAttribBoxList::OnComboSelChange)
ON_CBN_EDITCHANGE(CAttribBoxList::IDC_COMBO, &CAttribBoxList::OnComboEditChange)
ON_CBN_KILLFOCUS(CAttribBoxList::IDC_COMBO, &CAttribBoxList::OnComboKillFocus)
ON_EN_CHANGE(CAttribBoxList::IDC_EDIT, &CAttribBoxList::OnEditChange)
ON_EN_KILLFOCUS(CAttribBoxList::IDC_EDIT, &CAttribBoxList::OnEditKillFocus)
END_MESSAGE_MAP()

CAttribBoxList::CAttribBoxList() = default;

CAttribBoxList::~CAttribBoxList() {
    m_font.DeleteObject();
}

void CAttribBoxList::PreSubclassWindow() {
    CListBox::PreSubclassWindow();
    // Zero stands for a divider not placed yet; ValueCell and DrawItem replace it with half the
    // row's width, 80 for a row of 160. Row -1 stands for no current row.
    m_nDivider = 0;
    m_nCurrentRow = -1;
    m_bTracking = FALSE;
    m_hSizeCursor = ::LoadCursor(nullptr, IDC_SIZEWE);
    m_hArrowCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // The font is for the combo and edit boxes laid over the cells. It is made once, even if the
    // control is attached again.
    if (m_font.m_hObject == nullptr) {
        LOGFONT logFont;
        std::memset(&logFont, 0, sizeof logFont);
        if (::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont) != 0)
            m_font.CreateFontIndirect(&logFont);
    }
}

// The list keeps only the pointer; the caller goes on owning the item. On failure the index is
// negative and no item is attached.
int CAttribBoxList::AddRow(CPropertyItem* pItem) {
    const int index = AddString("");
    if (index >= 0)
        SetItemDataPtr(index, pItem);
    return index;
}

// The range test lets the handlers pass m_nCurrentRow as it is: with -1, or a row since removed,
// they get null and do nothing.
CPropertyItem* CAttribBoxList::GetRowItem(int index) const {
    if (m_hWnd == nullptr || index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<CPropertyItem*>(GetItemDataPtr(index));
}

void CAttribBoxList::SetDivider(int x) {
    m_nDivider = x;
    Invalidate();
}

// Setting the selection from code sends no LBN_SELCHANGE, so a caller that wants the editor must
// open it itself, as the Tab handling does.
void CAttribBoxList::SetCurrentRow(int index) {
    m_nCurrentRow = index;
    SetCurSel(index);
}

CRect CAttribBoxList::ValueCell(int index) {
    CRect cell;
    GetItemRect(index, &cell);
    // A list not drawn yet places its divider as its first drawing will.
    if (m_nDivider == 0)
        m_nDivider = cell.Width() / 2;
    cell.left = m_nDivider;
    return cell;
}

void CAttribBoxList::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    lpMeasureItemStruct->itemHeight = kRowHeight;
}

void CAttribBoxList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // An empty list box is drawn with item -1, for which there is no row data.
    if (lpDrawItemStruct->itemID == static_cast<UINT>(-1))
        return;
    const auto* item = reinterpret_cast<const CPropertyItem*>(lpDrawItemStruct->itemData);
    if (item == nullptr)
        return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect rect = lpDrawItemStruct->rcItem;
    if (m_nDivider == 0)
        m_nDivider = rect.Width() / 2;
    // The cells overlap by one pixel: with the divider at 80 the name cell ends at 79 and the
    // value cell starts at 78. The value cell also reaches one pixel below the row.
    CRect nameCell(rect.left, rect.top, m_nDivider - 1, rect.bottom);
    CRect valueCell(m_nDivider - 2, rect.top, rect.right, rect.bottom + 1);
    dc->FillSolidRect(&nameCell, kNameCellGrey);

    // A header row shows the two fixed captions set below, whatever name and value its item holds.
    const BOOL header = item->m_nItemType == te::kAttrRowHeader;
    CString name = item->m_propName;
    CString value = item->m_curValue;
    CFont font;
    UINT format = DT_SINGLELINE;
    if (header) {
        dc->FillSolidRect(&valueCell, kNameCellGrey);
        dc->DrawEdge(&nameCell, EDGE_RAISED, BF_RECT);
        CRect raised = valueCell;
        raised.bottom -= 1;
        dc->DrawEdge(&raised, EDGE_RAISED, BF_RECT);
        name = "Attributes";
        value = "Values";
        font.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        "MS Sans Serif");
        format |= DT_CENTER;
    } else {
        dc->DrawEdge(&nameCell, EDGE_SUNKEN, BF_RIGHT | BF_BOTTOM);
        font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, nullptr);
        // DT_NOPREFIX shows an ampersand in an attribute as typed instead of underlining the next
        // letter.
        format |= DT_VCENTER | DT_NOPREFIX | DT_EDITCONTROL;
    }
    dc->DrawEdge(&valueCell, EDGE_SUNKEN, BF_BOTTOM);
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    CRect nameText(nameCell.left + 3, nameCell.top + 3, nameCell.right - 3, nameCell.bottom + 3);
    // The highlight follows m_nCurrentRow, not the selected state passed in, so it stays while an
    // editor has the focus. Header and empty rows are left out.
    const BOOL current = static_cast<int>(lpDrawItemStruct->itemID) == m_nCurrentRow && !header &&
                         item->m_nItemType != te::kAttrRowEmpty;
    if (current) {
        CRect highlight(nameCell.left + 2, nameCell.top + 1, nameCell.right - 3,
                        nameCell.bottom - 1);
        dc->FillSolidRect(&highlight, ::GetSysColor(COLOR_HIGHLIGHT));
        dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        dc->SetBkColor(::GetSysColor(COLOR_WINDOW));
    }
    dc->DrawText(name, &nameText, format);
    dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    dc->SetBkColor(::GetSysColor(COLOR_WINDOW));
    CRect valueText = valueCell;
    valueText.OffsetRect(3, 3);
    dc->DrawText(value, &valueText, format);
    dc->SetBkMode(oldMode);
    // The old font goes back first, because GDI cannot properly delete a font that is still
    // selected into a device context.
    dc->SelectObject(oldFont);
    font.DeleteObject();
}

void CAttribBoxList::FillComboBox(const CPropertyItem& item) {
    m_combo.ResetContent();
    const std::string values(item.m_cmbItems.GetString(), item.m_cmbItems.GetLength());
    const std::vector<std::string> choices = te::AttrRowChoices(values);
    for (const std::string& choice : choices)
        m_combo.AddString(Cp(choice));
    const std::string value(item.m_curValue.GetString(), item.m_curValue.GetLength());
    const int selected = te::AttrChoiceToSelect(choices, value, item.m_nItemType);
    // A negative index means that no choice is to be selected; the value then goes in as plain
    // text, so an editable box can show one that is not in its list.
    if (selected >= 0)
        m_combo.SetCurSel(selected);
    else
        m_combo.SetWindowText(item.m_curValue);
}

// Works on m_nCurrentRow, which must be set before the call. The editors are created on first use
// and then moved from cell to cell; header and empty rows open none.
void CAttribBoxList::OpenEditor() {
    CPropertyItem* item = GetRowItem(m_nCurrentRow);
    if (item == nullptr)
        return;
    const CRect cell = ValueCell(m_nCurrentRow);
    if (IsListKind(item->m_nItemType)) {
        const DWORD kindStyle =
            item->m_nItemType == te::kAttrRowList ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
        // A box made for the other kind of list cannot change its style: make it anew.
        if (m_combo.m_hWnd != nullptr && (m_combo.GetStyle() & 0x3) != kindStyle)
            m_combo.DestroyWindow();
        if (m_combo.m_hWnd == nullptr) {
            CRect dropped = cell;
            // A combo box is created with the height of its dropped list included: a cell 20 high
            // gives a box 120 high, of which only the top part shows while closed.
            dropped.bottom += kDropDownHeight;
            m_combo.Create(
                WS_CHILD | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS | kindStyle,
                dropped, this, IDC_COMBO);
            if (m_font.m_hObject != nullptr)
                m_combo.SetFont(&m_font);
        } else {
            m_combo.MoveWindow(&cell);
        }
        FillComboBox(*item);
        m_combo.ShowWindow(SW_SHOW);
        // Taking the focus also closes the other editor, if one was open: it loses the focus and
        // hides itself in its own handler. The focus is therefore set after the new box is filled
        // and shown.
        m_combo.SetFocus();
    } else if (item->m_nItemType == te::kAttrRowText) {
        CRect box = cell;
        box.bottom -= 3;
        if (m_edit.m_hWnd == nullptr) {
            m_edit.Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, box, this, IDC_EDIT);
            if (m_font.m_hObject != nullptr)
                m_edit.SetFont(&m_font);
        } else {
            m_edit.MoveWindow(&box);
        }
        // This raises EN_CHANGE, and OnEditChange writes the same text back into the current row.
        // Were m_nCurrentRow still the previous row, that row would take this one's value.
        m_edit.SetWindowText(item->m_curValue);
        m_edit.ShowWindow(SW_SHOW);
        m_edit.SetFocus();
    }
    Invalidate();
}

void CAttribBoxList::OnSelChange() {
    m_nCurrentRow = GetCurSel();
    OpenEditor();
}

// Message pre-translation passes from a child up through its parents, so Tab is also seen here
// while the combo or edit box has the focus. It moves one row down, or up with Shift; at the ends
// it is swallowed without a move. In a list of three, Tab on row 2 would give 3, which fails the
// test, so row 2 stays.
BOOL CAttribBoxList::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        const int next = ::GetKeyState(VK_SHIFT) < 0 ? m_nCurrentRow - 1 : m_nCurrentRow + 1;
        if (next >= 0 && next < GetCount()) {
            SetCurrentRow(next);
            OpenEditor();
        }
        return TRUE;
    }
    return CListBox::PreTranslateMessage(pMsg);
}

void CAttribBoxList::OnSize(UINT nType, int cx, int cy) {
    CListBox::OnSize(nType, cx, cy);
    // m_nWidth still holds the width before this resize, which the scaling needs, so it is updated
    // only afterwards.
    m_nDivider = te::ScaleAttrDivider(m_nDivider, cx, m_nWidth);
    m_nWidth = cx;
    const int selected = GetCurSel();
    if (selected != LB_ERR) {
        m_nCurrentRow = selected;
        if (const CPropertyItem* item = GetRowItem(selected)) {
            const CRect cell = ValueCell(selected);
            if (IsListKind(item->m_nItemType) && m_combo.m_hWnd != nullptr)
                m_combo.MoveWindow(&cell);
            else if (item->m_nItemType == te::kAttrRowText && m_edit.m_hWnd != nullptr)
                m_edit.MoveWindow(&cell);
        }
    }
    Invalidate();
}

// R2_NOT inverts the pixels under the line, so drawing it a second time at the same x removes it.
// Every line drawn during a drag must be matched by one more call with that x.
void CAttribBoxList::InvertDividerLine(int x) {
    CClientDC dc(this);
    const int oldMode = dc.SetROP2(R2_NOT);
    dc.MoveTo(x, m_nTrackTop);
    dc.LineTo(x, m_nTrackBottom);
    dc.SetROP2(oldMode);
}

void CAttribBoxList::OnLButtonDown(UINT nFlags, CPoint point) {
    // With the divider at 80, a press from 75 to 85 grabs it and one at 86 goes to the list as
    // usual. A grab skips the base class, so it selects no row.
    if (std::abs(point.x - m_nDivider) > kDividerGrab) {
        m_bTracking = FALSE;
        CListBox::OnLButtonDown(nFlags, point);
        return;
    }
    ::SetCursor(m_hSizeCursor);
    // An editor laid over a cell would stay at the old divider, so both are hidden when a drag
    // begins.
    if (m_combo.m_hWnd != nullptr)
        m_combo.ShowWindow(SW_HIDE);
    if (m_edit.m_hWnd != nullptr)
        m_edit.ShowWindow(SW_HIDE);
    CRect client;
    GetClientRect(&client);
    m_nTrackTop = client.top;
    m_nTrackBottom = client.bottom;
    m_bTracking = TRUE;
    // With the mouse captured, the moves and the release arrive even when the pointer leaves the
    // list.
    SetCapture();
    m_nLastX = point.x;
    InvertDividerLine(m_nLastX);
}

void CAttribBoxList::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        CListBox::OnMouseMove(nFlags, point);
        return;
    }
    // The divider stays inside the list, a margin away from its sides.
    CRect client;
    GetClientRect(&client);
    // In a list 160 wide, x is held between 10 and 150.
    const int x = std::max(client.left + kDividerMargin,
                           std::min(static_cast<int>(point.x), client.right - kDividerMargin));
    // The first call removes the line at its old place, the second draws it at the new one.
    InvertDividerLine(m_nLastX);
    m_nLastX = x;
    InvertDividerLine(m_nLastX);
}

void CAttribBoxList::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        BOOL outside = TRUE;
        const UINT row = ItemFromPoint(point, outside);
        // Only a point on a row changes the current row; a release below the last one leaves it as
        // it was.
        if (!outside)
            m_nCurrentRow = static_cast<int>(row);
        CListBox::OnLButtonUp(nFlags, point);
        return;
    }
    // One more move takes the line to the release point within the same margins. It must run while
    // m_bTracking is still set, otherwise OnMouseMove would just pass it to the base class.
    OnMouseMove(nFlags, point);
    m_bTracking = FALSE;
    ::ReleaseCapture();
    // Removes the last inverted line before the list is redrawn with its new divider.
    InvertDividerLine(m_nLastX);
    ::SetCursor(m_hArrowCursor);
    m_nDivider = m_nLastX;
    Invalidate();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ATTRIBLIST_DIVIDERMOVED, static_cast<WPARAM>(m_nDivider), 0);
}

void CAttribBoxList::OnComboSelChange() {
    CPropertyItem* item = GetRowItem(m_nCurrentRow);
    if (item == nullptr)
        return;
    // The choice is read from the list because the box's own text still holds the old value when
    // this notification arrives.
    const int selected = m_combo.GetCurSel();
    if (selected == CB_ERR)
        m_combo.GetWindowText(item->m_curValue);
    else
        m_combo.GetLBText(selected, item->m_curValue);
}

void CAttribBoxList::OnComboEditChange() {
    if (CPropertyItem* item = GetRowItem(m_nCurrentRow))
        m_combo.GetWindowText(item->m_curValue);
}

// Nothing is saved here: the change handlers have already put each value into its row. The redraw
// brings the value out in the cell the box was covering.
void CAttribBoxList::OnComboKillFocus() {
    m_combo.ShowWindow(SW_HIDE);
    Invalidate();
}

void CAttribBoxList::OnEditChange() {
    if (CPropertyItem* item = GetRowItem(m_nCurrentRow))
        m_edit.GetWindowText(item->m_curValue);
}

void CAttribBoxList::OnEditKillFocus() {
    m_edit.ShowWindow(SW_HIDE);
    Invalidate();
}

// ---- CAttrLabel ---------------------------------------------------------------------------------

// The label's colour message, which its parent reflects back: the studio label's font and text
// colour on white.
BEGIN_MESSAGE_MAP(CAttrLabel, CNewStatic) {
    WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0, 0, 0, nullptr,
        CORVANE_THUNK(_c.result = reinterpret_cast<LRESULT>(
                          _self->WhiteCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(_c.wParam))));
                      return TRUE;)
}
, END_MESSAGE_MAP()

      CAttrLabel::CAttrLabel() {
    m_white.CreateSolidBrush(RGB(255, 255, 255));
}

CAttrLabel::~CAttrLabel() {
    m_white.DeleteObject();
}

// The base class is called for the font and text colour it sets on the device context, and its
// brush is ignored. The returned brush stays the label's, to be deleted in the destructor and not
// by whoever paints with it.
HBRUSH CAttrLabel::WhiteCtlColor(CDC* pDC) {
    CtlColor(pDC, CTLCOLOR_STATIC);
    if (pDC != nullptr)
        pDC->SetBkColor(RGB(255, 255, 255));
    return static_cast<HBRUSH>(m_white.GetSafeHandle());
}

// ---- CSnippetAttrListView -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSnippetAttrListView, CFormView)

BEGIN_MESSAGE_MAP(CSnippetAttrListView, CFormView)
ON_WM_SIZE()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_CONTEXTMENU()
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_ATTRIBLIST_DIVIDERMOVED, &CSnippetAttrListView::OnDividerMoved)
ON_COMMAND(ID_ATTR_INSERT, &CSnippetAttrListView::OnInsert)
ON_COMMAND(ID_ATTR_CLEAR, &CSnippetAttrListView::OnClear)
ON_COMMAND(ID_ATTR_DEFAULT, &CSnippetAttrListView::OnDefault)
ON_UPDATE_COMMAND_UI(ID_ATTR_INSERT, &CSnippetAttrListView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_ATTR_CLEAR, &CSnippetAttrListView::OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_ATTR_DEFAULT, &CSnippetAttrListView::OnUpdateCommand)
END_MESSAGE_MAP()

CSnippetAttrListView::CSnippetAttrListView() : CFormView(AttrForm()) {
    m_whiteBrush.CreateSolidBrush(RGB(255, 255, 255));
}

CSnippetAttrListView::~CSnippetAttrListView() {
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CPropertyItem*>(m_items.GetNext(pos));
    m_items.RemoveAll();
    // The header's item is not in m_items, so the loop above does not reach it.
    delete m_pHeaderItem;
    m_whiteBrush.DeleteObject();
}

void CSnippetAttrListView::DoDataExchange(CDataExchange* pDX) {
    CFormView::DoDataExchange(pDX);
    // Data exchange can run more than once, and the controls may be attached only the first time;
    // the row list's handle tells whether that has been done.
    if (m_rows.m_hWnd != nullptr)
        return;
    DDX_Control(pDX, IDC_HEADER, m_header);
    DDX_Control(pDX, IDC_ROWS, m_rows);
    DDX_Control(pDX, IDC_TITLE, m_title);
    DDX_Control(pDX, IDC_DESCRIPTION, m_description);
}

BOOL CSnippetAttrListView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, CWnd* pParentWnd, UINT nID,
                                  CCreateContext* pContext) {
    if (!CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    // Run here so that the view is filled as soon as it exists, without waiting for a frame to
    // send the initial update. If one is sent later, the header's row count stops the second run.
    OnInitialUpdate();
    return TRUE;
}

// The tree is expected in the first pane of the splitter that is this view's parent. A failed
// search is not remembered, so a call made before the tree exists returns null and a later one
// tries again. Once found, the adapter is kept for the life of the view, so the tree pane must not
// be replaced under it.
CSnippetAttrOwner* CSnippetAttrListView::GetSnippetView() {
    if (m_pSnippetView != nullptr)
        return m_pSnippetView;
    auto* splitter = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent());
    if (splitter == nullptr || !::IsWindow(splitter->GetSafeHwnd()))
        return nullptr;
    auto* tree = DYNAMIC_DOWNCAST(CSnippetView, splitter->GetPane(0, 0));
    if (tree == nullptr)
        return nullptr;
    m_pTreeOwner = std::make_unique<TreeAttrOwner>(tree);
    m_pSnippetView = m_pTreeOwner.get();
    return m_pSnippetView;
}

void CSnippetAttrListView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (m_header.GetCount() != 0)
        return;
    m_pHeaderItem = new CPropertyItem("ToolTip Text", "", te::kAttrRowHeader, "");
    m_header.AddRow(m_pHeaderItem);
    m_title.SetBold(TRUE).SetItalic(TRUE);
    m_description.SetItalic(TRUE);
    m_title.SetText("");
    m_description.SetText("");
    // The labels take no mouse input, as static texts without notifications: a click on the
    // description reaches the view, which inserts or drags the tag.
    for (CWnd* label : {static_cast<CWnd*>(&m_title), static_cast<CWnd*>(&m_description)}) {
        if (QWidget* widget = label->GetWidget())
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    {
        CClientDC dc(&m_description);
        CFont* old = dc.SelectObject(&m_description.GetFont());
        // Measured in the description's own font, because RecalcLayout needs it to work out how
        // many blanks make room for the title.
        m_nBlankWidth = dc.GetTextExtent(" ", 1).cx;
        dc.SelectObject(old);
    }
    for (int i = 0; i < 3; ++i)
        AddEmptyRow();
    RecalcLayout();
}

void CSnippetAttrListView::ClearRows() {
    // The rows leave the list before their items are deleted, since drawing reads the item
    // pointers. Index 0 is deleted each time because the remaining rows move up.
    while (m_rows.GetCount() > 0)
        m_rows.DeleteString(0);
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr;)
        delete static_cast<CPropertyItem*>(m_items.GetNext(pos));
    m_items.RemoveAll();
    // With no current row, a late change notification from an editor finds no item to write to.
    m_rows.ResetCurrentRow();
    // An editor left open would show, and take, the value of a row that is gone.
    if (m_rows.GetComboBox().m_hWnd != nullptr)
        m_rows.GetComboBox().ShowWindow(SW_HIDE);
    if (m_rows.GetEditBox().m_hWnd != nullptr)
        m_rows.GetEditBox().ShowWindow(SW_HIDE);
}

void CSnippetAttrListView::SetTitle(const CString& name) {
    const std::string title =
        te::AttrTitleText(std::string_view(name.GetString(), name.GetLength()));
    m_title.SetText(Cp(title));
    // Without a title there is no tag, and this one flag then turns off double click, drag and all
    // three commands. RecalcLayout has to run after a new title or description, as it works out
    // the sizes from both.
    m_bNoTag = title.empty();
}

void CSnippetAttrListView::SetDescription(const CString& text) {
    m_description.SetText(text);
}

// The row's kind, and with it the editor it gets, follows from the list of values. The item
// belongs to m_items from here on; the list box only points to it.
void CSnippetAttrListView::AddAttributeRow(const CString& name, const CString& value,
                                           const CString& values) {
    std::string choices(values.GetString(), values.GetLength());
    const int kind = te::AttrRowKindOf(choices);
    auto* item = new CPropertyItem(name, value, kind, Cp(choices));
    m_items.AddTail(item);
    m_rows.AddRow(item);
}

void CSnippetAttrListView::AddEmptyRow() {
    auto* item = new CPropertyItem("", "", te::kAttrRowEmpty, "");
    m_items.AddTail(item);
    m_rows.AddRow(item);
}

int CSnippetAttrListView::GetRowCount() const {
    return m_rows.m_hWnd != nullptr ? m_rows.GetCount() : 0;
}

// An index outside the list gives FALSE and empties both strings. The value includes what is being
// typed, since the editors write into the row at each change.
BOOL CSnippetAttrListView::GetRow(int index, CString& name, CString& value) const {
    const CPropertyItem* item = m_rows.GetRowItem(index);
    name = item != nullptr ? item->m_propName : CString();
    value = item != nullptr ? item->m_curValue : CString();
    return item != nullptr;
}

void CSnippetAttrListView::RecalcLayout() {
    if (m_rows.m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();

    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_title.GetFont());
    const int titleWidth = dc.GetTextExtent(m_title.GetText()).cx;
    dc.SelectObject(&m_description.GetFont());
    CString description = m_description.GetText();
    // Takes off the blanks put in front by the previous run; without this the indent would grow at
    // every resize.
    description.Trim();
    // The title lies on top of the description's first line, so the description begins with blanks
    // that push its words clear of it.
    description =
        CString(' ', te::DescriptionIndent(titleWidth, width, m_nBlankWidth)) + description;
    m_description.SetText(description);
    int descriptionHeight = 20;
    if (width >= 1) {
        const std::string_view text(description.GetString(), description.GetLength());
        // Lines are broken 6 pixels short of the width, at 194 in a view 200 wide, measured in the
        // description font still selected here.
        const auto lines = te::BreakDescription(text, width - 6, [&dc](std::string_view piece) {
            return static_cast<int>(
                dc.GetTextExtent(piece.data(), static_cast<int>(piece.size())).cx);
        });
        // Three lines of text 13 high give 39. An empty result, with no lines to count, falls back
        // to 30.
        descriptionHeight = static_cast<int>(lines.size()) * dc.GetTextExtent(description).cy;
        if (descriptionHeight == 0)
            descriptionHeight = 30;
    }
    dc.SelectObject(old);

    ::SetWindowPos(m_title.m_hWnd, HWND_TOP, 0, 0, titleWidth, 13, SWP_NOACTIVATE);
    m_description.SetWindowPos(&m_title, 0, 0, width, descriptionHeight, SWP_NOACTIVATE);
    // With a description 40 high in a view 200 high, the header spans 45 to 68 and the rows 67 to
    // 199: they share one pixel, and one is left free at the bottom.
    m_rows.MoveWindow(0, descriptionHeight + 27, width, height - descriptionHeight - 28);
    m_header.MoveWindow(0, descriptionHeight + 5, width, 23);
    // Read after the row list has been moved, because its own resize may have scaled the divider;
    // the header then lines up with it.
    m_header.SetDivider(m_rows.GetDivider());
    m_title.Invalidate();
}

void CSnippetAttrListView::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    RecalcLayout();
}

LRESULT CSnippetAttrListView::OnDividerMoved(WPARAM wParam, LPARAM) {
    const int x = static_cast<int>(wParam);
    m_header.SetDivider(x);
    m_rows.SetDivider(x);
    return 0;
}

BOOL CSnippetAttrListView::CanInsert() {
    CSnippetAttrOwner* owner = GetSnippetView();
    return owner != nullptr && owner->CanInsert();
}

BOOL CSnippetAttrListView::OnDescription(CPoint point) {
    if (m_description.m_hWnd == nullptr)
        return FALSE;
    CRect rect;
    // The mouse points come in client coordinates, so the label's screen rectangle is converted
    // before the test.
    m_description.GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect.PtInRect(point);
}

void CSnippetAttrListView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (OnDescription(point) && !m_bNoTag && CanInsert()) {
        OnInsert();
        return;
    }
    CFormView::OnLButtonDblClk(nFlags, point);
}

void CSnippetAttrListView::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!OnDescription(point) || m_bNoTag || !CanInsert()) {
        CFormView::OnLButtonDown(nFlags, point);
        return;
    }
    // The drag starts once the pointer leaves the drag rectangle, so that a double click on
    // the description still inserts.
    m_bDragging = TRUE;
    m_dragStart = point;
    SetCapture();
}

void CSnippetAttrListView::OnMouseMove(UINT nFlags, CPoint point) {
    // A press that has not yet gone beyond the drag distance is treated as an ordinary move, and
    // the drag stays pending.
    if (!m_bDragging || !corvane::win::BeyondDragDistance(m_dragStart, point)) {
        CFormView::OnMouseMove(nFlags, point);
        return;
    }
    CString text;
    CSnippetAttrOwner* owner = GetSnippetView();
    if (owner != nullptr && owner->BuildFirstSelectedInsertText(text)) {
        COleDataSource source;
        // Data handed over as a global handle must be movable memory. The extra byte holds the
        // closing zero that CF_TEXT needs: three characters take four bytes.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.GetLength()) + 1);
        if (block != nullptr) {
            auto* bytes = static_cast<char*>(::GlobalLock(block));
            std::memcpy(bytes, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
            ::GlobalUnlock(block);
            // The data source takes over the block and frees it, so it is not freed here.
            source.CacheGlobalData(CF_TEXT, block);
            source.DoDragDrop(DROPEFFECT_COPY);
        }
    }
    // Each press gives at most one drag: the flag and the capture go even when there was no text
    // to carry.
    m_bDragging = FALSE;
    ::ReleaseCapture();
}

void CSnippetAttrListView::OnLButtonUp(UINT nFlags, CPoint point) {
    // The button came up before the pointer moved far enough, so the pending drag is dropped and
    // nothing is inserted.
    if (m_bDragging) {
        m_bDragging = FALSE;
        ::ReleaseCapture();
        return;
    }
    CFormView::OnLButtonUp(nFlags, point);
}

// Climbs the parent windows to the nearest workspace tab; null when the view sits in no such tab.
CWorkspaceWnd* CSnippetAttrListView::OwningWorkspace() {
    for (CWnd* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (auto* tab = DYNAMIC_DOWNCAST(CWorkspaceView, parent))
            return tab->GetWorkspace();
    }
    return nullptr;
}

void CSnippetAttrListView::BuildContextMenu(CMenu& menu) {
    const auto state = [this](UINT command) {
        return MF_STRING | (IsCommandEnabled(command) ? MF_ENABLED : MF_GRAYED);
    };
    menu.AppendMenu(state(ID_ATTR_CLEAR), ID_ATTR_CLEAR, ResourceText(IDS_ATTR_CLEAR, "&Clear"));
    menu.AppendMenu(state(ID_ATTR_DEFAULT), ID_ATTR_DEFAULT,
                    ResourceText(IDS_ATTR_DEFAULT, "&Default"));
    menu.AppendMenu(state(ID_ATTR_INSERT), ID_ATTR_INSERT,
                    ResourceText(IDS_ATTR_INSERT, "&Insert"));
    CWorkspaceWnd* workspace = OwningWorkspace();
    // The docking entries are added only in a workspace window whose style asks for a context
    // menu; elsewhere the menu ends with Insert.
    if (workspace == nullptr ||
        (workspace->GetExBarStyle() & SECControlBar::kExStyleContextMenu) == 0)
        return;
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(
        MF_STRING | ((workspace->m_dwDockStyle & CBRS_ALIGN_ANY) != 0 ? MF_CHECKED : MF_UNCHECKED),
        SECControlBar::kCommandAllowDocking,
        "&" + ResourceText(SECControlBar::kCommandAllowDocking, "Allow Docking"));
    menu.AppendMenu(MF_STRING, SECControlBar::kCommandHide,
                    "&" + ResourceText(SECControlBar::kCommandHide, "Hide"));
}

void CSnippetAttrListView::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    BuildContextMenu(menu);
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app != nullptr ? app->GetMainWnd() : nullptr;
    // TPM_RETURNCMD gives the choice back as the result instead of sending it as a command, and 0
    // means that nothing was chosen.
    const UINT command = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, mainWnd));
    menu.DestroyMenu();
    if (command == 0)
        return;
    // The view's own commands come straight here and the docking entries go to the workspace
    // window, whichever window has the focus when the main window routes commands.
    if (command == ID_ATTR_CLEAR || command == ID_ATTR_DEFAULT || command == ID_ATTR_INSERT) {
        if (IsCommandEnabled(command))
            OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        return;
    }
    if (CWorkspaceWnd* workspace = OwningWorkspace())
        workspace->SendMessage(WM_COMMAND, command, 0);
}

HBRUSH CSnippetAttrListView::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_STATIC && pDC != nullptr)
        pDC->SetBkColor(RGB(255, 255, 255));
    return static_cast<HBRUSH>(m_whiteBrush.GetSafeHandle());
}

void CSnippetAttrListView::OnInsert() {
    if (CSnippetAttrOwner* owner = GetSnippetView())
        owner->InsertFirstSelected();
}

void CSnippetAttrListView::OnClear() {
    // The defaults are asked for first and the text rows emptied after, since in the other order
    // the owner could put the values back. Rows with a list of choices are not emptied.
    OnDefault();
    for (int i = 0; i < m_rows.GetCount(); ++i) {
        CPropertyItem* item = m_rows.GetRowItem(i);
        if (item != nullptr && item->m_nItemType == te::kAttrRowText)
            item->m_curValue.Empty();
    }
    m_rows.Invalidate();
}

void CSnippetAttrListView::OnDefault() {
    // Moving the focus to the list makes an open editor lose it and hide before the owner is asked
    // to show the attributes again.
    m_rows.SetFocus();
    if (CSnippetAttrOwner* owner = GetSnippetView())
        owner->ShowSelectedAttributes();
}

// Shared by the menu, the command that follows it and the update handler, so all three agree.
// Clear and Default need only a tag; Insert also needs the tree's consent.
BOOL CSnippetAttrListView::IsCommandEnabled(UINT command) {
    if (m_bNoTag)
        return FALSE;
    return command != ID_ATTR_INSERT || CanInsert();
}

void CSnippetAttrListView::OnUpdateCommand(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID));
}

namespace corvane::texteditor {

void RegisterSnippetAttrView() {
    // The prompt runs while the name source on the stack is alive, as DoModal returns only when
    // the dialog is closed. On cancel, or without a view, it returns FALSE and leaves the name as
    // it was.
    SetNewSnippetNamePrompt([](CSnippetView* pView, HTREEITEM hFolder, CString& name) -> BOOL {
        if (pView == nullptr)
            return FALSE;
        TreeNameSource folders(pView);
        CNewSnippetDialog dialog(&folders, hFolder, pView);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        name = dialog.GetName();
        return TRUE;
    });
}

}  // namespace corvane::texteditor
