#pragma once
// Array values: an item whose type carries array bounds and whose elements are items of their
// own, and the odometer the engine fills and reads them with. Not thread-safe.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "metaobj/items.h"

namespace MetaObj {

// An odometer over every index combination of caller-owned bound arrays (one entry per
// dimension). The last dimension varies fastest; the position counts the combinations visited.
class CArrayIndexIterator {
public:
    // Requires: the three arrays hold dimensionCount entries and outlive the iterator's use.
    void Init(int32_t dimensionCount, const int32_t* lowerBounds, const int32_t* upperBounds,
              int32_t* currentIndices);
    // Advances to the next combination; nothing once done.
    void Next();
    // False while a combination is left to visit. The last combination (every index at its upper
    // bound) is still answered false once so that it is visited; from then on true.
    bool IsDone();

    int32_t GetPosition() const { return m_position; }
    int32_t GetDimensionCount() const { return m_dimensionCount; }
    const int32_t* GetCurrentIndices() const { return m_current; }

private:
    int32_t m_dimensionCount = 0;
    int32_t m_position = 0;
    uint8_t m_done = 0;
    const int32_t* m_lower = nullptr;
    const int32_t* m_upper = nullptr;
    int32_t* m_current = nullptr;
};

// An array item. Its type's bound list gives one (lower bound, element count) pair per dimension;
// the first pair's index varies fastest in the flat position. Element access by indices takes the
// indices in the opposite order: the last index given belongs to the first pair. Elements are
// owned by the array (null entries allowed).
class CMetaObjectArray : public CMetaObjectItem {
public:
    // No elements, type kind Int without bounds.
    CMetaObjectArray();
    // Clones every element.
    CMetaObjectArray(const CMetaObjectArray& other);
    CMetaObjectArray& operator=(const CMetaObjectArray&) = delete;
    ~CMetaObjectArray() override;

    void DropReference() override;
    CMetaObjectItem* Clone() const override;
    // The element type text (for COM arrays the variant type name).
    void GetValueText(CWideString& out) const override;
    void SetValueText(const CWideString& text) override;

    // Copies the description into the item and makes room for the product of its element counts,
    // every entry null, after deleting elements held before. False without a bound list, for a
    // product of 0, a negative count or one too large to allocate.
    bool SetArrayType(const CTypeDesc& type);
    int32_t GetDimensionCount() const;
    // False without a bound list or past the end.
    bool GetBound(int32_t n, int32_t* lower, int32_t* count) const;
    // The flat position of indices given in access order, or -1 when their number differs from
    // the dimension count or one lies outside its pair. On success the entries are rebased in
    // place (each minus its lower bound).
    int32_t FlatIndex(int32_t* indices, int32_t count) const;
    // The element at the indices (last index for the first pair), or null.
    CMetaObjectItem* GetElementAtIndices(const int32_t* indices, int32_t count) const;
    CMetaObjectItem* GetElementAt(std::initializer_list<int32_t> indices) const;
    template <std::integral... Indices>
    CMetaObjectItem* GetElementAt(Indices... indices) const {
        return GetElementAt({static_cast<int32_t>(indices)...});
    }
    // Stores the item (taking ownership) at the iterator's position, deleting an element held
    // there before. False, leaving the item the caller's, for a null iterator or a position past
    // the element count.
    bool SetElement(CMetaObjectItem* item, const CArrayIndexIterator* iterator);
    // The element at the iterator's position, or null.
    CMetaObjectItem* GetElement(const CArrayIndexIterator* iterator) const;
    // The element at a flat position, or null.
    CMetaObjectItem* GetElementAtPosition(int32_t position) const;
    int32_t GetElementCount() const { return m_count; }
    // Deletes every element and the pointer array; count 0.
    void FreeElements();

private:
    CMetaObjectItem** m_elements = nullptr;
    int32_t m_count = 0;
    CWideString m_elementTypeText;
};

// Reallocates a malloc block: null gives a new block, size 0 frees and gives null, otherwise the
// contents are kept up to the smaller size. Null on failure, the old block then still valid.
void* ReallocBlock(void* block, size_t size);

}  // namespace MetaObj
