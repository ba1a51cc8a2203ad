#pragma once
// A dialog's static text turned into a link: underlined and coloured, a hand over it, and a
// click that opens its web or mail address (or, on the owner's request, only tells the parent
// with WM_HYPERLINK_CLICKED). The link keeps its visited colour after the first click.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/gdi_objects.h"
#include "platform/afx/tool_tip_ctrl.h"

namespace corvane::controls {

// Only these schemes are handed to the desktop: anything else (a file, a program, an option
// for the opener) could run something the user never meant to.
bool IsOpenableUrl(const CString& url);

// The text colour: visited wins over hover, so a visited link keeps its colour under the pointer.
COLORREF HyperlinkTextColour(bool visited, bool over, COLORREF link, COLORREF visitedColour,
                             COLORREF hover);

}  // namespace corvane::controls

class CHyperLink : public CStatic {
public:
    CHyperLink() = default;
    ~CHyperLink() override = default;

    void SetURL(const CString& url) { m_strURL = url; }
    CString GetURL() const { return m_strURL; }
    void SetLinkColour(COLORREF colour) { m_crLinkColour = colour; }
    void SetVisitedColour(COLORREF colour) { m_crVisitedColour = colour; }
    void SetHoverColour(COLORREF colour) { m_crHoverColour = colour; }
    void EnableToolTip(BOOL enable) { m_bToolTip = enable != 0; }
    void SetToolTipText(LPCSTR text);

    // TRUE when the desktop took the address; FALSE (and nothing started) for one that is not
    // an http, https or mailto URL.
    BOOL GotoURL(const CString& url);

    bool IsVisited() const { return m_bVisited; }
    bool IsOverControl() const { return m_bOverControl; }
    HCURSOR LinkCursor() const { return m_hLinkCursor; }
    COLORREF CurrentTextColour() const;
    CString ToolTipText() const;

    // The owner's setting: a click sends WM_HYPERLINK_CLICKED to the parent instead of opening.
    bool m_bNotifyParent = false;

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnClicked();
    LRESULT OnCtlColorReflect(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HCURSOR m_hLinkCursor = nullptr;
    bool m_bToolTip = false;
    bool m_bOverControl = false;
    bool m_bVisited = false;
    CFont m_font;
    CToolTipCtrl m_ToolTip;
    CString m_strURL;
    COLORREF m_crHoverColour = RGB(255, 0, 0);
    COLORREF m_crLinkColour = RGB(0, 0, 255);
    COLORREF m_crVisitedColour = RGB(5, 34, 143);
};
