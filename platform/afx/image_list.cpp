/*
 * Wraps an image list handle in an object and adds loading from a bitmap resource, saving to an
 * archive and dragging. Most calls pass straight to the ImageList_ functions with m_hImageList.
 * The flag owned_ decides whether the destructor destroys the list: Create and Attach set it,
 * Detach clears it, and the objects made by FromHandle go without it. Write and Read share one
 * stream layout, a fixed header followed by a single PNG strip of all the images, so a change to
 * one has to be matched in the other.
 */
#include "platform/afx/image_list.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_archive.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

// Objects that FromHandle made for lists nobody wraps; they never own their list.
std::map<HIMAGELIST, std::unique_ptr<CImageList>>& Temporaries() {
    // Allocated once and never freed, so no wrapper is destroyed during program exit.
    static auto* temporaries = new std::map<HIMAGELIST, std::unique_ptr<CImageList>>;
    return *temporaries;
}

// Lets a null bitmap, such as an omitted mask, travel on as a null handle; the conversion operator
// can't be applied to a null pointer.
HBITMAP HandleOf(CBitmap* bitmap) {
    return bitmap != nullptr ? static_cast<HBITMAP>(*bitmap) : nullptr;
}

}  // namespace

CImageList::~CImageList() {
    if (owned_)
        DeleteImageList();
}

// The object returned belongs to the table. Once its list is destroyed, a later call here frees
// the object, so callers must not keep the pointer longer than the list lives. Owning objects
// aren't registered: a list that one of them holds gets a separate, non-owning object.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
    auto& temporaries = Temporaries();
    // Lists destroyed behind the objects' backs (the drag image's) leave their objects here.
    std::erase_if(temporaries,
                  [](const auto& entry) { return !corvane::win::IsImageList(entry.first); });
    if (!corvane::win::IsImageList(hImageList))
        return nullptr;
    auto it = temporaries.find(hImageList);
    if (it != temporaries.end())
        return it->second.get();
    auto wrapper = std::make_unique<CImageList>();
    wrapper->m_hImageList = hImageList;
    CImageList* result = wrapper.get();
    temporaries[hImageList] = std::move(wrapper);
    return result;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    if (m_hImageList != nullptr)
        return FALSE;
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    owned_ = m_hImageList != nullptr;
    return owned_ ? TRUE : FALSE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

// Cuts a bitmap resource into images cx pixels wide, with the bitmap's height as the image height.
// A mask is kept unless crMask is CLR_NONE.
BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    if (m_hImageList != nullptr || cx <= 0)
        return FALSE;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(lpszBitmapID))
        return FALSE;
    const QImage* image = corvane::gdi::ImageOf(bitmap);
    if (image == nullptr || image->height() <= 0)
        return FALSE;
    if (!Create(cx, image->height(), crMask == CLR_NONE ? ILC_COLOR : ILC_MASK, 0, nGrow))
        return FALSE;
    // A bitmap narrower than one image still counts as success and leaves the list empty: with cx
    // 16, a bitmap 10 pixels wide holds no whole image.
    return Add(&bitmap, crMask) >= 0 || image->width() < cx;
}

// Destroys the list whether or not the object owns it; only the destructor looks at owned_.
BOOL CImageList::DeleteImageList() {
    if (m_hImageList == nullptr)
        return FALSE;
    // Kept in a local because the erase below destroys this very object when it is a temporary; no
    // member may be touched after that. Detach has cleared owned_ by then, so the destructor
    // doesn't come back here.
    const HIMAGELIST handle = Detach();
    Temporaries().erase(handle);
    ImageList_Destroy(handle);
    return TRUE;
}

// Takes over ownership, so the destructor will destroy the list unless Detach is called first.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (m_hImageList != nullptr || !corvane::win::IsImageList(hImageList))
        return FALSE;
    m_hImageList = hImageList;
    owned_ = true;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    const HIMAGELIST handle = m_hImageList;
    m_hImageList = nullptr;
    owned_ = false;
    return handle;
}

int CImageList::GetImageCount() const {
    return ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ImageList_AddMasked(m_hImageList, HandleOf(pbmImage), crMask);
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Add(m_hImageList, HandleOf(pbmImage), HandleOf(pbmMask));
}

int CImageList::Add(HICON hIcon) {
    // Index -1 tells ImageList_ReplaceIcon to append the icon instead of replacing an image.
    return Replace(-1, hIcon);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Replace(m_hImageList, nImage, HandleOf(pbmImage), HandleOf(pbmMask));
}

int CImageList::Replace(int nImage, HICON hIcon) {
    return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon);
}

BOOL CImageList::Remove(int nImage) {
    return ImageList_Remove(m_hImageList, nImage);
}

BOOL CImageList::SetImageCount(UINT uNewCount) {
    return ImageList_SetImageCount(m_hImageList, uNewCount);
}

COLORREF CImageList::SetBkColor(COLORREF cr) {
    return ImageList_SetBkColor(m_hImageList, cr);
}

COLORREF CImageList::GetBkColor() const {
    return ImageList_GetBkColor(m_hImageList);
}

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    return ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    return ImageList_GetIconSize(m_hImageList, cx, cy);
}

HICON CImageList::ExtractIcon(int nImage) {
    const QImage image = ImageAt(nImage);
    if (image.isNull())
        return nullptr;
    return corvane::win::IconFromImage(image);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (pDC == nullptr)
        return FALSE;
    return ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

QImage CImageList::ImageAt(int nImage) const {
    return corvane::win::ImageListImage(m_hImageList, nImage);
}

namespace {

constexpr char kStreamMagic[4] = {'C', 'V', 'I', 'L'};
constexpr uint16_t kStreamVersion = 1;
// Magic 4 bytes, version 2, image count 2, width 4, height 4, flags 4, background colour 4 and PNG
// length 4, which makes 28.
constexpr size_t kStreamHeaderSize = 28;
// Bounds that keep a damaged length or size from asking for absurd memory.
constexpr int kMaxSide = 4096;
constexpr uint32_t kMaxPngBytes = 64u << 20;

// Stores the low bytes of the value, least significant first, whatever the byte order of the
// machine: 0x1234 in 2 bytes becomes 0x34, 0x12. GetLE reverses it. At most 4 bytes fit the value.
void PutLE(BYTE* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}

uint32_t GetLE(const BYTE* in, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

BOOL CImageList::Write(CArchive* pArchive) {
    int cx = 0;
    int cy = 0;
    if (!ImageList_GetIconSize(m_hImageList, &cx, &cy) || pArchive == nullptr)
        return FALSE;
    const int count = GetImageCount();
    QByteArray png;
    if (count > 0) {
        // The images lie side by side: three of 16 by 16 make a strip of 48 by 16, and pixel (0,
        // 0) of image 1 lands at (16, 0). An image smaller than cx by cy leaves the rest of its
        // cell transparent.
        QImage strip(cx * count, cy, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        // Pixel for pixel: painting would round colours under partial alpha.
        for (int i = 0; i < count; ++i) {
            const QImage image = ImageAt(i).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < cy && y < image.height(); ++y) {
                for (int x = 0; x < cx && x < image.width(); ++x)
                    strip.setPixel(i * cx + x, y, image.pixel(x, y));
            }
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is finished before anything reaches the archive, because the header needs its
        // length and a failed encoding then leaves the archive untouched.
        if (!strip.save(&buffer, "PNG"))
            return FALSE;
    }
    BYTE header[kStreamHeaderSize];
    std::memcpy(header, kStreamMagic, 4);
    PutLE(header + 4, kStreamVersion, 2);
    PutLE(header + 6, static_cast<uint32_t>(count), 2);
    PutLE(header + 8, static_cast<uint32_t>(cx), 4);
    PutLE(header + 12, static_cast<uint32_t>(cy), 4);
    PutLE(header + 16, corvane::win::ImageListFlags(m_hImageList), 4);
    // All 32 bits are stored, so CLR_NONE (0xFFFFFFFF) survives the round trip.
    PutLE(header + 20, GetBkColor(), 4);
    PutLE(header + 24, static_cast<uint32_t>(png.size()), 4);
    pArchive->Write(header, sizeof header);
    // An empty list is saved as the header alone, with length 0.
    if (!png.isEmpty())
        pArchive->Write(png.constData(), static_cast<UINT>(png.size()));
    return TRUE;
}

// Replaces the current list with one from the archive. The old list goes first, and the new one is
// created only after the whole stream has been checked, so a FALSE result leaves the object
// without a list.
BOOL CImageList::Read(CArchive* pArchive) {
    if (m_hImageList != nullptr)
        DeleteImageList();
    if (pArchive == nullptr)
        return FALSE;
    BYTE header[kStreamHeaderSize];
    if (pArchive->Read(header, sizeof header) != sizeof header ||
        std::memcmp(header, kStreamMagic, 4) != 0 || GetLE(header + 4, 2) != kStreamVersion)
        return FALSE;
    const int count = static_cast<int>(GetLE(header + 6, 2));
    const auto cx = static_cast<int32_t>(GetLE(header + 8, 4));
    const auto cy = static_cast<int32_t>(GetLE(header + 12, 4));
    const uint32_t length = GetLE(header + 24, 4);
    // Sizes above the int32_t range turn negative in the casts and fail the first tests. Count and
    // length must be zero together. The strip may be 4096 * 16 = 65536 pixels wide, enough for
    // 4096 images of width 16; this also keeps the plain int product cx * count below from
    // overflowing.
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide || length > kMaxPngBytes ||
        (count == 0) != (length == 0) || int64_t(cx) * count > int64_t(kMaxSide) * 16)
        return FALSE;
    // Read in pieces so that a length larger than the stream costs no more than the stream.
    QByteArray png;
    while (static_cast<uint32_t>(png.size()) < length) {
        BYTE chunk[4096];
        // A length of 10000 is asked for as 4096, 4096 and 1808 bytes when each read is filled. A
        // short read just takes more rounds, while a read of nothing means that the stream ended
        // early.
        const UINT want = std::min<UINT>(sizeof chunk, length - static_cast<uint32_t>(png.size()));
        const UINT got = pArchive->Read(chunk, want);
        if (got == 0)
            return FALSE;
        png.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(got));
    }
    std::vector<QImage> images;
    if (count > 0) {
        QImage strip;
        // The decoded size must agree with the header exactly, since the copies below take their
        // positions from the header's cx and count.
        if (!strip.loadFromData(png, "PNG") || strip.width() != cx * count || strip.height() != cy)
            return FALSE;
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < count; ++i)
            images.push_back(strip.copy(i * cx, 0, cx, cy));
    }
    if (!Create(cx, cy, GetLE(header + 16, 4), 0, 0))
        return FALSE;
    SetBkColor(GetLE(header + 20, 4));
    for (const QImage& image : images)
        corvane::win::ImageListAddImage(m_hImageList, image);
    return TRUE;
}

BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot) {
    return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
}

// Takes no list handle, and neither do DragEnter, DragMove, DragLeave and DragShowNolock: the drag
// in progress is kept by the ImageList_ functions and not by this object, so any CImageList can
// steer it.
void CImageList::EndDrag() {
    ImageList_EndDrag();
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point) {
    return ImageList_DragEnter(pWndLock ? pWndLock->GetSafeHwnd() : nullptr, point.x, point.y);
}

BOOL CImageList::DragLeave(CWnd* pWndLock) {
    return ImageList_DragLeave(pWndLock ? pWndLock->GetSafeHwnd() : nullptr);
}

BOOL CImageList::DragMove(CPoint pt) {
    return ImageList_DragMove(pt.x, pt.y);
}

BOOL CImageList::DragShowNolock(BOOL bShow) {
    return ImageList_DragShowNolock(bShow);
}

BOOL CImageList::SetDragCursorImage(int nDrag, CPoint ptHotSpot) {
    return ImageList_SetDragCursorImage(m_hImageList, nDrag, ptHotSpot.x, ptHotSpot.y);
}

// The result is a non-owning object from the temporaries table, or null when the handle returned
// isn't a live image list.
CImageList* CImageList::GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot) {
    return FromHandle(ImageList_GetDragImage(lpPoint, lpPointHotSpot));
}
