#pragma once
// Passwords kept from one run to the next (site and data-source passwords in the registry, site
// passwords in the project file) are stored enciphered, never in clear.
//
// Stored form: 8 bytes of initialisation vector, then the password padded with line feeds
// (0x0A) to a multiple of 8 bytes (an empty password to 8 line feeds) and enciphered with
// Blowfish in CBC mode, keyed by the full MD5 digest of a key text. The form may hold any
// byte, zero included: whoever stores it keeps its exact length. A password therefore cannot
// hold a line feed; one that does reads back cut before it.
//
// Thread-safe (no shared state). Deciphered passwords are secrets: never log them.

#include <string>

#include "platform/core/afx_string.h"

// Replaces the password by its stored form. The vector is random, so equal passwords give
// unrelated stored forms.
void EncipherStoredPassword(CString& text, const char* key);

// Replaces a stored form by the password, cut before its first line feed. A text of 8 bytes or
// fewer is left as it is (an empty stored value gives an empty password). A form written with
// another key, or damaged, gives unreadable bytes, not an error.
void DecipherStoredPassword(CString& text, const char* key);

// The key texts, settings of the "Keys" section (foundation/settings.h) with built-in defaults,
// so that forms written with the built-in keys stay readable. Secrets: never log them.
// The key of site and data-source passwords in the registry.
std::string GetRegistryPasswordKey();
// The key of site passwords in the project file.
std::string GetProjectPasswordKey();

// Names of the two settings in the "Keys" section.
extern const char* const kRegistryPasswordKeySetting;
extern const char* const kProjectPasswordKeySetting;
