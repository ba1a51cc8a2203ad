/*
 * Allocates, replaces, measures and frees length-prefixed UTF-16 strings. New strings come from
 * Allocate, which lays out one malloc block as prefix, characters and NUL and returns a pointer to
 * the characters; PrefixOf steps back from that pointer to reach the length or the block to free.
 * The length comes from the prefix and not from the NUL, so a string may hold NULs inside.
 */
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/com.h"

namespace {

// The block starts with the 32-bit byte length; the BSTR points just past it.
constexpr size_t kPrefixBytes = sizeof(uint32_t);

uint32_t* PrefixOf(BSTR string) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(string) - kPrefixBytes);
}

size_t TextLength(LPCOLESTR text) {
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

// The prefix counts the characters' bytes without the NUL: "abc" stores 6 in a block of 4 + 6 + 2
// = 12 bytes.
BSTR Allocate(const OLECHAR* text, size_t length) {
    // The byte length must fit its 32-bit prefix.
    if (length > (std::numeric_limits<uint32_t>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
        return nullptr;
    }
    const size_t bytes = length * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefixBytes + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const uint32_t prefix = static_cast<uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefixBytes);
    BSTR string = reinterpret_cast<BSTR>(block + kPrefixBytes);
    if (text != nullptr) {
        std::memcpy(string, text, bytes);
    }
    string[length] = 0;
    return string;
}

// The new string is made before the old one is freed: the text may lie inside the old one.
INT Replace(BSTR* string, const OLECHAR* text, size_t length) {
    if (string == nullptr) {
        return FALSE;
    }
    BSTR replacement = Allocate(text, length);
    if (replacement == nullptr) {
        return FALSE;
    }
    // Reached only once the replacement exists, so a failed allocation leaves the caller's old
    // string intact.
    SysFreeString(*string);
    *string = replacement;
    return TRUE;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    return Allocate(text, TextLength(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return Allocate(text, length);
}

INT SysReAllocString(BSTR* string, LPCOLESTR text) {
    // Null text has no length to measure; it becomes an empty string, not a null one.
    return Replace(string, text, text != nullptr ? TextLength(text) : 0);
}

INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length) {
    return Replace(string, text, length);
}

void SysFreeString(BSTR string) {
    if (string != nullptr) {
        std::free(PrefixOf(string));
    }
}

UINT SysStringLen(BSTR string) {
    return SysStringByteLen(string) / sizeof(OLECHAR);
}

UINT SysStringByteLen(BSTR string) {
    if (string == nullptr) {
        return 0;
    }
    uint32_t bytes;
    std::memcpy(&bytes, PrefixOf(string), kPrefixBytes);
    return bytes;
}
