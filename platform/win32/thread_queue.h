#pragma once
// Message queues of threads that have no windows (a component runtime's apartment thread): a
// thread gets its queue at its first GetMessage or PeekMessage, other threads post to it by its
// id, and the queue goes when the thread ends. The user-interface thread's messages go through
// messages.h instead; these calls are not for it.
//
// Thread-safe.

#include "platform/win32/messages.h"
#include "platform/win32/win_defs.h"

// The calling thread's id as the system numbers threads (never 0).
DWORD GetCurrentThreadId();
// FALSE (ERROR_INVALID_THREAD_ID) when the thread has no queue (it has not asked for a message
// yet, or it has ended).
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessage(threadId, message, wParam, lParam);
}
// Waits for the next message of the calling thread's queue within [filterMin, filterMax] (both
// 0: any). 0 for WM_QUIT, -1 when window is not null (threads here have no windows), else
// non-zero. The message's window is null.
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
inline BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    return GetMessage(msg, window, filterMin, filterMax);
}
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// As GetMessage without waiting: FALSE when no message waits.
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
inline BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    return PeekMessage(msg, window, filterMin, filterMax, removeFlags);
}
