/*
 * Shows and removes a drag outline with one toggling routine, which works out its target window
 * afresh on each call. Begin stores the source that Draw needs, MoveTo shifts the inherited
 * rectangle between two draws, and End clears the source after the last one. The rectangle and
 * both flags must stay unchanged between these calls, or the erasing draw misses the outline on
 * the screen.
 */
#include "studio/services/drag_focus_rect.h"

#include "platform/afx/wnd.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_api.h"

namespace {

constexpr int kStackedOutlines = 3;
constexpr int kStackOffset = 3;

}  // namespace

CDragFocusRect::CDragFocusRect() : CRect(0, 0, 40, 16) {}

CDragFocusRect::~CDragFocusRect() = default;

void CDragFocusRect::Draw() {
    if (m_pSource == nullptr || !::IsWindow(m_pSource->m_hWnd))
        return;
    CWnd* target = nullptr;
    if (m_bInMainWindow) {
        target = AfxGetMainWnd();
    } else {
        target = m_pSource->GetParent();
        if (target == nullptr)
            target = m_pSource;
    }
    if (target == nullptr || !::IsWindow(target->m_hWnd))
        return;

    const HDC dc = ::GetDC(target->m_hWnd);
    if (dc == nullptr)
        return;
    CRect outline(*this);
    // Source and target may have different origins, so the rectangle passes through screen
    // coordinates.
    m_pSource->ClientToScreen(&outline);
    target->ScreenToClient(&outline);
    const int count = m_bStacked ? kStackedOutlines : 1;
    for (int i = 0; i < count; ++i) {
        // The shifts add up: (0, 0), (3, -3), (6, -6).
        if (i > 0)
            outline.OffsetRect(kStackOffset, -kStackOffset);
        ::DrawFocusRect(dc, &outline);
    }
    ::ReleaseDC(target->m_hWnd, dc);
}

void CDragFocusRect::Begin(POINT point, CWnd* source) {
    // An outline still shown from an unfinished drag would otherwise stay on the screen.
    if (m_pSource != nullptr)
        End();
    m_lastPoint = point;
    m_pSource = source;
    Draw();
}

void CDragFocusRect::MoveTo(POINT point) {
    Draw();
    OffsetRect(point.x - m_lastPoint.x, point.y - m_lastPoint.y);
    m_lastPoint = point;
    Draw();
}

void CDragFocusRect::End() {
    Draw();
    m_pSource = nullptr;
}
