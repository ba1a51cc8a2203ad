/*
 * Holds the text in a single std::string and maps the signed int positions of the interface onto
 * it. Pointer arguments mostly pass through View, which turns null into empty text, and positions
 * through Clip, which keeps them in range. Operations that build new text do so in a separate
 * buffer and swap or assign it at the end, so arguments may point into the string being changed.
 * Formatting meets in FormatV, and string-table text comes in through LoadString.
 */
#include "platform/core/afx_string.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/resources.h"

namespace {

constexpr const char* kWhitespace = " \t\r\n\v\f";

// The NUL test is needed because strchr also matches the terminator of the set. A NUL byte
// therefore belongs to no set, and a null set is empty.
bool InSet(char c, const char* set) {
    return c != 0 && set != nullptr && std::strchr(set, c) != nullptr;
}

// A string_view must not be built from a null pointer, so null becomes the empty view here.
std::string_view View(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// A pointer value below 0x10000 is a resource id made with MAKEINTRESOURCE.
bool IsResourceId(const char* text) {
    return text != nullptr && reinterpret_cast<uintptr_t>(text) < 0x10000;
}

}  // namespace

CString::CString(const char* text) {
    // This test has to come before the pointer is read, since an id is not an address of text. An
    // id without an entry leaves the string empty.
    if (IsResourceId(text)) {
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
        return;
    }
    if (text) {
        data_ = text;
    }
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}

// Copies exactly length bytes, embedded NULs included, so the caller must supply that many. No id
// check is made in this form.
CString::CString(const char* text, int length) {
    if (text && length > 0) {
        data_.assign(text, static_cast<size_t>(length));
    }
}

CString::CString(char c, int repeat) {
    if (repeat > 0) {
        data_.assign(static_cast<size_t>(repeat), c);
    }
}

CString::CString(std::string_view bytes) : data_(bytes) {}

CString& CString::operator=(const char* text) {
    if (IsResourceId(text)) {
        // LoadString keeps the old text when the id has no entry; clearing first makes the result
        // empty in that case.
        data_.clear();
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(text)));
        return *this;
    }
    // The text may lie inside our own buffer; assign copies before releasing it.
    data_.assign(View(text));
    return *this;
}

CString& CString::operator=(char c) {
    data_.assign(1, c);
    return *this;
}

QString CString::ToQString() const {
    return QStringFromCp1252(std::string_view(data_));
}

CString CString::FromQString(const QString& text, bool* lossless) {
    return CString(std::string_view(Cp1252FromQString(text, lossless)));
}

// Only grows. The added bytes are NULs, so ReleaseBuffer(-1) still finds the old end if the caller
// writes nothing: "abc" with GetBuffer(10) has length 10 until it is released. The pointer holds
// only until the string is next changed.
char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        data_.resize(static_cast<size_t>(minLength));
    }
    return data_.data();
}

// Sets the length exactly, cutting or padding with NULs; a negative length counts as 0.
char* CString::GetBufferSetLength(int length) {
    data_.resize(static_cast<size_t>(std::max(length, 0)));
    return data_.data();
}

// A negative length also cuts text that holds an embedded NUL, at that NUL. A length beyond the
// buffer changes nothing, as this call never extends the text.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        data_.resize(std::strlen(data_.c_str()));
        return;
    }
    if (static_cast<size_t>(newLength) < data_.size()) {
        data_.resize(static_cast<size_t>(newLength));
    }
}

// Compares full lengths, bytes after an embedded NUL included, which the pointer form cannot do
// for its argument.
int CString::CompareBytes(const CString& other) const {
    const int r = data_.compare(other.data_);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Null compares as "". The argument ends at its first NUL, so a string with an embedded NUL
// compares greater than its own GetString().
int CString::Compare(const char* text) const {
    // std::string compares chars through char_traits<char>, which orders as unsigned bytes.
    const int r = std::string_view(data_).compare(View(text));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* text) const {
    return Cp1252CompareNoCase(data_, View(text));
}

// Limits a position to [0, length]: for "hello", -2 gives 0 and 9 gives 5. The substr and insert
// calls rely on this, as std::string throws when a position lies beyond the end.
size_t CString::Clip(int position) const {
    if (position < 0) {
        return 0;
    }
    return std::min(static_cast<size_t>(position), data_.size());
}

CString CString::Mid(int first) const {
    return CString(std::string_view(data_).substr(Clip(first)));
}

CString CString::Mid(int first, int count) const {
    const size_t start = Clip(first);
    // A negative count must become 0 before the cast, which would otherwise turn it into a huge
    // number. Too large a count is cut by substr: "hello" with first 3 and count 10 gives "lo".
    const size_t n = count < 0 ? 0 : static_cast<size_t>(count);
    return CString(std::string_view(data_).substr(start, n));
}

CString CString::Left(int count) const {
    return CString(std::string_view(data_).substr(0, Clip(count)));
}

CString CString::Right(int count) const {
    // The clipped count is at most the length, so the subtraction below cannot wrap. For "hello"
    // and 2 the copy starts at 5 - 2 = 3.
    const size_t n = Clip(count);
    return CString(std::string_view(data_).substr(data_.size() - n));
}

CString CString::SpanIncluding(const char* set) const {
    size_t n = 0;
    while (n < data_.size() && InSet(data_[n], set)) {
        ++n;
    }
    return Left(static_cast<int>(n));
}

// NUL bytes do not end this run, since they are in no set; a null or empty set returns the whole
// text.
CString CString::SpanExcluding(const char* set) const {
    size_t n = 0;
    while (n < data_.size() && !InSet(data_[n], set)) {
        ++n;
    }
    return Left(static_cast<int>(n));
}

CString& CString::MakeUpper() {
    for (char& c : data_) {
        c = Cp1252ToUpper(c);
    }
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : data_) {
        c = Cp1252ToLower(c);
    }
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(data_.begin(), data_.end());
    return *this;
}

int CString::Replace(char oldChar, char newChar) {
    int count = 0;
    for (char& c : data_) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText) {
    const std::string_view from = View(oldText);
    // An empty search text would match at every position without moving on, so the loop would
    // never end.
    if (from.empty()) {
        return 0;
    }
    const std::string_view to = View(newText);
    // The result grows here while data_ stays untouched until the swap, so both views remain valid
    // even if they point into it. Inserted text is not searched again: replacing "a" by "aa" in
    // "aba" gives "aabaa" and a count of 2.
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = data_.find(from, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(data_, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++count;
    }
    if (count > 0) {
        out.append(data_, pos, std::string::npos);
        data_.swap(out);
    }
    return count;
}

int CString::Remove(char c) {
    const size_t before = data_.size();
    // std::remove moves the kept bytes forward in order and returns their new end; erase then cuts
    // off the leftover tail.
    data_.erase(std::remove(data_.begin(), data_.end(), c), data_.end());
    return static_cast<int>(before - data_.size());
}

int CString::Insert(int index, char c) {
    data_.insert(Clip(index), 1, c);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    const std::string copy(View(text));  // the text may lie inside our own buffer
    data_.insert(Clip(index), copy);
    return GetLength();
}

// Unlike Insert, an index out of range is not clipped but leaves the text as it is. A count past
// the end is cut: "hello" with index 3 and count 10 becomes "hel" and returns 3.
int CString::Delete(int index, int count) {
    if (index >= 0 && count > 0 && static_cast<size_t>(index) < data_.size()) {
        data_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

// Counts the leading bytes first and erases them in one step, so the rest moves only once.
CString& CString::TrimLeft(const char* set) {
    size_t n = 0;
    while (n < data_.size() && InSet(data_[n], set)) {
        ++n;
    }
    data_.erase(0, n);
    return *this;
}

CString& CString::TrimRight(const char* set) {
    size_t n = data_.size();
    while (n > 0 && InSet(data_[n - 1], set)) {
        --n;
    }
    data_.resize(n);
    return *this;
}

CString& CString::TrimLeft(char c) {
    // The closing 0 makes this a C string for InSet. If c itself is 0 the set is empty and nothing
    // is trimmed.
    const char set[2] = {c, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(char c) {
    const char set[2] = {c, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft() {
    return TrimLeft(kWhitespace);
}

CString& CString::TrimRight() {
    return TrimRight(kWhitespace);
}

// With the right end gone first, the erase in TrimLeft has fewer bytes to move.
CString& CString::Trim() {
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char c) {
    return TrimRight(c).TrimLeft(c);
}

CString& CString::Trim(const char* set) {
    return TrimRight(set).TrimLeft(set);
}

// A start equal to the length already gives -1, as no byte is left to match.
int CString::Find(char c, int start) const {
    if (start < 0 || static_cast<size_t>(start) >= data_.size()) {
        return -1;
    }
    const size_t hit = data_.find(c, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

// Here a start equal to the length is allowed, so an empty or null text is found there: in "abc"
// from 3 the result is 3.
int CString::Find(const char* text, int start) const {
    if (start < 0 || static_cast<size_t>(start) > data_.size()) {
        return -1;
    }
    const size_t hit = data_.find(View(text), static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char c) const {
    const size_t hit = data_.rfind(c);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(const char* set) const {
    for (size_t i = 0; i < data_.size(); ++i) {
        if (InSet(data_[i], set)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Runs of delimiters are skipped, so no empty token comes out in between. With "a,,b" and ",",
// start 0 gives "a" and start 2, then "b" and start 4, and the third call gives "" and -1. Callers
// should test start after each call: the last token still comes with a start of 0 or more.
CString CString::Tokenize(const char* tokens, int& start) const {
    if (start < 0) {
        return CString();
    }
    size_t pos = static_cast<size_t>(start);
    while (pos < data_.size() && InSet(data_[pos], tokens)) {
        ++pos;
    }
    if (pos >= data_.size()) {
        start = -1;
        return CString();
    }
    size_t end = pos;
    while (end < data_.size() && !InSet(data_[end], tokens)) {
        ++end;
    }
    start = static_cast<int>(end < data_.size() ? end + 1 : end);
    return CString(std::string_view(data_).substr(pos, end - pos));
}

void CString::FormatV(const char* format, va_list args) {
    if (!format) {
        data_.clear();
        return;
    }
    // The first vsnprintf only measures, and it uses up its argument list; the copy keeps args
    // fresh for the second pass.
    va_list probe;
    va_copy(probe, args);
    const int needed = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (needed < 0) {
        data_.clear();
        return;
    }
    // Written to a separate string because an argument may be this string's own text, which must
    // stay intact until formatting is done.
    std::string out(static_cast<size_t>(needed), '\0');
    // The extra byte is for the terminator, which lands on the NUL that std::string already keeps
    // there. For "%d" with 42, needed is 2 and the size passed is 3.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    data_.swap(out);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...) {
    // The format is loaded into its own string, so arguments that point to this string's text stay
    // valid.
    CString format;
    if (!format.LoadString(formatId)) {
        data_.clear();
        return;
    }
    va_list args;
    va_start(args, formatId);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    FormatV(format.GetString(), args);
#pragma GCC diagnostic pop
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    // Formatting into a separate string first lets the arguments refer to the text being extended.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    data_ += tail.data_;
}

CString& CString::operator+=(const CString& other) {
    data_ += other.data_;
    return *this;
}

CString& CString::operator+=(const char* text) {
    const std::string copy(View(text));  // the text may lie inside our own buffer
    data_ += copy;
    return *this;
}

CString& CString::operator+=(char c) {
    data_ += c;
    return *this;
}

// Takes exactly length bytes, NULs included; null text or a length of 0 or less appends nothing.
// The copy allows text from this string's own buffer.
void CString::Append(const char* text, int length) {
    if (text && length > 0) {
        const std::string copy(text, static_cast<size_t>(length));
        data_ += copy;
    }
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b) {
    // Direct initialisation reaches the explicit char constructor, whose default repeat of 1 gives
    // a one-byte string.
    CString r(a);
    r += b;
    return r;
}

// Makes one pass over the format, so a "%1" inside an argument is not expanded. "%1 of %2" with
// "3" and "7" gives "3 of 7". Only one digit is read, so "%10" is the first argument followed by
// "0".
void AfxFormatStrings(CString& out, const char* format, const char* const* args, int count) {
    std::string result;
    const std::string_view f = View(format);
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size() && f[i + 1] >= '1' && f[i + 1] <= '9') {
            const int index = f[i + 1] - '1';
            // A placeholder without an argument, or with a null one, vanishes from the output.
            if (index < count && args[index]) {
                result += args[index];
            }
            // Steps over the digit; the loop's own increment passes the '%'.
            ++i;
            continue;
        }
        result += f[i];
    }
    out = CString(std::string_view(result));
}

void AfxFormatString1(CString& out, UINT formatId, const char* arg1) {
    CString format;
    // Without an entry for the id the format stays empty, and so out becomes empty as well.
    format.LoadString(formatId);
    const char* args[] = {arg1};
    AfxFormatStrings(out, format, args, 1);
}

void AfxFormatString2(CString& out, UINT formatId, const char* arg1, const char* arg2) {
    CString format;
    format.LoadString(formatId);
    // The array order sets the numbering: index 0 serves %1 and index 1 serves %2.
    const char* args[] = {arg1, arg2};
    AfxFormatStrings(out, format, args, 2);
}

BOOL CString::LoadString(UINT id) {
    const char* text = corvane::res::FindString(id, AfxGetResourceHandle());
    if (!text) {
        return FALSE;
    }
    // Copies the text up to its first NUL, so later changes to this string do not touch the
    // table's entry.
    data_.assign(text);
    return TRUE;
}
