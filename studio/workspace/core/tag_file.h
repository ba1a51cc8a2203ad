#pragma once
// The binary file in which the object cache keeps the description of one object: a flat stream
// of tagged values, nested records opened by a tag and closed by the end marker. No header.
//
// A tag is a 32-bit value whose most significant byte is a type letter telling how long the
// value behind it is, so that a reader can step over any tag it does not know:
//   '*' nested record up to the end marker   'b', 'i' 4 bytes   'd' 8 bytes   'w' 2 bytes
//   's' 16-bit length + 8-bit bytes   'u' 16-bit count + UTF-16LE characters
//   'v' 16-bit length + bytes
// Integers are little-endian, tags included (so "*pls" is stored as the bytes "slp*").
//
// Reading never runs past the data: a value the file cuts short fails its read and leaves the
// caller's field alone, and every length taken from the file is checked against the bytes left.
//
// Not locked: one thread at a time.

#include "platform/core/afx_file.h"
#include "platform/core/afx_string.h"

using WCHAR = char16_t;

// The tag of a four-character name, most significant byte first: TagFromName("*pls") is
// 0x2A706C73.
constexpr DWORD TagFromName(const char (&name)[5]) {
    return DWORD(BYTE(name[0])) << 24 | DWORD(BYTE(name[1])) << 16 | DWORD(BYTE(name[2])) << 8 |
           DWORD(BYTE(name[3]));
}

class CTagFile : public CFile {
public:
    static constexpr DWORD endMarker = TagFromName("****");

    CTagFile() = default;
    ~CTagFile() override;

    // The type letter of a tag (its most significant byte).
    static char TypeOf(DWORD tag) { return char(tag >> 24); }

    // Writing. Each returns TRUE; a write error throws the file exception.
    BOOL WriteTag(DWORD tag);
    // Also writes the tag that opens a nested record.
    BOOL WriteLong(LONG value);
    BOOL WriteEnd();
    // Texts and byte blocks longer than 65535 keep their length's low 16 bits and only that many
    // characters or bytes, so the file stays readable. Null writes an empty value.
    BOOL WriteString(const char* text);
    BOOL WriteWideString(const WCHAR* text);
    BOOL WriteBytes(const void* data, UINT length);

    // Reading. FALSE at the end of the file (also part way through the 4 bytes) and at the end
    // marker.
    BOOL ReadTag(DWORD* tag);
    // FALSE, *value unchanged, unless all 4 bytes were there.
    BOOL ReadLong(LONG* value);
    // A 16-bit length and that many bytes into buffer; *length (when given) receives the count.
    // A block larger than capacity is stepped over unread and gives FALSE, as does a block the
    // file cuts short.
    BOOL ReadBytes(void* buffer, UINT capacity, UINT* length = nullptr);
    // A 16-bit length and that many bytes (8-bit form) or UTF-16 characters (wide form, converted
    // to the code page with '?' for any character it lacks). FALSE, *out unchanged, when the file
    // cuts the value short.
    BOOL ReadString(CString* out, BOOL wide);
    // Steps over the value of a tag the reader does not know, by its type letter. A nested record
    // is stepped over whole, nested records inside it included, up to its end marker. FALSE when
    // the value was cut short by the end of the file or the type letter is unknown (an unknown
    // letter consumes nothing: the next 4 bytes are the next tag).
    BOOL SkipValue(DWORD tag);

    // Bytes between the position and the end of the file.
    ULONGLONG GetBytesLeft() const;

private:
    // Reads exactly count bytes, or as many as are left and FALSE.
    BOOL ReadExact(void* buffer, UINT count);
    // Moves count bytes on, or to the end of the file and FALSE when fewer are left.
    BOOL SkipBytes(ULONGLONG count);
    // Steps over a value that is not a nested record.
    BOOL SkipPlainValue(DWORD tag);
    // Reads a 16-bit length.
    BOOL ReadLength(UINT* length);
};
