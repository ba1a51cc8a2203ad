#pragma once
// What the text controls share of input and the clipboard: the key state, the Qt key event
// behind a message being handled, focus events handed on to the widget, and CF_TEXT on the
// layer's clipboard.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/window_api.h"

class QKeyEvent;

namespace corvane::win {

// Whether the key is held now (the layer's key state table).
bool KeyDown(UINT vk);
// The Qt key press being translated into this message for this window; null when the message
// was sent by the program.
const QKeyEvent* KeyEventOf(HWND hwnd, UINT message);
// Lets the widget see the focus event behind WM_SETFOCUS / WM_KILLFOCUS (caret, selection
// highlight) when the message comes from Qt.
void PassFocusEvent(HWND hwnd, UINT message);
// Ctrl+A, C, V, X and Z typed into a text control arrive as control characters: sends the edit
// message each stands for (select all, copy, paste, cut, undo). False for any other byte.
bool SendEditCommandOfChar(HWND hwnd, uint8_t byte);
// What a key press stands for in a text control: Ctrl+C and Ctrl+Ins copy, Ctrl+X and
// Shift+Del cut, Ctrl+V and Shift+Ins paste, Ctrl+Z undo, Ctrl+Shift+Z and Ctrl+Y redo (in a
// control without redo they are swallowed), Ctrl+A select all. Nothing for any other key.
struct EditKeyCommand {
    UINT message = 0;        // WM_COPY, WM_CUT, WM_PASTE, WM_UNDO, EM_REDO or 0
    bool selectAll = false;  // EM_SETSEL (0, -1)
    bool swallow = false;    // the key does nothing in this control
};
EditKeyCommand EditCommandOfKey(UINT vk, bool ctrl, bool shift, bool alt, bool hasRedo);
// CF_TEXT on the clipboard (empty optional when it cannot be opened or holds none).
std::optional<std::string> ClipboardText(HWND owner);
// Replaces the clipboard's contents with CF_TEXT bytes.
void PutOnClipboard(HWND owner, const std::string& bytes);

}  // namespace corvane::win
