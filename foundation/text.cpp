/*
 * Implements a growable byte buffer, CData, and the text classes built on it, with ASCII case
 * handling, cookie parsing and the loading of server strings. Sizes go through Reserve and
 * ReserveIn, and changes inside the data mostly through ReplaceBytes, which moves the tail and
 * reports 0 on failure. In a CText length_ also counts the NUL, so a length of 0 or 1 means empty,
 * and code that edits the buffer directly ends in SetCharCount to restore that form. CText starts
 * in a small buffer inside the object, which must never reach free or realloc; CTextFixed
 * allocates once and refuses to grow.
 */
#include "foundation/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/server_strings.h"

namespace {

// Fills the table with the identity first and then overwrites 26 entries. With from 'a' and to
// 'A', entries 97 to 122 become 65 to 90, and the rest, bytes above 127 included, map to
// themselves.
constexpr std::array<uint32_t, 256> MakeCaseTable(uint32_t from, uint32_t to) {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        table[i] = i;
    }
    for (uint32_t i = 0; i < 26; ++i) {
        table[from + i] = to + i;
    }
    return table;
}

// A buffer shrinks only when at least this many bytes would be given back.
constexpr uint32_t kShrinkSlack = 32;
// Growth steps: small buffers grow in 16-byte steps, buffers above 4 KB in 4 KB steps.
constexpr uint32_t kSmallStep = 16;
constexpr uint32_t kLargeStep = 4096;

// Cookie names and values are read into buffers of this many characters and the NUL.
constexpr size_t kCookieFieldMax = 1999;

// Handed out by PointerAt for offsets outside the data; never written.
const char kEmptyByte = 0;
// Handed out by ByteAt for offsets outside the data; reset each time so a write through one
// reference never shows through the next.
thread_local char tScratchByte = 0;

// char may be signed, and a byte such as 0xE9 would then be a negative table index.
inline unsigned char U8(char c) {
    return static_cast<unsigned char>(c);
}

// Does not stop at a NUL, so both sides must have n readable bytes.
bool EqualIgnoringCase(const char* a, const char* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (kUpperCaseTable[U8(a[i])] != kUpperCaseTable[U8(b[i])]) {
            return false;
        }
    }
    return true;
}

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// strchr also finds the set's own terminating NUL, so a zero character has to be ruled out
// separately.
bool IsInSet(char c, const char* set) {
    return std::strchr(set, c) != nullptr && c != 0;
}

// Length of a C string as a 32-bit count; texts never exceed that.
uint32_t Length32(const char* s) {
    return static_cast<uint32_t>(std::strlen(s));
}

// One "name=value<separator>" read the way a scanf pattern "%1999[^=]=%1999[^<sep>]%c" reads it:
// a field that matches no character stops the read and stays empty.
struct CookiePair {
    char name[kCookieFieldMax + 1] = {};
    char value[kCookieFieldMax + 1] = {};
    bool nameRead = false;
    // True only when a value of at least one character is followed by another character: the
    // separator, or the 2000th character of an overlong value.
    bool separatorRead = false;
};

// With ';' as separator, "id=7; x" gives the name "id", the value "7" and separatorRead true.
// "id=7" at the end of the text gives the same with separatorRead false, and "id=;" leaves the
// value empty and separatorRead false. Fields that were not reached keep what the caller put
// there, so the pair must come in fresh.
void ReadCookiePair(const char* p, char separator, CookiePair& pair) {
    size_t n = 0;
    while (n < kCookieFieldMax && p[n] != 0 && p[n] != '=') {
        ++n;
    }
    if (n == 0) {
        return;
    }
    std::memcpy(pair.name, p, n);
    pair.name[n] = 0;
    pair.nameRead = true;
    p += n;
    // Reached without '=' when the text ended or the name was cut at 1999 characters.
    if (*p != '=') {
        return;
    }
    ++p;
    size_t v = 0;
    while (v < kCookieFieldMax && p[v] != 0 && p[v] != separator) {
        ++v;
    }
    if (v == 0) {
        return;
    }
    std::memcpy(pair.value, p, v);
    pair.value[v] = 0;
    pair.separatorRead = p[v] != 0;
}

}  // namespace

const std::array<uint32_t, 256> kUpperCaseTable = MakeCaseTable('a', 'A');
const std::array<uint32_t, 256> kLowerCaseTable = MakeCaseTable('A', 'a');

int AsciiCompareNoCase(const char* a, const char* b) {
    // The largest size_t as the limit leaves the NUL as the only end.
    return AsciiCompareNoCaseN(a, b, static_cast<size_t>(-1));
}

// A null counts as "", and n 0 compares equal.
int AsciiCompareNoCaseN(const char* a, const char* b, size_t n) {
    if (a == nullptr) {
        a = "";
    }
    if (b == nullptr) {
        b = "";
    }
    for (size_t i = 0; i < n; ++i) {
        // Folding to lower case settles the order as well as equality: '_' (95) sorts below 'a'
        // (97), and so below 'A' too.
        const int ca = static_cast<int>(kLowerCaseTable[U8(a[i])]);
        const int cb = static_cast<int>(kLowerCaseTable[U8(b[i])]);
        // Equal characters that are both 0 mean both strings ended, and the difference returned is
        // 0. Stopping here also keeps the loop from reading past either NUL.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CData

CData::CData(uint32_t capacity) {
    if (capacity > 0) {
        CData::Reserve(capacity);
    }
}

CData::CData(const CData& other) {
    CData::Assign(other);
}

CData& CData::operator=(const CData& other) {
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

CData::~CData() {
    // Free's emptying would be lost with the object: only the buffer matters here.
    std::free(buffer_);
}

char* CData::GetBuffer() const {
    return buffer_;
}

bool CData::Reserve(uint32_t n) {
    return ReserveIn(n, nullptr, 0);
}

// Brings the capacity to about n, growing or shrinking. room is a buffer inside the calling
// object, or null with size 0 when there is none. On failure the buffer, the capacity and the
// length are unchanged.
bool CData::ReserveIn(uint32_t n, char* room, uint32_t roomSize) {
    // With a capacity of 100, requests from 69 to 100 end here; 68 would give back 32 bytes and
    // goes on to shrink.
    if (n <= capacity_ && capacity_ - n < kShrinkSlack) {
        return true;
    }
    if (buffer_ != nullptr && n > capacity_) {
        // The step follows the present capacity, not the request, and a full step is added even to
        // an exact multiple. From a capacity of 20, a request for 25 becomes 32 and one for 32
        // becomes 48; from 5000, a request for 5001 becomes 8192. A first reservation skips this
        // and is exact.
        const uint64_t step = capacity_ <= kLargeStep ? kSmallStep : kLargeStep;
        const uint64_t rounded = (static_cast<uint64_t>(n) / step) * step + step;
        // The sum is 64-bit so that a request near the top is refused here instead of wrapping to
        // a small size.
        if (rounded > UINT32_MAX) {
            return false;
        }
        n = static_cast<uint32_t>(rounded);
    }
    if (buffer_ == nullptr) {
        if (n == 0) {
            capacity_ = 0;
            length_ = 0;
            return true;
        }
        char* fresh = n <= roomSize ? room : static_cast<char*>(std::malloc(n));
        if (fresh == nullptr) {
            return false;
        }
        fresh[0] = 0;
        buffer_ = fresh;
    } else if (n == 0) {
        // room is part of the object, not a heap block, and must not go to free.
        if (buffer_ != room) {
            std::free(buffer_);
        }
        buffer_ = nullptr;
    } else if (buffer_ == room) {
        // A size that still fits room needs no move; only capacity_ changes below.
        if (n > roomSize) {
            char* moved = static_cast<char*>(std::malloc(n));
            if (moved == nullptr) {
                return false;
            }
            std::memcpy(moved, room, std::min(capacity_, n));
            buffer_ = moved;
        }
    } else {
        // The result goes to a local first because realloc leaves the old block alive on failure,
        // and buffer_ must go on pointing to it. A buffer once on the heap stays there, even if it
        // shrinks to a size that room could hold.
        char* moved = static_cast<char*>(std::realloc(buffer_, n));
        if (moved == nullptr) {
            return false;
        }
        buffer_ = moved;
    }
    capacity_ = n;
    // Shrinking cuts the data. For a text this can cut off the NUL, which CText::Reserve then
    // writes again.
    if (length_ > n) {
        length_ = n;
    }
    return true;
}

void CData::Free() {
    Clear();
    std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

// Keeps the buffer for reuse. A buffer that exists has at least one byte, so the write is within
// bounds.
void CData::Clear() {
    length_ = 0;
    if (buffer_ != nullptr) {
        buffer_[0] = 0;
    }
}

bool CData::EqualsBytes(const void* bytes, uint32_t n) const {
    if (length_ != n) {
        return false;
    }
    return n == 0 || (bytes != nullptr && std::memcmp(buffer_, bytes, n) == 0);
}

bool CData::Equals(const CData& other) const {
    if (length_ != other.GetLength()) {
        return false;
    }
    return length_ == 0 || std::memcmp(buffer_, other.GetBuffer(), length_) == 0;
}

// n is what gets copied, hint a larger size to reserve. A null source copies nothing but still
// sets the length.
bool CData::AssignBytes(const void* bytes, uint32_t n, uint32_t hint) {
    uint32_t room = 0;
    // No Reserve on this path: it could move or shrink the buffer that the source lies in.
    if (PointsIntoBuffer(bytes)) {
        // Moving a part of the own buffer to its start: only the bytes up to the capacity exist.
        room = capacity_ - static_cast<uint32_t>(static_cast<const char*>(bytes) - buffer_);
    } else {
        if (!Reserve(std::max(n, hint))) {
            return false;
        }
        room = capacity_;
    }
    const uint32_t k = std::min(n, room);
    if (bytes != nullptr && bytes != buffer_ && k > 0) {
        std::memmove(buffer_, bytes, k);
    }
    length_ = k;
    return true;
}

bool CData::Assign(const CData& other) {
    if (&other == this) {
        return true;
    }
    if (!Reserve(other.GetLength())) {
        return false;
    }
    // CData's version is named because the length of a CText already counts its NUL;
    // CText::AssignBytes would add a second one.
    return CData::AssignBytes(other.GetBuffer(), other.GetLength(), 0);
}

uint32_t CData::CopyOutRange(void* dest, uint32_t destSize, uint32_t offset, uint32_t count) const {
    if (dest == nullptr || offset >= length_) {
        return 0;
    }
    const uint32_t k = std::min({count, length_ - offset, destSize});
    if (k > 0) {
        std::memcpy(dest, buffer_ + offset, k);
    }
    return k;
}

// Copies the raw length, so for a text the NUL comes along if it fits; CopyOutPascal builds on
// that.
uint32_t CData::CopyOut(void* dest, uint32_t destSize) const {
    if (dest == nullptr) {
        return 0;
    }
    const uint32_t k = std::min(length_, destSize);
    if (k > 0) {
        std::memcpy(dest, buffer_, k);
    }
    return k;
}

// A range that starts at or past the end leaves dest empty.
bool CData::CopyRangeTo(CData& dest, uint32_t offset, uint32_t count) const {
    const uint32_t k = offset < length_ ? std::min(count, length_ - offset) : 0;
    return dest.AssignBytes(k > 0 ? buffer_ + offset : nullptr, k, 0);
}

bool CData::CopyTo(CData& dest) const {
    return dest.Assign(*this);
}

uint32_t CData::ReplaceNumber(uint32_t pos, uint32_t count, long value) {
    // A 64-bit long takes at most 20 characters with its sign, so the result is never cut and n is
    // the true length.
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%ld", value);
    return ReplaceBytes(pos, count, digits, static_cast<uint32_t>(n));
}

uint32_t CData::ReplaceChar(uint32_t pos, uint32_t count, char c) {
    return ReplaceBytes(pos, count, &c, 1);
}

// Returns the new length, or 0 on failure. A text keeps its NUL and so stays at 1 or more, which
// lets the CText callers read 0 as failure.
uint32_t CData::ReplaceBytes(uint32_t pos, uint32_t count, const void* bytes, uint32_t n) {
    // There is nothing to replace and, in a text, perhaps no NUL yet; AssignBytes builds the
    // proper form from scratch, and pos and count do not matter.
    if (length_ == 0) {
        return AssignBytes(bytes, n, 0) ? length_ : 0;
    }
    pos = std::min(pos, length_);
    count = std::min(count, length_ - pos);

    // Bytes taken from the own buffer move with the tail or with a reallocation: copy them first.
    char* copy = nullptr;
    if (n > 0 && PointsIntoBuffer(bytes)) {
        const char* from = static_cast<const char*>(bytes);
        n = std::min(n, capacity_ - static_cast<uint32_t>(from - buffer_));
        copy = static_cast<char*>(std::malloc(n));
        if (copy == nullptr) {
            return 0;
        }
        std::memcpy(copy, from, n);
        bytes = copy;
    }

    if (n > count) {
        const uint64_t grow = n - count;
        const uint64_t needed = length_ + grow;
        if (needed > capacity_) {
            // Asks for the old capacity plus the growth, not just for the bytes needed, so the
            // spare room there was before remains. With 10 bytes in a capacity of 16, putting 10
            // bytes in place of 2 needs 18 and asks for 24.
            const uint64_t request = capacity_ + grow;
            if (request > UINT32_MAX || !Reserve(static_cast<uint32_t>(request)) ||
                capacity_ < needed) {
                std::free(copy);
                return 0;
            }
        }
    }
    // The tail moves before the new bytes are written, or they would overwrite it. In a text the
    // tail includes the NUL, so no new one is needed.
    if (n != count) {
        std::memmove(buffer_ + pos + n, buffer_ + pos + count, length_ - pos - count);
    }
    // A null source leaves the gap of n bytes with whatever was there.
    if (bytes != nullptr && n > 0) {
        std::memcpy(buffer_ + pos, bytes, n);
    }
    length_ = length_ - count + n;
    std::free(copy);
    return length_;
}

uint32_t CData::Replace(uint32_t pos, uint32_t count, const CData& other) {
    return ReplaceBytes(pos, count, other.GetBuffer(), other.GetLength());
}

// An offset equal to length_ is allowed if the buffer has such a byte; beyond that the caller gets
// a pointer to a NUL, never null.
const char* CData::PointerAt(uint32_t offset) const {
    if (buffer_ != nullptr && offset <= length_ && offset < capacity_) {
        return buffer_ + offset;
    }
    return &kEmptyByte;
}

char& CData::ByteAt(uint32_t offset) {
    if (buffer_ != nullptr && offset <= length_ && offset < capacity_) {
        return buffer_[offset];
    }
    tScratchByte = 0;
    return tScratchByte;
}

// ---------------------------------------------------------------------------------------------
// CText

CText::CText(uint32_t n) {
    // n counts characters. The largest value is left out because adding the NUL would wrap to 0.
    if (n < UINT32_MAX) {
        CText::Reserve(n + 1);
    }
}

CText::CText(const CText& other) : CData() {
    // A first reservation is exact, so a short text's copy is a copy into the object.
    const uint32_t n = other.GetLength();
    // n includes the NUL, so the text has n - 1 characters.
    if (n > 0 && n <= kSmallRoom) {
        std::memcpy(small_, other.GetBuffer(), n);
        small_[n - 1] = 0;
        buffer_ = small_;
        capacity_ = n;
        length_ = n;
        return;
    }
    AssignText(other);
}

CText::CText(const char* s) {
    AssignString(s);
}

CText::CText(char c) {
    AssignChar(c);
}

CText::~CText() {
    // The small buffer belongs to the object; leave nothing for CData to free.
    if (buffer_ == small_) {
        buffer_ = nullptr;
        capacity_ = 0;
        length_ = 0;
    }
}

bool CText::Reserve(uint32_t n) {
    // A size that covers the whole text cannot cut it, so no NUL has to be repaired.
    if (n >= length_) {
        return ReserveIn(n, small_, kSmallRoom);
    }
    // From a capacity of 100 and a length of 90, a request for 50 really shrinks: byte 49 becomes
    // the NUL and 49 characters remain. From a capacity of 40 and a length of 35, a request for 20
    // changes nothing, and the NUL lands in byte 39, behind the text.
    if (!ReserveIn(n, small_, kSmallRoom)) {
        return false;
    }
    // A buffer that really shrank keeps n - 1 characters and their NUL.
    if (capacity_ > 0) {
        buffer_[capacity_ - 1] = 0;
    }
    return true;
}

void CText::Free() {
    // Only a heap buffer may go to CData::Free; the small one is just let go.
    if (buffer_ != small_) {
        CData::Free();
        return;
    }
    Clear();
    buffer_ = nullptr;
    capacity_ = 0;
}

// Ignores ASCII case; n does not count a NUL.
bool CText::EqualsBytes(const void* bytes, uint32_t n) const {
    if (IsEmpty()) {
        return n == 0;
    }
    if (GetCharCount() != n || bytes == nullptr) {
        return false;
    }
    return EqualIgnoringCase(buffer_, static_cast<const char*>(bytes), n);
}

bool CText::Equals(const CData& other) const {
    // Length 0 (no text yet) and length 1 (just the NUL) are the same empty text.
    const bool ownEmpty = length_ <= 1;
    const bool otherEmpty = other.GetLength() <= 1;
    if (ownEmpty || otherEmpty) {
        return ownEmpty && otherEmpty;
    }
    if (length_ != other.GetLength()) {
        return false;
    }
    return EqualIgnoringCase(buffer_, other.GetBuffer(), length_ - 1);
}

bool CText::AssignBytes(const void* bytes, uint32_t n, uint32_t hint) {
    if (n == 0) {
        Clear();
        return true;
    }
    // n + 1 below would wrap to 0.
    if (n == UINT32_MAX) {
        return false;
    }
    // The extra byte for the NUL is asked for through the hint. For "abc" n is 3 and the hint 4:
    // CData copies 3 bytes and sets length_ to 3, and the lines below add the NUL and make it 4.
    if (!CData::AssignBytes(bytes, n, std::max(n + 1, hint))) {
        return false;
    }
    if (capacity_ == 0) {
        return false;
    }
    // The NUL must fit: a source from the end of the own buffer gives up its last byte.
    if (length_ >= capacity_) {
        length_ = capacity_ - 1;
    }
    buffer_[length_] = 0;
    ++length_;
    return true;
}

bool CText::Assign(const CData& other) {
    return CData::Assign(other);
}

// Unlike CData's version this always ends the destination with a NUL, which the result does not
// count. "foundation" into 5 bytes gives "foun" and returns 4; an offset past the end gives "" and
// 0.
uint32_t CText::CopyOutRange(void* dest, uint32_t destSize, uint32_t offset, uint32_t count) const {
    if (dest == nullptr || destSize == 0) {
        return 0;
    }
    char* out = static_cast<char*>(dest);
    const uint32_t chars = GetCharCount();
    uint32_t k = 0;
    if (offset < chars) {
        k = std::min({count, chars - offset, destSize - 1});
        std::memcpy(out, buffer_ + offset, k);
    }
    out[k] = 0;
    return k;
}

uint32_t CText::CopyOut(void* dest, uint32_t destSize) const {
    return CText::CopyOutRange(dest, destSize, 0, UINT32_MAX);
}

bool CText::CopyRangeTo(CData& dest, uint32_t offset, uint32_t count) const {
    // The range never takes the NUL along: the destination adds its own.
    const uint32_t chars = GetCharCount();
    const uint32_t k = offset < chars ? std::min(count, chars - offset) : 0;
    return dest.AssignBytes(k > 0 ? buffer_ + offset : nullptr, k, 0);
}

bool CText::CopyTo(CData& dest) const {
    return CData::CopyTo(dest);
}

uint32_t CText::CopyOutPascalRange(void* dest, uint32_t destSize, uint32_t offset,
                                   uint32_t count) const {
    if (dest == nullptr || destSize == 0) {
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(dest);
    // The count byte takes one byte of the destination and counts at most 255.
    const uint32_t k = CData::CopyOutRange(out + 1, std::min(destSize - 1, 255u), offset, count);
    out[0] = static_cast<unsigned char>(k);
    return k;
}

uint32_t CText::CopyOutPascal(void* dest, uint32_t destSize) const {
    if (dest == nullptr || destSize == 0) {
        return 0;
    }
    unsigned char* out = static_cast<unsigned char*>(dest);
    // Up to 255 characters and their NUL after the count byte.
    const uint32_t k = CData::CopyOut(out + 1, std::min(destSize - 1, 256u));
    // k counts the NUL but the count byte must not: "abc" into 10 bytes stores 3 there and returns
    // 4.
    out[0] = static_cast<unsigned char>(k > 0 ? k - 1 : 0);
    return k;
}

void CText::ReplaceText(uint32_t pos, uint32_t count, const CText& other) {
    if (IsEmpty()) {
        AssignText(other);
        return;
    }
    // Clamping to the characters and not to length_ keeps the NUL out of the replaced range;
    // ReplaceBytes alone would let it be overwritten.
    const uint32_t chars = GetCharCount();
    pos = std::min(pos, chars);
    count = std::min(count, chars - pos);
    ReplaceBytes(pos, count, other.GetBuffer(), other.GetCharCount());
}

void CText::ReplaceAllExact(const char* find, const char* replacement) {
    if (find == nullptr || replacement == nullptr || *find == 0 || IsEmpty()) {
        return;
    }
    // Texts given from the own buffer change under the replacements: work on copies.
    CText findCopy;
    CText replacementCopy;
    if (PointsIntoBuffer(find)) {
        if (!findCopy.AssignBytes(find, Length32(find))) {
            return;
        }
        find = findCopy.GetString();
    }
    if (PointsIntoBuffer(replacement)) {
        if (!replacementCopy.AssignBytes(replacement, Length32(replacement))) {
            return;
        }
        replacement = replacementCopy.GetString();
    }
    const uint32_t findLength = Length32(find);
    const uint32_t replacementLength = Length32(replacement);
    uint32_t from = 0;
    while (from < GetCharCount()) {
        // buffer_ is read anew in each round, as ReplaceBytes may have moved it.
        const char* hit = std::strstr(buffer_ + from, find);
        if (hit == nullptr) {
            return;
        }
        const uint32_t at = static_cast<uint32_t>(hit - buffer_);
        if (ReplaceBytes(at, findLength, replacement, replacementLength) == 0) {
            return;
        }
        // Going on behind the replacement keeps the loop finite when the replacement contains the
        // search text: "a" to "aa" turns "aba" into "aabaa" and stops.
        from = at + replacementLength;
    }
}

void CText::ReplaceAll(const char* find, const char* replacement, bool exact) {
    if (exact) {
        ReplaceAllExact(find, replacement);
        return;
    }
    if (find == nullptr || replacement == nullptr || *find == 0 || IsEmpty()) {
        return;
    }
    // The search runs over an upper-case copy that never changes, while the replacements go into
    // the real text, which keeps the case of everything else.
    CText upperText;
    CText upperFind;
    CText replacementCopy;
    if (!upperText.AssignBytes(buffer_, Length32(buffer_)) ||
        !upperFind.AssignBytes(find, Length32(find))) {
        return;
    }
    // find needs no such care, since upperFind already holds a copy of it.
    if (PointsIntoBuffer(replacement)) {
        if (!replacementCopy.AssignBytes(replacement, Length32(replacement))) {
            return;
        }
        replacement = replacementCopy.GetString();
    }
    upperText.MakeUpper();
    upperFind.MakeUpper();
    const char* copy = upperText.GetString();
    const char* key = upperFind.GetString();
    const uint32_t keyLength = upperFind.GetCharCount();
    const uint32_t replacementLength = Length32(replacement);
    // Distance between a place in the copy and the same place in the changed text. Replacing "ab"
    // by "x" in "abAB" hits at 0 and makes shift -1; the next hit at 2 in the copy is then written
    // at 1, giving "xx". It is signed because a shorter replacement moves the text to the left.
    int64_t shift = 0;
    uint32_t from = 0;
    while (const char* hit = std::strstr(copy + from, key)) {
        const uint32_t at = static_cast<uint32_t>(hit - copy);
        if (ReplaceBytes(static_cast<uint32_t>(at + shift), keyLength, replacement,
                         replacementLength) == 0) {
            return;
        }
        shift += static_cast<int64_t>(replacementLength) - keyLength;
        from = at + keyLength;
    }
}

// Counts from 1, and the occurrences do not overlap: in "aaaa" the second "aa" is the one at
// offset 2. With fewer than n occurrences the text stays as it is.
void CText::ReplaceNth(const char* find, const char* replacement, uint32_t n, bool exact) {
    if (find == nullptr || replacement == nullptr || *find == 0 || IsEmpty() || n == 0) {
        return;
    }
    CText findCopy;
    CText replacementCopy;
    if (PointsIntoBuffer(find)) {
        if (!findCopy.AssignBytes(find, Length32(find))) {
            return;
        }
        find = findCopy.GetString();
    }
    if (PointsIntoBuffer(replacement)) {
        if (!replacementCopy.AssignBytes(replacement, Length32(replacement))) {
            return;
        }
        replacement = replacementCopy.GetString();
    }
    const uint32_t findLength = Length32(find);
    uint32_t from = 0;
    for (uint32_t seen = 1;; ++seen) {
        const char* hit =
            exact ? std::strstr(buffer_ + from, find) : FindNoCase(buffer_ + from, find);
        if (hit == nullptr) {
            return;
        }
        const uint32_t at = static_cast<uint32_t>(hit - buffer_);
        if (seen == n) {
            ReplaceBytes(at, findLength, replacement, Length32(replacement));
            return;
        }
        from = at + findLength;
    }
}

bool CText::EqualsBytesCase(const void* bytes, uint32_t n, bool exact) const {
    if (!exact) {
        return EqualsBytes(bytes, n);
    }
    if (n == 0) {
        return IsEmpty();
    }
    if (GetCharCount() != n || bytes == nullptr) {
        return false;
    }
    return std::memcmp(buffer_, bytes, n) == 0;
}

bool CText::EqualsCase(const CText& other, bool exact) const {
    if (!exact) {
        return Equals(other);
    }
    if (IsEmpty() || other.IsEmpty()) {
        return IsEmpty() && other.IsEmpty();
    }
    // The compared bytes include the NUL, which is the same on both sides.
    return CData::Equals(other);
}

bool CText::StartsWith(const void* bytes, uint32_t n, bool exact) const {
    if (IsEmpty()) {
        return n == 0;
    }
    if (n == 0 || bytes == nullptr) {
        return false;
    }
    const uint32_t k = std::min(n, GetCharCount());
    const char* given = static_cast<const char*>(bytes);
    return exact ? std::memcmp(buffer_, given, k) == 0 : EqualIgnoringCase(buffer_, given, k);
}

// The first character lands in the highest byte and missing ones become 0: "ABCD" gives 0x41424344
// and "AB" gives 0x41420000.
uint32_t CText::AsFourCC() const {
    const char* text = GetBuffer();
    if (text == nullptr) {
        return 0;
    }
    const uint32_t chars = GetCharCount();
    uint32_t code = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        code = (code << 8) | (i < chars ? U8(text[i]) : 0u);
    }
    return code;
}

// Leading white space is skipped and reading stops at the first character that is no digit, so
// "12abc" gives 12. A text without a number gives 0, just as "0" does.
uint32_t CText::ToUInt() const {
    unsigned int value = 0;
    if (IsEmpty() || std::sscanf(GetString(), "%u", &value) != 1) {
        return 0;
    }
    return value;
}

unsigned long CText::ToULong() const {
    unsigned long value = 0;
    if (IsEmpty() || std::sscanf(GetString(), "%lu", &value) != 1) {
        return 0;
    }
    return value;
}

CText& CText::AssignText(const CText& other) {
    if (&other == this) {
        return *this;
    }
    if (buffer_ == nullptr) {
        // A text that holds no buffer yet (the fields of a new copy of an object): its first
        // reservation is exact, so the bytes go straight in, without the second reservation of
        // the general assignment; an empty source leaves it as it is.
        const uint32_t n = other.length_;
        if (n > 0 && Reserve(n)) {
            std::memcpy(buffer_, other.GetBuffer(), n);
            buffer_[n - 1] = 0;
            length_ = n;
        }
        return *this;
    }
    if (Assign(other) && length_ > 0) {
        buffer_[length_ - 1] = 0;
    }
    return *this;
}

// Null and "" empty the text but keep its buffer. A string from the own buffer is fine, as
// AssignBytes moves it.
CText& CText::AssignString(const char* s) {
    if (s == nullptr || *s == 0) {
        Clear();
    } else {
        AssignBytes(s, Length32(s), 0);
    }
    return *this;
}

CText& CText::AssignChar(char c) {
    if (c == 0) {
        Clear();
    } else {
        AssignBytes(&c, 1, 0);
    }
    return *this;
}

CText& CText::AssignNumber(long value) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%ld", value);
    AssignBytes(digits, static_cast<uint32_t>(n), 0);
    return *this;
}

CText& CText::AssignUnsigned(unsigned long value) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%lu", value);
    AssignBytes(digits, static_cast<uint32_t>(n), 0);
    return *this;
}

// n leaves out the NUL. Appending "cd" to "ab" (length 3) moves the NUL from 2 to 4, writes the
// bytes at 2 and 3 and makes the length 5.
bool CText::AppendRaw(const char* bytes, uint32_t n) {
    if (n == 0) {
        return true;
    }
    // Without even a NUL there is no last byte to move, and length_ - 1 would wrap.
    if (length_ == 0) {
        return AssignBytes(bytes, n, 0);
    }
    // Most appends fit the room already there: move the last byte (the NUL) along and copy, as
    // ReplaceBytes would without its growing and its care for bytes from the own buffer.
    if (static_cast<uint64_t>(length_) + n <= capacity_ && !PointsIntoBuffer(bytes)) {
        buffer_[length_ - 1 + n] = buffer_[length_ - 1];
        std::memcpy(buffer_ + length_ - 1, bytes, n);
        length_ += n;
        return true;
    }
    // Replaces zero bytes at the place of the NUL, which makes the NUL the tail that moves along.
    return ReplaceBytes(length_ - 1, 0, bytes, n) != 0;
}

CText& CText::AppendText(const CText& other) {
    if (other.IsEmpty()) {
        return *this;
    }
    if (IsEmpty()) {
        return AssignText(other);
    }
    // Appending a text to itself also works: its bytes come from the own buffer, so AppendRaw
    // leaves them to ReplaceBytes, which copies them first.
    AppendRaw(other.GetBuffer(), other.GetCharCount());
    return *this;
}

CText& CText::AppendString(const char* s) {
    if (s != nullptr) {
        AppendRaw(s, Length32(s));
    }
    return *this;
}

CText& CText::AppendChar(char c) {
    if (c != 0) {
        AppendRaw(&c, 1);
    }
    return *this;
}

CText& CText::AppendNumber(long value) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%ld", value);
    AppendRaw(digits, static_cast<uint32_t>(n));
    return *this;
}

CText& CText::AppendUnsigned(unsigned long value) {
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%lu", value);
    AppendRaw(digits, static_cast<uint32_t>(n));
    return *this;
}

// Ignores case, and a null equals an empty text.
bool CText::operator==(const char* s) const {
    return EqualsBytes(s, s != nullptr ? Length32(s) : 0);
}

int CText::CompareNoCase(const CText& other) const {
    const bool ownEmpty = IsEmpty();
    const bool otherEmpty = other.IsEmpty();
    if (ownEmpty || otherEmpty) {
        return ownEmpty == otherEmpty ? 0 : (ownEmpty ? -1 : 1);
    }
    return AsciiCompareNoCase(GetString(), other.GetString());
}

// Finds by exact bytes and returns an offset or -1. Forward, start is the first offset tried.
// Backward, it is the last character a match may cover: in "abcabc", "bc" with start 5 is found at
// 4, but with start 4 the first candidate is 3 and the match is at 1.
int32_t CText::Find(const char* needle, int32_t start, bool forward) const {
    const char* text = GetBuffer();
    if (text == nullptr || needle == nullptr || start < 0) {
        return -1;
    }
    const uint32_t chars = GetCharCount();
    if (forward) {
        if (static_cast<uint32_t>(start) >= chars) {
            return -1;
        }
        const char* hit = std::strstr(text + start, needle);
        return hit != nullptr ? static_cast<int32_t>(hit - text) : -1;
    }
    const int64_t needleLength = static_cast<int64_t>(std::strlen(needle));
    if (needleLength > chars) {
        return -1;
    }
    // The last candidate ends at start and lies wholly within the text.
    int64_t at = std::min<int64_t>(static_cast<int64_t>(start) - needleLength + 1,
                                   static_cast<int64_t>(chars) - needleLength);
    for (; at >= 0; --at) {
        if (std::memcmp(text + at, needle, static_cast<size_t>(needleLength)) == 0) {
            return static_cast<int32_t>(at);
        }
    }
    return -1;
}

const char* CText::FindNoCase(const char* haystack, const char* needle) {
    if (haystack == nullptr || needle == nullptr) {
        return nullptr;
    }
    const size_t haystackLength = std::strlen(haystack);
    const size_t needleLength = std::strlen(needle);
    if (needleLength > haystackLength) {
        return nullptr;
    }
    // An empty needle matches at once, at the start of the haystack.
    for (size_t at = 0; at + needleLength <= haystackLength; ++at) {
        if (AsciiCompareNoCaseN(haystack + at, needle, needleLength) == 0) {
            return haystack + at;
        }
    }
    return nullptr;
}

// Checks nothing: the buffer must exist and k must be below the capacity. Callers either shorten
// the text or reserve first.
void CText::SetCharCount(uint32_t k) {
    buffer_[k] = 0;
    length_ = k + 1;
}

void CText::KeepMid(uint32_t start, uint32_t count) {
    const uint32_t chars = GetCharCount();
    // A start or a count larger than the text changes nothing, while a range that merely runs over
    // the end is clipped: for "abcdef", start 4 and count 5 keep "ef", but count 7 leaves the
    // whole text.
    if (start > chars || count > chars) {
        return;
    }
    if (count == 0) {
        Clear();
        return;
    }
    count = std::min(count, chars - start);
    std::memmove(buffer_, buffer_ + start, count);
    SetCharCount(count);
}

CText CText::Left(uint32_t n) const {
    CText part;
    const uint32_t k = std::min(n, GetCharCount());
    if (k > 0) {
        part.AssignBytes(buffer_, k, 0);
    }
    return part;
}

CText CText::Right(uint32_t n) const {
    CText part;
    const uint32_t chars = GetCharCount();
    const uint32_t k = std::min(n, chars);
    if (k > 0) {
        part.AssignBytes(buffer_ + chars - k, k, 0);
    }
    return part;
}

// With exclude false the characters in the set stay, with true they go: "a1b2" and the set "12"
// give "12" or "ab". A null set acts as an empty one.
void CText::FilterChars(const char* set, bool exclude) {
    if (IsEmpty()) {
        return;
    }
    if (set == nullptr) {
        set = "";
    }
    const uint32_t chars = GetCharCount();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < chars; ++i) {
        const char c = buffer_[i];
        if (IsInSet(c, set) != exclude) {
            // kept never passes i, so writing in place cannot overtake the reading.
            buffer_[kept++] = c;
        }
    }
    SetCharCount(kept);
}

void CText::TrimRight() {
    if (IsEmpty()) {
        return;
    }
    uint32_t chars = GetCharCount();
    // A '\r' is not in this set and stops the trimming; TrimWhitespace removes it as well.
    while (chars > 0 && IsInSet(buffer_[chars - 1], " \t\n")) {
        --chars;
    }
    SetCharCount(chars);
}

void CText::TrimTrailing(char c, bool blankFirst) {
    if (IsEmpty()) {
        return;
    }
    // A leading c is turned into a blank and ends the work, so the trailing ones stay: ",a,,"
    // becomes " a,,".
    if (blankFirst && buffer_[0] == c) {
        buffer_[0] = ' ';
        return;
    }
    uint32_t chars = GetCharCount();
    while (chars > 0 && buffer_[chars - 1] == c) {
        --chars;
    }
    SetCharCount(chars);
}

namespace {

// Characters of text[0, chars) left after removing those of set at one end: {first, count}.
std::pair<uint32_t, uint32_t> TrimmedSpan(const char* text, uint32_t chars, const char* set,
                                          bool atEnd) {
    // Only one end is trimmed, so "  ab " gives {2, 3} at the front and {0, 4} at the end. The
    // first < end test stops a text made wholly of set characters at a count of 0.
    uint32_t first = 0;
    uint32_t end = chars;
    if (atEnd) {
        while (end > 0 && IsInSet(text[end - 1], set)) {
            --end;
        }
    } else {
        while (first < end && IsInSet(text[first], set)) {
            ++first;
        }
    }
    return {first, end - first};
}

}  // namespace

void CText::TrimSpaces(bool atEnd) {
    if (IsEmpty()) {
        return;
    }
    const auto [first, count] = TrimmedSpan(buffer_, GetCharCount(), " ", atEnd);
    // The ranges overlap when the front was trimmed, hence memmove; for the other end first is 0
    // and only the length changes.
    std::memmove(buffer_, buffer_ + first, count);
    SetCharCount(count);
}

void CText::TrimWhitespace(bool atEnd) {
    if (IsEmpty()) {
        return;
    }
    const auto [first, count] = TrimmedSpan(buffer_, GetCharCount(), " \t\r\n", atEnd);
    std::memmove(buffer_, buffer_ + first, count);
    SetCharCount(count);
}

// width is the final number of characters. "7" padded in front with '0' to 3 moves its one
// character to offset 2 and fills two bytes, giving "007".
void CText::Pad(char fill, uint32_t width, bool atEnd) {
    const uint32_t chars = GetCharCount();
    if (chars >= width || width == UINT32_MAX) {
        return;
    }
    // CTextFixed::Reserve overwrites length_, so the old value is kept for giving up below.
    const uint32_t oldLength = length_;
    // Fixed and inline texts refuse what they cannot hold; never write past the buffer.
    if (!Reserve(width + 1)) {
        return;
    }
    if (capacity_ < width + 1) {
        length_ = oldLength;
        return;
    }
    const uint32_t added = width - chars;
    if (atEnd) {
        std::memset(buffer_ + chars, fill, added);
    } else {
        std::memmove(buffer_ + added, buffer_, chars);
        std::memset(buffer_, fill, added);
    }
    SetCharCount(width);
}

// Works byte for byte and keeps the length, so offsets in the result match the original;
// ReplaceAll depends on that.
void CText::MakeUpper() {
    const uint32_t chars = GetCharCount();
    for (uint32_t i = 0; i < chars; ++i) {
        buffer_[i] = AsciiToUpper(buffer_[i]);
    }
}

void CText::MakeLower() {
    const uint32_t chars = GetCharCount();
    for (uint32_t i = 0; i < chars; ++i) {
        buffer_[i] = AsciiToLower(buffer_[i]);
    }
}

bool CText::IsQuoted() const {
    const uint32_t chars = GetCharCount();
    // A lone quote character would otherwise count as both its opening and its closing quote.
    if (chars < 2) {
        return false;
    }
    const char first = buffer_[0];
    return (first == '\'' || first == '"') && buffer_[chars - 1] == first;
}

// Takes off one pair only, and a text of just two quotes becomes empty.
void CText::Unquote() {
    if (!IsQuoted()) {
        return;
    }
    const uint32_t inner = GetCharCount() - 2;
    std::memmove(buffer_, buffer_ + 1, inner);
    SetCharCount(inner);
}

// Breaks lines in place by turning a blank or tab into '\r', so the length never changes. With
// column 5, "ab cd ef" reaches the limit at 'd', goes back to the blank at 2 and breaks there;
// running becomes 2 for "cd". The limit comes again at 'f' and breaks the blank at 5.
void CText::WrapLines(uint32_t column) {
    const uint32_t chars = GetCharCount();
    if (column == 0 || chars < column) {
        return;
    }
    char* text = buffer_;
    uint32_t running = 0;
    for (uint32_t i = 0; i < chars; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            running = 0;
        } else if (c == '\t') {
            running += 8;
        } else {
            ++running;
        }
        if (running < column) {
            continue;
        }
        uint32_t j = i;
        // The search back ends at a blank or at the start of the line. A word longer than the
        // column therefore stays whole, and the line breaks at the next blank after it.
        while (j > 0 && !IsBlankOrTab(text[j]) && text[j] != '\n' && text[j - 1] != '\r') {
            --j;
        }
        if (j > 0 && IsBlankOrTab(text[j])) {
            text[j] = '\r';
            // The characters after the break already belong to the new line.
            running = i - j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CTextFixed

CTextFixed::CTextFixed(uint32_t n) {
    if (n == UINT32_MAX) {
        return;
    }
    // The only allocation for the object's life. If it fails, capacity_ stays 0 and Reserve
    // refuses every request.
    buffer_ = static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
    if (buffer_ != nullptr) {
        capacity_ = n + 1;
    }
}

CTextFixed::CTextFixed(const CTextFixed& other) : CText() {
    // The buffer must be made before AssignText, because this class's Reserve never allocates.
    if (other.capacity_ > 0) {
        buffer_ = static_cast<char*>(std::calloc(other.capacity_, 1));
        if (buffer_ != nullptr) {
            capacity_ = other.capacity_;
        }
    }
    AssignText(other);
}

// The buffer is not small_, so CText's destructor leaves it and CData's frees it.
CTextFixed::~CTextFixed() = default;

// Checks the request against the one buffer and moves nothing. A refusal comes before any change,
// so the old text survives.
bool CTextFixed::Reserve(uint32_t m) {
    if (m >= capacity_) {
        return false;
    }
    // The assignment that follows sets the real length.
    length_ = m + 1;
    buffer_[m] = 0;
    return true;
}

// The buffer stays, as Reserve could not replace it.
void CTextFixed::Free() {
    Clear();
}

// ---------------------------------------------------------------------------------------------
// CTextLocal

template class CTextLocal<255>;
template class CTextLocal<63>;
template class CTextLocal<31>;

// ---------------------------------------------------------------------------------------------
// CCookie

CText CCookie::Parse(const CText& name, char separator) const {
    CText result;
    if (IsEmpty()) {
        return result;
    }
    const char* text = GetString();
    const char* wanted = name.GetString() != nullptr ? name.GetString() : "";
    const size_t wantedLength = std::strlen(wanted);
    // place is where the search resumes, always right behind a ';'. Looking for "id" in "sid=1;
    // id=7" first hits inside "sid", which begins no pair; the search goes on after the ';', finds
    // "id" behind a blank and returns "7".
    const char* place = text;
    CookiePair pair;
    for (;;) {
        const char* hit = std::strstr(place, wanted);
        if (hit == nullptr) {
            return result;
        }
        // Only an occurrence that begins a pair counts; elsewhere it is part of another word.
        const bool pairStart = hit == place || hit[-1] == separator || hit[-1] == ' ';
        // The name stands at the very end with nothing after its '=': the value is empty.
        if (pairStart && hit[wantedLength] == '=' && hit[wantedLength + 1] == 0) {
            return result;
        }
        const char* semicolon = std::strchr(hit, ';');
        // ReadCookiePair writes only the fields it matches, so what the last round left must be
        // wiped.
        pair = CookiePair();
        ReadCookiePair(hit, separator, pair);
        if (pairStart && pair.nameRead && std::strcmp(pair.name, wanted) == 0) {
            // A value counts when something follows it, or when no ';' is left and it may run to
            // the end of the text.
            if (pair.separatorRead || semicolon == nullptr) {
                result.AssignString(pair.value);
                return result;
            }
            // The name was found with an empty value: that is the answer, and later pairs are not
            // tried.
            if (pair.value[0] == 0) {
                return result;
            }
        }
        if (semicolon == nullptr) {
            return result;
        }
        place = semicolon + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Server strings

bool LoadServerString(short resourceId, short index, CText& out) {
    const char* text = nullptr;
    if (!LookupServerString(resourceId, index, &text) || text == nullptr) {
        // Clearing on failure keeps the caller from using a text that out held before.
        out.Clear();
        return false;
    }
    out.AssignString(text);
    return true;
}

bool LoadServerText(int32_t fourCC, short id, CText& out) {
    const char* text = nullptr;
    if (!LookupServerText(fourCC, id, &text) || text == nullptr) {
        out.Clear();
        return false;
    }
    out.AssignString(text);
    return true;
}
