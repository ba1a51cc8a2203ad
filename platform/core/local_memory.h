#pragma once
// LocalAlloc blocks: the header callers of the local family include. Local and global blocks
// are one kind of block of one table (global_memory.h), so a local handle is also a global one
// and the two families may be mixed, as the clipboard and the preferences store do.

#include "platform/core/global_memory.h"

constexpr UINT LMEM_NOCOMPACT = 0x0010;
constexpr UINT LMEM_NODISCARD = 0x0020;
constexpr UINT LMEM_DISCARDABLE = 0x0F00;
constexpr UINT NONZEROLHND = LMEM_MOVEABLE;
constexpr UINT NONZEROLPTR = LMEM_FIXED;

// The handle of a block from its address (a locked movable block or a fixed one); null for an
// address that is not a block's.
HLOCAL LocalHandle(LPCVOID address);
