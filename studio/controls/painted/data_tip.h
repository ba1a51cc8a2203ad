#pragma once
// A small pop-up in the tool-tip colours that shows lines of text beside the mouse once it has
// rested half a second over a point of its owner, and goes when the mouse moves away, a key is
// pressed or the user clicks (the click still reaches the owner).
//
// Only one tip is on screen in the process at a time; a keyboard hook, installed with the first
// tip and removed with the last, hides it on any key. GUI thread only: the shared font, brush,
// hook and current tip are unguarded statics.

#include "platform/afx/wnd.h"
#include "platform/core/afx_collections.h"
#include "platform/win32/keyboard.h"

class CBrush;

class TFXDataTip : public CWnd {
public:
    // Throws the class library's resource exception when the window class cannot be registered.
    TFXDataTip();
    ~TFXDataTip() override;

    // Makes the (hidden) tip window over the owner; m_bReady holds the result.
    virtual BOOL Create(CWnd* pParentWnd);
    BOOL DestroyWindow() override;

    void On(BOOL bOn) { m_bOn = bOn; }
    void AddLine(const CString& line) { m_lines.AddTail(line); }
    void Clear();
    // A point of the owner's client area (client coordinates) where the tip is wanted: (re)starts
    // the show delay. The timer's identifier, or 0 when tips are off or the point is outside.
    UINT_PTR SetAnchor(CPoint point);
    void Show();
    // What ShowWindow answered; FALSE when the window was never made.
    BOOL Hide();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The tip on screen, or null.
    static TFXDataTip* Current() { return s_pCurrent; }
    // Whether the keyboard hook is installed.
    static bool HookInstalled() { return s_hHook != nullptr; }

    static constexpr UINT_PTR kShowTimerEvent = 1010;
    static constexpr UINT_PTR kHideTimerEvent = 1011;
    static constexpr UINT kShowDelay = 500;

protected:
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    static LRESULT KeyboardHook(int nCode, WPARAM wParam, LPARAM lParam);
    void StopTimers();

    CWnd* m_pParent = nullptr;
    CStringList m_lines{10};
    CPoint m_ptTip{0, 0};
    CPoint m_ptCursor{0, 0};
    CSize m_sizeSurround{2, 2};
    BOOL m_bReady = FALSE;
    BOOL m_bOn = FALSE;
    UINT_PTR m_nShowTimer = 0;
    UINT_PTR m_nHideTimer = 0;

    static unsigned short s_nRefCount;
    static CFont* s_font;
    static CBrush* s_pBrush;
    static BOOL s_bRegistered;
    static HHOOK s_hHook;
    static TFXDataTip* s_pCurrent;
    static unsigned short s_nDelay;
};

namespace corvane::studio {
// Whether `point` lies within `surround` of `centre` (right and bottom edges excluded).
bool IsNearPoint(POINT point, POINT centre, SIZE surround);
// The tip's screen rectangle for text of `textSize` at `anchor`: below and right of the anchor,
// moved left by its own width when it would pass the screen's right edge.
CRect DataTipRect(POINT anchor, SIZE textSize, int screenWidth);
}  // namespace corvane::studio
