#pragma once
// Image lists: lists of same-sized images with optional masks, drawn into a device context and
// used as the drag image of drag and drop. The class library's CImageList wraps these handles.
//
// Images are kept as 32-bit pictures whose alpha is the mask (masked pixels transparent). Draw
// goes through the device context's own blits (mask with SRCAND, then the image with SRCPAINT,
// as Windows does), so it works on every DC target: a window being painted, a memory DC, and a
// window's overlay outside painting.
//
// The drag image (ImageList_BeginDrag ... ImageList_EndDrag) is one per process, as on
// Windows. While shown it is an exclusive-or image on the overlay of the window given to
// ImageList_DragEnter (gdi_overlay.h), so a test reads it from the overlay's shape list;
// moving it draws it away and again.
//
// GUI thread only.

#include "platform/win32/win_defs.h"

class QImage;

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

// Create flags.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Draw styles.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_SELECTED = ILD_BLEND50;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct IMAGEINFO {
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    RECT rcImage;
};

// Null when the sizes are not positive. cGrow is kept for callers that read it; the list grows
// as needed.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);

int ImageList_GetImageCount(HIMAGELIST himl);
// New images are blank (transparent); a smaller count drops the last ones.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
// Appends the bitmap's images (its width / cx of them). hbmMask: white (set) pixels are
// transparent when the list has a mask; null means none. The index of the first, or -1.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// As ImageList_Add, pixels of crMask becoming transparent; CLR_NONE means no mask.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// i -1 appends. The index of the image, or -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST himl, int i);

// The colour behind masked pixels in ILD_NORMAL drawing; CLR_NONE draws them transparent.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// The images sit side by side in one strip, as in a list made from a bitmap.
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// The drag image: a copy of the image with its hot spot, so a drag outlives the list it started
// from. DragEnter shows it at the point of the window's client area (null: the desktop, which
// only records).
BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
void ImageList_EndDrag();
BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
BOOL ImageList_DragLeave(HWND hwndLock);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL fShow);
// Combines the image with the drag image (the cursor picture beside the dragged one).
BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot);
// The list holding the drag picture while dragging (null otherwise), with the position and the
// hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot);

namespace corvane::win {

bool IsImageList(HIMAGELIST himl);
UINT ImageListFlags(HIMAGELIST himl);
// The picture of an image with its mask as alpha (a null image for a bad list or index).
QImage ImageListImage(HIMAGELIST himl, int i);
// Appends a picture of the list's size as it is, its alpha as the mask; the index, or -1.
int ImageListAddImage(HIMAGELIST himl, const QImage& image);

}  // namespace corvane::win
