#include "xmltree/internal/tree_writer.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <memory>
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

// Output buffer that reaches the stream in large blocks. It remembers the last two bytes it
// passed on, so that text escaping can see a "]]" written just before it.
class OutBuffer {
public:
    static constexpr size_t kSize = 256 * 1024;

    explicit OutBuffer(std::ostream& stream)
        : stream_(stream), buffer_(new char[kSize]), pos_(buffer_.get()), end_(pos_ + kSize) {}
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    // Room for `length` bytes at the returned position (null when a piece that large can never
    // fit); the caller writes there and hands the new end to commit().
    char* room(size_t length) {
        if (static_cast<size_t>(end_ - pos_) < length) {
            flush();
            if (length > kSize)
                return nullptr;
        }
        return pos_;
    }
    void commit(char* newEnd) { pos_ = newEnd; }

    void append(const char* text, size_t length) {
        if (char* at = room(length)) {
            pos_ = copyBytes(at, text, length);
            return;
        }
        stream_.write(text, static_cast<std::streamsize>(length));
        rememberTail(text, length);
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

template <Escape kind>
const uint8_t* tableOf() {
    return kind == Escape::kText ? kTables.text : kTables.attribute;
}

// Writes one byte, escaped for `kind`.
template <Escape kind>
inline char* escapeOne(const OutBuffer& out, char* dest, char c) {
    switch (tableOf<kind>()[static_cast<unsigned char>(c)]) {
        case kPlain:
            *dest++ = c;
            break;
        case kAmp:
            dest = copyBytes(dest, "&amp;", 5);
            break;
        case kLess:
            dest = copyBytes(dest, "&lt;", 4);
            break;
        case kGreater:
            // Only the sequence "]]>" is not allowed in character data.
            if (out.bracketsBefore(dest)) {
                dest = copyBytes(dest, "&gt;", 4);
            } else {
                *dest++ = '>';
            }
            break;
        case kQuote:
            dest = copyBytes(dest, "&quot;", 6);
            break;
        case kCr:
            dest = copyBytes(dest, "&#13;", 5);
            break;
        case kLf:
            dest = copyBytes(dest, "&#10;", 5);
            break;
        case kTab:
            dest = copyBytes(dest, "&#9;", 4);
            break;
    }
    return dest;
}

#if defined(__SSE2__)
// Bit i is set when byte i of the 16 at `p` needs escaping for `kind`.
template <Escape kind>
inline unsigned specialsMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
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
#endif

// Escapes `data` into `dest`, which has room for six bytes per input byte.
template <Escape kind>
char* escapeInto(const OutBuffer& out, char* dest, const char* p, size_t n) {
    const uint8_t* table = tableOf<kind>();
    size_t i = 0;
#if defined(__SSE2__)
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
#endif
    for (; i < n; ++i) {
        const char c = p[i];
        if (table[static_cast<unsigned char>(c)] == kPlain) {
            *dest++ = c;
        } else {
            dest = escapeOne<kind>(out, dest, c);
        }
    }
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
