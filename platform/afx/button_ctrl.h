#pragma once
// CButton and CStatic: the "Button" and "Static" controls (platform/win32/edit_control.h has
// their messages and rules). Like every control wrapper they hold nothing: each member is a
// message, so a dialog template's control cast to them works.
//
// An owner-drawn button (BS_OWNERDRAW) paints through WM_DRAWITEM to its parent; a CButton
// subclass that overrides DrawItem gets the reflected message instead and the parent never
// sees it.
//
// GUI thread only.

#include "platform/afx/wnd.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/images.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;

    virtual BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID);

    // BST_UNCHECKED, BST_CHECKED or (three-state styles) BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int nCheck);
    // The check state with BST_PUSHED and BST_FOCUS.
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    // The BS_* type and the low style bits; setting replaces the style's low word.
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);

    // The previous image of that kind.
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;

    // Paints an owner-drawn button (reflected WM_DRAWITEM). Does nothing here.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;

    virtual BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID = 0xFFFF);

    // SS_ICON / SS_BITMAP statics; each answers the previous image of its kind.
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
};
