/*
 * Stores 32-bit numbers on a stream in a fixed byte order, so the data reads back alike on every
 * machine.
 */
#include "foundation/stream.h"

#include "foundation/byte_order.h"

bool TStream::WriteUInt32(uint32_t value) {
    unsigned char bytes[4];
    PutLittleEndian32(bytes, value);
    return WriteBytes(bytes, sizeof bytes) == sizeof bytes;
}

bool TStream::ReadUInt32(uint32_t& value) {
    unsigned char bytes[4];
    if (ReadBytes(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    value = GetLittleEndian32(bytes);
    return true;
}
