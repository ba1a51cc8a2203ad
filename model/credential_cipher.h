#pragma once
// Enciphering of the credentials stored in application files: the data-source user names and
// passwords of the database actions, and (with a key pair of its own) the Create Object Instance
// action's licence and login.
//
// A key pair is a phrase whose MD5 digest is the Blowfish key and an 8-byte initialisation
// vector. The pairs once built into the program are now settings (foundation/settings.h) whose
// defaults are those same values, so files written with them stay readable. Key material is
// secret: it is never logged, and the copies made here are wiped when released.
//
// Thread-safe: every call works on its own copies.

#include <cstdint>
#include <string>

#include "foundation/text.h"

struct TCredentialKey {
    std::string phrase;
    uint8_t vector[8] = {};

    TCredentialKey() = default;
    TCredentialKey(const TCredentialKey& other);
    TCredentialKey& operator=(const TCredentialKey& other);
    ~TCredentialKey();
};

// The pair from the settings, each falling back to its built-in value when not set; a vector
// setting that is not exactly 8 characters is not used.
TCredentialKey LoadCredentialKey(const char* phraseSetting, const char* defaultPhrase,
                                 const char* vectorSetting, const char* defaultVector);

// The pair of the data-source credentials (settings "DataSourceKeyPhrase" and
// "DataSourceKeyVector").
TCredentialKey DataSourceCredentialKey();
extern const char* const kDataSourceKeyPhraseSetting;
extern const char* const kDataSourceKeyVectorSetting;

// Text encoding kind 0: every byte that is not an ASCII letter or digit (every byte above 127
// included) becomes "%" and two upper-case hexadecimal digits.
std::string EncodeUrlText(const std::string& bytes);
// The inverse: "%" with two hexadecimal digits becomes the byte, "+" a blank; anything else
// stays.
std::string DecodeUrlText(const std::string& text);

// The stored form of a credential: the text padded with line feeds to a multiple of 8 bytes
// (an empty text stays empty), enciphered with Blowfish-CBC under the key pair, URL-encoded.
// False (out empty) when it could not be enciphered.
bool EncipherCredential(const CText& plain, const TCredentialKey& key, CText& out);
// The inverse; trailing line feeds are removed and the text ends at a NUL. A stored form that
// does not decode to a whole number of 8-byte blocks is refused: false, out empty.
bool DecipherCredential(const CText& stored, const TCredentialKey& key, CText& out);
