/*
 * Wraps Win32 drawing handles in objects and keeps track of which object stands for which handle.
 * A create call makes the raw handle and passes it to Attach, which enters the object in the owner
 * table; Detach takes it out again, and the destructor goes through DeleteObject. FromHandle asks
 * the owner table first and falls back to a shared temporary. The flag stock_ marks objects that
 * hold a handle without owning it, temporaries and stock objects alike, so that deleting them
 * leaves the handle alone.
 */
#include "platform/afx/gdi_objects.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/afx/dc.h"
#include "platform/win32/resources.h"

// A new kind of object needs its entry here and a case in both TypeOfClass and Temporary, since
// IsKindOf works from these runtime class records.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// Objects that own a handle, and the temporaries made for handles without an owner.
std::map<HGDIOBJ, CGdiObject*>& Owners() {
    static std::map<HGDIOBJ, CGdiObject*> owners;
    return owners;
}

std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& Temporaries() {
    static std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporaries;
    return temporaries;
}

// Gives the OBJ_ code for the wrapper's class, so that Temporary can compare it with
// ::GetObjectType. It goes by the class and not by the handle, which may already be deleted; a
// plain CGdiObject gives 0.
UINT TypeOfClass(const CGdiObject* object) {
    if (object->IsKindOf(RUNTIME_CLASS(CPen)))
        return OBJ_PEN;
    if (object->IsKindOf(RUNTIME_CLASS(CBrush)))
        return OBJ_BRUSH;
    if (object->IsKindOf(RUNTIME_CLASS(CFont)))
        return OBJ_FONT;
    if (object->IsKindOf(RUNTIME_CLASS(CBitmap)))
        return OBJ_BITMAP;
    if (object->IsKindOf(RUNTIME_CLASS(CPalette)))
        return OBJ_PAL;
    return 0;
}

// The cast is unchecked, so the handle must be of the kind that T wraps.
template <class T>
T* TypedFromHandle(HGDIOBJ handle) {
    return static_cast<T*>(CGdiObject::FromHandle(handle));
}

}  // namespace

CGdiObject::~CGdiObject() {
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) {
    if (!handle) {
        return nullptr;
    }
    auto it = Owners().find(handle);
    if (it != Owners().end()) {
        return it->second;
    }
    return Temporary(handle);
}

CGdiObject* CGdiObject::Temporary(HGDIOBJ handle) {
    // Temporaries are never freed (callers keep them, such as the object a selection
    // replaced, without knowing they are temporary); one of the same class whose handle has
    // been deleted serves the new handle, so their number stays bounded.
    auto& temps = Temporaries();
    auto it = temps.find(handle);
    if (it != temps.end()) {
        return it->second.get();
    }
    const UINT type = ::GetObjectType(handle);
    std::unique_ptr<CGdiObject> object;
    // An unknown handle has type 0, which no class in this table maps to, so it matches nothing
    // here and ends in the default case below. The stock_ test passes over an object that was
    // detached and may since own another handle.
    for (auto t = temps.begin(); t != temps.end(); ++t) {
        if (::GetObjectType(t->first) == 0 && t->second->stock_ &&
            TypeOfClass(t->second.get()) == type) {
            // Moved out before the erase, which would otherwise destroy the object. The erase
            // invalidates t, so the loop has to stop here.
            object = std::move(t->second);
            temps.erase(t);
            break;
        }
    }
    if (!object) {
        switch (type) {
            case OBJ_PEN:
                object = std::make_unique<CPen>();
                break;
            case OBJ_BRUSH:
                object = std::make_unique<CBrush>();
                break;
            case OBJ_FONT:
                object = std::make_unique<CFont>();
                break;
            case OBJ_BITMAP:
                object = std::make_unique<CBitmap>();
                break;
            case OBJ_PAL:
                object = std::make_unique<CPalette>();
                break;
            default:
                return nullptr;
        }
    }
    // A temporary never owns its handle.
    object->m_hObject = handle;
    object->stock_ = true;
    CGdiObject* raw = object.get();
    temps[handle] = std::move(object);
    return raw;
}

BOOL CGdiObject::Attach(HGDIOBJ handle) {
    if (m_hObject || !handle || ::GetObjectType(handle) == 0) {
        return FALSE;
    }
    m_hObject = handle;
    stock_ = false;
    // Attaching the same handle to another object later replaces this entry, which is why Detach
    // checks that the entry is its own before erasing it.
    Owners()[handle] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    if (handle) {
        auto it = Owners().find(handle);
        if (it != Owners().end() && it->second == this) {
            Owners().erase(it);
        }
    }
    m_hObject = nullptr;
    stock_ = false;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) {
        return FALSE;
    }
    // Read before Detach, which clears the flag. Detaching first also drops the owner entry before
    // the handle dies, so FromHandle can't answer this object for a reused handle value.
    const bool stock = stock_;
    HGDIOBJ handle = Detach();
    return stock ? TRUE : ::DeleteObject(handle);
}

int CGdiObject::GetObject(int count, LPVOID buffer) const {
    return ::GetObject(m_hObject, count, buffer);
}

UINT CGdiObject::GetObjectType() const {
    return ::GetObjectType(m_hObject);
}

// Bypasses Attach, so the handle is neither owned nor entered in the owner table: several objects
// can hold the same stock handle, and FromHandle doesn't answer this one for it.
BOOL CGdiObject::CreateStockObject(int index) {
    HGDIOBJ handle = ::GetStockObject(index);
    if (!handle || m_hObject) {
        return FALSE;
    }
    m_hObject = handle;
    stock_ = true;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

CPen::CPen(int style, int width, COLORREF color) {
    // A constructor can't return failure: if creation fails, m_hObject stays null, which callers
    // can test with GetSafeHandle. The CBrush constructors behave the same way.
    CreatePen(style, width, color);
}

CPen* CPen::FromHandle(HPEN handle) {
    return TypedFromHandle<CPen>(handle);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    // Attach turns the null handle of a failed creation into FALSE, so the create calls need no
    // check of their own.
    return Attach(::CreatePen(style, width, color));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen) {
    return Attach(::CreatePenIndirect(logPen));
}

CBrush::CBrush(COLORREF color) {
    CreateSolidBrush(color);
}

CBrush::CBrush(int hatchIndex, COLORREF color) {
    CreateHatchBrush(hatchIndex, color);
}

CBrush::CBrush(CBitmap* bitmap) {
    CreatePatternBrush(bitmap);
}

CBrush* CBrush::FromHandle(HBRUSH handle) {
    return TypedFromHandle<CBrush>(handle);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreateHatchBrush(int index, COLORREF color) {
    return Attach(::CreateHatchBrush(index, color));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return bitmap ? Attach(::CreatePatternBrush(*bitmap)) : FALSE;
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush) {
    return Attach(::CreateBrushIndirect(logBrush));
}

CFont* CFont::FromHandle(HFONT handle) {
    return TypedFromHandle<CFont>(handle);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) {
    return Attach(::CreateFontIndirect(logFont));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                               strikeOut, charSet, outPrecision, clipPrecision, quality,
                               pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc) {
    LOGFONT lf{};
    // Still in tenths of a point here; CreatePointFontIndirect converts it to pixels.
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) {
        // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a
        // longer name is cut but still ends in a null.
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc) {
    if (!logFont) {
        return FALSE;
    }
    LOGFONT lf = *logFont;
    // An inch has 72 points, or 720 tenths. At 96 pixels per inch, 100 (10 points) gives 9600 /
    // 720 = 13.33, rounded to 13 and stored as -13; the minus sign asks for character height
    // instead of cell height. The sign of the incoming height doesn't matter.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // Tenths of a point to a character height in pixels.
    lf.lfHeight = -static_cast<LONG>(std::lround(std::abs(lf.lfHeight) * dpi / 720.0));
    return CreateFontIndirect(&lf);
}

CBitmap* CBitmap::FromHandle(HBITMAP handle) {
    return TypedFromHandle<CBitmap>(handle);
}

BOOL CBitmap::LoadBitmap(UINT id) {
    return LoadBitmap(MAKEINTRESOURCE(id));
}

BOOL CBitmap::LoadBitmap(LPCSTR name) {
    return Attach(::LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return dc ? Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height)) : FALSE;
}

CPalette* CPalette::FromHandle(HPALETTE handle) {
    return TypedFromHandle<CPalette>(handle);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette) {
    return Attach(::CreatePalette(logPalette));
}

BOOL CPalette::CreateHalftonePalette(CDC* dc) {
    // A null dc is passed on as a null device context, whereas CreateCompatibleBitmap refuses it.
    return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr));
}
