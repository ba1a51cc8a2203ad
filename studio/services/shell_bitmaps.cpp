/*
 * Draws icons, image-list images and overlaid bitmaps into new bitmaps through short-lived memory
 * DCs. Each function makes a MemoryCanvas, selects its new bitmap, paints it white and draws on
 * top. The bitmap goes to the caller, who must delete it, while the canvas's destructor deselects
 * it and frees the DCs.
 */
#include "studio/services/shell_bitmaps.h"

#include "platform/afx/image_list.h"
#include "platform/core/resources.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_state.h"

namespace {

// The desktop DC and a memory DC with a bitmap selected, released in reverse order.
class MemoryCanvas {
public:
    MemoryCanvas() : m_desktop(GetDC(nullptr)) {
        if (m_desktop != nullptr)
            m_dc = CreateCompatibleDC(m_desktop);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    // The old bitmap goes back first: a bitmap still selected cannot be deleted or selected into
    // another DC, and the callers return theirs for such use.
    ~MemoryCanvas() {
        if (m_dc != nullptr) {
            if (m_previous != nullptr)
                SelectObject(m_dc, m_previous);
            DeleteDC(m_dc);
        }
        if (m_desktop != nullptr)
            ReleaseDC(nullptr, m_desktop);
    }

    HDC desktop() const { return m_desktop; }
    HDC dc() const { return m_dc; }
    // Call it once per canvas, as only one previous object is kept for the destructor to put back.
    // On false the bitmap stays the caller's to delete.
    bool Select(HBITMAP bitmap) {
        if (m_dc == nullptr || bitmap == nullptr)
            return false;
        m_previous = SelectObject(m_dc, bitmap);
        return m_previous != nullptr;
    }

private:
    HDC m_desktop = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// A white bitmap of the desktop's format selected into the canvas; null when either fails.
HBITMAP NewWhiteBitmap(MemoryCanvas& canvas, int width, int height) {
    if (canvas.dc() == nullptr)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.desktop(), width, height);
    if (bitmap == nullptr)
        return nullptr;
    // A bitmap that could not be selected reaches no caller, so it is deleted here.
    if (!canvas.Select(bitmap)) {
        DeleteObject(bitmap);
        return nullptr;
    }
    PatBlt(canvas.dc(), 0, 0, width, height, WHITENESS);
    return bitmap;
}

}  // namespace

HBITMAP CreateBitmapFromIcon(HICON icon, int width, int height, int iconWidth, int iconHeight,
                             BOOL compatible) {
    if (icon == nullptr)
        return nullptr;
    MemoryCanvas canvas;
    if (canvas.dc() == nullptr)
        return nullptr;
    HBITMAP bitmap = compatible ? CreateCompatibleBitmap(canvas.desktop(), width, height)
                                : CreateBitmap(width, height, 8, 8, nullptr);
    if (bitmap == nullptr)
        return nullptr;
    if (!canvas.Select(bitmap)) {
        DeleteObject(bitmap);
        return nullptr;
    }
    PatBlt(canvas.dc(), 0, 0, width, height, WHITENESS);
    DrawState(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, iconWidth,
              iconHeight, DST_ICON | DSS_NORMAL);
    return bitmap;
}

HBITMAP CombineBitmapWithOverlay(HBITMAP base, UINT overlayId) {
    BITMAP info{};
    if (base == nullptr || GetObjectA(base, sizeof(info), &info) == 0)
        return nullptr;
    MemoryCanvas canvas;
    HBITMAP combined = NewWhiteBitmap(canvas, info.bmWidth, info.bmHeight);
    if (combined == nullptr)
        return nullptr;
    // A DC holds one bitmap at a time, so the base needs a canvas of its own. If it cannot be
    // selected, the result stays white below the overlay.
    MemoryCanvas source;
    if (source.Select(base))
        BitBlt(canvas.dc(), 0, 0, info.bmWidth, info.bmHeight, source.dc(), 0, 0, SRCCOPY);
    const LPCSTR name = MAKEINTRESOURCE(overlayId);
    HBITMAP overlay = LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name);
    if (overlay != nullptr) {
        {
            // The inner block ends this canvas before DeleteObject, which fails on a bitmap still
            // selected.
            MemoryCanvas mask;
            // MERGEPAINT ORs the inverted overlay in: over a base byte of 0x40, overlay white
            // (0xFF) leaves 0x40 and overlay black (0x00) gives 0xFF, white.
            if (mask.Select(overlay))
                BitBlt(canvas.dc(), 0, 0, info.bmWidth, info.bmHeight, mask.dc(), 0, 0, MERGEPAINT);
        }
        DeleteObject(overlay);
    }
    return combined;
}

HBITMAP CreateBitmapFromImageList(HIMAGELIST list, int index, UINT style) {
    IMAGEINFO info{};
    if (list == nullptr || !ImageList_GetImageInfo(list, index, &info))
        return nullptr;
    // The rectangle is the image's place within the list's bitmap, so left 16 and right 32 give a
    // width of 16.
    const int width = info.rcImage.right - info.rcImage.left;
    const int height = info.rcImage.bottom - info.rcImage.top;
    MemoryCanvas canvas;
    HBITMAP bitmap = NewWhiteBitmap(canvas, width, height);
    if (bitmap == nullptr)
        return nullptr;
    ImageList_Draw(list, index, canvas.dc(), 0, 0, style);
    return bitmap;
}
