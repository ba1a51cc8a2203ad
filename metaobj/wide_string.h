#pragma once
// The meta-object library's text: UTF-16 on the heap with an 8-bit (Windows-1252) copy made on
// demand, plus the small wide-character helpers the library needs in place of the C wcs* calls.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace MetaObj {

// Length in characters of a NUL-terminated wide text; 0 for null.
size_t WideLength(const char16_t* text);

// Three-way comparisons answering -1, 0 or 1. Both arguments must be non-null. With n > 0 only the
// first n characters count. The no-case forms fold the ASCII letters only.
int32_t WideCompare(const char16_t* a, const char16_t* b, size_t n = 0);
int32_t WideCompareNoCase(const char16_t* a, const char16_t* b, size_t n = 0);

// First occurrence of needle in text (an empty needle is found at the start); null when absent or
// when either argument is null.
const char16_t* WideFind(const char16_t* text, const char16_t* needle);

// One Windows-1252 byte as UTF-16. Every byte has a mapping (the five unassigned bytes map to the
// C1 control of the same value), so narrow-to-wide never fails.
char16_t WideFromCp1252(unsigned char byte);

// The Windows-1252 byte of a UTF-16 character; false when the code page has none.
bool Cp1252FromWide(char16_t ch, unsigned char* byte);

}  // namespace MetaObj

// A heap-held NUL-terminated UTF-16 text. The empty text is always held as null. The 8-bit copy
// made by GetNarrow is cached until the next change. Not safe for concurrent use of one object
// (GetNarrow fills the cache even through a const reference).
class CWideString {
public:
    CWideString() = default;
    CWideString(std::nullptr_t) {}
    CWideString(const char16_t* text);
    CWideString(const char* narrow);  // through AssignNarrow
    CWideString(const CWideString& other);
    CWideString(CWideString&& other) noexcept;
    ~CWideString();

    CWideString& operator=(const CWideString& other);
    CWideString& operator=(CWideString&& other) noexcept;

    // Frees both buffers; a null or empty argument leaves the text null. On allocation failure the
    // text is left empty.
    void Assign(const char16_t* text);
    // As Assign after converting the Windows-1252 text; a null or empty argument leaves the text
    // null.
    void AssignNarrow(const char* narrow);
    // Appends the argument; nothing for null. On allocation failure the text is left empty.
    void Append(const char16_t* text);

    // -1, 0 or 1. A null own text is less than a non-empty argument and equal to a null or empty
    // one; a non-null own text is greater than a null argument. With n > 0 only n characters count.
    int32_t Compare(const char16_t* text, size_t n = 0) const;
    int32_t CompareNoCase(const char16_t* text, size_t n = 0) const;

    // Index in characters of the first occurrence, -1 when absent or when this text is null.
    int32_t Find(const char16_t* text) const;

    // count characters from start; count -1 (or any count reaching past the end) gives the rest.
    // Empty when this text is null or start is outside 0 .. length-1.
    CWideString Mid(int32_t start, int32_t count = -1) const;

    // The Windows-1252 copy; null when the text is empty or holds a character the code page cannot
    // represent. Valid until the next change of this text.
    const char* GetNarrow() const;

    // The wide text, null when empty.
    const char16_t* GetString() const { return m_text; }
    // The wide text, never null ("" when empty).
    const char16_t* GetStringOrEmpty() const { return m_text ? m_text : u""; }
    size_t GetLength() const { return MetaObj::WideLength(m_text); }
    bool IsEmpty() const { return m_text == nullptr; }

    // A new wide buffer converted from Windows-1252; null for null or on allocation failure.
    static std::unique_ptr<char16_t[]> NarrowToWide(const char* narrow);
    // A new Windows-1252 buffer; null for null, for an unconvertible character or on allocation
    // failure.
    static std::unique_ptr<char[]> WideToNarrow(const char16_t* text);

    bool operator==(const CWideString& other) const { return Compare(other.m_text) == 0; }

private:
    void FreeNarrow() const;
    void FreeAll();

    char16_t* m_text = nullptr;
    mutable char* m_narrow = nullptr;
};

namespace MetaObj {

// Leading white space, an optional sign and decimal digits, as wcstol in base 10 with a 32-bit
// long: saturates at the 32-bit limits; 0 when no digit follows. Null gives 0.
int32_t WideToInt32(const char16_t* text);

// The decimal text of a value, as "%d" would write it.
CWideString WideFromInt32(int32_t value);

// A text of ASCII (or Windows-1252) bytes widened; for formatting with snprintf and widening.
CWideString WideFromNarrow(const char* narrow, size_t length);

}  // namespace MetaObj
