/*
 * Holds UTF-16 text on the heap and converts it to and from Windows-1252 and decimal numbers. Free
 * helpers measure, compare, search and copy NUL-terminated buffers, and the string class builds on
 * them. Changes that take new text build the new buffer first and then swap it in through FreeAll,
 * which also drops the cached 8-bit copy. An empty result is stored as a null pointer, and the
 * emptiness tests and comparisons depend on that. Allocation failures give null or empty results
 * instead of exceptions.
 */
#include "metaobj/wide_string.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "base/windows1252.h"

namespace MetaObj {

namespace {

char16_t FoldAscii(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

template <class Fold>
int32_t CompareWith(const char16_t* a, const char16_t* b, size_t n, Fold fold) {
    // With n 0 there is no length limit, so the loop ends only at a difference or at a terminator
    // both texts share.
    for (size_t i = 0; n == 0 || i < n; ++i) {
        const char16_t ca = fold(a[i]);
        const char16_t cb = fold(b[i]);
        // Testing for a difference before the terminator makes a prefix sort first: "ab" against
        // "abc" compares 0 with "c" at index 2 and gives -1.
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
    return 0;
}

// Copies exactly length characters and adds the terminator itself, so the source may be a slice
// from the middle of a text, as Mid passes. The caller owns the array.
char16_t* DuplicateWide(const char16_t* text, size_t length) {
    char16_t* copy = new (std::nothrow) char16_t[length + 1];
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, length * sizeof(char16_t));
    copy[length] = 0;
    return copy;
}

}  // namespace

size_t WideLength(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

int32_t WideCompare(const char16_t* a, const char16_t* b, size_t n) {
    return CompareWith(a, b, n, [](char16_t c) { return c; });
}

int32_t WideCompareNoCase(const char16_t* a, const char16_t* b, size_t n) {
    return CompareWith(a, b, n, FoldAscii);
}

const char16_t* WideFind(const char16_t* text, const char16_t* needle) {
    if (text == nullptr || needle == nullptr) {
        return nullptr;
    }
    for (const char16_t* p = text;; ++p) {
        // Stops at the first difference, so the text's terminator is never passed.
        size_t i = 0;
        while (needle[i] != 0 && p[i] == needle[i]) {
            ++i;
        }
        // Tested before the end of the text, so that an empty needle matches even in an empty
        // text.
        if (needle[i] == 0) {
            return p;
        }
        if (*p == 0) {
            return nullptr;
        }
    }
}

char16_t WideFromCp1252(unsigned char byte) {
    return Windows1252ToUnicode(byte);
}

bool Cp1252FromWide(char16_t ch, unsigned char* byte) {
    const int32_t found = UnicodeToWindows1252(ch);
    if (found < 0) {
        return false;
    }
    *byte = static_cast<unsigned char>(found);
    return true;
}

}  // namespace MetaObj

using MetaObj::WideLength;

CWideString::CWideString(const char16_t* text) {
    Assign(text);
}

CWideString::CWideString(const char* narrow) {
    AssignNarrow(narrow);
}

CWideString::CWideString(const CWideString& other) {
    Assign(other.m_text);
}

// The source is left with null pointers, so its destructor frees nothing and it reads as an empty
// text.
CWideString::CWideString(CWideString&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr)),
      m_narrow(std::exchange(other.m_narrow, nullptr)) {}

CWideString::~CWideString() {
    FreeAll();
}

CWideString& CWideString::operator=(const CWideString& other) {
    if (this != &other) {
        Assign(other.m_text);
    }
    return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept {
    if (this != &other) {
        FreeAll();
        m_text = std::exchange(other.m_text, nullptr);
        m_narrow = std::exchange(other.m_narrow, nullptr);
    }
    return *this;
}

// Const because GetNarrow fills the same mutable cache; resetting the pointer makes the next
// GetNarrow convert again.
void CWideString::FreeNarrow() const {
    delete[] m_narrow;
    m_narrow = nullptr;
}

void CWideString::FreeAll() {
    FreeNarrow();
    delete[] m_text;
    m_text = nullptr;
}

void CWideString::Assign(const char16_t* text) {
    // The argument is this object's own buffer, or both are null: the text stays as it is and only
    // the cached copy goes.
    if (text == m_text) {
        FreeNarrow();
        return;
    }
    // Copy first: the argument may point into this text.
    char16_t* copy = nullptr;
    const size_t length = WideLength(text);
    // A zero length leaves copy null, which keeps the rule that an empty text has no buffer.
    if (length > 0) {
        copy = MetaObj::DuplicateWide(text, length);
    }
    FreeAll();
    m_text = copy;
}

void CWideString::AssignNarrow(const char* narrow) {
    std::unique_ptr<char16_t[]> wide = NarrowToWide(narrow);
    Assign(wide.get());
}

void CWideString::Append(const char16_t* text) {
    if (text == nullptr) {
        return;
    }
    const size_t oldLength = WideLength(m_text);
    const size_t addLength = WideLength(text);
    // The joined buffer is filled before FreeAll runs, so the argument may point into this text:
    // appending "ab" to itself gives "abab".
    char16_t* joined = new (std::nothrow) char16_t[oldLength + addLength + 1];
    if (joined != nullptr) {
        if (oldLength > 0) {
            std::memcpy(joined, m_text, oldLength * sizeof(char16_t));
        }
        std::memcpy(joined + oldLength, text, addLength * sizeof(char16_t));
        joined[oldLength + addLength] = 0;
        // Two empty parts would leave a buffer with only a terminator, which IsEmpty would report
        // as not empty; null is stored instead.
        if (oldLength + addLength == 0) {
            delete[] joined;
            joined = nullptr;
        }
    }
    FreeAll();
    m_text = joined;
}

int32_t CWideString::Compare(const char16_t* text, size_t n) const {
    // The null cases are settled here because the comparison helpers dereference both arguments.
    if (m_text == nullptr) {
        return (text == nullptr || text[0] == 0) ? 0 : -1;
    }
    if (text == nullptr) {
        return 1;
    }
    return MetaObj::WideCompare(m_text, text, n);
}

int32_t CWideString::CompareNoCase(const char16_t* text, size_t n) const {
    if (m_text == nullptr) {
        return (text == nullptr || text[0] == 0) ? 0 : -1;
    }
    if (text == nullptr) {
        return 1;
    }
    return MetaObj::WideCompareNoCase(m_text, text, n);
}

int32_t CWideString::Find(const char16_t* text) const {
    const char16_t* found = MetaObj::WideFind(m_text, text);
    return found == nullptr ? -1 : static_cast<int32_t>(found - m_text);
}

CWideString CWideString::Mid(int32_t start, int32_t count) const {
    CWideString result;
    const size_t length = GetLength();
    if (m_text == nullptr || start < 0 || static_cast<size_t>(start) >= length) {
        return result;
    }
    const size_t rest = length - static_cast<size_t>(start);
    // A negative or too large count is cut to what remains: with length 5, start 3 and count 10,
    // rest is 2 and two characters are taken.
    const size_t take =
        (count < 0 || static_cast<size_t>(count) > rest) ? rest : static_cast<size_t>(count);
    // For a count of 0 the result keeps its null text rather than a buffer holding only a
    // terminator.
    if (take > 0) {
        result.m_text = MetaObj::DuplicateWide(m_text + start, take);
    }
    return result;
}

const char* CWideString::GetNarrow() const {
    // A failed conversion leaves the cache null, so the next call tries again.
    if (m_narrow == nullptr && m_text != nullptr) {
        m_narrow = WideToNarrow(m_text).release();
    }
    return m_narrow;
}

std::unique_ptr<char16_t[]> CWideString::NarrowToWide(const char* narrow) {
    if (narrow == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(narrow);
    std::unique_ptr<char16_t[]> wide(new (std::nothrow) char16_t[length + 1]);
    if (!wide) {
        return nullptr;
    }
    for (size_t i = 0; i < length; ++i) {
        wide[i] = MetaObj::WideFromCp1252(static_cast<unsigned char>(narrow[i]));
    }
    wide[length] = 0;
    return wide;
}

std::unique_ptr<char[]> CWideString::WideToNarrow(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = WideLength(text);
    std::unique_ptr<char[]> narrow(new (std::nothrow) char[length + 1]);
    if (!narrow) {
        return nullptr;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = 0;
        // One character without a Windows-1252 byte discards the whole result; the partly filled
        // buffer is freed by its unique_ptr.
        if (!MetaObj::Cp1252FromWide(text[i], &byte)) {
            return nullptr;
        }
        narrow[i] = static_cast<char>(byte);
    }
    narrow[length] = 0;
    return narrow;
}

namespace MetaObj {

int32_t WideToInt32(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    const char16_t* p = text;
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    int64_t value = 0;
    // The negative limit is 2147483648, one more than the positive one, so INT32_MIN can be
    // reached; the magnitude therefore needs 64 bits.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // Clamping after each digit keeps the next multiplication by 10 far inside 64 bits.
        // "99999999999" is cut to 2147483647 at the tenth digit and again at the eleventh.
        if (value > limit) {
            value = limit;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

CWideString WideFromInt32(int32_t value) {
    // The longest value, "-2147483648", takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    return WideFromNarrow(buffer, static_cast<size_t>(n));
}

// Reads length bytes without needing a terminator. The result is copied again by the CWideString
// constructor, which stops at the first NUL, so a zero byte inside the input ends the text there.
CWideString WideFromNarrow(const char* narrow, size_t length) {
    std::unique_ptr<char16_t[]> wide(new (std::nothrow) char16_t[length + 1]);
    if (!wide) {
        return CWideString();
    }
    for (size_t i = 0; i < length; ++i) {
        wide[i] = WideFromCp1252(static_cast<unsigned char>(narrow[i]));
    }
    wide[length] = 0;
    return CWideString(wide.get());
}

}  // namespace MetaObj
