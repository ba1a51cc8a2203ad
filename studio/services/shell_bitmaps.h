#pragma once
// Bitmaps made from icons and image-list images for menus and buttons.

#include "platform/win32/win_defs.h"

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

// A new width x height bitmap, white, with the icon drawn at its top left in iconWidth x
// iconHeight; of the desktop's format when `compatible`, else a plain bitmap. Null for a null
// icon or when the bitmap or a memory DC cannot be made.
HBITMAP CreateBitmapFromIcon(HICON icon, int width, int height, int iconWidth, int iconHeight,
                             BOOL compatible);

// A new bitmap of the base's size: the base copied onto white, then the overlay bitmap
// resource merged in with MERGEPAINT (the overlay's white leaves the base as it is). Null for
// an unknown base; without the overlay resource the copy of the base.
HBITMAP CombineBitmapWithOverlay(HBITMAP base, UINT overlayId);

// A new bitmap of the image's size, white, with the image drawn at its top left in the style
// (ILD_*). Null for a null list or an image the list does not have.
HBITMAP CreateBitmapFromImageList(HIMAGELIST list, int index, UINT style);
