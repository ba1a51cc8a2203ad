/*
 * Keeps an element count and an element capacity on top of the CData byte buffer, turning an index
 * into a byte offset. Insertions go through InsertAt, which asks SetCapacity for room, opens a gap
 * with ReplaceBytes and only then raises the count. Assign either takes over another array's
 * layout or fits plain bytes to the element size already set. The object arrays store pointers as
 * elements, and DeleteAll passes the non-null ones to the virtual DeleteObject before the slots
 * go.
 */
#include "foundation/dynamic_array.h"

#include <cstring>
#include <new>

namespace {

// Arrays grow by this many elements whenever they are full.
constexpr uint32_t kElementStep = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDynamicArray

CDynamicArray::CDynamicArray(uint32_t elementSize) : elementSize_(elementSize) {}

CDynamicArray::CDynamicArray(const CDynamicArray& other)
    : CData(), elementSize_(other.elementSize_) {
    CDynamicArray::Assign(other);
}

CDynamicArray::~CDynamicArray() = default;

bool CDynamicArray::AssignBytes(const void* bytes, uint32_t n, uint32_t hint) {
    return CData::AssignBytes(bytes, n, hint);
}

bool CDynamicArray::Assign(const CData& other) {
    if (&other == this) {
        return true;
    }
    if (!CData::Assign(other)) {
        return false;
    }
    const auto* array = dynamic_cast<const CDynamicArray*>(&other);
    if (array != nullptr) {
        if (length_ == other.GetLength()) {
            count_ = array->count_;
            elementSize_ = array->elementSize_;
            elementCapacity_ = array->elementCapacity_;
        }
        return true;
    }
    // Plain bytes: keep whole elements only, so the length stays count x element size.
    if (elementSize_ == 0) {
        length_ = 0;
        count_ = 0;
        return true;
    }
    // With 10 bytes and an element size of 4 the count becomes 2 and the length 8; the last 2
    // bytes fall away.
    count_ = length_ / elementSize_;
    length_ = count_ * elementSize_;
    elementCapacity_ = capacity_ / elementSize_;
    return true;
}

bool CDynamicArray::SetCapacity(uint32_t n) {
    const uint32_t current = elementCapacity_;
    // Enough room with fewer than four spare elements is left alone: at capacity 8, n = 6 returns
    // here. With more to spare the capacity is recomputed: at 12, n = 5 gives 8.
    if (n <= current && current - n < kElementStep) {
        return true;
    }
    // Computed in 64 bits, since n = 4294967295 rounds up to 4294967296, which would wrap to 0 in
    // 32. An exact multiple moves on to the next one: n = 4 gives 8.
    uint64_t wanted = (static_cast<uint64_t>(n) / kElementStep) * kElementStep + kElementStep;
    // The very first request for one element takes exactly one.
    if (current == 0 && n == 1) {
        wanted = 1;
    }
    if (wanted == current) {
        return false;
    }
    const uint64_t bytes = wanted * elementSize_;
    if (wanted > UINT32_MAX || bytes > UINT32_MAX) {
        return false;
    }
    if (!CData::Reserve(static_cast<uint32_t>(bytes))) {
        return false;
    }
    elementCapacity_ = static_cast<uint32_t>(wanted);
    if (count_ > elementCapacity_) {
        count_ = elementCapacity_;
    }
    return true;
}

int32_t CDynamicArray::InsertAt(uint32_t index, const void* element) {
    if (count_ == UINT32_MAX || count_ >= static_cast<uint32_t>(INT32_MAX)) {
        return -1;
    }
    if (count_ + 1 > elementCapacity_ && !SetCapacity(count_ + 1)) {
        return -1;
    }
    if (index > count_) {
        index = count_;
    }
    const uint32_t offset = ByteOffset(index);
    // Elements of size zero have no bytes to insert, so a result of 0 is no failure for them.
    if (ReplaceBytes(offset, 0, element, elementSize_) == 0 && elementSize_ > 0) {
        return -1;
    }
    if (element == nullptr && elementSize_ > 0) {
        std::memset(buffer_ + offset, 0, elementSize_);
    }
    ++count_;
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::RemoveAt(uint32_t index) {
    if (index >= count_) {
        return -1;
    }
    // Replacing the element with nothing closes the gap. The element capacity stays, so the next
    // insertion needs no SetCapacity.
    ReplaceBytes(ByteOffset(index), elementSize_, nullptr, 0);
    --count_;
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::GetAt(uint32_t index, void* out) const {
    if (index >= count_ || out == nullptr) {
        return -1;
    }
    std::memcpy(out, buffer_ + ByteOffset(index), elementSize_);
    return static_cast<int32_t>(index);
}

int32_t CDynamicArray::SetAt(uint32_t index, const void* element) {
    if (index >= count_ || element == nullptr) {
        return -1;
    }
    // memmove allows a source inside this same buffer, such as a pointer from ElementAt.
    std::memmove(buffer_ + ByteOffset(index), element, elementSize_);
    return static_cast<int32_t>(index);
}

void* CDynamicArray::ElementAt(uint32_t index) const {
    if (index >= count_) {
        return nullptr;
    }
    return buffer_ + ByteOffset(index);
}

uint32_t CDynamicArray::RemoveAll() {
    const uint32_t former = count_;
    Free();
    // Back at zero, so the next single insertion starts again with room for one element.
    elementCapacity_ = 0;
    count_ = 0;
    return former;
}

CDynamicArray& CDynamicArray::AssignArray(const CDynamicArray& other) {
    Assign(other);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// CObjectArray

CObjectArray::CObjectArray() : CDynamicArray(sizeof(void*)) {}

void* CObjectArray::GetObjectAt(uint32_t index) const {
    // An assignment from an array of another element size leaves no pointers to read.
    const void* slot = ElementAt(index);
    if (slot == nullptr || elementSize_ != sizeof(void*)) {
        return nullptr;
    }
    void* object = nullptr;
    std::memcpy(&object, slot, sizeof object);
    return object;
}

int32_t CObjectArray::AddObject(void* object) {
    if (elementSize_ != sizeof(void*)) {
        return -1;
    }
    // The address of the parameter is passed, so the pointer itself becomes the element, not the
    // bytes it points to.
    return Add(&object);
}

// An object stored in two slots would reach DeleteObject twice, so it may sit in one only. The
// slots keep their old pointers until RemoveAll, so an override must not follow them.
uint32_t CObjectArray::DeleteAll() {
    for (uint32_t i = 0; i < count_; ++i) {
        void* object = GetObjectAt(i);
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
    return RemoveAll();
}

void CObjectArray::DeleteObject(void* object) {
    ::operator delete(object);
}

// ---------------------------------------------------------------------------------------------
// CTextArray

void CTextArray::DeleteObject(void* object) {
    delete static_cast<CText*>(object);
}
