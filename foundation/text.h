#pragma once
// The program's byte buffer and 8-bit texts.
//
// CData is the growable byte buffer under every text and array; CText is the NUL-terminated text
// built on it. A text's length counts its terminating NUL, so a length of 0 or 1 is the empty
// text and the character count is the length minus one. Text equality ignores the case of the
// ASCII letters only; every other byte, 0x80 and up included, compares exactly.
//
// None of these classes locks: an object is used by one thread at a time. No operation throws;
// a failed allocation shows as a false or 0 result and leaves the object as it was.

#include <array>
#include <cstddef>
#include <cstdint>

// Case tables: a-z to A-Z, and A-Z to a-z; every other byte maps to itself.
extern const std::array<uint32_t, 256> kUpperCaseTable;
extern const std::array<uint32_t, 256> kLowerCaseTable;

inline char AsciiToUpper(char c) {
    return static_cast<char>(kUpperCaseTable[static_cast<unsigned char>(c)]);
}
inline char AsciiToLower(char c) {
    return static_cast<char>(kLowerCaseTable[static_cast<unsigned char>(c)]);
}

// Three-way comparisons ignoring the case of the ASCII letters only, independent of the locale.
// Letters compare as lower case, so '_' sorts before the letters. Null pointers count as "".
int AsciiCompareNoCase(const char* a, const char* b);
int AsciiCompareNoCaseN(const char* a, const char* b, size_t n);

// Growable byte buffer {capacity, buffer, length} on the C heap. The buffer stays null until the
// first reservation. Growing rounds the request up to the next multiple of 16 bytes (4096 once
// the buffer is above 4 KB); a buffer shrinks only when 32 bytes or more would be given back.
class CData {
public:
    CData() = default;
    explicit CData(uint32_t capacity);
    CData(const CData& other);
    CData& operator=(const CData& other);
    virtual ~CData();

    // Null until something was reserved.
    virtual char* GetBuffer() const;
    // False when the room cannot be had; nothing changes then.
    virtual bool Reserve(uint32_t n);
    virtual void Free();
    // Length 0 (first byte 0); the buffer stays allocated.
    virtual void Clear();
    virtual bool EqualsBytes(const void* bytes, uint32_t n) const;
    virtual bool Equals(const CData& other) const;
    // Reserves max(n, hint) (unless the source lies in the own buffer) and copies up to n bytes;
    // a null source sets the length without copying.
    virtual bool AssignBytes(const void* bytes, uint32_t n, uint32_t hint = 0);
    virtual bool Assign(const CData& other);
    virtual uint32_t CopyOutRange(void* dest, uint32_t destSize, uint32_t offset,
                                  uint32_t count) const;
    virtual uint32_t CopyOut(void* dest, uint32_t destSize) const;
    // Assign through the destination's own AssignBytes / Assign.
    virtual bool CopyRangeTo(CData& dest, uint32_t offset, uint32_t count) const;
    virtual bool CopyTo(CData& dest) const;
    // Each replaces count bytes at pos; returns the new length, 0 when growing failed.
    virtual uint32_t ReplaceNumber(uint32_t pos, uint32_t count, long value);
    virtual uint32_t ReplaceChar(uint32_t pos, uint32_t count, char c);
    // A null source makes room without copying. pos and count are clipped to the data.
    virtual uint32_t ReplaceBytes(uint32_t pos, uint32_t count, const void* bytes, uint32_t n);
    virtual uint32_t Replace(uint32_t pos, uint32_t count, const CData& other);

    // buffer + offset inside the data, else a pointer to a shared empty (zero) byte.
    const char* PointerAt(uint32_t offset) const;
    // Writable byte inside the data; outside it a scratch byte that belongs to no buffer.
    char& ByteAt(uint32_t offset);

    uint32_t GetLength() const { return length_; }
    uint32_t GetCapacity() const { return capacity_; }

protected:
    bool PointsIntoBuffer(const void* p) const {
        // An address below the buffer wraps round to an offset beyond any capacity.
        return buffer_ != nullptr && p != nullptr &&
               reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(buffer_) < capacity_;
    }
    // Reserve with the buffer kept in `room` (roomSize bytes inside the object) while the
    // capacity fits there; the capacity is the same as on the heap.
    bool ReserveIn(uint32_t n, char* room, uint32_t roomSize);

    uint32_t capacity_ = 0;
    char* buffer_ = nullptr;
    uint32_t length_ = 0;
};

// The program's 8-bit text. Positions and counts are in characters; the NUL is never counted.
// A buffer of up to kSmallRoom bytes lives inside the object, so that copying a short text (a
// name, a key) costs no allocation; capacities and every result are those of a heap buffer.
class CText : public CData {
public:
    CText() = default;
    // Reserves room for n characters and the NUL.
    explicit CText(uint32_t n);
    CText(const CText& other);
    CText(const char* s);  // NOLINT: texts convert from C strings everywhere
    explicit CText(char c);
    CText& operator=(const CText& other) { return AssignText(other); }
    CText& operator=(const char* s) { return AssignString(s); }
    ~CText() override;

    bool Reserve(uint32_t n) override;
    void Free() override;
    bool EqualsBytes(const void* bytes, uint32_t n) const override;
    bool Equals(const CData& other) const override;
    bool AssignBytes(const void* bytes, uint32_t n, uint32_t hint = 0) override;
    bool Assign(const CData& other) override;
    uint32_t CopyOutRange(void* dest, uint32_t destSize, uint32_t offset,
                          uint32_t count) const override;
    uint32_t CopyOut(void* dest, uint32_t destSize) const override;
    bool CopyRangeTo(CData& dest, uint32_t offset, uint32_t count) const override;
    bool CopyTo(CData& dest) const override;

    // Pascal string: a count byte, then the characters (at most 255 counted).
    virtual uint32_t CopyOutPascalRange(void* dest, uint32_t destSize, uint32_t offset,
                                        uint32_t count) const;
    virtual uint32_t CopyOutPascal(void* dest, uint32_t destSize) const;
    virtual void ReplaceText(uint32_t pos, uint32_t count, const CText& other);
    virtual void ReplaceAll(const char* find, const char* replacement, bool exact);
    virtual void ReplaceAllExact(const char* find, const char* replacement);
    virtual void ReplaceNth(const char* find, const char* replacement, uint32_t n, bool exact);
    virtual bool EqualsBytesCase(const void* bytes, uint32_t n, bool exact) const;
    virtual bool EqualsCase(const CText& other, bool exact) const;
    // True when the shorter of the text and the given bytes is a prefix of the longer.
    virtual bool StartsWith(const void* bytes, uint32_t n, bool exact) const;

    void ReplaceAll(const CText& find, const CText& replacement, bool exact) {
        ReplaceAll(find.GetString(), replacement.GetString(), exact);
    }
    void ReplaceAllExact(const CText& find, const CText& replacement) {
        ReplaceAllExact(find.GetString(), replacement.GetString());
    }
    void ReplaceNth(const CText& find, const CText& replacement, uint32_t n, bool exact) {
        ReplaceNth(find.GetString(), replacement.GetString(), n, exact);
    }

    // Null for a text that never had a buffer.
    char* GetString() const { return GetBuffer(); }
    uint32_t GetCharCount() const { return length_ > 0 ? length_ - 1 : 0; }
    bool IsEmpty() const { return length_ <= 1; }

    // The first four bytes as a big-endian code ("srch" is 0x73726368); 0 without a buffer.
    uint32_t AsFourCC() const;
    uint32_t ToUInt() const;
    unsigned long ToULong() const;

    CText& AssignText(const CText& other);
    CText& AssignString(const char* s);
    CText& AssignChar(char c);
    CText& AssignNumber(long value);
    CText& AssignUnsigned(unsigned long value);

    CText& AppendText(const CText& other);
    CText& AppendString(const char* s);
    CText& AppendChar(char c);
    CText& AppendNumber(long value);
    CText& AppendUnsigned(unsigned long value);

    bool operator==(const CText& other) const { return Equals(other); }
    bool operator!=(const CText& other) const { return !Equals(other); }
    bool operator==(const char* s) const;
    bool operator!=(const char* s) const { return !(*this == s); }
    bool operator<(const CText& other) const { return CompareNoCase(other) < 0; }
    bool operator>=(const CText& other) const { return CompareNoCase(other) >= 0; }

    // Empty texts sort first; otherwise a comparison ignoring ASCII case.
    int CompareNoCase(const CText& other) const;

    // Forwards: the first match beginning at or after start. Backwards: the last match lying
    // wholly within the text whose last character is at or before start. -1 when none.
    int32_t Find(const char* needle, int32_t start, bool forward) const;
    // First occurrence of needle in haystack ignoring ASCII case; null when absent.
    static const char* FindNoCase(const char* haystack, const char* needle);

    // Keeps [start, start + count), count clipped; nothing when start or count exceeds the
    // character count; a count of 0 empties the text.
    void KeepMid(uint32_t start, uint32_t count);
    CText Left(uint32_t n) const;
    CText Right(uint32_t n) const;
    // Keeps the characters in the set (exclude false) or those not in it (exclude true).
    void FilterChars(const char* set, bool exclude);

    // Trailing blanks, tabs and line feeds (carriage returns stay).
    void TrimRight();
    // When blankFirst is set and the text begins with c, that character becomes a blank and
    // nothing else happens; otherwise the trailing run of c is removed.
    void TrimTrailing(char c, bool blankFirst);
    // Blanks only, at the end (true) or the start (false).
    void TrimSpaces(bool atEnd);
    // Blanks, tabs, CR and LF, at the end (true) or the start (false).
    void TrimWhitespace(bool atEnd);
    // Widens the text to width characters with fill after (atEnd) or before it. A text that
    // cannot grow that far (fixed or inline capacity) is left unchanged.
    void Pad(char fill, uint32_t width, bool atEnd);

    void MakeUpper();
    void MakeLower();
    // Two or more characters that begin and end with the same quote, ' or ".
    bool IsQuoted() const;
    void Unquote();
    // Turns the last blank or tab before each point where the line reaches column into a CR.
    void WrapLines(uint32_t column);

private:
    // Fills the object to 48 bytes: the members follow CData's in its tail padding.
    static constexpr uint32_t kSmallRoom = 20;

    bool AppendRaw(const char* bytes, uint32_t n);
    void SetCharCount(uint32_t k);

    char small_[kSmallRoom] = {};
};

// The text's characters; "" for the empty text, which may have no buffer.
inline const char* TextOrEmpty(const CText& text) {
    return text.IsEmpty() ? "" : text.GetString();
}

// A text whose buffer of n + 1 bytes is allocated once, at construction; it never grows.
// Reserve(m) fails once m reaches the capacity, so assignments hold at most n - 1 characters
// while in-place edits may fill all n.
class CTextFixed : public CText {
public:
    explicit CTextFixed(uint32_t n);
    CTextFixed(const CTextFixed& other);
    CTextFixed& operator=(const CTextFixed& other) {
        AssignText(other);
        return *this;
    }
    using CText::operator=;
    ~CTextFixed() override;

    bool Reserve(uint32_t m) override;
    // Empties the text but keeps the buffer, which only the destructor releases.
    void Free() override;
};

// A text held in an inline buffer of N + 1 bytes inside the object: it never touches the heap
// and holds at most N - 1 characters; a longer assignment fails and leaves it unchanged.
template <uint32_t N>
class CTextLocal : public CText {
public:
    CTextLocal() { Attach(); }
    CTextLocal(const char* s) {  // NOLINT: used like a C string
        Attach();
        AssignString(s);
    }
    explicit CTextLocal(char c) {
        Attach();
        AssignChar(c);
    }
    CTextLocal(const CText& other) {  // NOLINT: a copy of any text
        Attach();
        CText::AssignText(other);
    }
    CTextLocal(const CTextLocal& other) : CText() {
        Attach();
        CText::AssignText(other);
    }
    CTextLocal& operator=(const CTextLocal& other) { return AssignText(other); }
    CTextLocal& operator=(const CText& other) { return AssignText(other); }
    CTextLocal& operator=(const char* s) {
        AssignString(s);
        return *this;
    }
    ~CTextLocal() override {
        // The inline buffer belongs to the object; leave nothing for CData to free.
        buffer_ = nullptr;
        capacity_ = 0;
        length_ = 0;
    }

    static void* operator new(size_t) = delete;
    static void* operator new[](size_t) = delete;

    char* GetBuffer() const override { return const_cast<char*>(inline_); }
    bool Reserve(uint32_t n) override {
        if (n > N) {
            return false;
        }
        if (length_ > n) {
            length_ = n;
            inline_[n > 0 ? n - 1 : 0] = 0;
        }
        return true;
    }
    void Free() override { Clear(); }

    CTextLocal& AssignText(const CText& other) {
        CText::AssignText(other);
        return *this;
    }

private:
    void Attach() {
        buffer_ = inline_;
        capacity_ = N;
    }

    char inline_[N + 1] = {};
};

extern template class CTextLocal<255>;
extern template class CTextLocal<63>;
extern template class CTextLocal<31>;

// A text of "name=value" pairs separated by a separator character.
class CCookie : public CText {
public:
    CCookie() = default;
    explicit CCookie(const CText& text) : CText(text) {}
    using CText::operator=;

    // The value of the pair whose name equals name exactly; empty when there is none.
    // Names and values longer than 1,999 characters are cut there.
    CText Parse(const CText& name, char separator) const;
};

// Assign the engine's server string or text to out; out becomes empty (and the miss is logged)
// when there is no such entry. True when the entry was found.
bool LoadServerString(short resourceId, short index, CText& out);
bool LoadServerText(int32_t fourCC, short id, CText& out);
