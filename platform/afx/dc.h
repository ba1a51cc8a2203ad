/*
 * The inline drawing calls forward to the global GDI function on m_hDC, directly or through
 * another overload, so colours, selected objects, origins and clipping live behind the handle and
 * not in the C++ object. Overloads taking a POINT, a RECT or a CString unpack it and call the
 * overload with plain numbers or a pointer, which is the place to change behaviour for both. The
 * three window DC classes add a constructor that takes the window and keep the window's handle
 * beside the inherited HDC. A CDC made with the default constructor holds no handle, so it needs
 * Attach or CreateCompatibleDC before it can draw.
 */
#pragma once
// CDC: the class library's device context over an HDC of platform/win32/gdi.h, and the DCs of
// windows: CPaintDC (inside WM_PAINT), CClientDC and CWindowDC (anywhere; outside the paint
// event they draw on the window's overlay, see gdi_overlay.h).
//
// A CDC deletes its HDC when destroyed unless detached; the window DCs give theirs back to the
// window instead. FromHandle answers the CDC that holds a handle or a temporary one.
//
// GUI thread only.

#include <memory>

#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_geometry.h"
#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_state.h"
#include "platform/win32/printing.h"

// CWnd appears in this header only as a pointer and as a friend, so a declaration is enough.
class CWnd;

class CDC : public CObject {
    // Dynamic creation needs a default constructor, which CDC has. The window DCs can't be made
    // without a CWnd argument, so they use DECLARE_DYNAMIC instead.
    DECLARE_DYNCREATE(CDC)

public:
    CDC() = default;
    // A copy would hold the same m_hDC, and both destructors would then try to delete it.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    ~CDC() override;

    // Null until a handle is attached or created. The inline members pass it on unchecked, so on
    // an empty CDC the global function receives a null handle.
    HDC m_hDC = nullptr;
    // The inline getters such as GetTextColor and GetDeviceCaps read from m_hDC, so pointing this
    // handle at another DC does not change their answers.
    HDC m_hAttribDC = nullptr;

    // Lets a CDC be passed where an HDC is expected. Ownership does not move: the caller must not
    // delete the handle or keep it longer than this object does.
    operator HDC() const { return m_hDC; }  // NOLINT
    HDC GetSafeHdc() const { return m_hDC; }
    // Don't store a temporary answer: ForgetTemporary can drop it once the handle is given back.
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    // The caller owns the handle afterwards and must dispose of it, because the destructor no
    // longer will.
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    // Keep the number answered and hand it to RestoreDC; it names the saved state to go back to.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int savedDC) { return ::RestoreDC(m_hDC, savedDC); }

    // Selection answers the object the new one replaced (a temporary when it has no owner).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // The overload follows the static type of the pointer, so selecting a CPen answers a CPen
    // without a cast, while a pointer held as CGdiObject lands here. A bare nullptr fits several
    // overloads and does not compile without a cast.
    CGdiObject* SelectObject(CGdiObject* object);
    // Answers the previous handle as it is, with no wrapper around it. Select that handle back
    // before destroying the new object, so that the DC is not left using a deleted one.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // The setters pass on what GDI answers, which is the previous value, so a caller can keep it
    // and set it back after drawing.
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }

    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const;
    // The window origin is in logical units and the viewport origin in device units. In MM_TEXT a
    // device coordinate is logical minus window origin plus viewport origin: x 30 with window
    // origin 10 and viewport origin 5 lands on 25.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    // A RECT is laid out as left, top, right, bottom, so it can be read as two POINTs, its
    // opposite corners, and converted in place. Nothing reorders the corners afterwards: a mapping
    // that flips an axis leaves top greater than bottom.
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPSIZE size) const;
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void LPtoDP(LPSIZE size) const;
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    BOOL IsPrinting() const { return FALSE; }

    // Print jobs on a printer DC (printing.h); SP_ERROR on any other DC.
    int StartDoc(LPDOCINFO info) { return ::StartDoc(m_hDC, info); }
    int StartDoc(LPCSTR docName);
    // A job runs in this order: StartDoc, a StartPage and EndPage pair around the drawing of each
    // page, then EndDoc. AbortDoc takes the place of EndDoc to give the job up.
    int StartPage() { return ::StartPage(m_hDC); }
    int EndPage() { return ::EndPage(m_hDC); }
    int EndDoc() { return ::EndDoc(m_hDC); }
    int AbortDoc() { return ::AbortDoc(m_hDC); }

    // This call and ExcludeClipRect can only narrow the current clipping. To widen it again,
    // select a null region, or bracket the change with SaveDC and RestoreDC.
    int IntersectClipRect(int left, int top, int right, int bottom) {
        return ::IntersectClipRect(m_hDC, left, top, right, bottom);
    }
    // The fields are read here, so rect must not be null. The same holds for the other overloads
    // that unpack a RECT.
    int IntersectClipRect(LPCRECT rect) {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int ExcludeClipRect(int left, int top, int right, int bottom) {
        return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
    }
    int ExcludeClipRect(LPCRECT rect) {
        return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    // Only a null region (no clipping) is supported.
    int SelectClipRgn(void* region) { return ::SelectClipRgn(m_hDC, region); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // Starts at the current position kept by the DC and moves it to the end point, so a connected
    // path is one MoveTo followed by several LineTo calls.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    // Outlines with the selected pen and fills with the selected brush, so both must be selected
    // beforehand. FillRect takes its brush as an argument instead.
    BOOL Rectangle(int left, int top, int right, int bottom) {
        return ::Rectangle(m_hDC, left, top, right, bottom);
    }
    BOOL Rectangle(LPCRECT rect) {
        return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
    }
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) {
        return ::RoundRect(m_hDC, left, top, right, bottom, width, height);
    }
    // The corner holds the full width and height of the corner ellipse, not its radii: {8, 8}
    // rounds by 4 units.
    BOOL RoundRect(LPCRECT rect, POINT corner) {
        return RoundRect(rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
    }
    BOOL Ellipse(int left, int top, int right, int bottom) {
        return ::Ellipse(m_hDC, left, top, right, bottom);
    }
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    void FillRect(LPCRECT rect, CBrush* brush);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush);
    // Inverting the same rectangle a second time restores the pixels. DrawFocusRect works the same
    // way, so an unpaired call leaves its mark behind.
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    // The rect is not const because BF_ADJUST in flags shrinks it to the area inside the edge.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) {
        return ::DrawEdge(m_hDC, rect, edge, flags);
    }
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) {
        return ::DrawFrameControl(m_hDC, rect, type, state);
    }
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // Drag feedback: erases the last frame (when given) and draws the new one, both as
    // exclusive-or frames of the given thickness.
    void DrawDragRect(LPCRECT rect, SIZE size, LPCRECT lastRect, SIZE lastSize,
                      CBrush* brush = nullptr, CBrush* lastBrush = nullptr);
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
    COLORREF SetPixel(POINT point, COLORREF color) { return SetPixel(point.x, point.y, color); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }

    BOOL PatBlt(int x, int y, int width, int height, DWORD rop) {
        return ::PatBlt(m_hDC, x, y, width, height, rop);
    }
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop);
    // The bitmap handle travels in the LPARAM, and DST_BITMAP tells DrawState how to read it. The
    // DST_ type is added here, so nFlags should carry only DSS_ state bits; a second type would be
    // OR-ed in and change the meaning.
    BOOL DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, HBRUSH hBrush = nullptr) {
        return ::DrawState(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hBitmap), 0, pt.x, pt.y,
                           size.cx, size.cy, nFlags | DST_BITMAP);
    }
    // The bitmap pointer is dereferenced and must not be null. The brush may be null.
    BOOL DrawState(CPoint pt, CSize size, CBitmap* pBitmap, UINT nFlags, CBrush* pBrush = nullptr) {
        return DrawState(pt, size, static_cast<HBITMAP>(pBitmap->GetSafeHandle()), nFlags,
                         pBrush ? static_cast<HBRUSH>(pBrush->GetSafeHandle()) : nullptr);
    }
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush = nullptr) {
        return ::DrawState(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(hIcon), 0, pt.x, pt.y,
                           size.cx, size.cy, nFlags | DST_ICON);
    }
    // A length of 0 leaves DrawState to measure the text up to its terminator. With bPrefixText an
    // ampersand marks the underlined letter instead of being drawn.
    BOOL DrawState(CPoint pt, CSize size, LPCSTR lpszText, UINT nFlags, BOOL bPrefixText = TRUE,
                   int nTextLen = 0, HBRUSH hBrush = nullptr) {
        return ::DrawState(m_hDC, hBrush, nullptr, reinterpret_cast<LPARAM>(lpszText),
                           static_cast<WPARAM>(nTextLen), pt.x, pt.y, size.cx, size.cy,
                           nFlags | (bPrefixText ? DST_PREFIXTEXT : DST_TEXT));
    }
    // A length of 0 is replaced by the string's own: "Open" sends 4, while an explicit 2 sends 2
    // and draws only "Op".
    BOOL DrawState(CPoint pt, CSize size, const CString& str, UINT nFlags, BOOL bPrefixText = TRUE,
                   int nTextLen = 0, HBRUSH hBrush = nullptr) {
        return DrawState(pt, size, str.GetString(), nFlags, bPrefixText,
                         nTextLen != 0 ? nTextLen : str.GetLength(), hBrush);
    }
    // The callback receives lData unchanged and 0 as its WPARAM, so whatever it needs has to be
    // reachable through lData.
    BOOL DrawState(CPoint pt, CSize size, DRAWSTATEPROC lpDrawProc, LPARAM lData, UINT nFlags,
                   HBRUSH hBrush = nullptr) {
        return ::DrawState(m_hDC, hBrush, lpDrawProc, lData, 0, pt.x, pt.y, size.cx, size.cy,
                           nFlags | DST_COMPLEX);
    }
    // Regions are not supported: pRgnUpdate must be null.
    BOOL ScrollDC(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, void* pRgnUpdate,
                  LPRECT lpRectUpdate) {
        return ::ScrollDC(m_hDC, dx, dy, lpRectScroll, lpRectClip, static_cast<HRGN>(pRgnUpdate),
                          lpRectUpdate);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                    int srcHeight, DWORD rop);

    // The count is in char units, so text in a multi-byte encoding needs its byte count, which the
    // CString overload takes from GetLength.
    BOOL TextOut(int x, int y, LPCSTR text, int count) {
        return ::TextOut(m_hDC, x, y, text, count);
    }
    BOOL TextOut(int x, int y, const CString& text) {
        return TextOut(x, y, text.GetString(), text.GetLength());
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, LPINT dx) {
        return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx) {
        return ExtTextOut(x, y, options, rect, text.GetString(),
                          static_cast<UINT>(text.GetLength()), dx);
    }
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format) {
        return ::DrawText(m_hDC, text, count, rect, format);
    }
    // DT_MODIFYSTRING is not applied to a CString (its buffer has no room to spare).
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        // The mask clears this one bit and keeps the others, so DT_END_ELLIPSIS still shortens
        // what is drawn while the string stays unchanged.
        return ::DrawText(m_hDC, text.GetString(), text.GetLength(), rect,
                          format & ~DT_MODIFYSTRING);
    }
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const {
        return GetTextExtent(text.GetString(), text.GetLength());
    }
    CSize GetOutputTextExtent(LPCSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    // The tabPositions argument is the number of entries in tabStops, not a position.
    CSize GetTabbedTextExtent(LPCSTR text, int count, int tabPositions, LPINT tabStops) const;
    CSize GetTabbedTextExtent(const CString& text, int tabPositions, LPINT tabStops) const {
        return GetTabbedTextExtent(text.GetString(), text.GetLength(), tabPositions, tabStops);
    }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetrics(m_hDC, metrics); }
    int GetTextCharset() const { return ::GetTextCharset(m_hDC); }
    int GetTextFace(int count, LPSTR name) const { return ::GetTextFace(m_hDC, count, name); }
    int GetTextFace(CString& name) const;

protected:
    // Forgets the temporary CDC of a handle given back (GetDC/ReleaseDC pairs).
    static void ForgetTemporary(HDC hDC);
    // CWnd needs ForgetTemporary when it gives a DC back. Handle values can be reused, and a stale
    // temporary would then be answered for a different DC.
    friend class CWnd;
};

// The DC of a window's WM_PAINT; gives it back when destroyed. Made inside the window's paint
// event it paints on the window itself (opening the paint scope when the window layer has not);
// anywhere else it behaves as a CClientDC.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)

public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    // Zeroed at construction, so rcPaint reads as an empty rectangle until something fills it in.
    PAINTSTRUCT m_ps{};

protected:
    // The class keeps the handle and not the CWnd pointer, so giving the DC back does not depend
    // on the CWnd object still existing.
    HWND m_hWnd = nullptr;

private:
    // Empty when this object did not have to open the scope. As a member it is destroyed after the
    // body of ~CPaintDC and before ~CDC, so the body still runs with the scope in place.
    std::unique_ptr<corvane::gdi::PaintScope> scope_;
};

// Best used as a local variable, so that the DC goes back to the window at the end of the block.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)

public:
    // A null window gives the desktop's DC.
    explicit CClientDC(CWnd* wnd);
    // Runs before ~CDC, which deletes whatever m_hDC still holds. The handle therefore has to be
    // given back and taken out of m_hDC here.
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// Covers the whole window, frame included, with the origin at the window's corner and not at that
// of its client area.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)

public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
