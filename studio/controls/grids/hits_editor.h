#pragma once
// CHitsEditor: the in-place editor of a grid cell or a tree label. A smart edit that reports
// each accepted change with WM_ACTIONMODIFIED and the loss of focus with WM_INPLACE_KILLFOCUS,
// both sent up the ancestors. In identifier mode it takes only letters, digits and '_' (a typed
// space becomes '_'); anything else beeps and puts the last accepted text back. With auto-widen
// it grows to fit its text, up to the parent's client width.
//
// The text limit stops typing only: a longer text given with SetEditText opens whole.
//
// GUI thread only.

#include "platform/afx/gdi_objects.h"
#include "platform/core/afx_string.h"
#include "studio/controls/edits/smart_edit.h"

namespace corvane::controls {

constexpr UINT kHitsEditorId = 1238;
// Bit of CHitsEditor::m_dwAutoWiden: grow to fit the text.
constexpr DWORD kAutoWidenToText = 0x1;

// The first position where text differs from accepted: -1 when text is empty or a prefix of
// accepted, accepted's length when accepted is a proper prefix of text.
int FirstDifference(const CString& text, const CString& accepted);

// The identifier check of the characters of text from position `from` on.
struct IdentifierCheck {
    enum Kind {
        kAccept,   // every character is allowed
        kRefuse,   // a character is not allowed: put the accepted text back
        kSpaceAt,  // replace the space at `position` by '_' and check again
    } kind = kAccept;
    int position = -1;
};
IdentifierCheck CheckIdentifierText(const CString& text, int from, bool noLeadingDigit);

// The width the editor takes for a text textWidth wide: textWidth + 4 when that is wider than
// the editor, at most parentWidth (never narrower than the editor already is); otherwise the
// current width.
int AutoWidenWidth(int currentWidth, int textWidth, int parentWidth);

// The in-place editors' font: "MS Sans Serif", 8 points at 96 dots per inch, normal weight, in
// the character set of the window's device context; null when none can be made. The caller
// owns it.
CFont* CreateInPlaceFont(CWnd* window);

}  // namespace corvane::controls

class CHitsEditor : public CSmartEdit {
    DECLARE_DYNAMIC(CHitsEditor)
public:
    CHitsEditor() = default;
    ~CHitsEditor() override;

    // The text shown at the next Create.
    void SetEditText(const CString& text);
    // Creates the (hidden) editor, id 1238, with the accepted text selected and the focus.
    BOOL Create(CWnd* parent, const RECT& rect);
    using CSmartEdit::Create;

    CFont* m_pFont = nullptr;
    CString m_strAcceptedText;
    int m_nTextLimit = 0;
    BOOL m_bNoLeadingDigit = FALSE;
    BOOL m_bIdentifierMode = FALSE;
    BOOL m_bJustCreated = FALSE;
    DWORD m_dwAutoWiden = 0;

protected:
    void OnTextChange();
    void OnKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyAutoWiden(const CString& text);
};
