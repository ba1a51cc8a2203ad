/*
 * Finds meta tags in a text and splits each into tokens without copying them: apart from the fixed
 * name of a short form, the token pointers lead into the scanned text and go stale when it is
 * edited. A search looks for an "@" that makes a tag start, then parses a long form up to its ">"
 * or a short form up to the first byte that cannot belong to it. Attribute lookups, block
 * extraction and the editing methods work on the tag that Next last made current. An attached scan
 * cache replays earlier results as offsets, after comparing the bytes they depended on.
 */
#include "engine/tag_iterator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/ascii_compare.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// memcmp's answer without its call for the few bytes between two tags of a loop body.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n > 32) {
        return std::memcmp(a, b, n) == 0;
    }
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        // Copying into integers allows eight-byte compares at any alignment.
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) {
            return false;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The text of tag id 2, the name every short-form tag reads as.
const char kShortFormTagName[] = "@VAR";
constexpr uint32_t kShortFormTagNameLength = sizeof kShortFormTagName - 1;

// isspace of the C locale, whatever locale the program runs in.
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Characters that take part in the long-form rules; any other byte only adds to the token.
constexpr bool IsSyntaxChar(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\'' || c == '"' || c == '[' || c == ']' ||
           c == '<' || c == '>' || c == '=';
}

// Built at compile time from IsSyntaxChar, so the byte-by-byte walk and the rule cannot drift
// apart. SyntaxMask writes the same set out by hand and has to change with it.
struct SyntaxTable {
    bool syntax[256];
    constexpr SyntaxTable() : syntax() {
        for (int c = 0; c < 256; ++c) {
            syntax[c] = IsSyntaxChar(static_cast<unsigned char>(c));
        }
    }
};
constexpr SyntaxTable kSyntax;

inline bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsReferenceChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Expects p at a "<" and looks at the one or two bytes after it, never past the end.
inline bool StartsNestedTag(const char* p, const char* end) {
    if (end - p < 2) {
        return false;
    }
    return p[1] == '@' || (p[1] == '/' && end - p >= 3 && p[2] == '@');
}

// True when the "@" at `at` makes a tag start: "<@" and "</@" look back no further than `first`,
// where the search began. *start receives the tag's first character.
inline bool TagStartsAt(const char* at, const char* first, const char* end, const char** start) {
    // The distance from the search start is tested before looking back. Next resumes one byte
    // after the last tag's start, so this limit also keeps the same "<@" from being found twice.
    if (at - first >= 2 && at[-2] == '<' && at[-1] == '/') {
        *start = at - 2;
        return true;
    }
    if (at - first >= 1 && at[-1] == '<') {
        *start = at - 1;
        return true;
    }
    if (at + 1 < end && at[1] == '@') {
        *start = at;
        return true;
    }
    return false;
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that is a syntax character (IsSyntaxChar).
inline unsigned SyntaxMask(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // "<", "=", ">" and the blanks \t to \r are two runs: shifted to the bottom of the signed
    // range, each is one compare.
    const __m128i angles = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(char(0x80 - '<'))),
                                          _mm_set1_epi8(char(0x80 + 3)));
    const __m128i blanks = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(char(0x80 - '\t'))),
                                          _mm_set1_epi8(char(0x80 + 5)));
    __m128i found = _mm_or_si128(angles, blanks);
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(']')));
    return static_cast<unsigned>(_mm_movemask_epi8(found));
}

// A bit for each of the sixteen bytes that is no reference character (IsReferenceChar).
inline unsigned NonReferenceMask(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Letters of either case and the digits are runs, each one compare once shifted to the
    // bottom of the signed range; setting bit 5 folds the capitals onto the small letters.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    // After folding, "@" becomes the byte just below "a" and "[" the byte just after "z", so both
    // fall outside the run of 26.
    const __m128i letters = _mm_cmplt_epi8(_mm_add_epi8(folded, _mm_set1_epi8(char(0x80 - 'a'))),
                                           _mm_set1_epi8(char(0x80 + 26)));
    // Digits are tested on the unfolded bytes: setting bit 5 would turn the control bytes 0x10 to
    // 0x19 into "0" to "9".
    const __m128i digits = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(char(0x80 - '0'))),
                                          _mm_set1_epi8(char(0x80 + 10)));
    __m128i found = _mm_or_si128(letters, digits);
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('$')));
    // The mask so far marks reference characters. It is inverted and cut to sixteen bits, so that
    // the bits above the window do not look like hits.
    return ~static_cast<unsigned>(_mm_movemask_epi8(found)) & 0xFFFFu;
}
#endif

// Finds the syntax characters of one tag in order. Runs between them are a few bytes long:
// sixteen bytes are classified at once and their mask serves every stop among them, so that a
// run's end costs neither a mispredicted branch nor a byte-by-byte walk.
class SyntaxStops {
public:
    explicit SyntaxStops(const char* end) : end_(end) {}

    // The first syntax character in [p, end), or end. `p` never goes back.
    const char* Skip(const char* p) {
#if defined(__SSE2__)
        for (;;) {
            if (window_ != nullptr && p - window_ < 16) {
                // Drops the bits before p. With p five bytes into the window, bits 0 to 4 are
                // cleared and the lowest one left is the next stop.
                const unsigned ahead = mask_ & (~0u << (p - window_));
                if (ahead != 0) {
                    return window_ + __builtin_ctz(ahead);
                }
                p = window_ + 16;
            }
            // A full load would read past the end here, so the last bytes go through the table.
            if (end_ - p < 16) {
                break;
            }
            // The window stays in the object between calls, so several stops within sixteen bytes
            // cost one classification.
            window_ = p;
            mask_ = SyntaxMask(p);
        }
#endif
        while (p < end_ && !kSyntax.syntax[static_cast<unsigned char>(*p)]) {
            ++p;
        }
        return p;
    }

private:
    const char* end_;
    const char* window_ = nullptr;  // the sixteen bytes mask_ classifies
    unsigned mask_ = 0;
};

// Offset of the first "<@", "</@" or "@@" at or after `from`, or -1. Every start holds an "@"
// within its first three characters, so the scan jumps from "@" to "@" and looks back. Tags lie
// close together: sixteen bytes are looked at at once, every "@" among them in turn, which
// costs less than a memchr call for the few bytes between two tags.
int64_t FindTagStart(const char* base, uint32_t length, uint32_t from) {
    const char* end = base + length;
    // Looking back from an "@" stops here, even when a "<" stands just before this position.
    const char* const first = base + from;
    const char* p = first;
    const char* start = nullptr;
#if defined(__SSE2__)
    const __m128i ats = _mm_set1_epi8('@');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ats)));
        // Each round clears the lowest set bit, so the candidates are tried from left to right and
        // the first tag start wins.
        for (; mask != 0; mask &= mask - 1) {
            if (TagStartsAt(p + __builtin_ctz(mask), first, end, &start)) {
                return start - base;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '@' && TagStartsAt(p, first, end, &start)) {
            return start - base;
        }
    }
    return -1;
}

// Always gives two tokens, the fixed name and the reference. For "@@a$b[1,2]" the second is
// "a$b[1,2]", 8 bytes long, and the tag takes 10. The end of the text ends the tag as well, so
// only too small a token limit makes it fail.
[[gnu::always_inline]] inline bool ParseShortForm(const char* start, const char* end,
                                                  int32_t tokenLimit, int32_t* tokenCount,
                                                  const char** tokenStarts, bool* tokenNamed,
                                                  uint32_t* tokenLengths, uint32_t* tagLength) {
    if (tokenLimit < 2) {
        return false;
    }
    tokenStarts[0] = kShortFormTagName;
    tokenNamed[0] = false;
    tokenLengths[0] = kShortFormTagNameLength;

    const char* p = start + 2;
    tokenStarts[1] = p;
    bool named = false;
    int32_t brackets = 0;
#if defined(__SSE2__)
    // The reference's characters change nothing of what the loop below keeps (no blank, "[" or
    // "="): it starts at the first other byte, found sixteen bytes at a time.
    for (; end - p >= 16; p += 16) {
        const unsigned others = NonReferenceMask(p);
        if (others != 0) {
            p += __builtin_ctz(others);
            break;
        }
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        // Tested before the brackets, so a blank ends the tag even inside an index.
        if (IsSpace(c)) {
            break;
        }
        // Inside brackets other characters are taken unseen, such as the comma of "[1,2]"; only
        // nested brackets are counted.
        if (brackets > 0) {
            if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            }
            continue;
        }
        if (c == '[') {
            ++brackets;
        } else if (c == '=') {
            // An "=" outside brackets stays part of the reference and marks the token as named.
            named = true;
        } else if (!IsReferenceChar(c)) {
            break;
        }
    }
    const uint32_t referenceLength = static_cast<uint32_t>(p - tokenStarts[1]);
    tokenNamed[1] = named;
    tokenLengths[1] = referenceLength;
    *tokenCount = 2;
    *tagLength = referenceLength + 2;
    return true;
}

// Walks from one syntax character to the next, keeping count of quotes, brackets and nested tags;
// only where all three are zero can a blank end a token or a ">" end the tag. In <@IF EXPR="a>b">
// the quoted ">" is passed over, which gives the tokens "@IF" and EXPR="a>b" and a tag length of
// 16. Running out of text before the closing ">" is a failure.
[[gnu::always_inline]] inline bool ParseLongForm(const char* start, const char* end,
                                                 int32_t tokenLimit, int32_t* tokenCount,
                                                 const char** tokenStarts, bool* tokenNamed,
                                                 uint32_t* tokenLengths, uint32_t* tagLength) {
    // Only the "<" is skipped, so the first token keeps its "@", and a closing tag reads as
    // "/@IF".
    const char* p = start + 1;
    int32_t count = 0;
    int32_t quoteDepth = 0;
    char quoteKind = 0;
    int32_t brackets = 0;
    int32_t nested = 0;
    SyntaxStops stops(end);
    for (;;) {
        // Checked before a token is begun, so the output arrays are not written past the limit. A
        // tag with more tokens fails as a whole.
        if (count >= tokenLimit) {
            return false;
        }
        const char* tokenStart = p;
        bool named = false;
        for (;;) {
            p = stops.Skip(p);
            if (p >= end) {
                return false;
            }
            const char c = *p;
            const bool topLevel = quoteDepth == 0 && brackets == 0 && nested == 0;
            if (topLevel) {
                if (IsSpace(c)) {
                    break;
                }
                if (c == '>') {
                    tokenStarts[count] = tokenStart;
                    tokenNamed[count] = named;
                    tokenLengths[count] = static_cast<uint32_t>(p - tokenStart);
                    *tokenCount = count + 1;
                    *tagLength = static_cast<uint32_t>(p + 1 - start);
                    return true;
                }
            }
            if (c == '\'' || c == '"') {
                // Quotes alternate in kind: inside one kind only the other opens a nested stretch.
                if (quoteDepth == 0) {
                    quoteDepth = 1;
                    quoteKind = c;
                } else if (c == quoteKind) {
                    // Closing one level returns to the kind around it. In 'a "b" c' the second
                    // double quote goes back to depth 1 and to the single quote, which the last
                    // character then closes.
                    --quoteDepth;
                    quoteKind = quoteKind == '\'' ? '"' : '\'';
                } else {
                    ++quoteDepth;
                    quoteKind = c;
                }
            } else if (c == ']') {
                if (brackets > 0) {
                    --brackets;
                }
            } else if (quoteDepth == 0) {
                if (c == '[' && nested == 0) {
                    ++brackets;
                } else if (brackets == 0) {
                    if (c == '<' && StartsNestedTag(p, end)) {
                        // Counting the nested tag keeps its blanks and its ">" from ending the
                        // outer token, as in <@A X=<@B Y>>.
                        ++nested;
                    } else if (c == '>') {
                        --nested;  // at top level the ">" ended the tag above
                    } else if (c == '=' && nested == 0) {
                        // Only an "=" outside quotes, brackets and nested tags makes the token
                        // named, so "a=b" in quotes remains a positional value.
                        named = true;
                    }
                }
            }
            ++p;
        }
        tokenStarts[count] = tokenStart;
        tokenNamed[count] = named;
        tokenLengths[count] = static_cast<uint32_t>(p - tokenStart);
        ++count;
        // Blanks between tokens, and before the ">", belong to the tag but to no token.
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        if (p >= end) {
            return false;
        }
        if (*p == '>') {
            *tokenCount = count;
            *tagLength = static_cast<uint32_t>(p + 1 - start);
            return true;
        }
    }
}

// ParseMetaTag past its checks of the arguments, which the scanner's own calls always pass. The
// scanner parses a tag every few dozen bytes: the checks, and the calls of a function of nine
// arguments, cost it a tenth of its instructions, so the parse is built into it.
[[gnu::always_inline]] inline bool ParseTag(const char* start, const char* end, int32_t tokenLimit,
                                            int32_t* tokenCount, const char** tokenStarts,
                                            bool* tokenNamed, uint32_t* tokenLengths,
                                            uint32_t* tagLength, bool* shortForm) {
    bool parsed = false;
    bool isShort = false;
    if (*start == '<') {
        parsed = ParseLongForm(start, end, tokenLimit, tokenCount, tokenStarts, tokenNamed,
                               tokenLengths, tagLength);
    } else if (*start == '@' && end - start >= 2 && start[1] == '@') {
        isShort = true;
        parsed = ParseShortForm(start, end, tokenLimit, tokenCount, tokenStarts, tokenNamed,
                                tokenLengths, tagLength);
    }
    if (parsed && shortForm != nullptr) {
        *shortForm = isShort;
    }
    return parsed;
}

}  // namespace

// The entry for callers outside the scanner, and for the closing tag of a block. Start must stand
// on the tag's first character, since nothing is searched for here; shortForm may be null.
bool ParseMetaTag(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                  const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                  uint32_t* tagLength, bool* shortForm) {
    if (start == nullptr || end == nullptr || start >= end || tokenCount == nullptr ||
        tokenStarts == nullptr || tokenNamed == nullptr || tokenLengths == nullptr ||
        tagLength == nullptr) {
        return false;
    }
    return ParseTag(start, end, tokenLimit, tokenCount, tokenStarts, tokenNamed, tokenLengths,
                    tagLength, shortForm);
}

// ---------------------------------------------------------------------------------------------

CTagName::CTagName(uint32_t room) {
    buffer_ = inline_;
    capacity_ = kInlineRoom;
    inline_[0] = 0;
    // A name of exactly kInlineRoom characters no longer fits inline, because its NUL needs a byte
    // too; hence the one added below.
    if (room >= kInlineRoom) {
        Reserve(room + 1);
    }
}

CTagName::~CTagName() {
    // The inline room belongs to the object; leave nothing for CData to free.
    if (IsInline()) {
        buffer_ = nullptr;
        capacity_ = 0;
        length_ = 0;
    }
}

// Once the name is on the heap the base class manages its growth. Only the first move out of the
// inline room is made here, because that room must not be handed to an allocator.
bool CTagName::Reserve(uint32_t n) {
    if (!IsInline()) {
        return CText::Reserve(n);
    }
    if (n <= kInlineRoom) {
        return true;
    }
    char* fresh = static_cast<char*>(std::malloc(n));
    if (fresh == nullptr) {
        // The members have not been touched yet, so a failed allocation leaves the name whole in
        // its inline room.
        return false;
    }
    // At least one byte is copied, so even an empty name does not leave the new buffer starting
    // with unset memory.
    std::memcpy(fresh, inline_, length_ > 0 ? length_ : 1);
    buffer_ = fresh;
    capacity_ = n;
    return true;
}

void CTagName::Free() {
    if (!IsInline()) {
        CText::Free();
        // After the heap block is gone the name goes back to its inline room, so it still has a
        // buffer to write to.
        buffer_ = inline_;
        capacity_ = kInlineRoom;
    }
    Empty();
}

void CTagName::SetLong(const char* bytes, uint32_t n) {
    AssignBytes(bytes, n);
}

// ---------------------------------------------------------------------------------------------

CTagIterator::CTagIterator(CText* text) : text_(text), tagName_(uint32_t{15}) {
    Refresh();
}

CTagIterator::~CTagIterator() = default;

void CTagIterator::Reset(uint32_t position) {
    // Next takes the text's buffer and length afresh: nothing reads them before it.
    position_ = position;
    fresh_ = true;
}

// Moves to the next tag at or after the current position, first through the cache and then by
// scanning. The current tag is what the lookups and block methods use, so they need a true result
// from here first.
bool CTagIterator::Next() {
    // The last tag's name and cache entry are dropped before any early return, so a failed search
    // does not leave them behind. It also lets go of the entry pointer before a new insertion can
    // move the entries.
    tagName_.Empty();
    entry_ = nullptr;
    if (text_ == nullptr || text_->IsEmpty()) {
        return false;
    }
    Refresh();
    // The search goes on one byte after the last tag's start, not after its end, so tags nested in
    // its attributes are visited too. After a Reset the given position itself is searched.
    if (!fresh_) {
        ++position_;
    }
    if (position_ >= limit_) {
        return false;
    }
    if (cache_ != nullptr) {
        const int32_t cached = NextFromCache();
        // A 2 means that the cache has no usable answer and the text must be scanned; the rest is
        // final, with 1 for a tag.
        if (cached != 2) {
            return cached == 1;
        }
    }
    const uint32_t from = position_;
    const int64_t start = FindTagStart(data_, limit_, position_);
    if (start < 0) {
        if (cache_ != nullptr) {
            StoreInCache(from, CTagScanCache::Found::kNone, 0);
        }
        return false;
    }
    char* tag = const_cast<char*>(data_) + start;
    if (!ParseTag(tag, data_ + limit_, kMaxTagTokens, &tokenCount_, tokenStarts_, tokenNamed_,
                  tokenLengths_, &tagLength_, &shortForm_)) {
        // A start that does not parse ends the search. The token count is cleared because the
        // failed parse may have overwritten some of the arrays.
        tokenCount_ = 0;
        if (cache_ != nullptr) {
            StoreInCache(from, CTagScanCache::Found::kMalformed, 0);
        }
        return false;
    }
    // The name is copied, so unlike the tokens it outlives an edit of the text. GetBlockContent
    // depends on that name.
    tagName_.Set(tokenStarts_[0], tokenLengths_[0]);
    tagStart_ = tag;
    position_ = static_cast<uint32_t>(start);
    fresh_ = false;
    if (cache_ != nullptr) {
        StoreInCache(from, CTagScanCache::Found::kTag, static_cast<uint32_t>(start));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void CTagScanCache::Bind(const CText& text) {
    // Keeps its own copy of the bytes, against which later texts are compared. Entries and tokens
    // are offsets into the old bytes, so they are emptied together with them.
    bytes_.assign(TextOrEmpty(text), text.GetCharCount());
    entries_.clear();
    tokens_.clear();
    cursor_ = 0;
}

// Entries are sorted by search position. A walk that repeats an earlier one asks in that same
// order, so the entry under the cursor is tried first; otherwise a binary search finds the place
// and sets the cursor behind it.
CTagScanCache::Entry* CTagScanCache::Find(uint32_t from) {
    if (cursor_ < entries_.size() && entries_[cursor_].from == from) {
        return &entries_[cursor_++];
    }
    size_t low = 0;
    size_t high = entries_.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (entries_[middle].from < from) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == entries_.size() || entries_[low].from != from) {
        return nullptr;
    }
    cursor_ = low + 1;
    return &entries_[low];
}

void CTagIterator::UseScanCache(CTagScanCache* cache) {
    cache_ = cache;
    entry_ = nullptr;
    if (cache_ != nullptr) {
        cache_->cursor_ = 0;
    }
}

// Returns 1 for a tag, 0 when no tag follows, -1 for a malformed one and 2 when the text has to be
// scanned. For a tag it leaves the same state behind as a scan in Next would.
int32_t CTagIterator::NextFromCache() {
    const std::string& bytes = cache_->bytes_;
    // Equal length is required because some results depend on where the text ends. It also keeps
    // each stored offset inside the current text.
    if (limit_ != bytes.size()) {
        return 2;
    }
    CTagScanCache::Entry* entry = cache_->Find(position_);
    // Only the bytes that decided this result are compared, so a change elsewhere in the text does
    // not stop the entry from serving.
    if (entry == nullptr || !SameBytes(data_ + entry->from, bytes.data() + entry->from,
                                       entry->decidedTo - entry->from)) {
        return 2;
    }
    if (entry->found == CTagScanCache::Found::kNone) {
        return 0;
    }
    if (entry->found == CTagScanCache::Found::kMalformed) {
        tokenCount_ = 0;
        return -1;
    }
    char* tag = const_cast<char*>(data_) + entry->start;
    const CTagScanCache::Token* tokens = cache_->tokens_.data() + entry->firstToken;
    for (int32_t k = 0; k < entry->tokenCount; ++k) {
        // Offsets become pointers into the present text, which may lie at another address than the
        // one scanned before.
        tokenStarts_[k] = tag + tokens[k].offset;
        tokenLengths_[k] = tokens[k].length;
        tokenNamed_[k] = tokens[k].named;
    }
    if (entry->shortForm) {
        // A short form's first token is not in the text, so its stored offset 0 is replaced by the
        // fixed name.
        tokenStarts_[0] = kShortFormTagName;
    }
    tokenCount_ = entry->tokenCount;
    tagLength_ = entry->tagLength;
    shortForm_ = entry->shortForm;
    tagName_.Set(tokenStarts_[0], tokenLengths_[0]);
    tagStart_ = tag;
    position_ = entry->start;
    fresh_ = false;
    entry_ = entry;
    return 1;
}

// Files what the search from this position found, but only if the bytes behind the result are the
// cache's own. A result for altered text would otherwise be served for the original.
void CTagIterator::StoreInCache(uint32_t from, CTagScanCache::Found found, uint32_t start) {
    if (cache_ == nullptr || limit_ != cache_->bytes_.size()) {
        return;
    }
    // The bytes a result depends on: up to the tag's end (and the byte that ended a short form),
    // or the rest of the text when no tag was made.
    uint32_t decidedTo = limit_;
    if (found == CTagScanCache::Found::kTag) {
        // For "@@x+1" starting at 0 the tag is 3 bytes long and 4 bytes decide it: with a letter
        // in place of the "+" the reference would have gone on.
        decidedTo = std::min(limit_, start + tagLength_ + (shortForm_ ? 1u : 0u));
    }
    if (!SameBytes(data_ + from, cache_->bytes_.data() + from, decidedTo - from)) {
        return;
    }
    std::vector<CTagScanCache::Entry>& entries = cache_->entries_;
    // Insertion at the lower bound keeps the entries sorted, which the binary search in Find
    // needs.
    auto at = std::lower_bound(
        entries.begin(), entries.end(), from,
        [](const CTagScanCache::Entry& entry, uint32_t key) { return entry.from < key; });
    if (at != entries.end() && at->from == from) {
        return;  // an entry that did not serve: the text differed there
    }
    CTagScanCache::Entry entry;
    entry.from = from;
    entry.decidedTo = decidedTo;
    entry.found = found;
    if (found == CTagScanCache::Found::kTag) {
        entry.shortForm = shortForm_;
        entry.start = start;
        entry.tagLength = tagLength_;
        entry.tokenCount = tokenCount_;
        entry.firstToken = static_cast<uint32_t>(cache_->tokens_.size());
        const char* tag = data_ + start;
        for (int32_t k = 0; k < tokenCount_; ++k) {
            // The name of a short form lies outside the text, so an offset from the tag would mean
            // nothing; 0 is stored and the form flag tells the reader.
            const bool own = !(shortForm_ && k == 0);
            cache_->tokens_.push_back({own ? static_cast<uint32_t>(tokenStarts_[k] - tag) : 0u,
                                       tokenLengths_[k], tokenNamed_[k]});
        }
    }
    at = entries.insert(at, entry);
    // The walk goes forward, so the entry it asks for next can only lie after this one.
    cache_->cursor_ = static_cast<size_t>(at - entries.begin()) + 1;
    if (found == CTagScanCache::Found::kTag) {
        entry_ = &*at;
    }
}

bool CTagIterator::TokenHasName(int32_t token, const char* name, uint32_t nameLength) const {
    // The length must exceed the name's, so that the byte tested for "=" still belongs to the
    // token. A longer name with the same beginning fails that test.
    return tokenLengths_[token] > nameLength && tokenStarts_[token][nameLength] == '=' &&
           AsciiCompareBytesNoCase(tokenStarts_[token], name, nameLength) == 0;
}

// Returns the token's index and where its value begins, or -1. The position is tried first and the
// name second. Index 0 means no position, and negative ones count from the end: -1 with 4 tokens
// is token 3.
int32_t CTagIterator::FindAttribute(const char* name, uint32_t nameLength, int32_t index,
                                    uint32_t* valueOffset) const {
    const int32_t at = index < 0 ? index + tokenCount_ : index;
    int32_t skipped = -1;
    if (index != 0 && at > 0 && at < tokenCount_) {
        if (!tokenNamed_[at]) {
            *valueOffset = 0;  // a positional token is taken whole
            return at;
        }
        // Without a name to check, whatever name the token carries is accepted and its value
        // begins after the first "=".
        if (nameLength == 0) {
            const void* equals = std::memchr(tokenStarts_[at], '=', tokenLengths_[at]);
            *valueOffset =
                static_cast<uint32_t>(static_cast<const char*>(equals) - tokenStarts_[at]) + 1;
            return at;
        }
        if (TokenHasName(at, name, nameLength)) {
            *valueOffset = nameLength + 1;
            return at;
        }
        // The token at the position bears another name, so the search by name need not test it
        // again.
        skipped = at;
    }
    if (nameLength == 0) {
        return -1;
    }
    // Starts at 1 because token 0 is the tag's own name. The first match wins when an attribute is
    // repeated.
    for (int32_t k = 1; k < tokenCount_; ++k) {
        if (k != skipped && tokenNamed_[k] && TokenHasName(k, name, nameLength)) {
            *valueOffset = nameLength + 1;
            return k;
        }
    }
    return -1;
}

bool CTagIterator::GetAttribute(const CText& name, int32_t index, CText* out, bool unquote) const {
    return GetAttribute(name.GetString(), index, out, unquote);
}

bool CTagIterator::GetAttribute(const char* name, int32_t index, CText* out, bool unquote) const {
    const uint32_t nameLength = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    return GetAttribute(name, nameLength, index, out, unquote);
}

// When the attribute is absent the output stays untouched. A null output asks only whether it is
// there.
bool CTagIterator::GetAttribute(const char* name, uint32_t nameLength, int32_t index, CText* out,
                                bool unquote) const {
    uint32_t offset = 0;
    const int32_t token = FindAttribute(name, nameLength, index, &offset);
    if (token < 0) {
        return false;
    }
    if (out != nullptr) {
        out->AssignBytes(tokenStarts_[token] + offset, tokenLengths_[token] - offset);
        if (unquote) {
            out->Unquote();
        }
    }
    return true;
}

// Hands out the value without copying it. The bytes lie inside the tag and carry no NUL of their
// own, so the length must be used, and they are good only until the text is edited.
bool CTagIterator::GetAttributeBytes(const char* name, uint32_t nameLength, int32_t index,
                                     const char** bytes, uint32_t* length, bool unquote) const {
    uint32_t offset = 0;
    const int32_t token = FindAttribute(name, nameLength, index, &offset);
    if (token < 0) {
        return false;
    }
    const char* value = tokenStarts_[token] + offset;
    uint32_t count = tokenLengths_[token] - offset;
    // One pair of equal quotes goes, as CText::Unquote takes it.
    if (unquote && count >= 2 && (value[0] == '\'' || value[0] == '"') &&
        value[count - 1] == value[0]) {
        ++value;
        count -= 2;
    }
    *bytes = value;
    *length = count;
    return true;
}

// Takes the token raw, with its name and quotes. Unlike in the attribute lookup, index 0 is valid
// here and gives the tag's name.
bool CTagIterator::GetToken(int32_t index, CText* out) const {
    const int32_t at = index < 0 ? index + tokenCount_ : index;
    if (at < 0 || at >= tokenCount_) {
        return false;
    }
    if (out != nullptr) {
        out->AssignBytes(tokenStarts_[at], tokenLengths_[at]);
    }
    return true;
}

bool CTagIterator::IsNamedToken(int32_t index) const {
    const int32_t at = index < 0 ? index + tokenCount_ : index;
    return at >= 0 && at < tokenCount_ && tokenNamed_[at];
}

bool CTagIterator::FindTag(const CText& name) {
    while (Next()) {
        if (tagName_ == name) {
            return true;
        }
    }
    return false;
}

// The argument is both question and answer: it brings the prefix and receives the full name found.
// An empty prefix accepts the next tag of any name. On failure it keeps the prefix.
bool CTagIterator::FindTagWithPrefix(CText* name) {
    if (name == nullptr) {
        return false;
    }
    const uint32_t prefixLength = name->GetCharCount();
    while (Next()) {
        if (tagName_.GetCharCount() >= prefixLength &&
            AsciiCompareBytesNoCase(tagName_.GetString(), name->GetString(), prefixLength) == 0) {
            name->AssignText(tagName_);
            return true;
        }
    }
    return false;
}

// Expects the opening tag to be current, finds its matching closing tag and widens the current tag
// over the whole block. An edit made with the tag's position and length then covers opening tag,
// content and closing tag.
bool CTagIterator::GetBlockContent(CText* out) {
    if (text_ == nullptr || tagName_.GetCharCount() < 2) {
        return false;
    }
    const char* base = text_->GetString();
    const uint32_t chars = CharCount();
    const uint32_t contentStart = position_ + tagLength_;
    if (contentStart >= chars) {
        return false;
    }
    // Skips the "@" of the name, because the loop finds the bare name first and then looks back
    // for "<@" or "</@".
    const char* name = tagName_.GetString() + 1;
    const uint32_t n = tagName_.GetCharCount() - 1;

    int32_t depth = 1;
    int64_t closeStart = -1;
    for (uint32_t at = contentStart + 1; at < chars;) {
        // A letter right after the name means a longer one, so "IFEMPTY" is not counted as "IF".
        const bool nameHere = at + n <= chars && AsciiCompareBytesNoCase(base + at, name, n) == 0 &&
                              (at + n == chars || !IsAsciiLetter(base[at + n]));
        if (!nameHere) {
            ++at;
            continue;
        }
        // A block of the same name inside this one needs its own closing tag. In "a<@IF
        // x>b</@IF>c</@IF>" the depth goes from 1 to 2, back to 1 and to 0 at the last tag.
        if (base[at - 1] == '@' && base[at - 2] == '<') {
            ++depth;
        } else if (at >= 3 && base[at - 1] == '@' && base[at - 2] == '/' && base[at - 3] == '<') {
            if (--depth == 0) {
                closeStart = at - 3;
                break;
            }
        }
        at += n;
    }
    if (closeStart < 0) {
        return false;
    }

    int32_t closeTokens = 0;
    const char* closeTokenStarts[kMaxTagTokens];
    bool closeNamed[kMaxTagTokens];
    uint32_t closeLengths[kMaxTagTokens];
    uint32_t closeLength = 0;
    // The closing tag is parsed for its length, which can be more than the name suggests: "</@IF
    // >" takes 7 bytes.
    if (!ParseMetaTag(base + closeStart, base + chars, kMaxTagTokens, &closeTokens,
                      closeTokenStarts, closeNamed, closeLengths, &closeLength)) {
        return false;
    }

    const uint32_t contentLength = static_cast<uint32_t>(closeStart) - contentStart;
    // One line break directly after the opening tag is left out of the content, be it CR, LF or
    // both in that order. A second one is kept.
    uint32_t skip = 0;
    if (skip < contentLength && base[contentStart + skip] == '\r') {
        ++skip;
    }
    if (skip < contentLength && base[contentStart + skip] == '\n') {
        ++skip;
    }
    if (out != nullptr) {
        // The content is taken before the line break is removed below, since that edit can move
        // the buffer that base points to.
        out->AssignBytes(base + contentStart + skip, contentLength - skip);
    }
    tagLength_ += contentLength + closeLength;
    RemoveLineBreakAfterTag();
    return true;
}

// Cuts the text off behind the current tag and returns the tag's length. The tokens are given up
// because the edit may move the bytes they point to.
uint32_t CTagIterator::TruncateAfterTag() {
    const uint32_t end = position_ + tagLength_;
    if (text_ != nullptr) {
        text_->KeepMid(0, end);
    }
    tokenCount_ = 0;
    Refresh();
    limit_ = end;
    return tagLength_;
}

// Removes the text before the current tag, which then starts at 0. Its length still holds, but its
// tokens do not, because the bytes have moved.
void CTagIterator::DiscardBefore() {
    if (text_ == nullptr) {
        return;
    }
    if (position_ > 0 && position_ <= CharCount()) {
        text_->ReplaceBytes(0, position_, nullptr, 0);
    }
    Refresh();
    tagStart_ = text_->GetString();
    position_ = 0;
    tokenCount_ = 0;
}

void CTagIterator::RemoveLineBreakAfterTag() {
    if (text_ == nullptr) {
        return;
    }
    // Both edits lie behind the tag, so its position and length stay right.
    const uint32_t at = position_ + tagLength_;
    if (at < CharCount() && text_->GetString()[at] == '\r') {
        text_->ReplaceBytes(at, 1, nullptr, 0);
    }
    // Looks at the same offset again: once the CR is gone, the LF of a CRLF pair has moved into
    // its place.
    if (at < CharCount() && text_->GetString()[at] == '\n') {
        text_->ReplaceBytes(at, 1, nullptr, 0);
    }
    Refresh();
}

// ---------------------------------------------------------------------------------------------

void QuoteTagValue(CText* text) {
    if (text == nullptr) {
        return;
    }
    if (text->IsEmpty()) {
        text->AssignString("''");
        return;
    }
    // Quotes already around the value go first, so that it is not quoted twice.
    text->Unquote();
    // A value holding a tag keeps its quotes as they are, since some may belong to that tag's
    // attributes. The text search settles the "<@" case cheaply, and the scanner catches "@@" and
    // "</@". A plain value such as it's becomes 'it<@SQ>s'.
    if (text->Find("<@", 0, true) < 0) {
        CTagIterator tags(text);
        if (!tags.Next()) {
            // The scanner would end the value at a bare quote; the tags give the characters back.
            text->ReplaceAllExact("'", "<@SQ>");
            text->ReplaceAllExact("\"", "<@DQ>");
        }
    }
    // The quoted text is built apart because the value is still being read while the opening quote
    // is already written.
    CText quoted("'");
    quoted.AppendText(*text);
    quoted.AppendChar('\'');
    text->AssignText(quoted);
}

bool HasMetaTag(const CText& text) {
    // The scanner edits nothing, but it walks a text it may be given to change.
    CText copy(text);
    CTagIterator tags(&copy);
    // The answer covers the first tag start in the text, which must also parse to its end; a lone
    // "<@" without a ">" gives false.
    return tags.Next();
}
