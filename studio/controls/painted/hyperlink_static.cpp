#include "studio/controls/painted/hyperlink_static.h"

#include <cctype>

#include "platform/afx/dc.h"
#include "platform/core/shell_execute.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "studio/controls/control_messages.h"

namespace corvane::controls {

namespace {

constexpr UINT_PTR kToolId = 1001;

bool StartsWithNoCase(const char* text, size_t length, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= length || std::tolower(static_cast<unsigned char>(text[i])) !=
                               static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(const CString& url) {
    const char* text = static_cast<LPCSTR>(url);
    const size_t length = static_cast<size_t>(url.GetLength());
    // Control characters and blanks never belong in an address; a space would also let a
    // crafted text look like two arguments to a careless opener.
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    struct Scheme {
        const char* prefix;
        size_t minimum;  // the scheme and at least one character after it
    };
    static const Scheme schemes[] = {{"http://", 8}, {"https://", 9}, {"mailto:", 8}};
    for (const Scheme& s : schemes) {
        if (StartsWithNoCase(text, length, s.prefix))
            return length >= s.minimum;
    }
    return false;
}

COLORREF HyperlinkTextColour(bool visited, bool over, COLORREF link, COLORREF visitedColour,
                             COLORREF hover) {
    if (visited)
        return visitedColour;
    return over ? hover : link;
}

}  // namespace corvane::controls

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_CONTROL_REFLECT(STN_CLICKED, &CHyperLink::OnClicked)
ON_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, &CHyperLink::OnCtlColorReflect)
END_MESSAGE_MAP()

void CHyperLink::PreSubclassWindow() {
    ModifyStyle(0, SS_NOTIFY);

    // An item that was never given a font shows in the dialog font; the link underlines that.
    LOGFONT logFont{};
    CFont* current = GetFont();
    const bool haveFont = current != nullptr ? current->GetLogFont(&logFont) != 0
                                             : ::GetObject(::GetStockObject(DEFAULT_GUI_FONT),
                                                           sizeof(logFont), &logFont) != 0;
    if (haveFont) {
        logFont.lfUnderline = TRUE;
        if (m_font.CreateFontIndirect(&logFont))
            SetFont(&m_font, TRUE);
    }

    // The desktop's own hand; there is no help program to borrow one from.
    m_hLinkCursor = ::LoadCursor(nullptr, IDC_HAND);
    CStatic::PreSubclassWindow();

    // The tip stays inactive: its text can be kept current, but it is never shown.
    CRect rect;
    GetClientRect(rect);
    if (m_ToolTip.Create(this, TTS_ALWAYSTIP)) {
        m_ToolTip.AddTool(this, "", rect, corvane::controls::kToolId);
        m_ToolTip.Activate(FALSE);
    }
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg) {
    if (m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

void CHyperLink::SetToolTipText(LPCSTR text) {
    if (m_bToolTip && m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.UpdateTipText(text, this, corvane::controls::kToolId);
}

CString CHyperLink::ToolTipText() const {
    CString text;
    if (m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.GetText(text, const_cast<CHyperLink*>(this), corvane::controls::kToolId);
    return text;
}

COLORREF CHyperLink::CurrentTextColour() const {
    return corvane::controls::HyperlinkTextColour(m_bVisited, m_bOverControl, m_crLinkColour,
                                                  m_crVisitedColour, m_crHoverColour);
}

void CHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
    CStatic::OnMouseMove(nFlags, point);
    if (!m_bOverControl) {
        m_bOverControl = true;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        SetCapture();
        return;
    }
    // Captured, so the move that leaves the control still arrives here.
    CRect rect;
    GetClientRect(rect);
    if (!rect.PtInRect(point)) {
        m_bOverControl = false;
        ::ReleaseCapture();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT) {
    // Without a hand cursor the arrow is the honest choice, not a blank pointer.
    ::SetCursor(m_hLinkCursor != nullptr ? m_hLinkCursor : ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CHyperLink::OnClicked() {
    if (m_bNotifyParent) {
        CWnd* parent = GetParent();
        if (parent != nullptr)
            parent->SendMessage(WM_HYPERLINK_CLICKED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    } else {
        GotoURL(m_strURL);
    }
    m_bVisited = true;
    Invalidate(TRUE);
}

LRESULT CHyperLink::OnCtlColorReflect(WPARAM wParam, LPARAM) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, CurrentTextColour());
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

BOOL CHyperLink::GotoURL(const CString& url) {
    if (!corvane::controls::IsOpenableUrl(url))
        return FALSE;
    // ShellExecute hands the address to the opener as one argument, never through a shell.
    const HINSTANCE result =
        ::ShellExecute(nullptr, "open", url, nullptr, nullptr, SW_SHOWMINIMIZED);
    return reinterpret_cast<intptr_t>(result) > 32 ? TRUE : FALSE;
}
