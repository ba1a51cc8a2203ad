#pragma once
// Messages, records and notification codes of the layer's rich edit control (classes
// "RichEdit20A", "RichEdit20W" and "RICHEDIT"), beyond the edit messages of edit_control.h.
//
// The control is a plain-text document over a QPlainTextEdit with character formats on runs.
// Positions are document positions: one per character and one per line break, so they equal
// byte positions of the Windows-1252 text. Text handed out (WM_GETTEXT, EM_GETTEXTRANGE,
// EM_GETSELTEXT, EM_GETLINE, EM_STREAMOUT) carries ONE CR per line break; text taken in
// (WM_SETTEXT, EM_REPLACESEL, EM_STREAMIN) counts CR, LF and CR LF as one break each.
//
// A character without a Windows-1252 byte can only come in through SetRichEditUtf8Text; it
// stays in the document (RichEditUtf8Text gives it back byte-exact) and the 1252 interfaces
// show it as kRichEditStandIn.
//
// Notifications go to the parent only for the events of the event mask (EM_SETEVENTMASK):
// EN_CHANGE (ENM_CHANGE) once per text change, synchronously also for WM_SETTEXT and
// EM_REPLACESEL, never for a format change; EN_UPDATE (ENM_UPDATE) just before it;
// EN_VSCROLL/EN_HSCROLL (ENM_SCROLL); WM_NOTIFY EN_SELCHANGE with SELCHANGE (ENM_SELCHANGE)
// when the selection moved; WM_NOTIFY EN_PROTECTED (ENM_PROTECTED) before the user changes
// text formatted CFE_PROTECTED (non-zero answer refuses). EN_SETFOCUS/EN_KILLFOCUS always.
//
// GUI thread only.

#include <string>
#include <string_view>

#include "platform/win32/edit_control.h"
#include "platform/win32/messages.h"
#include "platform/win32/win_defs.h"

// Messages.
// wParam: a character as its code point. The rich edit sends it to itself for a typed or composed
// character that has no Windows-1252 byte (so no WM_CHAR); its default inserts the character.
constexpr UINT WM_UNICHAR = 0x0109;
// The rich edit sends these to itself when an input-method composition opens and closes; the
// composed characters arrive in between as WM_CHAR or WM_UNICHAR.
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT EM_CANPASTE = WM_USER + 50;
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
constexpr UINT EM_GETSELTEXT = WM_USER + 62;
constexpr UINT EM_HIDESELECTION = WM_USER + 63;
constexpr UINT EM_REQUESTRESIZE = WM_USER + 65;
constexpr UINT EM_SELECTIONTYPE = WM_USER + 66;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
constexpr UINT EM_STREAMIN = WM_USER + 73;
constexpr UINT EM_STREAMOUT = WM_USER + 74;
constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
constexpr UINT EM_SETOPTIONS = WM_USER + 77;
constexpr UINT EM_GETOPTIONS = WM_USER + 78;
constexpr UINT EM_REDO = WM_USER + 84;
constexpr UINT EM_CANREDO = WM_USER + 85;

// Notification codes (WM_COMMAND: the scroll codes; WM_NOTIFY: the others).
constexpr UINT EN_HSCROLL = 0x0601;
constexpr UINT EN_VSCROLL = 0x0602;
constexpr UINT EN_SELCHANGE = 0x0702;
constexpr UINT EN_PROTECTED = 0x0704;

// Event mask.
constexpr DWORD ENM_NONE = 0x00000000;
constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_UPDATE = 0x00000002;
constexpr DWORD ENM_SCROLL = 0x00000004;
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr DWORD ENM_REQUESTRESIZE = 0x00040000;
constexpr DWORD ENM_SELCHANGE = 0x00080000;
constexpr DWORD ENM_DROPFILES = 0x00100000;
constexpr DWORD ENM_PROTECTED = 0x00200000;

// Styles of the rich edit beyond the edit's.
constexpr DWORD ES_SAVESEL = 0x00008000;
constexpr DWORD ES_SUNKEN = 0x00004000;
constexpr DWORD ES_DISABLENOSCROLL = 0x00002000;
constexpr DWORD ES_SELECTIONBAR = 0x01000000;

// EM_SETOPTIONS.
constexpr UINT ECOOP_SET = 1;
constexpr UINT ECOOP_OR = 2;
constexpr UINT ECOOP_AND = 3;
constexpr UINT ECOOP_XOR = 4;
constexpr DWORD ECO_AUTOWORDSELECTION = 0x00000001;
constexpr DWORD ECO_AUTOVSCROLL = 0x00000040;
constexpr DWORD ECO_AUTOHSCROLL = 0x00000080;
constexpr DWORD ECO_NOHIDESEL = 0x00000100;
constexpr DWORD ECO_READONLY = 0x00000800;
constexpr DWORD ECO_WANTRETURN = 0x00001000;
constexpr DWORD ECO_SAVESEL = 0x00008000;
constexpr DWORD ECO_SELECTIONBAR = 0x01000000;

// Character format: what dwMask says is set (EM_SETCHARFORMAT) or uniform over the range
// (EM_GETCHARFORMAT).
constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_PROTECTED = 0x00000010;
constexpr DWORD CFM_LINK = 0x00000020;
constexpr DWORD CFM_WEIGHT = 0x00400000;
constexpr DWORD CFM_BACKCOLOR = 0x04000000;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFM_OFFSET = 0x10000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFM_EFFECTS =
    CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK;
constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
constexpr DWORD CFE_BOLD = 0x00000001;
constexpr DWORD CFE_ITALIC = 0x00000002;
constexpr DWORD CFE_UNDERLINE = 0x00000004;
constexpr DWORD CFE_STRIKEOUT = 0x00000008;
constexpr DWORD CFE_PROTECTED = 0x00000010;
constexpr DWORD CFE_LINK = 0x00000020;
constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

constexpr UINT SCF_DEFAULT = 0x0000;
constexpr UINT SCF_SELECTION = 0x0001;
constexpr UINT SCF_WORD = 0x0002;
constexpr UINT SCF_ALL = 0x0004;

constexpr LONG yHeightCharPtsMost = 1638;

// Selection types (SELCHANGE::seltyp, EM_SELECTIONTYPE).
constexpr WORD SEL_EMPTY = 0x0000;
constexpr WORD SEL_TEXT = 0x0001;
constexpr WORD SEL_MULTICHAR = 0x0004;

// Paragraph format. Indents and tab stops are in twips (1/1440 inch).
constexpr int MAX_TAB_STOPS = 32;
constexpr DWORD PFM_STARTINDENT = 0x00000001;
constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
constexpr DWORD PFM_OFFSET = 0x00000004;
constexpr DWORD PFM_ALIGNMENT = 0x00000008;
constexpr DWORD PFM_TABSTOPS = 0x00000010;
constexpr DWORD PFM_NUMBERING = 0x00000020;
constexpr WORD PFA_LEFT = 1;
constexpr WORD PFA_RIGHT = 2;
constexpr WORD PFA_CENTER = 3;

// EM_STREAMIN/EM_STREAMOUT formats (text only: SF_RTF is refused).
constexpr UINT SF_TEXT = 0x0001;
constexpr UINT SF_RTF = 0x0002;
constexpr UINT SFF_SELECTION = 0x8000;

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

struct TEXTRANGEA {
    CHARRANGE chrg;
    LPSTR lpstrText;
};
using TEXTRANGE = TEXTRANGEA;

struct POINTL {
    LONG x;
    LONG y;
};

struct CHARFORMATA {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;   // twips
    LONG yOffset;   // twips
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
};
using CHARFORMAT = CHARFORMATA;

struct CHARFORMAT2A {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
using CHARFORMAT2 = CHARFORMAT2A;
static_assert(sizeof(CHARFORMATA) == 60 && sizeof(CHARFORMAT2A) == 84);

struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wReserved;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
};

struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};

struct ENPROTECTED {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};

// EM_STREAMIN/OUT: the callback reads into (in) or writes out of (out) pbBuff, cb bytes at
// most, and stores the bytes moved in *pcb; non-zero stops the stream (dwError).
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

namespace corvane::win {

// The byte that the 1252 interfaces show for a character without a Windows-1252 byte: ASCII
// SUB, the substitute character. Not a letter, digit or byte above 0x7F (all word characters
// to the text editor), not markup punctuation, and not 0xB4, the editor's placeholder.
constexpr char kRichEditStandIn = '\x1A';

// The document of a rich edit as UTF-8 (breaks as LF), and setting it so: the text editor's
// way to keep characters outside Windows-1252. Setting behaves as WM_SETTEXT (EN_CHANGE).
// Invalid UTF-8 bytes are taken as Windows-1252. False/empty for a window that is not a
// rich edit.
bool SetRichEditUtf8Text(HWND hwnd, std::string_view utf8);
std::string RichEditUtf8Text(HWND hwnd);
// The characters [from, to) as UTF-8 (breaks as LF), and replacing the selection by a UTF-8
// text as EM_REPLACESEL without undo does: the editor's way to put back a character it removed.
std::string RichEditUtf8Range(HWND hwnd, long from, long to);
bool ReplaceRichEditSelUtf8(HWND hwnd, std::string_view utf8);
// What the 1252 interfaces show of a UTF-8 text once it is in a rich edit: one CR per break
// and kRichEditStandIn per UTF-16 unit without a 1252 byte, one byte per position.
std::string RichEditBytesOfUtf8(std::string_view utf8);
// Paragraphs: the lines between line breaks, whether or not the control wraps them. The
// paragraph of a position, the position where a paragraph starts (-1 past the last), and
// how many there are (an empty text has one).
long RichEditParagraphFromChar(HWND hwnd, long position);
long RichEditParagraphIndex(HWND hwnd, long paragraph);
long RichEditParagraphCount(HWND hwnd);

}  // namespace corvane::win
