#pragma once
// Small strings of the engine's variable store and data sources, and the streamable heap string
// that carries the texts of the thread library's exception records.
//
// Not thread-safe: each string is used by one thread at a time.

#include <cstdarg>
#include <cstdint>

#include "foundation/stream.h"

// A string with a 41-byte inline buffer (40 characters and the NUL); longer texts go to the heap.
// Compares exactly (unsigned bytes); `CIStrings` compares ignoring the case of ASCII letters.
class Strings {
public:
    static constexpr uint32_t kInlineCapacity = 41;

    Strings();
    Strings(const char* text);  // NOLINT: converts like the text it holds
    Strings(const Strings& other);
    Strings& operator=(const Strings& other);
    Strings& operator=(const char* text);
    virtual ~Strings();

    // Empties the string; a capacity above 41 takes an owned heap block, else the inline buffer.
    void Allocate(uint32_t capacity);
    // Releases an owned block and goes back to the empty inline buffer.
    void Free();

    // Null or "" leaves the string empty; assigning the string's own buffer does nothing.
    void AssignString(const char* text);
    // Copies the other's characters with the other's capacity.
    void AssignStrings(const Strings& other);

    // Below, at or above 0 as the string sorts before, equal to or after `text`. A null buffer
    // sorts first, a null argument last.
    virtual int32_t Compare(const char* text) const;
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator>=(const char* text) const { return Compare(text) >= 0; }
    bool operator==(const Strings& other) const { return Compare(other.m_buffer) == 0; }
    bool operator>=(const Strings& other) const { return Compare(other.m_buffer) >= 0; }

    const char* GetString() const { return m_buffer; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool OwnsBuffer() const { return m_owns != 0; }
    bool IsCaseSensitive() const { return m_caseSensitive != 0; }

protected:
    char* m_buffer;
    uint32_t m_capacity;
    uint32_t m_length;
    uint8_t m_owns;
    char m_inline[kInlineCapacity];
    uint8_t m_caseSensitive;
};

// `Strings` that compares ignoring the case of ASCII letters.
class CIStrings : public Strings {
public:
    CIStrings();
    CIStrings(const char* text);  // NOLINT: converts like the text it holds
    CIStrings(const Strings& other);
    CIStrings(const CIStrings& other);
    CIStrings& operator=(const Strings& other);
    CIStrings& operator=(const CIStrings& other);
    CIStrings& operator=(const char* text);

    void AssignString(const char* text);
    void AssignStrings(const Strings& other);
};

// Heap string that can adopt a caller's buffer (never freeing it), format printf-style and write
// itself to a stream as a 32-bit little-endian length and the characters without a NUL.
class TIString : public TStreamable {
public:
    // Longest text `Read` accepts from a stream; a longer length marks the data as corrupt.
    static constexpr uint32_t kMaxStreamLength = 64u * 1024 * 1024;
    // Largest buffer `FormatV` tries.
    static constexpr uint32_t kMaxFormatSize = 16384;

    TIString();
    // With `copy` 0 the caller's buffer is adopted and never freed by the string.
    TIString(const char* text, uint16_t minimumCapacity = 0, int32_t copy = 1);
    // Copies own their characters.
    TIString(const TIString& other);
    TIString& operator=(const TIString& other);
    ~TIString() override;

    // Releases, then copies (copy non-zero) or adopts (copy 0) the text with a capacity of at
    // least `minimumCapacity`; an empty copied text with a minimum capacity gets an empty buffer.
    void AssignCopy(const char* text, uint16_t minimumCapacity, int32_t copy);
    // Releases, then takes an owned empty buffer of `capacity` bytes (none for 0).
    void Allocate(uint32_t capacity);
    // Frees an owned buffer; buffer, length and capacity become 0.
    void Release();
    // Empties the text and keeps the buffer.
    void Clear();
    // Appends `length` characters of `text` (0: up to its NUL). An adopted buffer that is too
    // small is filled with '#' over its current length instead, so the overflow shows.
    void Append(const char* text, uint32_t length = 0);
    void Assign(const char* text);
    // Byte equality; two nulls are equal, a null and a non-null are not.
    bool Equals(const char* text) const;

    // Formats into buffers of 64, 128, ... 16,384 bytes; false (and empty) when the result does
    // not fit the largest.
    bool FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    bool Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool Write(TStream* stream) const override;
    // Releases, then reads the stream form; on a short or corrupt stream the string stays empty.
    bool Read(TStream* stream) override;
    const char* GetClassName() const override { return "TIString"; }

    // Null when the string has no buffer.
    const char* GetString() const { return m_buffer; }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool OwnsBuffer() const { return m_owns != 0; }

private:
    uint32_t m_capacity;
    uint32_t m_owns;
    uint32_t m_length;
    char* m_buffer;
};
