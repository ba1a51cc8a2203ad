#pragma once
// What the tests of the edit controls share: a window's text as a standard string, and the id of
// the Paste command as the main frame's Edit menu sends it.

#include <string>

#include "platform/afx/wnd.h"

namespace corvane::test {

inline constexpr UINT kCmdPaste = 57637;

inline std::string TextOf(const CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

}  // namespace corvane::test
