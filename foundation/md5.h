#pragma once
// MD5 message digest (RFC 1321).

#include <cstddef>
#include <cstdint>

// State of one running digest. Not shared between threads; each caller keeps its own.
struct MD5Context {
    uint32_t bitCount[2];  // length of the input so far in bits, low word first
    uint32_t state[4];     // the running A, B, C, D words
    uint8_t input[64];     // bytes of the block not yet complete
    uint8_t digest[16];    // the result, filled by MD5Final
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* bytes, size_t length);
// Pads, appends the length and leaves the 16-byte digest in context->digest.
void MD5Final(MD5Context* context);
