#pragma once
// The MD5 digest of some bytes as lowercase hexadecimal, for checking long outputs by their digest.

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/md5.h"

namespace corvane::test {

inline std::string Md5Hex(const std::string& bytes) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes.data(), bytes.size());
    MD5Final(&context);
    std::string hex;
    char pair[3];
    for (uint8_t b : context.digest) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

}  // namespace corvane::test
