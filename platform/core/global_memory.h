#pragma once
// GlobalAlloc and LocalAlloc blocks: the form the clipboard, drag data and the preferences
// store hand text around in.
//
// A block is an entry of one table; its handle is checked on every call, so a freed or unknown
// handle fails (null, 0, or the handle itself from GlobalFree) instead of touching memory. A
// fixed block's handle is its address, as on Windows; a movable block's address is only known
// while it is locked. Global and local blocks are the same kind of block.
//
// Thread-safety: every call takes the table's lock; the bytes of a locked block belong to the
// caller.

#include <cstddef>

#include "platform/win32/win_defs.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Null when the size cannot be had. Without GMEM_ZEROINIT the bytes are unspecified.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address (each call adds a lock); null for an unknown handle.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block is still locked afterwards, FALSE once it is not (or the handle is
// unknown).
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for at allocation (or the last reallocation); 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
// Resizes the block keeping its bytes (new ones zeroed with GMEM_ZEROINIT). A fixed or locked
// block moves only with GMEM_MOVEABLE; a fixed block that moves gets a new handle. Null on
// failure, the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null on success; the handle itself when it is not a block.
HGLOBAL GlobalFree(HGLOBAL block);
// The handle of a block from its address (a locked movable block or a fixed one).
HGLOBAL GlobalHandle(LPCVOID address);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
SIZE_T LocalSize(HLOCAL block);
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
HLOCAL LocalFree(HLOCAL block);
