/*
 * Turns credentials into the text form kept in application files and back, under a key pair that
 * comes from the settings. Enciphering pads the text, runs the block cipher over it in place and
 * percent-encodes the result; deciphering undoes these steps in reverse order, so both directions
 * need the same key pair. The working buffer of either direction is wiped before the function
 * returns.
 */
#include "model/credential_cipher.h"

#include "base/percent_coding.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#include "foundation/encipher.h"
#include "foundation/settings.h"

const char* const kDataSourceKeyPhraseSetting = "DataSourceKeyPhrase";
const char* const kDataSourceKeyVectorSetting = "DataSourceKeyVector";

namespace {

// The pair that files written before the keys became settings were enciphered with.
constexpr const char kDataSourcePhrase[] = "Seven quiet Ravens guard the OLD harbor gate.";
constexpr const char kDataSourceVector[] = "Rv7q!Z2k";

// Uses explicit_bzero because a compiler may drop an ordinary memset on memory that is about to be
// freed. The string keeps its length and holds zero bytes afterwards.
void Wipe(std::string& text) {
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
}

}  // namespace

TCredentialKey::TCredentialKey(const TCredentialKey& other) : phrase(other.phrase) {
    std::memcpy(vector, other.vector, sizeof vector);
}

TCredentialKey& TCredentialKey::operator=(const TCredentialKey& other) {
    // Without this test the wipe below would zero the phrase before it is copied from itself.
    if (this == &other)
        return *this;
    // Wiped before the assignment, which may free the old buffer or overwrite just the start of it
    // when the new phrase is shorter.
    Wipe(phrase);
    phrase = other.phrase;
    std::memcpy(vector, other.vector, sizeof vector);
    return *this;
}

TCredentialKey::~TCredentialKey() {
    Wipe(phrase);
    explicit_bzero(vector, sizeof vector);
}

TCredentialKey LoadCredentialKey(const char* phraseSetting, const char* defaultPhrase,
                                 const char* vectorSetting, const char* defaultVector) {
    TCredentialKey key;
    key.phrase = GetSecretSetting(phraseSetting, defaultPhrase);
    std::string vector = GetSecretSetting(vectorSetting, defaultVector);
    // The vector falls back on its own: a phrase from the settings is kept even when a vector of,
    // say, 7 characters is replaced by the default.
    if (vector.size() != sizeof key.vector) {
        Wipe(vector);
        vector = defaultVector != nullptr ? defaultVector : "";
    }
    std::memcpy(key.vector, vector.data(), std::min(vector.size(), sizeof key.vector));
    Wipe(vector);
    return key;
}

TCredentialKey DataSourceCredentialKey() {
    return LoadCredentialKey(kDataSourceKeyPhraseSetting, kDataSourcePhrase,
                             kDataSourceKeyVectorSetting, kDataSourceVector);
}

std::string EncodeUrlText(const std::string& bytes) {
    return PercentEncoded(bytes, kAsciiAlphanumerics);
}

std::string DecodeUrlText(const std::string& text) {
    return PercentDecoded(text, true);
}

// The out text must not be the same object as plain, because it is cleared before plain is read.
bool EncipherCredential(const CText& plain, const TCredentialKey& key, CText& out) {
    out.Clear();
    if (plain.IsEmpty())
        return true;
    std::string buffer(plain.GetString(), plain.GetCharCount());
    // 13 characters get 3 line feeds and become 16 bytes; the outer remainder keeps 16 characters
    // at 16 instead of adding a block of 8.
    buffer.append((8 - buffer.size() % 8) % 8, '\n');
    const bool done = EncipherBuffer(reinterpret_cast<BYTE*>(buffer.data()), buffer.size(),
                                     key.vector, key.phrase.c_str(), FALSE);
    if (done) {
        const std::string encoded = EncodeUrlText(buffer);
        out.AssignBytes(encoded.data(), uint32_t(encoded.size()));
    }
    Wipe(buffer);
    return done;
}

bool DecipherCredential(const CText& stored, const TCredentialKey& key, CText& out) {
    out.Clear();
    if (stored.IsEmpty())
        return true;
    std::string buffer = DecodeUrlText(std::string(stored.GetString(), stored.GetCharCount()));
    // Only whole cipher blocks can be deciphered; anything else is damaged, never read past.
    if (buffer.size() % 8 != 0 ||
        !DecipherBuffer(reinterpret_cast<BYTE*>(buffer.data()), buffer.size(), key.vector,
                        key.phrase.c_str(), FALSE)) {
        Wipe(buffer);
        return false;
    }
    // The text is cut at the first NUL before line feeds are counted back, so "abc" followed by 5
    // line feeds gives length 3. Line feeds that ended the original text go with the padding.
    size_t length = strnlen(buffer.data(), buffer.size());
    while (length > 0 && buffer[length - 1] == '\n')
        --length;
    out.AssignBytes(buffer.data(), uint32_t(length));
    Wipe(buffer);
    return true;
}
