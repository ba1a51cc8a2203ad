#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "xmltree/internal/node_arena.h"

namespace dom {

class Attr;

namespace internal {

// A text in 16 bytes: up to 8 bytes inline, longer ones in the document's arena. Attribute
// values are many and mostly short; std::string would take twice the room.
class CompactText {
public:
    CompactText() = default;
    CompactText(NodeArena* arena, std::string_view text) { assign(arena, text); }
    CompactText(CompactText&& other) noexcept : size_(other.size_) {
        std::memcpy(&storage_, &other.storage_, sizeof storage_);
        other.size_ = 0;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            clear();
            std::memcpy(&storage_, &other.storage_, sizeof storage_);
            size_ = other.size_;
            other.size_ = 0;
        }
        return *this;
    }
    CompactText(const CompactText&) = delete;
    CompactText& operator=(const CompactText&) = delete;
    ~CompactText() { clear(); }

    // Keeps the old text when memory runs out (throws std::bad_alloc).
    void assign(NodeArena* arena, std::string_view text) {
        if (text.size() > 0xFFFFFFFFu)
            throw std::bad_alloc();
        if (text.size() <= kInline) {
            clear();
            std::memcpy(storage_.chars, text.data(), text.size());
            size_ = static_cast<uint32_t>(text.size());
            return;
        }
        char* heap = static_cast<char*>(NodeArena::allocate(arena, text.size()));
        std::memcpy(heap, text.data(), text.size());
        clear();
        storage_.heap = heap;
        size_ = static_cast<uint32_t>(text.size());
    }

    std::string_view view() const {
        return {size_ <= kInline ? storage_.chars : storage_.heap, size_};
    }
    std::string str() const { return std::string(view()); }
    // The bytes of a text kept inline, as one word in memory order (bytes past size() are left
    // over from earlier texts); false when the text is in the arena.
    bool inlineWord(uint64_t* word) const {
        if (size_ > kInline)
            return false;
        std::memcpy(word, storage_.chars, sizeof *word);
        return true;
    }
    size_t size() const { return size_; }

private:
    static constexpr uint32_t kInline = 8;

    void clear() noexcept {
        if (size_ > kInline)
            NodeArena::release(storage_.heap);
        size_ = 0;
    }

    union Storage {
        char* heap;
        char chars[kInline];
    } storage_{};
    uint32_t size_ = 0;
};

}  // namespace internal

// One attribute as an element keeps it. The Attr node is made only when a caller asks for one;
// the entry's value stays current either way, so readers never need the node.
struct AttrEntry {
    // Shared by every attribute of that name in the document.
    const std::string* name;
    internal::CompactText value;
    std::atomic<Attr*> node{nullptr};

    AttrEntry(const std::string* entryName, internal::CompactText entryValue, Attr* entryNode)
        : name(entryName), value(std::move(entryValue)), node(entryNode) {}
    AttrEntry(AttrEntry&& other) noexcept
        : name(other.name),
          value(std::move(other.value)),
          node(other.node.load(std::memory_order_relaxed)) {}
    AttrEntry& operator=(AttrEntry&& other) noexcept {
        name = other.name;
        value = std::move(other.value);
        node.store(other.node.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
};

}  // namespace dom
