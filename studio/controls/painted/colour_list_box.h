#pragma once
// Owner-drawn colour pickers of the options dialog's Text page: a list box whose items each
// show in a font and text colour of their own, and a drop-down list of the sixteen standard
// named colours with a swatch before each name, optionally headed by a "Default" item.
//
// Both need the fixed owner-draw style with strings in their dialog templates. The item
// heights are measured once per class and kept for the process: every later control of the
// class takes the first one's height. GUI thread only.

#include <span>

#include "platform/afx/combo_box.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/list_box.h"

// What a colour list item is drawn with; the syntax-colouring records of the options dialog
// supply it. The list reads it at each paint and never frees it: the owner keeps it alive while
// its item exists.
class IColorListItem {
public:
    virtual ~IColorListItem() = default;
    virtual CFont* GetItemFont() = 0;
    virtual COLORREF GetItemColor() const = 0;
};

// Item data: an IColorListItem*.
class CColorListBox : public CListBox {
public:
    CColorListBox();

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    // The owner's order is kept.
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;

    int m_nMinItemHeight;

protected:
    DECLARE_MESSAGE_MAP()
};

// Item data: the colour in the low 24 bits, or kDefaultColor for the Default item; bit 31 set
// makes an item that is never drawn highlighted.
class CColorSelCombo : public CComboBox {
public:
    // Not white: the Default item's marker.
    static constexpr COLORREF kDefaultColor = 0x1FFFFFF;
    static constexpr DWORD_PTR kNoHighlight = 0x80000000u;
    // The string of the colour names: "Custom,Default,Black,...", indexed by ColorNameIndex.
    static constexpr UINT kColorNamesId = 32859;

    CColorSelCombo();

    // Empties the list and adds the Default item when asked, then each colour of the table (the
    // 16 standard colours when null) that has a name. The item count.
    int FillColors(BOOL bDefault, const COLORREF* pColors = nullptr, int nCount = 0);
    // FALSE, and "Unknown", when the names string is missing.
    static BOOL GetColorName(COLORREF color, CString& name);
    // -1 (0xFFFFFFFF) when nothing is selected; the Default item answers 0xFFFFFF, so ask
    // IsDefaultSelected first.
    COLORREF GetSelectedColor() const;
    BOOL IsDefaultSelected() const;
    // -1 selects the Default item; a colour selects the first other item of that colour.
    // Nothing matching clears the selection. What CB_SETCURSEL answers.
    int SelectColor(COLORREF color);

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // The Default item's swatch colour; the owner repaints after changing it.
    COLORREF m_crDefault;

protected:
    DECLARE_MESSAGE_MAP()
};

namespace corvane::studio {
// Black to White in the list's order, as 0x00BBGGRR.
std::span<const COLORREF> StandardColors();
// The field of the names string for a colour: 1 the Default marker, 2 to 17 the standard
// colours (exact match of the whole value), 0 "Custom" for any other value.
int ColorNameIndex(COLORREF color);
// Field `index` of the comma-separated names; empty when there are fewer fields.
CString ColorNameField(const char* names, int index);
}  // namespace corvane::studio
