#pragma once
// What the pages' dialog templates share: the styles of their controls, and the model's texts
// as the controls take them.
//
// GUI thread only.

#include "foundation/text.h"
#include "platform/core/afx_string.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/win_defs.h"

namespace corvane::dialogs {

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kLineStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kMultiLineStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL |
                                  ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
constexpr DWORD kCheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;

// A model text as a CString (an empty text is empty).
inline CString TextOf(const CText& text) {
    return text.IsEmpty() ? CString() : CString(text.GetString());
}

}  // namespace corvane::dialogs
