#include "platform/afx/image_list.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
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

struct ListData {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 0;
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images;  // ARGB32; alpha 0 where the mask hides the pixel
};

struct Lists {
    std::map<HIMAGELIST, std::unique_ptr<ListData>> data;
    // Objects that FromHandle made for lists nobody wraps; they never own their list.
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> temporaries;
    uintptr_t next = 0x51000;
};

Lists& AllLists() {
    static Lists* lists = new Lists;
    return *lists;
}

ListData* DataOf(HIMAGELIST handle) {
    auto it = AllLists().data.find(handle);
    return it == AllLists().data.end() ? nullptr : it->second.get();
}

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
    const QRgb key = qRgb(GetRValue(maskColour), GetGValue(maskColour), GetBValue(maskColour));
    const int count = strip.width() / d.cx;
    for (int i = 0; i < count; ++i) {
        QImage image(d.cx, d.cy, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < d.cy && y < strip.height(); ++y) {
            for (int x = 0; x < d.cx; ++x) {
                const int sx = i * d.cx + x;
                const QRgb pixel = strip.pixel(sx, y) | 0xFF000000u;
                bool hidden = false;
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

QImage IconImage(const ListData& d, HICON icon) {
    const QIcon qicon = corvane::win::IconOf(icon);
    if (qicon.isNull())
        return QImage();
    QImage image = qicon.pixmap(d.cx, d.cy).toImage().convertToFormat(QImage::Format_ARGB32);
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
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// The mask as Windows keeps it: white where the image is transparent.
QImage MaskOf(const QImage& image) {
    QImage mask(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, qAlpha(image.pixel(x, y)) == 0 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    return mask;
}

// The colours with black where the mask hides them (what SRCPAINT after SRCAND needs).
QImage ColoursOf(const QImage& image, COLORREF background) {
    QImage out(image.size(), QImage::Format_RGB32);
    const QRgb bk = background == CLR_NONE
                        ? 0xFF000000u
                        : qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.setPixel(x, y, qAlpha(p) == 0 ? bk : (p | 0xFF000000u));
        }
    }
    return out;
}

QImage Blend(const QImage& image, int percent) {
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
        const bool transparent =
            hasMask && !(style & ILD_IMAGE) && ((style & ILD_TRANSPARENT) || d.bk == CLR_NONE);
        if (transparent) {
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

// The one drag image of the process.
struct DragState {
    std::unique_ptr<CImageList> list;  // holds the drag picture while dragging
    QImage cursor;                     // SetDragCursorImage's picture and hot spot
    QPoint cursorHotSpot;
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

void XorImage(HWND window, const QPoint& topLeft, const QImage& image) {
    if (window != nullptr && !IsWindow(window))
        return;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    // Transparent pixels are black: exclusive-or with black leaves the window as it is.
    Blit(dc, topLeft.x(), topLeft.y(), ColoursOf(image, CLR_NONE), SRCINVERT, false);
    ReleaseDC(window, dc);
}

QImage DragPicture() {
    DragState& s = Drag();
    if (!s.list)
        return QImage();
    return s.list->ImageAt(0);
}

// Brings the overlay in line with the drag state.
void RefreshDrag() {
    DragState& s = Drag();
    const QImage picture = DragPicture();
    const bool want = s.list != nullptr && s.visible && !picture.isNull();
    const QPoint at = s.pos - s.hotSpot;
    if (s.drawn && want && s.drawnWindow == s.window && s.drawnAt == at && s.drawnImage == picture)
        return;
    if (s.drawn) {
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
    if (!s.list || s.cursor.isNull())
        return;
    const QImage drag = s.list->ImageAt(0);
    const QPoint cursorAt = s.hotSpot - s.cursorHotSpot;
    const QRect bounds = QRect(QPoint(0, 0), drag.size()).united(QRect(cursorAt, s.cursor.size()));
    QImage merged(bounds.size(), QImage::Format_ARGB32);
    merged.fill(Qt::transparent);
    {
        QPainter painter(&merged);
        painter.drawImage(-bounds.topLeft(), drag);
        painter.drawImage(cursorAt - bounds.topLeft(), s.cursor);
    }
    auto list = std::make_unique<CImageList>();
    list->Create(merged.width(), merged.height(), ILC_MASK | ILC_COLOR32, 1, 0);
    ListData* d = DataOf(list->m_hImageList);
    d->images.push_back(merged);
    s.hotSpot -= bounds.topLeft();
    s.list = std::move(list);
}

}  // namespace

CImageList::~CImageList() {
    if (owned_)
        DeleteImageList();
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
    if (DataOf(hImageList) == nullptr)
        return nullptr;
    auto& temporaries = AllLists().temporaries;
    auto it = temporaries.find(hImageList);
    if (it != temporaries.end())
        return it->second.get();
    auto wrapper = std::make_unique<CImageList>();
    wrapper->m_hImageList = hImageList;
    CImageList* result = wrapper.get();
    temporaries[hImageList] = std::move(wrapper);
    return result;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int, int nGrow) {
    if (m_hImageList != nullptr || cx <= 0 || cy <= 0)
        return FALSE;
    m_hImageList = NewList(cx, cy, nFlags, nGrow);
    owned_ = true;
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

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
    return Add(&bitmap, crMask) >= 0 || image->width() < cx;
}

BOOL CImageList::DeleteImageList() {
    if (m_hImageList == nullptr)
        return FALSE;
    // The drag image is a copy: a drag outlives the list it started from.
    const HIMAGELIST handle = Detach();
    AllLists().temporaries.erase(handle);
    AllLists().data.erase(handle);
    return TRUE;
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (m_hImageList != nullptr || DataOf(hImageList) == nullptr)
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
    const ListData* d = DataOf(m_hImageList);
    return d ? static_cast<int>(d->images.size()) : 0;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    ListData* d = DataOf(m_hImageList);
    const QImage* strip = pbmImage ? corvane::gdi::ImageOf(*pbmImage) : nullptr;
    if (d == nullptr || strip == nullptr)
        return -1;
    std::vector<QImage> images = SplitStrip(*d, *strip, nullptr, crMask);
    if (images.empty())
        return -1;
    const int first = static_cast<int>(d->images.size());
    d->images.insert(d->images.end(), images.begin(), images.end());
    return first;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    ListData* d = DataOf(m_hImageList);
    const QImage* strip = pbmImage ? corvane::gdi::ImageOf(*pbmImage) : nullptr;
    if (d == nullptr || strip == nullptr)
        return -1;
    const QImage* mask = pbmMask ? corvane::gdi::ImageOf(*pbmMask) : nullptr;
    std::vector<QImage> images = SplitStrip(*d, *strip, mask, CLR_NONE);
    if (images.empty())
        return -1;
    const int first = static_cast<int>(d->images.size());
    d->images.insert(d->images.end(), images.begin(), images.end());
    return first;
}

int CImageList::Add(HICON hIcon) {
    return Replace(-1, hIcon);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    ListData* d = DataOf(m_hImageList);
    const QImage* strip = pbmImage ? corvane::gdi::ImageOf(*pbmImage) : nullptr;
    if (!IsValidIndex(d, nImage) || strip == nullptr)
        return FALSE;
    const QImage* mask = pbmMask ? corvane::gdi::ImageOf(*pbmMask) : nullptr;
    std::vector<QImage> images = SplitStrip(*d, *strip, mask, CLR_NONE);
    if (images.empty())
        return FALSE;
    d->images[static_cast<size_t>(nImage)] = images.front();
    return TRUE;
}

int CImageList::Replace(int nImage, HICON hIcon) {
    ListData* d = DataOf(m_hImageList);
    if (d == nullptr || (nImage != -1 && !IsValidIndex(d, nImage)))
        return -1;
    const QImage image = IconImage(*d, hIcon);
    if (image.isNull())
        return -1;
    if (nImage == -1) {
        d->images.push_back(image);
        return static_cast<int>(d->images.size()) - 1;
    }
    d->images[static_cast<size_t>(nImage)] = image;
    return nImage;
}

BOOL CImageList::Remove(int nImage) {
    ListData* d = DataOf(m_hImageList);
    if (d == nullptr)
        return FALSE;
    if (nImage == -1) {
        d->images.clear();
        return TRUE;
    }
    if (!IsValidIndex(d, nImage))
        return FALSE;
    d->images.erase(d->images.begin() + nImage);
    return TRUE;
}

BOOL CImageList::SetImageCount(UINT uNewCount) {
    ListData* d = DataOf(m_hImageList);
    if (d == nullptr)
        return FALSE;
    QImage blank(d->cx, d->cy, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    d->images.resize(uNewCount, blank);
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF cr) {
    ListData* d = DataOf(m_hImageList);
    if (d == nullptr)
        return CLR_NONE;
    const COLORREF old = d->bk;
    d->bk = cr;
    return old;
}

COLORREF CImageList::GetBkColor() const {
    const ListData* d = DataOf(m_hImageList);
    return d ? d->bk : CLR_NONE;
}

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    const ListData* d = DataOf(m_hImageList);
    if (!IsValidIndex(d, nImage) || pImageInfo == nullptr)
        return FALSE;
    // The images sit side by side in one strip, as in a list made from a bitmap.
    *pImageInfo =
        IMAGEINFO{nullptr, nullptr, 0, 0, RECT{nImage * d->cx, 0, (nImage + 1) * d->cx, d->cy}};
    return TRUE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const {
    const ListData* d = DataOf(m_hImageList);
    if (d == nullptr || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = d->cx;
    *cy = d->cy;
    return TRUE;
}

HICON CImageList::ExtractIcon(int nImage) {
    const QImage image = ImageAt(nImage);
    if (image.isNull())
        return nullptr;
    return corvane::win::IconFromImage(image);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    const ListData* d = DataOf(m_hImageList);
    if (d == nullptr || pDC == nullptr)
        return FALSE;
    return DrawImage(*d, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle) ? TRUE : FALSE;
}

QImage CImageList::ImageAt(int nImage) const {
    const ListData* d = DataOf(m_hImageList);
    if (!IsValidIndex(d, nImage))
        return QImage();
    return d->images[static_cast<size_t>(nImage)];
}

namespace {

constexpr char kStreamMagic[4] = {'C', 'V', 'I', 'L'};
constexpr uint16_t kStreamVersion = 1;
constexpr size_t kStreamHeaderSize = 28;
// Bounds that keep a damaged length or size from asking for absurd memory.
constexpr int kMaxSide = 4096;
constexpr uint32_t kMaxPngBytes = 64u << 20;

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
    const ListData* d = DataOf(m_hImageList);
    if (d == nullptr || pArchive == nullptr)
        return FALSE;
    const int count = static_cast<int>(d->images.size());
    QByteArray png;
    if (count > 0) {
        QImage strip(d->cx * count, d->cy, QImage::Format_ARGB32);
        strip.fill(Qt::transparent);
        // Pixel for pixel: painting would round colours under partial alpha.
        for (int i = 0; i < count; ++i) {
            const QImage image =
                d->images[static_cast<size_t>(i)].convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < d->cy && y < image.height(); ++y) {
                for (int x = 0; x < d->cx && x < image.width(); ++x)
                    strip.setPixel(i * d->cx + x, y, image.pixel(x, y));
            }
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!strip.save(&buffer, "PNG"))
            return FALSE;
    }
    BYTE header[kStreamHeaderSize];
    std::memcpy(header, kStreamMagic, 4);
    PutLE(header + 4, kStreamVersion, 2);
    PutLE(header + 6, static_cast<uint32_t>(count), 2);
    PutLE(header + 8, static_cast<uint32_t>(d->cx), 4);
    PutLE(header + 12, static_cast<uint32_t>(d->cy), 4);
    PutLE(header + 16, d->flags, 4);
    PutLE(header + 20, d->bk, 4);
    PutLE(header + 24, static_cast<uint32_t>(png.size()), 4);
    pArchive->Write(header, sizeof header);
    if (!png.isEmpty())
        pArchive->Write(png.constData(), static_cast<UINT>(png.size()));
    return TRUE;
}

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
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide || length > kMaxPngBytes ||
        (count == 0) != (length == 0) || int64_t(cx) * count > int64_t(kMaxSide) * 16)
        return FALSE;
    // Read in pieces so that a length larger than the stream costs no more than the stream.
    QByteArray png;
    while (static_cast<uint32_t>(png.size()) < length) {
        BYTE chunk[4096];
        const UINT want = std::min<UINT>(sizeof chunk, length - static_cast<uint32_t>(png.size()));
        const UINT got = pArchive->Read(chunk, want);
        if (got == 0)
            return FALSE;
        png.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(got));
    }
    std::vector<QImage> images;
    if (count > 0) {
        QImage strip;
        if (!strip.loadFromData(png, "PNG") || strip.width() != cx * count || strip.height() != cy)
            return FALSE;
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < count; ++i)
            images.push_back(strip.copy(i * cx, 0, cx, cy));
    }
    m_hImageList = NewList(cx, cy, GetLE(header + 16, 4), 0);
    owned_ = true;
    ListData* d = DataOf(m_hImageList);
    d->bk = GetLE(header + 20, 4);
    d->images = std::move(images);
    return TRUE;
}

BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot) {
    const QImage image = ImageAt(nImage);
    if (image.isNull())
        return FALSE;
    DragState& s = Drag();
    if (s.list)
        EndDrag();
    auto list = std::make_unique<CImageList>();
    list->Create(image.width(), image.height(), ILC_MASK | ILC_COLOR32, 1, 0);
    DataOf(list->m_hImageList)->images.push_back(image);
    s.list = std::move(list);
    s.hotSpot = QPoint(ptHotSpot.x, ptHotSpot.y);
    MergeCursor();
    RefreshDrag();
    return TRUE;
}

void CImageList::EndDrag() {
    DragState& s = Drag();
    s.visible = false;
    RefreshDrag();
    s.list.reset();
    s.cursor = QImage();
    s.window = nullptr;
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point) {
    DragState& s = Drag();
    s.window = pWndLock ? pWndLock->GetSafeHwnd() : nullptr;
    s.pos = QPoint(point.x, point.y);
    s.visible = true;
    RefreshDrag();
    return s.list ? TRUE : FALSE;
}

BOOL CImageList::DragLeave(CWnd*) {
    DragState& s = Drag();
    s.visible = false;
    RefreshDrag();
    return TRUE;
}

BOOL CImageList::DragMove(CPoint pt) {
    DragState& s = Drag();
    s.pos = QPoint(pt.x, pt.y);
    RefreshDrag();
    return s.list ? TRUE : FALSE;
}

BOOL CImageList::DragShowNolock(BOOL bShow) {
    DragState& s = Drag();
    s.visible = bShow != FALSE;
    RefreshDrag();
    return TRUE;
}

BOOL CImageList::SetDragCursorImage(int nDrag, CPoint ptHotSpot) {
    const QImage image = ImageAt(nDrag);
    if (image.isNull())
        return FALSE;
    DragState& s = Drag();
    s.cursor = image;
    s.cursorHotSpot = QPoint(ptHotSpot.x, ptHotSpot.y);
    MergeCursor();
    RefreshDrag();
    return TRUE;
}

CImageList* CImageList::GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot) {
    DragState& s = Drag();
    if (!s.list)
        return nullptr;
    if (lpPoint != nullptr)
        *lpPoint = POINT{s.pos.x(), s.pos.y()};
    if (lpPointHotSpot != nullptr)
        *lpPointHotSpot = POINT{s.hotSpot.x(), s.hotSpot.y()};
    return s.list.get();
}

BOOL ImageList_DragShowNolock(BOOL fShow) {
    return CImageList::DragShowNolock(fShow);
}

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    CImageList* list = CImageList::FromHandle(himlTrack);
    return list ? list->BeginDrag(iTrack, CPoint(dxHotspot, dyHotspot)) : FALSE;
}

void ImageList_EndDrag() {
    CImageList::EndDrag();
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y) {
    return CImageList::DragEnter(CWnd::FromHandle(hwndLock), CPoint(x, y));
}

BOOL ImageList_DragLeave(HWND hwndLock) {
    return CImageList::DragLeave(CWnd::FromHandle(hwndLock));
}

BOOL ImageList_DragMove(int x, int y) {
    return CImageList::DragMove(CPoint(x, y));
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot) {
    CImageList* list = CImageList::FromHandle(himlDrag);
    return list ? list->SetDragCursorImage(iDrag, CPoint(dxHotspot, dyHotspot)) : FALSE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
    CImageList* list = CImageList::FromHandle(himl);
    return list ? list->GetImageInfo(i, pImageInfo) : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    const ListData* d = DataOf(himl);
    return d ? static_cast<int>(d->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    CImageList* list = CImageList::FromHandle(himl);
    return list ? list->GetIconSize(cx, cy) : FALSE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    const ListData* d = DataOf(himl);
    return d && DrawImage(*d, i, hdcDst, x, y, fStyle) ? TRUE : FALSE;
}
