/*
 * Writes and reads the tagged values of a binary file on top of CFile, whose position is the state
 * the calls share. Integers are put together and taken apart byte by byte, so the stored order
 * does not depend on the machine. Reads go through ReadExact. After ReadTag the caller has to read
 * or skip that tag's value before the next ReadTag, which would otherwise take value bytes for a
 * tag.
 */
#include "studio/workspace/core/tag_file.h"

#include <QString>
#include <cstring>
#include <vector>

#include "platform/core/codepage.h"

namespace {

// Lowest byte first: 0x2A706C73 with count 4 gives 73 6C 70 2A. With count 2 only the low 16 bits
// are stored.
void PutLittleEndian(BYTE* bytes, DWORD value, int count) {
    for (int i = 0; i < count; ++i)
        bytes[i] = BYTE(value >> (8 * i));
}

// Count may be at most 4, since a DWORD holds no more and a wider shift is undefined.
DWORD GetLittleEndian(const BYTE* bytes, int count) {
    DWORD value = 0;
    for (int i = 0; i < count; ++i)
        value |= DWORD(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

CTagFile::~CTagFile() = default;

BOOL CTagFile::WriteTag(DWORD tag) {
    BYTE bytes[4];
    PutLittleEndian(bytes, tag, 4);
    Write(bytes, 4);
    return TRUE;
}

BOOL CTagFile::WriteLong(LONG value) {
    return WriteTag(DWORD(value));
}

BOOL CTagFile::WriteEnd() {
    return WriteTag(endMarker);
}

BOOL CTagFile::WriteString(const char* text) {
    return WriteBytes(text, text == nullptr ? 0 : UINT(strlen(text)));
}

BOOL CTagFile::WriteWideString(const WCHAR* text) {
    size_t count = 0;
    while (text != nullptr && text[count] != 0)
        ++count;
    // The count's low 16 bits, as for every length in the file.
    count &= 0xFFFF;
    std::vector<BYTE> bytes(2 + 2 * count);
    PutLittleEndian(bytes.data(), DWORD(count), 2);
    for (size_t i = 0; i < count; ++i)
        PutLittleEndian(&bytes[2 + 2 * i], text[i], 2);
    Write(bytes.data(), UINT(bytes.size()));
    return TRUE;
}

// A length of 65536 is masked to 0, so just the two-byte prefix is written; 65537 writes one byte
// of data.
BOOL CTagFile::WriteBytes(const void* data, UINT length) {
    length &= 0xFFFF;
    BYTE prefix[2];
    PutLittleEndian(prefix, length, 2);
    Write(prefix, 2);
    if (length > 0)
        Write(data, length);
    return TRUE;
}

// Read may return fewer bytes than asked, so it is called until count is reached; 0 means the end.
// On FALSE the buffer may be partly filled, which is why the integer reads use a local array.
BOOL CTagFile::ReadExact(void* buffer, UINT count) {
    auto* bytes = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const UINT read = Read(bytes + done, count - done);
        if (read == 0)
            return FALSE;
        done += read;
    }
    return TRUE;
}

ULONGLONG CTagFile::GetBytesLeft() const {
    const ULONGLONG length = GetLength();
    const ULONGLONG position = GetPosition();
    // A position beyond the end gives 0; the unsigned difference would wrap to a huge count.
    return position < length ? length - position : 0;
}

BOOL CTagFile::SkipBytes(ULONGLONG count) {
    const ULONGLONG left = GetBytesLeft();
    if (count > left) {
        SeekToEnd();
        return FALSE;
    }
    Seek(LONGLONG(count), current);
    return TRUE;
}

BOOL CTagFile::ReadLength(UINT* length) {
    BYTE bytes[2];
    if (!ReadExact(bytes, 2))
        return FALSE;
    *length = UINT(GetLittleEndian(bytes, 2));
    return TRUE;
}

BOOL CTagFile::ReadTag(DWORD* tag) {
    BYTE bytes[4];
    if (!ReadExact(bytes, 4))
        return FALSE;
    const DWORD value = GetLittleEndian(bytes, 4);
    if (value == endMarker)
        return FALSE;
    *tag = value;
    return TRUE;
}

BOOL CTagFile::ReadLong(LONG* value) {
    BYTE bytes[4];
    if (!ReadExact(bytes, 4))
        return FALSE;
    *value = LONG(GetLittleEndian(bytes, 4));
    return TRUE;
}

BOOL CTagFile::ReadBytes(void* buffer, UINT capacity, UINT* length) {
    UINT count = 0;
    if (!ReadLength(&count))
        return FALSE;
    // Stepping over an oversized block leaves the position at the next tag, so the caller can go
    // on reading after the FALSE.
    if (count > capacity || count > GetBytesLeft()) {
        SkipBytes(count);
        return FALSE;
    }
    if (!ReadExact(buffer, count))
        return FALSE;
    if (length != nullptr)
        *length = count;
    return TRUE;
}

BOOL CTagFile::ReadString(CString* out, BOOL wide) {
    UINT count = 0;
    if (!ReadLength(&count))
        return FALSE;
    const UINT size = wide ? 2 * count : count;
    // Checked before the buffer is made: a length from a cut file must not size anything.
    if (size > GetBytesLeft()) {
        SkipBytes(size);
        return FALSE;
    }
    std::vector<BYTE> bytes(size);
    if (!ReadExact(bytes.data(), size))
        return FALSE;
    // Like the C string it is handed on as, the text ends at its first NUL.
    if (!wide) {
        bytes.push_back(0);
        *out = CString(reinterpret_cast<const char*>(bytes.data()));
        return TRUE;
    }
    std::vector<char16_t> characters(count);
    for (UINT i = 0; i < count; ++i)
        characters[i] = char16_t(GetLittleEndian(&bytes[2 * i], 2));
    const QString text = QString::fromUtf16(characters.data(), qsizetype(count));
    *out = CString(Cp1252FromQString(text).c_str());
    return TRUE;
}

BOOL CTagFile::SkipPlainValue(DWORD tag) {
    UINT count = 0;
    switch (TypeOf(tag)) {
        case 'b':
        case 'i':
            return SkipBytes(4);
        case 'd':
            return SkipBytes(8);
        case 'w':
            return SkipBytes(2);
        case 's':
        case 'v':
            return ReadLength(&count) && SkipBytes(count);
        case 'u':
            return ReadLength(&count) && SkipBytes(2ULL * count);
        default:
            return FALSE;
    }
}

BOOL CTagFile::SkipValue(DWORD tag) {
    if (TypeOf(tag) != '*')
        return SkipPlainValue(tag);
    // Nesting is counted rather than recursed into, so a file of nothing but record openers
    // cannot exhaust the stack.
    ULONGLONG depth = 1;
    BOOL whole = TRUE;
    while (depth > 0) {
        BYTE bytes[4];
        if (!ReadExact(bytes, 4))
            return FALSE;
        const DWORD inner = GetLittleEndian(bytes, 4);
        // The end marker also has '*' as its type letter, so it is tested before the letter;
        // otherwise it would count as another opener. ReadTag would not do here, as it gives FALSE
        // for the marker and for the end of the file alike.
        if (inner == endMarker)
            --depth;
        else if (TypeOf(inner) == '*')
            ++depth;
        else if (!SkipPlainValue(inner))
            whole = FALSE;
    }
    return whole;
}
