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
    } else {
        for (size_t i = 0; i < length; ++i)
            dest[i] = source[i];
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
    // Bytes behind the block that a short store may run into beyond the room asked for.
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

    void append(const char* text, size_t length) {
        if (static_cast<size_t>(end_ - pos_) >= length) {
            pos_ = copyBytes(pos_, text, length);
            return;
        }
        appendAfterFlush(text, length);
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    template <size_t N>
    void literal(const char (&text)[N]) {
        append(text, N - 1);
    }
    void tabs(int depth) {
        static const std::string kTabs(64, '\t');
        for (; depth > 64; depth -= 64)
            append(kTabs);
        if (depth > 0)
            append(kTabs.data(), static_cast<size_t>(depth));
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
// Bit i is set when byte i of `v` needs escaping for `kind`.
template <Escape kind>
inline unsigned specialsMask(__m128i v) {
    __m128i hit =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    if (kind == Escape::kText) {
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    } else {
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

template <Escape kind>
inline unsigned specialsMask(const char* p) {
    return specialsMask<kind>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// True when none of the `n` (< 16) bytes at `p` needs escaping. Reads only those bytes; the
// zero padding never needs escaping.
template <Escape kind>
inline bool shortIsPlain(const char* p, size_t n) {
    uint64_t low = 0;
    uint64_t high = 0;
    if (n >= 8) {
        std::memcpy(&low, p, 8);
        std::memcpy(&high, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        low = first;
        high = last;
    } else {
        for (size_t i = 0; i < n; ++i)
            low |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    return specialsMask<kind>(
               _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low))) == 0;
}
#endif

// Escapes `data` into `dest`, which has room for six bytes per input byte.
template <Escape kind>
char* escapeInto(const OutBuffer& out, char* dest, const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    if (n < 16) {
        // Short names and values mostly need no escaping at all.
        if (shortIsPlain<kind>(p, n))
            return copyBytes(dest, p, n);
    } else {
        // Sixteen bytes at a time while nothing needs escaping. A store of sixteen bytes stays
        // within the room: at least sixteen input bytes remain, each with six bytes of room.
        while (i + 16 <= n) {
            const unsigned mask = specialsMask<kind>(p + i);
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
        // The last sixteen bytes of the input cover the rest.
        if (i < n && (specialsMask<kind>(p + n - 16) >> (16 - (n - i))) == 0)
            return copyBytes(dest, p + i, n - i);
    }
#endif
    for (; i < n; ++i)
        dest = escapeOne<kind>(out, dest, p[i]);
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

constexpr int kMaxInlineTabs = 64;
const char kTabs[kMaxInlineTabs + 1] =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Writes an element's indentation, start tag and attributes. Most elements fit one reservation
// of the buffer and are written without further checks; others go piece by piece.
void writeStartTag(OutBuffer& out, const Element* element, int depth) {
    const std::string& name = NodeAccess::tagName(element);
    const uint32_t count = NodeAccess::attributeCount(element);
    const int tabs = depth > 0 ? depth : 0;
    size_t need = static_cast<size_t>(tabs) + 1 + name.size();
    for (uint32_t i = 0; i < count; ++i) {
        const AttrEntry& entry = NodeAccess::attribute(element, i);
        need += 4 + kMaxEscapeGrowth * (entry.name->size() + entry.value.view().size());
    }
    if (tabs <= kMaxInlineTabs && need <= OutBuffer::kSize / 2) {
        char* d = out.room(need);
        d = copyBytes(d, kTabs, static_cast<size_t>(tabs));
        *d++ = '<';
        d = copyBytes(d, name.data(), name.size());
        for (uint32_t i = 0; i < count; ++i) {
            const AttrEntry& entry = NodeAccess::attribute(element, i);
            *d++ = ' ';
            d = escapeInto<Escape::kAttribute>(out, d, entry.name->data(), entry.name->size());
            *d++ = '=';
            *d++ = '"';
            const std::string_view value = entry.value.view();
            d = escapeInto<Escape::kAttribute>(out, d, value.data(), value.size());
            *d++ = '"';
        }
        out.commit(d);
        return;
    }
    out.tabs(depth);
    out.literal("<");
    out.append(name);
    for (uint32_t i = 0; i < count; ++i) {
        const AttrEntry& entry = NodeAccess::attribute(element, i);
        out.literal(" ");
        writeEscaped<Escape::kAttribute>(out, *entry.name);
        out.literal("=\"");
        writeEscaped<Escape::kAttribute>(out, entry.value.view());
        out.literal("\"");
    }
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
    const bool hasChildren = NodeAccess::firstChild(node) != nullptr;
    switch (NodeAccess::type(node)) {
        case Node::ELEMENT_NODE: {
            writeStartTag(out, static_cast<const Element*>(node), depth);
            if (!hasChildren) {
                out.literal(" />\r\n");
                return false;
            }
            out.literal(">");
            const uint16_t first = NodeAccess::type(NodeAccess::firstChild(node));
            if (first == Node::TEXT_NODE || first == Node::CDATA_SECTION_NODE) {
                frame = {node, depth, 0, false};
            } else {
                out.literal("\r\n");
                frame = {node, depth, depth + 1, true};
            }
            return true;
        }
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
    if (frame.indentClose)
        out.tabs(frame.depth);
    out.literal("</");
    out.append(NodeAccess::tagName(static_cast<const Element*>(frame.node)));
    out.literal(">\r\n");
}

}  // namespace

void writeTree(std::ostream& stream, const Node* root, int depth) {
    OutBuffer out(stream);
    std::vector<OpenContainer> open;
    const Node* node = root;
    int nodeDepth = depth;
    for (;;) {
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
