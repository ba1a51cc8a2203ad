/*
 * Implements a string with an inline buffer, its caseless variant and a streamable heap string.
 * Strings keeps m_buffer on m_inline or on an owned block, and copying a text goes through
 * Allocate, which empties the string first, so a source inside the own buffer has to be saved
 * before that call. TIString works alike through Release and Allocate, but its buffer may be null,
 * and m_owns also tells an adopted buffer from its own.
 */
#include "foundation/strings.h"

#include "foundation/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// std::less gives a total order even for pointers into unrelated objects, where the built-in
// operators promise none. The range is half-open: buffer + capacity itself lies outside.
bool PointsInto(const char* text, const char* buffer, uint32_t capacity) {
    return buffer != nullptr && text != nullptr && std::less_equal<const char*>()(buffer, text) &&
           std::less<const char*>()(text, buffer + capacity);
}

}  // namespace

// ---- Strings ----

Strings::Strings()
    : m_buffer(m_inline),
      m_capacity(kInlineCapacity),
      m_length(0),
      m_owns(0),
      m_inline{},
      m_caseSensitive(1) {}

// Delegating first points m_buffer at m_inline with m_owns 0, a state that Free, reached through
// AssignString, relies on.
Strings::Strings(const char* text) : Strings() {
    AssignString(text);
}

Strings::Strings(const Strings& other) : Strings() {
    AssignStrings(other);
}

Strings& Strings::operator=(const Strings& other) {
    AssignStrings(other);
    return *this;
}

Strings& Strings::operator=(const char* text) {
    AssignString(text);
    return *this;
}

Strings::~Strings() {
    Free();
}

// The old text is gone before new is called, so if new throws, the string is left valid and empty.
// Capacities include the NUL: a text of 40 characters asks for 41 and stays inline, one of 41 asks
// for 42 and goes to the heap.
void Strings::Allocate(uint32_t capacity) {
    Free();
    if (capacity > kInlineCapacity) {
        m_buffer = new char[capacity];
        m_buffer[0] = '\0';
        m_capacity = capacity;
        m_owns = 1;
    }
}

void Strings::Free() {
    if (m_owns != 0) {
        delete[] m_buffer;
    }
    m_buffer = m_inline;
    m_buffer[0] = '\0';
    m_capacity = kInlineCapacity;
    m_length = 0;
    m_owns = 0;
}

void Strings::AssignString(const char* text) {
    if (text == m_buffer) {
        return;
    }
    if (text == nullptr || *text == '\0') {
        Free();
        return;
    }
    // Allocate would delete or overwrite the very characters to copy, so a part of the own text
    // goes through a temporary. That copy lies outside m_buffer, so the second call does not come
    // back here.
    if (PointsInto(text, m_buffer, m_capacity)) {
        const std::string copy(text);
        AssignString(copy.c_str());
        return;
    }
    const size_t length = std::strlen(text);
    Allocate(static_cast<uint32_t>(length + 1));
    std::memcpy(m_buffer, text, length + 1);
    m_length = static_cast<uint32_t>(length);
}

// m_caseSensitive is not taken over: the target goes on comparing its own way.
void Strings::AssignStrings(const Strings& other) {
    if (&other == this) {
        return;
    }
    Allocate(other.m_capacity);
    std::memcpy(m_buffer, other.m_buffer, other.m_length);
    m_buffer[other.m_length] = '\0';
    m_length = other.m_length;
}

int32_t Strings::Compare(const char* text) const {
    if (m_buffer == text) {
        return 0;
    }
    if (m_buffer == nullptr) {
        return -1;
    }
    if (text == nullptr) {
        return 1;
    }
    // Only the left side's flag counts. CIStrings("A") == Strings("a") holds, while the same
    // comparison with the sides swapped does not.
    if (m_caseSensitive == 0) {
        return AsciiCompareNoCase(m_buffer, text);
    }
    return std::strcmp(m_buffer, text);
}

// ---- CIStrings ----

CIStrings::CIStrings() {
    // The base constructor has already run and set the flag to 1.
    m_caseSensitive = 0;
}

CIStrings::CIStrings(const char* text) : CIStrings() {
    AssignString(text);
}

CIStrings::CIStrings(const Strings& other) : CIStrings() {
    AssignStrings(other);
}

CIStrings::CIStrings(const CIStrings& other) : CIStrings() {
    AssignStrings(other);
}

CIStrings& CIStrings::operator=(const Strings& other) {
    AssignStrings(other);
    return *this;
}

CIStrings& CIStrings::operator=(const CIStrings& other) {
    AssignStrings(other);
    return *this;
}

CIStrings& CIStrings::operator=(const char* text) {
    AssignString(text);
    return *this;
}

// Hides the base method rather than overriding it. A call through a Strings reference runs the
// base version, which leaves the flag alone, so the object still ignores case.
void CIStrings::AssignString(const char* text) {
    Strings::AssignString(text);
    m_caseSensitive = 0;
}

void CIStrings::AssignStrings(const Strings& other) {
    Strings::AssignStrings(other);
    m_caseSensitive = 0;
}

// ---- TIString ----

TIString::TIString() : m_capacity(0), m_owns(1), m_length(0), m_buffer(nullptr) {}

TIString::TIString(const char* text, uint16_t minimumCapacity, int32_t copy)
    : m_capacity(0), m_owns(0), m_length(0), m_buffer(nullptr) {
    AssignCopy(text, minimumCapacity, copy);
}

TIString::TIString(const TIString& other) : TIString() {
    AssignCopy(other.m_buffer, 0, 1);
}

TIString& TIString::operator=(const TIString& other) {
    if (&other != this) {
        AssignCopy(other.m_buffer, 0, 1);
    }
    return *this;
}

TIString::~TIString() {
    Release();
}

void TIString::AssignCopy(const char* text, uint16_t minimumCapacity, int32_t copy) {
    // Release would free the characters about to be copied, so they are saved first.
    if (copy != 0 && PointsInto(text, m_buffer, m_capacity)) {
        const std::string saved(text);
        AssignCopy(saved.c_str(), minimumCapacity, copy);
        return;
    }
    Release();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Counts the NUL: "abc" gets 4 bytes with no minimum and 16 with a minimum of 16.
    const uint32_t capacity =
        std::max(static_cast<uint32_t>(length + 1), static_cast<uint32_t>(minimumCapacity));
    if (copy == 0) {
        if (text == nullptr) {
            return;
        }
        // An adopted buffer is the caller's: it must never be freed here.
        m_owns = 0;
        m_buffer = const_cast<char*>(text);
        // The caller's minimumCapacity is taken at its word: Append later writes into that many
        // bytes of the adopted buffer.
        m_capacity = capacity;
        m_length = static_cast<uint32_t>(length);
        return;
    }
    if (length == 0) {
        if (minimumCapacity > 0) {
            Allocate(minimumCapacity);
        }
        return;
    }
    Allocate(capacity);
    std::memcpy(m_buffer, text, length + 1);
    m_length = static_cast<uint32_t>(length);
}

void TIString::Allocate(uint32_t capacity) {
    Release();
    // Set only after Release, which must still see the old flag; otherwise an adopted buffer would
    // be deleted.
    m_owns = 1;
    if (capacity == 0) {
        return;
    }
    m_buffer = new char[capacity];
    m_buffer[0] = '\0';
    m_capacity = capacity;
}

void TIString::Release() {
    if (m_owns != 0) {
        delete[] m_buffer;
    }
    // With a null buffer a second Release does nothing, so AssignCopy may call it before Allocate
    // calls it again.
    m_buffer = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void TIString::Clear() {
    if (m_buffer != nullptr) {
        m_buffer[0] = '\0';
    }
    m_length = 0;
}

void TIString::Append(const char* text, uint32_t length) {
    if (text == nullptr) {
        return;
    }
    const size_t n = length != 0 ? strnlen(text, length) : std::strlen(text);
    if (n == 0) {
        return;
    }
    if (m_buffer == nullptr && m_owns != 0) {
        Allocate(static_cast<uint32_t>(n + 1));
        std::memcpy(m_buffer, text, n);
        m_buffer[n] = '\0';
        m_length = static_cast<uint32_t>(n);
        return;
    }
    const size_t needed = m_length + n + 1;
    // The test is strict. With 3 characters in a capacity of 8, appending 3 needs 7 bytes and is
    // done in place; appending 4 needs 8 and takes a path below.
    if (m_buffer != nullptr && needed < m_capacity) {
        // memmove, because text may be a part of this very buffer.
        std::memmove(m_buffer + m_length, text, n);
        m_length += static_cast<uint32_t>(n);
        m_buffer[m_length] = '\0';
        return;
    }
    // The new block is complete before the old one is deleted, since text may point into the old
    // one.
    if (m_owns != 0) {
        char* grown = new char[needed];
        if (m_length != 0) {
            std::memcpy(grown, m_buffer, m_length);
        }
        std::memcpy(grown + m_length, text, n);
        grown[needed - 1] = '\0';
        delete[] m_buffer;
        m_buffer = grown;
        m_capacity = static_cast<uint32_t>(needed);
        m_length = static_cast<uint32_t>(needed - 1);
        return;
    }
    if (m_buffer != nullptr) {
        std::memset(m_buffer, '#', m_length);
    }
}

// Writes into the present buffer when the text fits. Clear puts a NUL at its start, so text must
// come from elsewhere; null leaves the string empty.
void TIString::Assign(const char* text) {
    Clear();
    Append(text);
}

bool TIString::Equals(const char* text) const {
    if (m_buffer == nullptr || text == nullptr) {
        return m_buffer == text;
    }
    return std::strcmp(m_buffer, text) == 0;
}

bool TIString::FormatV(const char* format, va_list args) {
    Clear();
    if (format == nullptr) {
        return false;
    }
    for (uint32_t size = 64; size <= kMaxFormatSize; size *= 2) {
        // One byte more than size, for the NUL: a result of 64 characters fits the first attempt,
        // one of 65 takes the second.
        std::vector<char> attempt(size + 1);
        va_list copy;
        // vsnprintf uses up the list it is given, so each attempt needs a fresh copy of args.
        va_copy(copy, args);
        const int n = std::vsnprintf(attempt.data(), attempt.size(), format, copy);
        va_end(copy);
        if (n < 0) {
            return false;
        }
        if (static_cast<uint32_t>(n) <= size) {
            AssignCopy(attempt.data(), 0, 1);
            return true;
        }
    }
    return false;
}

bool TIString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool fitted = FormatV(format, args);
    va_end(args);
    return fitted;
}

bool TIString::Write(TStream* stream) const {
    if (stream == nullptr || stream->IsReady() == 0) {
        return false;
    }
    if (!stream->WriteUInt32(m_length)) {
        return false;
    }
    // An empty string writes its length alone, and WriteBytes never sees a null buffer.
    return m_length == 0 || stream->WriteBytes(m_buffer, m_length) == m_length;
}

bool TIString::Read(TStream* stream) {
    Release();
    if (stream == nullptr || stream->IsReady() == 0) {
        return false;
    }
    uint32_t length = 0;
    if (!stream->ReadUInt32(length) || length > kMaxStreamLength) {
        return false;
    }
    // Grow with what really arrives, so a corrupt length cannot claim a huge block up front.
    constexpr uint32_t kChunk = 64 * 1024;
    std::string text;
    while (text.size() < length) {
        const uint32_t want =
            std::min<uint32_t>(kChunk, length - static_cast<uint32_t>(text.size()));
        const size_t at = text.size();
        text.resize(at + want);
        const uint32_t got = stream->ReadBytes(text.data() + at, want);
        if (got != want) {
            return false;
        }
    }
    // Even a length of 0 gets a one-byte buffer, so after a successful read GetString gives "" and
    // not null.
    Allocate(length + 1);
    std::memcpy(m_buffer, text.data(), length);
    m_buffer[length] = '\0';
    m_length = length;
    return true;
}
