#pragma once
// A static text label that draws its text in a font of its own (a copy of the system's default
// GUI font that may be made bold or italic) in the window-text colour on the button-face
// background, and remembers the text it shows. Headings of the workspace's panes use it.
//
// The label paints through its parent's WM_CTLCOLORSTATIC, which the parent reflects back to
// it, so it works under any parent window.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"

class CNewStatic : public CStatic {
    DECLARE_DYNAMIC(CNewStatic)
public:
    CNewStatic();
    ~CNewStatic() override;

    CNewStatic& SetBold(BOOL bBold);
    CNewStatic& SetItalic(BOOL bItalic);
    // Shows the text and remembers it.
    CNewStatic& SetText(LPCSTR lpszText);
    // The text the label shows: the one set, or the window text adopted on the first paint.
    const CString& GetText() const { return text; }
    const LOGFONT& GetLogFont() const { return logFont; }
    CFont& GetFont() { return font; }

protected:
    // The reflected colour message: for static controls the device context gets the label's
    // font, colour and a transparent background. The background brush either way.
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Makes the font anew from logFont and redraws the label.
    void RemakeFont();

    COLORREF textColour;
    CBrush backgroundBrush;
    LOGFONT logFont;
    CFont font;
    CString text;
};
