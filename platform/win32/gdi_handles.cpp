// GDI objects: pens, brushes, fonts, bitmaps and palettes, stock objects and system colours,
// and the Qt objects behind them.

#include "platform/win32/gdi.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/internal/gdi_tables.h"
#include "platform/win32/resources.h"

using corvane::gdi::Add;
using corvane::gdi::DeviceContext;
using corvane::gdi::Find;
using corvane::gdi::FindDc;
using corvane::gdi::FindOf;
using corvane::gdi::GdiObject;
using corvane::gdi::Objects;
using corvane::gdi::ObjectTable;
using corvane::gdi::ObjType;
using corvane::gdi::Target;

namespace corvane::gdi {

// The one table of GDI objects, created on first use and shared with the DC code. It also holds
// the stock handles made so far.
ObjectTable& Objects() {
    static ObjectTable table;
    return table;
}

// Looks up a handle as a number without dereferencing it, so null, stale or foreign values give
// null. The table keeps the object, and the pointer is valid until the object is erased.
GdiObject* Find(const void* handle) {
    auto& table = Objects().objects;
    auto it = table.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.end() ? nullptr : it->second.get();
}

// Like Find, but a handle of another type gives null as well. Handles are plain numbers that can
// be cast freely, so this check keeps a pen from being read as a bitmap.
GdiObject* FindOf(const void* handle, ObjType type) {
    GdiObject* object = Find(handle);
    return object && object->type == type ? object : nullptr;
}

// Takes ownership of an object and returns its new handle, which the caller casts to its own
// handle type. Numbers go up by 4 and are not given out again after a delete.
void* Add(std::unique_ptr<GdiObject> object) {
    ObjectTable& table = Objects();
    const uintptr_t id = table.next;
    table.next += 4;
    table.objects[id] = std::move(object);
    return reinterpret_cast<void*>(id);
}

}  // namespace corvane::gdi

namespace {

// Monochrome bitmaps use this 32-bit format too; a flag on the object tells them apart. Drawing
// and pixel loops can thus treat each bitmap as rows of 32-bit values.
QImage NewBitmapImage(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is cleared.
    image.fill(Qt::black);
    return image;
}

}  // namespace

// =============================================================================================
// Colours and objects

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_SCROLLBAR:
            return RGB(192, 192, 192);
        case COLOR_BACKGROUND:
            return RGB(0, 128, 128);
        case COLOR_ACTIVECAPTION:
            return RGB(0, 0, 128);
        case COLOR_INACTIVECAPTION:
            return RGB(128, 128, 128);
        case COLOR_MENU:
            return RGB(192, 192, 192);
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME:
            return RGB(0, 0, 0);
        case COLOR_MENUTEXT:
            return RGB(0, 0, 0);
        case COLOR_WINDOWTEXT:
            return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT:
            return RGB(255, 255, 255);
        case COLOR_ACTIVEBORDER:
            return RGB(192, 192, 192);
        case COLOR_INACTIVEBORDER:
            return RGB(192, 192, 192);
        case COLOR_APPWORKSPACE:
            return RGB(128, 128, 128);
        case COLOR_HIGHLIGHT:
            return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(192, 192, 192);
        case COLOR_BTNSHADOW:
            return RGB(128, 128, 128);
        case COLOR_GRAYTEXT:
            return RGB(128, 128, 128);
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_INACTIVECAPTIONTEXT:
            return RGB(192, 192, 192);
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW:
            return RGB(0, 0, 0);
        case COLOR_3DLIGHT:
            return RGB(223, 223, 223);
        case COLOR_INFOTEXT:
            return RGB(0, 0, 0);
        case COLOR_INFOBK:
            return RGB(255, 255, 225);
        case COLOR_HOTLIGHT:
            return RGB(0, 0, 255);
        default:
            return 0;
    }
}

// Makes one brush for each index and hands out the same handle afterwards.
HBRUSH GetSysColorBrush(int index) {
    static std::map<int, HBRUSH> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end()) {
        return it->second;
    }
    HBRUSH brush = CreateSolidBrush(GetSysColor(index));
    if (GdiObject* o = Find(brush)) {
        // Callers share this brush, so DeleteObject must refuse it; otherwise the cached handle
        // would go dead for the next caller.
        o->stock = true;
    }
    brushes[index] = brush;
    return brush;
}

// Creates each stock object on its first request, through the ordinary creation functions, and
// keeps its handle. Repeated calls return the same handle, and an unknown number gives null
// without being recorded.
HGDIOBJ GetStockObject(int object) {
    ObjectTable& table = Objects();
    auto it = table.stock.find(object);
    if (it != table.stock.end()) {
        return reinterpret_cast<HGDIOBJ>(it->second);
    }
    HGDIOBJ handle = nullptr;
    switch (object) {
        case WHITE_BRUSH:
            handle = CreateSolidBrush(RGB(255, 255, 255));
            break;
        case LTGRAY_BRUSH:
            handle = CreateSolidBrush(RGB(192, 192, 192));
            break;
        case GRAY_BRUSH:
            handle = CreateSolidBrush(RGB(128, 128, 128));
            break;
        case DKGRAY_BRUSH:
            handle = CreateSolidBrush(RGB(64, 64, 64));
            break;
        case BLACK_BRUSH:
            handle = CreateSolidBrush(RGB(0, 0, 0));
            break;
        case NULL_BRUSH: {
            // BS_NULL makes BrushOf return Qt's empty brush, so shapes stay unfilled.
            LOGBRUSH lb{BS_NULL, 0, 0};
            handle = CreateBrushIndirect(&lb);
            break;
        }
        case WHITE_PEN:
            handle = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
            break;
        case BLACK_PEN:
            handle = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
            break;
        case NULL_PEN:
            // PenOf checks the style and draws no outline, so width and colour have no effect
            // here.
            handle = CreatePen(PS_NULL, 1, 0);
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            LOGFONT lf{};
            // A negative height is the character size in pixels, which FontFromLogFont takes over
            // directly; a positive one would be measured as a cell.
            lf.lfHeight = -13;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            std::strcpy(lf.lfFaceName, "Courier New");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: {
            LOGFONT lf{};
            lf.lfHeight = -13;
            lf.lfWeight = FW_BOLD;
            std::strcpy(lf.lfFaceName, "System");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT: {
            LOGFONT lf{};
            lf.lfHeight = -11;  // 8 points at 96 dpi
            lf.lfWeight = FW_NORMAL;
            std::strcpy(lf.lfFaceName, "MS Sans Serif");
            handle = CreateFontIndirect(&lf);
            break;
        }
        case DEFAULT_PALETTE: {
            // Palettes have no creation function that sets more than the type, so the object is
            // added directly.
            auto palette = std::make_unique<GdiObject>();
            palette->type = ObjType::kPalette;
            handle = Add(std::move(palette));
            break;
        }
        default:
            return nullptr;
    }
    if (GdiObject* o = Find(handle)) {
        // Set after creation, since the creation functions make ordinary objects. It stops
        // DeleteObject from removing what the table below still refers to.
        o->stock = true;
    }
    table.stock[object] = reinterpret_cast<uintptr_t>(handle);
    return handle;
}

// Removes an object unless it is stock or in use. The usual order is to select the old object back
// into the DC and then delete; the other way round fails here and leaves the object in the table.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = Find(object);
    if (!o || o->stock) {
        return FALSE;
    }
    if (o->selected > 0) {
        // Deleting an object still selected into a DC fails on Windows; the handle stays.
        return FALSE;
    }
    Objects().objects.erase(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

// Copies the description of an object into the caller's buffer and returns the number of bytes. A
// null buffer asks for the size needed.
int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    const GdiObject* o = Find(object);
    if (!o) {
        return 0;
    }
    auto copy = [&](const void* data, int n) {
        if (!buffer) {
            return n;
        }
        // A short buffer gets the first part of the structure and the smaller count.
        const int count = std::min(n, size);
        // The lower limit of 0 matters because a negative size would turn into a huge size_t.
        std::memcpy(buffer, data, static_cast<size_t>(std::max(count, 0)));
        return count;
    };
    switch (o->type) {
        case ObjType::kPen:
            return copy(&o->pen, sizeof(LOGPEN));
        case ObjType::kBrush:
            return copy(&o->brush, sizeof(LOGBRUSH));
        case ObjType::kFont:
            return copy(&o->font, sizeof(LOGFONT));
        case ObjType::kBitmap: {
            BITMAP bm{};
            bm.bmType = 0;
            bm.bmWidth = o->image.width();
            bm.bmHeight = o->image.height();
            bm.bmPlanes = 1;
            // Reports the depth the program asked for, not the 32 bits in which the image is
            // stored.
            bm.bmBitsPixel = o->monochrome ? 1 : 32;
            // GDI pads rows to 16 bits. A monochrome width of 17 gives (32 / 16) * 2 = 4 bytes; at
            // 32 bits each pixel takes 4 bytes and needs no padding.
            bm.bmWidthBytes = o->monochrome ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
            return copy(&bm, sizeof(BITMAP));
        }
        case ObjType::kPalette: {
            // Palette objects keep no entries, so each reports the same count.
            const WORD entries = 256;
            return copy(&entries, sizeof entries);
        }
    }
    return 0;
}

// DCs and objects live in separate tables, and the DC table is asked first. Device, window and
// overlay DCs all count as OBJ_DC.
DWORD GetObjectType(HGDIOBJ object) {
    if (const DeviceContext* dc = FindDc(static_cast<HDC>(object))) {
        return dc->target == Target::kMemory ? OBJ_MEMDC : OBJ_DC;
    }
    const GdiObject* o = Find(object);
    if (!o) {
        return 0;
    }
    switch (o->type) {
        case ObjType::kPen:
            return OBJ_PEN;
        case ObjType::kBrush:
            return OBJ_BRUSH;
        case ObjType::kFont:
            return OBJ_FONT;
        case ObjType::kBitmap:
            return OBJ_BITMAP;
        case ObjType::kPalette:
            return OBJ_PAL;
    }
    return 0;
}

// Stores the description as given; PenOf interprets style, width and colour at drawing time.
HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kPen;
    o->pen = *pen;
    return static_cast<HPEN>(Add(std::move(o)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // LOGPEN keeps its width in a POINT, of which x alone is used.
    LOGPEN lp{static_cast<UINT>(style), POINT{width, 0}, color};
    return CreatePenIndirect(&lp);
}

// Stores a copy of the description. For pattern brushes the picture is taken over as well, and a
// handle that is not a bitmap makes the call fail.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBrush;
    o->brush = *brush;
    if (brush->lbStyle == BS_PATTERN) {
        const GdiObject* bitmap =
            FindOf(reinterpret_cast<HGDIOBJ>(brush->lbHatch), ObjType::kBitmap);
        if (!bitmap) {
            return nullptr;
        }
        // QImage copies on write, so the brush keeps this picture even if the bitmap is later
        // drawn on or deleted.
        o->pattern = bitmap->image;
        // Tells BrushOf to replace the pattern's black and white by the DC's colours.
        o->monochrome = bitmap->monochrome;
    }
    return static_cast<HBRUSH>(Add(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{BS_SOLID, color, 0};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    // The hatch number is not checked here. BrushOf limits it to 5, and a negative one becomes a
    // very large value in this cast and so ends at 5 too.
    LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return CreateBrushIndirect(&lb);
}

// Keeps the font in two forms: the LOGFONT that GetObject returns and the QFont used for drawing,
// so the family is matched once, at creation.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kFont;
    o->font = *font;
    // The caller's name may fill the whole array. It must be ended before FontFromLogFont reads it
    // as a C string.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    o->qfont = corvane::gdi::FontFromLogFont(o->font);
    return static_cast<HFONT>(Add(std::move(o)));
}

// Packs the arguments into a LOGFONT and creates the font from it. The DWORD options are narrowed
// to bytes, so their low eight bits count.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so a longer name is
        // cut and still ends in a zero.
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}

// Makes a bitmap with sides from 1 to 32767, black unless bits are given. One plane of one bit
// makes it monochrome.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBitmap;
    o->monochrome = planes * bitsPerPixel == 1;
    o->image = NewBitmapImage(width, height);
    if (bits) {
        const auto* bytes = static_cast<const uint8_t*>(bits);
        if (o->monochrome) {
            // Rows of the source are padded to 16 bits: a width of 10 takes 2 bytes for each row.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(o->image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1
                    // of the row, shifted right by 7 - 2 = 5.
                    const bool set = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    line[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
                }
            }
        } else if (bitsPerPixel == 32) {
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(o->image.scanLine(y));
                // The 32-bit source has no row padding, while scanLine finds the image's own rows.
                // The cast comes before the multiplication because the byte offset of a large
                // bitmap would overflow an int.
                std::memcpy(line, bytes + static_cast<size_t>(y) * width * 4,
                            static_cast<size_t>(width) * 4);
                for (int x = 0; x < width; ++x) {
                    // GDI leaves the top byte unused and often zero, whereas Format_RGB32 expects
                    // it to be 0xFF.
                    line[x] |= 0xFF000000u;
                }
            }
        }
    }
    return static_cast<HBITMAP>(Add(std::move(o)));
}

// Follows the DC: a memory DC gives the kind of bitmap selected into it, any other DC a 32-bit
// one.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    const DeviceContext* d = FindDc(dc);
    if (!d) {
        return nullptr;
    }
    bool mono = false;
    if (d->target == Target::kMemory) {
        const GdiObject* bitmap = FindOf(d->state.bitmap, ObjType::kBitmap);
        // A fresh memory DC holds the 1x1 monochrome bitmap, so it yields monochrome bitmaps, as
        // on Windows. For colour, pass the window's DC or select a colour bitmap first.
        mono = !bitmap || bitmap->monochrome;
    }
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

// The object records its type and none of the entries, since drawing here uses full colours.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kPalette;
    return static_cast<HPALETTE>(Add(std::move(o)));
}

HPALETTE CreateHalftonePalette(HDC) {
    LOGPALETTE palette{0x300, 0, {}};
    return CreatePalette(&palette);
}

// Checks both handles but stores nothing. The default palette is returned as the previous one, so
// the usual second call that puts it back succeeds as well.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    if (!FindDc(dc) || !FindOf(palette, ObjType::kPalette)) {
        return nullptr;
    }
    return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
}

// Zero means that no palette entries had to be mapped; an unknown DC gives GDI_ERROR.
UINT RealizePalette(HDC dc) {
    return FindDc(dc) ? 0 : static_cast<UINT>(GDI_ERROR);
}

// Finds a picture among the resources, decodes it with Qt and stores it as a bitmap that the
// caller deletes. An unknown name or unreadable data gives null.
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    corvane::res::ImageData data;
    if (id == 0 || !corvane::res::FindImage(corvane::res::ImageKind::kBitmap, id, &data, module)) {
        return nullptr;
    }
    QImage image;
    if (!image.loadFromData(data.encoded.data(), static_cast<int>(data.encoded.size()))) {
        return nullptr;
    }
    // Must be read before BitmapFromImage, which converts the picture to 32 bits and so loses its
    // depth. Qt has two one-bit formats that differ in bit order.
    const bool mono =
        image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    HBITMAP bitmap = corvane::gdi::BitmapFromImage(image);
    // A one-bit picture loads as a monochrome bitmap, whose colours the DC chooses.
    if (GdiObject* o = FindOf(bitmap, ObjType::kBitmap)) {
        o->monochrome = mono;
    }
    return bitmap;
}

// =============================================================================================
// Qt side

namespace corvane::gdi {

// Returns a copy of the font, or Qt's default font when the handle is not a font.
QFont FontOf(HFONT font) {
    const GdiObject* o = FindOf(font, ObjType::kFont);
    return o ? o->qfont : QFont();
}

// A COLORREF has red in its lowest byte, the reverse of Qt's QRgb, so the parts are taken out one
// by one: 0x000000FF is red.
QColor ColorOf(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The way back from ColorOf. A COLORREF has no alpha, so transparency is lost.
COLORREF ColorRefOf(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

// Gives direct access to the bitmap's pixels. The object keeps the image, so the pointer ends with
// the bitmap and must not be deleted.
QImage* ImageOf(HBITMAP bitmap) {
    GdiObject* o = FindOf(bitmap, ObjType::kBitmap);
    return o ? &o->image : nullptr;
}

HBITMAP BitmapFromImage(const QImage& image) {
    if (image.isNull()) {
        return nullptr;
    }
    auto o = std::make_unique<GdiObject>();
    o->type = ObjType::kBitmap;
    // The rest of the code reads rows as 32-bit pixels, so other formats must be converted on the
    // way in.
    o->image = image.convertToFormat(QImage::Format_RGB32);
    return static_cast<HBITMAP>(Add(std::move(o)));
}

HFONT DefaultGuiFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Chooses an installed family for a Windows face name. Well-known names are mapped first, then a
// font installed under its own name is taken, and last the pitch and family bits decide.
std::string MapFontFamily(std::string_view faceName, BYTE pitchAndFamily) {
    std::string lower;
    for (char c : faceName) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which characters above 127 can have.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string family;
    if (lower == "ms sans serif" || lower == "ms shell dlg" || lower == "ms shell dlg 2" ||
        lower == "system" || lower == "tahoma" || lower == "microsoft sans serif") {
        family = "DejaVu Sans";
    } else if (lower == "arial" || lower == "helvetica") {
        family = "Liberation Sans";
    } else if (lower == "courier new" || lower == "courier" || lower == "fixedsys" ||
               lower == "terminal" || lower == "lucida console") {
        family = "Liberation Mono";
    } else if (lower == "times new roman" || lower == "times") {
        family = "Liberation Serif";
    } else if (!faceName.empty() && QGuiApplication::instance() &&
               QFontDatabase::hasFamily(
                   QString::fromLatin1(faceName.data(), static_cast<qsizetype>(faceName.size())))) {
        return std::string(faceName);
    } else if ((pitchAndFamily & 0x3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) {
        family = "Liberation Mono";
    } else if ((pitchAndFamily & 0xF0) == FF_ROMAN) {
        family = "Liberation Serif";
    } else {
        family = "DejaVu Sans";
    }
    // The rfind at position 0 tests for the prefix. If the chosen Liberation family is missing, or
    // can't be checked without an application, its DejaVu counterpart is used: "Courier" becomes
    // Liberation Mono and then DejaVu Sans Mono.
    if (family.rfind("Liberation ", 0) == 0 &&
        (!QGuiApplication::instance() ||
         !QFontDatabase::hasFamily(QString::fromStdString(family)))) {
        if (family == "Liberation Sans")
            return "DejaVu Sans";
        if (family == "Liberation Mono")
            return "DejaVu Sans Mono";
        return "DejaVu Serif";
    }
    return family;
}

// Builds the QFont for a LOGFONT, with its size set in pixels, which FontOfDc relies on when
// scaling.
QFont FontFromLogFont(const LOGFONT& lf) {
    const std::string family = MapFontFamily(lf.lfFaceName, lf.lfPitchAndFamily);
    QFont font(QString::fromStdString(family));
    // The low two bits hold the pitch and the high four the family. The hint makes Qt look for
    // another fixed-width font if the family can't be used.
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    // The size for a height of 0, which leaves the choice to the system.
    int pixels = 11;
    if (lf.lfHeight < 0) {
        pixels = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent): scale the character size
        // so that the font's cell comes out at that height.
        font.setPixelSize(lf.lfHeight);
        const QFontMetrics m(font);
        const int cell = std::max(1, m.ascent() + m.descent());
        // For a height of 16 whose font measures a cell of 19, this gives 16 * 16 / 19 = 13.47, so
        // 13 pixels. The font is measured at the requested size first, because the ratio of cell
        // to character differs between fonts.
        pixels =
            std::max(1, static_cast<int>(std::lround(lf.lfHeight * double(lf.lfHeight) / cell)));
    }
    font.setPixelSize(pixels);
    // A weight of 0 means no preference and keeps Qt's normal weight; others are limited to the
    // range from 100 to 900.
    if (lf.lfWeight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 100, 900)));
    }
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

}  // namespace corvane::gdi
