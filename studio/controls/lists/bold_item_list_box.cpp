/*
 * Draws entries as one or two tab-separated columns, in bold where the item data is not zero.
 * DrawItem splits the text with BoldListColumnTexts, gets the rectangles from BoldListColumnRects
 * and paints them pair by pair, so both helpers must be given the same column count. The bold font
 * is made once per list, in the constructor, while the entry height is shared by the class.
 */
#include "studio/controls/lists/bold_item_list_box.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/win32/system_metrics.h"

namespace corvane::controls {

namespace {
// The blank strip right of every column but the last.
constexpr int kColumnGap = 8;
}  // namespace

// With two columns, a text of a, tab, b, tab, c gives a and b, and c is dropped; a text of just a
// gives a twice.
std::vector<CString> BoldListColumnTexts(const CString& text, int columns) {
    std::vector<CString> texts;
    CString rest = text;
    for (int c = 0; c < columns; ++c) {
        const int tab = rest.Find('\t');
        if (tab < 0) {
            texts.push_back(rest);
            continue;
        }
        texts.push_back(rest.Left(tab));
        rest = rest.Mid(tab + 1);
    }
    return texts;
}

// The offsets array must hold at least as many numbers as there are columns. For an entry from 0
// to 300 and offsets 0 and 183, the columns span 0 to 175 and 183 to 300.
std::vector<CRect> BoldListColumnRects(const CRect& entry, const int* offsets, int columns) {
    std::vector<CRect> rects;
    for (int c = 0; c < columns; ++c) {
        CRect r(entry.left + offsets[c], entry.top, entry.right, entry.bottom);
        if (c + 1 < columns)
            r.right = entry.left + offsets[c + 1] - kColumnGap;
        rects.push_back(r);
    }
    return rects;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

int CBoldItemListBox::s_nItemHeight = 0;

IMPLEMENT_DYNCREATE(CBoldItemListBox, CDragandDropListBox)

BEGIN_MESSAGE_MAP(CBoldItemListBox, CDragandDropListBox)
END_MESSAGE_MAP()

CBoldItemListBox::CBoldItemListBox() {
    BYTE charset = DEFAULT_CHARSET;
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr) {
        CClientDC dc(main);
        charset = static_cast<BYTE>(dc.GetTextCharset());
    }
    // The negative height asks for a character height of 11 units rather than a cell height.
    m_boldFont.CreateFont(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, charset, 0, 0, 0, 0,
                          "MS Sans Serif");
}

CBoldItemListBox::~CBoldItemListBox() = default;

void CBoldItemListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    // The first list measured fixes the height, its own minimum included; a later change of
    // m_nMinItemHeight has no effect.
    if (s_nItemHeight == 0)
        s_nItemHeight = std::max(cc::ListTextHeight(this), m_nMinItemHeight);
    mis->itemHeight = static_cast<UINT>(s_nItemHeight);
}

int CBoldItemListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

void CBoldItemListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (dis->itemID >= static_cast<UINT>(GetCount()))
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    const bool bold = GetItemData(static_cast<int>(dis->itemID)) != 0;
    CString text;
    GetText(static_cast<int>(dis->itemID), text);
    CFont* oldFont = bold ? dc->SelectObject(&m_boldFont) : nullptr;
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        COLORREF oldText = 0;
        COLORREF oldBack = 0;
        if (selected) {
            oldText = dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
            oldBack = dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        }
        // Keeps the index into m_nColumnOffsets within its two elements: a count of 5 becomes 2,
        // and 0 becomes 1.
        const int columns = std::clamp(m_nColumns, 1, kMaxColumns);
        const std::vector<CString> texts = cc::BoldListColumnTexts(text, columns);
        const std::vector<CRect> rects = cc::BoldListColumnRects(item, m_nColumnOffsets, columns);
        for (int c = 0; c < columns; ++c) {
            const CRect& r = rects[static_cast<size_t>(c)];
            dc->ExtTextOut(r.left, item.top + 2, ETO_CLIPPED | ETO_OPAQUE, &r,
                           texts[static_cast<size_t>(c)], nullptr);
            // The strip between the columns lies in neither rectangle, so it is filled separately;
            // otherwise a highlight would show a break, from 175 to 183 with the default offsets.
            const CRect gap(r.right, item.top, r.right + 8, item.bottom);
            dc->ExtTextOut(gap.left, gap.top, ETO_OPAQUE, &gap, "", 0, nullptr);
        }
        if (selected) {
            dc->SetTextColor(oldText);
            dc->SetBkColor(oldBack);
        }
    }
    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
    if (((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_DISABLED)) && IsWindowEnabled())
        dc->DrawFocusRect(&item);
}
