#pragma once
// Hexadecimal digits as the program writes and reads them: upper case out, either case in.

#include <cstdint>

inline constexpr char kHexDigits[] = "0123456789ABCDEF";
// For the few texts whose form is lower case, such as a digest.
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// 0-15 for a hexadecimal digit of either case, -1 otherwise (bytes above 0x7F included).
constexpr int32_t HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}
