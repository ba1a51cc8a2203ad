/*
 * Maps an attribute's value kind to display text and a thread-safety number to a string id.
 */
#include "studio/dialogs/core/object_page_rules.h"

#include "metaobj/handler.h"

namespace corvane::dialogs {

CString ObjectDetailValue(const MetaObj::CObjectProperty& property) {
    CString value;
    if (property.m_word1 == kObjectValueText)
        value = property.m_value.GetNarrow();
    else if (property.m_word1 == kObjectValueNumber)
        value.Format("%ld", static_cast<long>(static_cast<int32_t>(property.m_word2)));
    return value;
}

UINT ThreadSafetyTextId(uint32_t value) {
    return value == 0   ? kThreadSafeNoTextId
           : value == 1 ? kThreadSafeYesTextId
                        : kThreadSafeUnknownTextId;
}

}  // namespace corvane::dialogs
