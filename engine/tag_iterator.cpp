#include "engine/tag_iterator.h"

#include <cstring>

#include "foundation/ascii_compare.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

inline bool StartsNestedTag(const char* p, const char* end) {
    if (end - p < 2) {
        return false;
    }
    return p[1] == '@' || (p[1] == '/' && end - p >= 3 && p[2] == '@');
}

// The first "@" in [p, end), or null. Tags lie close together: the next 16 bytes are looked at
// at once before the search goes to memchr.
inline const char* FindAt(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('@')));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    return static_cast<const char*>(std::memchr(p, '@', end - p));
}

// The first syntax character in [p, end), or end.
inline const char* SkipPlain(const char* p, const char* end) {
    while (p < end && !kSyntax.syntax[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

// Offset of the first "<@", "</@" or "@@" at or after `from`, or -1. Every start holds an "@"
// within its first three characters, so the scan jumps from "@" to "@" and looks back.
int64_t FindTagStart(const char* base, uint32_t length, uint32_t from) {
    const char* end = base + length;
    const char* p = base + from;
    while (p < end) {
        const char* at = FindAt(p, end);
        if (at == nullptr) {
            return -1;
        }
        const int64_t j = at - base;
        if (j >= static_cast<int64_t>(from) + 2 && at[-2] == '<' && at[-1] == '/') {
            return j - 2;
        }
        if (j >= static_cast<int64_t>(from) + 1 && at[-1] == '<') {
            return j - 1;
        }
        if (at + 1 < end && at[1] == '@') {
            return j;
        }
        p = at + 1;
    }
    return -1;
}

bool ParseShortForm(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                    const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                    uint32_t* tagLength) {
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
    for (; p < end; ++p) {
        const char c = *p;
        if (IsSpace(c)) {
            break;
        }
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

bool ParseLongForm(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                   const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                   uint32_t* tagLength) {
    const char* p = start + 1;
    int32_t count = 0;
    int32_t quoteDepth = 0;
    char quoteKind = 0;
    int32_t brackets = 0;
    int32_t nested = 0;
    for (;;) {
        if (count >= tokenLimit) {
            return false;
        }
        const char* tokenStart = p;
        bool named = false;
        for (;;) {
            p = SkipPlain(p, end);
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
                        ++nested;
                    } else if (c == '>') {
                        --nested;  // at top level the ">" ended the tag above
                    } else if (c == '=' && nested == 0) {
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

}  // namespace

bool ParseMetaTag(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                  const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                  uint32_t* tagLength, bool* shortForm) {
    if (start == nullptr || end == nullptr || start >= end || tokenCount == nullptr ||
        tokenStarts == nullptr || tokenNamed == nullptr || tokenLengths == nullptr ||
        tagLength == nullptr) {
        return false;
    }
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

// ---------------------------------------------------------------------------------------------

void CTagName::Set(const char* bytes, uint32_t n) {
    if (buffer_ != nullptr && n < capacity_) {
        std::memcpy(buffer_, bytes, n);
        buffer_[n] = 0;
        length_ = n + 1;
        return;
    }
    AssignBytes(bytes, n);
}

void CTagName::Empty() {
    if (buffer_ != nullptr) {
        buffer_[0] = 0;
    }
    length_ = 0;
}

// ---------------------------------------------------------------------------------------------

CTagIterator::CTagIterator(CText* text) : text_(text), tagName_(uint32_t{15}) {
    Refresh();
}

CTagIterator::~CTagIterator() = default;

void CTagIterator::Refresh() {
    data_ = text_ != nullptr ? text_->GetString() : nullptr;
    limit_ = CharCount();
}

void CTagIterator::Reset(uint32_t position) {
    position_ = position;
    Refresh();
    fresh_ = true;
}

bool CTagIterator::Next() {
    tagName_.Empty();
    if (text_ == nullptr || text_->IsEmpty()) {
        return false;
    }
    Refresh();
    if (!fresh_) {
        ++position_;
    }
    if (position_ >= limit_) {
        return false;
    }
    const int64_t start = FindTagStart(data_, limit_, position_);
    if (start < 0) {
        return false;
    }
    char* tag = const_cast<char*>(data_) + start;
    if (!ParseMetaTag(tag, data_ + limit_, kMaxTagTokens, &tokenCount_, tokenStarts_, tokenNamed_,
                      tokenLengths_, &tagLength_, &shortForm_)) {
        tokenCount_ = 0;
        return false;
    }
    tagName_.Set(tokenStarts_[0], tokenLengths_[0]);
    tagStart_ = tag;
    position_ = static_cast<uint32_t>(start);
    fresh_ = false;
    return true;
}

bool CTagIterator::TokenHasName(int32_t token, const char* name, uint32_t nameLength) const {
    return tokenLengths_[token] > nameLength && tokenStarts_[token][nameLength] == '=' &&
           AsciiCompareBytesNoCase(tokenStarts_[token], name, nameLength) == 0;
}

bool CTagIterator::ValueAfterEquals(int32_t token, uint32_t nameLength, CText* out,
                                    bool unquote) const {
    if (out == nullptr) {
        return true;
    }
    const uint32_t skip = nameLength + 1;
    out->AssignBytes(tokenStarts_[token] + skip, tokenLengths_[token] - skip);
    if (unquote) {
        out->Unquote();
    }
    return true;
}

bool CTagIterator::GetAttribute(const CText& name, int32_t index, CText* out, bool unquote) const {
    return GetAttribute(name.GetString(), index, out, unquote);
}

bool CTagIterator::GetAttribute(const char* name, int32_t index, CText* out, bool unquote) const {
    const uint32_t nameLength = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    const int32_t at = index < 0 ? index + tokenCount_ : index;
    int32_t skipped = -1;
    if (index != 0 && at > 0 && at < tokenCount_) {
        if (!tokenNamed_[at]) {
            if (out != nullptr) {
                out->AssignBytes(tokenStarts_[at], tokenLengths_[at]);
                if (unquote) {
                    out->Unquote();
                }
            }
            return true;
        }
        if (nameLength == 0) {
            const void* equals = std::memchr(tokenStarts_[at], '=', tokenLengths_[at]);
            const uint32_t before =
                static_cast<uint32_t>(static_cast<const char*>(equals) - tokenStarts_[at]);
            return ValueAfterEquals(at, before, out, unquote);
        }
        if (TokenHasName(at, name, nameLength)) {
            return ValueAfterEquals(at, nameLength, out, unquote);
        }
        skipped = at;
    }
    if (nameLength == 0) {
        return false;
    }
    for (int32_t k = 1; k < tokenCount_; ++k) {
        if (k != skipped && tokenNamed_[k] && TokenHasName(k, name, nameLength)) {
            return ValueAfterEquals(k, nameLength, out, unquote);
        }
    }
    return false;
}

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
    const char* name = tagName_.GetString() + 1;
    const uint32_t n = tagName_.GetCharCount() - 1;

    int32_t depth = 1;
    int64_t closeStart = -1;
    for (uint32_t at = contentStart + 1; at < chars;) {
        const bool nameHere = at + n <= chars && AsciiCompareBytesNoCase(base + at, name, n) == 0 &&
                              (at + n == chars || !IsAsciiLetter(base[at + n]));
        if (!nameHere) {
            ++at;
            continue;
        }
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
    if (!ParseMetaTag(base + closeStart, base + chars, kMaxTagTokens, &closeTokens,
                      closeTokenStarts, closeNamed, closeLengths, &closeLength)) {
        return false;
    }

    const uint32_t contentLength = static_cast<uint32_t>(closeStart) - contentStart;
    uint32_t skip = 0;
    if (skip < contentLength && base[contentStart + skip] == '\r') {
        ++skip;
    }
    if (skip < contentLength && base[contentStart + skip] == '\n') {
        ++skip;
    }
    if (out != nullptr) {
        out->AssignBytes(base + contentStart + skip, contentLength - skip);
    }
    tagLength_ += contentLength + closeLength;
    RemoveLineBreakAfterTag();
    return true;
}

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
    const uint32_t at = position_ + tagLength_;
    if (at < CharCount() && text_->GetString()[at] == '\r') {
        text_->ReplaceBytes(at, 1, nullptr, 0);
    }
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
    text->Unquote();
    if (text->Find("<@", 0, true) < 0) {
        CTagIterator tags(text);
        if (!tags.Next()) {
            // The scanner would end the value at a bare quote; the tags give the characters back.
            text->ReplaceAllExact("'", "<@SQ>");
            text->ReplaceAllExact("\"", "<@DQ>");
        }
    }
    CText quoted("'");
    quoted.AppendText(*text);
    quoted.AppendChar('\'');
    text->AssignText(quoted);
}

bool HasMetaTag(const CText& text) {
    // The scanner edits nothing, but it walks a text it may be given to change.
    CText copy(text);
    CTagIterator tags(&copy);
    return tags.Next();
}
