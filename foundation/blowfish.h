#pragma once
// Blowfish block cipher: 64-bit blocks, 16 rounds, keys of 1 to 72 bytes.

#include <cstddef>
#include <cstdint>

#include "platform/win32/win_types.h"

// Key-dependent tables of one key. Read-only once keyed, so one schedule may be shared by
// threads that only cipher with it.
struct BlowfishSchedule {
    uint32_t p[18];
    uint32_t s[4][256];
};

namespace Blowfish {

constexpr size_t kBlockSize = 8;
constexpr size_t kMaxKeyLength = 72;

// Builds the schedule for the key (the tables start from the digits of pi). A key length of 0
// or above kMaxKeyLength, or a null key, is refused: false, and the schedule is not touched.
bool SetKey(BlowfishSchedule& schedule, size_t keyLength, const BYTE* key);

// Enciphers (encrypt true) or deciphers one block held as its two big-endian halves.
void Block(uint32_t& left, uint32_t& right, const BlowfishSchedule& schedule, bool encrypt);

// CBC over whole blocks, each read and written as two big-endian halves. Source and destination
// are the same buffer or do not overlap. The 8-byte vector ends as the last cipher block, ready
// to continue the chain. A length that is not a multiple of 8 is refused in both directions
// (false; destination and vector untouched): a short last block would need bytes beyond the
// buffer, so callers pad their data to whole blocks first.
bool CipherBuffer(const BYTE* source, BYTE* destination, size_t length,
                  const BlowfishSchedule& schedule, BYTE iv[kBlockSize], bool encrypt);

}  // namespace Blowfish
