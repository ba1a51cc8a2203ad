/*
 * An action's record consists of a header, a run of tagged chunks and a section map that gives
 * each chunk's tag, offset and length. Writing goes front to back: WriteChunks lays the chunks one
 * after another and enters each in the map, then WriteRecord puts the map behind them and notes
 * its place in the header. Reading goes the other way: ReadSections starts from the decoded
 * header, walks the map and hands each entry to ReadChunk. A status of zero means success, and
 * offsets and counts taken from the file are checked against its size or the block read.
 */
#include "model/action_record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_status.h"
#include "model/query_specification.h"

namespace {

// Tag, offset and length at four bytes each; WriteSectionMap and CQuerySectionIterator both depend
// on this layout.
constexpr uint32_t kSectionEntrySize = 12;

// These tags are stored in files and matched again by ReadChunk, so changing one makes that chunk
// of existing files go unread.
constexpr uint32_t kTagParent = MakeKind("pare");
constexpr uint32_t kTagNoResults = MakeKind("none");
constexpr uint32_t kTagResults = MakeKind("rslt");
constexpr uint32_t kTagError = MakeKind("err ");
constexpr uint32_t kTagAssignments = MakeKind("assn");
constexpr uint32_t kTagLongAssignments = MakeKind("assx");
constexpr uint32_t kTagComments = MakeKind("cmnt");
constexpr uint32_t kTagPushResults = MakeKind("push");
constexpr uint32_t kTagExpanded = MakeKind("expd");

// Field sizes of one assignment record: the name, then the value.
constexpr uint32_t kAssignmentNameSize = 32;
// 32 bytes of name and 256 of value, so a value holds at most 255 characters and its NUL.
constexpr uint32_t kShortAssignmentSize = 288;
// 32 bytes of name and 1024 of value, for at most 1023 characters.
constexpr uint32_t kLongAssignmentSize = 1056;

// The text of a NUL-terminated field, never reading past the field.
CText FieldText(const char* field, uint32_t size) {
    // A field filled to its last byte without a NUL is still accepted and gives all its
    // characters.
    CText text;
    text.AssignBytes(field, uint32_t(strnlen(field, size)));
    return text;
}

}  // namespace

// --- Header ---

void TActionRecordHeader::SetName(const CText& text) {
    // Clearing the whole field supplies the closing NUL and keeps leftovers of a longer earlier
    // name out of the file, since Encode copies every byte.
    std::memset(name, 0, sizeof name);
    const uint32_t count = std::min<uint32_t>(text.GetCharCount(), kNameFieldSize - 1);
    if (count > 0)
        std::memcpy(name, text.GetString(), count);
}

CText TActionRecordHeader::GetName() const {
    return FieldText(name, kNameFieldSize);
}

// Four 32-bit numbers at 0, 4, 8 and 12, then the name field at 16. Decode must mirror any change
// to these positions.
void TActionRecordHeader::Encode(uint8_t out[kSize]) const {
    PutBigEndian32(out, version);
    PutBigEndian32(out + 4, kind);
    PutBigEndian32(out + 8, mapOffset);
    PutBigEndian32(out + 12, sectionCount);
    std::memcpy(out + 16, name, kNameFieldSize);
}

// Takes the values as they stand; CQuerySectionIterator checks the map offset and count later, and
// GetName copes with a name that has no NUL.
void TActionRecordHeader::Decode(const uint8_t in[kSize]) {
    version = GetBigEndian32(in);
    kind = GetBigEndian32(in + 4);
    mapOffset = GetBigEndian32(in + 8);
    sectionCount = GetBigEndian32(in + 12);
    std::memcpy(name, in + 16, kNameFieldSize);
}

// --- Section map ---

bool TSectionMap::AddSection(uint32_t tag, uint32_t offset, uint32_t length) {
    const TSectionEntry entry{tag, offset, length};
    return Add(&entry) >= 0;
}

TSectionEntry TSectionMap::GetEntry(uint32_t index) const {
    // Starts zeroed, so the result is defined even if GetAt fills nothing in.
    TSectionEntry entry{};
    GetAt(index, &entry);
    return entry;
}

// Writes the number of entries and then the entries, 12 bytes each. The offset advances only past
// parts that were written, so after a failure it stands at the start of the part that failed.
uint16_t WriteSectionMap(IChunkFile* file, const TSectionMap& map, uint32_t& offset) {
    if (file == nullptr)
        return kActionFileFailed;
    const uint32_t count = map.GetCount();
    uint32_t written = 0;
    uint16_t status = file->WriteInt32(kTagSectionMap, offset, &written, &count);
    if (status != 0)
        return status;
    offset += written;
    for (uint32_t i = 0; i < count; ++i) {
        const TSectionEntry entry = map.GetEntry(i);
        uint8_t bytes[kSectionEntrySize];
        PutBigEndian32(bytes, entry.tag);
        PutBigEndian32(bytes + 4, entry.offset);
        PutBigEndian32(bytes + 8, entry.length);
        status = file->WriteAt(kTagSectionMap, offset, kSectionEntrySize, bytes);
        if (status != 0)
            return status;
        offset += kSectionEntrySize;
    }
    return kActionOk;
}

CQuerySectionIterator::CQuerySectionIterator(IChunkFile* file, uint32_t mapOffset,
                                             uint32_t expectedCount) {
    if (file == nullptr)
        return;
    // The map must lie inside the file: a damaged count never makes the reader allocate or read
    // more than the file holds.
    const uint64_t fileSize = file->GetSize();
    // Computed in 64 bits because the count comes from the file: 0x15555556 entries need
    // 0x100000008 bytes, which would shrink to 8 in 32 bits and pass the check below. Three
    // entries need 3 * 12 + 4 = 40 bytes.
    const uint64_t size = uint64_t(kSectionEntrySize) * expectedCount + 4;
    if (uint64_t(mapOffset) + size > fileSize) {
        // A header that promises more entries than the file holds may still sit in front of a
        // readable map whose own count disagrees: that record reads as one without chunks.
        uint8_t countBytes[4];
        if (uint64_t(mapOffset) + 4 > fileSize ||
            file->ReadAt(kTagSectionMap, mapOffset, 4, countBytes) != 0) {
            return;
        }
        storedCount_ = GetBigEndian32(countBytes);
        // If the stored count agrees with the header, the map really is cut off and the record is
        // unreadable.
        readable_ = storedCount_ != expectedCount;
        return;
    }
    if (file->ReadBlock(kTagSectionMap, mapOffset, uint32_t(size), &buffer_) != 0)
        return;
    // A short block is refused here, which is why Next can read its 12 bytes without a bounds
    // check.
    if (buffer_.GetLength() != size)
        return;
    readable_ = true;
    storedCount_ = GetBigEndian32(buffer_.GetBuffer());
    // As with the oversized count above, disagreement leaves the map readable but yields no
    // entries.
    if (storedCount_ != expectedCount)
        return;
    left_ = storedCount_;
    // The entries start behind the four-byte count.
    position_ = 4;
}

// The pointer refers to a member that the next call overwrites, so copy the entry to keep it
// longer.
const TSectionEntry* CQuerySectionIterator::Next() {
    if (left_ == 0)
        return nullptr;
    const char* bytes = buffer_.GetBuffer() + position_;
    current_.tag = GetBigEndian32(bytes);
    current_.offset = GetBigEndian32(bytes + 4);
    current_.length = GetBigEndian32(bytes + 8);
    position_ += kSectionEntrySize;
    --left_;
    return &current_;
}

// --- Chunk writer ---

void TChunkWriter::Enter(uint32_t tag, uint16_t status, uint32_t length) {
    // The first failure is kept, and the writing methods return at once while it is set. That lets
    // WriteChunks issue a series of writes and look at the status once at the end.
    if (status != 0) {
        status_ = status;
        return;
    }
    if (!map_.AddSection(tag, offset_, length)) {
        status_ = kActionFileFailed;
        return;
    }
    // Moved only when both the write and the map entry succeeded, so the next chunk starts exactly
    // where this one ends.
    offset_ += length;
}

// An empty text leaves no chunk and no map entry, so on reading the member simply keeps the value
// it had.
void TChunkWriter::Text(uint32_t tag, const CText& text) {
    if (text.IsEmpty())
        return;
    TextAlways(tag, text);
}

// For texts whose presence must be recorded even when they are empty.
void TChunkWriter::TextAlways(uint32_t tag, const CText& text) {
    if (status_ != 0)
        return;
    if (file_ == nullptr) {
        status_ = kActionFileFailed;
        return;
    }
    uint32_t written = 0;
    uint16_t status;
    if (text.IsEmpty()) {
        // An empty text is its NUL alone.
        const char nul = 0;
        status = file_->WriteAt(tag, offset_, 1, &nul);
        written = 1;
    } else {
        status = file_->WriteText(tag, offset_, &written, &text, true);
    }
    Enter(tag, status, written);
}

void TChunkWriter::Int32(uint32_t tag, uint32_t value) {
    if (status_ != 0)
        return;
    if (file_ == nullptr) {
        status_ = kActionFileFailed;
        return;
    }
    uint32_t written = 0;
    const uint16_t status = file_->WriteInt32(tag, offset_, &written, &value);
    Enter(tag, status, written);
}

// WriteAt reports no length of its own, so the requested count is what goes into the map.
void TChunkWriter::Bytes(uint32_t tag, const void* bytes, uint32_t count) {
    if (status_ != 0)
        return;
    if (file_ == nullptr) {
        status_ = kActionFileFailed;
        return;
    }
    const uint16_t status = file_->WriteAt(tag, offset_, count, bytes);
    Enter(tag, status, count);
}

void TChunkWriter::StringList(uint32_t tag, CTextArray& list) {
    if (status_ != 0)
        return;
    if (file_ == nullptr) {
        status_ = kActionFileFailed;
        return;
    }
    uint32_t written = 0;
    const uint16_t status = file_->WriteStringList(tag, offset_, &written, &list);
    Enter(tag, status, written);
}

// --- Chunk readers ---

uint16_t ReadTextChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                       CText& member) {
    if (file == nullptr)
        return kActionNoFile;
    // Read into a local text first, so a failed read leaves the member as it was.
    CText text;
    const uint16_t status = file->ReadText(tag, offset, length, &text);
    if (status == 0)
        member.AssignText(text);
    return status;
}

uint16_t ReadInt32Chunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                        uint32_t& member) {
    if (file == nullptr)
        return kActionNoFile;
    // The member changes only on success, which ReadFlagChunk also relies on.
    uint32_t value = 0;
    const uint16_t status = file->ReadInt32(tag, offset, length, &value);
    if (status == 0)
        member = value;
    return status;
}

uint16_t ReadFlagChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                       uint8_t& member) {
    uint32_t value = 0;
    const uint16_t status = ReadInt32Chunk(file, tag, offset, length, value);
    // The number is taken as signed: 1 and 2 set the flag, while 0 and 0xFFFFFFFF, which is -1,
    // clear it.
    if (status == 0)
        member = int32_t(value) > 0 ? 1 : 0;
    return status;
}

uint16_t ReadStringListChunk(IChunkFile* file, uint32_t tag, uint32_t offset, uint32_t length,
                             CTextArray& out) {
    if (file == nullptr)
        return kActionNoFile;
    // The chunk is a big-endian count followed by that many NUL-terminated texts. They are located
    // in one pass and created in a second.
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    if (block.GetLength() < 4)
        return kActionFileFailed;
    const char* bytes = block.GetBuffer();
    const uint32_t end = block.GetLength();
    const uint32_t count = GetBigEndian32(bytes);
    // Every text takes at least its NUL, so a count above the bytes left is damaged.
    if (count > end - 4)
        return kActionFileFailed;
    // Start and length of each text. Nothing is added to out until the whole list has proved well
    // formed. For a count of 2 and the bytes "ab", NUL, "c", NUL the pairs are (4, 2) and (7, 1).
    std::vector<std::pair<uint32_t, uint32_t>> texts;
    uint32_t position = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const void* nul = std::memchr(bytes + position, 0, end - position);
        if (nul == nullptr)
            return kActionFileFailed;
        const uint32_t characters = uint32_t(static_cast<const char*>(nul) - (bytes + position));
        texts.emplace_back(position, characters);
        position += characters + 1;
        // Only a text that still has a successor must leave bytes behind it; the last one may end
        // exactly at the end of the block.
        if (i + 1 < count && position >= end)
            return kActionFileFailed;
    }
    // Only a failed allocation can stop this pass, and out then keeps the texts added before it.
    for (const auto& [start, characters] : texts) {
        auto* text = new (std::nothrow) CText;
        if (text == nullptr)
            return kActionFileFailed;
        text->AssignBytes(bytes + start, characters);
        out.AddObject(text);
    }
    return kActionOk;
}

// --- The record of every action ---

uint16_t TQuerySpecification::WriteRecord(IChunkFile* file, uint32_t& offset,
                                          TActionRecordHeader& header) {
    // Fills in the header but does not write it: the map's place and the section count are known
    // only after the chunks, so the caller has to encode the header afterwards.
    header.version = kRecordVersion;
    header.kind = kind_;
    header.SetName(name_);
    TSectionMap map;
    const uint16_t status = WriteChunks(file, offset, &map);
    // Taken before WriteSectionMap moves the offset on. If the chunks fill 1000 to 1049, the map
    // starts at 1050.
    header.mapOffset = offset;
    header.sectionCount = map.GetCount();
    if (status != 0)
        return status;
    return WriteSectionMap(file, map, offset);
}

// Texts are written only when they hold something, whereas both flags are written for every
// action.
uint16_t TQuerySpecification::WriteChunks(IChunkFile* file, uint32_t& offset, TSectionMap* map) {
    if (file == nullptr || map == nullptr)
        return kActionFileFailed;
    TChunkWriter out(file, offset, *map);
    out.Text(kTagParent, parentName_);
    out.Text(kTagNoResults, noResultsOutput_);
    out.Text(kTagResults, resultsOutput_);
    out.Text(kTagError, errorOutput_);
    // Without assignments neither form is written. With them the same list goes out twice, and a
    // value of 600 characters is whole in 'assx' but cut to 255 in 'assn'.
    if (assignments_.GetCount() > 0) {
        // The long form first: a reader that meets both keeps the long one.
        out.Chunk(kTagLongAssignments, [&](uint32_t at, uint32_t& length) {
            return WriteAssignmentsChunk(file, kTagLongAssignments, at, &length);
        });
        out.Chunk(kTagAssignments, [&](uint32_t at, uint32_t& length) {
            return WriteAssignmentsChunk(file, kTagAssignments, at, &length);
        });
    }
    out.Text(kTagComments, comments_);
    out.Flag(kTagPushResults, pushResults_ != 0);
    out.Flag(kTagExpanded, expanded_ != 0);
    return out.Status();
}

// Writes the count and then records of one fixed size, chosen by the tag. Two assignments take 4 +
// 2 * 1056 = 2116 bytes in the long form and 4 + 2 * 288 = 580 in the short one.
uint16_t TQuerySpecification::WriteAssignmentsChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                                    uint32_t* length) {
    if (file == nullptr)
        return kActionFileFailed;
    const uint32_t recordSize =
        tag == kTagLongAssignments ? kLongAssignmentSize : kShortAssignmentSize;
    const uint32_t count = assignments_.GetCount();
    uint32_t written = 0;
    uint16_t status = file->WriteInt32(tag, offset, &written, &count);
    uint32_t total = written;
    std::vector<char> record(recordSize);
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        const TGlobalAssignmentRec& assignment = assignments_.GetRecord(i);
        // The buffer is reused for each record, so it is cleared first: this removes the previous
        // texts and provides the NULs behind the new ones.
        std::fill(record.begin(), record.end(), 0);
        // Both texts are cut to their field, leaving room for the NUL.
        const uint32_t nameCount =
            std::min<uint32_t>(assignment.name.GetCharCount(), kAssignmentNameSize - 1);
        const uint32_t valueCount = std::min<uint32_t>(assignment.value.GetCharCount(),
                                                       recordSize - kAssignmentNameSize - 1);
        if (nameCount > 0)
            std::memcpy(record.data(), assignment.name.GetString(), nameCount);
        if (valueCount > 0) {
            std::memcpy(record.data() + kAssignmentNameSize, assignment.value.GetString(),
                        valueCount);
        }
        status = file->WriteAt(tag, offset + total, recordSize, record.data());
        total += recordSize;
    }
    if (length != nullptr)
        *length = total;
    return status;
}

// Appends to the list without clearing it, and takes the short form only while the list is empty.
// The order of the map entries therefore decides which form is used.
uint16_t TQuerySpecification::ReadAssignmentsChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                                   uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    // The writer puts 'assx' before 'assn': a record with both keeps the long form.
    if (tag == kTagAssignments && assignments_.GetCount() > 0)
        return kActionOk;
    CData block;
    const uint16_t status = file->ReadBlock(tag, offset, length, &block);
    if (status != 0)
        return status;
    if (block.GetLength() < 4)
        return kActionFileFailed;
    const char* bytes = block.GetBuffer();
    const uint32_t count = GetBigEndian32(bytes);
    // The tag alone does not settle the layout: records of version kRecordVersionLongAssignments
    // hold long records under 'assn' as well.
    const uint32_t recordSize =
        tag == kTagLongAssignments || recordVersion_ == kRecordVersionLongAssignments
            ? kLongAssignmentSize
            : kShortAssignmentSize;
    // No record is read beyond the chunk, whatever the stored count says.
    if (uint64_t(count) * recordSize > block.GetLength() - 4)
        return kActionFileFailed;
    // The size check above covers every record, so each field read here lies inside the block.
    for (uint32_t i = 0; i < count; ++i) {
        const char* record = bytes + 4 + uint64_t(i) * recordSize;
        assignments_.Append(
            FieldText(record, kAssignmentNameSize),
            FieldText(record + kAssignmentNameSize, recordSize - kAssignmentNameSize));
    }
    return kActionOk;
}

// Loads the chunks in map order and stops at the first failure; members filled by earlier chunks
// keep their new values.
uint16_t TQuerySpecification::ReadSections(IChunkFile* file, const TActionRecordHeader& header) {
    if (file == nullptr)
        return kActionNoFile;
    // Set before any chunk is read, because ReadAssignmentsChunk picks its record size by it.
    recordVersion_ = header.version;
    // The header's name is not copied here, so name_ must already be set for its length to count.
    recordSize_ += name_.GetCharCount();
    CQuerySectionIterator sections(file, header.mapOffset, header.sectionCount);
    if (!sections.IsReadable())
        return kActionFileFailed;
    const uint32_t fileSize = file->GetSize();
    while (const TSectionEntry* entry = sections.Next()) {
        // A chunk that reaches past the end of the file is damaged: its read would fail anyway,
        // and its length must not decide how much memory the reader takes.
        if (uint64_t(entry->offset) + entry->length > fileSize)
            return kActionFileFailed;
        const uint16_t status = ReadChunk(file, entry->tag, entry->offset, entry->length);
        if (status != 0)
            return status;
        // Chunks with unknown tags are counted too, since ReadChunk accepts them.
        recordSize_ += entry->length;
    }
    return kActionOk;
}

// Stores one chunk in the member its tag stands for. The map decides what arrives, so a member
// whose chunk is absent keeps its value.
uint16_t TQuerySpecification::ReadChunk(IChunkFile* file, uint32_t tag, uint32_t offset,
                                        uint32_t length) {
    if (file == nullptr)
        return kActionNoFile;
    switch (tag) {
        case kTagResults:
            return ReadTextChunk(file, tag, offset, length, resultsOutput_);
        case kTagNoResults:
            return ReadTextChunk(file, tag, offset, length, noResultsOutput_);
        case kTagError:
            return ReadTextChunk(file, tag, offset, length, errorOutput_);
        case kTagComments:
            return ReadTextChunk(file, tag, offset, length, comments_);
        case kTagParent:
            return ReadTextChunk(file, tag, offset, length, parentName_);
        case kTagPushResults:
            return ReadFlagChunk(file, tag, offset, length, pushResults_);
        case kTagExpanded:
            return ReadFlagChunk(file, tag, offset, length, expanded_);
        case kTagAssignments:
        case kTagLongAssignments:
            return ReadAssignmentsChunk(file, tag, offset, length);
        default:
            // An unknown tag is skipped without an error, so one unfamiliar chunk does not make
            // the rest of the record unreadable.
            return kActionOk;
    }
}
