#pragma once
// The studio's code page, Windows-1252, at the Qt boundary.
//
// Every byte value has a code point and back, so a text converted to QString and back is
// byte-identical: the five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the C1 control characters of the same value. A character without a byte in the code
// page is never cut to its low byte: the converters report it.
//
// Thread-safe (pure functions).

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// The code point of one byte.
char16_t Cp1252ToUnicode(uint8_t byte);

// The byte of one code point; false when the code page has none (*byte is then left alone).
bool UnicodeToCp1252(char32_t codePoint, uint8_t* byte);

// Windows-1252 bytes (NULs included) as a QString.
QString QStringFromCp1252(std::string_view bytes);
QString QStringFromCp1252(const char* text);  // null gives ""

// The bytes of a QString. Each character without a byte (surrogate pairs count as one
// character) becomes replacement; *lossless, when given, tells whether any did.
std::string Cp1252FromQString(const QString& text, bool* lossless = nullptr,
                              char replacement = '?');

// Case mapping of the code page's letters (ASCII, the Latin-1 letters, Š Œ Ž Ÿ); every other
// byte maps to itself. Used by the string class and the CharUpper/CharLower family.
uint8_t Cp1252ToUpper(uint8_t byte);
uint8_t Cp1252ToLower(uint8_t byte);
inline char Cp1252ToUpper(char c) {
    return static_cast<char>(Cp1252ToUpper(static_cast<uint8_t>(c)));
}
inline char Cp1252ToLower(char c) {
    return static_cast<char>(Cp1252ToLower(static_cast<uint8_t>(c)));
}

// Three-way comparison of two byte strings with the code page's case folded (both sides in
// lower case, then compared as unsigned bytes).
int Cp1252CompareNoCase(std::string_view a, std::string_view b);
