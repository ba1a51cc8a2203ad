#pragma once
// The meta-tag scanner: the one parser of the tag syntax.
//
// Tags start with "<@" (opening), "</@" (closing) or "@@" (the short form of @VAR). A long-form
// tag runs to the first ">" at top level (outside quotes, [ ] brackets and nested tags) and
// splits into at most 32 blank-separated tokens: token 0 is the name with its "@" or "/@", a
// token with a top-level "=" is a named attribute, any other is positional. The short form
// "@@name[row,col]" reads as a @VAR tag whose token 1 is the reference.
//
// CTagIterator walks the tags of one text in order and makes the edits that tag handlers need
// around a tag. It does not own the text; when the caller changes the text itself it resets the
// position afterwards. An iterator and its text belong to one thread.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/text.h"

constexpr int32_t kMaxTagTokens = 32;

// Parses the tag at `start` (text ends at `end`). Fills at most `tokenLimit` entries of the three
// token arrays. False when `start` begins neither "<" nor "@@", when the tag has more tokens than
// the limit, and when a long-form tag has no closing ">" before `end`. Token 0 of the short form
// points to a static "@VAR".
bool ParseMetaTag(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                  const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                  uint32_t* tagLength, bool* shortForm = nullptr);

// The scanner's copy of the current tag's name, refilled in place for every tag. Names fit the
// inline room almost always, so an iterator costs no allocation; a longer one moves to the heap.
class CTagName : public CText {
public:
    explicit CTagName(uint32_t room);
    ~CTagName() override;
    CTagName(const CTagName&) = delete;
    CTagName& operator=(const CTagName&) = delete;

    bool Reserve(uint32_t n) override;
    void Free() override;
    // Copies the bytes straight into the buffer while they fit, else assigns them.
    void Set(const char* bytes, uint32_t n) {
        if (buffer_ != nullptr && n < capacity_) {
            std::memcpy(buffer_, bytes, n);
            buffer_[n] = 0;
            length_ = n + 1;
            return;
        }
        SetLong(bytes, n);
    }
    void Empty() {
        if (buffer_ != nullptr) {
            buffer_[0] = 0;
        }
        length_ = 0;
    }

private:
    void SetLong(const char* bytes, uint32_t n);

    static constexpr uint32_t kInlineRoom = 32;
    bool IsInline() const { return buffer_ == inline_; }

    char inline_[kInlineRoom];
};

// What the scanner found in a text that is expanded again and again with the same bytes (a loop's
// body, once per pass), so that each of its tags is found and parsed once. An entry serves only
// while the text still holds, over the bytes that decided it, what it was made from: a handler
// that changes the text costs the cache its use, never a wrong tag. One per loop, on its thread.
class CTagScanCache {
public:
    // A value the caller keeps with a tag (the dispatch keeps the tag's handler).
    using Memo = void (*)();

    // Forgets every entry and takes a copy of the text the entries will be found in.
    void Bind(const CText& text);

private:
    friend class CTagIterator;
    enum class Found : uint8_t { kTag, kNone, kMalformed };
    struct Entry {
        uint32_t from = 0;       // where the search began
        uint32_t decidedTo = 0;  // the bytes [from, decidedTo) decided the result
        Found found = Found::kNone;
        bool shortForm = false;
        uint32_t start = 0;
        uint32_t tagLength = 0;
        int32_t tokenCount = 0;
        uint32_t firstToken = 0;  // in tokens_
        Memo memo = nullptr;
        int64_t memoValue = 0;
        uint64_t memoStamp = 0;
        bool hasMemo = false;
    };
    struct Token {
        uint32_t offset;  // from the tag's start; unused for the short form's static name
        uint32_t length;
        bool named;
    };
    // The entry made for a search from `from`, or null.
    Entry* Find(uint32_t from);

    std::string bytes_;
    std::vector<Entry> entries_;  // ordered by `from`
    std::vector<Token> tokens_;
    size_t cursor_ = 0;  // the entry after the last one used: passes go the same way
};

class CTagIterator {
public:
    explicit CTagIterator(CText* text);
    virtual ~CTagIterator();
    CTagIterator(const CTagIterator&) = delete;
    CTagIterator& operator=(const CTagIterator&) = delete;

    // Finds and parses the next tag: at the position right after a Reset, else one character
    // after the current tag's start (so tags inside the current tag's attributes come next).
    // False at the end of the text and at a malformed tag.
    bool Next();
    void Reset(uint32_t position);
    void Restart() { Reset(0); }
    // Finds the tags through the cache from now on (null: scans as usual). The cache must have
    // been bound to the text's bytes and outlive the iterator's use of it.
    void UseScanCache(CTagScanCache* cache);
    // A value kept with the current tag in the cache under `stamp`; false when the tag did not
    // come through the cache or nothing is kept with that stamp.
    bool GetTagMemo(uint64_t stamp, CTagScanCache::Memo* memo) const {
        if (entry_ == nullptr || !entry_->hasMemo || entry_->memoStamp != stamp) {
            return false;
        }
        *memo = entry_->memo;
        return true;
    }
    void SetTagMemo(uint64_t stamp, CTagScanCache::Memo memo) { SetTagMemo(stamp, memo, 0); }
    // The same with a number kept beside the value (what the caller read from the tag's bytes).
    bool GetTagMemo(uint64_t stamp, CTagScanCache::Memo* memo, int64_t* value) const {
        if (!GetTagMemo(stamp, memo)) {
            return false;
        }
        *value = entry_->memoValue;
        return true;
    }
    void SetTagMemo(uint64_t stamp, CTagScanCache::Memo memo, int64_t value) {
        if (entry_ != nullptr) {
            entry_->memo = memo;
            entry_->memoValue = value;
            entry_->memoStamp = stamp;
            entry_->hasMemo = true;
        }
    }

    char* GetTagStart() const { return tagStart_; }
    uint32_t GetPosition() const { return position_; }
    const CText& GetTagName() const { return tagName_; }
    uint32_t GetTagLength() const { return tagLength_; }
    // Handlers that take more text into the tag extend its length.
    void SetTagLength(uint32_t length) { tagLength_ = length; }
    int32_t GetTokenCount() const { return tokenCount_; }
    bool IsShortForm() const { return shortForm_; }
    CText* GetText() const { return text_; }

    // Reads an attribute: at `index` when it is a valid token index (a negative one counts from
    // the end; 0 asks by name only), else the first token "name=..." from token 1 on (ignoring
    // case). A positional token at `index` is taken whole. With `unquote`, one pair of equal
    // quotes around the value goes. False, and `out` untouched, when nothing matches.
    bool GetAttribute(const CText& name, int32_t index, CText* out, bool unquote) const;
    bool GetAttribute(const char* name, int32_t index, CText* out, bool unquote) const;
    // The same with the name's length given (the per-tag readers of the expansion).
    bool GetAttribute(const char* name, uint32_t nameLength, int32_t index, CText* out,
                      bool unquote) const;
    // The same value left where it lies in the text: *bytes and *length (both required) stay
    // valid until the text changes.
    bool GetAttributeBytes(const char* name, uint32_t nameLength, int32_t index, const char** bytes,
                           uint32_t* length, bool unquote) const;
    // The raw token ("NAME='x'"); a negative index counts from the end.
    bool GetToken(int32_t index, CText* out) const;
    bool IsNamedToken(int32_t index) const;

    // Next until the tag name equals `name`, ignoring case.
    bool FindTag(const CText& name);
    // Next until the tag name begins with *name, ignoring case; *name then receives the whole
    // tag name.
    bool FindTagWithPrefix(CText* name);

    // For a block tag (@ROWS ... /@ROWS): copies the text up to the matching closing tag into
    // `out` (less one leading CR and one leading LF), extends the tag over the block and drops one
    // line break after it. False, and nothing changed, when the block is not closed.
    bool GetBlockContent(CText* out);
    // Cuts the text after the current tag; returns the tag length.
    uint32_t TruncateAfterTag();
    // Deletes the text before the current tag, which then starts at offset 0.
    void DiscardBefore();
    // Deletes one CR, then one LF, right after the current tag.
    void RemoveLineBreakAfterTag();

    // Conditional block navigation (@IF, @IFEQUAL, @IFEMPTY with their branches and closers).

    // FindTagWithPrefix, then the unquoted positional values 1 to 3 of the tag found (out3 only
    // when the tag has a third). out1 and out2 are emptied first. False when no tag matches.
    bool FindTagArguments(CText* prefix, CText* out1, CText* out2, CText* out3);
    // Next, then the unquoted values at places 1 and 2 (both emptied first).
    bool NextTagArguments(CText* out1, CText* out2);
    // Reads tags until a conditional one; its tag id, or 0 when no tag is left.
    int32_t NextConditionalTag(CText* out1, CText* out2);
    // From a restart at a text that begins with the opening tag: finds the first branch of the
    // outermost block (length 0 when it has none) and the closer that ends the block. False when
    // the block is not closed.
    bool FindConditionalEnd(CText* out1, CText* out2, uint32_t* branchPosition,
                            uint32_t* branchLength, uint32_t* endPosition, uint32_t* endLength);

private:
    // Takes the text's current buffer and length.
    void Refresh() {
        data_ = text_ != nullptr ? text_->GetString() : nullptr;
        limit_ = CharCount();
    }
    uint32_t CharCount() const { return text_ != nullptr ? text_->GetCharCount() : 0; }
    // The token GetAttribute reads and the offset of the value in it; -1 when none matches.
    int32_t FindAttribute(const char* name, uint32_t nameLength, int32_t index,
                          uint32_t* valueOffset) const;
    bool TokenHasName(int32_t token, const char* name, uint32_t nameLength) const;
    // Next's search and parse from position_ through the cache: 1 a tag, 0 none, -1 a malformed
    // tag, 2 no usable entry.
    int32_t NextFromCache();
    // Keeps the result of a scan from `from` when the text is still the cache's.
    void StoreInCache(uint32_t from, CTagScanCache::Found found, uint32_t start);

    CText* text_;
    const char* data_ = nullptr;
    char* tagStart_ = nullptr;
    uint32_t position_ = 0;
    uint32_t limit_ = 0;
    bool fresh_ = true;
    bool shortForm_ = false;
    int32_t tokenCount_ = 0;
    // Valid below tokenCount_ only; left unset until a tag is parsed.
    const char* tokenStarts_[kMaxTagTokens];
    bool tokenNamed_[kMaxTagTokens];
    uint32_t tokenLengths_[kMaxTagTokens];
    CTagName tagName_;
    uint32_t tagLength_ = 0;
    CTagScanCache* cache_ = nullptr;
    CTagScanCache::Entry* entry_ = nullptr;  // the cache's entry of the current tag
};

// Turns *text into an attribute value that the scanner reads back as the text: wrapped in
// single quotes, an existing pair of equal outer quotes dropped, and, in a text without tags,
// ' and " written as <@SQ> and <@DQ>. An empty text becomes ''.
void QuoteTagValue(CText* text);

// True when the scanner finds a tag in the text.
bool HasMetaTag(const CText& text);
