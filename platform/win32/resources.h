#pragma once
// The window side of the program's resources: accelerator tables at work on key messages, and
// the icons and cursors of the registered images. The tables themselves are in
// platform/core/resources.h.

#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/win_defs.h"

// Standard cursors (LoadCursor with a null module).
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)
// Standard icons (LoadIcon with a null module).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// The accelerator table of a resource (null when missing). Tables are shared and never freed.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Entries of a table (null when the handle is unknown).
std::span<const ACCEL> AcceleratorEntries(HACCEL hAccel);
// Sends WM_COMMAND (HIWORD 1) to the window when the key message matches an entry of the
// table, using the layer's key-state table for the modifiers. TRUE when it did.
int TranslateAccelerator(HWND hWnd, HACCEL hAccel, const MSG* msg);

// Icons and cursors of the registered images, and the standard ones (null module). Handles are
// shared for the life of the program; DestroyIcon frees only icons made by IconFromImage.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
BOOL DestroyIcon(HICON hIcon);
HICON CopyIcon(HICON hIcon);

class QIcon;
class QCursor;
class QImage;
namespace corvane::win {
// A new icon of a picture (its alpha is the mask); DestroyIcon frees it. Null for a null image.
HICON IconFromImage(const QImage& image);
// The Qt picture of an icon or cursor handle (a null icon / the arrow for unknown handles).
QIcon IconOf(HICON hIcon);
QCursor CursorOf(HCURSOR hCursor);
}  // namespace corvane::win
