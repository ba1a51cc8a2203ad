#pragma once
// The find and replace engine as its callers see it, and the match records it fills. The text
// editor's find engine (`CSearchEngine`) implements the interface; the find dialog hands it to an
// action for one walk (SetSearchEngine), and the document converters make short-lived ones of
// their own.
//
// A match and an engine are used by one thread at a time.

#include <cstdint>

#include "foundation/text.h"

// A range in a text; start -1 when there is none.
class CTextMatch {
public:
    virtual ~CTextMatch() = default;
    // No match: start -1, length 0.
    virtual void Reset() {
        start_ = -1;
        length_ = 0;
    }
    // Stored as given; nothing is checked (a caret is a range of length 0).
    void SetRange(int32_t start, int32_t length) {
        start_ = start;
        length_ = length;
    }
    int32_t GetStart() const { return start_; }
    int32_t GetLength() const { return length_; }

private:
    int32_t start_ = -1;
    int32_t length_ = 0;
};

// A match inside an action or an action editor: the property id (or the editor's control id) of
// the text it lies in, the item (row of a list entry; -1 for the whole control), and through
// CTextMatch the range in that text.
class CActionMatch : public CTextMatch {
public:
    void Reset() override {
        CTextMatch::Reset();
        propertyId_ = 0;
        item_ = 0;
        controlChanged_ = false;
    }
    // Records whether the property differs from the one stored before, so the dialogs know when
    // the match moved to another control.
    void SetLocation(int32_t propertyId, int32_t item) {
        controlChanged_ = propertyId != propertyId_;
        propertyId_ = propertyId;
        item_ = item;
    }
    int32_t GetPropertyId() const { return propertyId_; }
    int32_t GetItem() const { return item_; }
    bool IsControlChanged() const { return controlChanged_; }

private:
    int32_t propertyId_ = 0;
    int32_t item_ = 0;
    bool controlChanged_ = false;
};

class ISearchEngine {
public:
    virtual ~ISearchEngine() = default;
    // Makes the subject the engine's subject text and searches it from the start position:
    // 0 when found (the match is reset, then covers what was found), 1 when not found (start -1,
    // the rest of the match untouched).
    virtual int32_t FindFirst(CTextMatch& match, const CText& subject, int32_t start) = 0;
    // Continues in the subject text after the match; same results. The flag is the caller's
    // and changes nothing in the search.
    virtual int32_t FindNext(CTextMatch& match, int32_t flag) = 0;
    // Replaces the match of the last successful search in the subject text; the match then
    // covers the inserted text. 0.
    virtual int32_t BuildReplacement(CTextMatch& match) = 0;
    // Replaces the match and every later one; the match then lies past the end. 0.
    virtual int32_t ReplaceAll(CTextMatch& match) = 0;
    // The subject text; unless raw, a subject taken from a rich edit control has its CR LF pairs
    // back as single CRs.
    virtual void GetSubjectText(CText& out, int32_t raw) = 0;
    virtual void SetSubjectText(const CText& text) = 0;
};
