#pragma once
// CImageList: a list of same-sized images with optional masks, drawn through a CDC and used as
// the drag image of drag and drop.
//
// Images are kept as 32-bit pictures whose alpha is the mask (masked pixels transparent). Draw
// goes through the device context's own blits (mask with SRCAND, then the image with SRCPAINT,
// as Windows does), so it works on every DC target: a window being painted, a memory DC, and a
// window's overlay outside painting.
//
// The drag image (BeginDrag ... EndDrag) is one per process, as on Windows. While shown it is
// an exclusive-or image on the overlay of the window given to DragEnter (gdi_overlay.h), so a
// test reads it from the overlay's shape list; moving it draws it away and again.
//
// GUI thread only.

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_object.h"
#include "platform/win32/win_defs.h"

class CArchive;
class CBitmap;
class CDC;
class CWnd;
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

class CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() override;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }  // NOLINT
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    // A temporary object for a handle the list does not own; null for unknown handles.
    static CImageList* FromHandle(HIMAGELIST hImageList);

    // FALSE when the list exists already or the sizes are not positive. nGrow is kept for
    // callers that read it; the list grows as needed.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // The images of a bitmap resource, cx pixels wide each; crMask CLR_NONE means no mask.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();

    int GetImageCount() const;
    // Appends the bitmap's images (its width / cx of them); pixels of crMask become
    // transparent when the list has a mask. The index of the first, or -1.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    // pbmMask: white (set) pixels are transparent; null means none.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    int Add(HICON hIcon);
    BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
    int Replace(int nImage, HICON hIcon);
    // -1 removes every image.
    BOOL Remove(int nImage);
    BOOL SetImageCount(UINT uNewCount);

    // The colour behind masked pixels in ILD_NORMAL drawing; CLR_NONE draws them transparent.
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
    BOOL GetIconSize(int* cx, int* cy) const;
    // A new icon of the image (free it with DestroyIcon); null for a bad index.
    HICON ExtractIcon(int nImage);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);

    // The drag image: the image with its hot spot; DragEnter shows it at the point of the
    // window's client area (null: the desktop, which only records).
    BOOL BeginDrag(int nImage, CPoint ptHotSpot);
    static void EndDrag();
    static BOOL DragEnter(CWnd* pWndLock, CPoint point);
    static BOOL DragLeave(CWnd* pWndLock);
    static BOOL DragMove(CPoint pt);
    static BOOL DragShowNolock(BOOL bShow);
    // Combines the image with the drag image (the cursor picture beside the dragged one).
    BOOL SetDragCursorImage(int nDrag, CPoint ptHotSpot);
    // The drag image list while dragging (null otherwise), with the hot spot.
    static CImageList* GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot);

    // The picture of an image with its mask as alpha (a null image for a bad index).
    QImage ImageAt(int nImage) const;

    // The list as a stream of our own (a list written on Windows does not read back), all
    // integers little-endian:
    //   "CVIL", 16-bit version 1, 16-bit image count, 32-bit cx, cy, create flags and
    //   background colour, 32-bit length n, then n bytes: the images side by side as one PNG
    //   (count * cx by cy, alpha as mask); n is 0 for an empty list.
    // The stream ends where its length says, so a reader can find what follows it.
    // Write: FALSE for a list not created. Read replaces the list with the one read; FALSE,
    // and no list, when the stream is cut short or not of this form.
    BOOL Write(CArchive* pArchive);
    BOOL Read(CArchive* pArchive);

private:
    bool owned_ = false;
};

// The flat functions the studio calls.
BOOL ImageList_DragShowNolock(BOOL fShow);
BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
void ImageList_EndDrag();
BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
BOOL ImageList_DragLeave(HWND hwndLock);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
