#pragma once
// Message boxes and beeps. A message box goes through the modal service
// (platform/win32/modal_service.h): a test answers it from its script; otherwise a real
// QMessageBox is shown, on the GUI thread even when a worker thread asks.
//
// Thread-safety: MessageBox and MessageBeep may be called from any thread.

#include "platform/core/user_prompt.h"
#include "platform/win32/win_defs.h"

// Shows the box over the owner's top-level window (none: the active window) and returns the
// button chosen. The caption defaults to "Error" when null, as on Windows.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBox(owner, text, caption, type);
}

// Sounds the beep (QApplication::beep) and counts it, so tests can see refusals.
BOOL MessageBeep(UINT type);
int BeepCount();
void ResetBeepCount();
