#pragma once
// Arrays of fixed-size elements copied by value, on a CData byte buffer.
//
// Elements are plain bytes moved with memmove, so an element type must be trivially copyable
// (records of numbers, codes, fixed character fields and pointers). Room is made for 1 element
// first, then for 4, 8, 12 and so on; the byte buffer beneath follows the CData growth rules.
// The byte length always equals count x element size.
//
// None of these classes locks: an array is used by one thread at a time. No operation throws.

#include <cstdint>

#include "foundation/text.h"

class CDynamicArray : public CData {
public:
    explicit CDynamicArray(uint32_t elementSize);
    CDynamicArray(const CDynamicArray& other);
    CDynamicArray& operator=(const CDynamicArray& other) { return AssignArray(other); }
    ~CDynamicArray() override;

    bool AssignBytes(const void* bytes, uint32_t n, uint32_t hint = 0) override;
    // Copies the bytes; from another array also its count, element size and capacity.
    bool Assign(const CData& other) override;
    // Makes room for n elements (see the growth rule above); false when the room cannot be had
    // or the rounded capacity is the one already held.
    virtual bool SetCapacity(uint32_t n);

    uint32_t GetCount() const { return count_; }
    uint32_t GetElementSize() const { return elementSize_; }
    uint32_t GetElementCapacity() const { return elementCapacity_; }
    uint32_t ByteOffset(uint32_t index) const { return elementSize_ * index; }

    // Inserts a copy of the element before index (clipped to the count); a null element inserts
    // zero bytes. Returns the index used, or -1 when no room can be made.
    int32_t InsertAt(uint32_t index, const void* element);
    int32_t InsertFirst(const void* element) { return InsertAt(0, element); }
    int32_t Add(const void* element) { return InsertAt(count_, element); }
    // Each returns the index, or -1 when it is not below the count (or the pointer is null).
    int32_t RemoveAt(uint32_t index);
    int32_t GetAt(uint32_t index, void* out) const;
    int32_t SetAt(uint32_t index, const void* element);
    // The element inside the buffer, valid until the next insertion; null when out of range.
    void* ElementAt(uint32_t index) const;
    // Releases the buffer; returns the former count.
    uint32_t RemoveAll();
    CDynamicArray& AssignArray(const CDynamicArray& other);

protected:
    uint32_t elementCapacity_ = 0;
    uint32_t count_ = 0;
    uint32_t elementSize_ = 0;
};

// An array of object pointers (element size sizeof(void*), 8 bytes on this 64-bit build).
// Only DeleteAll destroys the objects; the destructor releases the pointer storage alone, so
// an owner calls DeleteAll before the array goes away.
class CObjectArray : public CDynamicArray {
public:
    CObjectArray();

    void* GetObjectAt(uint32_t index) const;
    int32_t AddObject(void* object);
    // Remove the slots only; the objects live on.
    int32_t RemoveObjectAt(uint32_t index) { return RemoveAt(index); }
    uint32_t RemoveAllObjects() { return RemoveAll(); }
    // Hands every non-null pointer to DeleteObject, then empties the array; returns the former
    // count.
    uint32_t DeleteAll();

    // Releases the memory with operator delete, running no destructor; arrays of a known
    // element type override it.
    virtual void DeleteObject(void* object);
};

// An array of owned CText pointers (texts made with new).
class CTextArray : public CObjectArray {
public:
    CText* GetTextAt(uint32_t index) const { return static_cast<CText*>(GetObjectAt(index)); }

    // Runs the text's destructor and releases it.
    void DeleteObject(void* object) override;
};
