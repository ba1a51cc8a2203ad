#pragma once
// The positioned file through which actions write and read their records in the older chunk
// format. Storage's record file (`TDiskFile`) implements it; the model never opens a file itself.
//
// Every operation takes a chunk tag that only labels the call (it never changes what is read or
// written) and an absolute byte offset, and answers a 16-bit status: 0 for success, anything else
// for failure. All 32-bit integers are big-endian in the file. An object is used by one thread at
// a time.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"

class IChunkFile {
public:
    virtual ~IChunkFile() = default;

    // The number of bytes in the file; readers bound every stored offset and length by it.
    virtual uint32_t GetSize() = 0;

    // A block of count bytes into a text, the trailing NUL dropped.
    virtual uint16_t ReadText(uint32_t tag, uint32_t offset, uint32_t count, CText* out) = 0;
    // A string-list chunk of count bytes: a big-endian text count, then the texts with their NULs;
    // appends one new text per stored text.
    virtual uint16_t ReadStringList(uint32_t tag, uint32_t offset, uint32_t count,
                                    CObjectArray* out) = 0;
    // Four big-endian bytes; the length is not used.
    virtual uint16_t ReadInt32(uint32_t tag, uint32_t offset, uint32_t length, uint32_t* value) = 0;
    // count bytes unchanged into the buffer; its length becomes count.
    virtual uint16_t ReadBlock(uint32_t tag, uint32_t offset, uint32_t count, CData* out) = 0;
    virtual uint16_t ReadAt(uint32_t tag, uint32_t offset, uint32_t count, void* buffer) = 0;

    // The text's characters and, with withNul, its NUL; *written gets the byte count.
    virtual uint16_t WriteText(uint32_t tag, uint32_t offset, uint32_t* written, const CText* text,
                               bool withNul) = 0;
    // The count as 4 big-endian bytes, then every text with its NUL; *written gets the total.
    virtual uint16_t WriteStringList(uint32_t tag, uint32_t offset, uint32_t* written,
                                     CObjectArray* list) = 0;
    // 4 big-endian bytes; *written gets 4.
    virtual uint16_t WriteInt32(uint32_t tag, uint32_t offset, uint32_t* written,
                                const uint32_t* value) = 0;
    virtual uint16_t WriteBlock(uint32_t tag, uint32_t offset, uint32_t* written,
                                const CData* data) = 0;
    virtual uint16_t WriteAt(uint32_t tag, uint32_t offset, uint32_t count, const void* buffer) = 0;
};
