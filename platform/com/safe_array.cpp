/*
 * Creates, copies, indexes and destroys multidimensional arrays whose elements may own strings,
 * interfaces or variants. An array is two blocks: a descriptor, with a hidden prefix in front of
 * it, and separate data. The feature flags set at creation decide how CopyElement and
 * ReleaseElement treat an element, so they must agree with the element type. Bounds are stored
 * last dimension first, while callers pass and number them from the first. Reading and writing
 * elements and handing out the data pointer raise a lock count, and SafeArrayDestroy refuses while
 * it is not zero.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/com.h"

namespace {

// The descriptor is preceded by 16 bytes, the room the documented layout keeps for an IID; its
// last 4 bytes hold the element type of FADF_HAVEVARTYPE.
constexpr size_t kPrefixBytes = 16;
constexpr size_t kVartypeOffset = kPrefixBytes - sizeof(DWORD);
constexpr ULONG kMaxLocks = 65535;

// The pointer the allocator gave out, and thus the one to free; the descriptor starts 16 bytes
// into the block.
char* BlockOf(SAFEARRAY* array) {
    return reinterpret_cast<char*>(array) - kPrefixBytes;
}

// SAFEARRAY itself contains one bound, so 3 dimensions add 2 more. Zero dimensions would wrap the
// unsigned subtraction; SafeArrayCreate refuses them first.
size_t DescriptorBytes(UINT dimensions) {
    return sizeof(SAFEARRAY) + (dimensions - 1) * sizeof(SAFEARRAYBOUND);
}

// The element size of the types an array may hold; 0 for any other type.
ULONG ElementSize(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_BSTR:
            return sizeof(BSTR);
        case VT_UNKNOWN:
        case VT_DISPATCH:
            return sizeof(IUnknown*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        default:
            return 0;
    }
}

USHORT FeaturesOf(VARTYPE type) {
    switch (type) {
        case VT_BSTR:
            return FADF_HAVEVARTYPE | FADF_BSTR;
        case VT_UNKNOWN:
            return FADF_HAVEVARTYPE | FADF_UNKNOWN;
        case VT_DISPATCH:
            return FADF_HAVEVARTYPE | FADF_DISPATCH;
        case VT_VARIANT:
            return FADF_HAVEVARTYPE | FADF_VARIANT;
        default:
            return FADF_HAVEVARTYPE;
    }
}

// The number of elements; false when the size overflows.
bool CountElements(const SAFEARRAY* array, size_t* count) {
    size_t total = 1;
    for (USHORT i = 0; i < array->cDims; ++i) {
        const size_t elements = array->rgsabound[i].cElements;
        // Dividing the limit avoids the overflow that multiplying first would cause, and the zero
        // test keeps a dimension without elements from dividing by zero.
        if (elements != 0 && total > std::numeric_limits<size_t>::max() / elements) {
            return false;
        }
        total *= elements;
    }
    if (array->cbElements != 0 && total > std::numeric_limits<size_t>::max() / array->cbElements) {
        return false;
    }
    *count = total;
    return true;
}

size_t CountOf(const SAFEARRAY* array) {
    size_t count = 0;
    CountElements(array, &count);
    return count;
}

// A descriptor of the dimensions without its data, element type stored when there is one.
SAFEARRAY* AllocateDescriptor(UINT dimensions, USHORT features, ULONG elementSize, VARTYPE type) {
    // Zeroed memory gives a lock count of 0 and null data until AllocateData runs.
    char* block = static_cast<char*>(std::calloc(1, kPrefixBytes + DescriptorBytes(dimensions)));
    if (block == nullptr) {
        return nullptr;
    }
    const DWORD storedType = type;
    std::memcpy(block + kVartypeOffset, &storedType, sizeof(storedType));
    SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(block + kPrefixBytes);
    array->cDims = static_cast<USHORT>(dimensions);
    array->fFeatures = features;
    array->cbElements = elementSize;
    return array;
}

bool AllocateData(SAFEARRAY* array) {
    size_t count = 0;
    if (!CountElements(array, &count)) {
        return false;
    }
    // An array without elements is valid and keeps a null pvData, which ReleaseElements passes
    // over.
    if (count == 0) {
        return true;
    }
    // Zeroed: null strings, null interfaces and empty variants.
    array->pvData = std::calloc(count, array->cbElements);
    return array->pvData != nullptr;
}

// Releases what an element holds so that it may be overwritten or freed.
void ReleaseElement(const SAFEARRAY* array, void* element) {
    if ((array->fFeatures & FADF_BSTR) != 0) {
        SysFreeString(*static_cast<BSTR*>(element));
    } else if ((array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
        IUnknown* object = *static_cast<IUnknown**>(element);
        if (object != nullptr) {
            object->Release();
        }
    } else if ((array->fFeatures & FADF_VARIANT) != 0) {
        VariantClear(static_cast<VARIANT*>(element));
    }
}

void ReleaseElements(SAFEARRAY* array) {
    char* data = static_cast<char*>(array->pvData);
    if (data == nullptr) {
        return;
    }
    const size_t count = CountOf(array);
    for (size_t i = 0; i < count; ++i) {
        ReleaseElement(array, data + i * array->cbElements);
    }
}

// The elements go first, as releasing them needs the data as well as the bounds and flags in the
// descriptor. The lock count is not looked at; that is for the caller.
void FreeArray(SAFEARRAY* array) {
    ReleaseElements(array);
    std::free(array->pvData);
    std::free(BlockOf(array));
}

// Copies one element of the array's kind into `target`, which holds nothing to release.
HRESULT CopyElement(const SAFEARRAY* array, void* target, const void* source) {
    if ((array->fFeatures & FADF_BSTR) != 0) {
        BSTR text = nullptr;
        std::memcpy(&text, source, sizeof(text));
        BSTR copy = nullptr;
        if (text != nullptr) {
            copy = SysAllocStringLen(text, SysStringLen(text));
            if (copy == nullptr) {
                return E_OUTOFMEMORY;
            }
        }
        *static_cast<BSTR*>(target) = copy;
        return S_OK;
    }
    if ((array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
        IUnknown* object = nullptr;
        std::memcpy(&object, source, sizeof(object));
        if (object != nullptr) {
            object->AddRef();
        }
        std::memcpy(target, &object, sizeof(object));
        return S_OK;
    }
    if ((array->fFeatures & FADF_VARIANT) != 0) {
        // The target may be raw memory, and VariantCopy clears its destination, so it has to be a
        // valid empty variant first.
        VariantInit(static_cast<VARIANT*>(target));
        return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    }
    std::memcpy(target, source, array->cbElements);
    return S_OK;
}

// The element of the indices (first dimension first, varying fastest in memory).
HRESULT ElementAt(SAFEARRAY* array, const LONG* indices, void** element) {
    if (array == nullptr || indices == nullptr) {
        return E_INVALIDARG;
    }
    size_t offset = 0;
    // The stride is the number of elements that one step in the current dimension skips. For 3 by
    // 4 elements with lower bounds of 0, the indices {2, 1} give 2 * 1 + 1 * 3 = 5, the sixth
    // element.
    size_t stride = 1;
    for (USHORT dimension = 0; dimension < array->cDims; ++dimension) {
        const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - dimension];
        // Computed in 64 bits, because an index of 2147483647 against a lower bound of -1 would
        // not fit 32. With a lower bound of 1, index 1 becomes 0 and index 0 is refused.
        const int64_t index = static_cast<int64_t>(indices[dimension]) - bound.lLbound;
        if (index < 0 || index >= static_cast<int64_t>(bound.cElements)) {
            return DISP_E_BADINDEX;
        }
        offset += static_cast<size_t>(index) * stride;
        stride *= bound.cElements;
    }
    *element = static_cast<char*>(array->pvData) + offset * array->cbElements;
    return S_OK;
}

// Dimensions are numbered from 1 here: of 3 dimensions, number 1 is stored at place 2 and number 3
// at place 0. Null stands for a number out of range.
const SAFEARRAYBOUND* BoundOf(SAFEARRAY* array, UINT dimension) {
    if (dimension < 1 || dimension > array->cDims) {
        return nullptr;
    }
    return &array->rgsabound[array->cDims - dimension];
}

}  // namespace

// Null covers both refused arguments and lack of memory. The upper limit on dimensions exists
// because cDims holds 16 bits.
SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds) {
    const ULONG elementSize = ElementSize(type);
    if (elementSize == 0 || dimensions == 0 || dimensions > 0xFFFF || bounds == nullptr) {
        return nullptr;
    }
    SAFEARRAY* array = AllocateDescriptor(dimensions, FeaturesOf(type), elementSize, type);
    if (array == nullptr) {
        return nullptr;
    }
    for (UINT i = 0; i < dimensions; ++i) {
        // Reverses the caller's order into the stored one that ElementAt and BoundOf count on.
        array->rgsabound[dimensions - 1 - i] = bounds[i];
    }
    if (!AllocateData(array)) {
        std::free(BlockOf(array));
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    SAFEARRAYBOUND bound = {elements, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) {
        return S_OK;
    }
    // A lock means someone may still hold a pointer into the data, which freeing would leave
    // dangling.
    if (array->cLocks != 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    FreeArray(array);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array != nullptr ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array != nullptr ? array->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (array == nullptr || type == nullptr) {
        return E_INVALIDARG;
    }
    // The stored type is used when its flag is set; otherwise the ownership flags name the type,
    // and plain data without either has no answer.
    if ((array->fFeatures & FADF_HAVEVARTYPE) != 0) {
        DWORD storedType = 0;
        std::memcpy(&storedType, BlockOf(array) + kVartypeOffset, sizeof(storedType));
        *type = static_cast<VARTYPE>(storedType);
    } else if ((array->fFeatures & FADF_BSTR) != 0) {
        *type = VT_BSTR;
    } else if ((array->fFeatures & FADF_UNKNOWN) != 0) {
        *type = VT_UNKNOWN;
    } else if ((array->fFeatures & FADF_DISPATCH) != 0) {
        *type = VT_DISPATCH;
    } else if ((array->fFeatures & FADF_VARIANT) != 0) {
        *type = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    const SAFEARRAYBOUND* found = BoundOf(array, dimension);
    if (found == nullptr) {
        return DISP_E_BADINDEX;
    }
    *bound = found->lLbound;
    return S_OK;
}

// The bound is inclusive: a lower bound of 1 with 5 elements gives 5, and a lower bound of 0 with
// none gives -1, so a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    const SAFEARRAYBOUND* found = BoundOf(array, dimension);
    if (found == nullptr) {
        return DISP_E_BADINDEX;
    }
    *bound = static_cast<LONG>(static_cast<int64_t>(found->lLbound) + found->cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* element = nullptr;
    HRESULT result = ElementAt(array, indices, &element);
    if (FAILED(result)) {
        return result;
    }
    // Strings and interfaces come as themselves (null is a value), every other kind through a
    // pointer.
    const bool byValue = (array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) != 0;
    if (value == nullptr && !byValue) {
        return E_INVALIDARG;
    }
    SafeArrayLock(array);
    if (!byValue && (array->fFeatures & FADF_VARIANT) == 0) {
        std::memcpy(element, value, array->cbElements);
    } else {
        // The old element goes only once its replacement is made.
        alignas(VARIANT) char copy[sizeof(VARIANT)];
        // CopyElement reads a pointer out of its source, so for strings and interfaces it gets the
        // address of the parameter that holds one; a variant is already passed by address.
        result = CopyElement(array, copy, byValue ? static_cast<const void*>(&value) : value);
        if (SUCCEEDED(result)) {
            // Since the copy holds its own string or reference, putting an element back in its own
            // place works too.
            ReleaseElement(array, element);
            std::memcpy(element, copy, array->cbElements);
        }
    }
    SafeArrayUnlock(array);
    return result;
}

// The caller receives a copy of its own to release. What value pointed at before is overwritten
// without being released, so it must hold nothing.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* element = nullptr;
    HRESULT result = ElementAt(array, indices, &element);
    if (FAILED(result)) {
        return result;
    }
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    SafeArrayLock(array);
    result = CopyElement(array, value, element);
    SafeArrayUnlock(array);
    return result;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    std::atomic_ref<ULONG> locks(array->cLocks);
    ULONG current = locks.load();
    // When another thread has changed the count, the failed exchange reloads current and the limit
    // is tested again.
    do {
        if (current >= kMaxLocks) {
            return E_UNEXPECTED;
        }
    } while (!locks.compare_exchange_weak(current, current + 1));
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (array == nullptr) {
        return E_INVALIDARG;
    }
    std::atomic_ref<ULONG> locks(array->cLocks);
    ULONG current = locks.load();
    do {
        // An unlock without a lock is refused, as the unsigned count would wrap to a huge value
        // and block SafeArrayDestroy.
        if (current == 0) {
            return E_UNEXPECTED;
        }
    } while (!locks.compare_exchange_weak(current, current - 1));
    return S_OK;
}

// The data pointer is given out together with a lock, so a success needs its SafeArrayUnaccessData
// before the array can be destroyed. For an array created without elements the pointer is null.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT result = SafeArrayLock(array);
    if (SUCCEEDED(result)) {
        *data = array->pvData;
    }
    return result;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (source == nullptr || copy == nullptr) {
        return E_INVALIDARG;
    }
    *copy = nullptr;
    VARTYPE type = VT_EMPTY;
    // When the flags name no type the call fails and leaves VT_EMPTY, which is then stored in the
    // copy's prefix without FADF_HAVEVARTYPE.
    SafeArrayGetVartype(source, &type);
    // The copy's memory is its own, whoever made the source's.
    const USHORT features = source->fFeatures & ~(FADF_AUTO | FADF_STATIC | FADF_EMBEDDED);
    SAFEARRAY* array = AllocateDescriptor(source->cDims, features, source->cbElements, type);
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Both sides use the stored order, so nothing is reversed here; the bounds must be in place
    // before AllocateData counts from them.
    std::memcpy(array->rgsabound, source->rgsabound, source->cDims * sizeof(SAFEARRAYBOUND));
    if (!AllocateData(array)) {
        std::free(BlockOf(array));
        return E_OUTOFMEMORY;
    }
    const size_t count = CountOf(array);
    const char* from = static_cast<const char*>(source->pvData);
    char* to = static_cast<char*>(array->pvData);
    // Goes element by element instead of copying the block whole, so that both arrays own their
    // strings and references.
    for (size_t i = 0; i < count; ++i) {
        const HRESULT result =
            CopyElement(array, to + i * array->cbElements, from + i * array->cbElements);
        if (FAILED(result)) {
            // The elements not reached are still zero, which releases as nothing.
            FreeArray(array);
            return result;
        }
    }
    *copy = array;
    return S_OK;
}
