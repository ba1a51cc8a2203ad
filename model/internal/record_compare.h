#pragma once
// Comparing the record arrays and page formats that the search and builder actions hold.

#include <cstdint>

#include "model/builder_pages.h"
#include "model/search_records.h"

// The same number of records, each pair the same by the rule.
template <class Array, class Same>
bool SameRecords(const Array& a, const Array& b, Same same) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (uint32_t i = 0; i < a.GetCount(); ++i) {
        if (!same(a.At(i), b.At(i)))
            return false;
    }
    return true;
}

// Every field of the page format, as a text.
inline bool SamePageFormat(const TPageFormatRec& a, const TPageFormatRec& b) {
    return FieldEquals(a.border, b.border) && FieldEquals(a.cellSpacing, b.cellSpacing) &&
           FieldEquals(a.cellPadding, b.cellPadding) &&
           FieldEquals(a.backgroundColor, b.backgroundColor) &&
           FieldEquals(a.borderColor, b.borderColor);
}
