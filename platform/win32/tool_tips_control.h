#pragma once
// The tool tip control ("tooltips_class32"): tips for tools, each a rectangle of a window's
// client area or a whole window (TTF_IDISHWND: uId is that window's handle). The control is a
// hidden window that keeps the tools; the tip itself is Qt's tool tip, shown when Qt asks the
// tool's window for one (QEvent::ToolTip, after the usual hover delay) over a tool of an active
// control, and taken down after the TTDT_AUTOPOP delay.
//
// A tool's text is its own, a string resource (MAKEINTRESOURCE with hinst), or
// LPSTR_TEXTCALLBACK: then the tool's window (TOOLINFO::hwnd) is asked each time with WM_NOTIFY
// TTN_NEEDTEXTA, a TOOLTIPTEXTA whose 80-byte szText, text pointer or string id carries the
// answer. A window that leaves the A form unanswered is asked TTN_NEEDTEXTW (a wide 80-character
// buffer); a window that answers neither passes the question up to its owner or parent, as the
// class library's windows forward what they do not handle. Relayed mouse messages
// (TTM_RELAYEVENT) take the tip down when a button is pressed or the mouse leaves the tool.
//
// GUI thread only.

#include <cstddef>
#include <string>

#include "platform/win32/common_controls.h"

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

#define TOOLTIPS_CLASS "tooltips_class32"
#define TOOLTIPS_CLASSA TOOLTIPS_CLASS

// Styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_NOANIMATE = 0x10;
constexpr DWORD TTS_NOFADE = 0x20;
constexpr DWORD TTS_BALLOON = 0x40;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_RTLREADING = 0x0004;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_ABSOLUTE = 0x0080;
constexpr UINT TTF_TRANSPARENT = 0x0100;
constexpr UINT TTF_PARSELINKS = 0x1000;
constexpr UINT TTF_DI_SETITEM = 0x8000;

// Messages (the A forms: texts are Windows-1252).
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLINFOA = WM_USER + 8;
constexpr UINT TTM_SETTOOLINFOA = WM_USER + 9;
constexpr UINT TTM_HITTESTA = WM_USER + 10;
constexpr UINT TTM_GETTEXTA = WM_USER + 11;
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_ENUMTOOLSA = WM_USER + 14;
constexpr UINT TTM_GETCURRENTTOOLA = WM_USER + 15;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_UPDATE = WM_USER + 29;
constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLA;
constexpr UINT TTM_DELTOOL = TTM_DELTOOLA;
constexpr UINT TTM_NEWTOOLRECT = TTM_NEWTOOLRECTA;
constexpr UINT TTM_GETTOOLINFO = TTM_GETTOOLINFOA;
constexpr UINT TTM_SETTOOLINFO = TTM_SETTOOLINFOA;
constexpr UINT TTM_HITTEST = TTM_HITTESTA;
constexpr UINT TTM_GETTEXT = TTM_GETTEXTA;
constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTA;
constexpr UINT TTM_ENUMTOOLS = TTM_ENUMTOOLSA;
constexpr UINT TTM_GETCURRENTTOOL = TTM_GETCURRENTTOOLA;

// Notifications.
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_NEEDTEXTA = TTN_FIRST - 0;
constexpr UINT TTN_NEEDTEXTW = TTN_FIRST - 10;
constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
constexpr UINT TTN_GETDISPINFOA = TTN_NEEDTEXTA;
constexpr UINT TTN_GETDISPINFOW = TTN_NEEDTEXTW;
constexpr UINT TTN_GETDISPINFO = TTN_NEEDTEXTA;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;

// TTM_SETDELAYTIME / TTM_GETDELAYTIME kinds.
constexpr DWORD TTDT_AUTOMATIC = 0;
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;

// A tool. hwnd: the window whose client area holds it and that answers its callbacks; uId:
// the application's id (the tool window's handle with TTF_IDISHWND); rect: its place in hwnd's
// client area. lpszText: a 1252 text, MAKEINTRESOURCE(id) of a string of hinst, or
// LPSTR_TEXTCALLBACK. The control copies what it keeps.
struct TOOLINFO {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};
using TTTOOLINFOA = TOOLINFO;
using TTTOOLINFO = TOOLINFO;
using TOOLINFOA = TOOLINFO;
using LPTOOLINFO = TOOLINFO*;
using LPTTTOOLINFO = TOOLINFO*;
using LPTTTOOLINFOA = TOOLINFO*;
// The size of the first form, without lParam (accepted as well).
constexpr UINT TTTOOLINFOA_V1_SIZE = static_cast<UINT>(offsetof(TOOLINFO, lParam));

struct TTHITTESTINFOA {
    HWND hwnd;
    POINT pt;
    TOOLINFO ti;
};
using TTHITTESTINFO = TTHITTESTINFOA;
using LPTTHITTESTINFO = TTHITTESTINFOA*;
using LPHITTESTINFO = TTHITTESTINFOA*;

// The TTN_NEEDTEXT request. The answer is lpszText: szText (the default), another text that
// lives on, or MAKEINTRESOURCE(id) of a string of hinst. uFlags has TTF_IDISHWND when
// hdr.idFrom is a window handle.
struct TOOLTIPTEXTA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using TOOLTIPTEXT = TOOLTIPTEXTA;
using LPTOOLTIPTEXT = TOOLTIPTEXTA*;
using LPTOOLTIPTEXTA = TOOLTIPTEXTA*;
using NMTTDISPINFOA = TOOLTIPTEXTA;
using NMTTDISPINFO = TOOLTIPTEXTA;
using LPNMTTDISPINFO = TOOLTIPTEXTA*;
using LPNMTTDISPINFOA = TOOLTIPTEXTA*;

// The same request in its wide form (UTF-16 texts).
struct TOOLTIPTEXTW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using LPTOOLTIPTEXTW = TOOLTIPTEXTW*;
using NMTTDISPINFOW = TOOLTIPTEXTW;
using LPNMTTDISPINFOW = TOOLTIPTEXTW*;

namespace corvane::win {

// Asks one window for a tool's text: TTN_NEEDTEXTA, then TTN_NEEDTEXTW when the A form got no
// answer (from: the asking control; id: the tool). False when neither was answered; an answer
// may be empty.
bool AskToolText(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags, LPARAM lParam,
                 std::string* text);
// As AskToolText, and on without an answer to the window's owner (or parent), up to the top.
std::string RequestToolTextUpChain(HWND hwndAsk, HWND hwndFrom, UINT_PTR id, UINT flags,
                                   LPARAM lParam);
// The text a TOOLINFO names now: its own, a string resource, or asked as above.
std::string ToolInfoText(const TOOLINFO& tool, HWND hwndFrom);

// The layer's own questions to a tool tip control (not messages of the system): the text of
// the tip on show ("" when none), whether the control is active, and a hover at a client point
// of a window, as Qt's asks (false when no tip came up).
std::string ToolTipShownText(HWND toolTip);
bool ToolTipIsActive(HWND toolTip);
bool ToolTipShowAt(HWND toolTip, HWND window, POINT client);

}  // namespace corvane::win
