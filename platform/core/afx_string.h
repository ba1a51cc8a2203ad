#pragma once
// The studio's string class: an 8-bit text in the Windows-1252 code page, holding any bytes
// (embedded NULs included) and always NUL-terminated for C callers. Positions and counts are in
// bytes. Case operations and CompareNoCase use the code page's letters (platform/win32/
// codepage.h); Compare and the relational operators compare unsigned bytes.
//
// Not locked: a string is used by one thread at a time.

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/win32/win_types.h"

class QString;

// Text character names of the ANSI build; the studio's code uses them throughout.
using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
#ifndef _T
#define _T(x) x
#endif
#ifndef _TEXT
#define _TEXT(x) x
#endif

class CString {
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    // A null pointer gives "". A value below 0x10000 is a string-table id (MAKEINTRESOURCE),
    // whose text is loaded as LoadString would.
    CString(const char* text);           // NOLINT: converts from C strings everywhere
    CString(const unsigned char* text);  // NOLINT
    CString(const char* text, int length);
    explicit CString(char c, int repeat = 1);
    explicit CString(std::string_view bytes);
    ~CString() = default;

    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char c);

    // The Qt boundary (lossless for every byte; see codepage.h).
    QString ToQString() const;
    // Characters without a Windows-1252 byte become '?'; *lossless tells whether any did.
    static CString FromQString(const QString& text, bool* lossless = nullptr);

    int GetLength() const { return static_cast<int>(data_.size()); }
    BOOL IsEmpty() const { return data_.empty(); }
    void Empty() { data_.clear(); }
    const char* GetString() const { return data_.c_str(); }
    operator const char*() const { return data_.c_str(); }  // NOLINT: LPCTSTR conversion
    const std::string& Str() const { return data_; }

    // Requires: 0 <= index < GetLength().
    char GetAt(int index) const { return data_[static_cast<size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char c) { data_[static_cast<size_t>(index)] = c; }

    // A writable buffer of at least minLength bytes after the current text, then the NUL.
    // Until ReleaseBuffer the length is the buffer's; ReleaseBuffer(-1) ends the text at the
    // first NUL, ReleaseBuffer(n) keeps n bytes (clipped to the buffer).
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra() { data_.shrink_to_fit(); }
    char* LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}

    // Byte order: negative, zero or positive.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const { return Compare(text); }
    int CollateNoCase(const char* text) const { return CompareNoCase(text); }

    // Out-of-range positions and counts are clipped, as the studio's code expects.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    // The leading run of bytes in (or not in) the set.
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Each returns the number of replacements or removed bytes. An empty or null old text
    // replaces nothing.
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char c);
    // Insert clips index to [0, length]; both return the new length.
    int Insert(int index, char c);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // Whitespace is blank, tab, CR, LF, VT and FF.
    CString& Trim();
    CString& Trim(char c);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char c);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char c);
    CString& TrimRight(const char* set);

    // -1 when not found; a start beyond the text finds nothing.
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;
    // The next token after start delimited by any of the bytes in tokens; start becomes the
    // position after it, or -1 (with an empty result) when no token is left.
    CString Tokenize(const char* tokens, int& start) const;

    // printf formatting; the arguments are C values (pass strings as LPCTSTR).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The format is a string-table entry.
    void Format(UINT formatId, ...);
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The string-table entry of this id; false (and the string unchanged) when there is none.
    BOOL LoadString(UINT id);

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char c);
    void Append(const char* text, int length);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.data_ == b.data_; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.CompareBytes(b) < 0; }
    friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
    friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return b < a; }
    friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
    friend bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
    friend bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }
    friend bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

private:
    int CompareBytes(const CString& other) const;
    size_t Clip(int position) const;

    std::string data_;
};

// "%1" in the format (a string-table entry's text) replaced by the argument, as the framework's
// message texts are built.
void AfxFormatString1(CString& out, UINT formatId, const char* arg1);
void AfxFormatString2(CString& out, UINT formatId, const char* arg1, const char* arg2);
// The same for a given format text; %1..%9 are replaced, other '%' stay.
void AfxFormatStrings(CString& out, const char* format, const char* const* args, int count);
