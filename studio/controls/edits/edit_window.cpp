/*
 * Tells edit controls from other windows by class name, compared in lower case: exactly "edit", or
 * a name that begins with "richedit", such as "RichEdit20A".
 */
#include "studio/controls/edits/edit_window.h"

#include <cctype>
#include <cstring>

#include "platform/win32/window_api.h"

namespace corvane::controls {

bool IsEditWindow(HWND hWnd) {
    char name[64] = {};
    if (hWnd == nullptr || ::GetClassName(hWnd, name, sizeof name) == 0)
        return false;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::strcmp(name, "edit") == 0 || std::strncmp(name, "richedit", 8) == 0;
}

}  // namespace corvane::controls
