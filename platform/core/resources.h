#pragma once
// The program's resources: string tables, menus, accelerator tables, dialog templates,
// bitmaps, icons, cursors and binary data, compiled into the program as C++ tables and found by
// the studio's numeric ids.
//
// Registration: a resource source file defines its tables as static arrays and registers them
// once, normally through a registrar object at namespace scope:
//
//   static const corvane::res::StringEntry kStrings[] = {{102, "\nUntitled\n..."}, ...};
//   static const corvane::res::Registrar kReg([] { corvane::res::RegisterStrings(kStrings); });
//
// A registrar in a static library only runs when the linker keeps its object file, so a table
// file there should also offer a register function that the program calls at start-up.
// The tables must live as long as the program (they are referenced, not copied). Texts are
// Windows-1252 bytes. Registering an id again replaces the earlier entry (tests use this).
// Every resource belongs to a module handle; the program's own is AfxGetResourceHandle().
//
// Thread-safety: registration and lookup take one lock; the returned tables are immutable.

#include <cstddef>
#include <span>
#include <string>

#include "platform/win32/win_defs.h"

// Resource types (the numeric ones of MAKEINTRESOURCE).
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

// Menu item flags (also used by CMenu).
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;

// Accelerator entries: fVirt says whether key is a virtual-key code and which modifiers must be
// held; cmd is the command id sent as WM_COMMAND.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

namespace corvane::res {

struct StringEntry {
    UINT id;
    const char* text;
};

// One menu item. A menu is a list of items in display order; level 0 items are the menu's own
// (for a menu bar: its popups), a popup's items follow it one level deeper.
struct MenuItemTemplate {
    int level;
    UINT flags;        // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, ...
    UINT id;           // command id; 0 for popups and separators
    const char* text;  // '&' marks the mnemonic; "\t" starts the shortcut text
};

// A control of a dialog template; positions and sizes are in dialog units.
struct DialogItemTemplate {
    const char* className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "LISTBOX", or registered
    UINT id;
    const char* text;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    DWORD exStyle;
};

struct DialogTemplate {
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    DWORD exStyle;
    const char* caption;
    const char* fontName;  // null: the default dialog font
    int fontPointSize;
    std::span<const DialogItemTemplate> items;
};

// A toolbar resource: button size and the command ids (0 for a separator).
struct ToolBarTemplate {
    int width;
    int height;
    std::span<const UINT> commands;
};

// Image kinds of RegisterImage.
enum class ImageKind { kBitmap, kIcon, kCursor };

// Runs the registration function when constructed (at static initialisation).
struct Registrar {
    explicit Registrar(void (*registerFn)()) { registerFn(); }
};

// The module of the program's own resources.
HINSTANCE ProgramModule();

void RegisterStrings(std::span<const StringEntry> entries, HINSTANCE module = nullptr);
void RegisterMenu(UINT id, std::span<const MenuItemTemplate> items, HINSTANCE module = nullptr);
void RegisterAccelerators(UINT id, std::span<const ACCEL> entries, HINSTANCE module = nullptr);
void RegisterDialog(UINT id, const DialogTemplate* dialog, HINSTANCE module = nullptr);
// A built-in template registered by its first user; one already registered under the id stays.
// Returns the id.
UINT RegisterDialogOnce(UINT id, const DialogTemplate* dialog, HINSTANCE module = nullptr);
void RegisterToolBar(UINT id, const ToolBarTemplate* toolbar, HINSTANCE module = nullptr);
// Encoded image bytes (PNG); for icons and cursors the hot spot is given in the cursor case.
void RegisterImage(ImageKind kind, UINT id, std::span<const unsigned char> encoded,
                   HINSTANCE module = nullptr, int hotSpotX = 0, int hotSpotY = 0);
// Binary data of a custom type, named ("Java", "MEDIA") or numeric (MAKEINTRESOURCE).
void RegisterData(LPCSTR type, UINT id, std::span<const unsigned char> bytes,
                  HINSTANCE module = nullptr);

// Lookups; a null module searches the program's module. Null/false when missing.
const char* FindString(UINT id, HINSTANCE module = nullptr);
std::span<const MenuItemTemplate> FindMenu(UINT id, HINSTANCE module = nullptr);
std::span<const ACCEL> FindAccelerators(UINT id, HINSTANCE module = nullptr);
const DialogTemplate* FindDialog(UINT id, HINSTANCE module = nullptr);
const ToolBarTemplate* FindToolBar(UINT id, HINSTANCE module = nullptr);
struct ImageData {
    std::span<const unsigned char> encoded;
    int hotSpotX = 0;
    int hotSpotY = 0;
};
bool FindImage(ImageKind kind, UINT id, ImageData* out, HINSTANCE module = nullptr);
std::span<const unsigned char> FindData(LPCSTR type, UINT id, HINSTANCE module = nullptr);
// Whether a resource of the type (RT_* or a custom name) and id exists in the module.
bool Exists(LPCSTR type, UINT id, HINSTANCE module);

// The id of a resource name given as MAKEINTRESOURCE or as "#123"; 0 for other names.
UINT IdFromName(LPCSTR name);

}  // namespace corvane::res

// Copies the string (cut to bufferMax - 1 bytes, NUL-terminated) and returns its length; 0 when
// the id has no string. bufferMax 0 is refused (returns 0).
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int bufferMax);
inline int LoadStringA(HINSTANCE hInstance, UINT id, LPSTR buffer, int bufferMax) {
    return LoadString(hInstance, id, buffer, bufferMax);
}

// Raw resources of custom types (registered with RegisterData): FindResource gives a handle,
// LoadResource and LockResource the bytes (read-only, never freed), SizeofResource their size.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// The module that holds the resource (the program's for everything registered without one).
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetInstanceHandle();
