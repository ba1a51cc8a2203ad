/*
 * Paints list entries as a picture followed by text, and supplies two sort-direction pictures that
 * are drawn in code and registered as bitmap resources. DrawItem loads an entry's bitmap and hands
 * it to DrawEntry, which sets the colours, fills the entry, writes the text and lets
 * DrawTransparentBitmap blend the picture with the current background colour. A subclass can
 * choose the bitmap itself and call DrawEntry directly.
 */
#include "studio/controls/lists/bitmap_list_box.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <span>

#include "platform/afx/dc.h"
#include "platform/afx/image_list.h"
#include "platform/win32/encoded_image.h"
#include "platform/win32/gdi_state.h"
#include "platform/win32/resources.h"
#include "platform/win32/system_metrics.h"
#include "studio/services/shell_bitmaps.h"

namespace corvane::controls {

namespace {

// Four bars 2 pixels high, 2, 6, 10 and 14 wide, centred on white; each light grey over a
// dark grey row. Ascending: the narrowest at the top.
QByteArray PaintDirection(bool ascending) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int widths[] = {2, 6, 10, 14};
    for (int bar = 0; bar < 4; ++bar) {
        const int width = widths[ascending ? bar : 3 - bar];
        // Centres the bar: width 2 gives x 7 and width 14 gives x 1. With y at 1, 5, 9 and 13, the
        // last bar covers rows 13 and 14 of the 16.
        const int x = (16 - width) / 2;
        const int y = 1 + bar * 4;
        p.fillRect(x, y, width, 1, QColor(192, 192, 192));
        p.fillRect(x, y + 1, width, 1, QColor(128, 128, 128));
    }
    p.end();
    return corvane::res::EncodePng(image);
}

}  // namespace

void RegisterListBitmaps() {
    // The resource table refers to the bytes, so they stay for the rest of the run.
    static const QByteArray ascending = PaintDirection(true);
    static const QByteArray descending = PaintDirection(false);
    // The initialiser of a static local runs once, so the registrar and every list constructor can
    // call this function without registering twice.
    static const bool registered = [] {
        using corvane::res::ImageKind;
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_SORT_ASCENDING,
                                    corvane::res::BytesOf(ascending));
        corvane::res::RegisterImage(ImageKind::kBitmap, IDB_SORT_DESCENDING,
                                    corvane::res::BytesOf(descending));
        return true;
    }();
    (void)registered;
}

namespace {
const corvane::res::Registrar registrar(&RegisterListBitmaps);
}  // namespace

void DrawTransparentBitmap(CDC* dc, int x, int y, CBitmap* bitmap, COLORREF transparent) {
    if (dc == nullptr || bitmap == nullptr || bitmap->GetSafeHandle() == nullptr)
        return;
    BITMAP bm{};
    if (bitmap->GetBitmap(&bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    const int w = bm.bmWidth;
    const int h = bm.bmHeight;

    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* oldSource = source.SelectObject(bitmap);

    // Mask: 1 where the pixel has the transparent colour.
    CDC maskDc;
    maskDc.CreateCompatibleDC(dc);
    CBitmap mask;
    mask.CreateBitmap(w, h, 1, 1, nullptr);
    CBitmap* oldMask = maskDc.SelectObject(&mask);
    // A blit from colour to monochrome sets a bit where the source pixel equals the source DC's
    // background colour, so that colour is switched to the transparent one for this copy.
    const COLORREF oldSourceBack = source.SetBkColor(transparent);
    maskDc.BitBlt(0, 0, w, h, &source, 0, 0, SRCCOPY);
    source.SetBkColor(oldSourceBack);

    // A copy of the picture with the target's background painted through the mask.
    CDC copyDc;
    copyDc.CreateCompatibleDC(dc);
    CBitmap copy;
    // Made from dc, not copyDc: a new memory DC holds a monochrome bitmap, and a copy compatible
    // with that would lose the colours.
    copy.CreateCompatibleBitmap(dc, w, h);
    CBitmap* oldCopy = copyDc.SelectObject(&copy);
    copyDc.BitBlt(0, 0, w, h, &source, 0, 0, SRCCOPY);
    CBrush background(dc->GetBkColor());
    CBrush* oldBrush = copyDc.SelectObject(&background);
    // From monochrome to colour, 0 bits take the text colour and 1 bits the background colour.
    // With black and white set, the raster operation keeps the picture where the mask is black and
    // puts the brush where it is white.
    copyDc.SetTextColor(RGB(0, 0, 0));
    copyDc.SetBkColor(RGB(255, 255, 255));
    copyDc.BitBlt(0, 0, w, h, &maskDc, 0, 0, DSPDxax);
    dc->BitBlt(x, y, w, h, &copyDc, 0, 0, SRCCOPY);

    // The old objects go back before the brush and bitmaps are destroyed, as GDI does not delete a
    // bitmap or brush properly while a DC still holds it.
    copyDc.SelectObject(oldBrush);
    copyDc.SelectObject(oldCopy);
    maskDc.SelectObject(oldMask);
    source.SelectObject(oldSource);
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

int CBitmapListBox::s_nItemHeight = 0;

IMPLEMENT_DYNCREATE(CBitmapListBox, CDragandDropListBox)

BEGIN_MESSAGE_MAP(CBitmapListBox, CDragandDropListBox)
END_MESSAGE_MAP()

CBitmapListBox::CBitmapListBox() {
    cc::RegisterListBitmaps();
}

CBitmapListBox::~CBitmapListBox() = default;

BOOL CBitmapListBox::LoadItemBitmap(UINT id, CBitmap& bitmap) {
    if (m_pImageList == nullptr)
        return bitmap.LoadBitmap(id & 0xFFFF);
    HBITMAP made = CreateBitmapFromImageList(m_pImageList->m_hImageList, static_cast<int>(id), 0);
    if (made == nullptr)
        return FALSE;
    return bitmap.Attach(made);
}

void CBitmapListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    // The text height is measured once; each list keeps its own minimum.
    if (s_nItemHeight == 0)
        s_nItemHeight = cc::ListTextHeight(this);
    // With a text height of 13 and a minimum of 16 the entry is 16 high; another list with a
    // minimum of 10 still gets 13.
    mis->itemHeight = static_cast<UINT>(std::max<int>(s_nItemHeight, m_nMinItemHeight));
}

int CBitmapListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}

void CBitmapListBox::DrawEntry(LPDRAWITEMSTRUCT dis, CBitmap& bitmap, bool focusWhenDisabledToo,
                               bool clipFocusToClient) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect item(dis->rcItem);
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        CString text;
        GetText(static_cast<int>(dis->itemID), text);
        const bool selected = (dis->itemState & ODS_SELECTED) != 0;
        COLORREF oldText = 0;
        COLORREF oldBack = 0;
        if (selected) {
            oldText = dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
            oldBack = dc->SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        }
        int width = cc::kUsualPictureWidth;
        BITMAP bm{};
        const bool loaded = bitmap.GetSafeHandle() != nullptr && bitmap.GetBitmap(&bm) != 0;
        if (loaded)
            width = bm.bmWidth;
        // The opaque fill covers the whole entry, so it must come before the picture. A picture 16
        // wide starts at 5 and leaves 5 pixels free before the text at 26.
        dc->ExtTextOut(item.left + width + 10, item.top + 2, ETO_CLIPPED | ETO_OPAQUE, &item, text,
                       nullptr);
        // Done while the highlight colours are still set, since the picture's white pixels take
        // the DC's current background colour.
        if (loaded)
            cc::DrawTransparentBitmap(dc, item.left + 5, item.top, &bitmap, RGB(255, 255, 255));
        if (selected) {
            dc->SetTextColor(oldText);
            dc->SetBkColor(oldBack);
        }
    }
    // DrawFocusRect inverts pixels, so a second call on the same rectangle removes it; ODA_FOCUS
    // comes both when the focus arrives and when it leaves.
    if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_DISABLED)) {
        if (focusWhenDisabledToo || IsWindowEnabled()) {
            CRect focus = item;
            if (clipFocusToClient) {
                CRect client;
                GetClientRect(&client);
                focus.right = std::min(focus.right, client.right);
            }
            dc->DrawFocusRect(&focus);
        }
    }
}

void CBitmapListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // An empty list is drawn with item id -1, which as an unsigned number exceeds the count and
    // ends here.
    if (dis->itemID >= static_cast<UINT>(GetCount()))
        return;
    CBitmap bitmap;
    // A pure focus change needs no bitmap, as DrawEntry then draws neither picture nor text.
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
        LoadItemBitmap(static_cast<UINT>(dis->itemData & 0xFFFF), bitmap);
    DrawEntry(dis, bitmap, false, true);
}
