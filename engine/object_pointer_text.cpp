/*
 * Writes an object's address as fixed-width hexadecimal text and turns such text back into a
 * pointer only while the address is in a locked, process-wide set. Formatting registers nothing,
 * so the owner has to register the object itself before its text can be read back.
 */
#include "engine/object_pointer_text.h"

#include <mutex>
#include <unordered_set>

#include "base/hex_digits.h"

namespace {

std::mutex gLiveLock;

// Built on first use, so a registration during another file's static initialisation finds a
// constructed set; callers hold gLiveLock.
std::unordered_set<const void*>& LiveObjects() {
    static std::unordered_set<const void*> objects;
    return objects;
}

}  // namespace

void FormatObjectPointerText(const void* object, CText* out) {
    if (out == nullptr) {
        return;
    }
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
    char digits[kObjectPointerTextLength + 1];
    // Filled from the last digit backwards, low four bits first: 0x2A ends in "2A" behind fourteen
    // zeros.
    for (int32_t i = static_cast<int32_t>(kObjectPointerTextLength) - 1; i >= 0; --i) {
        digits[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
    digits[kObjectPointerTextLength] = 0;
    out->AssignString(digits);
}

void RegisterLiveObject(const void* object) {
    if (object == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(gLiveLock);
    LiveObjects().insert(object);
}

void UnregisterLiveObject(const void* object) {
    std::lock_guard<std::mutex> lock(gLiveLock);
    LiveObjects().erase(object);
}

bool IsLiveObject(const void* object) {
    std::lock_guard<std::mutex> lock(gLiveLock);
    return LiveObjects().count(object) != 0;
}

void* ParseObjectPointerText(const char* bytes, uint32_t length) {
    if (bytes == nullptr || length != kObjectPointerTextLength) {
        return nullptr;
    }
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const int32_t digit = HexValue(bytes[i]);
        if (digit < 0) {
            return nullptr;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    if (value == 0) {
        return nullptr;
    }
    void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    // The lock is released when the check returns, so the owner must keep the object alive while
    // the pointer is in use.
    return IsLiveObject(object) ? object : nullptr;
}

void* ParseObjectPointerText(const CText& text) {
    return ParseObjectPointerText(text.GetString(), text.GetCharCount());
}
