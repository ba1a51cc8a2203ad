#include "studio/shell/core/password_scrambler.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "foundation/encipher.h"
#include "foundation/settings.h"

const char* const kRegistryPasswordKeySetting = "RegistryPasswordKey";
const char* const kProjectPasswordKeySetting = "ProjectPasswordKey";

namespace {

constexpr size_t kBlock = 8;
constexpr char kPad = '\n';

// Built-in keys: four characters and the groups of a GUID joined by underscores; the project
// file's key is framed by two underscores on each side. 40 characters each.
constexpr const char* kBuiltInRegistryKey = "CvRg6E1F9A3C_52D7_4B8E_A0C4_7D93F15E28B6";
constexpr const char* kBuiltInProjectKey = "__1C84E7B2_9F30_4A6D_B5E1_03C7A9D246F8__";

// Eight unpredictable bytes: a vector that reveals nothing of the password and differs
// between two stores of the same one.
void RandomVector(BYTE iv[kBlock]) {
    size_t filled = 0;
    while (filled < kBlock) {
        ssize_t got = getrandom(iv + filled, kBlock - filled, 0);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // No getrandom in this kernel: the library's source is the system's as well.
            std::random_device device;
            for (; filled < kBlock; ++filled)
                iv[filled] = static_cast<BYTE>(device());
        }
    }
}

}  // namespace

void EncipherStoredPassword(CString& text, const char* key) {
    std::string padded = text.Str();
    size_t length = padded.empty() ? kBlock : (padded.size() + kBlock - 1) / kBlock * kBlock;
    padded.resize(length, kPad);

    BYTE iv[kBlock];
    RandomVector(iv);
    EncipherBuffer(reinterpret_cast<BYTE*>(padded.data()), padded.size(), iv, key, FALSE);

    std::string stored(reinterpret_cast<const char*>(iv), kBlock);
    stored += padded;
    text = CString(std::string_view(stored));
}

void DecipherStoredPassword(CString& text, const char* key) {
    if (text.GetLength() <= static_cast<int>(kBlock))
        return;
    const std::string& stored = text.Str();
    BYTE iv[kBlock];
    std::memcpy(iv, stored.data(), kBlock);
    // A damaged form may end in a partial block, which cannot be deciphered: it is dropped.
    std::string body = stored.substr(kBlock);
    body.resize(body.size() / kBlock * kBlock);
    if (!DecipherBuffer(reinterpret_cast<BYTE*>(body.data()), body.size(), iv, key, FALSE))
        body.clear();
    size_t end = body.find(kPad);
    if (end != std::string::npos)
        body.resize(end);
    text = CString(std::string_view(body));
}

std::string GetRegistryPasswordKey() {
    return GetSecretSetting(kRegistryPasswordKeySetting, kBuiltInRegistryKey);
}

std::string GetProjectPasswordKey() {
    return GetSecretSetting(kProjectPasswordKeySetting, kBuiltInProjectKey);
}
