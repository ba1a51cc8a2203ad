#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dom::internal {

// A name as NodeArena::intern keeps it: the name itself, and the pieces of markup the writer
// puts out around it, made once instead of for every element or attribute written. Each piece
// is padded with zeros to kPieceRoom bytes; its length is 0 when it does not fit (the writer
// then writes it bit by bit).
struct InternedName : std::string {
    explicit InternedName(std::string_view text);

    static constexpr size_t kPieceRoom = 16;
    // A start tag's beginning, e.g. `<ACTION`.
    char tagStart[kPieceRoom] = {};
    // An end tag and its line break, e.g. `</ACTION>\r\n`.
    char tagEnd[kPieceRoom] = {};
    // An attribute's beginning, e.g. ` ID="`; none for a name holding a byte that an attribute
    // escapes.
    char attributeStart[kPieceRoom] = {};
    uint8_t tagStartLength = 0;
    uint8_t tagEndLength = 0;
    uint8_t attributeStartLength = 0;
};

// Memory of one document's nodes. Parsing a large file makes millions of small nodes; taking
// them from a few large, pre-faulted blocks is much faster than one heap allocation each, and
// packs them densely. Every block carries an 8-byte header naming its arena and size, so any
// node can be freed without knowing where it came from; freed blocks are reused by later nodes
// of the same size. The arena lives as long as its document or any block taken from it.
// Thread-safe.
class NodeArena {
public:
    // A new arena with one reference, held by the document.
    static NodeArena* create();
    void releaseReference() noexcept;

    // `size` bytes, 8-byte aligned, from `arena` or (when it is null or the size is large) from
    // the heap. Throws std::bad_alloc.
    static void* allocate(NodeArena* arena, size_t size);
    // While set, only the calling thread uses the arena (a document being parsed that nobody
    // else can see yet), and allocation skips the lock.
    void setExclusive(bool exclusive) { exclusive_ = exclusive; }

    // Frees what allocate() returned; null is ignored.
    static void release(void* memory) noexcept;

    // The one stored copy of a name; it lives as long as the arena. Element and attribute names
    // never change and repeat a lot, so every node of a document shares them. With a null arena
    // the copy is kept for the whole process. Every name pointer a node holds comes from here,
    // so it is always the string of an InternedName.
    static const std::string* intern(NodeArena* arena, std::string_view name);

    // Serialises making attribute nodes on demand, which readers may do side by side.
    std::mutex& attributeNodeMutex() { return attributeNodeMutex_; }

private:
    static constexpr size_t kHeader = 8;
    static constexpr size_t kLargest = 512;  // larger blocks come from the heap
    static constexpr size_t kFirstBlock = size_t(64) << 10;
    static constexpr size_t kLargestBlock = size_t(2) << 20;

    NodeArena() = default;
    ~NodeArena();
    void* take(size_t total);
    void* takeLocked(size_t total);
    void giveBack(void* block, size_t total) noexcept;

    std::mutex mutex_;
    std::mutex attributeNodeMutex_;
    std::mutex namesMutex_;
    std::unordered_map<std::string_view, std::unique_ptr<const InternedName>> names_;
    std::atomic<int64_t> references_{1};
    bool exclusive_ = false;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    size_t nextBlockSize_ = kFirstBlock;
    std::vector<std::pair<void*, size_t>> blocks_;
    void* freeLists_[kLargest / 8 + 1] = {};
};

}  // namespace dom::internal
