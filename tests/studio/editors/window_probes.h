#pragma once
// What a test reads from the editors' windows and the messages it sends them as the frames do.

#include <string>

#include <QApplication>

#include "platform/afx/wnd.h"
#include "support/window_checks.h"

// The Edit menu's commands.
inline constexpr UINT kCopy = 57634;
inline constexpr UINT kPaste = 57637;

// The message an editor frame asks its editor with before closing; zero keeps the frame open.
inline constexpr UINT kValidateQuery = 0x18B4;

inline std::string WindowText(const CWnd& wnd) {
    return corvane::test::TextOf(wnd);
}

// An absent window has no text.
inline std::string WindowText(const CWnd* wnd) {
    return wnd != nullptr ? WindowText(*wnd) : std::string();
}

// Handles what was posted, and what that posted in turn.
inline void ProcessPosted() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}
