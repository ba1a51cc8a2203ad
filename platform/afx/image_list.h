#pragma once
// CImageList: an image list (image_lists.h) as an object; the list's handle is its own unless
// the object was made by FromHandle.
//
// GUI thread only.

#include "platform/core/afx_geometry.h"
#include "platform/core/afx_object.h"
#include "platform/win32/image_lists.h"
#include "platform/win32/win_defs.h"

class CArchive;
class CBitmap;
class CDC;
class CWnd;
class QImage;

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
