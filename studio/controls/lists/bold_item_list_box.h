#pragma once
// CBoldItemListBox: an owner-drawn drag-and-drop list box of two-column entries. An entry's
// text holds its columns separated by tabs; a non-zero item data draws the entry in bold. The
// field-properties dialogs of the builders show name and value pairs in it.
//
// GUI thread only.

#include <vector>

#include "platform/afx/gdi_objects.h"
#include "studio/controls/lists/drag_list_box.h"

namespace corvane::controls {

// The texts of an entry's columns: each column takes the text up to the next tab; a text
// without (further) tabs is shown whole in every remaining column.
std::vector<CString> BoldListColumnTexts(const CString& text, int columns);

// The rectangles of the columns within an entry: each starts at its offset from the entry's
// left edge and ends 8 pixels before the next column's offset; the last runs to the entry's
// right edge.
std::vector<CRect> BoldListColumnRects(const CRect& entry, const int* offsets, int columns);

}  // namespace corvane::controls

class CBoldItemListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CBoldItemListBox)
public:
    static constexpr int kMaxColumns = 2;

    CBoldItemListBox();
    ~CBoldItemListBox() override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;

    int m_nMinItemHeight = 10;
    CFont m_boldFont;
    int m_nColumnOffsets[kMaxColumns] = {0, 183};
    // 1 or 2; the owners may change it and the offsets.
    int m_nColumns = 2;

protected:
    DECLARE_MESSAGE_MAP()

    // The text height, measured once for every instance.
    static int s_nItemHeight;
};
