/*
 * Does integer arithmetic on positions, extents and edges, in plain values that carry no state
 * beyond the four or two numbers they inherit. Points and sizes convert into each other, and
 * subtracting two points gives the size between them. Rectangle operations mostly reduce to a few
 * members: the operators and deflating forms go through OffsetRect, InflateRect, IntersectRect and
 * UnionRect. The free functions at the end offer the same operations on a bare RECT. Rectangles
 * may be inverted, with left above right, until NormalizeRect is called, and such a rectangle
 * counts as empty.
 */
#pragma once
// Point, size and rectangle classes over the Windows structures, so they pass wherever a
// POINT, SIZE or RECT pointer is wanted. Rectangles are half-open: right and bottom are outside.
//
// Plain values; no locking.

#include <algorithm>

#include "platform/win32/win_defs.h"

class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
    CPoint(POINT pt) : POINT(pt) {}                 // NOLINT
    CPoint(SIZE size) : POINT{size.cx, size.cy} {}  // NOLINT
    // A packed LPARAM/DWORD position: signed low word x, signed high word y.
    explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void Offset(POINT pt) { Offset(pt.x, pt.y); }
    void SetPoint(int X, int Y) {
        x = X;
        y = Y;
    }
    bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const { return !(*this == pt); }
    CPoint& operator+=(POINT pt) {
        x += pt.x;
        y += pt.y;
        return *this;
    }
    CPoint& operator-=(POINT pt) {
        x -= pt.x;
        y -= pt.y;
        return *this;
    }
    CPoint& operator+=(SIZE size) {
        x += size.cx;
        y += size.cy;
        return *this;
    }
    CPoint& operator-=(SIZE size) {
        x -= size.cx;
        y -= size.cy;
        return *this;
    }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    // Defined after CSize, because the body returns a CSize by value and needs the complete type.
    inline CSize operator-(POINT pt) const;
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
    CSize(SIZE size) : SIZE(size) {}       // NOLINT
    // Reads a position as an extent from the origin: x becomes cx and y becomes cy, with the signs
    // kept.
    CSize(POINT pt) : SIZE{pt.x, pt.y} {}  // NOLINT

    void SetSize(int CX, int CY) {
        cx = CX;
        cy = CY;
    }
    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    CSize& operator+=(SIZE size) {
        cx += size.cx;
        cy += size.cy;
        return *this;
    }
    CSize& operator-=(SIZE size) {
        cx -= size.cx;
        cy -= size.cy;
        return *this;
    }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

inline CSize CPoint::operator-(POINT pt) const {
    return CSize(x - pt.x, y - pt.y);
}

// Adds no data members or virtual functions to RECT, so it has the same four fields and nothing
// else.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}  // NOLINT
    // Copies the rectangle at once; the pointer must not be null and is not kept.
    CRect(LPCRECT rc) : RECT(*rc) {}     // NOLINT
    CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when the rectangle is inverted; call NormalizeRect first where a real extent is
    // needed.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // The division rounds toward zero, so edges 0 and 5 give 2, while -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Both conversions give the address of this object, not of a copy, so a callee that writes
    // through the LPRECT changes this rectangle.
    operator LPRECT() { return this; }         // NOLINT
    operator LPCRECT() const { return this; }  // NOLINT

    // Wider than IsRectNull: (5, 5, 5, 9) has no width and is empty, yet it is not null. Inverted
    // rectangles are empty too.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // With (0, 0, 10, 10) the point (9, 9) is inside and (10, 9) is not, so two rectangles sharing
    // an edge never both claim a point. An empty rectangle contains no point.
    BOOL PtInRect(POINT pt) const {
        return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
    }
    void SetRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // The cast selects RECT's own assignment. Assigning through CRect would pick operator=(const
    // RECT&), which calls CopyRect again and would never end.
    void CopyRect(LPCRECT src) { *static_cast<RECT*>(this) = *src; }
    // Compares edges, not areas, so two empty rectangles at different places are unequal.
    BOOL EqualRect(LPCRECT rc) const {
        return left == rc->left && top == rc->top && right == rc->right && bottom == rc->bottom;
    }
    // Moves each edge outward, so the width grows by twice x: (10, 10, 20, 20) inflated by 2 and 3
    // becomes (8, 7, 22, 23). Negative values shrink it, and shrinking by more than half the
    // extent inverts it.
    void InflateRect(int x, int y) {
        left -= x;
        top -= y;
        right += x;
        bottom += y;
    }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int x, int y) {
        left += x;
        right += x;
        top += y;
        bottom += y;
    }
    void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Keeps the width. The right edge has to move first, while left still holds the old position:
    // left 10, right 30 moved to 50 gives right 70, then left 50.
    void MoveToX(int x) {
        right += x - left;
        left = x;
    }
    void MoveToY(int y) {
        bottom += y - top;
        top = y;
    }
    void MoveToXY(int x, int y) {
        MoveToX(x);
        MoveToY(y);
    }
    // Swaps each axis on its own, so (30, 5, 10, 20) becomes (10, 5, 30, 20).
    void NormalizeRect() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Empty (all zero) when the two do not overlap; returns whether the result is not empty.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) {
        // All four values are computed before SetRect stores any, so a or b may point to this
        // rectangle. (0, 0, 10, 10) with (5, 5, 20, 20) gives (5, 5, 10, 10); rectangles that only
        // touch give an empty result.
        SetRect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom));
        if (IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        return TRUE;
    }
    // The smallest rectangle around both. An empty operand is left out, so its coordinates cannot
    // stretch the result: an empty one at the origin joined with (50, 50, 60, 60) gives just the
    // latter.
    BOOL UnionRect(LPCRECT a, LPCRECT b) {
        const CRect ra(a);
        const CRect rb(b);
        if (ra.IsRectEmpty()) {
            *this = rb;
        } else if (rb.IsRectEmpty()) {
            *this = ra;
        } else {
            SetRect(std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom));
        }
        return !IsRectEmpty();
    }

    bool operator==(const RECT& rc) const { return EqualRect(&rc); }
    bool operator!=(const RECT& rc) const { return !EqualRect(&rc); }
    CRect& operator=(const RECT& rc) {
        CopyRect(&rc);
        return *this;
    }
    void operator+=(POINT pt) { OffsetRect(pt); }
    // Negates the offsets and reuses OffsetRect; the size does not change.
    void operator-=(POINT pt) { OffsetRect(-pt.x, -pt.y); }
    CRect operator+(POINT pt) const {
        CRect r(*this);
        r.OffsetRect(pt);
        return r;
    }
    CRect operator-(POINT pt) const {
        CRect r(*this);
        r.OffsetRect(-pt.x, -pt.y);
        return r;
    }
    // The overlap as a new value. The BOOL can be dropped because IntersectRect leaves all zeros
    // when there is no overlap.
    CRect operator&(const RECT& rc) const {
        CRect r;
        r.IntersectRect(this, &rc);
        return r;
    }
    CRect operator|(const RECT& rc) const {
        CRect r;
        r.UnionRect(this, &rc);
        return r;
    }
};

// Win32 rectangle helpers.
inline BOOL PtInRect(const RECT* rc, POINT pt) {
    return CRect(rc).PtInRect(pt);
}
inline BOOL SetRect(LPRECT rc, int l, int t, int r, int b) {
    *rc = RECT{l, t, r, b};
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT rc) {
    *rc = RECT{0, 0, 0, 0};
    return TRUE;
}
inline BOOL CopyRect(LPRECT dst, const RECT* src) {
    *dst = *src;
    return TRUE;
}
inline BOOL IsRectEmpty(const RECT* rc) {
    return rc->right <= rc->left || rc->bottom <= rc->top;
}
inline BOOL InflateRect(LPRECT rc, int dx, int dy) {
    static_cast<CRect*>(rc)->InflateRect(dx, dy);
    return TRUE;
}
inline BOOL OffsetRect(LPRECT rc, int dx, int dy) {
    static_cast<CRect*>(rc)->OffsetRect(dx, dy);
    return TRUE;
}
// The destination may be one of the sources, as the member reads both before it writes.
inline BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    return static_cast<CRect*>(dst)->IntersectRect(a, b);
}
inline BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    return static_cast<CRect*>(dst)->UnionRect(a, b);
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
    return CRect(a).EqualRect(b);
}
