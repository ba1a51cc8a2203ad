/*
 * Turns GUIDs into their braced text and back, hands out task memory, and converts narrow text to
 * UTF-16 and back. One pattern string drives both GUID directions: formatting fills its digit
 * places, parsing checks a text against it unit by unit. Both go through an array of 32 digit
 * values, so the field layout is handled apart from the punctuation. GUID text allocated for a
 * caller comes from CoTaskMemAlloc and is given back with CoTaskMemFree.
 */
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/hex_digits.h"
#include "base/windows1252.h"
#include "platform/com/com.h"

namespace {

// The braced form; 'X' marks a hexadecimal digit.
constexpr std::u16string_view kGuidPattern = u"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
constexpr int kGuidTextSize = 39;  // the pattern and its NUL

// A UTF-16 unit is a digit only below 0x80: cut to a byte, U+0141 would read as 'A'.
int Utf16HexValue(char16_t c) {
    return c < 0x80 ? HexValue(static_cast<unsigned char>(c)) : -1;
}

// The 32 digits in text order: Data1, Data2 and Data3 as numbers, then Data4 byte by byte.
void GuidDigits(REFGUID guid, uint8_t* digits) {
    // Data1 lands in bits 32 to 63, so the shift of 60 yields its first digit: 0x12345678 gives
    // the digits 1 to 8 in places 0 to 7. Data2 then takes places 8 to 11 and Data3 places 12 to
    // 15.
    const uint64_t head = (uint64_t{guid.Data1} << 32) | (uint64_t{guid.Data2} << 16) | guid.Data3;
    for (int i = 0; i < 16; ++i) {
        digits[i] = static_cast<uint8_t>((head >> (60 - 4 * i)) & 0xF);
    }
    for (int i = 0; i < 8; ++i) {
        digits[16 + 2 * i] = guid.Data4[i] >> 4;
        digits[17 + 2 * i] = guid.Data4[i] & 0xF;
    }
}

// Writes the GUID only after the whole text has matched, so a failed parse leaves it as it was and
// the callers decide what it becomes.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
    if (text == nullptr) {
        return false;
    }
    uint8_t digits[32];
    int count = 0;
    for (size_t i = 0; i < kGuidPattern.size(); ++i) {
        if (kGuidPattern[i] != u'X') {
            if (text[i] != kGuidPattern[i]) {
                return false;
            }
            continue;
        }
        // A NUL ends the text here, before any read past it.
        const int value = Utf16HexValue(text[i]);
        if (value < 0) {
            return false;
        }
        digits[count++] = static_cast<uint8_t>(value);
    }
    // The text must end right after its 38 units; a closing brace followed by more text is
    // refused.
    if (text[kGuidPattern.size()] != 0) {
        return false;
    }
    uint64_t head = 0;
    for (int i = 0; i < 16; ++i) {
        head = (head << 4) | digits[i];
    }
    guid->Data1 = static_cast<uint32_t>(head >> 32);
    guid->Data2 = static_cast<uint16_t>(head >> 16);
    guid->Data3 = static_cast<uint16_t>(head);
    for (int i = 0; i < 8; ++i) {
        guid->Data4[i] = static_cast<uint8_t>((digits[16 + 2 * i] << 4) | digits[17 + 2 * i]);
    }
    return true;
}

HRESULT AllocGuidText(REFGUID guid, LPOLESTR* text) {
    if (text == nullptr) {
        return E_INVALIDARG;
    }
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(kGuidTextSize * sizeof(OLECHAR)));
    if (*text == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The buffer has exactly the size the call demands, so it cannot return 0 here.
    StringFromGUID2(guid, *text, kGuidTextSize);
    return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
    if (buffer == nullptr || size < kGuidTextSize) {
        return 0;
    }
    uint8_t digits[32];
    GuidDigits(guid, digits);
    int next = 0;
    for (size_t i = 0; i < kGuidPattern.size(); ++i) {
        buffer[i] =
            kGuidPattern[i] == u'X' ? char16_t(kHexDigits[digits[next++]]) : kGuidPattern[i];
    }
    buffer[kGuidPattern.size()] = 0;
    return kGuidTextSize;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    return AllocGuidText(clsid, text);
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
    return AllocGuidText(iid, text);
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (clsid == nullptr) {
        return E_INVALIDARG;
    }
    // A null text names no class, as callers that pass an unset field expect.
    if (text == nullptr) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    // The braced form goes first; other text is then looked up as a ProgID, and only when both
    // fail is the result GUID_NULL with an error.
    if (ParseGuid(text, clsid)) {
        return S_OK;
    }
    if (SUCCEEDED(CLSIDFromProgID(text, clsid))) {
        return S_OK;
    }
    *clsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    if (iid == nullptr) {
        return E_INVALIDARG;
    }
    // Unlike in CLSIDFromString, a null text is an error here, because ParseGuid refuses it.
    if (!ParseGuid(text, iid)) {
        *iid = GUID_NULL;
        return E_INVALIDARG;
    }
    return S_OK;
}

void* CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size);
}

void* CoTaskMemRealloc(void* block, SIZE_T size) {
    return std::realloc(block, size);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}

namespace corvane::com {

std::u16string WideFromNarrow(const char* text) {
    std::u16string wide;
    if (text == nullptr) {
        return wide;
    }
    wide.reserve(std::strlen(text));
    for (const char* c = text; *c != 0; ++c) {
        // The cast keeps bytes from 0x80 up positive where char is signed.
        wide.push_back(Windows1252ToUnicode(static_cast<uint8_t>(*c)));
    }
    return wide;
}

std::string NarrowFromWide(const char16_t* text) {
    std::string narrow;
    if (text == nullptr) {
        return narrow;
    }
    // Reading c[1] stays inside the text: the current unit is not the NUL, so the next one is at
    // worst the NUL itself.
    for (const char16_t* c = text; *c != 0; ++c) {
        // A surrogate pair is one character, so it gives one '?'.
        if (*c >= 0xD800 && *c <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            narrow.push_back('?');
            ++c;
            continue;
        }
        const int32_t byte = UnicodeToWindows1252(*c);
        narrow.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return narrow;
}

}  // namespace corvane::com
