#pragma once
// LoadImage and CopyImage over the resource images (resources.h) and the bitmap table (gdi.h).
//
// Bitmaps are always 32-bit images, so LR_CREATEDIBSECTION changes nothing, and the system
// colours are the classic ones the pictures were drawn for, so LR_LOADMAP3DCOLORS has nothing
// to map. Resized bitmaps are scaled pixel by pixel, never smoothed: a mask colour must stay
// exactly that colour for the image lists that cut it out. Icons and cursors are shared
// handles whose picture Qt draws at any size, so a size asked for an icon does not make a new
// handle and copies of icons are the icon itself (DestroyIcon keeps shared icons).
// Only resources are loaded: LR_LOADFROMFILE fails.
//
// GUI thread only, like the bitmap table.

#include "platform/win32/win_defs.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_COPYRETURNORG = 0x0004;
constexpr UINT LR_COPYDELETEORG = 0x0008;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_VGACOLOR = 0x0080;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_COPYFROMRESOURCE = 0x4000;
constexpr UINT LR_SHARED = 0x8000;

// A bitmap (new handle, DeleteObject frees it), icon or cursor of the module's resources; null
// when there is none. A bitmap is stretched to cx by cy when they are not 0 (one of them 0
// keeps that side).
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
inline HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    return LoadImage(hInst, name, type, cx, cy, flags);
}

// A new bitmap with the picture of the given one, stretched as LoadImage does. With
// LR_COPYRETURNORG the original is answered when the size stays; with LR_COPYDELETEORG the
// original is deleted once the copy exists. Null for a handle that is not of the type.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
