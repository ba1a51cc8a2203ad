#pragma once
// The class library's message boxes: the application's name as caption, the main window as
// owner, the text given or loaded from the string table. They go through the modal service
// like every message box (platform/win32/message_box.h).
//
// Callable from any thread.

#include "platform/win32/message_box.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt is a string-table entry; a missing entry shows an empty text.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
