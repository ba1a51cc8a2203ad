/*
 * Serves node memory by cutting pieces off mapped blocks, and keeps one stored copy of each name.
 * allocate() writes a header in front of what it returns, and release() reads it back to choose
 * between free() and the arena's free lists. Each piece handed out adds a reference and each one
 * given back drops it, so the arena is deleted, and its blocks unmapped, with the last of them or
 * of its creator's.
 */
#include "xmltree/internal/node_arena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace dom::internal {

namespace {

// The header keeps the arena in its low 48 bits (user-space addresses fit) and the block size
// in 8-byte units in its high 16 bits.
uint64_t makeHeader(const NodeArena* arena, size_t total) {
    // A total of 48 stores 6 in the high bits; the arena's largest, 512, stores 64, so sixteen
    // bits are ample.
    return reinterpret_cast<uint64_t>(arena) | (static_cast<uint64_t>(total / 8) << 48);
}

}  // namespace

InternedName::InternedName(std::string_view text) : std::string(text) {
    const size_t n = text.size();
    // The limits differ with the markup added: names up to 15 bytes get a start piece, up to 11 an
    // end piece, up to 13 an attribute piece.
    if (n + 1 <= kPieceRoom) {
        tagStart[0] = '<';
        std::memcpy(tagStart + 1, text.data(), n);
        tagStartLength = static_cast<uint8_t>(n + 1);
    }
    if (n + 5 <= kPieceRoom) {
        std::memcpy(tagEnd, "</", 2);
        std::memcpy(tagEnd + 2, text.data(), n);
        std::memcpy(tagEnd + 2 + n, ">\r\n", 3);
        tagEndLength = static_cast<uint8_t>(n + 5);
    }
    // The bytes an attribute's text escapes (see the writer's tables).
    if (n + 3 <= kPieceRoom &&
        text.find_first_of(std::string_view("&<\"\r\n\t", 6)) == std::string_view::npos) {
        attributeStart[0] = ' ';
        std::memcpy(attributeStart + 1, text.data(), n);
        std::memcpy(attributeStart + 1 + n, "=\"", 2);
        attributeStartLength = static_cast<uint8_t>(n + 3);
    }
}

NodeArena* NodeArena::create() {
    return new NodeArena();
}

const std::string* NodeArena::intern(NodeArena* arena, std::string_view name) {
    // Nodes made without a document are rare; their names stay for the process.
    static NodeArena* const orphans = new NodeArena();
    NodeArena* owner = arena != nullptr ? arena : orphans;
    std::lock_guard<std::mutex> lock(owner->namesMutex_);
    auto found = owner->names_.find(name);
    if (found != owner->names_.end())
        return found->second.get();
    auto stored = std::make_unique<const InternedName>(name);
    const std::string* result = stored.get();
    // The key views the stored string, not the caller's text. That string sits behind a pointer,
    // so the view stays valid when the map rehashes.
    owner->names_.emplace(std::string_view(*result), std::move(stored));
    return result;
}

NodeArena::~NodeArena() {
    for (const auto& [block, size] : blocks_)
        ::munmap(block, size);
}

void NodeArena::releaseReference() noexcept {
    // The acquire-release order lets the thread that drops the last reference see the other
    // threads' writes before it deletes.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void* NodeArena::allocate(NodeArena* arena, size_t size) {
    // A size of 20 rounds to 24 and totals 32. The limit counts the header, so 504 bytes is the
    // largest request the arena serves.
    const size_t total = ((size + 7) & ~size_t(7)) + kHeader;
    if (arena == nullptr || total > kLargest) {
        void* memory = std::malloc(total);
        if (memory == nullptr)
            throw std::bad_alloc();
        // An all-zero header gives release() a null arena, which sends the block to free().
        const uint64_t header = makeHeader(nullptr, 0);
        std::memcpy(memory, &header, kHeader);
        return static_cast<char*>(memory) + kHeader;
    }
    void* memory = arena->take(total);
    const uint64_t header = makeHeader(arena, total);
    std::memcpy(memory, &header, kHeader);
    return static_cast<char*>(memory) + kHeader;
}

void NodeArena::release(void* memory) noexcept {
    if (memory == nullptr)
        return;
    char* block = static_cast<char*>(memory) - kHeader;
    uint64_t header;
    std::memcpy(&header, block, kHeader);
    auto* arena = reinterpret_cast<NodeArena*>(header & ((uint64_t(1) << 48) - 1));
    if (arena == nullptr) {
        std::free(block);
        return;
    }
    arena->giveBack(block, static_cast<size_t>(header >> 48) * 8);
}

void* NodeArena::take(size_t total) {
    if (exclusive_)
        return takeLocked(total);
    std::lock_guard<std::mutex> lock(mutex_);
    return takeLocked(total);
}

void* NodeArena::takeLocked(size_t total) {
    void*& freeList = freeLists_[total / 8];
    if (freeList != nullptr) {
        void* block = freeList;
        // A free block's first eight bytes link to the next one, over the old header; allocate()
        // then writes a new header.
        std::memcpy(&freeList, block, sizeof(void*));
        references_.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    // Both pointers start null, so the first call maps a block too.
    if (static_cast<size_t>(end_ - cursor_) < total) {
        // Pre-faulting a whole block costs far less than faulting its pages one by one.
        const size_t size = nextBlockSize_;
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        try {
            blocks_.emplace_back(block, size);
        } catch (...) {
            ::munmap(block, size);
            throw;
        }
        cursor_ = static_cast<char*>(block);
        end_ = cursor_ + size;
        // Sizes double from 64 KiB, reaching 2 MiB with the sixth block.
        if (nextBlockSize_ < kLargestBlock)
            nextBlockSize_ *= 2;
    }
    void* block = cursor_;
    cursor_ += total;
    references_.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void NodeArena::giveBack(void* block, size_t total) noexcept {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        void*& freeList = freeLists_[total / 8];
        std::memcpy(block, &freeList, sizeof(void*));
        freeList = block;
    }
    // Must follow the unlock: this may delete the arena, and the mutex with it.
    releaseReference();
}

}  // namespace dom::internal
