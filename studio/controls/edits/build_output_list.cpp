/*
 * Draws build messages in a list box and supplies tips and clipboard text for them. A line keeps
 * its string in the list and may keep a pointer to a CCompileInfo as item data, which drawing, the
 * fit test and copying read through RecordOf. Messages that add or remove lines go to the control
 * first, then the horizontal extent is adjusted. For a tip, OnToolHitTest identifies a line by its
 * index, and OnNeedText takes that index back, tests the line and wraps its text. Records are not
 * freed here, so they must outlive the lines pointing to them.
 */
#include "studio/controls/edits/build_output_list.h"

#include <QFontMetrics>
#include <QToolTip>
#include <algorithm>
#include <cstring>

#include "platform/afx/cmd_target.h"
#include "platform/afx/dc.h"
#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"
#include "platform/core/shared_file.h"
#include "platform/win32/system_metrics.h"
#include "studio/services/shell_menus.h"

namespace corvane::controls {

// Id 1 also gives 21 (16 + 5): DrawItem paints no picture for it but still indents the text. This
// result must match where DrawItem puts the text, or TextFitsItem misjudges which lines are cut
// off.
int BuildOutputTextOffset(UINT bitmapId) {
    return bitmapId == 0 ? 0 : kBuildOutputBitmapSize + kBuildOutputTextGap;
}

// With an extent of 300, a text 290 wide raises it to 311 (290 + 16 + 5), while one 200 wide
// leaves it at 300. The picture's room is counted for lines without a picture too.
int ExtentAfterInsert(int currentExtent, int textWidth) {
    return std::max(currentExtent, textWidth + kBuildOutputBitmapSize + kBuildOutputTextGap);
}

int ExtentOfLines(const std::vector<int>& textWidths) {
    if (textWidths.empty())
        return 0;
    return std::max(0, *std::max_element(textWidths.begin(), textWidths.end()));
}

// An exact fit counts as cut off: in an item 200 wide with offset 21, a text of 178 fits and one
// of 179 does not.
bool TextFitsWidth(int itemWidth, int textOffset, int textWidth) {
    return itemWidth - textOffset > textWidth;
}

// When there is a record, the string held by the list is ignored, so a copy can differ from what
// the line shows. Lengths are passed explicitly, so a zero byte inside a text does not end it.
std::string CopyLine(const CCompileInfo* record, const CString& lineText) {
    std::string line;
    if (record == nullptr) {
        line.assign(lineText.GetString(), static_cast<size_t>(lineText.GetLength()));
    } else {
        line.assign(record->m_strPrefix.GetString(),
                    static_cast<size_t>(record->m_strPrefix.GetLength()));
        line.append(record->m_strText.GetString(),
                    static_cast<size_t>(record->m_strText.GetLength()));
    }
    line.push_back('\n');
    return line;
}

// With one unit per byte and maxWidth 10, "alpha beta gamma" first fits 10 bytes, "alpha beta".
// The last blank there is at 5, so 6 bytes are taken and a line feed added; the remaining "beta
// gamma" fits whole. Each pass takes at least one byte or steps over a line feed, so the loop ends
// even if maxWidth is too small for a single byte.
std::string WrapToWidth(std::string_view text, int maxWidth,
                        const std::function<int(const char*, int)>& measure) {
    std::string wrapped;
    wrapped.reserve(text.size() + text.size() / 32);
    size_t start = 0;
    while (start < text.size()) {
        // A line feed of the text ends a line by itself.
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        const int left = static_cast<int>(end - start);
        const auto fits = [&](int count) {
            return measure(text.data() + start, count) <= maxWidth;
        };
        // Widths grow with the count: gallop, then halve, so that only about a line's worth
        // is measured at a time however long the text is.
        int good = 0;
        // Stays 0 for an empty line, so nothing is measured and the line feed branch below moves
        // on. In the example the gallop tries 1, 2, 4, 8 and 16, and stops with good 8 and bad 16.
        int bad = std::min(left, 1);
        while (bad > good && fits(bad)) {
            good = bad;
            bad = std::min(left, bad * 2);
        }
        int count = good;
        if (good < left) {
            // Here good bytes fit and bad bytes do not; halving keeps both true until they are
            // neighbours. From 8 and 16 it tries 12, 10 and 11, leaving good at 10.
            while (bad - good > 1) {
                const int mid = good + (bad - good) / 2;
                (fits(mid) ? good : bad) = mid;
            }
            count = std::max(1, good);
            const std::string_view piece = text.substr(start, static_cast<size_t>(count));
            const size_t blank = piece.find_last_of(' ');
            // A blank at position 0 is no break point, since it would leave a line holding nothing
            // but that blank.
            if (blank != std::string_view::npos && blank > 0)
                count = static_cast<int>(blank) + 1;
        }
        wrapped.append(text.substr(start, static_cast<size_t>(count)));
        start += static_cast<size_t>(count);
        // A line feed is added only when part of the same source line remains. At its end the
        // text's own feed is copied instead, so a wrapped line never gets two.
        if (start < end) {
            wrapped.push_back('\n');
        } else if (feed != std::string_view::npos) {
            wrapped.push_back('\n');
            ++start;
        }
    }
    return wrapped;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

// LB_DIR shares the delete handler because its lParam is a file pattern, not the text of a new
// line, so all lines must be measured again. The tip notifications accept the whole id range
// because their ids are line indexes.
IMPLEMENT_DYNAMIC(CListBoxEx, CListBox)

BEGIN_MESSAGE_MAP(CListBoxEx, CListBox)
ON_MESSAGE(LB_ADDSTRING, &CListBoxEx::OnAddString)
ON_MESSAGE(LB_INSERTSTRING, &CListBoxEx::OnAddString)
ON_MESSAGE(LB_DELETESTRING, &CListBoxEx::OnDeleteString)
ON_MESSAGE(LB_DIR, &CListBoxEx::OnDeleteString)
ON_MESSAGE(LB_RESETCONTENT, &CListBoxEx::OnResetContent)
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CListBoxEx::OnNeedText)
ON_NOTIFY_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, &CListBoxEx::OnNeedText)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_SELECT_ALL_ITEMS, &CListBoxEx::OnSelectAll)
ON_COMMAND(ID_EDIT_COPY, &CListBoxEx::OnCopy)
END_MESSAGE_MAP()

CListBoxEx::~CListBoxEx() = default;

void CListBoxEx::PreSubclassWindow() {
    m_nItemHeight = cc::kBuildOutputItemHeight;
    m_cxBitmap = cc::kBuildOutputBitmapSize;
    m_cyBitmap = cc::kBuildOutputBitmapSize;
    m_crHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    if (m_brBackground.GetSafeHandle() == nullptr)
        m_brBackground.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    CListBox::PreSubclassWindow();
    EnableToolTips(TRUE);
}

// The add message has already updated the extent before the record is attached, so the extent
// cannot depend on whether the line has a picture.
int CListBoxEx::AddItem(LPCSTR text, DWORD_PTR itemData) {
    const int index = AddString(text);
    if (index == LB_ERR || index == LB_ERRSPACE)
        return index;
    SetItemData(index, itemData);
    return index;
}

// A failed lookup and item data of zero both come out as null, so callers treat them alike, as a
// plain line.
const CCompileInfo* CListBoxEx::RecordOf(int index) const {
    const DWORD_PTR data = GetItemData(index);
    if (data == static_cast<DWORD_PTR>(LB_ERR))
        return nullptr;
    return reinterpret_cast<const CCompileInfo*>(data);
}

// m_nItemHeight is 0 until PreSubclassWindow runs; a measure request arriving earlier gets the
// standard height.
void CListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    mis->itemHeight =
        static_cast<UINT>(m_nItemHeight > 0 ? m_nItemHeight : cc::kBuildOutputItemHeight);
}

void CListBoxEx::DrawItem(LPDRAWITEMSTRUCT dis) {
    // An empty list can ask for its focus to be drawn with item id -1, which as an unsigned value
    // is beyond any count and stops here.
    if (dis->itemID >= static_cast<UINT>(GetCount()))
        return;
    const int index = static_cast<int>(dis->itemID);
    const CCompileInfo* record = RecordOf(index);
    const UINT bitmapId = record != nullptr ? static_cast<UINT>(record->m_nImage) : 0;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;

    if (selected) {
        CBrush highlight(m_crHighlight);
        dc->FillRect(&item, &highlight);
        dc->SetTextColor(m_crHighlightText);
    } else {
        dc->FillRect(&item, &m_brBackground);
        dc->SetTextColor(m_crText);
    }
    if ((dis->itemAction & ODA_FOCUS) && (dis->itemState & ODS_FOCUS) && selected) {
        dc->Draw3dRect(&item, RGB(255, 255, 255), RGB(0, 0, 0));
        dc->SetTextColor(m_crHighlightText);
    }
    if (dis->itemState & ODS_DISABLED)
        dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));

    dc->SetBkMode(TRANSPARENT);
    CString text;
    GetText(index, text);
    if (bitmapId == 0) {
        dc->TextOut(item.left, item.top, text);
        return;
    }
    // If the bitmap cannot be loaded, the text below is still drawn at its indented place.
    if (bitmapId != 1) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(bitmapId)) {
            CDC memory;
            memory.CreateCompatibleDC(dc);
            CBitmap* old = memory.SelectObject(&bitmap);
            dc->BitBlt(item.left, item.top, m_cxBitmap, m_cyBitmap, &memory, 0, 0, SRCCOPY);
            // The bitmap must be out of the memory DC before it is destroyed, as GDI does not
            // delete a selected bitmap.
            memory.SelectObject(old);
        }
    }
    dc->TextOut(item.left + m_cxBitmap + cc::kBuildOutputTextGap, item.top, text);
}

int CListBoxEx::GetTextWidth(LPCSTR text) const {
    if (text == nullptr)
        return 0;
    CClientDC dc(const_cast<CListBoxEx*>(this));
    // A fresh client DC holds the system font, so the list's own font has to be selected or the
    // widths would not match the drawn text.
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    const int length = static_cast<int>(std::strlen(text));
    int width = dc.GetTextExtent(text, length).cx + 3;
    if (GetStyle() & LBS_USETABSTOPS) {
        // The tabbed extent comes in 16 bits: a longer line keeps its plain width instead.
        const int tabbed = dc.GetTabbedTextExtent(text, length, 0, nullptr).cx + 2;
        if (width - 3 <= 0xFFFF)
            width = tabbed;
    }
    if (old != nullptr)
        dc.SelectObject(old);
    return width;
}

void CListBoxEx::UpdateHorizontalExtent(LPCSTR text) {
    const int extent = cc::ExtentAfterInsert(GetHorizontalExtent(), GetTextWidth(text));
    if (extent > GetHorizontalExtent())
        SetHorizontalExtent(extent);
}

// Measures every remaining line, so removing many lines one by one costs far more than a reset,
// which just sets the extent to 0.
void CListBoxEx::RecalcHorizontalExtent() {
    const int count = GetCount();
    if (count <= 0) {
        SetHorizontalExtent(0);
        return;
    }
    CWaitCursor wait;
    std::vector<int> widths;
    widths.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CString text;
        GetText(i, text);
        widths.push_back(GetTextWidth(text));
    }
    SetHorizontalExtent(cc::ExtentOfLines(widths));
}

LRESULT CListBoxEx::OnAddString(WPARAM, LPARAM lParam) {
    const LRESULT result = Default();
    if (result != LB_ERR && result != LB_ERRSPACE)
        UpdateHorizontalExtent(reinterpret_cast<LPCSTR>(lParam));
    return result;
}

LRESULT CListBoxEx::OnDeleteString(WPARAM, LPARAM) {
    const LRESULT result = Default();
    if (result != LB_ERR && result != LB_ERRSPACE)
        RecalcHorizontalExtent();
    return result;
}

LRESULT CListBoxEx::OnResetContent(WPARAM, LPARAM) {
    const LRESULT result = Default();
    SetHorizontalExtent(0);
    return result;
}

BOOL CListBoxEx::TextFitsItem(int index, const CString& text) const {
    CRect item;
    // Without an item rectangle the text is reported as fitting, which makes OnNeedText show no
    // tip.
    if (GetItemRect(index, &item) == LB_ERR)
        return TRUE;
    CClientDC dc(const_cast<CListBoxEx*>(this));
    CFont* font = GetFont();
    CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    CRect measured(item.left, item.top, item.left, item.bottom);
    dc.DrawText(text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (old != nullptr)
        dc.SelectObject(old);
    // The visible part of the item: the pane cuts what lies beyond its client area.
    CRect client;
    GetClientRect(&client);
    const int right = std::min(item.right, client.right);
    const CCompileInfo* record = RecordOf(index);
    const int offset =
        cc::BuildOutputTextOffset(record != nullptr ? static_cast<UINT>(record->m_nImage) : 0);
    return cc::TextFitsWidth(right - item.left, offset, measured.Width()) ? TRUE : FALSE;
}

INT_PTR CListBoxEx::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    BOOL outside = FALSE;
    const UINT found = ItemFromPoint(point, outside);
    if (GetCount() <= 0 || found >= static_cast<UINT>(GetCount()))
        return -1;
    const int index = static_cast<int>(found);
    if (pTI != nullptr) {
        CRect item;
        GetItemRect(index, &item);
        pTI->rect = item;
        pTI->hwnd = m_hWnd;
        // The index doubles as the tool's id and comes back as idFrom. The callback text delays
        // reading and wrapping the line until a tip is really wanted.
        pTI->uId = static_cast<UINT_PTR>(index);
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    return index;
}

std::string CListBoxEx::TipText(int index) const {
    CString text;
    GetText(index, text);
    const QFontMetrics metrics(QToolTip::font());
    return cc::WrapToWidth(
        std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())),
        cc::kBuildOutputTipMaxWidth, [&](const char* bytes, int count) {
            // Code page 1252 has one byte per character, so the text can be cut after any byte and
            // measured correctly.
            return metrics.horizontalAdvance(
                QStringFromCp1252(std::string_view(bytes, static_cast<size_t>(count))));
        });
}

void CListBoxEx::OnNeedText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // The layer's tips are plain Qt tips: their width is kept by wrapping the text.
    m_bTipWidthSet = TRUE;
    const int index = static_cast<int>(pNMHDR->idFrom);
    // Lines may have gone since the hit test, so the index is checked again.
    if (index < 0 || index >= GetCount())
        return;
    CString line;
    GetText(index, line);
    if (TextFitsItem(index, line))
        return;
    const std::string tip = TipText(index);
    if (pNMHDR->code == TTN_NEEDTEXTA) {
        // The tip reads the buffer after this handler returns, so a member owns it until the next
        // request of the same kind replaces it.
        m_pchTip = std::make_unique<char[]>(tip.size() + 1);
        std::memcpy(m_pchTip.get(), tip.c_str(), tip.size() + 1);
        reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR)->lpszText = m_pchTip.get();
        return;
    }
    m_pwchTip = std::make_unique<WCHAR[]>(tip.size() + 1);
    for (size_t i = 0; i < tip.size(); ++i)
        m_pwchTip[i] = Cp1252ToUnicode(static_cast<uint8_t>(tip[i]));
    m_pwchTip[tip.size()] = 0;
    reinterpret_cast<TOOLTIPTEXTW*>(pNMHDR)->lpszText = m_pwchTip.get();
}

void CListBoxEx::OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    CMenu* popup = LoadContextMenu(kContextMenuCompileInfo, &menu);
    if (popup == nullptr)
        return;
    // A single-selection list answers LB_ERR, which is negative, so Copy is greyed there as well.
    if (GetSelCount() <= 0)
        popup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | MF_GRAYED);
    SetFocus();
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CListBoxEx::OnSelectAll() {
    const int count = GetCount();
    if (count > 0)
        SendMessage(LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(count - 1));
}

void CListBoxEx::OnCopy() {
    if (COleDataSource* source = BuildCopyData())
        source->SetClipboard();
}

COleDataSource* CListBoxEx::BuildCopyData() {
    constexpr UINT kFlags = GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT;
    const int count = GetSelCount();
    if (count == LB_ERR)
        return nullptr;
    std::vector<int> selected(static_cast<size_t>(std::max(count, 0)));
    if (count > 0 && GetSelItems(count, selected.data()) == LB_ERR)
        return nullptr;
    // Puts the copied lines in list order, whatever order the selection is reported in.
    std::sort(selected.begin(), selected.end());

    CSharedFile file(kFlags, 4096);
    for (int index : selected) {
        CString text;
        GetText(index, text);
        const std::string line = cc::CopyLine(RecordOf(index), text);
        file.Write(line.data(), static_cast<UINT>(line.size()));
    }
    const char nul = '\0';
    file.Write(&nul, 1);
    // The length must be read before Detach, which takes the memory away from the file. It
    // includes the closing zero that CF_TEXT requires; with nothing selected that zero is all
    // there is.
    const SIZE_T length = static_cast<SIZE_T>(file.GetLength());
    HGLOBAL block = file.Detach();
    if (block == nullptr)
        return nullptr;
    // The file grows in steps of 4096 bytes, so the block is cut to the bytes written. If that
    // fails the old block is still valid and belongs to this function, which has to free it.
    HGLOBAL shrunk = ::GlobalReAlloc(block, length, kFlags);
    if (shrunk == nullptr) {
        ::GlobalFree(block);
        return nullptr;
    }
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_TEXT, shrunk);
    return source;
}
