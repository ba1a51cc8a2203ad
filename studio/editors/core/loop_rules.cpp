/*
 * Converts between a stored For Loop specification and what its editor's controls show.
 * ForLoopShown reads the whole specification into one struct of texts, while the other functions
 * each map a single box entry or field to a stored direction, a label or a property to search.
 */
#include "studio/editors/core/loop_rules.h"

#include "model/loop_actions.h"
#include "studio/shell/core/text_conversion.h"

namespace corvane::editors {

namespace {

CString Shown(const CText& text, const char* whenEmpty = "") {
    // The default replaces only a text of zero characters; a text holding just a blank is shown as
    // it is.
    if (text.GetCharCount() == 0)
        return whenEmpty;
    CString shown;
    CopyTextToString(text, shown);
    return shown;
}

}  // namespace

ForLoopTexts ForLoopShown(const TForSpecification& loop) {
    ForLoopTexts texts;
    texts.loopVariable = Shown(loop.GetLoopVariable());
    texts.start = Shown(loop.GetStart(), "1");
    // The fallbacks differ by way: a stored 0 or 5 shows as "Up", while ForLoopDirectionOf turns
    // every entry except "Up" into -1.
    texts.direction = loop.GetDirection() == -1 ? kForLoopDown : kForLoopUp;
    texts.stop = Shown(loop.GetStop());
    texts.increment = Shown(loop.GetIncrement(), "1");
    return texts;
}

int32_t ForLoopDirectionOf(int entry) {
    return entry == kForLoopUp ? 1 : -1;
}

UINT ForLoopIncrementLabel(int entry) {
    return entry == kForLoopUp ? IDS_FOR_INCREMENT_BY : IDS_FOR_DECREMENT_BY;
}

int32_t ForLoopFindProperty(ForLoopField lastField) {
    switch (lastField) {
        case ForLoopField::kStart:
            return TForSpecification::kPropertyStart;
        case ForLoopField::kDirection:
        case ForLoopField::kStop:
            return TForSpecification::kPropertyStop;
        case ForLoopField::kIncrement:
            return TForSpecification::kPropertyIncrement;
        case ForLoopField::kLoopVariable:
        case ForLoopField::kNone:
            break;
    }
    return TForSpecification::kPropertyLoopVariable;
}

}  // namespace corvane::editors
