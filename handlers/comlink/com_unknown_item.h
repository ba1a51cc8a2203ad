#pragma once
// The value kind for what comlink cannot otherwise show: a 32-bit number kept as it came (the
// first 32 bits of an unrepresentable VARIANT), shown and read in hexadecimal.

#include <cstdint>

#include "metaobj/items.h"

namespace MetaObj {

class CMetaObjectUnknown : public CMetaObjectItem {
public:
    explicit CMetaObjectUnknown(uint32_t value = 0);
    CMetaObjectItem* Clone() const override;
    // Upper-case hexadecimal without leading zeros ("FF").
    void GetValueText(CWideString& out) const override;
    // A null or empty text gives 0; otherwise the leading hexadecimal digits (either case), so
    // "1a" gives 26. Digits beyond 32 bits are dropped rather than wrapped.
    void SetValueText(const CWideString& text) override;
    uint32_t GetValue() const { return m_value; }
    void SetValue(uint32_t value) { m_value = value; }

private:
    uint32_t m_value;
};

}  // namespace MetaObj
