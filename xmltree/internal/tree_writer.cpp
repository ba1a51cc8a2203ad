#include "xmltree/internal/tree_writer.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xmltree/internal/node_access.h"

namespace dom::internal {

namespace {

// Copies a short piece without a library call; most pieces of markup are a few bytes long.
inline char* copyBytes(char* dest, const char* source, size_t length) {
    if (length >= 16) {
        std::memcpy(dest, source, length);
    } else if (length >= 8) {
        std::memcpy(dest, source, 8);
        std::memcpy(dest + length - 8, source + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(dest, source, 4);
        std::memcpy(dest + length - 4, source + length - 4, 4);
    } else if (length > 0) {
        // One, two or three bytes: the first, middle and last cover them all.
        const char first = source[0];
        const char middle = source[length / 2];
        const char last = source[length - 1];
        dest[0] = first;
        dest[length / 2] = middle;
        dest[length - 1] = last;
    }
    return dest + length;
}

// Output buffer that reaches the stream in large blocks. It starts small, for the many short
// outputs, and grows on its first flushes: each write to a file costs far more than its bytes.
// It remembers the last two bytes it passed on, so that text escaping can see a "]]" written
// just before it.
class OutBuffer {
public:
    // Room that a single piece may ask for.
    static constexpr size_t kSize = 64 * 1024;
    // Bytes behind the block that a short store may run into beyond the room asked for: a store
    // of up to kSlack bytes may start anywhere up to the end of the room.
    static constexpr size_t kSlack = 16;

    explicit OutBuffer(std::ostream& stream)
        : stream_(stream),
          buffer_(new char[kSize + kSlack]),
          pos_(buffer_.get()),
          end_(pos_ + kSize) {}
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    // Room for `length` bytes (at most kSize) at the returned position; the caller writes there
    // and hands the new end to commit().
    char* room(size_t length) {
        if (static_cast<size_t>(end_ - pos_) < length)
            flushAndGrow();
        return pos_;
    }
    void commit(char* newEnd) { pos_ = newEnd; }
    // Room for `length` bytes (at most kSize) at `at`, the caller's position so far, or after it
    // has been passed on.
    char* roomAt(char* at, size_t length) {
        if (static_cast<size_t>(end_ - at) >= length)
            return at;
        commit(at);
        return room(length);
    }

    void append(const char* text, size_t length) {
        if (static_cast<size_t>(end_ - pos_) >= length) {
            pos_ = copyBytes(pos_, text, length);
            return;
        }
        appendAfterFlush(text, length);
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    // Short markup goes in as one eight-byte store.
    template <size_t N>
    void literal(const char (&text)[N]) {
        if constexpr (N - 1 > 8) {
            append(text, N - 1);
        } else {
            if (static_cast<size_t>(end_ - pos_) < N - 1)
                flushAndGrow();
            pos_ = putLiteral(pos_, text);
        }
    }
    template <size_t N>
    static char* putLiteral(char* dest, const char (&text)[N]) {
        static_assert(N - 1 <= 8 && 8 <= kSlack);
        char padded[8] = {};
        for (size_t i = 0; i + 1 < N; ++i)
            padded[i] = text[i];
        std::memcpy(dest, padded, 8);
        return dest + N - 1;
    }
    void tabs(int depth) {
        if (depth <= 0)
            return;
        const size_t n = static_cast<size_t>(depth);
        if (n > kSize) {
            for (int i = 0; i < depth; ++i)
                literal("\t");
            return;
        }
        pos_ = putTabs(room(n), n);
    }
    // Stores `n` tabs at `dest`, sixteen at a time.
    static char* putTabs(char* dest, size_t n) {
        static_assert(kSlack >= 16);
        char sixteen[16];
        std::memset(sixteen, '\t', sizeof sixteen);
        for (size_t done = 0; done < n; done += 16)
            std::memcpy(dest + done, sixteen, 16);
        return dest + n;
    }
    // True when the two bytes before `at` (a position in the buffer) are "]]".
    bool bracketsBefore(const char* at) const {
        const char* start = buffer_.get();
        const char a = at - start >= 2 ? at[-2] : (at - start == 1 ? tail_[1] : tail_[0]);
        const char b = at - start >= 1 ? at[-1] : tail_[1];
        return a == ']' && b == ']';
    }
    void flush() {
        const size_t used = static_cast<size_t>(pos_ - buffer_.get());
        if (used == 0)
            return;
        stream_.write(buffer_.get(), static_cast<std::streamsize>(used));
        rememberTail(buffer_.get(), used);
        pos_ = buffer_.get();
    }

private:
    static constexpr size_t kLargestSize = 1024 * 1024;

    // Flushes in the middle of the output: the output is large, so the buffer grows.
    void flushAndGrow() {
        flush();
        const size_t capacity = static_cast<size_t>(end_ - pos_);
        if (capacity >= kLargestSize)
            return;
        // Without the memory, the current buffer serves as well.
        std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity * 4 + kSlack]);
        if (!larger)
            return;
        buffer_ = std::move(larger);
        pos_ = buffer_.get();
        end_ = pos_ + capacity * 4;
    }

    // The rare path of append(), kept out of line so that the common one inlines.
    __attribute__((noinline)) void appendAfterFlush(const char* text, size_t length) {
        flushAndGrow();
        if (length >= static_cast<size_t>(end_ - pos_)) {
            stream_.write(text, static_cast<std::streamsize>(length));
            rememberTail(text, length);
            return;
        }
        pos_ = copyBytes(pos_, text, length);
    }

    void rememberTail(const char* text, size_t length) {
        if (length >= 2) {
            tail_[0] = text[length - 2];
            tail_[1] = text[length - 1];
        } else if (length == 1) {
            tail_[0] = tail_[1];
            tail_[1] = text[0];
        }
    }

    std::ostream& stream_;
    std::unique_ptr<char[]> buffer_;
    char* pos_;
    char* end_;
    char tail_[2] = {0, 0};
};

enum : uint8_t { kPlain = 0, kAmp, kLess, kGreater, kQuote, kCr, kLf, kTab };

// The longest replacement ("&quot;") is six bytes.
constexpr size_t kMaxEscapeGrowth = 6;

struct EscapeTables {
    uint8_t text[256] = {};
    uint8_t attribute[256] = {};
    EscapeTables() {
        text[static_cast<unsigned char>('&')] = kAmp;
        text[static_cast<unsigned char>('<')] = kLess;
        text[static_cast<unsigned char>('>')] = kGreater;
        attribute[static_cast<unsigned char>('&')] = kAmp;
        attribute[static_cast<unsigned char>('<')] = kLess;
        attribute[static_cast<unsigned char>('"')] = kQuote;
        // A literal line break or tab in an attribute value would come back as a blank.
        attribute[static_cast<unsigned char>('\r')] = kCr;
        attribute[static_cast<unsigned char>('\n')] = kLf;
        attribute[static_cast<unsigned char>('\t')] = kTab;
    }
};

const EscapeTables kTables;

enum class Escape { kText, kAttribute };

// Every byte's output for one kind, padded to eight bytes, so that a byte is written with one
// store whatever it becomes.
struct Replacements {
    uint64_t bytes[256];
    uint8_t length[256];
};

Replacements makeReplacements(const uint8_t* table) {
    static const char* const kTexts[] = {"",       "&amp;", "&lt;",  "&gt;",
                                         "&quot;", "&#13;", "&#10;", "&#9;"};
    Replacements r{};
    for (int c = 0; c < 256; ++c) {
        char bytes[8] = {};
        size_t length = 1;
        if (table[c] == kPlain) {
            bytes[0] = static_cast<char>(c);
        } else {
            length = std::strlen(kTexts[table[c]]);
            std::memcpy(bytes, kTexts[table[c]], length);
        }
        std::memcpy(&r.bytes[c], bytes, 8);
        r.length[c] = static_cast<uint8_t>(length);
    }
    return r;
}

const Replacements kTextReplacements = makeReplacements(kTables.text);
const Replacements kAttributeReplacements = makeReplacements(kTables.attribute);

// Writes one byte, escaped for `kind`. Stores eight bytes at `dest` (see OutBuffer::kSlack).
template <Escape kind>
inline char* escapeOne(const OutBuffer& out, char* dest, char c) {
    // Only the sequence "]]>" is not allowed in character data.
    if (kind == Escape::kText && c == '>' && !out.bracketsBefore(dest)) {
        *dest = '>';
        return dest + 1;
    }
    const Replacements& r = kind == Escape::kText ? kTextReplacements : kAttributeReplacements;
    const unsigned char u = static_cast<unsigned char>(c);
    std::memcpy(dest, &r.bytes[u], 8);
    return dest + r.length[u];
}

#if defined(__SSE2__)
// Bit i is set when byte i of `v` may need escaping for `kind`. A few other bytes are set too
// (other control characters in attributes, '>' in text), which escapeOne() passes through or
// decides on; what is never set needs nothing.
template <Escape kind>
inline unsigned specialsMask(__m128i v) {
    __m128i hit;
    if (kind == Escape::kText) {
        // '<' and '>' differ only in bit 1.
        hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                         _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x02)), _mm_set1_epi8('>')));
    } else {
        // '"' and '&' differ only in bit 2; tab, line feed and carriage return are all <= 13.
        hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x04)), _mm_set1_epi8('&')),
                           _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

template <Escape kind>
inline unsigned specialsMask(const char* p) {
    return specialsMask<kind>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Bit i is set when byte i of the text at `p` must be escaped: "&", "<", and a ">" that follows
// "]]" (a "]" is never escaped and no escape ends in one, so the text's bytes tell what the
// output holds). Reads the two bytes before `p`, which must be the text's own.
inline unsigned textEscapesMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i twoBefore = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2));
    const __m128i closes = _mm_and_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
        _mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8(']')),
                      _mm_cmpeq_epi8(twoBefore, _mm_set1_epi8(']'))));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, closes)));
}

// Copies the `n` (< 16) bytes at `p` to `dest` and returns the end of the copy when none of them
// needs escaping for `kind`, else null. The check uses the words the copy loaded: reading the
// copy back would wait for its stores.
template <Escape kind>
inline char* copyIfPlain(char* dest, const char* p, size_t n) {
    uint64_t low = 0;
    uint64_t high = 0;
    unsigned lanes;
    if (n >= 8) {
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + n - 8, 8);
        std::memcpy(dest, &low, 8);
        std::memcpy(dest + n - 8, &high, 8);
        lanes = 0xFFFF;
    } else if (n >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        std::memcpy(dest, &first, 4);
        std::memcpy(dest + n - 4, &last, 4);
        low = first;
        high = last;
        lanes = 0x0F0F;
    } else {
        if (n == 0)
            return dest;
        // The first, middle and last bytes cover one to three.
        const unsigned char first = static_cast<unsigned char>(p[0]);
        const unsigned char middle = static_cast<unsigned char>(p[n / 2]);
        const unsigned char last = static_cast<unsigned char>(p[n - 1]);
        dest[0] = static_cast<char>(first);
        dest[n / 2] = static_cast<char>(middle);
        dest[n - 1] = static_cast<char>(last);
        low = first | (uint64_t{middle} << 8) | (uint64_t{last} << 16);
        lanes = 0x7;
    }
    const __m128i v = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    return (specialsMask<kind>(v) & lanes) == 0 ? dest + n : nullptr;
}
#endif

#if defined(__SSE2__)
// The bits of the sixteen bytes at p + at (at + 16 <= n): those that may need escaping for `kind`
// (escapeOne() decides), exactly those that do for a text past its first two bytes.
template <Escape kind>
inline unsigned blockMask(const char* p, size_t at) {
    if (kind == Escape::kText && at >= 2)
        return textEscapesMask(p + at);
    return specialsMask<kind>(p + at);
}
#endif

// Escapes `data` into `dest`, which has room for six bytes per input byte.
template <Escape kind>
char* escapeInto(const OutBuffer& out, char* dest, const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    if (n < 16) {
        // Short names and values mostly need no escaping at all.
        if (char* end = copyIfPlain<kind>(dest, p, n))
            return end;
    } else {
        // Sixteen bytes at a time. A block with nothing to escape goes out in one store; in
        // one with bytes to escape, the plain stretch before each goes out in one sixteen-byte
        // store and the byte is replaced. Where the stretches lie comes from the block's bits
        // alone, so the steps through a block do not wait on one another. Each store stays
        // within the room (at least sixteen input bytes remain, each with six bytes of room)
        // and reads within the input (sixteen bytes past the block remain).
        for (; i + 32 <= n; i += 16) {
            unsigned mask = blockMask<kind>(p, i);
            size_t from = 0;
            while (mask != 0) {
                const size_t at = static_cast<size_t>(__builtin_ctz(mask));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dest),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + from)));
                dest = escapeOne<kind>(out, dest + (at - from), p[i + at]);
                from = at + 1;
                mask &= mask - 1;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + from)));
            dest += 16 - from;
        }
        // The last sixteen to thirty-one bytes, whose bits all fit one word: the block's own,
        // then the input's last sixteen bytes' moved to where they stand after the block (those
        // it shares with the block shifted out). The step from one byte to escape to the next
        // shifts that word instead of loading and classifying the bytes again.
        const size_t base = i;
        const uint32_t masks =
            blockMask<kind>(p, i) | (blockMask<kind>(p, n - 16) >> (i + 32 - n) << 16);
        while (i + 16 <= n) {
            const unsigned mask = (masks >> (i - base)) & 0xFFFF;
            const size_t plain = mask == 0 ? 16 : static_cast<size_t>(__builtin_ctz(mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
            dest += plain;
            i += plain;
            if (mask == 0)
                continue;
            dest = escapeOne<kind>(out, dest, p[i]);
            ++i;
        }
        // Fewer than sixteen bytes are left, their bits in masks: the plain runs between them
        // are copied to length.
        if (i == n)
            return dest;
        unsigned mask = (masks >> (i - base)) & ((1u << (n - i)) - 1);
        while (mask != 0) {
            const size_t plain = static_cast<size_t>(__builtin_ctz(mask));
            dest = copyBytes(dest, p + i, plain);
            i += plain;
            dest = escapeOne<kind>(out, dest, p[i]);
            ++i;
            mask >>= plain + 1;
        }
        return copyBytes(dest, p + i, n - i);
    }
#endif
    for (; i < n; ++i)
        dest = escapeOne<kind>(out, dest, p[i]);
    return dest;
}

// Escapes the `n` (at most eight) bytes held in `word` (see CompactText::inlineWord) into
// `dest`, as escapeInto() does.
template <Escape kind>
inline char* escapeWord(const OutBuffer& out, char* dest, uint64_t word, size_t n) {
#if defined(__SSE2__)
    const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(word));
    if ((specialsMask<kind>(v) & ((1u << n) - 1)) == 0) {
        std::memcpy(dest, &word, 8);
        return dest + n;
    }
#endif
    char bytes[8];
    std::memcpy(bytes, &word, 8);
    for (size_t i = 0; i < n; ++i)
        dest = escapeOne<kind>(out, dest, bytes[i]);
    return dest;
}

template <Escape kind>
void writeEscaped(OutBuffer& out, std::string_view data) {
    // Long texts go in slices, each with room for its worst case.
    constexpr size_t kSlice = OutBuffer::kSize / kMaxEscapeGrowth / 2;
    for (size_t start = 0; start < data.size(); start += kSlice) {
        const size_t n = std::min(kSlice, data.size() - start);
        char* at = out.room(n * kMaxEscapeGrowth);
        out.commit(escapeInto<kind>(out, at, data.data() + start, n));
    }
}

// A CDATA section cannot hold "]]>": the section is closed between "]]" and ">" and a new one
// opened, which a parser joins back into the same text.
void writeCdataContent(OutBuffer& out, const std::string& data) {
    size_t start = 0;
#if defined(__SSE2__)
    // Most sections hold no "]" at all: copied sixteen bytes at a time while none comes, in one
    // pass instead of a search and a copy.
    const size_t n = data.size();
    if (n >= 16 && n <= OutBuffer::kSize) {
        const char* p = data.data();
        char* d = out.room(n);
        const __m128i bracket = _mm_set1_epi8(']');
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, bracket)) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        }
        if (i + 16 > n) {
            // The last sixteen bytes cover the rest.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, bracket)) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), v);
                out.commit(d + n);
                return;
            }
        }
        // No "]" before i, so no "]]>" starts before it.
        out.commit(d + i);
        start = i;
    }
#endif
    for (;;) {
        const size_t hit = data.find("]]>", start);
        if (hit == std::string::npos)
            break;
        out.append(data.data() + start, hit + 2 - start);
        out.literal("]]><![CDATA[");
        start = hit + 2;
    }
    out.append(data.data() + start, data.size() - start);
}

// What follows a start tag: " />\r\n" for an empty element, ">\r\n" before child elements, ">"
// before text.
enum class TagEnd { kEmpty, kLine, kInline };

// Escapes an attribute name into `dest` as escapeInto() does; names are short and almost never
// need escaping, so that case is written inline.
inline char* escapeAttributeName(const OutBuffer& out, char* dest, const std::string& name) {
    const size_t n = name.size();
#if defined(__SSE2__)
    if (n < 16) {
        if (char* end = copyIfPlain<Escape::kAttribute>(dest, name.data(), n))
            return end;
    }
#endif
    return escapeInto<Escape::kAttribute>(out, dest, name.data(), n);
}

// Writes an element's indentation, start tag with its attributes, and its end, each piece
// straight into the buffer after one check for room; the rare piece too large for that goes
// through the buffer's checked writes. Returns the end written, which the first child decides:
// it is read last, so that the wait for its node overlaps the writing of the tag.
TagEnd writeStartTag(OutBuffer& out, const Element* element, int depth, const Node* firstChild) {
    constexpr size_t kLargePiece = OutBuffer::kSize / 2;
    // Room the end of the tag takes, and that a value kept inline may take beyond its size.
    constexpr size_t kEndRoom = 8;
    const std::string& name = NodeAccess::tagName(element);
    const InternedName& interned = static_cast<const InternedName&>(name);
    const uint32_t count = NodeAccess::attributeCount(element);
    const size_t tabs = depth > 0 ? static_cast<size_t>(depth) : 0;
    char* d;
    if (tabs + 1 + name.size() + kEndRoom <= kLargePiece) {
        d = OutBuffer::putTabs(out.room(tabs + 1 + name.size() + kEndRoom), tabs);
        if (interned.tagStartLength != 0) {
            std::memcpy(d, interned.tagStart, InternedName::kPieceRoom);
            d += interned.tagStartLength;
        } else {
            *d++ = '<';
            d = copyBytes(d, name.data(), name.size());
        }
    } else {
        out.tabs(depth);
        out.literal("<");
        out.append(name);
        d = out.room(kEndRoom);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const AttrEntry& entry = NodeAccess::attribute(element, i);
        const std::string& attrName = *entry.name;
        const InternedName& internedAttr = static_cast<const InternedName&>(attrName);
        uint64_t word;
        // Most attributes have a name whose start is made and a value kept inline: the room
        // they take at most is known.
        if (internedAttr.attributeStartLength != 0 && entry.value.inlineWord(&word)) {
            constexpr size_t kShortAttribute =
                InternedName::kPieceRoom + kMaxEscapeGrowth * 8 + 1 + kEndRoom;
            d = out.roomAt(d, kShortAttribute);
            std::memcpy(d, internedAttr.attributeStart, InternedName::kPieceRoom);
            d += internedAttr.attributeStartLength;
            d = escapeWord<Escape::kAttribute>(out, d, word, entry.value.size());
            *d++ = '"';
            continue;
        }
        // A space, '=', two quotes and the end.
        const size_t need =
            4 + kEndRoom + kMaxEscapeGrowth * (attrName.size() + entry.value.size());
        if (need > kLargePiece) {
            out.commit(d);
            out.literal(" ");
            writeEscaped<Escape::kAttribute>(out, attrName);
            out.literal("=\"");
            writeEscaped<Escape::kAttribute>(out, entry.value.view());
            out.literal("\"");
            d = out.room(kEndRoom);
            continue;
        }
        d = out.roomAt(d, need);
        if (internedAttr.attributeStartLength != 0) {
            std::memcpy(d, internedAttr.attributeStart, InternedName::kPieceRoom);
            d += internedAttr.attributeStartLength;
        } else {
            *d++ = ' ';
            d = escapeAttributeName(out, d, attrName);
            *d++ = '=';
            *d++ = '"';
        }
        if (entry.value.inlineWord(&word)) {
            d = escapeWord<Escape::kAttribute>(out, d, word, entry.value.size());
        } else {
            const std::string_view value = entry.value.view();
            d = escapeInto<Escape::kAttribute>(out, d, value.data(), value.size());
        }
        *d++ = '"';
    }
    TagEnd end = TagEnd::kEmpty;
    if (firstChild != nullptr) {
        const uint16_t first = NodeAccess::type(firstChild);
        end = first == Node::TEXT_NODE || first == Node::CDATA_SECTION_NODE ? TagEnd::kInline
                                                                            : TagEnd::kLine;
    }
    switch (end) {
        case TagEnd::kEmpty:
            d = OutBuffer::putLiteral(d, " />\r\n");
            break;
        case TagEnd::kLine:
            d = OutBuffer::putLiteral(d, ">\r\n");
            break;
        case TagEnd::kInline:
            *d++ = '>';
            break;
    }
    out.commit(d);
    return end;
}

struct OpenContainer {
    const Node* node;
    int depth;
    int childDepth;
    bool indentClose;
};

// Writes what comes before the children of `node`. Returns true when its children follow (and
// fills `frame`); otherwise the node is complete.
bool writeOpening(OutBuffer& out, const Node* node, int depth, OpenContainer& frame) {
    const Node* firstChild = NodeAccess::firstChild(node);
    const bool hasChildren = firstChild != nullptr;
    const uint16_t type = NodeAccess::type(node);
    // Elements are most of a document: decided before the jump table, whose indirect jump the
    // processor foresees less well than this one branch.
    if (type == Node::ELEMENT_NODE) {
        switch (writeStartTag(out, static_cast<const Element*>(node), depth, firstChild)) {
            case TagEnd::kInline:
                frame = {node, depth, 0, false};
                break;
            case TagEnd::kLine:
                frame = {node, depth, depth + 1, true};
                break;
            case TagEnd::kEmpty:
                break;
        }
        return hasChildren;
    }
    switch (type) {
        case Node::ATTRIBUTE_NODE: {
            const Attr* attr = static_cast<const Attr*>(node);
            writeEscaped<Escape::kAttribute>(out, NodeAccess::attrName(attr));
            out.literal("=\"");
            writeEscaped<Escape::kAttribute>(out, NodeAccess::attrValue(attr));
            out.literal("\"");
            return false;
        }
        case Node::TEXT_NODE:
            writeEscaped<Escape::kText>(out,
                                        NodeAccess::data(static_cast<const CharacterData*>(node)));
            if (depth > 0)
                out.literal("\r\n");
            return false;
        case Node::CDATA_SECTION_NODE:
            out.tabs(depth);
            out.literal("<![CDATA[");
            writeCdataContent(out, NodeAccess::data(static_cast<const CharacterData*>(node)));
            out.literal("]]>");
            if (depth > 0)
                out.literal("\r\n");
            return false;
        case Node::COMMENT_NODE:
            out.literal("\r\n");
            out.tabs(depth);
            out.literal("<!--");
            out.append(NodeAccess::data(static_cast<const CharacterData*>(node)));
            out.literal("-->\r\n");
            return false;
        case Node::PROCESSING_INSTRUCTION_NODE: {
            const ProcessingInstruction* pi = static_cast<const ProcessingInstruction*>(node);
            out.tabs(depth);
            out.literal("<?");
            out.append(NodeAccess::piTarget(pi));
            out.literal(" ");
            out.append(NodeAccess::piData(pi));
            out.literal(" ?>\r\n");
            return false;
        }
        case Node::DOCUMENT_TYPE_NODE:
            out.tabs(depth);
            out.literal("<!DOCTYPE ");
            out.append(NodeAccess::doctypeName(static_cast<const DocumentType*>(node)));
            out.literal(" >\r\n");
            return false;
        case Node::ENTITY_REFERENCE_NODE:
            out.tabs(depth);
            out.literal("&");
            out.append(NodeAccess::entityName(static_cast<const EntityReference*>(node)));
            out.literal(";");
            return false;
        default:
            // Documents, fragments and the rest only hold their children, one level deeper.
            if (!hasChildren)
                return false;
            frame = {node, depth, depth + 1, false};
            return true;
    }
}

void writeClosing(OutBuffer& out, const OpenContainer& frame) {
    if (NodeAccess::type(frame.node) != Node::ELEMENT_NODE)
        return;
    const std::string& name = NodeAccess::tagName(static_cast<const Element*>(frame.node));
    const size_t tabs = frame.indentClose && frame.depth > 0 ? static_cast<size_t>(frame.depth) : 0;
    const size_t need = tabs + name.size() + 2 + 8;
    if (need <= OutBuffer::kSize) {
        char* d = OutBuffer::putTabs(out.room(need), tabs);
        const InternedName& interned = static_cast<const InternedName&>(name);
        if (interned.tagEndLength != 0) {
            std::memcpy(d, interned.tagEnd, InternedName::kPieceRoom);
            out.commit(d + interned.tagEndLength);
            return;
        }
        d = OutBuffer::putLiteral(d, "</");
        d = copyBytes(d, name.data(), name.size());
        out.commit(OutBuffer::putLiteral(d, ">\r\n"));
        return;
    }
    out.tabs(static_cast<int>(tabs));
    out.literal("</");
    out.append(name);
    out.literal(">\r\n");
}

}  // namespace

// Nodes lie in their arena in document order, which the walk follows: asking for the memory a
// few kilobytes ahead keeps the next nodes on their way while the current one is written (the
// walk itself reads one node's links before it knows the next).
constexpr size_t kPrefetchAhead = 4096;

void writeTree(std::ostream& stream, const Node* root, int depth) {
    OutBuffer out(stream);
    std::vector<OpenContainer> open;
    const Node* node = root;
    int nodeDepth = depth;
    for (;;) {
        __builtin_prefetch(reinterpret_cast<const char*>(node) + kPrefetchAhead);
        OpenContainer frame{};
        if (writeOpening(out, node, nodeDepth, frame)) {
            open.push_back(frame);
            node = NodeAccess::firstChild(node);
            nodeDepth = frame.childDepth;
            continue;
        }
        // The node is complete: go to its next sibling, closing finished parents on the way.
        for (;;) {
            if (node == root) {
                out.flush();
                return;
            }
            if (const Node* next = NodeAccess::nextSibling(node)) {
                node = next;
                nodeDepth = open.back().childDepth;
                break;
            }
            writeClosing(out, open.back());
            node = open.back().node;
            open.pop_back();
        }
    }
}

}  // namespace dom::internal
