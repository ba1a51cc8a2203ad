#pragma once
// CGreyItemsComboBox: an owner-drawn smart combo box whose owner may grey items: a grey item is
// drawn grey, never highlighted, and cannot be chosen; choosing one beeps and puts the last
// normal choice back. Each item's data word is its grey flag (0 normal, 1 grey), so owners keep
// nothing else there. Create it with CBS_OWNERDRAWFIXED or CBS_OWNERDRAWVARIABLE and
// CBS_HASSTRINGS.
//
// Its message map does not chain to CSmartComboBox's: an owner that wants the smart text field
// calls CSmartComboBox::Initialize itself.
//
// GUI thread only.

#include "platform/win32/gdi.h"
#include "studio/controls/edits/smart_combo.h"

namespace corvane::controls {

// The grey text colour of grey items.
constexpr COLORREF kGreyItemColor = RGB(150, 150, 150);

// The item height every grey-items combo box shares: the font's text height, 10 when that is
// negative.
int GreyItemHeightFor(int textHeight);

// The colours an item is drawn in; CLR_INVALID keeps the colour the DC has.
struct GreyItemColors {
    COLORREF text = CLR_INVALID;
    COLORREF background = CLR_INVALID;
};
GreyItemColors GreyItemColorsFor(bool selected, bool grey);

}  // namespace corvane::controls

class CGreyItemsComboBox : public CSmartComboBox {
    DECLARE_DYNAMIC(CGreyItemsComboBox)
public:
    CGreyItemsComboBox() = default;

    // Marks the first item whose text is exactly text (ignoring case) grey or normal. The result
    // of setting the item data, or CB_ERR when no item has the text.
    int SetItemGrey(LPCSTR text, BOOL grey);
    BOOL IsItemGrey(int index) const;

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // The shared item height, -1 until the first MeasureItem of any grey-items combo box.
    static int SharedItemHeight();
    // Forgets the shared height so the next MeasureItem measures again (tests).
    static void ResetSharedItemHeight();

    // The last normal item chosen; 0 before any choice.
    int m_nLastGoodSel = 0;

protected:
    void OnSelChange();
    LRESULT OnReject(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
