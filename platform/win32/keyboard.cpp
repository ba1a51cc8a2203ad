/*
 * Keeps an emulated Win32 keyboard state in one 256-byte table and maps key codes between Qt and
 * Win32. SetKeyDown and SyncModifierKeys write single keys into the table, the GetKeyState family
 * reads it, and SetKeyboardState replaces it whole. The last reported modifiers are kept apart
 * from the table, so the next sync can tell a real change from a state the program set. The hook
 * functions hold no state here and pass registration on to the layer.
 */
#include "platform/win32/keyboard.h"

#include <array>
#include <cstring>

#include "platform/win32/internal/window_record.h"

namespace {

// Built zeroed on first use, so at the start no key is down or toggled. Callers get a reference
// and change the shared table in place.
std::array<BYTE, 256>& Table() {
    static std::array<BYTE, 256> table{};
    return table;
}

struct KeyPair {
    int qt;
    UINT vk;
};

// Both lookups take the first match, so the order matters where two Qt keys share a code: VK_TAB
// maps back to Key_Tab and VK_RETURN to Key_Return because those rows come first.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
};

}  // namespace

// Widens the table byte to the Win32 layout: 0x80 becomes the sign bit and 0x01 stays the low bit,
// so a byte of 0x81 returns 0x8001. Codes outside the table read as up.
SHORT GetKeyState(int virtKey) {
    if (virtKey < 0 || virtKey > 255)
        return 0;
    const BYTE state = Table()[static_cast<size_t>(virtKey)];
    SHORT result = 0;
    if (state & 0x80)
        result = static_cast<SHORT>(0x8000);
    if (state & 0x01)
        result = static_cast<SHORT>(result | 1);
    return result;
}

// Drops the toggle bit, so the result is either 0 or 0x8000.
SHORT GetAsyncKeyState(int virtKey) {
    return static_cast<SHORT>(GetKeyState(virtKey) & static_cast<SHORT>(0x8000));
}

// The buffer must have room for 256 bytes; only null is checked.
BOOL GetKeyboardState(BYTE* keyState) {
    if (keyState == nullptr)
        return FALSE;
    std::memcpy(keyState, Table().data(), 256);
    return TRUE;
}

// Leaves g_lastModifiers alone, which is what lets a modifier set here outlast later events that
// report no change.
BOOL SetKeyboardState(const BYTE* keyState) {
    if (keyState == nullptr)
        return FALSE;
    std::memcpy(Table().data(), keyState, 256);
    return TRUE;
}

// Accepts only WH_KEYBOARD; the module and thread arguments are ignored. The returned handle is
// the one AddKeyboardHook writes through its out parameter.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD) {
    if (idHook != WH_KEYBOARD || proc == nullptr)
        return nullptr;
    corvane::win::EnsureApplicationFilter();
    HHOOK hook = nullptr;
    corvane::win::AddKeyboardHook(proc, &hook);
    return hook;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) {
    // Hooks are called in turn by the layer until one swallows the key.
    return 0;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    return corvane::win::RemoveKeyboardHook(hook) ? TRUE : FALSE;
}

namespace corvane::win {

// Digits and letters have the same values in Qt and Win32, so they pass straight through. Function
// keys are offset from F1: Key_F5 gives 0x70 + 4 = 0x74.
UINT VirtualKeyFromQt(int qtKey) {
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<UINT>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    for (const KeyPair& k : kKeys) {
        if (k.qt == qtKey)
            return k.vk;
    }
    return 0;
}

int QtKeyFromVirtualKey(UINT virtKey) {
    if ((virtKey >= '0' && virtKey <= '9') || (virtKey >= 'A' && virtKey <= 'Z'))
        return static_cast<int>(virtKey);
    if (virtKey >= VK_F1 && virtKey <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(virtKey - VK_F1);
    for (const KeyPair& k : kKeys) {
        if (k.vk == virtKey)
            return k.qt;
    }
    return 0;
}

// The toggle bit flips only on the change from up to down, so auto-repeat leaves it alone. From
// 0x00 a press gives 0x81, the release 0x01, and the next press 0x80.
void SetKeyDown(UINT virtKey, bool down) {
    if (virtKey > 255)
        return;
    BYTE& state = Table()[virtKey];
    const bool wasDown = (state & 0x80) != 0;
    if (down) {
        if (!wasDown)
            state ^= 0x01;  // each new press toggles
        state |= 0x80;
    } else {
        state &= static_cast<BYTE>(~0x80);
    }
}

namespace {
// The modifiers the last input event reported; -1 when none was seen since the table was reset.
int g_lastModifiers = -1;
}  // namespace

// Compares the three flags as bits with the previous report. If that was Shift (1) and now Shift
// and Ctrl are down (3), changed is 2 and only VK_CONTROL is written. With no earlier report,
// changed is 7 and all three count as changed.
void SyncModifierKeys(bool shift, bool control, bool alt, UINT except) {
    const int now = (shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0);
    const int changed = g_lastModifiers < 0 ? 7 : (now ^ g_lastModifiers);
    // Stored even for the key in `except`, so the next event is compared with the full report.
    g_lastModifiers = now;
    if (except != VK_SHIFT && (changed & 1))
        SetKeyDown(VK_SHIFT, shift);
    if (except != VK_CONTROL && (changed & 2))
        SetKeyDown(VK_CONTROL, control);
    if (except != VK_MENU && (changed & 4))
        SetKeyDown(VK_MENU, alt);
}

// The -1 makes the next sync write the modifiers even if they equal the last report.
void ResetKeyState() {
    Table().fill(0);
    g_lastModifiers = -1;
}

}  // namespace corvane::win
