/*
 * Keeps image lists as vectors of pictures in one process-wide table and draws them with GDI
 * blits. Handles are plain numbers that key the table, so an unknown or destroyed one simply finds
 * nothing. Bitmaps coming in are cut into cells whose hidden pixels get alpha 0; drawing turns
 * that alpha back into a mask blit and a colour blit. Dragging shares one state: the drag calls
 * change it and then RefreshDrag takes the old picture off the window by exclusive-or and puts the
 * new one on. DragEnter names the window and shows the picture, and EndDrag removes it and frees
 * its list.
 */
#include "platform/win32/image_lists.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <memory>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"

namespace {

// The pictures in a list are cx by cy; what adds them cuts, scales or checks them to that size,
// and drawing relies on it.
struct ListData {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 0;
    // CLR_NONE means no background: masked pictures are then drawn transparently even without
    // ILD_TRANSPARENT.
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images;  // ARGB32; alpha 0 where the mask hides the pixel
};

struct Lists {
    // Holding the data by pointer keeps what DataOf returned valid while other lists come and go;
    // it ends with the list's own ImageList_Destroy.
    std::map<HIMAGELIST, std::unique_ptr<ListData>> data;
    // Counts up and is not wound back, so the handle of a destroyed list does not come to mean a
    // newer one.
    uintptr_t next = 0x51000;
};

// Made on first use and left alive to the end of the process, so it can still be used while static
// objects are being destroyed.
Lists& AllLists() {
    static Lists* lists = new Lists;
    return *lists;
}

ListData* DataOf(HIMAGELIST handle) {
    auto it = AllLists().data.find(handle);
    return it == AllLists().data.end() ? nullptr : it->second.get();
}

// Takes the size as given; ImageList_Create rejects sizes that are not positive before it gets
// here.
HIMAGELIST NewList(int cx, int cy, UINT flags, int grow) {
    auto data = std::make_unique<ListData>();
    data->cx = cx;
    data->cy = cy;
    data->flags = flags;
    data->grow = grow;
    Lists& lists = AllLists();
    auto handle = reinterpret_cast<HIMAGELIST>(lists.next++);
    lists.data[handle] = std::move(data);
    return handle;
}

// Accepts a null list, so callers can pass on the result of DataOf unchecked.
bool IsValidIndex(const ListData* d, int index) {
    return d != nullptr && index >= 0 && index < static_cast<int>(d->images.size());
}

// The images of a strip cx wide each; pixels of maskColour (or where the mask is white) turn
// transparent when the list keeps masks.
std::vector<QImage> SplitStrip(const ListData& d, const QImage& strip, const QImage* mask,
                               COLORREF maskColour) {
    std::vector<QImage> out;
    if (strip.isNull() || d.cx <= 0)
        return out;
    const bool masked = (d.flags & ILC_MASK) != 0;
    // A COLORREF keeps red in its low byte and a QRgb keeps blue there, so the colour is rebuilt
    // from its channels.
    const QRgb key = qRgb(GetRValue(maskColour), GetGValue(maskColour), GetBValue(maskColour));
    // Whole cells count: a strip 50 wide with cx 16 gives 3 images, and its last 2 columns are
    // dropped.
    const int count = strip.width() / d.cx;
    for (int i = 0; i < count; ++i) {
        QImage image(d.cx, d.cy, QImage::Format_ARGB32);
        // A strip lower than cy leaves the remaining rows transparent; one that is higher is cut
        // off.
        image.fill(Qt::transparent);
        for (int y = 0; y < d.cy && y < strip.height(); ++y) {
            for (int x = 0; x < d.cx; ++x) {
                const int sx = i * d.cx + x;
                // The strip's own alpha is disregarded: a pixel starts out opaque, and the mask or
                // the key colour alone can hide it.
                const QRgb pixel = strip.pixel(sx, y) | 0xFF000000u;
                bool hidden = false;
                // Where the mask covers the pixel it decides, and anything but black hides.
                // Outside the mask, or without one, the key colour decides if there is one.
                if (masked && mask != nullptr && sx < mask->width() && y < mask->height())
                    hidden = (mask->pixel(sx, y) & 0xFFFFFFu) != 0;
                else if (masked && maskColour != CLR_NONE)
                    hidden = (pixel & 0xFFFFFFu) == (key & 0xFFFFFFu);
                image.setPixel(x, y, hidden ? 0u : pixel);
            }
        }
        out.push_back(image);
    }
    return out;
}

// The images of a bitmap (and its mask) for the list; empty when there are none.
std::vector<QImage> ImagesOf(const ListData& d, HBITMAP image, HBITMAP mask, COLORREF maskColour) {
    const QImage* strip = image != nullptr ? corvane::gdi::ImageOf(image) : nullptr;
    if (strip == nullptr)
        return {};
    const QImage* maskImage = mask != nullptr ? corvane::gdi::ImageOf(mask) : nullptr;
    return SplitStrip(d, *strip, maskImage, maskColour);
}

// The new images go to the end, and the index of the first is returned: three added to a list of
// five give 5.
int Append(ListData* d, const std::vector<QImage>& images) {
    if (d == nullptr || images.empty())
        return -1;
    const int first = static_cast<int>(d->images.size());
    d->images.insert(d->images.end(), images.begin(), images.end());
    return first;
}

QImage IconImage(const ListData& d, HICON icon) {
    const QIcon qicon = corvane::win::IconOf(icon);
    if (qicon.isNull())
        return QImage();
    QImage image = qicon.pixmap(d.cx, d.cy).toImage().convertToFormat(QImage::Format_ARGB32);
    // The pixmap can come out smaller than the cell, as QIcon does not enlarge, so it is stretched
    // to fill cx by cy.
    if (image.size() != QSize(d.cx, d.cy))
        image = image.scaled(d.cx, d.cy).convertToFormat(QImage::Format_ARGB32);
    return image;
}

// Copies the picture into a new bitmap (monochrome: set where the picture is white) and blits
// it with the raster operation.
void Blit(HDC dc, int x, int y, const QImage& picture, DWORD rop, bool monochrome) {
    HBITMAP bitmap = nullptr;
    if (monochrome) {
        bitmap = CreateBitmap(picture.width(), picture.height(), 1, 1, nullptr);
        if (QImage* target = corvane::gdi::ImageOf(bitmap))
            *target = picture.convertToFormat(target->format());
    } else {
        bitmap = corvane::gdi::BitmapFromImage(picture);
    }
    if (bitmap == nullptr)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, picture.width(), picture.height(), memory, 0, 0, rop);
    // The bitmap is selected out of the memory DC before either is deleted, since a bitmap must
    // not be deleted while a DC still holds it.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// The image with its pixels as pixel() gives them, readable a row at a time: these loops run
// for every icon a tree cell draws.
QImage AsArgb32(const QImage& image) {
    const QImage::Format format = image.format();
    return format == QImage::Format_ARGB32 || format == QImage::Format_RGB32
               ? image
               : image.convertToFormat(QImage::Format_ARGB32);
}

// The mask as Windows keeps it: white where the image is transparent.
QImage MaskOf(const QImage& image) {
    const QImage source = AsArgb32(image);
    QImage mask(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = qAlpha(from[x]) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return mask;
}

// The colours with black where the mask hides them (what SRCPAINT after SRCAND needs).
QImage ColoursOf(const QImage& image, COLORREF background) {
    QImage out(image.size(), QImage::Format_RGB32);
    // Black is what leaves the destination as it is under SRCPAINT and SRCINVERT. With a
    // background colour the hidden pixels take that instead, for a solid SRCCOPY.
    const QRgb bk = background == CLR_NONE
                        ? 0xFF000000u
                        : qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    const QImage source = AsArgb32(image);
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = qAlpha(from[x]) == 0 ? bk : (from[x] | 0xFF000000u);
    }
    return out;
}

// Mixes the visible pixels with the system highlight colour and makes them opaque. At 25 percent a
// channel of 100 against 200 gives (7500 + 5000) / 100 = 125.
QImage Blend(const QImage& image, int percent) {
    // QImage shares its pixels until one side is written; the first setPixel gives this copy its
    // own, so the picture in the list keeps its colours.
    QImage out = image;
    const QColor highlight = corvane::gdi::ColorOf(GetSysColor(COLOR_HIGHLIGHT));
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            auto mix = [percent](int a, int b) {
                return (a * (100 - percent) + b * percent) / 100;
            };
            out.setPixel(x, y,
                         qRgba(mix(qRed(p), highlight.red()), mix(qGreen(p), highlight.green()),
                               mix(qBlue(p), highlight.blue()), 255));
        }
    }
    return out;
}

bool DrawImage(const ListData& d, int index, HDC dc, int x, int y, UINT style) {
    // Checked before the DC's colours are touched, so a failed call has nothing to put back.
    if (!IsValidIndex(&d, index) || dc == nullptr)
        return false;
    QImage image = d.images[static_cast<size_t>(index)];
    const bool hasMask = (d.flags & ILC_MASK) != 0;
    // The mask blits read the destination's text and background colours, as on Windows.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    if (style & ILD_MASK) {
        Blit(dc, x, y, hasMask ? MaskOf(image) : QImage(image.size(), QImage::Format_RGB32),
             SRCCOPY, true);
    } else {
        if (style & ILD_BLEND50)
            image = Blend(image, 50);
        else if (style & ILD_BLEND25)
            image = Blend(image, 25);
        // ILD_IMAGE rules transparency out, ILD_TRANSPARENT asks for it even if the list has a
        // background colour, and with neither the background colour decides.
        const bool transparent =
            hasMask && !(style & ILD_IMAGE) && ((style & ILD_TRANSPARENT) || d.bk == CLR_NONE);
        if (transparent) {
            // The mask blackens the picture's shape and keeps the rest; the colours are then or-ed
            // in, black where hidden. The other way round, the mask would wipe out the colours.
            Blit(dc, x, y, MaskOf(image), SRCAND, true);
            Blit(dc, x, y, ColoursOf(image, CLR_NONE), SRCPAINT, false);
        } else {
            Blit(dc, x, y, ColoursOf(image, hasMask ? d.bk : CLR_NONE), SRCCOPY, false);
        }
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    return true;
}

// A new list of one picture, the picture's size.
HIMAGELIST ListOfPicture(const QImage& picture) {
    const HIMAGELIST list = NewList(picture.width(), picture.height(), ILC_MASK | ILC_COLOR32, 0);
    DataOf(list)->images.push_back(picture);
    return list;
}

// The one drag image of the process.
struct DragState {
    HIMAGELIST list = nullptr;  // holds the drag picture while dragging; owned
    QImage cursor;              // SetDragCursorImage's picture and hot spot
    QPoint cursorHotSpot;
    // The point inside the drag picture that sits at pos, so the picture's top left corner is pos
    // minus hotSpot.
    QPoint hotSpot;
    HWND window = nullptr;
    bool visible = false;
    QPoint pos;
    // What is on the overlay now, to draw it away again.
    bool drawn = false;
    HWND drawnWindow = nullptr;
    QPoint drawnAt;
    QImage drawnImage;
};

DragState& Drag() {
    static DragState* state = new DragState;
    return *state;
}

// Swaps in a new drag list (or none), freeing the old one.
void SetDragList(HIMAGELIST list) {
    DragState& s = Drag();
    if (s.list != nullptr)
        ImageList_Destroy(s.list);
    s.list = list;
}

void XorImage(HWND window, const QPoint& topLeft, const QImage& image) {
    // A window destroyed during the drag has taken the overlay with it, so there is nothing to
    // draw on.
    if (window != nullptr && !IsWindow(window))
        return;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    // Transparent pixels are black: exclusive-or with black leaves the window as it is.
    Blit(dc, topLeft.x(), topLeft.y(), ColoursOf(image, CLR_NONE), SRCINVERT, false);
    ReleaseDC(window, dc);
}

// Brings the overlay in line with the drag state.
void RefreshDrag() {
    DragState& s = Drag();
    const QImage picture = corvane::win::ImageListImage(s.list, 0);
    const bool want = s.list != nullptr && s.visible && !picture.isNull();
    const QPoint at = s.pos - s.hotSpot;
    // Nothing has changed; without this a repeated move to the same point would take the picture
    // off and draw it again, which flickers.
    if (s.drawn && want && s.drawnWindow == s.window && s.drawnAt == at && s.drawnImage == picture)
        return;
    if (s.drawn) {
        // Uses the recorded window, place and picture, because the current ones may already differ
        // and would leave remains behind.
        XorImage(s.drawnWindow, s.drawnAt, s.drawnImage);
        s.drawn = false;
    }
    if (want) {
        XorImage(s.window, at, picture);
        s.drawn = true;
        s.drawnWindow = s.window;
        s.drawnAt = at;
        s.drawnImage = picture;
    }
}

// Puts the cursor picture over the drag picture, hot spot on hot spot.
void MergeCursor() {
    DragState& s = Drag();
    if (s.list == nullptr || s.cursor.isNull())
        return;
    const QImage drag = corvane::win::ImageListImage(s.list, 0);
    const QPoint cursorAt = s.hotSpot - s.cursorHotSpot;
    // The union may reach left of or above the drag picture. With a 16 by 16 picture, hot spot (8,
    // 8), and a 32 by 32 cursor, hot spot (12, 12), the cursor lies at (-4, -4) and the bounds are
    // 32 by 32 from there.
    const QRect bounds = QRect(QPoint(0, 0), drag.size()).united(QRect(cursorAt, s.cursor.size()));
    QImage merged(bounds.size(), QImage::Format_ARGB32);
    merged.fill(Qt::transparent);
    {
        QPainter painter(&merged);
        // Both pictures are shifted so that the bounds start at (0, 0); in the example the drag
        // picture goes to (4, 4) and the cursor to (0, 0).
        painter.drawImage(-bounds.topLeft(), drag);
        painter.drawImage(cursorAt - bounds.topLeft(), s.cursor);
    }
    // The hot spot moves by the same shift, from (8, 8) to (12, 12), so the picture does not jump
    // under the pointer.
    s.hotSpot -= bounds.topLeft();
    SetDragList(ListOfPicture(merged));
}

}  // namespace

namespace corvane::win {

bool IsImageList(HIMAGELIST himl) {
    return DataOf(himl) != nullptr;
}

UINT ImageListFlags(HIMAGELIST himl) {
    const ListData* d = DataOf(himl);
    return d ? d->flags : 0;
}

// Returned by value, so the picture stays usable after its list is changed or destroyed. A bad
// handle or index gives a null image, which the drag code uses as its test.
QImage ImageListImage(HIMAGELIST himl, int i) {
    const ListData* d = DataOf(himl);
    if (!IsValidIndex(d, i))
        return QImage();
    return d->images[static_cast<size_t>(i)];
}

// The size must match the list's exactly, nothing is scaled. The picture is stored in the format
// it has, and AsArgb32 converts it where needed on drawing.
int ImageListAddImage(HIMAGELIST himl, const QImage& image) {
    ListData* d = DataOf(himl);
    if (d == nullptr || image.size() != QSize(d->cx, d->cy))
        return -1;
    d->images.push_back(image);
    return static_cast<int>(d->images.size()) - 1;
}

}  // namespace corvane::win

// The initial count is ignored, so a new list is empty.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int cGrow) {
    if (cx <= 0 || cy <= 0)
        return nullptr;
    return NewList(cx, cy, flags, cGrow);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    return AllLists().data.erase(himl) != 0 ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    const ListData* d = DataOf(himl);
    return d ? static_cast<int>(d->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
    ListData* d = DataOf(himl);
    if (d == nullptr)
        return FALSE;
    QImage blank(d->cx, d->cy, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    // Shrinking drops pictures from the end; growing adds fully transparent ones, to be filled in
    // by index with ImageList_Replace.
    d->images.resize(uNewCount, blank);
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    ListData* d = DataOf(himl);
    // No key colour is passed, so without a mask the images come out fully opaque.
    return d ? Append(d, ImagesOf(*d, hbmImage, hbmMask, CLR_NONE)) : -1;
}

// The key colour takes effect in a list created with ILC_MASK; otherwise pixels of that colour
// stay visible.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    ListData* d = DataOf(himl);
    return d ? Append(d, ImagesOf(*d, hbmImage, nullptr, crMask)) : -1;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
    ListData* d = DataOf(himl);
    if (!IsValidIndex(d, i))
        return FALSE;
    const std::vector<QImage> images = ImagesOf(*d, hbmImage, hbmMask, CLR_NONE);
    if (images.empty())
        return FALSE;
    // One picture is replaced, so further cells in the bitmap are ignored.
    d->images[static_cast<size_t>(i)] = images.front();
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    ListData* d = DataOf(himl);
    // An index of -1 asks to append; another index must name an existing picture.
    if (d == nullptr || (i != -1 && !IsValidIndex(d, i)))
        return -1;
    const QImage image = IconImage(*d, hicon);
    if (image.isNull())
        return -1;
    if (i == -1) {
        d->images.push_back(image);
        return static_cast<int>(d->images.size()) - 1;
    }
    d->images[static_cast<size_t>(i)] = image;
    return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    ListData* d = DataOf(himl);
    if (d == nullptr)
        return FALSE;
    // An index of -1 empties the list but keeps its handle, size and flags.
    if (i == -1) {
        d->images.clear();
        return TRUE;
    }
    if (!IsValidIndex(d, i))
        return FALSE;
    // Later pictures move down by one, so indexes callers hold above i change: after removing 2,
    // the old 3 is 2.
    d->images.erase(d->images.begin() + i);
    return TRUE;
}

// CLR_NONE as a result can mean an unknown list or a list that had no background colour.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    ListData* d = DataOf(himl);
    if (d == nullptr)
        return CLR_NONE;
    const COLORREF old = d->bk;
    d->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    const ListData* d = DataOf(himl);
    return d ? d->bk : CLR_NONE;
}

// There is no bitmap behind the list, so both handles are null. The rectangle is where the picture
// would lie in one long strip: index 2 with cx 16 gives 32 to 48.
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
    const ListData* d = DataOf(himl);
    if (!IsValidIndex(d, i) || pImageInfo == nullptr)
        return FALSE;
    *pImageInfo = IMAGEINFO{nullptr, nullptr, 0, 0, RECT{i * d->cx, 0, (i + 1) * d->cx, d->cy}};
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    const ListData* d = DataOf(himl);
    if (d == nullptr || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = d->cx;
    *cy = d->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    const ListData* d = DataOf(himl);
    return d && DrawImage(*d, i, hdcDst, x, y, fStyle) ? TRUE : FALSE;
}

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    // Taken before a running drag is ended, because himlTrack may be the drag list that
    // ImageList_GetDragImage handed out, which EndDrag destroys.
    const QImage image = corvane::win::ImageListImage(himlTrack, iTrack);
    if (image.isNull())
        return FALSE;
    DragState& s = Drag();
    if (s.list != nullptr)
        ImageList_EndDrag();
    SetDragList(ListOfPicture(image));
    s.hotSpot = QPoint(dxHotspot, dyHotspot);
    // Adds a cursor picture set before the drag began. Ending a running drag above clears the
    // cursor, so nothing is merged then.
    MergeCursor();
    RefreshDrag();
    return TRUE;
}

void ImageList_EndDrag() {
    DragState& s = Drag();
    // Hidden and refreshed first, so the overlay is off the window before the list is freed and
    // the window forgotten.
    s.visible = false;
    RefreshDrag();
    SetDragList(nullptr);
    s.cursor = QImage();
    s.window = nullptr;
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y) {
    DragState& s = Drag();
    // Something that is not a window becomes null. Position and window are kept even without a
    // drag, so a later BeginDrag shows its picture right there; the result tells whether a drag is
    // running.
    s.window = IsWindow(hwndLock) ? hwndLock : nullptr;
    s.pos = QPoint(x, y);
    s.visible = true;
    RefreshDrag();
    return s.list != nullptr ? TRUE : FALSE;
}

// Just hides the picture. The list, window and position stay, so DragEnter or DragShowNolock can
// bring it back.
BOOL ImageList_DragLeave(HWND) {
    DragState& s = Drag();
    s.visible = false;
    RefreshDrag();
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    DragState& s = Drag();
    s.pos = QPoint(x, y);
    RefreshDrag();
    return s.list != nullptr ? TRUE : FALSE;
}

BOOL ImageList_DragShowNolock(BOOL fShow) {
    DragState& s = Drag();
    s.visible = fShow != FALSE;
    RefreshDrag();
    return TRUE;
}

// Can be called before or during a drag: without one MergeCursor does nothing and the cursor waits
// for ImageList_BeginDrag.
BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot) {
    const QImage image = corvane::win::ImageListImage(himlDrag, iDrag);
    if (image.isNull())
        return FALSE;
    DragState& s = Drag();
    s.cursor = image;
    s.cursorHotSpot = QPoint(dxHotspot, dyHotspot);
    MergeCursor();
    RefreshDrag();
    return TRUE;
}

// The list stays owned by the drag state and the caller must not destroy it. It is replaced when a
// cursor is merged in and freed when the drag ends, so the handle should not be kept.
HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot) {
    DragState& s = Drag();
    if (s.list == nullptr)
        return nullptr;
    if (ppt != nullptr)
        *ppt = POINT{s.pos.x(), s.pos.y()};
    if (pptHotspot != nullptr)
        *pptHotspot = POINT{s.hotSpot.x(), s.hotSpot.y()};
    return s.list;
}
