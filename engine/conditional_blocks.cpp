// Conditional block navigation: the CTagIterator operations that find the branch and the end of
// an @IF, @IFEQUAL or @IFEMPTY block.

#include "engine/conditional_blocks.h"

#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"

namespace {

// A tag missing from this table is passed over by NextConditionalTag, so a new conditional tag
// needs an entry here as well as a place among the openers, branches or closers.
constexpr int32_t kConditionalTagIds[] = {
    kTag_IF,    kTag_IFEQUAL,     kTag_IFEMPTY, kTag_ELSE,        kTag_END_IF,
    kTag_ENDIF, kTag_END_IFEQUAL, kTag_ELSEIF,  kTag_ELSEIFEMPTY, kTag_ELSEIFEQUAL,
};

// Accepts null because callers may leave out outputs they do not need.
void Empty(CText* text) {
    if (text != nullptr) {
        text->Clear();
    }
}

}  // namespace

int32_t ConditionalTagId(const CText& tagName) {
    for (const int32_t id : kConditionalTagIds) {
        if (tagName == TagNameText(id)) {
            return id;
        }
    }
    return 0;
}

bool IsConditionalBranch(int32_t tagId) {
    return tagId == kTag_ELSE || tagId == kTag_ELSEIF || tagId == kTag_ELSEIFEMPTY ||
           tagId == kTag_ELSEIFEQUAL;
}

bool IsConditionalCloser(int32_t tagId) {
    return tagId == kTag_END_IF || tagId == kTag_ENDIF || tagId == kTag_END_IFEQUAL;
}

bool CTagIterator::FindTagArguments(CText* prefix, CText* out1, CText* out2, CText* out3) {
    Empty(out1);
    Empty(out2);
    if (!FindTagWithPrefix(prefix)) {
        return false;
    }
    CText* outs[] = {out1, out2, out3};
    for (int32_t place = 1; place <= 3; ++place) {
        // Place 1 needs a count above 1, so a tokenCount_ of 3 gives places 1 and 2 only.
        if (tokenCount_ > place && outs[place - 1] != nullptr) {
            GetAttribute("", place, outs[place - 1], true);
        }
    }
    return true;
}

bool CTagIterator::NextTagArguments(CText* out1, CText* out2) {
    // Clearing before Next() leaves both outputs empty at the end of the text and keeps an earlier
    // tag's arguments from showing through.
    Empty(out1);
    Empty(out2);
    if (!Next()) {
        return false;
    }
    if (tokenCount_ > 1 && out1 != nullptr) {
        GetAttribute("", 1, out1, true);
    }
    if (tokenCount_ > 2 && out2 != nullptr) {
        GetAttribute("", 2, out2, true);
    }
    return true;
}

int32_t CTagIterator::NextConditionalTag(CText* out1, CText* out2) {
    // Each tag read overwrites the outputs, so on return they belong to the tag whose id is
    // returned.
    while (NextTagArguments(out1, out2)) {
        const int32_t id = ConditionalTagId(tagName_);
        if (id != 0) {
            return id;
        }
    }
    return 0;
}

// The block's own opener must still lie ahead of the iterator, as it is counted here like any
// nested one. On success the iterator stands on the matching closer. Without a branch,
// *branchLength is 0 and *branchPosition is not written.
bool CTagIterator::FindConditionalEnd(CText* out1, CText* out2, uint32_t* branchPosition,
                                      uint32_t* branchLength, uint32_t* endPosition,
                                      uint32_t* endLength) {
    uint32_t ignoredPosition = 0;
    uint32_t ignoredLength = 0;
    uint32_t ignoredEnd = 0;
    uint32_t ignoredEndLength = 0;
    if (branchPosition == nullptr) {
        branchPosition = &ignoredPosition;
    }
    if (branchLength == nullptr) {
        branchLength = &ignoredLength;
    }
    if (endPosition == nullptr) {
        endPosition = &ignoredEnd;
    }
    if (endLength == nullptr) {
        endLength = &ignoredEndLength;
    }

    int32_t opened = 0;
    int32_t closed = 0;
    *branchLength = 0;
    for (;;) {
        const int32_t id = NextConditionalTag(out1, out2);
        if (id == 0) {
            return false;
        }
        if (id == kTag_IFEQUAL || id == kTag_IFEMPTY) {
            ++opened;
        } else if (id == kTag_IF) {
            // <@IF EXPR=.. TRUE=.. FALSE=..> is the one-tag form: it opens no block.
            if (!GetAttribute(AttributeNameText(kAttr_TRUE), 0, nullptr, false) &&
                !GetAttribute(AttributeNameText(kAttr_FALSE), 0, nullptr, false)) {
                // Counting the one-tag form would leave opened one too high, and the search would
                // run past the real closer.
                ++opened;
            }
        } else if (IsConditionalBranch(id)) {
            // Only the first branch at the outermost level counts. In @IF, @IFEQUAL, @ELSE,
            // /@IFEQUAL, @ELSE, /@IF the first @ELSE sees 2 - 0 and is skipped, the second sees 2
            // - 1 and is recorded.
            if (opened - closed == 1 && *branchLength == 0) {
                *branchPosition = position_;
                *branchLength = tagLength_;
            }
        } else if (IsConditionalCloser(id)) {
            ++closed;
            if (closed == opened) {
                *endPosition = position_;
                *endLength = tagLength_;
                return true;
            }
        }
    }
}
