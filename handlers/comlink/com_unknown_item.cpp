/*
 * Turns a 32-bit number into hexadecimal text and back for items that comlink can hold only as raw
 * bits.
 */
#include "handlers/comlink/com_unknown_item.h"

#include <cstdio>
#include <new>

namespace MetaObj {

CMetaObjectUnknown::CMetaObjectUnknown(uint32_t value) : m_value(value) {
    GetMutableTypeDesc().SetKind(kTypeUnknown);
}

CMetaObjectItem* CMetaObjectUnknown::Clone() const {
    return new (std::nothrow) CMetaObjectUnknown(*this);
}

void CMetaObjectUnknown::GetValueText(CWideString& out) const {
    // The longest text is eight digits and a terminator, so 16 bytes never cut it short.
    char digits[16] = {};
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(m_value));
    out = CWideString(digits);
}

void CMetaObjectUnknown::SetValueText(const CWideString& text) {
    uint32_t value = 0;
    const char16_t* c = text.IsEmpty() ? nullptr : text.GetString();
    int digits = 0;
    // Stops after eight digits, at the terminator or at the first other character, so "12G" gives
    // 0x12 and "XYZ" gives 0.
    for (; c != nullptr && *c != 0 && digits < 8; ++c, ++digits) {
        uint32_t digit = 0;
        if (*c >= u'0' && *c <= u'9') {
            digit = *c - u'0';
        } else if (*c >= u'a' && *c <= u'f') {
            digit = *c - u'a' + 10;
        } else if (*c >= u'A' && *c <= u'F') {
            digit = *c - u'A' + 10;
        } else {
            break;
        }
        // Earlier digits move up four bits: "2F" goes from 2 to 2 * 16 + 15 = 47.
        value = value << 4 | digit;
    }
    m_value = value;
}

}  // namespace MetaObj
