/*
 * Builds a scrolling view out of a dialog template. The constructors only record the template's
 * id. Create looks the template up, makes the window, adds one child per template item and sets
 * the scroll range, and OnInitialUpdate later moves the members' values into those children.
 */
#include "platform/afx/form_view.h"

#include <QWidget>

#include "platform/afx/dialog.h"
#include "platform/win32/resources.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

CFormView::CFormView(UINT nIDTemplate) : m_nIDHelp(nIDTemplate) {}

CFormView::CFormView(LPCSTR lpszTemplateName)
    : m_nIDHelp(corvane::res::IdFromName(lpszTemplateName)) {}

BOOL CFormView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // Looked up before the window is made, so an unknown template fails without leaving a window
    // behind.
    const corvane::res::DialogTemplate* dialog = corvane::res::FindDialog(m_nIDHelp);
    if (dialog == nullptr)
        return FALSE;
    if (!CScrollView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                             pContext))
        return FALSE;
    // The template's controls become the view's children, placed in the dialog units of the
    // default dialog font.
    const LONG units = GetDialogBaseUnits();
    const int baseX = LOWORD(units);
    const int baseY = HIWORD(units);
    for (const corvane::res::DialogItemTemplate& item : dialog->items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // Both corners are converted, and the width and height are then taken as differences of
        // pixels.
        MapDialogUnits(&r, baseX, baseY);
        const HWND control = ::CreateWindowEx(
            item.exStyle, item.className, item.text, item.style | WS_CHILD, r.left, r.top,
            r.right - r.left, r.bottom - r.top, m_hWnd,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(static_cast<int>(item.id))), nullptr,
            nullptr);
        if (control == nullptr)
            return FALSE;
    }
    // The template's own size goes through the same conversion, so the scroll range matches the
    // placed controls.
    RECT size{0, 0, dialog->cx, dialog->cy};
    MapDialogUnits(&size, baseX, baseY);
    SetScrollSizes(1, CSize(size.right, size.bottom));
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::OnDraw(CDC*) {}
