#pragma once
// The byte scrambling of the older stored forms (run-only chunk files, stored logins): each byte
// rotated within its 8 bits by the same number of places. One rotation for every reader and
// writer, so whatever one part of the system scrambled another reads back. It hides bytes from
// a casual look; it protects nothing.
//
// Thread-safe (pure).

#include <cstddef>
#include <cstdint>

inline constexpr int kByteRotationBits = 3;

inline void RotateBytesForward(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((bytes[i] << kByteRotationBits) | (bytes[i] >> (8 - kByteRotationBits)));
}

inline void RotateBytesBack(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((bytes[i] >> kByteRotationBits) | (bytes[i] << (8 - kByteRotationBits)));
}
