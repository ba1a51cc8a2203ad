// The table of global and local memory blocks.

#include "platform/core/global_memory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Emulates the Windows global and local heaps with one mutex-guarded map from handle to Block.
// GlobalAlloc creates a record and its bytes and picks the handle: the bytes' own address for a
// fixed block, the record's address for a movable one. The calls that take a handle look it up
// under the same lock, so an unknown one is refused before its memory is touched, and the Local
// functions simply forward. GlobalLock counts its callers, and GlobalReAlloc consults that count
// before it moves bytes.
struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    int locks = 0;
    bool fixed = false;
};

struct Table {
    std::mutex lock;
    // Keyed by handle: a fixed block's address, a movable block's own record.
    std::map<const void*, std::unique_ptr<Block>> blocks;
};

Table& Blocks() {
    static Table* table = new Table;  // outlives static destructors that free blocks
    return *table;
}

// Requires: the table's lock is held.
Block* Find(Table& table, const void* handle) {
    auto it = table.blocks.find(handle);
    return it == table.blocks.end() ? nullptr : it->second.get();
}

std::unique_ptr<unsigned char[]> NewBytes(size_t size, bool zero) {
    // At least one byte, so that every block has an address of its own.
    std::unique_ptr<unsigned char[]> bytes(
        new (std::nothrow) unsigned char[std::max<size_t>(size, 1)]);
    if (bytes != nullptr && zero)
        std::memset(bytes.get(), 0, std::max<size_t>(size, 1));
    return bytes;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto block = std::make_unique<Block>();
    block->bytes = NewBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (block->bytes == nullptr)
        return nullptr;
    block->size = bytes;
    block->fixed = (flags & GMEM_MOVEABLE) == 0;
    // Read before the move into the table, which empties the local pointer. The record and the
    // bytes stay where they are on the heap, so the handle remains good.
    const void* handle = block->fixed ? static_cast<const void*>(block->bytes.get()) : block.get();
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    table.blocks[handle] = std::move(block);
    return const_cast<void*>(handle);
}

LPVOID GlobalLock(HGLOBAL handle) {
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = Find(table, handle);
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = Find(table, handle);
    // With two locks the first unlock answers TRUE and the second FALSE; a third stops here, so
    // the count cannot go below zero.
    if (block == nullptr || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    const Block* block = Find(table, handle);
    return block == nullptr ? 0 : block->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    Block* block = Find(table, handle);
    if (block == nullptr)
        return nullptr;
    // Only the attributes change, and none of them means anything here.
    if ((flags & GMEM_MODIFY) != 0)
        return handle;
    // Shrinking only lowers the recorded size. Cut 100 bytes to 40, then ask for 60, and the
    // growing path below runs although the array has room.
    if (bytes <= block->size) {
        block->size = bytes;
        return handle;
    }
    // Growing moves the bytes: a caller holding the address must have allowed it.
    const bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (!block->fixed && block->locks == 0);
    if (!mayMove)
        return nullptr;
    auto grown = NewBytes(bytes, false);
    if (grown == nullptr)
        return nullptr;
    // The copy and the zeroing must finish before the old array is replaced, as that frees it.
    // Growing 4 bytes to 10 copies 4 and clears 6 on request.
    std::memcpy(grown.get(), block->bytes.get(), block->size);
    if ((flags & GMEM_ZEROINIT) != 0)
        std::memset(grown.get() + block->size, 0, bytes - block->size);
    block->bytes = std::move(grown);
    block->size = bytes;
    if (!block->fixed)
        return handle;
    // A fixed block's handle is its address, which just changed.
    auto node = table.blocks.extract(handle);
    // Map keys are constant in place, so the node is taken out, given the new address and put
    // back; the Block itself is not copied.
    node.key() = node.mapped()->bytes.get();
    const void* moved = node.key();
    table.blocks.insert(std::move(node));
    return const_cast<void*>(moved);
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (handle == nullptr)
        return nullptr;
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.blocks.erase(handle) == 1 ? nullptr : handle;
}

HGLOBAL GlobalHandle(LPCVOID address) {
    if (address == nullptr)
        return nullptr;
    Table& table = Blocks();
    std::lock_guard<std::mutex> guard(table.lock);
    // Searched by value, since a movable block's key is its record and not its bytes. Only the
    // address of a block's first byte matches, not one inside it.
    for (const auto& [handle, block] : table.blocks) {
        if (block->bytes.get() == address)
            return const_cast<void*>(handle);
    }
    return nullptr;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalAlloc(flags, bytes);
}

LPVOID LocalLock(HLOCAL block) {
    return GlobalLock(block);
}

BOOL LocalUnlock(HLOCAL block) {
    return GlobalUnlock(block);
}

SIZE_T LocalSize(HLOCAL block) {
    return GlobalSize(block);
}

HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
    return GlobalReAlloc(block, bytes, flags);
}

HLOCAL LocalFree(HLOCAL block) {
    return GlobalFree(block);
}
