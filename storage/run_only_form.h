#pragma once
// The run-only form of an XML application file: the line "<?zelta run-only ?>", an 8-byte
// initialisation vector, the MD5 digest of the padded document text, then that text enciphered
// with Blowfish-CBC under the first 5 bytes of the MD5 digest of a passphrase. The protected
// form differs only in its first line ("<?zelta protected ?>") and uses all 16 digest bytes as
// the key; it is only ever read.
//
// The passphrase once built into the program is now the setting "RunOnlyKeyPhrase" (see
// foundation/settings.h), whose default is that same text, so files made with it stay readable.
// It is a secret: never log it.
//
// Thread-safe (pure functions; the setting is read through the registry layer's lock).

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kRunOnlyInstruction[] = "<?zelta run-only ?>";
inline constexpr char kProtectedInstruction[] = "<?zelta protected ?>";
inline constexpr uint32_t kRunOnlyInstructionLength = sizeof kRunOnlyInstruction - 1;
inline constexpr uint32_t kProtectedInstructionLength = sizeof kProtectedInstruction - 1;
inline constexpr uint32_t kRunOnlyVectorSize = 8;
inline constexpr uint32_t kRunOnlyDigestSize = 16;
extern const char* const kRunOnlyPassphraseSetting;

// The passphrase of both forms.
std::string RunOnlyPassphrase();

// Appends line feeds until the length is a multiple of 8.
void PadRunOnlyText(std::string& text);
// The MD5 digest of the bytes.
void DigestRunOnlyText(const void* bytes, size_t length, uint8_t digest[kRunOnlyDigestSize]);
// The first 8 digest bytes, bytes 0 to 3 each XOR one byte of the time, least significant first.
void MakeRunOnlyVector(const uint8_t digest[kRunOnlyDigestSize], uint32_t time,
                       uint8_t vector[kRunOnlyVectorSize]);
// In place; the length must be a multiple of 8 (false otherwise, nothing changed). shortKey
// selects the run-only key (5 bytes) over the protected one (16 bytes).
bool EncipherRunOnlyText(uint8_t* bytes, size_t length, const uint8_t vector[kRunOnlyVectorSize],
                         bool shortKey);
bool DecipherRunOnlyText(uint8_t* bytes, size_t length, const uint8_t vector[kRunOnlyVectorSize],
                         bool shortKey);
