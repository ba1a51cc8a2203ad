#pragma once
// The find and replace engine as the actions' property walk uses it, and the match that names a
// place inside an action. The text editor's find engine (`CSearchEngine`) implements the
// interface; the find dialog hands it to an action for one walk (SetSearchEngine).
//
// A match and an engine are used by one thread at a time.

#include <cstdint>

#include "foundation/text.h"

// A range in a text; start -1 when there is none.
class CTextMatch {
public:
    virtual ~CTextMatch() = default;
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

// A match inside an action: the property id and the item index (the row of a list entry) of the
// text it lies in, and through CTextMatch the range in that text.
class CActionMatch : public CTextMatch {
public:
    void SetLocation(int32_t propertyId, int32_t index) {
        propertyId_ = propertyId;
        index_ = index;
    }
    int32_t GetPropertyId() const { return propertyId_; }
    int32_t GetPropertyIndex() const { return index_; }

private:
    int32_t propertyId_ = 0;
    int32_t index_ = 0;
};

class ISearchEngine {
public:
    virtual ~ISearchEngine() = default;
    // Searches the subject from the start position: 0 when found (the match is filled), 1 when
    // not found. The subject becomes the engine's subject text.
    virtual int32_t FindFirst(CActionMatch& match, const CText& subject, int32_t start) = 0;
    // Continues after the match in the subject text; same results.
    virtual int32_t FindNext(CActionMatch& match, int32_t flag) = 0;
    // Replaces the current match in the subject text; 0 on success.
    virtual int32_t Replace(CActionMatch& match) = 0;
    virtual void GetSubjectText(CText& out, int32_t raw) = 0;
    virtual void SetSubjectText(const CText& text) = 0;
};
