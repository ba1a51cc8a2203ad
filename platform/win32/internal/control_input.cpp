/*
 * Turns keys and control characters into edit commands, ties messages to the Qt event behind them,
 * and moves text to and from the clipboard. EditCommandOfKey only describes a command for its
 * caller to carry out, while SendEditCommandOfChar sends the message itself. KeyEventOf and
 * PassFocusEvent act only when the current event frame carries the same window and message, so a
 * message sent by other code is not taken for the event. The clipboard functions open and close
 * the clipboard themselves.
 */
#include "platform/win32/internal/control_input.h"

#include <QKeyEvent>
#include <cstring>

#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/rich_edit_control.h"

namespace corvane::win {

bool KeyDown(UINT vk) {
    // The high bit means held down; the low bit is the toggle state, so a lit Caps Lock that is
    // not pressed (0x0001) gives false.
    return (::GetKeyState(static_cast<int>(vk)) & 0x8000) != 0;
}

const QKeyEvent* KeyEventOf(HWND hwnd, UINT message) {
    const EventFrame* frame = CurrentEventFrame();
    if (frame == nullptr || frame->event == nullptr || frame->msg.hwnd != hwnd ||
        frame->msg.message != message)
        return nullptr;
    return frame->event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent*>(frame->event)
                                                    : nullptr;
}

void PassFocusEvent(HWND hwnd, UINT message) {
    EventFrame* frame = CurrentEventFrame();
    if (frame != nullptr && frame->event != nullptr && frame->msg.hwnd == hwnd &&
        frame->msg.message == message) {
        // Marked before Qt handles the event, so code that looks at the frame meanwhile already
        // sees it as defaulted.
        frame->defaulted = true;
        PassEventToQt(frame);
    }
}

EditKeyCommand EditCommandOfKey(UINT vk, bool ctrl, bool shift, bool alt, bool hasRedo) {
    EditKeyCommand command;
    // Ctrl with Alt gives no command, since AltGr arrives as that pair and types characters.
    if (ctrl && !alt) {
        switch (vk) {
            case 'C':
                command.message = WM_COPY;
                break;
            case VK_INSERT:
                command.message = shift ? 0 : WM_COPY;
                break;
            case 'X':
                command.message = WM_CUT;
                break;
            case 'V':
                command.message = WM_PASTE;
                break;
            case 'Z':
                // Without redo, Ctrl+Z gives WM_UNDO and Ctrl+Shift+Z gives 0, both with swallow
                // set. With redo they give WM_UNDO and EM_REDO, and swallow is clear.
                command.message = shift ? (hasRedo ? EM_REDO : 0) : WM_UNDO;
                command.swallow = !hasRedo;
                break;
            case 'Y':
                command.message = hasRedo ? EM_REDO : 0;
                command.swallow = !hasRedo;
                break;
            case 'A':
                // A flag, not a message, because selecting all also needs the parameters 0 and -1.
                command.selectAll = true;
                break;
            default:
                break;
        }
    } else if (shift && !alt) {
        if (vk == VK_INSERT)
            command.message = WM_PASTE;
        else if (vk == VK_DELETE)
            command.message = WM_CUT;
    }
    return command;
}

// Ctrl with a letter arrives as the letter's place in the alphabet: 0x03 is Ctrl+C, 0x16 (22) is
// Ctrl+V. Ctrl+Y (0x19) is not handled and gives false.
bool SendEditCommandOfChar(HWND hwnd, uint8_t byte) {
    switch (byte) {
        case 0x01:
            ::SendMessage(hwnd, EM_SETSEL, 0, -1);
            return true;
        case 0x03:
            ::SendMessage(hwnd, WM_COPY, 0, 0);
            return true;
        case 0x16:
            ::SendMessage(hwnd, WM_PASTE, 0, 0);
            return true;
        case 0x18:
            ::SendMessage(hwnd, WM_CUT, 0, 0);
            return true;
        case 0x1A:
            ::SendMessage(hwnd, WM_UNDO, 0, 0);
            return true;
        default:
            return false;
    }
}

// No value means the clipboard could not be opened or gave no readable text, which differs from an
// empty string.
std::optional<std::string> ClipboardText(HWND owner) {
    if (!::OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(::GlobalLock(block))) {
            // Copied while the block is locked, up to the first zero byte. The block belongs to
            // the clipboard and is not freed here.
            text = std::string(bytes);
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    return text;
}

void PutOnClipboard(HWND owner, const std::string& bytes) {
    if (!::OpenClipboard(owner))
        return;
    ::EmptyClipboard();
    // The clipboard requires a movable block. Once SetClipboardData accepts it the system owns it,
    // so it is unlocked first and not freed here.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1)) {
        if (auto* out = static_cast<char*>(::GlobalLock(block))) {
            std::memcpy(out, bytes.data(), bytes.size());
            out[bytes.size()] = '\0';
            ::GlobalUnlock(block);
            ::SetClipboardData(CF_TEXT, block);
        }
    }
    ::CloseClipboard();
}

}  // namespace corvane::win
