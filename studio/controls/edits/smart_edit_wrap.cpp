// CSmartEdit: word wrap by re-creating the window, the editor font and tab stops, and printing
// the text.

#include "studio/controls/edits/smart_edit.h"

#include <algorithm>

#include "platform/afx/common_dialogs.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/gdi_objects.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "platform/win32/printing.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/preferences_file.h"

namespace corvane::controls {

// Cuts the text into consecutive runs of 63 lines, the last taking what is left: 130 lines give
// {0, 63}, {63, 63} and {126, 4}. A negative count is taken as 0.
std::vector<PrintPage> PrintPages(int lineCount) {
    lineCount = std::max(lineCount, 0);
    std::vector<PrintPage> pages;
    const int count = lineCount / kPrintLinesPerPage + 1;
    for (int n = 0; n < count; ++n) {
        const int first = n * kPrintLinesPerPage;
        pages.push_back({first, std::min(kPrintLinesPerPage, lineCount - first)});
    }
    return pages;
}

// For text 100 high on a page of 6000, the normal pitch is 120 and 50 + 63 * 120 = 7610 runs off,
// so the pitch becomes 5950 / 63 = 94 and the font 94 - 20 = 74. Both are held at 1 or more, and a
// page height of 50 or less keeps the normal pitch.
PrintLayout PrintLineLayout(int textHeight, int pageHeight) {
    constexpr int kTop = 50;
    constexpr int kGap = 20;
    PrintLayout layout{textHeight + kGap, 0};
    if (pageHeight > kTop && kTop + kPrintLinesPerPage * layout.lineHeight > pageHeight) {
        layout.lineHeight = std::max((pageHeight - kTop) / kPrintLinesPerPage, 1);
        layout.fontHeight = std::max(layout.lineHeight - kGap, 1);
    }
    return layout;
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

namespace {
constexpr char kDefaultFace[] = "MS Sans Serif";
constexpr int kDefaultSize = -11;

// The window layer does not read insert-after (nor HWND_TOP and HWND_BOTTOM) as the sibling
// order of GW_HWNDPREV does: try the readings until the window sits right after before (first
// when before is null), so that the tab order stays as it was.
void SettleBetween(HWND window, HWND before, HWND after) {
    const auto placed = [&] { return ::GetWindow(window, GW_HWNDPREV) == before; };
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!placed() && after != nullptr && ::IsWindow(after))
        ::SetWindowPos(window, after, 0, 0, 0, 0, flags);
    // HWND_TOP is a null handle, so it cannot share a list with a missing neighbour.
    if (!placed())
        ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    if (!placed())
        ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, flags);
}

}  // namespace

// An edit control fixes its wrapping when it is created, so changing ES_AUTOHSCROLL takes a new
// window. This object stays and moves from the old window to the new one, so whatever has to
// survive is read from the old window first. Returns FALSE when m_bSmartEnabled is off, there is
// no window, or the new one cannot be made.
BOOL CSmartEdit::SetWordWrap(BOOL wrap) {
    if (!m_bSmartEnabled)
        return FALSE;
    const HWND old = GetSafeHwnd();
    if (!::IsWindow(old))
        return FALSE;
    // A drop target is registered for one window handle, so it goes before the old window does,
    // and AttachDropTarget serves the new window at the end.
    DropDropTarget();

    const int id = ::GetDlgCtrlID(old);
    const HWND parent = ::GetParent(old);
    const HWND before = ::GetWindow(old, GW_HWNDPREV);
    const HWND after = ::GetWindow(old, GW_HWNDNEXT);
    const bool hadFocus = ::GetFocus() == old;
    CFont* current = GetFont();
    const HFONT font = current != nullptr ? static_cast<HFONT>(current->GetSafeHandle()) : nullptr;
    CString text;
    GetWindowText(text);
    const auto oldStyle = static_cast<DWORD>(::GetWindowLong(old, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLong(old, GWL_EXSTYLE));
    const bool visible = (oldStyle & WS_VISIBLE) != 0;
    CRect rect;
    ::GetWindowRect(old, &rect);
    // CreateWindowEx places a child in its parent's client coordinates, while GetWindowRect gives
    // screen ones.
    if (parent != nullptr)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);

    // Without WS_VISIBLE the new window stays unseen until it has its font, text and place.
    DWORD style = oldStyle & ~(WS_VISIBLE | WS_HSCROLL | ES_AUTOHSCROLL);
    if (!wrap)
        style |= WS_HSCROLL | ES_AUTOHSCROLL;
    const HWND made = ::CreateWindowEx(
        exStyle, "edit", nullptr, style, rect.left, rect.top, rect.Width(), rect.Height(), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AfxGetInstanceHandle(), nullptr);
    if (made == nullptr)
        return FALSE;

    ::SetWindowText(old, "");
    CBroadcastNotify* broadcasts = cc::GetSmartEditHost().GetBroadcastNotify();
    if (broadcasts != nullptr)
        broadcasts->Unregister(this);
    // Detached first, so that destroying the old window does not run this object's own message
    // handlers.
    UnsubclassWindow();
    ::SetWindowPos(
        old, nullptr, 0, 0, 0, 0,
        SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // A window this object created has no other object to destroy it through once detached.
    if (!::DestroyWindow(old) && ::IsWindow(old)) {
        CWnd orphan;
        if (orphan.SubclassWindow(old))
            orphan.DestroyWindow();
    }

    SubclassWindow(made);
    if (font != nullptr)
        SetFont(CFont::FromHandle(font), FALSE);
    if (CWnd* frame = GetParentFrame())
        frame->SendMessage(WM_RECALCPARENT, 0, 0);
    SetWindowText(text);
    // A hidden control keeps its tab-order place too, for when it is shown.
    const UINT show = visible ? SWP_SHOWWINDOW | SWP_NOACTIVATE : SWP_NOACTIVATE;
    ::SetWindowPos(made, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                   show | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
    SettleBetween(made, before, after);
    ::UpdateWindow(made);
    if (hadFocus)
        ::SetFocus(made);

    AttachDropTarget();
    if (broadcasts != nullptr) {
        static const UINT codes[] = {kBroadcastWordWrap, 0};
        broadcasts->RegisterCodes(this, codes);
    }
    return TRUE;
}

// Any non-zero data turns wrapping on. Single-line edits are left alone, since wrapping applies to
// ES_MULTILINE controls.
LRESULT CSmartEdit::OnBroadcast(WPARAM code, LPARAM data) {
    if (code == kBroadcastWordWrap && m_bInitialized && (GetStyle() & ES_MULTILINE))
        SetWordWrap(data != 0 ? TRUE : FALSE);
    return 0;
}

// Makes and sets a new font only for a named face in a size from 6 to 16 that differs from the
// remembered pair. Other sizes are just remembered, and an empty face is replaced by the default,
// in the caller's string too, without touching the window's font.
void CSmartEdit::SetEditorFont(CString& face, int size) {
    if (!m_bSmartEnabled)
        return;
    if (face.IsEmpty()) {
        face = kDefaultFace;
        size = kDefaultSize;
        m_strFontFace = face;
        m_nFontSize = size;
        return;
    }
    if (size < 6 || size > 16) {
        m_strFontFace = face;
        m_nFontSize = size;
        return;
    }
    if (face.CompareNoCase(m_strFontFace) == 0 && size == m_nFontSize)
        return;
    if (m_pFont == nullptr)
        m_pFont = new CFont;
    else
        m_pFont->DeleteObject();
    BYTE charset = DEFAULT_CHARSET;
    CWnd* main = AfxGetMainWnd();
    const HWND mainHwnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
    if (HDC dc = ::GetDC(mainHwnd)) {
        charset = static_cast<BYTE>(::GetTextCharset(dc));
        ::ReleaseDC(mainHwnd, dc);
    }
    // A negative height asks for the character height without internal leading, so size 12 means
    // 12 logical units, not points.
    if (!m_pFont->CreateFont(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face)) {
        delete m_pFont;
        m_pFont = nullptr;
    }
    if (m_pFont != nullptr) {
        SetFont(m_pFont, TRUE);
        Invalidate(TRUE);
        m_strFontFace = face;
        m_nFontSize = size;
    }
}

void CSmartEdit::ApplyEditorFont() {
    if (!m_bSmartEnabled)
        return;
    CPreferencesFile preferences;
    if (!preferences.EnsureOpen())
        return;
    CString face(kDefaultFace);
    // The default size of -11 lies outside 6 to 16, so this call records face and size and creates
    // no font.
    SetEditorFont(face, kDefaultSize);
    // A horizontal dialog unit is a quarter of the average character width, so 16 units make a
    // stop every 4 characters. The remembered 4 keeps later calls from sending the message again.
    if (m_bSetTabStops && m_nTabStopChars != 4) {
        const int stop = 16;
        SendMessage(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        m_nTabStopChars = 4;
    }
    if (m_bNoAutoIndent)
        m_bAutoIndent = FALSE;
    preferences.Close();
}

void CSmartEdit::OnPrintText() {
    CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                   PD_HIDEPRINTTOFILE | PD_NOSELECTION);
    if (dialog.DoModal() != IDOK)
        return;
    const HDC printer = dialog.GetPrinterDC();
    if (printer == nullptr)
        return;
    CDC dc;
    dc.Attach(printer);
    TEXTMETRIC metrics{};
    if (dc.GetTextMetrics(&metrics)) {
        const cc::PrintLayout layout =
            cc::PrintLineLayout(metrics.tmHeight, dc.GetDeviceCaps(VERTRES));
        const int lineHeight = layout.lineHeight;
        CFont small;
        CFont* previous = nullptr;
        LOGFONT lf{};
        if (layout.fontHeight > 0 &&
            ::GetObject(::GetCurrentObject(dc.GetSafeHdc(), OBJ_FONT), sizeof(lf), &lf) > 0) {
            lf.lfHeight = -layout.fontHeight;
            lf.lfWidth = 0;
            if (small.CreateFontIndirect(&lf))
                previous = dc.SelectObject(&small);
        }
        if (dc.StartDoc("SQL Text Printing") > 0) {
            // GetLineCount and GetLine work on displayed lines, so a wrapped paragraph prints as
            // it is broken in the control. An empty text still counts as one line.
            for (const cc::PrintPage& page : cc::PrintPages(GetLineCount())) {
                if (dc.StartPage() <= 0)
                    break;
                for (int i = 0; i < page.lineCount; ++i) {
                    char buffer[1024] = {};
                    // GetLine adds no terminating null, so the string is built from the returned
                    // length. A line longer than 1023 characters prints cut off.
                    const int copied = GetLine(page.firstLine + i, buffer, 1023);
                    dc.TextOut(150, 50 + i * lineHeight,
                               CString(buffer, std::clamp(copied, 0, 1023)));
                }
                dc.EndPage();
            }
            dc.EndDoc();
        }
        // The small font must be out of the device context before its CFont is destroyed at the
        // end of this block.
        if (previous != nullptr)
            dc.SelectObject(previous);
    }
    // Detached so that the CDC's destructor does not delete the printer context a second time.
    dc.Detach();
    ::DeleteDC(printer);
}
