#pragma once
// CBitmapListBox: an owner-drawn drag-and-drop list box that draws a small picture in front of
// each entry's text. The entry's item data names the picture: a bitmap resource of the studio
// by its id, or, once the owner has given the list an image list, an image of that list by its
// index. White pixels of the picture are transparent: they show the entry's background, also
// the highlight of a selected entry. The ORDER BY lists use the two direction bitmaps below.
//
// GUI thread only.

#include "platform/afx/gdi_objects.h"
#include "studio/controls/lists/drag_list_box.h"

class CDC;
class CImageList;

namespace corvane::controls {

// The sort-direction pictures, 16 x 16: bars growing downwards (ascending) or upwards.
constexpr UINT IDB_SORT_ASCENDING = 128;
constexpr UINT IDB_SORT_DESCENDING = 129;

// Where the text starts when an entry has no picture: as behind a picture of the usual width,
// so that all texts line up.
constexpr int kUsualPictureWidth = 16;

// Registers the direction pictures with the program's resources (done on first use too).
void RegisterListBitmaps();

// Draws the bitmap at (x, y) with every pixel of the transparent colour replaced by the
// target's current background colour: a monochrome mask of those pixels paints the background
// brush into a copy of the bitmap (raster operation 0xE20746), which is then copied.
void DrawTransparentBitmap(CDC* dc, int x, int y, CBitmap* bitmap, COLORREF transparent);

}  // namespace corvane::controls

class CBitmapListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CBitmapListBox)
public:
    CBitmapListBox();
    ~CBitmapListBox() override;

    void SetMinItemHeight(short height) { m_nMinItemHeight = height; }
    // Loads the picture of an item data value into the bitmap object; FALSE when there is none.
    BOOL LoadItemBitmap(UINT id, CBitmap& bitmap);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;

    short m_nMinItemHeight = 16;
    // The owner's image list; null: the item data are bitmap resource ids.
    CImageList* m_pImageList = nullptr;

protected:
    // Draws an entry: the picture loaded by the caller (may be empty) and the text.
    void DrawEntry(LPDRAWITEMSTRUCT dis, CBitmap& bitmap, bool focusWhenDisabledToo,
                   bool clipFocusToClient);
    DECLARE_MESSAGE_MAP()

    // The entry height measured once for the class and every subclass that does not measure
    // itself.
    static int s_nItemHeight;
};
