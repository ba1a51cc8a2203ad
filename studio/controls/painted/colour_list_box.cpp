/*
 * Draws the items of an owner-drawn list box and of a colour drop-down list, and translates
 * colours into names. A colour becomes a field index, and that index cuts the name out of one
 * comma-separated string resource, so the string and the colour table must keep the same order.
 * Filling the drop-down stores each colour, or the Default marker, as item data; drawing and the
 * selection calls then work from that data and not from the text. The measured item heights live
 * in two process-wide variables.
 */
#include "studio/controls/painted/colour_list_box.h"

#include <array>
#include <cstring>

#include "platform/afx/dc.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

namespace res = corvane::res;

namespace {

const res::StringEntry kStrings[] = {
    {CColorSelCombo::kColorNamesId,
     "Custom,Default,Black,Maroon,Green,Olive,Navy,Purple,Teal,Gray,Silver,Red,Lime,Yellow,Blue,"
     "Fuchsia,Aqua,White"},
};
const res::Registrar registrar([] { res::RegisterStrings(kStrings); });

// Entry i goes with name field i + 2. The values are 0x00BBGGRR, so 0x000080 at index 1 is a
// half-bright red and takes field 3, "Maroon".
constexpr std::array<COLORREF, 16> kStandardColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
constexpr int kFirstStandardIndex = 2;

// Shared by every control of each class: the first measurement fixes the height for the process.
int g_listItemHeight = -1;
int g_comboItemHeight = -1;

int TextHeightOf(CWnd& wnd) {
    CDC* dc = wnd.GetDC();
    if (dc == nullptr)
        return 0;
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    wnd.ReleaseDC(dc);
    return tm.tmHeight;
}

// A pure focus change is left out, so it does not redraw an item's text.
bool IsPaintAction(UINT action) {
    return (action & (ODA_DRAWENTIRE | ODA_SELECT)) != 0;
}

}  // namespace

namespace corvane::studio {

std::span<const COLORREF> StandardColors() {
    return kStandardColors;
}

// Compares all 32 bits: the Default marker 0x1FFFFFF differs from white, 0xFFFFFF, only in bit 24.
// For example 0x0000FF stands at table index 9 and answers 11, the field "Red".
int ColorNameIndex(COLORREF color) {
    if (color == CColorSelCombo::kDefaultColor)
        return 1;
    for (size_t i = 0; i < kStandardColors.size(); ++i) {
        if (kStandardColors[i] == color)
            return kFirstStandardIndex + static_cast<int>(i);
    }
    return 0;
}

// Skips `index` commas, then takes the text up to the next one. The last field has no comma after
// it and runs to the end of the string, so index 17 of the built-in names gives "White".
CString ColorNameField(const char* names, int index) {
    const char* start = names;
    for (int i = 0; i < index; ++i) {
        const char* comma = std::strchr(start, ',');
        if (comma == nullptr)
            return CString();
        start = comma + 1;
    }
    const char* end = std::strchr(start, ',');
    return end == nullptr ? CString(start) : CString(start, static_cast<int>(end - start));
}

}  // namespace corvane::studio

// CColorListBox ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorListBox, CListBox)
END_MESSAGE_MAP()

CColorListBox::CColorListBox() : m_nMinItemHeight(17) {}

// With the default minimum of 17, a text height of 16 gives 17 and one of 20 stays 20. Changing
// m_nMinItemHeight has no effect once any list of this class has been measured.
void CColorListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (g_listItemHeight == -1) {
        const int height = TextHeightOf(*this);
        g_listItemHeight = height < m_nMinItemHeight ? m_nMinItemHeight : height;
    }
    mis->itemHeight = static_cast<UINT>(g_listItemHeight);
}

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // Unsigned, so the -1 of an empty list stops here too.
    if (dis->itemID >= static_cast<UINT>(GetCount()))
        return;
    // The record may be null; the item is then drawn with the font already in the DC and the
    // window text colour.
    auto* record = reinterpret_cast<IColorListItem*>(GetItemDataPtr(static_cast<int>(dis->itemID)));
    CString text;
    GetText(static_cast<int>(dis->itemID), text);
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (IsPaintAction(dis->itemAction)) {
        CFont* oldFont = record != nullptr ? dc->SelectObject(record->GetItemFont()) : nullptr;
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        COLORREF oldText;
        COLORREF oldBk = 0;
        if (selected) {
            oldText = dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
            oldBk = dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        } else {
            oldText = dc->SetTextColor(record != nullptr ? record->GetItemColor()
                                                         : GetSysColor(COLOR_WINDOWTEXT));
        }
        const CRect rc(dis->rcItem);
        // ETO_OPAQUE fills the whole item rectangle with the background colour, so no separate
        // erase is needed; ETO_CLIPPED keeps long text inside the item.
        dc->ExtTextOut(rc.left, rc.top + 2, ETO_OPAQUE | ETO_CLIPPED, &rc, text, nullptr);
        if (oldFont != nullptr)
            dc->SelectObject(oldFont);
        dc->SetTextColor(oldText);
        if (selected)
            dc->SetBkColor(oldBk);
    }
    // DrawFocusRect XORs its pixels, so a second call on the same rectangle removes the first.
    // That is why gaining and losing the focus share this one call.
    if (IsWindowEnabled() && (dis->itemAction & ODA_FOCUS) != 0)
        dc->DrawFocusRect(&dis->rcItem);
}

int CColorListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

// CColorSelCombo --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorSelCombo, CComboBox)
END_MESSAGE_MAP()

CColorSelCombo::CColorSelCombo() : m_crDefault(GetSysColor(COLOR_WINDOW)) {}

// A colour outside the table still succeeds: index 0 yields the field "Custom". Only a missing
// string resource makes this fail.
BOOL CColorSelCombo::GetColorName(COLORREF color, CString& name) {
    CString names;
    if (!names.LoadString(kColorNamesId)) {
        name = "Unknown";
        return FALSE;
    }
    name = corvane::studio::ColorNameField(names, corvane::studio::ColorNameIndex(color));
    return TRUE;
}

// A null table also overrides nCount, so callers need not pass a count for the standard colours.
int CColorSelCombo::FillColors(BOOL bDefault, const COLORREF* pColors, int nCount) {
    SendMessage(CB_RESETCONTENT);
    if (pColors == nullptr) {
        pColors = kStandardColors.data();
        nCount = static_cast<int>(kStandardColors.size());
    }
    CString name;
    if (bDefault) {
        GetColorName(kDefaultColor, name);
        const int index = AddString(name);
        SetItemData(index, kDefaultColor);
    }
    for (int i = 0; i < nCount; ++i) {
        if (!GetColorName(pColors[i], name))
            continue;
        // AddString answers where the item landed, which in a sorted list need not be the end, so
        // the colour is attached to that index.
        const int index = AddString(name);
        if (index >= 0)
            SetItemData(index, pColors[i]);
    }
    return GetCount();
}

COLORREF CColorSelCombo::GetSelectedColor() const {
    const int sel = GetCurSel();
    if (sel == CB_ERR)
        return 0xFFFFFFFF;
    return static_cast<COLORREF>(GetItemData(sel) & 0xFFFFFF);
}

BOOL CColorSelCombo::IsDefaultSelected() const {
    const int sel = GetCurSel();
    if (sel == CB_ERR)
        return FALSE;
    return GetItemData(sel) == kDefaultColor;
}

int CColorSelCombo::SelectColor(COLORREF color) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const DWORD_PTR data = GetItemData(i);
        const bool isDefault = data == kDefaultColor;
        // The marker masked to 24 bits equals white, so without the isDefault test a search for
        // 0xFFFFFF would stop at the Default item.
        if (color == 0xFFFFFFFF ? isDefault : (!isDefault && (data & 0xFFFFFF) == color))
            return SetCurSel(i);
    }
    return SetCurSel(-1);
}

void CColorSelCombo::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (g_comboItemHeight == -1) {
        const int height = TextHeightOf(*this);
        g_comboItemHeight = height < 0 ? 10 : height;
    }
    mis->itemHeight = static_cast<UINT>(g_comboItemHeight);
}

void CColorSelCombo::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (GetCount() <= 0 || dis->hDC == nullptr)
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect rcItem(dis->rcItem);
    const int item = static_cast<int>(dis->itemID);
    // An item number of -1 stands for no item, so there is no data or text to read and only the
    // focus cue is drawn.
    if (item < 0) {
        dc->DrawFocusRect(&rcItem);
        return;
    }
    const DWORD_PTR data = GetItemData(item);
    const COLORREF color =
        data == kDefaultColor ? m_crDefault : static_cast<COLORREF>(data & 0xFFFFFF);
    CString text;
    GetLBText(item, text);
    if (!IsPaintAction(dis->itemAction))
        return;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0 && (data & kNoHighlight) == 0;
    COLORREF oldText = 0;
    COLORREF oldBk = 0;
    if (selected) {
        oldText = dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        oldBk = dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
    }
    // FillSolidRect changes the background colour; the text is drawn opaque with the one before.
    const COLORREF background = dc->GetBkColor();
    dc->FillSolidRect(&rcItem, background);

    // In an item whose left edge is 0 the black frame spans x 8 to 28 and the colour inside it 9
    // to 27; the text then starts at 27 + 8 = 35.
    CRect swatch = rcItem;
    swatch.DeflateRect(8, 3);
    swatch.right = swatch.left + 20;
    CBrush frame;
    frame.CreateSolidBrush(RGB(0, 0, 0));
    dc->FrameRect(&swatch, &frame);
    swatch.DeflateRect(1, 1);
    dc->FillSolidRect(&swatch, color);
    dc->SetBkColor(background);

    const CRect rcText(swatch.right + 8, rcItem.top, rcItem.right, rcItem.bottom);
    dc->ExtTextOut(rcText.left, rcItem.top + 2, ETO_OPAQUE | ETO_CLIPPED, &rcText, text, nullptr);
    if (selected) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBk);
    }
}
