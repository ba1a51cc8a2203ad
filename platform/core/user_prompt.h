#pragma once
// How a window-free layer puts a problem or a question to the user. The value classes below the
// windows never show a box themselves: they call PromptUser, and the window layer installs the
// message box behind it when it is loaded. A process without the window layer shows nothing and
// gets the box's cancel answer, as a user closing it would. The studio's cores hand their
// messages to their callers instead (studio/shell/core/user_message.h).
//
// Thread-safety: SetUserPrompt is meant for load time; PromptUser may be called from any thread
// when the installed prompt allows it (the message box does).

#include "platform/win32/win_defs.h"

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button and modality.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Dialog and message box results (also the ids of the standard buttons).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// The answer of the box's cancel path: IDCANCEL when it has a Cancel button, else IDNO for
// Yes/No, IDABORT... for Abort/Retry/Ignore, IDOK for a lone OK.
int MessageBoxCancelResult(UINT type);

// Shows the text (the application's name as caption) and returns the button chosen.
using UserPrompt = int (*)(const char* text, UINT type, UINT helpId);

// Installs the prompt (null: none). Returns the one installed before.
UserPrompt SetUserPrompt(UserPrompt prompt);

int PromptUser(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The text is a string-table entry (a missing entry shows an empty text); help id -1 is the
// prompt's own id.
int PromptUser(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
