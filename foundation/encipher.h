#pragma once
// Passphrase encipherment of buffers: Blowfish in CBC mode keyed by the MD5 digest of a phrase.

#include <cstddef>

#include "platform/win32/win_types.h"

// Enciphers the buffer in place. The key is the MD5 digest of the passphrase (without its NUL):
// its first 5 bytes when shortKey is set, else all 16. The chain starts from a copy of the
// 8-byte vector; the caller's vector is not changed. The length must be a multiple of 8: any
// other length, or a null passphrase, is refused (false, buffer unchanged).
bool EncipherBuffer(BYTE* buffer, size_t length, const BYTE iv[8], const char* passphrase,
                    BOOL shortKey);

// The inverse of EncipherBuffer, with the same arguments and the same refusals.
bool DecipherBuffer(BYTE* buffer, size_t length, const BYTE iv[8], const char* passphrase,
                    BOOL shortKey);
