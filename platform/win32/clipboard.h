#pragma once
// The clipboard calls over the Qt clipboard, for text.
//
// Text goes to and from the desktop's clipboard as Windows-1252 bytes converted at the Qt
// boundary (codepage.h); line breaks are CR LF on the studio's side, as CF_TEXT has them, and
// LF on the desktop's side. A character of another application's text that has no byte in the
// code page arrives as '?'. CF_OEMTEXT is the same text (every code page here is 1252).
//
// As on Windows: one window at a time has the clipboard open; SetClipboardData takes the
// block, which the clipboard frees when it is emptied next (the caller never frees it); the
// block GetClipboardData answers belongs to the clipboard and lives until CloseClipboard.
// Formats other than text are not kept: setting one fails, asking for one answers null.
//
// GUI thread only (the Qt clipboard).

#include <string>

#include "platform/win32/win_defs.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;

// FALSE when another window has the clipboard open. A null owner is the calling task.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Clears the desktop's clipboard. FALSE when not open.
BOOL EmptyClipboard();
// Puts the text of the block (up to its first NUL) on the clipboard and takes the block;
// answers the block, or null when the clipboard is not open, the format is not text or the
// block is not one.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block holding the clipboard's text and a NUL; null when not open or there is no text.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetOpenClipboardWindow();

// The clipboard's text as UTF-8 with CR LF per break, every character kept (GetClipboardData's
// CF_TEXT shows '?' for one without a 1252 byte): the text editors' paste. Needs the clipboard
// open, as GetClipboardData does; false when it is not or holds no text.
bool GetClipboardTextUtf8(std::string* text);
