/*
 * Wraps GDI device contexts in CDC objects and manages who gives each handle back. Attach and
 * Detach maintain Holders, which maps a handle to the object holding it; FromHandle looks there
 * first and otherwise serves a wrapper from Temporaries. The paint, client and window DCs attach
 * in the constructor and must let go of the handle in the destructor, before CDC's own destructor
 * would delete it. CWnd's GetDC and GetWindowDC go through FromHandle and need a matching
 * ReleaseDC.
 */
#include "platform/afx/dc.h"

#include <QEvent>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/afx/wnd.h"
#include "platform/win32/internal/window_record.h"

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

std::map<HDC, CDC*>& Holders() {
    static std::map<HDC, CDC*> holders;
    return holders;
}

std::map<HDC, std::unique_ptr<CDC>>& Temporaries() {
    static std::map<HDC, std::unique_ptr<CDC>> temporaries;
    return temporaries;
}

// The window's font, kept beside the widget so GetFont answers what SetFont set.
constexpr const char* kFontProperty = "corvane.hfont";

}  // namespace

CDC::~CDC() {
    if (m_hDC) {
        ::DeleteDC(Detach());
    }
}

CDC* CDC::FromHandle(HDC hDC) {
    if (!hDC || ::GetObjectType(hDC) == 0) {
        return nullptr;
    }
    auto it = Holders().find(hDC);
    // The holder itself is returned, so the caller gets the object with its real type, such as a
    // CPaintDC.
    if (it != Holders().end()) {
        return it->second;
    }
    auto& temps = Temporaries();
    auto t = temps.find(hDC);
    if (t != temps.end()) {
        return t->second.get();
    }
    // Temporaries are never freed (callers keep them without knowing); one whose DC has gone
    // serves the new handle, so their number stays that of the DCs alive at once.
    std::unique_ptr<CDC> dc;
    for (auto it = temps.begin(); it != temps.end(); ++it) {
        if (::GetObjectType(it->first) == 0) {
            // Moved out before the erase, which would otherwise destroy a wrapper that callers may
            // still point to. The erase invalidates the iterator, so the loop has to end here.
            dc = std::move(it->second);
            temps.erase(it);
            break;
        }
    }
    if (!dc) {
        dc = std::make_unique<CDC>();
    }
    // The temporary does not hold the handle: it is given back by whoever made it.
    dc->m_hDC = hDC;
    // Both fields are set without Attach, so Holders does not list the wrapper.
    dc->m_hAttribDC = hDC;
    CDC* raw = dc.get();
    temps[hDC] = std::move(dc);
    return raw;
}

void CDC::ForgetTemporary(HDC hDC) {
    // The object stays for reuse (FromHandle); it only lets go of the handle.
    auto& temps = Temporaries();
    auto it = temps.find(hDC);
    if (it != temps.end()) {
        it->second->m_hDC = nullptr;
        it->second->m_hAttribDC = nullptr;
    }
}

BOOL CDC::Attach(HDC hDC) {
    // Refuses a second handle, a null one from a failed creation, and one that is no GDI object;
    // the CDC is then unchanged.
    if (m_hDC || !hDC || ::GetObjectType(hDC) == 0) {
        return FALSE;
    }
    m_hDC = hDC;
    m_hAttribDC = hDC;
    Holders()[hDC] = this;
    return TRUE;
}

HDC CDC::Detach() {
    HDC hDC = m_hDC;
    if (hDC) {
        auto it = Holders().find(hDC);
        // Another CDC may have attached the same handle later and taken over the entry; that entry
        // must stay.
        if (it != Holders().end() && it->second == this) {
            Holders().erase(it);
        }
    }
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) {
        return FALSE;
    }
    return ::DeleteDC(Detach());
}

// Hands back the previously selected object so the caller can select it again when done. A null
// pen selects nothing and returns null; the overloads below follow the same pattern.
CPen* CDC::SelectObject(CPen* pen) {
    return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject)))
               : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)))
                 : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)))
                : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap
               ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)))
               : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
    return palette ? CPalette::FromHandle(::SelectPalette(m_hDC, *palette, forceBackground))
                   : nullptr;
}

CPen* CDC::GetCurrentPen() const {
    return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CBrush* CDC::GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CFont* CDC::GetCurrentFont() const {
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetWindowOrg(int x, int y) {
    // Stays (0,0) when the call writes nothing; the other origin and position calls below start
    // the same way.
    POINT previous{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CPoint CDC::GetWindowOrg() const {
    POINT origin{0, 0};
    ::GetWindowOrgEx(m_hDC, &origin);
    return CPoint(origin);
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CPoint CDC::GetViewportOrg() const {
    POINT origin{0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return CPoint(origin);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT previous{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &previous);
    return CPoint(previous);
}

void CDC::DPtoLP(LPSIZE size) const {
    // A size is a distance, so the origins must drop out: both ends are converted and subtracted.
    // At scale 1 with the viewport origin at (100,50), size 20x10 becomes (-100,-50) and
    // (-80,-40), and the difference is 20x10 again. An axis that runs the other way gives a
    // negative value.
    POINT points[2] = {{0, 0}, {size->cx, size->cy}};
    ::DPtoLP(m_hDC, points, 2);
    size->cx = points[1].x - points[0].x;
    size->cy = points[1].y - points[0].y;
}

void CDC::LPtoDP(LPSIZE size) const {
    POINT points[2] = {{0, 0}, {size->cx, size->cy}};
    ::LPtoDP(m_hDC, points, 2);
    size->cx = points[1].x - points[0].x;
    size->cy = points[1].y - points[0].y;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CPoint CDC::GetCurrentPosition() const {
    POINT point{0, 0};
    ::GetCurrentPositionEx(m_hDC, &point);
    return CPoint(point);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (brush) {
        ::FillRect(m_hDC, rect, *brush);
    }
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    // As the class library does it: an opaque ExtTextOut with the background colour.
    const COLORREF previous = ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    if (brush) {
        ::FrameRect(m_hDC, rect, *brush);
    }
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
               bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // The negative width reaches back from the far edge: with x 0 and cx 10 the rectangle runs
    // from 10 to 9, which is column 9. This relies on ExtTextOut filling a rectangle whose sides
    // are swapped. The top-right and bottom-left corners take the bottomRight colour.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::DrawDragRect(LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize, CBrush*, CBrush*) {
    // Each frame is four inverted strips; the same call with the same frame takes it away.
    auto frame = [this](LPCRECT r, SIZE s) {
        if (!r) {
            return;
        }
        const int w = r->right - r->left;
        const int h = r->bottom - r->top;
        PatBlt(r->left, r->top, w, s.cy, PATINVERT);
        PatBlt(r->left, r->bottom - s.cy, w, s.cy, PATINVERT);
        // The side strips leave out the corners, which a second inversion would turn back. A
        // 100x60 frame with size 2x2 has strips of 100x2 at top and bottom and of 2x56 at the
        // sides.
        PatBlt(r->left, r->top + s.cy, s.cx, h - 2 * s.cy, PATINVERT);
        PatBlt(r->right - s.cx, r->top + s.cy, s.cx, h - 2 * s.cy, PATINVERT);
    };
    // PATINVERT XORs the selected brush into the target, so drawing and removing must use the same
    // brush; the two brush arguments are not used.
    CBrush* previous = SelectObject(CBrush::FromHandle(::GetSysColorBrush(COLOR_BTNSHADOW)));
    // The old frame goes first. A null lastRect at the start of a drag, or a null rect at its end,
    // skips that half.
    frame(lastRect, lastSize);
    frame(rect, size);
    SelectObject(previous);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY,
                     int srcWidth, int srcHeight, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY,
                        srcWidth, srcHeight, rop);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, count, &size);
    return CSize(size);
}

CSize CDC::GetTabbedTextExtent(LPCSTR text, int count, int tabPositions, LPINT tabStops) const {
    const DWORD packed = ::GetTabbedTextExtent(m_hDC, text, count, tabPositions, tabStops);
    // Width and height share one DWORD: 0x00100050 is 80 wide and 16 high. Neither can exceed
    // 65535.
    return CSize(LOWORD(packed), HIWORD(packed));
}

int CDC::GetTextFace(CString& name) const {
    char buffer[LF_FACESIZE] = {};
    const int n = ::GetTextFace(m_hDC, LF_FACESIZE, buffer);
    name = buffer;
    return n;
}

int CDC::StartDoc(LPCSTR docName) {
    DOCINFO info;
    info.lpszDocName = docName;
    return ::StartDoc(m_hDC, &info);
}

// ---------------------------------------------------------------------------------------------
// Window DCs

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    QWidget* client = wnd ? wnd->GetClientWidget() : nullptr;
    const corvane::win::EventFrame* frame = corvane::win::CurrentEventFrame();
    // Qt lets a widget be painted only inside its own paint event, so the scope is made only when
    // the event now being handled is a paint event of this client widget. Without a scope the DC
    // still comes from BeginPaint.
    if (client && frame && frame->receiver == client && frame->event &&
        frame->event->type() == QEvent::Paint) {
        scope_ = std::make_unique<corvane::gdi::PaintScope>(client);
    }
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has finished with the handle; without this, CDC's destructor would go on to delete
    // it.
    Detach();
    // The scope (and its painter) ends after the DC, before the paint event returns.
    scope_.reset();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

// ---------------------------------------------------------------------------------------------
// The drawing members of CWnd.

CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
    if (!pDC) {
        return 0;
    }
    // Read first, because ForgetTemporary clears m_hDC in a temporary and the release would then
    // get a null handle.
    HDC hDC = pDC->m_hDC;
    CDC::ForgetTemporary(hDC);
    return ::ReleaseDC(m_hWnd, hDC);
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    HFONT font = pFont ? static_cast<HFONT>(pFont->m_hObject) : nullptr;
    if (QWidget* widget = GetWidget()) {
        // Only the handle value is kept, so the font must stay alive while the window uses it. A
        // null pFont stores 0 and returns the widget to the default QFont.
        widget->setProperty(kFontProperty, QVariant::fromValue(reinterpret_cast<qulonglong>(font)));
        widget->setFont(font ? corvane::gdi::FontOf(font) : QFont());
        if (bRedraw) {
            widget->update();
        }
    }
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), bRedraw);
}

CFont* CWnd::GetFont() const {
    // The window's own answer comes first; the property is the fallback when it reports 0. A
    // property never set also reads as 0.
    if (const LRESULT font = ::SendMessage(m_hWnd, WM_GETFONT, 0, 0)) {
        return CFont::FromHandle(reinterpret_cast<HFONT>(font));
    }
    const QWidget* widget = GetWidget();
    if (!widget) {
        return nullptr;
    }
    const auto stored = widget->property(kFontProperty).toULongLong();
    return CFont::FromHandle(reinterpret_cast<HFONT>(static_cast<uintptr_t>(stored)));
}
