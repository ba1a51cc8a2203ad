/*
 * Stores an array of any number of dimensions as one flat block of owned item pointers.
 * SetArrayType sizes the block from the bound list; after that, elements are reached by an
 * iterator's position or by indices that FlatIndex turns into a position. Both ways agree when the
 * iterator's dimensions are in access order, the reverse of the bound list, because its last
 * dimension and the list's first pair are the ones that vary fastest.
 */
#include "metaobj/array_item.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace MetaObj {

// ---- CArrayIndexIterator

void CArrayIndexIterator::Init(int32_t dimensionCount, const int32_t* lowerBounds,
                               const int32_t* upperBounds, int32_t* currentIndices) {
    // With no dimensions IsDone still answers false once, so one position, 0, is visited.
    m_dimensionCount = dimensionCount < 0 ? 0 : dimensionCount;
    m_lower = lowerBounds;
    m_upper = upperBounds;
    // The indices are taken as they stand; the caller sets them to the lower bounds beforehand.
    m_current = currentIndices;
    m_position = 0;
    m_done = 0;
}

// Works from the last dimension back, resetting each index that is at its upper bound until one
// can be raised. With bounds 0..1 and 0..2, (0,2) becomes (1,0). From the last combination it
// would wrap to the start, which IsDone prevents by setting m_done when asked there.
void CArrayIndexIterator::Next() {
    if (m_done) {
        return;
    }
    ++m_position;
    for (int32_t d = m_dimensionCount - 1; d >= 0; --d) {
        if (m_current[d] < m_upper[d]) {
            ++m_current[d];
            return;
        }
        m_current[d] = m_lower[d];
    }
}

// Asking changes the state at the last combination, so call it once before each visit: a second
// call there answers true and the visit is lost.
bool CArrayIndexIterator::IsDone() {
    if (m_done) {
        return true;
    }
    for (int32_t d = 0; d < m_dimensionCount; ++d) {
        if (m_current[d] < m_upper[d]) {
            return false;
        }
    }
    // The last combination: report it once more so that it is visited.
    m_done = 1;
    return false;
}

// ---- CMetaObjectArray

CMetaObjectArray::CMetaObjectArray() {
    GetMutableTypeDesc() = CTypeDesc(kTypeInt, 0, false);
}

CMetaObjectArray::CMetaObjectArray(const CMetaObjectArray& other)
    : CMetaObjectItem(other), m_elementTypeText(other.m_elementTypeText) {
    if (other.m_count <= 0 || other.m_elements == nullptr) {
        return;
    }
    // The entries start as null, so those the loop skips stay null like their source.
    m_elements = new CMetaObjectItem*[static_cast<size_t>(other.m_count)]();
    m_count = other.m_count;
    for (int32_t i = 0; i < m_count; ++i) {
        if (other.m_elements[i] != nullptr) {
            m_elements[i] = other.m_elements[i]->Clone();
        }
    }
}

CMetaObjectArray::~CMetaObjectArray() {
    FreeElements();
}

// Only the elements go; the type description and the element type text stay.
void CMetaObjectArray::DropReference() {
    FreeElements();
}

CMetaObjectItem* CMetaObjectArray::Clone() const {
    try {
        return new CMetaObjectArray(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CMetaObjectArray::GetValueText(CWideString& out) const {
    out = m_elementTypeText;
}

void CMetaObjectArray::SetValueText(const CWideString& text) {
    m_elementTypeText = text;
}

bool CMetaObjectArray::SetArrayType(const CTypeDesc& type) {
    const CArrayBoundList* bounds = type.GetArrayBounds();
    if (bounds == nullptr) {
        return false;
    }
    GetMutableTypeDesc() = type;
    // From here on a refusal leaves the item with the new description and no elements.
    FreeElements();
    // A negative count or a product beyond 32 bits would size the array wrongly; both are
    // refused like an empty one.
    int64_t product = 1;
    // Counts of 3 and 4 give 12 entries; a list without pairs leaves the product at 1.
    for (int32_t n = 0; n < bounds->GetCount(); ++n) {
        int32_t lower = 0;
        int32_t count = 0;
        bounds->GetBound(n, &lower, &count);
        if (count <= 0) {
            return false;
        }
        // Both factors fit in 32 bits, so the 64-bit product cannot overflow before it is checked.
        product *= count;
        if (product > INT32_MAX) {
            return false;
        }
    }
    CMetaObjectItem** elements =
        new (std::nothrow) CMetaObjectItem*[static_cast<size_t>(product)]();
    if (elements == nullptr) {
        return false;
    }
    m_elements = elements;
    m_count = static_cast<int32_t>(product);
    return true;
}

int32_t CMetaObjectArray::GetDimensionCount() const {
    const CArrayBoundList* bounds = GetTypeDesc().GetArrayBounds();
    return bounds == nullptr ? 0 : bounds->GetCount();
}

bool CMetaObjectArray::GetBound(int32_t n, int32_t* lower, int32_t* count) const {
    const CArrayBoundList* bounds = GetTypeDesc().GetArrayBounds();
    return bounds != nullptr && bounds->GetBound(n, lower, count);
}

// With pairs (lower 1, count 3) and (lower 0, count 4), the indices {2, 3} are read from the end:
// 3 gives (3 - 1) * 1 = 2, then 2 gives (2 - 0) * 3 = 6, so the position is 8 and the indices
// become {2, 2}.
int32_t CMetaObjectArray::FlatIndex(int32_t* indices, int32_t count) const {
    const int32_t dimensions = GetDimensionCount();
    if (count != dimensions || (count > 0 && indices == nullptr)) {
        return -1;
    }
    int64_t flat = 0;
    int64_t stride = 1;
    // Pair n of the list takes the n-th index from the end.
    for (int32_t n = 0; n < dimensions; ++n) {
        int32_t lower = 0;
        int32_t extent = 0;
        GetBound(n, &lower, &extent);
        const int64_t index = indices[dimensions - 1 - n];
        // The sum is made in 64 bits, since a high lower bound plus the extent could pass the
        // 32-bit limit.
        if (index < lower || index >= static_cast<int64_t>(lower) + extent) {
            return -1;
        }
        flat += (index - lower) * stride;
        stride *= extent;
        if (flat > INT32_MAX) {
            return -1;
        }
    }
    // Rebasing waits for a second pass so that a refused call leaves the caller's indices
    // unchanged.
    for (int32_t n = 0; n < dimensions; ++n) {
        int32_t lower = 0;
        GetBound(n, &lower, nullptr);
        indices[dimensions - 1 - n] -= lower;
    }
    return static_cast<int32_t>(flat);
}

CMetaObjectItem* CMetaObjectArray::GetElementAtIndices(const int32_t* indices,
                                                       int32_t count) const {
    if (count < 0 || (count > 0 && indices == nullptr)) {
        return nullptr;
    }
    // FlatIndex rebases its input in place, so it gets a copy; its -1 for bad indices then turns
    // into null in GetElementAtPosition.
    std::vector<int32_t> work(indices, indices + count);
    return GetElementAtPosition(FlatIndex(work.data(), count));
}

CMetaObjectItem* CMetaObjectArray::GetElementAt(std::initializer_list<int32_t> indices) const {
    return GetElementAtIndices(indices.begin(), static_cast<int32_t>(indices.size()));
}

CMetaObjectItem* CMetaObjectArray::GetElementAtPosition(int32_t position) const {
    if (position < 0 || position >= m_count || m_elements == nullptr) {
        return nullptr;
    }
    return m_elements[position];
}

bool CMetaObjectArray::SetElement(CMetaObjectItem* item, const CArrayIndexIterator* iterator) {
    if (iterator == nullptr || m_elements == nullptr) {
        return false;
    }
    const int32_t position = iterator->GetPosition();
    if (position < 0 || position >= m_count) {
        return false;
    }
    // Storing the item already held must not delete it, or the entry would point to freed memory.
    if (m_elements[position] != item) {
        delete m_elements[position];
        m_elements[position] = item;
    }
    return true;
}

CMetaObjectItem* CMetaObjectArray::GetElement(const CArrayIndexIterator* iterator) const {
    if (iterator == nullptr) {
        return nullptr;
    }
    return GetElementAtPosition(iterator->GetPosition());
}

void CMetaObjectArray::FreeElements() {
    if (m_elements != nullptr) {
        for (int32_t i = 0; i < m_count; ++i) {
            delete m_elements[i];
        }
        delete[] m_elements;
    }
    // Clearing both fields makes a repeated call harmless, such as the destructor's after
    // DropReference.
    m_elements = nullptr;
    m_count = 0;
}

// ---- ReallocBlock

void* ReallocBlock(void* block, size_t size) {
    if (block == nullptr) {
        return std::malloc(size);
    }
    // Handled here because the result of realloc with size 0 differs between C libraries. Null
    // then means freed, not failed.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // realloc keeps the old block valid when it fails, as callers expect.
    return std::realloc(block, size);
}

}  // namespace MetaObj
