/*
 * Runs a small in-place text editor that checks each change against the last accepted text and
 * then keeps, corrects or reverts it. The free functions do the comparing, checking and width
 * arithmetic without touching a window, while CHitsEditor applies their results. SetEditText has
 * to come before Create, which shows that text and records it as accepted. From then on each
 * change notice passes through OnTextChange, where m_strAcceptedText is both the base for
 * comparison and the text to fall back to. Corrections made there raise notices of their own, so
 * the handler must cope with being re-entered.
 */
#include "studio/controls/grids/hits_editor.h"

#include <algorithm>

#include "platform/afx/dc.h"
#include "platform/win32/message_box.h"
#include "studio/services/dialog_layout.h"

namespace corvane::controls {

// The character set is read from the window's device context, with DEFAULT_CHARSET kept when there
// is none. The height is negative to ask for character height: 8 * 96 / 72 rounds to 11.
CFont* CreateInPlaceFont(CWnd* window) {
    BYTE charset = DEFAULT_CHARSET;
    if (CDC* dc = window->GetDC()) {
        charset = static_cast<BYTE>(::GetTextCharset(dc->GetSafeHdc()));
        window->ReleaseDC(dc);
    }
    auto* font = new CFont;
    if (font->CreateFont(-11, 0, 0, 0, 400, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         "MS Sans Serif"))
        return font;
    delete font;
    return nullptr;
}

// Against an accepted "abc", "abXc" gives 2, "ac" gives 1 and "ab" gives -1; "abcd" gives 3, the
// place of the first added character.
int FirstDifference(const CString& text, const CString& accepted) {
    const int textLength = text.GetLength();
    const int acceptedLength = accepted.GetLength();
    const int common = std::min(textLength, acceptedLength);
    for (int i = 0; i < common; ++i) {
        if (text[i] != accepted[i])
            return i;
    }
    // Characters removed at the end (or everything): nothing new to check.
    if (textLength <= acceptedLength)
        return -1;
    return acceptedLength;
}

namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Stops at the first character that needs action, so a caller has to check again after fixing a
// space. Characters before from are not looked at, and a negative from accepts the text. The
// leading digit rule applies at position 0 only: deleting the "a" of "a1" makes the texts differ
// at 0, so the "1" is then refused.
IdentifierCheck CheckIdentifierText(const CString& text, int from, bool noLeadingDigit) {
    IdentifierCheck check;
    if (from < 0)
        return check;
    for (int i = from; i < text.GetLength(); ++i) {
        // Without the cast, a signed char above 0x7F would be negative and miss the test below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
            return {IdentifierCheck::kRefuse, i};
        if (IsAsciiLetter(c) || c == '_')
            continue;
        if (IsAsciiDigit(c)) {
            if (i == 0 && noLeadingDigit)
                return {IdentifierCheck::kRefuse, i};
            continue;
        }
        if (c == ' ')
            return {IdentifierCheck::kSpaceAt, i};
        return {IdentifierCheck::kRefuse, i};
    }
    return check;
}

// From a width of 100, a text 120 wide gives 124 in a parent of 300, 110 in a parent of 110, and
// 100 in a parent of 80.
int AutoWidenWidth(int currentWidth, int textWidth, int parentWidth) {
    if (textWidth <= currentWidth)
        return currentWidth;
    return std::max(currentWidth, std::min(textWidth + 4, parentWidth));
}

}  // namespace corvane::controls

namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CHitsEditor, CSmartEdit)

BEGIN_MESSAGE_MAP(CHitsEditor, CSmartEdit)
ON_CONTROL_REFLECT(EN_CHANGE, &CHitsEditor::OnTextChange)
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CHitsEditor::OnKillFocus)
END_MESSAGE_MAP()

CHitsEditor::~CHitsEditor() {
    // The window goes before the font it shows.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    delete m_pFont;
    m_pFont = nullptr;
}

void CHitsEditor::SetEditText(const CString& text) {
    m_strAcceptedText = text;
}

BOOL CHitsEditor::Create(CWnd* parent, const RECT& rect) {
    const DWORD style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_WANTRETURN;
    if (!CSmartEdit::Create(style, rect, parent, cc::kHitsEditorId))
        return FALSE;
    if (m_pFont == nullptr)
        m_pFont = cc::CreateInPlaceFont(this);
    if (m_pFont != nullptr)
        SetFont(m_pFont, TRUE);
    LimitText(m_nTextLimit);
    // The change the shown text raises is no edit of the user's: it only records the text (a
    // stored text longer than the limit comes back whole; the limit stops typing only).
    m_bJustCreated = TRUE;
    SetWindowText(m_strAcceptedText);
    // Still set when the text raised no change notice. It has to be cleared here, or the user's
    // first edit would be recorded unchecked and unreported.
    if (m_bJustCreated) {
        m_bJustCreated = FALSE;
        GetWindowText(m_strAcceptedText);
    }
    SetFocus();
    SetSel(0, -1);
    return TRUE;
}

void CHitsEditor::OnTextChange() {
    CString text;
    GetWindowText(text);
    if (m_bJustCreated) {
        m_bJustCreated = FALSE;
        m_strAcceptedText = text;
        return;
    }
    // Also ends the nested notices raised by this handler's own corrections.
    if (text == m_strAcceptedText)
        return;
    // Stays valid through the loop, since spaces are replaced one for one at or after it. With
    // "ab" accepted and "ab c d" pasted, d is 2 and the turns give "ab_c d", then "ab_c_d", which
    // is accepted.
    const int d = cc::FirstDifference(text, m_strAcceptedText);
    if (m_bIdentifierMode && d >= 0) {
        for (;;) {
            const cc::IdentifierCheck check =
                cc::CheckIdentifierText(text, d, m_bNoLeadingDigit != FALSE);
            if (check.kind == cc::IdentifierCheck::kAccept)
                break;
            if (check.kind == cc::IdentifierCheck::kSpaceAt) {
                // The replacement's own change notice finds the text unchanged from what is
                // being checked here and is let through below.
                int start = 0;
                int end = 0;
                GetSel(start, end);
                const CString before = m_strAcceptedText;
                text.SetAt(check.position, '_');
                m_strAcceptedText = text;
                SetSel(check.position, check.position + 1, TRUE);
                ReplaceSel("_", FALSE);
                // Restored in case a later turn refuses a character: "ab c-" pasted over "ab"
                // becomes "ab_c-", then goes back to "ab".
                m_strAcceptedText = before;
                if (!::IsWindow(GetSafeHwnd()))
                    return;
                SetSel(start, end, TRUE);
                GetWindowText(text);
                continue;
            }
            ::MessageBeep(MB_ICONHAND);
            const CString accepted = m_strAcceptedText;
            SetWindowText(accepted);
            if (!::IsWindow(GetSafeHwnd()))
                return;
            // The caret returns to where the refused change began; d is never beyond the accepted
            // text's length.
            SetSel(d, d);
            SendMessage(EM_SCROLLCARET, 0, 0);
            return;
        }
    }
    // Recorded before the report, so an ancestor that reads m_strAcceptedText while handling it
    // gets the new text.
    m_strAcceptedText = text;
    if (m_dwAutoWiden & cc::kAutoWidenToText)
        ApplyAutoWiden(text);
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
}

// Only the right edge moves, and the editor never shrinks when text is removed. The text is
// measured in the editor's own font, selected into the parent's device context. With the left edge
// at 50 and a client width of 200 the room is 150, so a text 160 wide widens an editor of 100 to
// 150.
void CHitsEditor::ApplyAutoWiden(const CString& text) {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    int textWidth = 0;
    {
        CClientDC dc(parent);
        CFont* font = m_pFont != nullptr ? m_pFont : GetFont();
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        textWidth = dc.GetTextExtent(text).cx;
        if (old != nullptr)
            dc.SelectObject(old);
    }
    CRect place;
    GetWindowRect(&place);
    // MoveWindow takes a child's position in the parent's client coordinates, while GetWindowRect
    // gives screen ones.
    parent->ScreenToClient(&place);
    CRect client;
    parent->GetClientRect(&client);
    // Never past the parent's right edge, where the rest of the editor could not be seen.
    const int room = client.right - place.left;
    const int width = cc::AutoWidenWidth(place.Width(), textWidth, room);
    if (width != place.Width())
        MoveWindow(place.left, place.top, width, place.Height(), TRUE);
}

// The ancestors are told last, so nothing here touches the window after they have reacted.
void CHitsEditor::OnKillFocus() {
    OnKillFocusReflect();
    ::SendMessageToAncestors(GetSafeHwnd(), WM_INPLACE_KILLFOCUS, 0, 0);
}
