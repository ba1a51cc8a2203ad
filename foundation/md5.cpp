/*
 * Computes MD5 digests over data that arrives in pieces of any length. MD5Init must come first;
 * MD5Update then counts the bits, compresses whole 64-byte blocks and keeps the remainder in the
 * context's input buffer. MD5Final pads through MD5Update itself and leaves the result in the
 * context's digest field. All progress lives in the caller's context, so separate contexts do not
 * affect each other.
 */
#include "foundation/md5.h"

#include <cstring>

#include "foundation/byte_order.h"

namespace {

// Integer parts of 2^32 * |sin(i)| for i = 1..64, one per step.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Requires n from 1 to 31, because shifting a 32-bit value by 32 is undefined. The steps below use
// 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}


// In each step the terms that do not depend on the newest word (b) are summed first, so the
// dependency chain through b stays as short as possible.

// (b & c) | (~b & d), with one operation fewer.
inline void RoundF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    // Where a bit of b is 1, d ^ (c ^ d) leaves c; where it is 0, d remains.
    a = b + RotateLeft(a + x + t + (d ^ (b & (c ^ d))), s);
}

// (b & d) | (c & ~d): the two halves never share a bit, so they are added one at a time and
// the half without b is ready early.
inline void RoundG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + RotateLeft(a + x + t + (c & ~d) + (b & d), s);
}

inline void RoundH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + RotateLeft(a + x + t + ((c ^ d) ^ b), s);
}

inline void RoundI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + RotateLeft(a + x + t + (c ^ (b | ~d)), s);
}

// Folds whole 64-byte blocks into the state.
void Compress(uint32_t state[4], const uint8_t* data, size_t blocks) {
    // The state is worked on in locals and stored back once after the last block; with no blocks
    // it comes out unchanged.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = GetLittleEndian32(data + 4 * i);
        // Kept for the additions after the 64 steps, which mix the block's starting state back in.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        const uint32_t* t = kSine;

        // Each step overwrites its first argument, and the next step takes that word as its b. The
        // roles therefore move on by one place per step and return to the start after four, so the
        // steps cannot be reordered.
        RoundF(a, b, c, d, x[0], t[0], 7);
        RoundF(d, a, b, c, x[1], t[1], 12);
        RoundF(c, d, a, b, x[2], t[2], 17);
        RoundF(b, c, d, a, x[3], t[3], 22);
        RoundF(a, b, c, d, x[4], t[4], 7);
        RoundF(d, a, b, c, x[5], t[5], 12);
        RoundF(c, d, a, b, x[6], t[6], 17);
        RoundF(b, c, d, a, x[7], t[7], 22);
        RoundF(a, b, c, d, x[8], t[8], 7);
        RoundF(d, a, b, c, x[9], t[9], 12);
        RoundF(c, d, a, b, x[10], t[10], 17);
        RoundF(b, c, d, a, x[11], t[11], 22);
        RoundF(a, b, c, d, x[12], t[12], 7);
        RoundF(d, a, b, c, x[13], t[13], 12);
        RoundF(c, d, a, b, x[14], t[14], 17);
        RoundF(b, c, d, a, x[15], t[15], 22);

        // Word index runs 1 + 5i modulo 16.
        RoundG(a, b, c, d, x[1], t[16], 5);
        // Here i = 1, so the index is 1 + 5 = 6; at i = 3 it is 16, which wraps to word 0.
        RoundG(d, a, b, c, x[6], t[17], 9);
        RoundG(c, d, a, b, x[11], t[18], 14);
        RoundG(b, c, d, a, x[0], t[19], 20);
        RoundG(a, b, c, d, x[5], t[20], 5);
        RoundG(d, a, b, c, x[10], t[21], 9);
        RoundG(c, d, a, b, x[15], t[22], 14);
        RoundG(b, c, d, a, x[4], t[23], 20);
        RoundG(a, b, c, d, x[9], t[24], 5);
        RoundG(d, a, b, c, x[14], t[25], 9);
        RoundG(c, d, a, b, x[3], t[26], 14);
        RoundG(b, c, d, a, x[8], t[27], 20);
        RoundG(a, b, c, d, x[13], t[28], 5);
        RoundG(d, a, b, c, x[2], t[29], 9);
        RoundG(c, d, a, b, x[7], t[30], 14);
        RoundG(b, c, d, a, x[12], t[31], 20);

        // Word index runs 5 + 3i modulo 16.
        RoundH(a, b, c, d, x[5], t[32], 4);
        RoundH(d, a, b, c, x[8], t[33], 11);
        RoundH(c, d, a, b, x[11], t[34], 16);
        RoundH(b, c, d, a, x[14], t[35], 23);
        RoundH(a, b, c, d, x[1], t[36], 4);
        RoundH(d, a, b, c, x[4], t[37], 11);
        RoundH(c, d, a, b, x[7], t[38], 16);
        RoundH(b, c, d, a, x[10], t[39], 23);
        RoundH(a, b, c, d, x[13], t[40], 4);
        RoundH(d, a, b, c, x[0], t[41], 11);
        RoundH(c, d, a, b, x[3], t[42], 16);
        RoundH(b, c, d, a, x[6], t[43], 23);
        RoundH(a, b, c, d, x[9], t[44], 4);
        RoundH(d, a, b, c, x[12], t[45], 11);
        RoundH(c, d, a, b, x[15], t[46], 16);
        RoundH(b, c, d, a, x[2], t[47], 23);

        // Word index runs 7i modulo 16.
        RoundI(a, b, c, d, x[0], t[48], 6);
        // At i = 1 the index is 7; at i = 3 it is 21, which wraps to word 5.
        RoundI(d, a, b, c, x[7], t[49], 10);
        RoundI(c, d, a, b, x[14], t[50], 15);
        RoundI(b, c, d, a, x[5], t[51], 21);
        RoundI(a, b, c, d, x[12], t[52], 6);
        RoundI(d, a, b, c, x[3], t[53], 10);
        RoundI(c, d, a, b, x[10], t[54], 15);
        RoundI(b, c, d, a, x[1], t[55], 21);
        RoundI(a, b, c, d, x[8], t[56], 6);
        RoundI(d, a, b, c, x[15], t[57], 10);
        RoundI(c, d, a, b, x[6], t[58], 15);
        RoundI(b, c, d, a, x[13], t[59], 21);
        RoundI(a, b, c, d, x[4], t[60], 6);
        RoundI(d, a, b, c, x[11], t[61], 10);
        RoundI(c, d, a, b, x[2], t[62], 15);
        RoundI(b, c, d, a, x[9], t[63], 21);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

// The count is stored as two 32-bit halves, the low one at index 0.
uint64_t BitCount(const MD5Context* context) {
    return uint64_t(context->bitCount[1]) << 32 | context->bitCount[0];
}

}  // namespace

void MD5Init(MD5Context* context) {
    context->bitCount[0] = 0;
    context->bitCount[1] = 0;
    // The standard MD5 starting values; with others the digests would not match those of other
    // implementations.
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    std::memset(context->input, 0, sizeof context->input);
    std::memset(context->digest, 0, sizeof context->digest);
}

void MD5Update(MD5Context* context, const void* bytes, size_t length) {
    // Returning early also keeps a null pointer with length 0 away from memcpy.
    if (length == 0)
        return;
    const auto* in = static_cast<const uint8_t*>(bytes);
    const uint64_t bits = BitCount(context);
    // Bytes waiting in the input buffer, derived from the bit count: after 70 bytes, 560 bits >> 3
    // is 70, and 70 & 63 is 6. No separate counter is kept, so the bit count and the buffer must
    // change together.
    size_t held = size_t(bits >> 3) & 63;
    // The length is kept modulo 2^64 bits, as the padding records it.
    const uint64_t total = bits + (uint64_t(length) << 3);
    context->bitCount[0] = uint32_t(total);
    context->bitCount[1] = uint32_t(total >> 32);

    if (held != 0) {
        const size_t room = 64 - held;
        // A piece that exactly fills the room is compressed at once, so at most 63 bytes wait
        // between calls.
        if (length < room) {
            std::memcpy(context->input + held, in, length);
            return;
        }
        std::memcpy(context->input + held, in, room);
        Compress(context->state, context->input, 1);
        in += room;
        length -= room;
    }
    const size_t blocks = length / 64;
    if (blocks != 0) {
        // Whole blocks are read straight from the caller's memory, without a pass through the
        // input buffer.
        Compress(context->state, in, blocks);
        in += blocks * 64;
        length -= blocks * 64;
    }
    // The input buffer is empty by now, so the rest goes to its start.
    if (length != 0)
        std::memcpy(context->input, in, length);
}

void MD5Final(MD5Context* context) {
    // Taken before the padding goes in, because MD5Update below adds the padding to the count,
    // while the recorded length must cover the message alone.
    const uint64_t bits = BitCount(context);
    uint8_t tail[72];
    const size_t held = size_t(bits >> 3) & 63;
    // One 0x80 byte, zeros up to 56 modulo 64, then the bit length as 64 bits little-endian.
    const size_t padding = held < 56 ? 56 - held : 120 - held;
    // With 3 bytes held the padding is 53, and 3 + 53 + 8 = 64 fills one block. With 60 held it is
    // 60, and the total of 128 fills two. The longest case, 56 held, needs 64 + 8 = 72 bytes, the
    // size of tail.
    std::memset(tail, 0, sizeof tail);
    tail[0] = 0x80;
    PutLittleEndian32(tail + padding, uint32_t(bits));
    PutLittleEndian32(tail + padding + 4, uint32_t(bits >> 32));
    // This ends exactly on a block boundary, so the state is complete before the digest is read
    // from it.
    MD5Update(context, tail, padding + 8);
    // The state words go out low byte first, 16 bytes in all. Count and state now include the
    // padding, so the context needs MD5Init before it takes another message.
    for (int i = 0; i < 4; ++i)
        PutLittleEndian32(context->digest + 4 * i, context->state[i]);
}
