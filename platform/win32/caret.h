#pragma once
// The caret of windows that draw their own text.
//
// One caret per thread, owned by the window that made it last; making a caret destroys the
// previous one, and the caret goes with its window. It starts hidden: ShowCaret and HideCaret
// nest (each HideCaret needs a ShowCaret). It is drawn over the owner's client area at the
// caret position (client coordinates) by a small mouse-transparent child widget that blinks
// at the caret blink time.
//
// GUI thread only.

#include "platform/win32/win_defs.h"

// bitmap: null for a solid caret, (HBITMAP)1 for a gray one, else the caret's picture (its
// size wins over width and height). A width or height of 0 is one pixel. FALSE when the
// window is not one.
BOOL CreateCaret(HWND hWnd, HBITMAP bitmap, int width, int height);
// FALSE when the thread has no caret.
BOOL DestroyCaret();
// hWnd null: the caret wherever it is; else only the owner's. FALSE without a caret or for
// another window.
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

namespace corvane::win {

// What the caret is, for tests: the owner (null: no caret), whether it shows (hide count 0)
// and its rectangle in the owner's client coordinates.
struct CaretState {
    HWND owner = nullptr;
    int hideCount = 0;
    bool gray = false;
    bool bitmap = false;
    RECT rect{};
};
CaretState CurrentCaret();

}  // namespace corvane::win
