#pragma once
// Texts that encode and decode themselves in place with one of five named cipher methods: the
// stored logins of application files' data-source chunks ('user', 'pass', 'dusr', 'dpas') with
// method 0 and no argument, and the cipher tag of the server language with a method found by
// name and an argument of the page's choosing.
//
// These methods scramble; they do not protect. Anyone who knows them reads a BitRoll or Caesar
// text back at once, and an MD5 digest of a short password falls to a dictionary. They are kept
// because files written by earlier versions carry logins so, and pages depend on the cipher tag.
// No new stored form may use them: new stores of secrets encipher with a key (see
// model/credential_cipher.h and studio/shell/core/password_scrambler.h).
//
// Every byte of the text is worked on, NULs and bytes above 0x7F included, whatever its length.
// The letter methods (Caesar, Rot13, OneTimePad) shift only the ASCII letters A-Z and a-z and
// keep their case. Nothing here is shared between threads except the constant method table.

#include <cstdint>

#include "foundation/text.h"

// Indexes of the method table, sorted by name ignoring ASCII case.
inline constexpr int32_t kCipherBitRoll = 0;
inline constexpr int32_t kCipherCaesar = 1;
inline constexpr int32_t kCipherMD5 = 2;
inline constexpr int32_t kCipherOneTimePad = 3;
inline constexpr int32_t kCipherRot13 = 4;
inline constexpr int32_t kCipherMethodCount = 5;

// Answers of EncodeWith and DecodeWith.
inline constexpr int32_t kCipherDone = 0;
inline constexpr int32_t kCipherNoSuchMethod = 1;
inline constexpr int32_t kCipherBadArgument = 2;
// MD5 could not make room for its digits (out of memory); the text is left as it was.
inline constexpr int32_t kCipherFailed = -1;

// An argument counts as given when it is a non-empty text. Per method:
//   BitRoll     no argument allowed; every byte rotated left within its 8 bits by a constant
//               number of places (decoding rotates the rest of the way round).
//   Caesar      optional decimal integer, blanks may follow (default 3); letters shifted
//               forward by it modulo 26, back when decoding.
//   MD5         optional argument, ignored; the text becomes the 32 lower-case hexadecimal
//               digits of its digest, for decoding as well (a digest cannot be undone).
//   OneTimePad  required argument of letters only; letter i of the pad (repeated as needed,
//               a or A = 1 ... z or Z = 26) shifts character i forward, back when decoding;
//               a character that is not a letter stays but uses up its pad letter.
//   Rot13       no argument allowed; letters shifted by 13 both ways.
class CCipherText : public CText {
public:
    CCipherText() = default;
    CCipherText(const CCipherText& other) = default;
    CCipherText& operator=(const CCipherText& other) = default;
    ~CCipherText() override;

    // kCipherDone, kCipherNoSuchMethod for an index outside the table, kCipherBadArgument for
    // an argument the method does not take, or kCipherFailed; the text changes only when done.
    int32_t EncodeWith(int32_t method, const char* argument);
    int32_t DecodeWith(int32_t method, const char* argument);
};

// The index of the method of that name, ASCII case ignored; -1 for a null or unknown name.
int32_t FindCipherMethod(const char* name);

// The stored form of a data-source login in the application file's chunks and back: BitRoll
// without an argument, on the text itself, so the login leaves no copy behind. kCipherDone.
int32_t EncodeStoredCredential(CText& text);
int32_t DecodeStoredCredential(CText& text);
