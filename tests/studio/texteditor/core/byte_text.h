#pragma once
// A text holding exactly the given bytes, NULs and bytes of 0x80 and up included.

#include <cstdint>
#include <string>

#include "foundation/text.h"

namespace corvane::test {

inline CText TextOf(const std::string& s) {
    CText text;
    text.AssignBytes(s.data(), static_cast<uint32_t>(s.size()));
    return text;
}

}  // namespace corvane::test
