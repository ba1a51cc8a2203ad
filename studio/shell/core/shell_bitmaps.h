#pragma once
// Movable memory blocks for the clipboard and the preferences store, and bitmaps made from
// icons and image-list images for menus and buttons.

#include <cstddef>

#include "platform/win32/win_defs.h"

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

// Stores a new zero-filled movable local block of n + 1 bytes holding the n bytes (all zero for
// null data), so the bytes always end in a NUL, and frees the block *block held (when any).
// Returns the new block; null, with *block null, when it cannot be had.
HLOCAL CopyToMovableMemory(const BYTE* data, size_t n, HLOCAL* block);

// Frees the buffer *buffer holds (when any, with delete[]) and gives a new buffer (delete[]
// it) holding a copy of the block. A null or empty block, or a failed allocation, gives a null
// buffer and size 0.
void CopyLocalMemoryToBuffer(HLOCAL block, BYTE** buffer, size_t* size);

// A movable, shareable global block of n + 1 bytes: the n bytes and a NUL, the form the
// clipboard takes for text. Null when it cannot be had.
HGLOBAL CopyToGlobalMemory(const char* text, size_t n);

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
