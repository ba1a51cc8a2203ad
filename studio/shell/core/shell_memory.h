#pragma once
// Movable memory blocks for the clipboard and the preferences store.

#include <cstddef>

#include "platform/win32/win_defs.h"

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
