/*
 * Supplies the steps that turn document text into its enciphered stored form and back. A writer
 * pads first, digests the padded text, derives the vector from that digest and a time, then
 * enciphers in place. The passphrase is fetched anew for each cipher call and overwritten straight
 * after it.
 */
#include "storage/run_only_form.h"

#include <cstring>

#include "foundation/encipher.h"
#include "foundation/md5.h"
#include "foundation/settings.h"

const char* const kRunOnlyPassphraseSetting = "RunOnlyKeyPhrase";

namespace {

constexpr char kDefaultPassphrase[] =
    "TRACE_UNIT_LABELS(\"Generic_Widgets.KNodeTreeFlattenerHandler\")";

void Wipe(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping the zeroing as dead
    // stores; clear() alone may leave the characters in memory.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

}  // namespace

std::string RunOnlyPassphrase() {
    return GetSecretSetting(kRunOnlyPassphraseSetting, kDefaultPassphrase);
}

void PadRunOnlyText(std::string& text) {
    // 13 characters gain three line feeds; 16 or none gain nothing.
    while (text.size() % 8 != 0)
        text.push_back('\n');
}

void DigestRunOnlyText(const void* bytes, size_t length, uint8_t digest[kRunOnlyDigestSize]) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes, length);
    MD5Final(&context);
    std::memcpy(digest, context.digest, kRunOnlyDigestSize);
}

void MakeRunOnlyVector(const uint8_t digest[kRunOnlyDigestSize], uint32_t time,
                       uint8_t vector[kRunOnlyVectorSize]) {
    std::memcpy(vector, digest, kRunOnlyVectorSize);
    // For time 0x01020304, byte 0 is XORed with 0x04 and byte 3 with 0x01.
    for (int i = 0; i < 4; ++i)
        vector[i] ^= uint8_t(time >> (8 * i));
}

bool EncipherRunOnlyText(uint8_t* bytes, size_t length, const uint8_t vector[kRunOnlyVectorSize],
                         bool shortKey) {
    std::string phrase = RunOnlyPassphrase();
    const bool done = EncipherBuffer(bytes, length, vector, phrase.c_str(), shortKey ? 1 : 0);
    Wipe(phrase);
    return done;
}

bool DecipherRunOnlyText(uint8_t* bytes, size_t length, const uint8_t vector[kRunOnlyVectorSize],
                         bool shortKey) {
    std::string phrase = RunOnlyPassphrase();
    const bool done = DecipherBuffer(bytes, length, vector, phrase.c_str(), shortKey ? 1 : 0);
    Wipe(phrase);
    return done;
}
