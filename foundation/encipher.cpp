/*
 * Turns a passphrase into a Blowfish key and runs a buffer through the cipher in place. Both
 * public functions share one helper and differ only in the direction flag; the helper checks its
 * arguments, hashes the phrase, sets the key and then ciphers.
 */
#include "foundation/encipher.h"

#include <cstring>

#include "foundation/blowfish.h"
#include "foundation/md5.h"

namespace {

bool CipherWithPassphrase(BYTE* buffer, size_t length, const BYTE iv[8], const char* passphrase,
                          BOOL shortKey, bool encrypt) {
    if (passphrase == nullptr || iv == nullptr)
        return false;
    if (length % Blowfish::kBlockSize != 0)
        return false;
    // Tested before the buffer pointer, so a null buffer of length 0 succeeds.
    if (length == 0)
        return true;
    if (buffer == nullptr)
        return false;

    MD5Context digest;
    MD5Init(&digest);
    MD5Update(&digest, passphrase, std::strlen(passphrase));
    MD5Final(&digest);

    BlowfishSchedule schedule;
    Blowfish::SetKey(schedule, shortKey ? 5 : sizeof digest.digest, digest.digest);
    BYTE chain[Blowfish::kBlockSize];
    // The cipher gets a local copy as its chaining block, since iv belongs to the caller.
    std::memcpy(chain, iv, sizeof chain);
    const bool done = Blowfish::CipherBuffer(buffer, buffer, length, schedule, chain, encrypt);
    // Key material is not left behind on the stack.
    explicit_bzero(&schedule, sizeof schedule);
    explicit_bzero(&digest, sizeof digest);
    return done;
}

}  // namespace

bool EncipherBuffer(BYTE* buffer, size_t length, const BYTE iv[8], const char* passphrase,
                    BOOL shortKey) {
    return CipherWithPassphrase(buffer, length, iv, passphrase, shortKey, true);
}

bool DecipherBuffer(BYTE* buffer, size_t length, const BYTE iv[8], const char* passphrase,
                    BOOL shortKey) {
    return CipherWithPassphrase(buffer, length, iv, passphrase, shortKey, false);
}
