#pragma once
// What the window tests of the services share: a rectangle as text, so that a failed comparison
// shows both, and the style of a plain child window.

#include <string>

#include "platform/win32/window_api.h"

namespace corvane::test {

inline std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

inline constexpr DWORD kVisibleChildStyle = WS_CHILD | WS_VISIBLE;

}  // namespace corvane::test
