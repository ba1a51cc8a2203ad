/*
 * Runs a list box whose rows can be dragged, either to new places in the same list or onto other
 * windows. A press records the anchor row, mouse moves tell the window under the cursor about the
 * drag, and the release posts data to another window or reorders this one. The same class is also
 * a drop target, showing an insertion mark while drag messages arrive. Rows and the optional
 * record list m_pItemList match by position, so code that reorders or deletes rows here handles
 * both. Outlines and marks are drawn by exclusive-or, which makes every draw need exactly one
 * matching erase.
 */
#include "studio/controls/lists/drag_list_box.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/list_ctrl.h"
#include "platform/afx/menu.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/controls/grids/drag_list_ctrl.h"
#include "studio/controls/grids/grid_list_ctrl.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_menus.h"
#include "studio/workspace/core/ds_pref.h"

namespace cc = corvane::controls;

namespace {

void RegisterListResources() {
    static const corvane::res::StringEntry strings[] = {
        {cc::IDS_GRID_DELETE_QUESTION, "Do you want to delete all of the selected rows?"},
        {cc::IDS_GRID_MENU_CUSTOM_COLUMN, "Insert Custom Column..."},
        {cc::IDS_GRID_MENU_META_TAG, "Insert Meta Tag..."},
    };
    corvane::res::RegisterStrings(strings);
}
// Being a namespace-scope object, it hands the function over from its constructor, so the list
// code has no registration call to make.
const corvane::res::Registrar registrar(&RegisterListResources);

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Where the focus frame around the list goes, in its parent's client coordinates.
CRect FocusFrameIn(CWnd& list, CWnd& parent) {
    // Screen coordinates are turned into the parent's client coordinates first, because the
    // clamping compares both rectangles directly.
    CRect window, client;
    list.GetWindowRect(&window);
    parent.ScreenToClient(&window);
    parent.GetClientRect(&client);
    return cc::ListFocusFrameRect(window, client);
}

bool ControlHeld() {
    // The high bit of the key state means the key is down, which makes the SHORT negative. The low
    // bit is a toggle state and has no effect on this test.
    return ::GetKeyState(VK_CONTROL) < 0;
}

// Above this many removed entries the list is rebuilt instead of losing them one by one, so
// that a long selection costs one pass.
constexpr size_t kRebuildThreshold = 32;

}  // namespace

namespace corvane::controls {

// Gives a two-pixel line at the drop gap. For gap 3 of 5 with a row top of 48 the line covers 48
// to 50. For gap 5 of 5 there is no row below, so the line straddles the bottom edge of the given
// rectangle: 79 to 81 for a bottom of 80. A negative index yields an empty rectangle, which
// DrawInsertionMark takes as nothing to draw.
CRect InsertionMarkRect(const ListDropSpot& spot, int count) {
    if (spot.index < 0)
        return CRect(0, 0, 0, 0);
    const CRect& r = spot.rect;
    if (spot.index >= count)
        return CRect(r.left, r.bottom - 1, r.right, r.bottom + 1);
    return CRect(r.left, r.top, r.right, r.top + 2);
}

// Returns old indexes in their new order. The destination is a gap in the old numbering, so no
// correction for removed rows is needed. With six rows, {1, 3} selected and destination 4, the
// parts are 0, 2, then 1, 3, then 4, 5, and firstMoved becomes 2. A destination out of range means
// the end.
std::vector<int> MoveOrder(int count, const std::vector<int>& selected, int destination,
                           int* firstMoved) {
    if (destination < 0 || destination > count)
        destination = count;
    std::vector<char> moving(static_cast<size_t>(std::max(count, 0)), 0);
    std::vector<int> moved;
    for (int index : selected) {
        // Out-of-range and repeated indexes are dropped here, so each old index appears exactly
        // once in the result. The moved rows keep the order in which they were passed.
        if (index >= 0 && index < count && !moving[static_cast<size_t>(index)]) {
            moving[static_cast<size_t>(index)] = 1;
            moved.push_back(index);
        }
    }
    std::vector<int> order;
    order.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < destination; ++i)
        if (!moving[static_cast<size_t>(i)])
            order.push_back(i);
    // At this point order holds just the unmoved rows before the gap, so its size is the new index
    // of the first moved row.
    if (firstMoved != nullptr)
        *firstMoved = static_cast<int>(order.size());
    order.insert(order.end(), moved.begin(), moved.end());
    for (int i = destination; i < count; ++i)
        if (!moving[static_cast<size_t>(i)])
            order.push_back(i);
    return order;
}

// Gives at most three stacked frames however many rows are dragged, each shifted three pixels
// right and up from the one before. Five dragged rows give shifts of (0, 0), (3, -3) and (6, -6),
// and zero rows give no frame.
std::vector<CRect> DragOutlines(const CRect& rect, int dragged) {
    std::vector<CRect> outlines;
    for (int i = 0; i < std::min(dragged, 3); ++i) {
        CRect r = rect;
        r.OffsetRect(3 * i, -3 * i);
        outlines.push_back(r);
    }
    return outlines;
}

// The frame sits two pixels outside the list but stays at least one pixel inside the parent, where
// it can still be drawn. A list starting at x = 2 in a parent starting at 0 would get a left edge
// of 0, which becomes 1.
CRect ListFocusFrameRect(const CRect& window, const CRect& parentClient) {
    CRect r = window;
    r.InflateRect(2, 2);
    if (r.left <= parentClient.left)
        r.left = parentClient.left + 1;
    if (r.right >= parentClient.right)
        r.right = parentClient.right - 1;
    if (r.top <= parentClient.top)
        r.top = parentClient.top + 1;
    if (r.bottom >= parentClient.bottom)
        r.bottom = parentClient.bottom - 1;
    return r;
}

int ListTextHeight(CWnd* list) {
    if (list == nullptr || list->GetSafeHwnd() == nullptr)
        return 0;
    CClientDC dc(list);
    CFont* font = list->GetFont();
    // Text is measured with the list's own font, since a fresh DC carries the system default. When
    // the list has no font set, that default is what gets measured.
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC tm{};
    const int height = dc.GetTextMetrics(&tm) ? tm.tmHeight : 0;
    // The DC's earlier font goes back in before the DC is released, so the list's font isn't left
    // selected.
    if (old != nullptr)
        dc.SelectObject(old);
    return height;
}

// Puts x in the low word and y in the high word, so (300, 200) becomes 200 * 65536 + 300 =
// 13107500. Going through WORD first stops the sign bits of a negative x from spilling into the y
// half.
LPARAM PackDragPoint(CPoint screen) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(screen.x)) |
                               (static_cast<DWORD>(static_cast<WORD>(screen.y)) << 16));
}

CPoint UnpackDragPoint(LPARAM lParam) {
    return CPoint(static_cast<WORD>(lParam & 0xFFFF), static_cast<WORD>((lParam >> 16) & 0xFFFF));
}

}  // namespace corvane::controls

IMPLEMENT_DYNCREATE(CDragandDropListBox, CListBox)

BEGIN_MESSAGE_MAP(CDragandDropListBox, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CONTEXTMENU()
ON_CONTROL_REFLECT_EX(LBN_SETFOCUS, &CDragandDropListBox::OnSetFocusReflect)
ON_CONTROL_REFLECT_EX(LBN_KILLFOCUS, &CDragandDropListBox::OnKillFocusReflect)
ON_COMMAND(ID_EDIT_CLEAR, &CDragandDropListBox::OnEditDelete)
ON_COMMAND(ID_INSERT_META_TAG, &CDragandDropListBox::OnInsertMetaTag)
ON_COMMAND(ID_INSERT_CUSTOM_COLUMN, &CDragandDropListBox::OnInsertCustomColumn)
ON_MESSAGE(WM_DRAGDROP_ENTER, &CDragandDropListBox::OnDragEnterMessage)
ON_MESSAGE(WM_DRAGDROP_LEAVE, &CDragandDropListBox::OnDragLeaveMessage)
ON_MESSAGE(WM_DRAGDROP_OVER, &CDragandDropListBox::OnDragOverMessage)
ON_MESSAGE(WM_GRIDLIST_DELETE, &CDragandDropListBox::OnGridListDelete)
END_MESSAGE_MAP()

CDragandDropListBox::CDragandDropListBox() = default;

CDragandDropListBox::~CDragandDropListBox() = default;

// ---- Entries ------------------------------------------------------------------------------

CObject* CDragandDropListBox::GetItemRecord(int index) const {
    // Finds the record by row position, which holds as long as rows and records are in step.
    // FindIndex walks the list from its head, so calling this for each row in turn costs quadratic
    // time.
    if (m_pItemList == nullptr || index < 0)
        return nullptr;
    POSITION at = m_pItemList->FindIndex(index);
    return at != nullptr ? m_pItemList->GetAt(at) : nullptr;
}

int CDragandDropListBox::AddItem(LPCSTR text, DWORD_PTR data) {
    const int index = AddString(text);
    // AddString reports failure with a negative value, which is passed on to the caller without
    // touching any item data. In a sorted list box the returned index is the sorted place, not
    // necessarily the end.
    if (index >= 0)
        SetItemData(index, data);
    return index;
}

int CDragandDropListBox::InsertItem(int index, LPCSTR text, DWORD_PTR data) {
    // An index outside the existing rows, including one equal to the count, turns into an append.
    // InsertString ignores sorting, while the AddString used by AddItem obeys it.
    if (index < 0 || index >= GetCount())
        return AddItem(text, data);
    const int at = InsertString(index, text);
    if (at >= 0)
        SetItemData(at, data);
    return at;
}

// Takes out the first row with this data; a later row with the same value stays. The row alone
// goes, and m_pItemList is not changed.
BOOL CDragandDropListBox::RemoveItemByData(DWORD_PTR data) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (GetItemData(i) == data) {
            DeleteString(static_cast<UINT>(i));
            return TRUE;
        }
    }
    return FALSE;
}

int CDragandDropListBox::ItemFromPoint(CPoint point) const {
    const int count = GetCount();
    CRect client;
    GetClientRect(&client);
    for (int i = std::max(GetTopIndex(), 0); i < count; ++i) {
        CRect r;
        if (GetItemRect(i, &r) == LB_ERR)
            return -1;
        if (r.PtInRect(point))
            return i;
        // Rows run downwards, so once one starts at or below the client area the rest are out of
        // view too.
        if (r.top >= client.bottom)
            break;
    }
    return -1;
}

cc::ListDropSpot CDragandDropListBox::DropSpotAt(CPoint client) const {
    CRect area;
    GetClientRect(&area);
    // The callback lets the search ask for row rectangles without knowing about list boxes, and
    // false tells it that a row has none. This method takes client coordinates, whereas
    // GetDropIndex takes screen coordinates and converts them.
    return cc::FindListDropSpot(client, GetTopIndex(), GetCount(), area, true,
                                [this](int i, CRect& r) { return GetItemRect(i, &r) != LB_ERR; });
}

int CDragandDropListBox::GetDropIndex(CPoint screenPoint) const {
    CPoint client = screenPoint;
    ScreenToClient(&client);
    CRect area;
    GetClientRect(&area);
    return cc::FindListDropSpot(client, GetTopIndex(), GetCount(), area, false,
                                [this](int i, CRect& r) { return GetItemRect(i, &r) != LB_ERR; })
        .index;
}

std::vector<int> CDragandDropListBox::SelectedIndexes() const {
    std::vector<int> indexes;
    const int count = GetSelCount();
    // LB_ERR from GetSelCount means a single-selection list box, the test used throughout this
    // class to tell the two modes apart.
    if (count == LB_ERR) {
        const int current = GetCurSel();
        if (current >= 0)
            indexes.push_back(current);
        return indexes;
    }
    if (count <= 0)
        return indexes;
    indexes.resize(static_cast<size_t>(count));
    const int read = GetSelItems(count, indexes.data());
    // Trims the buffer to what was really read, and a failed read leaves it empty.
    indexes.resize(static_cast<size_t>(std::max(read, 0)));
    // Ascending order is a promise to callers: OnLButtonDown runs a binary search on it,
    // DeleteSelection deletes from its back, and GetFirstSelected takes its front.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

int CDragandDropListBox::GetFirstSelected() const {
    const std::vector<int> selected = SelectedIndexes();
    return selected.empty() ? -1 : selected.front();
}

void CDragandDropListBox::SelectOnly(int index) {
    if (index < 0 || index >= GetCount())
        return;
    // The two modes need different calls, as SetCurSel works on single-selection lists and SetSel
    // on multiple-selection ones. An index of -1 in SetSel addresses all rows.
    if (GetSelCount() == LB_ERR) {
        SetCurSel(index);
        return;
    }
    SetSel(-1, FALSE);
    SetSel(index, TRUE);
}

void CDragandDropListBox::MoveItem(int from, int to) {
    const int count = GetCount();
    if (from < 0 || from >= count)
        return;
    // The text is read whole, however long.
    CString text;
    GetText(from, text);
    // Text and data have to be read before the row is deleted, because DeleteString discards both.
    const DWORD_PTR data = GetItemData(from);
    DeleteString(static_cast<UINT>(from));
    // The target is a gap in the numbering before the delete, so gaps behind the removed row shift
    // down by one. Moving row 1 of A B C D E to gap 4 inserts at 3 and gives A C D B E.
    if (to > from)
        --to;
    InsertItem(to, text, data);
}

// ---- Change protocol ----------------------------------------------------------------------

BOOL CDragandDropListBox::AskChange() {
    // A nonzero answer permits the change. DeleteSelection and OnLButtonUp ask before altering
    // rows, but MoveSelectionTo doesn't, so its caller has to ask first.
    return SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) != 0;
}

void CDragandDropListBox::NotifyModified() {
    SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// ---- Overridables -------------------------------------------------------------------------

LRESULT CDragandDropListBox::QueryDropTarget(int x, int y) {
    // Takes a point in this list's client coordinates, as mouse messages deliver it, and sends it
    // on in screen coordinates, which the receiver can convert for itself.
    CPoint screen(x, y);
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target == nullptr)
        return 0;
    return SendMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_ENTER, kDragDataRows,
                                  cc::PackDragPoint(screen));
}

// The window to notify is looked up from the point, so callers must pass the last point inside the
// window being left, not the current one.
LRESULT CDragandDropListBox::NotifyDragLeave(int x, int y) {
    CPoint screen(x, y);
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target == nullptr)
        return 0;
    return SendMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_LEAVE, 0, 0);
}

BOOL CDragandDropListBox::NotifyDragMove(int x, int y) {
    CPoint screen(x, y);
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target == nullptr)
        return FALSE;
    // The answer matters to the sender: OnMouseMove reads a nonzero result near the edge of a list
    // control as a sign that the target scrolled.
    return target->SendMessage(WM_DRAGDROP_OVER, 0, cc::PackDragPoint(screen)) != 0;
}

// Does nothing by default. A derived class overrides it to act on the meta tag and custom column
// commands, which both arrive here with their command id.
void CDragandDropListBox::OnListCommand(UINT) {}

// Rebuilds the rows from the records, so that row i again stands for record i. Texts and item data
// come from GetItemText and GetRecordItemData, whose base versions give an empty string and 0, so
// a derived class has to supply real ones.
void CDragandDropListBox::Refill(int topIndex) {
    if (m_pItemList == nullptr)
        return;
    SetRedraw(FALSE);
    ResetContent();
    POSITION pos = m_pItemList->GetHeadPosition();
    while (pos != nullptr) {
        CObject* record = m_pItemList->GetNext(pos);
        AddItem(GetItemText(record), GetRecordItemData(record));
    }
    SetRedraw(TRUE);
    Invalidate();
    UpdateWindow();
    const int count = GetCount();
    if (topIndex < 1 || count <= 0)
        return;
    CRect client;
    GetClientRect(&client);
    const int height = GetItemHeight(0);
    if (height <= 0)
        return;
    const int fit = client.Height() / height;
    // Scrolls only when the rows don't all fit. A client height of 100 and rows of 16 give a fit
    // of 6, so with 20 rows a topIndex of 30 is cut to 19, while with 5 rows the list stays at the
    // top. The height of row 0 stands for all rows.
    if (fit >= 1 && fit < count)
        SetTopIndex(std::min(topIndex, count - 1));
}

// Rearranges rows and records by a list of old indexes. An order shorter than the count drops the
// rows it leaves out, which DeleteSelection uses. All texts and data are copied first because
// ResetContent destroys them, and it clears the selection too, so callers must select again.
void CDragandDropListBox::ApplyOrder(const std::vector<int>& order) {
    const int count = GetCount();
    std::vector<CString> texts(static_cast<size_t>(count));
    std::vector<DWORD_PTR> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        GetText(i, texts[static_cast<size_t>(i)]);
        data[static_cast<size_t>(i)] = GetItemData(i);
    }
    if (m_pItemList != nullptr) {
        // Records past the entries (a list out of step) stay at the end.
        std::vector<CObject*> records;
        records.reserve(static_cast<size_t>(m_pItemList->GetCount()));
        POSITION pos = m_pItemList->GetHeadPosition();
        while (pos != nullptr)
            records.push_back(m_pItemList->GetNext(pos));
        m_pItemList->RemoveAll();
        for (int old : order)
            if (static_cast<size_t>(old) < records.size())
                m_pItemList->AddTail(records[static_cast<size_t>(old)]);
        for (size_t i = static_cast<size_t>(count); i < records.size(); ++i)
            m_pItemList->AddTail(records[i]);
    }
    const int top = GetTopIndex();
    SetRedraw(FALSE);
    ResetContent();
    for (int old : order)
        AddItem(texts[static_cast<size_t>(old)], data[static_cast<size_t>(old)]);
    SetRedraw(TRUE);
    // Puts the earlier scroll position back after the rebuild; the lower limit of 0 covers a
    // negative result from GetTopIndex.
    SetTopIndex(std::max(top, 0));
    Invalidate();
}

// Moves the selected rows to a gap in the current numbering and leaves them selected as one block.
// It needs a record list, and without one it returns with nothing changed.
void CDragandDropListBox::MoveSelectionTo(int index) {
    const int count = GetCount();
    if (m_pItemList == nullptr || count == 0)
        return;
    if (m_nAnchor >= 0 && index == m_nAnchor)
        return;
    if (index < 0 || index > count)
        index = count;
    const bool single = GetSelCount() == LB_ERR;
    if (!single && GetSelCount() < 0)
        return;
    // The selection must be read before ApplyOrder, which empties the list box and loses it.
    const std::vector<int> selected = SelectedIndexes();
    int first = index;
    const std::vector<int> order = cc::MoveOrder(count, selected, index, &first);
    ApplyOrder(order);
    NotifyModified();
    if (single) {
        if (!selected.empty())
            SetCurSel(first);
        return;
    }
    SetSel(-1, FALSE);
    // The moved rows are now next to each other, so one range selects them: first 2 with two rows
    // moved gives rows 2 to 3.
    if (!selected.empty())
        SelItemRange(TRUE, first, first + static_cast<int>(selected.size()) - 1);
}

// Supplies the value that travels with a drop. The base version carries none, and an override can
// build one from the screen point and the copy flag that OnLButtonUp passes in.
DWORD_PTR CDragandDropListBox::PrepareDragData(CPoint, BOOL) {
    return 0;
}

void CDragandDropListBox::PostDropData(CWnd* target, DWORD_PTR data) {
    // The message is posted, so the target handles it after the mouse release has returned.
    // Anything the value points to must therefore live longer than OnLButtonUp.
    if (target != nullptr)
        PostMessageToAncestors(target->GetSafeHwnd(), WM_DRAGDROP_DATA, 0,
                               static_cast<LPARAM>(data));
}

CString CDragandDropListBox::GetItemText(CObject*) {
    return CString();
}

DWORD_PTR CDragandDropListBox::GetRecordItemData(CObject*) {
    return 0;
}

// Returns -1 when the deletion is refused or declined, and 0 when it is done or there was nothing
// to delete. A promptId of 0 selects the standard question.
int CDragandDropListBox::DeleteSelection(UINT promptId, LPARAM) {
    if (!AskChange())
        return -1;
    if (CWnd::GetFocus() != this || !m_bAllowDelete)
        return -1;
    if (m_pItemList == nullptr) {
        // Starting at the parent keeps the message from coming back to OnGridListDelete, which
        // would enter this method again.
        if (CWnd* parent = GetParent())
            SendMessageToAncestors(parent->GetSafeHwnd(), WM_GRIDLIST_DELETE, 0, 0);
        return 0;
    }
    const CString caption = LoadText(cc::IDS_APPLICATION_TITLE);
    const CString question = LoadText(promptId != 0 ? promptId : cc::IDS_GRID_DELETE_QUESTION);
    // Holding Ctrl skips the question, so Ctrl+Delete removes the rows straight away.
    const bool ask = !ControlHeld();
    if (GetSelCount() == LB_ERR) {
        const int index = GetCurSel();
        if (index < 0)
            return 0;
        if (ask && MessageBox(question, caption, MB_YESNO | MB_ICONWARNING) != IDYES)
            return -1;
        if (POSITION at = m_pItemList->FindIndex(index)) {
            // The list box frees the records it removes, because RemoveAt only unlinks the
            // pointer. No other code may keep using a record after this.
            delete m_pItemList->GetAt(at);
            m_pItemList->RemoveAt(at);
        }
        DeleteString(static_cast<UINT>(index));
        // Selects the row that moved up into the gap, or the new last row. Deleting row 4 of 5
        // leaves four rows and selects 3; deleting the only row gives -1, so nothing is selected.
        int next = index;
        if (next == GetCount())
            next = GetCount() - 1;
        if (next >= 0)
            SetCurSel(next);
    } else {
        const std::vector<int> selected = SelectedIndexes();
        if (selected.empty())
            return 0;
        if (ask && MessageBox(question, caption, MB_YESNO | MB_ICONWARNING) != IDYES)
            return -1;
        // One walk over the records, however many go.
        std::vector<char> gone(static_cast<size_t>(GetCount()), 0);
        for (int i : selected)
            gone[static_cast<size_t>(i)] = 1;
        int position = 0;
        POSITION pos = m_pItemList->GetHeadPosition();
        while (pos != nullptr && static_cast<size_t>(position) < gone.size()) {
            // GetNext moves pos on before the node is removed, so the walk goes on from a node
            // that still exists. The position counter advances for removed records too and so
            // keeps matching the old row numbers.
            POSITION at = pos;
            CObject* record = m_pItemList->GetNext(pos);
            if (gone[static_cast<size_t>(position++)]) {
                delete record;
                m_pItemList->RemoveAt(at);
            }
        }
        if (selected.size() <= kRebuildThreshold) {
            // Going from the highest index down keeps the remaining indexes valid: for {1, 4},
            // deleting 4 first leaves row 1 where it was.
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                DeleteString(static_cast<UINT>(*it));
        } else {
            std::vector<int> order;
            for (int i = 0; i < static_cast<int>(gone.size()); ++i)
                if (!gone[static_cast<size_t>(i)])
                    order.push_back(i);
            // With the list still set, ApplyOrder would apply old row numbers to records that are
            // already fewer, and surviving ones could drop out.
            CObList* records = m_pItemList;
            m_pItemList = nullptr;  // the records were dealt with above
            ApplyOrder(order);
            m_pItemList = records;
        }
    }
    const int count = GetCount();
    // After a deletion a scrolled list may end above the bottom of its client area. It is then
    // scrolled back to the top to fill the empty space.
    if (count > 0 && GetTopIndex() > 0) {
        CRect last, client;
        GetClientRect(&client);
        if (GetItemRect(count - 1, &last) != LB_ERR && last.bottom < client.bottom)
            SetTopIndex(0);
    }
    NotifyModified();
    if (CWnd* parent = GetParent())
        SendMessageToAncestors(parent->GetSafeHwnd(), WM_GRIDLIST_DELETE, 0, 0);
    return 0;
}

// ---- Drags from elsewhere -----------------------------------------------------------------

void CDragandDropListBox::DrawInsertionMark() {
    const cc::ListDropSpot spot = DropSpotAt(m_dropPoint);
    const CRect line = cc::InsertionMarkRect(spot, GetCount());
    if (line.IsRectEmpty())
        return;
    CClientDC dc(this);
    // DrawFocusRect inverts a one-pixel border, so the two nested rectangles make a mark four
    // pixels thick from a line two pixels high.
    dc.DrawFocusRect(&line);
    CRect taller = line;
    taller.InflateRect(0, 1);
    dc.DrawFocusRect(&taller);
    // The drawn rectangle is stored because erasing must hit the same pixels, even when the drop
    // point or the row count has changed since.
    m_markRect = line;
    m_bMarkShown = TRUE;
}

void CDragandDropListBox::EraseInsertionMark() {
    if (!m_bMarkShown)
        return;
    // Clearing the flag makes a second call harmless; without it, drawing the same rectangles
    // again would bring the mark back.
    m_bMarkShown = FALSE;
    CClientDC dc(this);
    dc.DrawFocusRect(&m_markRect);
    CRect taller = m_markRect;
    taller.InflateRect(0, 1);
    dc.DrawFocusRect(&taller);
}

LRESULT CDragandDropListBox::OnDragEnter(WPARAM, LPARAM lParam) {
    if (!m_bAcceptDrop)
        return 0;
    CPoint point = cc::UnpackDragPoint(lParam);
    ScreenToClient(&point);
    // The old mark has to go before the new one is drawn, since DrawInsertionMark overwrites the
    // stored rectangle.
    EraseInsertionMark();
    m_dropPoint = point;
    DrawInsertionMark();
    return 0;
}

LRESULT CDragandDropListBox::OnDragLeave(WPARAM, LPARAM) {
    if (!m_bAcceptDrop)
        return 0;
    // Exclusive-or marks outlive a repaint, so the mark is drawn away as well.
    EraseInsertionMark();
    Invalidate(TRUE);
    m_dropPoint.x = cc::kNoDropPoint;
    return 0;
}

LRESULT CDragandDropListBox::OnDragOver(WPARAM, LPARAM lParam) {
    if (!m_bAcceptDrop)
        return 0;
    // Erasing comes before any scrolling below, because a scroll would carry the inverted pixels
    // away from the stored rectangle.
    EraseInsertionMark();
    CPoint point = cc::UnpackDragPoint(lParam);
    ScreenToClient(&point);
    m_dropPoint = point;
    const cc::ListDropSpot spot = DropSpotAt(point);
    if (spot.index > 0) {
        CRect client;
        GetClientRect(&client);
        const int top = GetTopIndex();
        // Scrolls one row per message when the cursor is within a row's height of the bottom: with
        // a bottom of 100 and rows of 16, y = 90 gives 106 and scrolls down. A gap at the top
        // visible row scrolls up instead, and as the index is above 0 there, top - 1 can't go
        // negative.
        if (spot.index <= GetCount() && point.y + spot.rect.Height() > client.bottom)
            SetTopIndex(top + 1);
        else if (spot.index == top)
            SetTopIndex(top - 1);
    }
    DrawInsertionMark();
    return 0;
}

LRESULT CDragandDropListBox::OnDragEnterMessage(WPARAM wParam, LPARAM lParam) {
    return OnDragEnter(wParam, lParam);
}

LRESULT CDragandDropListBox::OnDragLeaveMessage(WPARAM wParam, LPARAM lParam) {
    return OnDragLeave(wParam, lParam);
}

LRESULT CDragandDropListBox::OnDragOverMessage(WPARAM wParam, LPARAM lParam) {
    return OnDragOver(wParam, lParam);
}

LRESULT CDragandDropListBox::OnGridListDelete(WPARAM wParam, LPARAM lParam) {
    // The message's wParam is the id of the question to ask, and 0 stands for the standard one.
    return DeleteSelection(static_cast<UINT>(wParam), lParam);
}

// ---- The drag -----------------------------------------------------------------------------

int CDragandDropListBox::PressedEntry(CPoint point, CRect* rect) const {
    // Returns the row under the point, the row count for the empty space below the last row, or -1
    // for anywhere else. The rectangle is filled in for a real row and left untouched in the other
    // cases.
    const int count = GetCount();
    CRect client;
    GetClientRect(&client);
    for (int i = std::max(GetTopIndex(), 0); i < count; ++i) {
        CRect r;
        if (GetItemRect(i, &r) == LB_ERR || r.top >= client.bottom)
            break;
        if (r.PtInRect(point)) {
            // A row that is partly hidden is cut to the client area, so the drag outline doesn't
            // start out larger than what is visible.
            r.right = std::min(r.right, client.right);
            r.bottom = std::min(r.bottom, client.bottom);
            *rect = r;
            return i;
        }
    }
    if (count > 0 && client.PtInRect(point)) {
        CRect last;
        if (GetItemRect(count - 1, &last) != LB_ERR && point.y >= last.bottom)
            return count;
    }
    return -1;
}

void CDragandDropListBox::DrawDragOutlines() {
    // Calling this twice with the same m_dragRect and count draws the outlines and then removes
    // them, so neither may change between the two calls.
    const std::vector<CRect> outlines = cc::DragOutlines(m_dragRect, m_nDragCount);
    if (outlines.empty())
        return;
    auto drawInto = [&outlines](CWnd* window) {
        if (window == nullptr || window->GetSafeHwnd() == nullptr)
            return;
        CClientDC dc(window);
        // Each rectangle is copied, because the conversion from screen coordinates differs for
        // each window drawn into.
        for (CRect r : outlines) {
            window->ScreenToClient(&r);
            dc.DrawFocusRect(&r);
        }
    };
    if (m_bDrawDragInSelf) {
        drawInto(this);
        CWnd* main = AfxGetMainWnd();
        // If the list is itself the main window, a second pass would cancel the outlines just
        // drawn.
        if (main != this)
            drawInto(main);
    } else {
        drawInto(GetParent());
    }
}

void CDragandDropListBox::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nDragCount = 0;
    // A press with Shift is left to the standard range selection and starts no drag.
    if ((nFlags & MK_SHIFT) != 0) {
        CListBox::OnLButtonDown(nFlags, point);
        return;
    }
    CRect itemRect;
    m_nAnchor = PressedEntry(point, &itemRect);
    if (m_nAnchor < 0 || m_nAnchor >= GetCount()) {
        CListBox::OnLButtonDown(nFlags, point);
        return;
    }
    m_dragRect = itemRect;
    ClientToScreen(&m_dragRect);
    m_bDragging = FALSE;
    // Stays TRUE when this press selects the row, and turns FALSE when the row was selected
    // already. OnLButtonUp needs the difference to let a Ctrl click switch a row off.
    m_bPressSelected = TRUE;
    m_bTargetScrolled = FALSE;
    if (GetSelCount() == LB_ERR) {
        m_bSingleSelection = TRUE;
        m_nDragCount = 1;
        if (GetCurSel() == m_nAnchor)
            m_bPressSelected = FALSE;
        SetCurSel(m_nAnchor);
    } else {
        m_bSingleSelection = FALSE;
        const std::vector<int> selected = SelectedIndexes();
        m_nDragCount = static_cast<int>(selected.size());
        if (std::binary_search(selected.begin(), selected.end(), m_nAnchor)) {
            // The standard handler is skipped here because it would reduce the selection to the
            // pressed row. With rows 2, 3 and 5 selected, a press on 3 keeps all three for
            // dragging, and OnLButtonUp narrows the selection if no move follows.
            m_bPressSelected = FALSE;
        } else {
            CListBox::OnLButtonDown(nFlags, point);
            // Counted again because the standard handler has just changed the selection.
            m_nDragCount = std::max(GetSelCount(), 0);
        }
    }
    m_pressPoint = point;
    m_bTracking = TRUE;
    // Capture keeps mouse messages coming here when the cursor leaves the list, without which
    // neither the drag nor its release could be followed outside.
    SetCapture();
}

void CDragandDropListBox::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        CListBox::OnMouseMove(nFlags, point);
        return;
    }
    if (m_bDragging) {
        // After a scrolling step no outlines were left on screen, so there is nothing to erase and
        // drawing now would leave stray ones. Otherwise they are removed first, which lets the
        // target paint its own mark without them in the way.
        if (m_bTargetScrolled)
            m_bTargetScrolled = FALSE;
        else
            DrawDragOutlines();
    } else {
        // The first move starts the drag. Last and current point are made equal, so the window
        // comparison below finds no change and sends no leave message.
        m_lastDragPoint = point;
        QueryDropTarget(point.x, point.y);
        m_bDragging = TRUE;
    }
    m_dragRect.OffsetRect(point.x - m_pressPoint.x, point.y - m_pressPoint.y);
    // m_pressPoint now follows the cursor, which makes each offset the step since the last
    // message: from (10, 10) to (14, 12) the outline moves by (4, 2).
    m_pressPoint = point;

    CPoint screen = point;
    ClientToScreen(&screen);
    CPoint lastScreen = m_lastDragPoint;
    ClientToScreen(&lastScreen);
    CWnd* under = CWnd::WindowFromPoint(screen);
    CWnd* before = CWnd::WindowFromPoint(lastScreen);
    if (under == before) {
        bool edge = false;
        if (under != nullptr && under->IsKindOf(RUNTIME_CLASS(CListCtrl))) {
            CPoint there = screen;
            under->ScreenToClient(&there);
            CRect client;
            under->GetClientRect(&client);
            edge = cc::InDragScrollZone(there.y, client.Height());
        }
        // The answer counts only near the edge of a list control; elsewhere the target is told
        // about the move and its result is ignored.
        if (edge)
            m_bTargetScrolled = NotifyDragMove(point.x, point.y);
        else
            NotifyDragMove(point.x, point.y);
    } else {
        // Leave goes out with the old point and enter with the new one, as both look up their
        // window from the point given.
        NotifyDragLeave(m_lastDragPoint.x, m_lastDragPoint.y);
        QueryDropTarget(point.x, point.y);
    }
    m_lastDragPoint = point;
    if (!m_bTargetScrolled)
        DrawDragOutlines();
}

void CDragandDropListBox::OnLButtonUp(UINT nFlags, CPoint point) {
    CListBox::OnLButtonUp(nFlags, point);
    if (!m_bTracking)
        return;
    if (m_bDragging) {
        // Tells the last target that the drag is over so that it can remove its mark, before the
        // drop itself is handled.
        NotifyDragLeave(m_lastDragPoint.x, m_lastDragPoint.y);
        if (!m_bTargetScrolled)
            DrawDragOutlines();
    }
    m_bTracking = FALSE;
    m_bDragging = FALSE;
    if (CWnd::GetCapture() == this)
        ::ReleaseCapture();

    CPoint screen = point;
    ClientToScreen(&screen);
    CWnd* target = CWnd::WindowFromPoint(screen);
    const BOOL copy = (nFlags & MK_CONTROL) != 0;
    const DWORD_PTR data = PrepareDragData(screen, copy);
    const int dropIndex = GetDropIndex(screen);
    // SetCurSel and SetSel send no LBN_SELCHANGE of their own, so the parent is told by hand.
    // Posting it means the parent reads the selection after any move below is finished.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
    if (target != this) {
        if (target != nullptr)
            PostDropData(target, data);
        m_nAnchor = dropIndex;
        return;
    }
    if (!AskChange())
        return;
    bool copied = false;
    bool moved = false;
    // The gaps just above and below the pressed row would leave it in place, so they count as a
    // click. For anchor 3 these are gaps 3 and 4.
    if (m_nAnchor >= 0 && dropIndex != m_nAnchor && dropIndex != m_nAnchor + 1) {
        if (copy) {
            PostDropData(this, data);
            copied = true;
        } else if (m_bAllowReorder) {
            MoveSelectionTo(dropIndex);
            UpdateWindow();
            SendMessageToAncestors(GetSafeHwnd(), WM_DRAGDROP_REORDERED, 0, 0);
            moved = true;
        }
        m_bPressSelected = TRUE;
    }
    // Settles the selection when nothing was moved. A plain click keeps the pressed row alone, a
    // Ctrl click on a row that was selected switches it off, and a newly pressed or copied row
    // stays selected. After a move, MoveSelectionTo has already selected the right rows.
    if (!moved && !m_bSingleSelection && m_nAnchor >= 0 && m_nAnchor < GetCount()) {
        if (!copy) {
            SetSel(-1, FALSE);
            SetSel(m_nAnchor, TRUE);
        } else if (!m_bPressSelected && !copied) {
            SetSel(m_nAnchor, FALSE);
        } else {
            SetSel(m_nAnchor, TRUE);
        }
    }
    // The press may have bypassed the standard handler, which normally takes the focus. The Delete
    // key and DeleteSelection both require this list to have it.
    SetFocus();
    m_nAnchor = dropIndex;
}

// ---- Keys, commands, menu and frame -------------------------------------------------------

BOOL CDragandDropListBox::PreTranslateMessage(MSG* pMsg) {
    // Delete is caught before normal dispatch and reported as handled even if the deletion is
    // refused, so it goes no further.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE && CWnd::GetFocus() == this) {
        SendMessage(WM_GRIDLIST_DELETE, 0, 0);
        return TRUE;
    }
    return CListBox::PreTranslateMessage(pMsg);
}

void CDragandDropListBox::OnEditDelete() {
    DeleteSelection(0, 0);
}

void CDragandDropListBox::OnInsertMetaTag() {
    OnListCommand(ID_INSERT_META_TAG);
}

void CDragandDropListBox::OnInsertCustomColumn() {
    OnListCommand(ID_INSERT_CUSTOM_COLUMN);
}

void CDragandDropListBox::OnContextMenu(CWnd*, CPoint point) {
    CRect client;
    GetClientRect(&client);
    CPoint topLeft = client.TopLeft();
    ClientToScreen(&topLeft);
    CRect selectedRect(0, 0, 0, 0);
    // The point (-1, -1) means the menu was opened from the keyboard. The last selected row then
    // serves as its anchor, and an empty rectangle stands for no usable row.
    if (point.x == -1 && point.y == -1) {
        const std::vector<int> selected = SelectedIndexes();
        if (!selected.empty() && GetItemRect(selected.back(), &selectedRect) != LB_ERR)
            ClientToScreen(&selectedRect);
        else
            selectedRect.SetRectEmpty();
    }
    const CPoint at = cc::ContextMenuPoint(point, topLeft, selectedRect);

    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuGridList, &menu);
    if (popup == nullptr)
        return;
    // This class has no handler for these two commands, so they are shown but can't be chosen.
    popup->EnableMenuItem(ID_GRID_EDIT_CELL, MF_BYCOMMAND | MF_GRAYED);
    popup->EnableMenuItem(ID_EDIT_INSERT, MF_BYCOMMAND | MF_GRAYED);
    popup->EnableMenuItem(ID_EDIT_CLEAR,
                          MF_BYCOMMAND | (GetSelCount() > 0 ? MF_ENABLED : MF_GRAYED));
    if (m_bOfferMetaTag || m_bOfferCustomColumn) {
        popup->AppendMenu(MF_SEPARATOR);
        if (m_bOfferMetaTag)
            popup->AppendMenu(MF_STRING, ID_INSERT_META_TAG, LoadText(cc::IDS_GRID_MENU_META_TAG));
        if (m_bOfferCustomColumn)
            popup->AppendMenu(MF_STRING, ID_INSERT_CUSTOM_COLUMN,
                              LoadText(cc::IDS_GRID_MENU_CUSTOM_COLUMN));
    }
    // Focus has to be here before a command arrives, because DeleteSelection refuses to run
    // without it. Passing this list as the owner of the menu sends the commands to its own message
    // map.
    SetFocus();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDragandDropListBox::PaintFrame() {
    CWnd* parent = GetParent();
    if (!m_bFrame || parent == nullptr)
        return;
    const CRect r = FocusFrameIn(*this, *parent);
    // The frame lies outside the list's own window, so it is drawn on the parent's DC.
    CClientDC dc(parent);
    CBrush black(RGB(0, 0, 0));
    dc.FrameRect(&r, &black);
}

void CDragandDropListBox::EraseFrame() {
    CWnd* parent = GetParent();
    if (!m_bFrame || parent == nullptr)
        return;
    const CRect r = FocusFrameIn(*this, *parent);
    // Invalidates four strips one pixel wide instead of the whole rectangle, so the parent
    // repaints just the frame and not the area inside it.
    const CRect edges[] = {
        CRect(r.left, r.top, r.right, r.top + 1),
        CRect(r.left, r.bottom - 1, r.right, r.bottom),
        CRect(r.left, r.top, r.left + 1, r.bottom),
        CRect(r.right - 1, r.top, r.right, r.bottom),
    };
    for (const CRect& edge : edges)
        parent->InvalidateRect(&edge, TRUE);
}

BOOL CDragandDropListBox::OnSetFocusReflect() {
    PaintFrame();
    // FALSE lets the notification carry on to the parent, which may want to handle the focus
    // change as well.
    return FALSE;
}

BOOL CDragandDropListBox::OnKillFocusReflect() {
    EraseFrame();
    return FALSE;
}

// ---- Data source --------------------------------------------------------------------------

BOOL CDragandDropListBox::SetDataSource(const CDSPref* definition) {
    if (definition != nullptr) {
        const CString name = definition->GetName();
        // The first named definition fixes the list's data source, and later ones must match it
        // without regard to case. After "Sales", "SALES" passes, while "Stock" brings up a message
        // and returns FALSE with the current source unchanged. An empty name or a null definition
        // skips the comparison and goes straight on.
        if (m_strDataSource.IsEmpty()) {
            m_strDataSource = name;
        } else if (!name.IsEmpty() && m_strDataSource.CompareNoCase(name) != 0) {
            cc::ShowTwoDataSources(*this, m_strDataSource, name);
            return FALSE;
        }
    }
    cc::MakeDataSourceCurrent(definition);
    return TRUE;
}
