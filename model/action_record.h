#pragma once
// The record of an action in the older chunk format: a 48-byte header, the action's chunks and a
// section map ('smap') that lists them. All numbers and codes are big-endian in the file.
//
// A record is written in one pass (chunks, then the map; the file writer places the header) and
// read in one pass (header, then the map's chunks in order). Readers treat every stored count,
// offset and length as untrusted: nothing is read beyond the file, a map or a chunk.
//
// None of these types locks; a record is written or read by one thread.

#include <cstdint>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/action_kind.h"
#include "model/chunk_file.h"

// Version words of the record header.
constexpr uint32_t kRecordVersion = 0x01000002;
// Records of this version keep 'assn' assignments in 1056-byte records.
constexpr uint32_t kRecordVersionLongAssignments = 0x01000003;

constexpr uint32_t kTagSectionMap = MakeKind("smap");

// The 48-byte record header, in host order in memory.
struct TActionRecordHeader {
    static constexpr uint32_t kSize = 48;
    static constexpr uint32_t kNameFieldSize = 32;

    uint32_t version = 0;
    uint32_t kind = 0;
    // Offset of the section map: the position right after the last chunk.
    uint32_t mapOffset = 0;
    uint32_t sectionCount = 0;
    // NUL-terminated; at most 31 characters.
    char name[kNameFieldSize] = {};

    // Stores the name, cut to 31 characters; the rest of the field is zero.
    void SetName(const CText& text);
    // The name up to its NUL (or the whole field).
    CText GetName() const;

    // The 48 bytes as stored: the four words big-endian, then the name field.
    void Encode(uint8_t out[kSize]) const;
    void Decode(const uint8_t in[kSize]);
};

// One section-map entry, host order.
struct TSectionEntry {
    uint32_t tag;
    uint32_t offset;
    uint32_t length;
};

// The section map of one record being written, in the order the chunks were written.
class TSectionMap : public CDynamicArray {
public:
    TSectionMap() : CDynamicArray(sizeof(TSectionEntry)) {}
    bool AddSection(uint32_t tag, uint32_t offset, uint32_t length);
    // Requires: index < GetCount().
    TSectionEntry GetEntry(uint32_t index) const;
};

// Writes the entry count, then the entries (12 bytes each, big-endian) at the offset, which ends
// after the map. 0, or the status of the first write that failed.
uint16_t WriteSectionMap(IChunkFile* file, const TSectionMap& map, uint32_t& offset);

// Walks a stored section map. It holds no entries when the map cannot be read (IsReadable() is
// false then) or when the count stored in the map differs from the expected count.
class CQuerySectionIterator {
public:
    CQuerySectionIterator(IChunkFile* file, uint32_t mapOffset, uint32_t expectedCount);
    CQuerySectionIterator(const CQuerySectionIterator&) = delete;
    CQuerySectionIterator& operator=(const CQuerySectionIterator&) = delete;

    // False when the map lies beyond the file or its read failed.
    bool IsReadable() const { return readable_; }
    // The count stored in the map (0 when it could not be read).
    uint32_t GetStoredCount() const { return storedCount_; }
    // The next entry in host order, or null after the last.
    const TSectionEntry* Next();

private:
    CData buffer_;
    bool readable_ = false;
    uint32_t storedCount_ = 0;
    uint32_t left_ = 0;
    uint32_t position_ = 0;
    TSectionEntry current_{};
};

// Writes the chunks of one record: each at the current offset, entered in the section map, and
// the offset advanced by the length its writer reported. The first failure sticks: later chunks
// are skipped and Status() reports it, so a record whose write failed never passes as written.
//
//     TChunkWriter out(file, offset, *map);
//     out.Int32(MakeKind("mode"), mode_);
//     out.Text(MakeKind("name"), tableName_);     // skipped when empty
//     return out.Status();
class TChunkWriter {
public:
    TChunkWriter(IChunkFile* file, uint32_t& offset, TSectionMap& map)
        : file_(file), offset_(offset), map_(map) {}

    // A text chunk (characters and NUL), only when the text is not empty.
    void Text(uint32_t tag, const CText& text);
    // A text chunk even for an empty text (a single NUL).
    void TextAlways(uint32_t tag, const CText& text);
    // One big-endian 32-bit value.
    void Int32(uint32_t tag, uint32_t value);
    // A flag chunk: 1 or 0.
    void Flag(uint32_t tag, bool set) { Int32(tag, set ? 1u : 0u); }
    // Raw bytes, unchanged.
    void Bytes(uint32_t tag, const void* bytes, uint32_t count);
    // A string-list chunk.
    void StringList(uint32_t tag, CTextArray& list);
    // A chunk written by a writer of its own: write(offset, length) writes at the offset, sets the
    // length written and returns its status.
    template <class Write>
    void Chunk(uint32_t tag, Write&& write) {
        if (status_ != 0)
            return;
        uint32_t length = 0;
        const uint16_t status = write(offset_, length);
        Enter(tag, status, length);
    }

    uint16_t Status() const { return status_; }
    IChunkFile* GetFile() const { return file_; }

private:
    void Enter(uint32_t tag, uint16_t status, uint32_t length);

    IChunkFile* file_;
    uint32_t& offset_;
    TSectionMap& map_;
    uint16_t status_ = 0;
};

// Readers for ReadChunk: each changes the member only when its read succeeded, and returns the
// file's status (kActionNoFile without a file).
uint16_t ReadTextChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                       CText& member);
uint16_t ReadInt32Chunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                        uint32_t& member);
// A flag is set when the stored value, read as a signed number, is above 0.
uint16_t ReadFlagChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                       uint8_t& member);
// Appends one text per stored text, each taken up to its NUL; a count larger than the chunk can
// hold, or a last text without its NUL, fails with kActionFileFailed and appends nothing.
uint16_t ReadStringListChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                             CTextArray& out);
