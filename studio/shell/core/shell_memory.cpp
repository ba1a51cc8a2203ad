/*
 * Copies bytes between plain buffers and movable Win32 memory blocks. A movable block has no fixed
 * address until it is locked, so each routine locks it, copies and unlocks it again. The blocks
 * made here are one byte longer than their content, which leaves room for a closing NUL.
 */
#include "studio/shell/core/shell_memory.h"

#include <cstring>
#include <new>

#include "platform/core/global_memory.h"
#include "platform/core/local_memory.h"

HLOCAL CopyToMovableMemory(const BYTE* data, size_t n, HLOCAL* block) {
    // The new block is made before the old one goes, so the two never share a handle and a
    // caller still holding the old one cannot reach the new bytes through it.
    HLOCAL fresh = LocalAlloc(LHND, n + 1);
    if (fresh != nullptr && data != nullptr && n > 0) {
        void* bytes = LocalLock(fresh);
        if (bytes != nullptr) {
            std::memcpy(bytes, data, n);
            LocalUnlock(fresh);
        }
    }
    if (block != nullptr) {
        if (*block != nullptr)
            LocalFree(*block);
        *block = fresh;
    }
    return fresh;
}

void CopyLocalMemoryToBuffer(HLOCAL block, BYTE** buffer, size_t* size) {
    if (buffer == nullptr || size == nullptr)
        return;
    delete[] * buffer;
    *buffer = nullptr;
    *size = 0;
    if (block == nullptr)
        return;
    // This is the size of the block, not of the text put in it: 4 bytes stored by
    // CopyToMovableMemory come back as at least 5, with the NUL counted.
    const size_t n = LocalSize(block);
    if (n == 0)
        return;
    const void* bytes = LocalLock(block);
    if (bytes == nullptr)
        return;
    BYTE* copy = new (std::nothrow) BYTE[n];
    if (copy != nullptr) {
        std::memcpy(copy, bytes, n);
        *buffer = copy;
        *size = n;
    }
    LocalUnlock(block);
}

HGLOBAL CopyToGlobalMemory(const char* text, size_t n) {
    if (text == nullptr)
        n = 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n + 1);
    if (block == nullptr)
        return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    if (n > 0)
        std::memcpy(bytes, text, n);
    // GMEM_MOVEABLE alone does not clear the memory, so the NUL has to be written.
    bytes[n] = '\0';
    GlobalUnlock(block);
    return block;
}
