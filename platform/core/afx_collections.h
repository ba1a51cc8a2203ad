#pragma once
// The class library's collections: arrays, doubly linked lists and hash maps, with the
// POSITION iteration the studio's code uses.
//
// CMap keeps the class library's visible order, because lists shown to the user are filled
// from it: a fixed table of buckets (17 unless InitHashTable says otherwise, never grown), an
// integer or pointer key hashed as key >> 4, a string key as h = h * 33 + c over its (signed)
// characters, a new entry put at the head of its bucket, and iteration bucket by bucket from
// the first. Lists and maps hand out a POSITION that stays valid until its element is removed.
//
// Not locked: a collection is used by one thread at a time.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/core/afx_object.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_defs.h"

class CArchive;

// An opaque place in a list or map; null is the end (or "none").
struct PositionTag;
using POSITION = PositionTag*;
// The position GetStartPosition hands out before the first element is reached.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// ---------------------------------------------------------------------------------------------
// Arrays

// A growable array. Indexes are 0-based; the accessors require an index below GetSize().
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return items_.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // The grow-by hint is accepted; growth is the vector's.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        items_.resize(newSize < 0 ? 0 : static_cast<size_t>(newSize));
    }
    void FreeExtra() { items_.shrink_to_fit(); }
    void RemoveAll() { items_.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return items_[static_cast<size_t>(index)]; }
    TYPE& GetAt(INT_PTR index) { return items_[static_cast<size_t>(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE element) { items_[static_cast<size_t>(index)] = element; }
    TYPE& ElementAt(INT_PTR index) { return items_[static_cast<size_t>(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return items_[static_cast<size_t>(index)]; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    // Null for an empty array.
    const TYPE* GetData() const { return items_.empty() ? nullptr : items_.data(); }
    TYPE* GetData() { return items_.empty() ? nullptr : items_.data(); }

    // Grows the array (default-valued elements) when the index lies beyond the end.
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        if (index >= GetSize()) {
            SetSize(index + 1);
        }
        SetAt(index, element);
    }
    INT_PTR Add(ARG_TYPE element) {
        items_.push_back(element);
        return GetSize() - 1;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& source) {
        const INT_PTR first = GetSize();
        const std::vector<TYPE> copy = source.items_;  // source may be this array
        items_.insert(items_.end(), copy.begin(), copy.end());
        return first;
    }
    void Copy(const CArray& source) {
        if (&source != this) {
            items_ = source.items_;
        }
    }
    // An index beyond the end grows the array to reach it.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        if (count <= 0) {
            return;
        }
        const TYPE value = element;  // element may refer into this array
        if (index >= GetSize()) {
            SetSize(index);
        }
        items_.insert(items_.begin() + index, static_cast<size_t>(count), value);
    }
    void InsertAt(INT_PTR startIndex, const CArray* source) {
        if (!source || source->IsEmpty()) {
            return;
        }
        const std::vector<TYPE> copy = source->items_;
        if (startIndex >= GetSize()) {
            SetSize(startIndex);
        }
        items_.insert(items_.begin() + startIndex, copy.begin(), copy.end());
    }
    // The count is clipped to the elements there are.
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || index >= GetSize() || count <= 0) {
            return;
        }
        const INT_PTR n = std::min(count, GetSize() - index);
        items_.erase(items_.begin() + index, items_.begin() + index + n);
    }

private:
    std::vector<TYPE> items_;
};

// Stored as a count (the string length prefix form), then each string.
class CStringArray : public CObject, public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)

public:
    void Serialize(CArchive& ar) override;
};
class CObArray : public CArray<CObject*, CObject*> {};
class CPtrArray : public CArray<void*, void*> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

// ---------------------------------------------------------------------------------------------
// Lists

// A doubly linked list. A POSITION names a node; GetNext/GetPrev return the element at pos and
// move pos on (to null past the end).
namespace corvane::core {
// Hands out the change stamps of lists: no two lists ever start from the same one.
inline std::atomic<uint64_t> g_nextListStamp{1};
}  // namespace corvane::core

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    CList() = default;
    // Nodes come from blocks of blockSize nodes, and removed nodes are used again: a list built
    // in order lies in few places in memory. The blocks go when the list becomes empty.
    explicit CList(INT_PTR blockSize) : blockSize_(blockSize > 0 ? blockSize : kDefaultBlockSize) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    virtual ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    // Changes with every insertion, removal and SetAt, and differs between lists: a list whose
    // stamp is the one read earlier holds the same elements in the same order (writes through
    // the references the accessors hand out aside).
    uint64_t GetChangeStamp() const { return stamp_; }

    // Require: the list is not empty.
    TYPE& GetHead() { return head_->data; }
    const TYPE& GetHead() const { return head_->data; }
    TYPE& GetTail() { return tail_->data; }
    const TYPE& GetTail() const { return tail_->data; }
    TYPE RemoveHead() {
        Node* n = head_;
        TYPE value = n->data;
        Unlink(n);
        return value;
    }
    TYPE RemoveTail() {
        Node* n = tail_;
        TYPE value = n->data;
        Unlink(n);
        return value;
    }

    POSITION AddHead(ARG_TYPE element) { return InsertBefore(ToPos(head_), element); }
    POSITION AddTail(ARG_TYPE element) { return InsertAfter(ToPos(tail_), element); }
    // Copies the other list's elements (the other list may be this one).
    void AddHead(const CList* other) {
        std::vector<TYPE> copy = other->Values();
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
            AddHead(*it);
        }
    }
    void AddTail(const CList* other) {
        std::vector<TYPE> copy = other->Values();
        for (const TYPE& v : copy) {
            AddTail(v);
        }
    }
    void RemoveAll() {
        while (head_) {
            Unlink(head_);
        }
    }

    POSITION GetHeadPosition() const { return ToPos(head_); }
    POSITION GetTailPosition() const { return ToPos(tail_); }
    TYPE& GetNext(POSITION& pos) {
        Node* n = FromPos(pos);
        pos = ToPos(n->next);
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const {
        Node* n = FromPos(pos);
        pos = ToPos(n->next);
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos) {
        Node* n = FromPos(pos);
        pos = ToPos(n->prev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const {
        Node* n = FromPos(pos);
        pos = ToPos(n->prev);
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return FromPos(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return FromPos(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) {
        FromPos(pos)->data = element;
        ++stamp_;
    }
    void RemoveAt(POSITION pos) { Unlink(FromPos(pos)); }

    // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
        Node* at = pos ? FromPos(pos) : head_;
        Node* n = NewNode(element);
        Link(n, at ? at->prev : nullptr, at);
        return ToPos(n);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
        Node* at = pos ? FromPos(pos) : tail_;
        Node* n = NewNode(element);
        Link(n, at, at ? at->next : nullptr);
        return ToPos(n);
    }

    // The first element equal to value after startAfter (null: from the head); null if none.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        Node* n = startAfter ? FromPos(startAfter)->next : head_;
        for (; n; n = n->next) {
            if (n->data == value) {
                return ToPos(n);
            }
        }
        return nullptr;
    }
    // The index-th node (0-based); null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_) {
            return nullptr;
        }
        Node* n = head_;
        while (index-- > 0) {
            n = n->next;
        }
        return ToPos(n);
    }

private:
    static constexpr INT_PTR kDefaultBlockSize = 10;

    struct Node {
        TYPE data;
        Node* prev;
        Node* next;
    };
    // Room for one node. A free slot links to the next free one; the first slot of a block
    // links to the block made before it.
    union Slot {
        Slot* link;
        alignas(Node) unsigned char bytes[sizeof(Node)];
    };
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* FromPos(POSITION p) { return reinterpret_cast<Node*>(p); }

    Node* NewNode(ARG_TYPE element) {
        if (free_ == nullptr) {
            Slot* block = new Slot[static_cast<size_t>(blockSize_) + 1];
            block[0].link = blocks_;
            blocks_ = block;
            // Handed out in address order.
            for (INT_PTR i = blockSize_; i >= 1; --i) {
                block[i].link = free_;
                free_ = &block[i];
            }
        }
        Slot* slot = free_;
        free_ = slot->link;
        try {
            return ::new (static_cast<void*>(slot->bytes)) Node{element, nullptr, nullptr};
        } catch (...) {
            slot->link = free_;
            free_ = slot;
            throw;
        }
    }
    void FreeNode(Node* n) {
        n->~Node();
        Slot* slot = reinterpret_cast<Slot*>(n);
        slot->link = free_;
        free_ = slot;
        if (count_ == 0) {
            while (blocks_ != nullptr) {
                Slot* previous = blocks_[0].link;
                delete[] blocks_;
                blocks_ = previous;
            }
            free_ = nullptr;
        }
    }
    void Link(Node* n, Node* prev, Node* next) {
        n->prev = prev;
        n->next = next;
        (prev ? prev->next : head_) = n;
        (next ? next->prev : tail_) = n;
        ++count_;
        ++stamp_;
    }
    void Unlink(Node* n) {
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        --count_;
        ++stamp_;
        FreeNode(n);
    }
    std::vector<TYPE> Values() const {
        std::vector<TYPE> out;
        for (Node* n = head_; n; n = n->next) {
            out.push_back(n->data);
        }
        return out;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
    INT_PTR blockSize_ = kDefaultBlockSize;
    Slot* blocks_ = nullptr;
    Slot* free_ = nullptr;
    // A list's stamps run on from the start it was given: a list's first 2^32 changes never
    // reach another's.
    uint64_t stamp_ =
        corvane::core::g_nextListStamp.fetch_add(uint64_t(1) << 32, std::memory_order_relaxed);
};

// Stored as a count, then each string.
class CStringList : public CObject, public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)

public:
    using CList::CList;
    void Serialize(CArchive& ar) override;
};
// Stored as a count, then each element as an archived object. The list does not own its
// elements: loading adds the objects the archive creates.
class CObList : public CObject, public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)

public:
    using CList::CList;
    void Serialize(CArchive& ar) override;
};
class CPtrList : public CList<void*, void*> {
public:
    using CList::CList;
};

// ---------------------------------------------------------------------------------------------
// Maps

// The bucket hash of a key; specialise or overload for keys of other types.
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
    return static_cast<UINT>(static_cast<uintptr_t>(key)) >> 4;
}
template <class T>
inline UINT HashKey(T* key) {
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(key)) >> 4;
}
inline UINT HashKey(const char* key) {
    UINT hash = 0;
    // The Windows build's characters were signed: bytes above 0x7F add negative values.
    for (; key && *key; ++key) {
        hash = (hash << 5) + hash +
               static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    }
    return hash;
}
inline UINT HashKey(char* key) {
    return HashKey(static_cast<const char*>(key));
}
inline UINT HashKey(const CString& key) {
    return HashKey(key.GetString());
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    static constexpr UINT kDefaultHashTableSize = 17;

    // The block size is accepted; entries are allocated one by one.
    explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    virtual ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }
    UINT GetHashTableSize() const { return tableSize_; }

    // Takes effect when the map is empty (the table is made on the first insertion).
    void InitHashTable(UINT size, BOOL allocNow = TRUE) {
        (void)allocNow;
        if (count_ == 0 && size > 0) {
            buckets_.clear();
            tableSize_ = size;
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        const Assoc* a = Find(key);
        if (!a) {
            return FALSE;
        }
        value = a->value;
        return TRUE;
    }
    // The value of key, made (value-initialised) when there is none.
    VALUE& operator[](ARG_KEY key) {
        if (Assoc* a = Find(key)) {
            return a->value;
        }
        if (buckets_.empty()) {
            buckets_.assign(tableSize_, nullptr);
        }
        const UINT hash = HashKey(key);
        Assoc*& head = buckets_[hash % tableSize_];
        head = new Assoc{head, hash, KEY(key), VALUE()};
        ++count_;
        return head->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key) {
        if (buckets_.empty()) {
            return FALSE;
        }
        Assoc** link = &buckets_[HashKey(key) % tableSize_];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* gone = *link;
                *link = gone->next;
                delete gone;
                --count_;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (Assoc*& head : buckets_) {
            while (head) {
                Assoc* next = head->next;
                delete head;
                head = next;
            }
        }
        buckets_.clear();
        count_ = 0;
    }

    // Null for an empty map, else BEFORE_START_POSITION.
    POSITION GetStartPosition() const { return count_ == 0 ? nullptr : BEFORE_START_POSITION; }
    // Requires: pos came from GetStartPosition or a previous call and is not null.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        const Assoc* a = reinterpret_cast<const Assoc*>(pos);
        if (pos == BEFORE_START_POSITION) {
            a = FirstFrom(0);
        }
        key = a->key;
        value = a->value;
        const Assoc* next = a->next ? a->next : FirstFrom(a->hash % tableSize_ + 1);
        pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
    }

private:
    struct Assoc {
        Assoc* next;
        UINT hash;
        KEY key;
        VALUE value;
    };

    Assoc* Find(ARG_KEY key) const {
        if (buckets_.empty()) {
            return nullptr;
        }
        for (Assoc* a = buckets_[HashKey(key) % tableSize_]; a; a = a->next) {
            if (a->key == key) {
                return a;
            }
        }
        return nullptr;
    }
    const Assoc* FirstFrom(UINT bucket) const {
        for (; bucket < buckets_.size(); ++bucket) {
            if (buckets_[bucket]) {
                return buckets_[bucket];
            }
        }
        return nullptr;
    }

    std::vector<Assoc*> buckets_;
    UINT tableSize_ = kDefaultHashTableSize;
    INT_PTR count_ = 0;
};

class CMapStringToPtr : public CMap<CString, const char*, void*, void*> {
public:
    using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, const char*, CObject*, CObject*> {
public:
    using CMap::CMap;
};
class CMapStringToString : public CMap<CString, const char*, CString, const char*> {
public:
    using CMap::CMap;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
public:
    using CMap::CMap;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
public:
    using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
public:
    using CMap::CMap;
};
