#pragma once
// Readers and writers for byte-exact formats: big-endian for the chunk records of application
// files and every other layout stored most significant byte first, little-endian for the layouts
// stored least significant byte first (words the older program left in its own order, flat
// object blocks, UTF-16LE texts). Formats are always read and written through these, never by
// copying structs, so the host's byte order never leaks into a file.
//
// The pointers must address at least 2 or 4 bytes; no alignment is required. Thread-safe.

#include <cstdint>

inline uint32_t GetBigEndian32(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void PutBigEndian32(void* bytes, uint32_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

inline uint16_t GetBigEndian16(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return uint16_t((uint32_t(p[0]) << 8) | uint32_t(p[1]));
}

inline void PutBigEndian16(void* bytes, uint16_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

inline uint32_t GetLittleEndian32(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void PutLittleEndian32(void* bytes, uint32_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

inline uint64_t GetLittleEndian64(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return uint64_t(GetLittleEndian32(p)) | (uint64_t(GetLittleEndian32(p + 4)) << 32);
}

inline void PutLittleEndian64(void* bytes, uint64_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    PutLittleEndian32(p, uint32_t(value));
    PutLittleEndian32(p + 4, uint32_t(value >> 32));
}

inline uint16_t GetLittleEndian16(const void* bytes) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return uint16_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8));
}

inline void PutLittleEndian16(void* bytes, uint16_t value) {
    auto* p = static_cast<uint8_t*>(bytes);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
