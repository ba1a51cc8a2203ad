/*
 * Keeps a model of typed cells for the columns of a tree and maps between that model, the
 * control's column texts and positions in the window. The tree owns a row object per item, a row
 * owns its cells, and a cell holds one or two parts, each with its own kind, text and choices.
 * Both parts share one column text, so texts are joined on the way to the control and split or
 * matched on the way back. An open edit refers to a cell, so it is ended before that cell is
 * deleted.
 */
#include "studio/controls/trees/tree_ctrl_dlx.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/resources.h"
#include "platform/win32/tree_view_control.h"

namespace corvane::controls {

bool IsChoiceKind(DWORD kind) {
    return kind == kCellList || kind == kCellCombo || kind == kCellTrueFalse ||
           kind == kCellSmartCombo || kind == kCellSmartTrueFalse;
}

bool IsTextKind(DWORD kind) {
    return kind == kCellText || kind == kCellSmartText;
}

namespace {

// Must equal the length of kCellPartSeparator without its terminator: the join copies exactly this
// many bytes, and the split skips as many.
constexpr int kSeparatorLength = 5;

}  // namespace

// An empty second text adds no separator, but an empty first text still does, so the second part
// stays recognisable. Texts of 2 and 3 characters give 2 + 5 + 3 = 10.
CString JoinCellTexts(const CString& first, const CString& second) {
    if (second.IsEmpty())
        return first;
    // Sized once: the text of every cell set goes through here.
    const int length = first.GetLength() + kSeparatorLength + second.GetLength();
    CString shown;
    char* out = shown.GetBufferSetLength(length);
    std::memcpy(out, first.GetString(), static_cast<size_t>(first.GetLength()));
    out += first.GetLength();
    std::memcpy(out, kCellPartSeparator, kSeparatorLength);
    out += kSeparatorLength;
    std::memcpy(out, second.GetString(), static_cast<size_t>(second.GetLength()));
    return shown;
}

// Answers whether joining the two texts would give shown, without building the joined string. The
// total length is compared first, so the later pieces are known to lie inside the text.
bool ShowsCellTexts(const CString& shown, const CString& first, const CString& second) {
    if (second.IsEmpty())
        return shown == first;
    const std::string& text = shown.Str();
    const size_t head = first.Str().size();
    return text.size() == head + kSeparatorLength + second.Str().size() &&
           text.compare(0, head, first.Str()) == 0 &&
           text.compare(head, kSeparatorLength, kCellPartSeparator) == 0 &&
           text.compare(head + kSeparatorLength, std::string::npos, second.Str()) == 0;
}

// Cuts at the first separator, so a first text that itself contains one does not come back whole.
// The text must not be the same object as second, which is emptied before the text is read.
void SplitCellText(const CString& text, bool twoParts, CString& first, CString& second) {
    second.Empty();
    const int at = twoParts ? text.Find(kCellPartSeparator) : -1;
    if (at < 0) {
        first = text;
        return;
    }
    first = text.Left(at);
    second = text.Mid(at + kSeparatorLength);
}

// The width is a percentage, multiplied before the division so that whole-number arithmetic loses
// less: left 10, right 110 and 50 percent give 10 + 5000 / 100 = 60.
int CellPartSplitX(int left, int right, int firstWidth) {
    return left + (right - left) * firstWidth / 100;
}

// A width of -1 means the column reaches the right edge of the window. With widths 100 and -1,
// scroll 20 and client width 300, column 1 runs from 100 - 20 = 80 to 320 - 20 = 300. Only the
// right edge is clipped, so a scrolled column can have a negative left.
CRect CellRectangle(const std::vector<int>& columnWidths, int column, int rowTop, int rowBottom,
                    int scrollX, int clientWidth) {
    int left = 0;
    // Negative widths count as 0 here, so a stretching column does not push the later ones to the
    // left.
    for (int c = 0; c < column && c < static_cast<int>(columnWidths.size()); ++c)
        left += std::max(0, columnWidths[static_cast<size_t>(c)]);
    const int width = column >= 0 && column < static_cast<int>(columnWidths.size())
                          ? columnWidths[static_cast<size_t>(column)]
                          : -1;
    int right = width == -1 ? clientWidth + scrollX : left + width;
    CRect rect(left - scrollX, rowTop, right - scrollX, rowBottom);
    rect.right = std::min<int>(rect.right, clientWidth);
    return rect;
}

int ColumnAtX(const std::vector<int>& columnWidths, int x, int clientWidth) {
    int right = 0;
    for (size_t c = 0; c < columnWidths.size(); ++c) {
        const int width = columnWidths[c];
        right = width == -1 ? std::max(right, clientWidth) : right + width;
        // The right edge is exclusive: with widths 100 and 50, x = 99 is in column 0 and x = 100
        // in column 1.
        if (right > x)
            return static_cast<int>(c);
    }
    return -1;
}

// Does not wrap: stepping past either end gives no cell. Since a current cell that is not in the
// order gives the same answer, found tells the two cases apart.
std::optional<CellPlace> AdjacentCell(const std::vector<CellPlace>& order, CellPlace current,
                                      bool backwards, bool* found) {
    const auto at = std::find(order.begin(), order.end(), current);
    if (found != nullptr)
        *found = at != order.end();
    if (at == order.end())
        return std::nullopt;
    if (backwards) {
        if (at == order.begin())
            return std::nullopt;
        return *(at - 1);
    }
    if (at + 1 == order.end())
        return std::nullopt;
    return *(at + 1);
}

// Wraps around and tries every index except self, so -1 means that no other entry can take the
// focus.
int NextTabStop(const std::vector<bool>& canTakeFocus, int self, bool backwards) {
    const int count = static_cast<int>(canTakeFocus.size());
    if (count == 0)
        return -1;
    for (int step = 1; step < count; ++step) {
        // The second remainder keeps the index from going negative: with 3 entries, going
        // backwards from 0 gives -1, then (-1 + 3) % 3 = 2.
        const int i = ((self + (backwards ? -step : step)) % count + count) % count;
        if (canTakeFocus[static_cast<size_t>(i)])
            return i;
    }
    return -1;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

namespace {

void RegisterCellStrings() {
    static const corvane::res::StringEntry strings[] = {
        {cc::IDS_CELL_TRUE, "true"},
        {cc::IDS_CELL_FALSE, "false"},
    };
    corvane::res::RegisterStrings(strings);
}
const corvane::res::Registrar registrar(&RegisterCellStrings);

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// ---- Part data ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTreeCellData, CObject)
IMPLEMENT_DYNAMIC(CComboData, CTreeCellData)

int CComboData::AddChoice(const CString& text, DWORD value) {
    // Values and texts are parallel arrays, so both must grow and shrink together; one index
    // serves both.
    m_values.Add(value);
    return static_cast<int>(m_texts.Add(text));
}

void CComboData::RemoveChoice(int index) {
    if (index < 0 || index >= GetCount())
        return;
    m_texts.RemoveAt(index);
    m_values.RemoveAt(index);
    // The current index keeps pointing at the same choice: with 3 current, removing 1 makes it 2.
    // Removing the current choice itself leaves none selected.
    if (m_nCurrent == index)
        m_nCurrent = -1;
    else if (m_nCurrent > index)
        --m_nCurrent;
}

int CComboData::FindText(const CString& text) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (m_texts[i] == text)
            return i;
    }
    return -1;
}

// The extra word is kept for custom cells only; for other kinds it is stored as 0.
CCellInfo::CCellInfo(HTREEITEM item, int column, DWORD kind, DWORD_PTR extra)
    : m_dwFirstKind(kind),
      m_dwFirstExtra(kind == cc::kCellCustom ? extra : 0),
      m_hItem(item),
      m_nColumn(column) {}

CCellInfo::~CCellInfo() {
    delete m_pFirstChoices;
    delete m_pSecondChoices;
}

// Fails when a second part is already there, so changing its kind means calling RemoveSecondPart
// first. A real second part starts with half of the cell's width.
BOOL CCellInfo::SetSecondPart(DWORD kind, DWORD_PTR extra) {
    if (HasSecondPart())
        return FALSE;
    m_dwSecondKind = kind;
    m_dwSecondExtra = kind == cc::kCellCustom ? extra : 0;
    if (kind != cc::kCellNone)
        m_nFirstWidth = 50;
    return TRUE;
}

void CCellInfo::RemoveSecondPart() {
    m_dwSecondKind = cc::kCellNone;
    m_dwSecondExtra = 0;
    delete m_pSecondChoices;
    // Cleared because the destructor deletes this pointer too, and because AddChoice makes a new
    // list only when it is null.
    m_pSecondChoices = nullptr;
    m_nFirstWidth = 100;
    m_strTexts[1].Empty();
}

BOOL CCellInfo::AddChoice(BOOL second, const CString& text, DWORD value) {
    if (text.IsEmpty())
        return FALSE;
    // A reference to the member pointer, so the list created on the first choice is stored in the
    // cell, which then owns it.
    CComboData*& choices = second ? m_pSecondChoices : m_pFirstChoices;
    if (choices == nullptr)
        choices = new CComboData;
    choices->AddChoice(text, value);
    return TRUE;
}

CRowInfo::~CRowInfo() {
    // Columns without a cell hold null here, which delete ignores.
    for (INT_PTR i = 0; i < m_cells.GetSize(); ++i)
        delete m_cells[i];
    m_cells.RemoveAll();
}

// Null means either that the column lies beyond the array or that it has no cell; callers treat
// both alike.
CCellInfo* CRowInfo::GetAt(int column) const {
    if (column < 0 || column >= m_cells.GetSize())
        return nullptr;
    return m_cells[column];
}

// ---- The tree's cell model ------------------------------------------------------------------

CTreeCtrlDlx::CTreeCtrlDlx() : CCheckTreeCtrl(0) {}

// The editors go first, while the cell that the current edit refers to still exists.
CTreeCtrlDlx::~CTreeCtrlDlx() {
    DestroyEditors();
    SweepRetiredEditors(true);
    for (auto& [item, row] : m_rows)
        delete row;
    m_rows.clear();
}

CRowInfo* CTreeCtrlDlx::FindRow(HTREEITEM hItem) const {
    const auto at = m_rows.find(hItem);
    return at != m_rows.end() ? at->second : nullptr;
}

CCellInfo* CTreeCtrlDlx::GetCell(HTREEITEM hItem, int nColumn) const {
    const CRowInfo* row = FindRow(hItem);
    return row != nullptr ? row->GetAt(nColumn) : nullptr;
}

// The first call for a column makes the cell, the second adds its second part, and a third fails.
BOOL CTreeCtrlDlx::SetCell(HTREEITEM hItem, int nColumn, DWORD dwKind, DWORD_PTR dwExtra) {
    if (hItem == nullptr || nColumn < 0)
        return FALSE;
    const auto at = m_rows.find(hItem);
    // An item entered with a null row takes no cells, unlike an item with no entry, which gets a
    // new row.
    if (at != m_rows.end() && at->second == nullptr)
        return FALSE;
    CRowInfo* row = at != m_rows.end() ? at->second : nullptr;
    if (row == nullptr) {
        row = new CRowInfo;
        m_rows[hItem] = row;
    }
    BOOL second = FALSE;
    CCellInfo* cell = row->GetAt(nColumn);
    if (cell != nullptr) {
        if (!cell->SetSecondPart(dwKind, dwExtra))
            return FALSE;
        second = TRUE;
    } else {
        cell = new CCellInfo(hItem, nColumn, dwKind, dwExtra);
        if (nColumn >= row->m_cells.GetSize())
            row->m_cells.SetSize(nColumn + 1);
        row->m_cells[nColumn] = cell;
    }
    // These kinds bring their two choices with them, with values 1 and 0; AddCellChoice refuses to
    // add more.
    if (dwKind == cc::kCellTrueFalse || dwKind == cc::kCellSmartTrueFalse) {
        cell->AddChoice(second, LoadText(cc::IDS_CELL_TRUE), 1);
        cell->AddChoice(second, LoadText(cc::IDS_CELL_FALSE), 0);
    }
    return TRUE;
}

void CTreeCtrlDlx::ForgetCell(const CCellInfo* pCell) {
    // An edit must not outlive the cell it writes into.
    if (pCell != nullptr && pCell == m_pCurrentCell)
        DestroyEditors();
}

// With nWhich 0 the whole cell goes and the column's text is not rewritten here; with 1 only the
// second part goes. Other values, or 1 on a cell with a single part, change nothing and return
// FALSE.
BOOL CTreeCtrlDlx::ResetCell(HTREEITEM hItem, int nColumn, int nWhich) {
    CRowInfo* row = FindRow(hItem);
    CCellInfo* cell = row != nullptr ? row->GetAt(nColumn) : nullptr;
    if (cell == nullptr)
        return FALSE;
    if (nWhich == 0) {
        ForgetCell(cell);
        row->m_cells[nColumn] = nullptr;
        delete cell;
        return TRUE;
    }
    if (nWhich == 1 && cell->HasSecondPart()) {
        ForgetCell(cell);
        CString first;
        CString second;
        // Read before the part is removed: afterwards the cell counts as single and the column's
        // joined text would no longer be split. Writing the first text back then drops the
        // separator and the second text from the column.
        GetCellTexts(hItem, nColumn, first, second);
        cell->RemoveSecondPart();
        SetCellTexts(hItem, nColumn, first, nullptr);
        return TRUE;
    }
    return FALSE;
}

BOOL CTreeCtrlDlx::AddCellChoice(HTREEITEM hItem, int nColumn, BOOL bSecond, LPCSTR lpszText,
                                 DWORD dwValue) {
    CCellInfo* cell = GetCell(hItem, nColumn);
    if (cell == nullptr || lpszText == nullptr)
        return FALSE;
    const DWORD kind = cell->Kind(bSecond);
    if (kind != cc::kCellList && kind != cc::kCellCombo && kind != cc::kCellSmartCombo)
        return FALSE;
    return cell->AddChoice(bSecond, CString(lpszText), dwValue);
}

void CTreeCtrlDlx::SetCellTextLimit(HTREEITEM hItem, int nColumn, int nLimit) {
    if (CCellInfo* cell = GetCell(hItem, nColumn); cell != nullptr)
        cell->m_nTextLimit = nLimit;
}

CString CTreeCtrlDlx::ColumnText(HTREEITEM hItem, int nColumn) const {
    if (!::IsWindow(GetSafeHwnd()) || hItem == nullptr || nColumn < 0)
        return CString();
    // The kit copies what fits; a buffer it filled to the brim may have cut the text.
    std::vector<char> buffer(1024);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        TVXCELL cell{hItem, buffer.data(), static_cast<int>(buffer.size())};
        ::SendMessage(GetSafeHwnd(), TVXM_GETCELLTEXT, static_cast<WPARAM>(nColumn),
                      reinterpret_cast<LPARAM>(&cell));
        const size_t length = std::strlen(buffer.data());
        // Only a text that leaves room to spare is known to be complete: 1023 characters in the
        // first buffer of 1024 cause another try with 4096. At 64 MB the loop stops and returns
        // what it has.
        if (length + 1 < buffer.size() || buffer.size() >= (size_t{1} << 26))
            return CString(buffer.data(), static_cast<int>(length));
        buffer.resize(buffer.size() * 4);
    }
}

void CTreeCtrlDlx::GetCellTexts(HTREEITEM hItem, int nColumn, CString& strFirst,
                                CString& strSecond) const {
    const CString shown = ColumnText(hItem, nColumn);
    const CCellInfo* cell = GetCell(hItem, nColumn);
    // The kept texts count only while the column still shows them; they bring back even a first
    // text that contains the separator. Without a window the column cannot be read, so they are
    // used as they are.
    if (cell != nullptr && cell->m_bTextsKept &&
        (cc::ShowsCellTexts(shown, cell->m_strTexts[0], cell->m_strTexts[1]) ||
         !::IsWindow(GetSafeHwnd()))) {
        strFirst = cell->m_strTexts[0];
        strSecond = cell->m_strTexts[1];
        return;
    }
    // Texts the owner put into the column itself.
    cc::SplitCellText(shown, cell == nullptr || cell->HasSecondPart(), strFirst, strSecond);
}

BOOL CTreeCtrlDlx::SetCellTexts(HTREEITEM hItem, int nColumn, LPCSTR lpszFirst, LPCSTR lpszSecond) {
    // Copied before the cell changes: the texts may be the cell's own.
    CString first = lpszFirst != nullptr ? lpszFirst : "";
    CString second = lpszSecond != nullptr ? lpszSecond : "";
    const CString shown = cc::JoinCellTexts(first, second);
    // The cell keeps its texts even when there is no window and the call returns FALSE, so
    // GetCellTexts can still answer.
    if (CCellInfo* cell = GetCell(hItem, nColumn); cell != nullptr) {
        cell->m_strTexts[0] = std::move(first);
        cell->m_strTexts[1] = std::move(second);
        cell->m_bTextsKept = TRUE;
    }
    if (!::IsWindow(GetSafeHwnd()))
        return FALSE;
    if (nColumn < 0 || !ReachesControl(TVXM_SETCELLTEXT))
        return SetItemText(hItem, nColumn, shown);
    const TVXCELL text{hItem, const_cast<LPSTR>(shown.GetString()), 0};
    return corvane::win::tree::SetCellText(GetSafeHwnd(), nColumn, &text);
}

namespace {

// The part's text becomes the choice's, the other part keeps its own.
template <typename Match>
BOOL SelectChoice(CTreeCtrlDlx* tree, HTREEITEM item, int column, BOOL second, Match match) {
    // Makes the first choice that matches the current one. With no match the current choice
    // becomes -1 while the cell's texts stay as they were; without a choice list nothing changes.
    CCellInfo* cell = tree->GetCell(item, column);
    CComboData* choices = cell != nullptr ? cell->Choices(second) : nullptr;
    if (choices == nullptr)
        return FALSE;
    for (int i = 0; i < choices->GetCount(); ++i) {
        if (!match(*choices, i))
            continue;
        choices->m_nCurrent = i;
        // Without a window only the current index is set, and the call still succeeds.
        if (::IsWindow(tree->GetSafeHwnd())) {
            CString texts[2];
            tree->GetCellTexts(item, column, texts[0], texts[1]);
            texts[second ? 1 : 0] = choices->m_texts[i];
            tree->SetCellTexts(item, column, texts[0], texts[1]);
        }
        return TRUE;
    }
    choices->m_nCurrent = -1;
    return FALSE;
}

}  // namespace

// Values may repeat among the choices; the one with the lowest index is taken.
BOOL CTreeCtrlDlx::SelectCellValue(HTREEITEM hItem, int nColumn, BOOL bSecond, DWORD dwValue) {
    return SelectChoice(this, hItem, nColumn, bSecond, [&](const CComboData& choices, int i) {
        return choices.m_values[i] == dwValue;
    });
}

BOOL CTreeCtrlDlx::SelectCellText(HTREEITEM hItem, int nColumn, BOOL bSecond, LPCSTR lpszText) {
    const CString text = lpszText != nullptr ? lpszText : "";
    return SelectChoice(this, hItem, nColumn, bSecond, [&](const CComboData& choices, int i) {
        return choices.m_texts[i] == text;
    });
}

void CTreeCtrlDlx::DeleteRow(HTREEITEM hItem) {
    const auto at = m_rows.find(hItem);
    if (at == m_rows.end())
        return;
    // Must come before the row is deleted, because it reads the current cell, which the row may
    // own.
    if (m_pCurrentCell != nullptr && m_pCurrentCell->m_hItem == hItem)
        DestroyEditors();
    delete at->second;
    m_rows.erase(at);
}

std::vector<int> CTreeCtrlDlx::ColumnWidths() const {
    std::vector<int> widths;
    const int count = GetColumnCount();
    if (count <= 0) {
        // Without columns the tree is one column as wide as the window.
        widths.push_back(-1);
        return widths;
    }
    for (int c = 0; c < count; ++c)
        widths.push_back(GetColumnWidth(c));
    return widths;
}

// The cell's top and bottom come from the control's row rectangle, its left and right from the
// column widths and scroll position. The caller's rect is untouched on FALSE.
BOOL CTreeCtrlDlx::GetCellRect(HTREEITEM hItem, int nColumn, CRect& rect) const {
    if (GetCell(hItem, nColumn) == nullptr || !::IsWindow(GetSafeHwnd()))
        return FALSE;
    CRect row;
    if (!GetItemRect(hItem, TVXIR_ROW, &row))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    rect = cc::CellRectangle(ColumnWidths(), nColumn, row.top, row.bottom, GetScrollPos(SB_HORZ),
                             client.Width());
    return TRUE;
}

// Icons and expand buttons give -1, so a click there is not taken for a cell. Otherwise x alone
// decides, moved by the scroll position because column edges are counted from the unscrolled left.
int CTreeCtrlDlx::HitTestColumn(int x, int y) const {
    UINT flags = 0;
    HitTest(CPoint(x, y), &flags, nullptr);
    if ((flags & (TVHT_ONITEMICON | TVHT_ONITEMBUTTON)) != 0)
        return -1;
    CRect client;
    GetClientRect(&client);
    return cc::ColumnAtX(ColumnWidths(), x + GetScrollPos(SB_HORZ), client.Width());
}

// Covers top-level items only, in sibling order and left to right within each: cells in columns 0
// and 2 of the first item and 1 of the second give (first, 0), (first, 2), (second, 1).
std::vector<std::pair<HTREEITEM, int>> CTreeCtrlDlx::TabOrder() const {
    std::vector<std::pair<HTREEITEM, int>> order;
    if (!::IsWindow(GetSafeHwnd()))
        return order;
    for (HTREEITEM h = GetChildItem(TVI_ROOT); h != nullptr; h = GetNextSiblingItem(h)) {
        const CRowInfo* row = FindRow(h);
        if (row == nullptr)
            continue;
        for (int c = 0; c < static_cast<int>(row->m_cells.GetSize()); ++c) {
            if (row->m_cells[c] != nullptr)
                order.emplace_back(h, c);
        }
    }
    return order;
}

// Both outputs keep their values when there is no cell.
BOOL CTreeCtrlDlx::FindFirstCell(HTREEITEM& hItem, int& nColumn) const {
    const auto order = TabOrder();
    if (order.empty())
        return FALSE;
    hItem = order.front().first;
    nColumn = order.front().second;
    return TRUE;
}

BOOL CTreeCtrlDlx::FindLastCell(HTREEITEM& hItem, int& nColumn) const {
    if (!::IsWindow(GetSafeHwnd()))
        return FALSE;
    HTREEITEM last = nullptr;
    for (HTREEITEM h = GetChildItem(TVI_ROOT); h != nullptr; h = GetNextSiblingItem(h))
        last = h;
    // With no items last is null, and no row is found for it because SetCell refuses a null item.
    const CRowInfo* row = FindRow(last);
    if (row == nullptr)
        return FALSE;
    // Searched from the right, since the array may hold null entries for columns without a cell.
    for (int c = static_cast<int>(row->m_cells.GetSize()) - 1; c >= 0; --c) {
        if (row->m_cells[c] != nullptr) {
            hItem = last;
            nColumn = c;
            return TRUE;
        }
    }
    return FALSE;
}
