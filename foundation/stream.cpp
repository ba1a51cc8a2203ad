#include "foundation/stream.h"

bool TStream::WriteUInt32(uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value),
        static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 24),
    };
    return WriteBytes(bytes, sizeof bytes) == sizeof bytes;
}

bool TStream::ReadUInt32(uint32_t& value) {
    unsigned char bytes[4];
    if (ReadBytes(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}
