// The block evaluator behind @IF, @IFEQUAL and @IFEMPTY with their @ELSE and @ELSEIF branches.

#include <cstring>

#include "engine/conditional_blocks.h"
#include "engine/query_thread.h"
#include "engine/tag_iterator.h"
#include "engine/vocabulary.h"

namespace {

bool IsOpener(int32_t tagId) {
    return tagId == kTag_IF || tagId == kTag_IFEQUAL || tagId == kTag_IFEMPTY;
}

// Past one CR, then one LF, at `position`.
uint32_t SkipLineBreak(const CText& text, uint32_t position, uint32_t end) {
    const char* bytes = text.GetString();
    if (position < end && bytes[position] == '\r') {
        ++position;
    }
    if (position < end && bytes[position] == '\n') {
        ++position;
    }
    return position;
}

CText Slice(const CText& text, uint32_t start, uint32_t end) {
    CText out;
    if (end > start) {
        out.AssignBytes(text.GetString() + start, end - start);
    }
    return out;
}

// The values of the opening tag that decide the condition.
struct Opener {
    int32_t id = 0;
    uint32_t length = 0;
    bool inlineForm = false;
    CText first;
    CText second;
    CText whenTrue;
    CText whenFalse;
};

bool ReadOpener(CTagIterator* tags, Opener* opener) {
    tags->Restart();
    if (!tags->Next() || tags->GetPosition() != 0) {
        return false;
    }
    opener->id = ConditionalTagId(tags->GetTagName());
    if (!IsOpener(opener->id)) {
        return false;
    }
    opener->length = tags->GetTagLength();
    if (tags->GetTokenCount() > 1) {
        tags->GetAttribute("", 1, &opener->first, true);
    }
    if (tags->GetTokenCount() > 2) {
        tags->GetAttribute("", 2, &opener->second, true);
    }
    // The block scanner opens no block for an @IF with TRUE or FALSE; the evaluator reads the
    // same tag the same way, so that the two never disagree about where a block ends.
    if (opener->id == kTag_IF && tags->GetTokenCount() > 2) {
        const bool hasTrue =
            tags->GetAttribute(AttributeNameText(kAttr_TRUE), 0, &opener->whenTrue, true);
        const bool hasFalse =
            tags->GetAttribute(AttributeNameText(kAttr_FALSE), 0, &opener->whenFalse, true);
        opener->inlineForm = hasTrue || hasFalse;
    }
    return true;
}

// "<@ELSEIF...", in any of its three forms, as "<@IF...".
CText ElseIfAsIf(const CText& tag) {
    constexpr uint32_t kPrefixLength = 8;  // "<@ELSEIF"
    CText out(tag);
    out.ReplaceText(0, kPrefixLength, CText("<@IF"));
    return out;
}

}  // namespace

bool TQueryThread::EvaluateConditional(CText* text, uint32_t* blockLength,
                                       const TExpandOptions& options) {
    if (text == nullptr || text->IsEmpty()) {
        return false;
    }
    CText block(*text);
    // An @ELSEIF chain is walked here one link at a time rather than by expanding each rewritten
    // link, so a long chain adds no nesting.
    for (bool firstLink = true;; firstLink = false) {
        CTagIterator tags(&block);
        Opener opener;
        if (!ReadOpener(&tags, &opener)) {
            return false;
        }
        // The block scanner took every @ELSEIF as a branch, TRUE or FALSE or not.
        opener.inlineForm = opener.inlineForm && firstLink;
        uint32_t branchPosition = 0;
        uint32_t branchLength = 0;
        uint32_t endPosition = 0;
        uint32_t endLength = 0;
        if (!opener.inlineForm) {
            tags.Restart();
            if (!tags.FindConditionalEnd(nullptr, nullptr, &branchPosition, &branchLength,
                                         &endPosition, &endLength)) {
                return false;
            }
        }
        if (firstLink && blockLength != nullptr) {
            *blockLength = opener.inlineForm ? opener.length : endPosition + endLength;
        }

        bool holds = false;
        if (opener.id == kTag_IF) {
            CText expression(opener.first);
            PrepareCalcExpression(expression);
            ExpandMetaTags(&expression, {});
            const int32_t error =
                EvaluateCalc(decimalChar_, currencyChar_, thousandsChar_, expression);
            holds = error == 0 && expression != "0";
        } else {
            CText first(opener.first);
            first.Unquote();
            ExpandMetaTags(&first, {});
            if (opener.id == kTag_IFEMPTY) {
                holds = first.IsEmpty();
            } else {
                CText second(opener.second);
                second.Unquote();
                ExpandMetaTags(&second, {});
                holds =
                    CompareCalc(decimalChar_, currencyChar_, thousandsChar_, first, second) == 0;
            }
        }

        if (expandTooDeep_) {
            text->Clear();  // the open expansions are being unwound
            return true;
        }
        if (opener.inlineForm) {
            CText chosen(holds ? opener.whenTrue : opener.whenFalse);
            chosen.Unquote();
            ExpandMetaTags(&chosen, {.displayText = 1});
            text->AssignText(chosen);
            return true;
        }

        const uint32_t trueStart = SkipLineBreak(block, opener.length, endPosition);
        const bool hasElse = branchLength > 0 && branchPosition >= trueStart &&
                             branchPosition + branchLength <= endPosition;
        const TExpandOptions branchOptions{.early = options.early,
                                           .encodeHtml = options.encodeHtml,
                                           .encodeSql = options.encodeSql,
                                           .displayText = 1};
        if (holds) {
            CText chosen = Slice(block, trueStart, hasElse ? branchPosition : endPosition);
            ExpandMetaTags(&chosen, branchOptions);
            text->AssignText(chosen);
            return true;
        }
        if (!hasElse) {
            text->Clear();
            return true;
        }
        const uint32_t falseStart =
            SkipLineBreak(block, branchPosition + branchLength, endPosition);
        CText falseBranch = Slice(block, falseStart, endPosition);
        CText elseTag = Slice(block, branchPosition, branchPosition + branchLength);
        CTagIterator elseTags(&elseTag);
        const int32_t elseId = elseTags.Next() ? ConditionalTagId(elseTags.GetTagName()) : 0;
        if (elseId == kTag_ELSEIF || elseId == kTag_ELSEIFEMPTY || elseId == kTag_ELSEIFEQUAL) {
            CText link = ElseIfAsIf(elseTag);
            link.AppendText(falseBranch);
            link.AppendString("</@IF>");
            block.AssignText(link);
            continue;
        }
        if (!falseBranch.IsEmpty()) {
            ExpandMetaTags(&falseBranch, branchOptions);
        }
        text->AssignText(falseBranch);
        return true;
    }
}
