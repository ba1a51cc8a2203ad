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

#include "foundation/text.h"

constexpr int32_t kMaxTagTokens = 32;

// Parses the tag at `start` (text ends at `end`). Fills at most `tokenLimit` entries of the three
// token arrays. False when `start` begins neither "<" nor "@@", when the tag has more tokens than
// the limit, and when a long-form tag has no closing ">" before `end`. Token 0 of the short form
// points to a static "@VAR".
bool ParseMetaTag(const char* start, const char* end, int32_t tokenLimit, int32_t* tokenCount,
                  const char** tokenStarts, bool* tokenNamed, uint32_t* tokenLengths,
                  uint32_t* tagLength, bool* shortForm = nullptr);

// The scanner's copy of the current tag's name, refilled in place for every tag.
class CTagName : public CText {
public:
    explicit CTagName(uint32_t room) : CText(room) {}
    // Copies the bytes straight into the buffer while they fit, else assigns them.
    void Set(const char* bytes, uint32_t n);
    void Empty();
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
    void Refresh();
    uint32_t CharCount() const { return text_ != nullptr ? text_->GetCharCount() : 0; }
    bool ValueAfterEquals(int32_t token, uint32_t nameLength, CText* out, bool unquote) const;
    bool TokenHasName(int32_t token, const char* name, uint32_t nameLength) const;

    CText* text_;
    const char* data_ = nullptr;
    char* tagStart_ = nullptr;
    uint32_t position_ = 0;
    uint32_t limit_ = 0;
    bool fresh_ = true;
    bool shortForm_ = false;
    int32_t tokenCount_ = 0;
    const char* tokenStarts_[kMaxTagTokens] = {};
    bool tokenNamed_[kMaxTagTokens] = {};
    uint32_t tokenLengths_[kMaxTagTokens] = {};
    CTagName tagName_;
    uint32_t tagLength_ = 0;
};

// Turns *text into an attribute value that the scanner reads back as the text: wrapped in
// single quotes, an existing pair of equal outer quotes dropped, and, in a text without tags,
// ' and " written as <@SQ> and <@DQ>. An empty text becomes ''.
void QuoteTagValue(CText* text);

// True when the scanner finds a tag in the text.
bool HasMetaTag(const CText& text);
