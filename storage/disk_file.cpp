/*
 * Reads and writes texts, string lists, integers and raw blocks at given offsets of a file.
 * TDiskFile builds these operations from Seek, Read and Write, and TDataFile supplies those three
 * over either a stdio stream or a buffer in memory. Both share one current position, so an
 * operation seeks first and then transfers. Integers and list counts are stored big-endian, and
 * failures come back as a status value. A memory-backed file can only be read, and Close is what
 * releases the buffer or the stream.
 */
#include "storage/disk_file.h"

#include "foundation/byte_rotation.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_order.h"
#include "storage/storage_status.h"

namespace {

// Stands in for the buffer of an empty transfer, which may have none.
const uint8_t kNoBytes[1] = {0};

}  // namespace

// --- TDiskFile ---

TDiskFile::~TDiskFile() = default;

// By default the bytes pass through unchanged; TDataFile supplies the real transformation.
void TDiskFile::Scramble(int32_t, void*) {}

void TDiskFile::Unscramble(int32_t, void*) {}

void TDiskFile::SetName(const CText& name) {
    name_.AssignText(name);
}

void TDiskFile::GetName(CText& out) {
    out.AssignText(name_);
}

// Searches backwards from the end for the last dot: in report.old.zaf it is at 10, which leaves
// zaf. A name without a dot is returned whole, and a name ending in a dot gives an empty text.
void TDiskFile::GetExtension(CText& out) {
    const int32_t dot =
        name_.IsEmpty() ? -1 : name_.Find(".", int32_t(name_.GetCharCount()), false);
    if (dot < 0) {
        out.AssignText(name_);
        return;
    }
    const uint32_t start = uint32_t(dot) + 1;
    out.AssignBytes(name_.GetString() + start, name_.GetCharCount() - start);
}

// The base class has no medium behind it, so opening, flushing and deleting fail, while Close
// succeeds because there is nothing to release.
uint16_t TDiskFile::Open(const CText*, int32_t) {
    return kStorageFileFailed;
}

uint16_t TDiskFile::Flush() {
    return kStorageFileFailed;
}

uint16_t TDiskFile::Close() {
    return kStorageOk;
}

uint16_t TDiskFile::Delete(const CText*) {
    return kStorageFileFailed;
}

uint32_t TDiskFile::GetFileStamp(const CText*) {
    return 0;
}

uint32_t TDiskFile::GetSize() {
    return 0;
}

// A failed seek returns before the buffer is touched. The tag is only handed on to Seek, and
// TDataFile ignores it there.
uint16_t TDiskFile::ReadAt(uint32_t tag, uint32_t offset, uint32_t count, void* buffer) {
    const uint16_t status = Seek(tag, offset);
    if (status != kStorageOk)
        return status;
    return Read(count, buffer);
}

uint16_t TDiskFile::WriteAt(uint32_t tag, uint32_t offset, uint32_t count, const void* buffer) {
    const uint16_t status = Seek(tag, offset);
    if (status != kStorageOk)
        return status;
    return Write(count, buffer);
}

// The sum is formed in 64 bits: offset 0xFFFFFFF0 plus count 0x20 would wrap to 0x10 in 32 bits
// and pass the check. GetSize may move the stream position, which does no harm because ReadAt
// seeks again.
uint16_t TDiskFile::ReadBlock(uint32_t tag, uint32_t offset, uint32_t count, CData* out) {
    if (out == nullptr)
        return kStorageFileFailed;
    // A stored length is checked against the file before any room is made for it.
    if (uint64_t(offset) + count > GetSize())
        return kStorageFileFailed;
    // At least one byte is reserved even for an empty block, because Read refuses a null buffer.
    if (!out->Reserve(count > 0 ? count : 1))
        return kStorageFileFailed;
    const uint16_t status = ReadAt(tag, offset, count, out->GetBuffer());
    // The bytes were read straight into the buffer, so no source is passed, and the length is set
    // only once the read has succeeded.
    if (status == kStorageOk)
        out->AssignBytes(nullptr, count);
    return status;
}

uint16_t TDiskFile::ReadText(uint32_t tag, uint32_t offset, uint32_t count, CText* out) {
    if (out == nullptr)
        return kStorageFileFailed;
    // Cleared first, so a failed read leaves an empty text and not the previous content.
    out->Clear();
    CData block;
    const uint16_t status = ReadBlock(tag, offset, count, &block);
    if (status != kStorageOk)
        return status;
    // A text may be stored with or without its NUL. Five bytes ending in NUL give four characters;
    // at most one NUL is dropped.
    uint32_t length = block.GetLength();
    if (length > 0 && block.GetBuffer()[length - 1] == 0)
        --length;
    out->AssignBytes(block.GetBuffer(), length);
    return kStorageOk;
}

// The block holds a 4-byte count followed by that many NUL-terminated texts. All of them are
// located before the first one is added, so a malformed block adds nothing to out. The texts are
// appended to whatever out already holds.
uint16_t TDiskFile::ReadStringList(uint32_t tag, uint32_t offset, uint32_t count,
                                   CObjectArray* out) {
    if (out == nullptr)
        return kStorageFileFailed;
    CData block;
    const uint16_t status = ReadBlock(tag, offset, count, &block);
    if (status != kStorageOk)
        return status;
    const uint32_t end = block.GetLength();
    if (end < 4)
        return kStorageFileFailed;
    const char* bytes = block.GetBuffer();
    const uint32_t texts = GetBigEndian32(bytes);
    // Every text takes at least its NUL.
    if (texts > end - 4)
        return kStorageFileFailed;
    std::vector<std::pair<uint32_t, uint32_t>> found;
    // The count comes from the file, but the check above has bounded it by the block size, so it
    // cannot force a huge reservation.
    found.reserve(texts);
    uint32_t position = 4;
    for (uint32_t i = 0; i < texts; ++i) {
        // Each text must find its NUL inside the block. For the texts ab and an empty one the
        // pairs are (4, 2) and (7, 0), and position ends at 8. Bytes after the last text are
        // ignored.
        const void* nul =
            position < end ? std::memchr(bytes + position, 0, end - position) : nullptr;
        if (nul == nullptr)
            return kStorageFileFailed;
        const auto characters = uint32_t(static_cast<const char*>(nul) - (bytes + position));
        found.emplace_back(position, characters);
        position += characters + 1;
    }
    for (const auto& [start, characters] : found) {
        auto* text = new (std::nothrow) CText;
        if (text == nullptr)
            return kStorageFileFailed;
        text->AssignBytes(bytes + start, characters);
        out->AddObject(text);
    }
    return kStorageOk;
}

// Four bytes are read whatever count the caller passes; 00 00 01 02 gives 258. On failure the
// value is left unchanged.
uint16_t TDiskFile::ReadInt32(uint32_t tag, uint32_t offset, uint32_t, uint32_t* value) {
    if (value == nullptr)
        return kStorageFileFailed;
    uint8_t raw[4];
    const uint16_t status = ReadAt(tag, offset, 4, raw);
    if (status == kStorageOk)
        *value = GetBigEndian32(raw);
    return status;
}

// The size is reported before the write, so written holds the intended size even if the write then
// fails. The text abc with its NUL counts 4.
uint16_t TDiskFile::WriteText(uint32_t tag, uint32_t offset, uint32_t* written, const CText* text,
                              bool withNul) {
    if (text == nullptr)
        return kStorageFileFailed;
    const uint32_t characters = text->GetCharCount();
    const uint32_t count = characters + (withNul ? 1 : 0);
    if (written != nullptr)
        *written = count;
    // An empty text may have no buffer of its own, so its single NUL comes from kNoBytes; without
    // a NUL the count is 0.
    if (characters == 0)
        return WriteAt(tag, offset, count, kNoBytes);
    // The text's own NUL follows its characters in its buffer.
    return WriteAt(tag, offset, count, text->GetString());
}

// Writes the layout that ReadStringList expects. It seeks once and then relies on each Write
// continuing where the last one stopped. The total is updated before each text is written, so
// after a failure it includes the text that failed. The texts ab and an empty one make 4 + 3 + 1 =
// 8 bytes.
uint16_t TDiskFile::WriteStringList(uint32_t tag, uint32_t offset, uint32_t* written,
                                    CObjectArray* list) {
    uint32_t total = 0;
    if (written != nullptr)
        *written = 0;
    if (list == nullptr)
        return kStorageFileFailed;
    uint16_t status = Seek(tag, offset);
    if (status != kStorageOk)
        return status;
    uint8_t raw[4];
    PutBigEndian32(raw, list->GetCount());
    status = Write(4, raw);
    total = 4;
    if (written != nullptr)
        *written = total;
    if (status != kStorageOk)
        return status;
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
        const auto* text = static_cast<const CText*>(list->GetObjectAt(i));
        // A null entry is written as an empty text, so that the number of texts still matches the
        // count already stored.
        const uint32_t characters = text != nullptr ? text->GetCharCount() : 0;
        total += characters + 1;
        if (written != nullptr)
            *written = total;
        status = Write(characters + 1,
                       characters > 0 ? static_cast<const void*>(text->GetString()) : kNoBytes);
        if (status != kStorageOk)
            return status;
    }
    return kStorageOk;
}

uint16_t TDiskFile::WriteInt32(uint32_t tag, uint32_t offset, uint32_t* written,
                               const uint32_t* value) {
    if (written != nullptr)
        *written = 4;
    if (value == nullptr)
        return kStorageFileFailed;
    uint8_t raw[4];
    PutBigEndian32(raw, *value);
    return WriteAt(tag, offset, 4, raw);
}

// The length is not stored with the bytes, so the caller has to keep it in order to read the block
// back.
uint16_t TDiskFile::WriteBlock(uint32_t tag, uint32_t offset, uint32_t* written,
                               const CData* data) {
    if (data == nullptr)
        return kStorageFileFailed;
    if (written != nullptr)
        *written = data->GetLength();
    const void* bytes =
        data->GetLength() > 0 ? static_cast<const void*>(data->GetBuffer()) : kNoBytes;
    return WriteAt(tag, offset, data->GetLength(), bytes);
}

// --- TDataFile ---

TDataFile::TDataFile(FILE* stream) : stream_(stream) {}

// Close passes the buffer to free, so it must come from malloc and belongs to this object from
// here on. A negative size counts as 0.
TDataFile::TDataFile(uint8_t* buffer, int32_t size)
    : inMemory_(true), buffer_(buffer), size_(size > 0 ? size : 0) {}

TDataFile::~TDataFile() = default;

// In memory the offset must name an existing byte, so an offset equal to the size fails.
uint16_t TDataFile::Seek(uint32_t, uint32_t offset) {
    if (inMemory_) {
        if (offset >= uint32_t(size_))
            return kStorageFileFailed;
        position_ = int32_t(offset);
        return kStorageOk;
    }
    if (stream_ == nullptr)
        return kStorageFileFailed;
    return std::fseek(stream_, long(offset), SEEK_SET) == 0 ? kStorageOk : kStorageFileFailed;
}

// A read from memory is all or nothing, and a refused one does not move the position. Unscrambling
// works on the caller's copy, so the buffer keeps its stored form and can be read again.
uint16_t TDataFile::Read(uint32_t count, void* buffer) {
    if (buffer == nullptr)
        return kStorageFileFailed;
    if (inMemory_) {
        if (uint64_t(position_) + count > uint64_t(size_))
            return kStorageFileFailed;
        if (count > 0)
            std::memcpy(buffer, buffer_ + position_, count);
        position_ += int32_t(count);
        if (scrambled_)
            Unscramble(int32_t(count), buffer);
        return kStorageOk;
    }
    if (stream_ == nullptr)
        return kStorageFileFailed;
    const size_t delivered = std::fread(buffer, 1, count, stream_);
    // Whatever arrived is unscrambled even when the read is short, although the call then reports
    // failure.
    if (scrambled_)
        Unscramble(int32_t(delivered), buffer);
    // Bytes that never came are a failure, not success with an unfilled buffer.
    if (delivered != count || std::ferror(stream_) != 0)
        return kStorageFileFailed;
    return kStorageOk;
}

uint16_t TDataFile::Write(uint32_t count, const void* buffer) {
    if (inMemory_ || buffer == nullptr || stream_ == nullptr)
        return kStorageFileFailed;
    size_t stored = 0;
    if (!scrambled_) {
        stored = std::fwrite(buffer, 1, count, stream_);
    } else {
        // Scrambled through a small scratch block, so the caller's bytes are never touched.
        uint8_t scratch[4096];
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Works in pieces of at most 4096 bytes: 10000 bytes go out as 4096, 4096 and 1808. A
        // short write ends the loop, and the comparison below turns it into a failure.
        while (stored < count) {
            const size_t piece = std::min<size_t>(sizeof scratch, count - stored);
            std::memcpy(scratch, bytes + stored, piece);
            Scramble(int32_t(piece), scratch);
            const size_t done = std::fwrite(scratch, 1, piece, stream_);
            stored += done;
            if (done != piece)
                break;
        }
    }
    if (stored != count || std::ferror(stream_) != 0)
        return kStorageFileFailed;
    return kStorageOk;
}

// The count is signed; without this test a negative one would become a huge size_t.
void TDataFile::Scramble(int32_t count, void* buffer) {
    if (count > 0)
        RotateBytesForward(buffer, size_t(count));
}

void TDataFile::Unscramble(int32_t count, void* buffer) {
    if (count > 0)
        RotateBytesBack(buffer, size_t(count));
}

// In read-all mode the whole file is loaded and the stream closed at once, after which the object
// is memory-backed and refuses another Open until Close. The other modes keep the stream open.
uint16_t TDataFile::Open(const CText* path, int32_t mode) {
    if (inMemory_ || path == nullptr || path->IsEmpty())
        return kStorageFileFailed;
    const char* name = path->GetString();
    if (mode == kModeReadAll) {
        FILE* file = std::fopen(name, "rb");
        if (file == nullptr)
            return kStorageFileFailed;
        long end = 0;
        if (std::fseek(file, 0, SEEK_END) == 0)
            end = std::ftell(file);
        std::rewind(file);
        // Sizes are 32-bit signed in this layer.
        if (end < 0 || end >= long(INT32_MAX)) {
            std::fclose(file);
            return kStorageFileFailed;
        }
        // The extra byte keeps the request above zero, because malloc(0) may return null without
        // having failed.
        auto* bytes = static_cast<uint8_t*>(std::malloc(size_t(end) + 1));
        if (bytes == nullptr) {
            std::fclose(file);
            return kStorageFileFailed;
        }
        const size_t delivered = std::fread(bytes, 1, size_t(end), file);
        std::fclose(file);
        // An empty file ends here as well, so it cannot be opened in this mode.
        if (delivered == 0) {
            std::free(bytes);
            size_ = 0;
            return kStorageFileFailed;
        }
        // A file that shrank since its size was taken holds only what was read.
        buffer_ = bytes;
        size_ = int32_t(delivered);
        position_ = 0;
        inMemory_ = true;
        return kStorageOk;
    }
    // The two w modes empty an existing file, and an unknown mode falls back to one of them. r+b
    // needs the file to exist, and in the append modes writes go to the end whatever Seek has set.
    const char* fopenMode = "w+b";
    switch (mode) {
        case kModeWrite:
            fopenMode = "wb";
            break;
        case kModeAppend:
            fopenMode = "ab";
            break;
        case kModeUpdate:
            fopenMode = "r+b";
            break;
        case kModeCreateUpdate:
            fopenMode = "w+b";
            break;
        case kModeAppendUpdate:
            fopenMode = "a+b";
            break;
        default:
            break;
    }
    FILE* file = std::fopen(name, fopenMode);
    if (file == nullptr)
        return kStorageFileFailed;
    stream_ = file;
    return kStorageOk;
}

uint16_t TDataFile::Flush() {
    if (inMemory_ || stream_ == nullptr)
        return kStorageFileFailed;
    return std::fflush(stream_) == 0 ? kStorageOk : kStorageFileFailed;
}

// The flush has to come first, since fsync covers only what has already left the stdio buffer. It
// also rejects memory-backed files and those without a stream.
uint16_t TDataFile::Sync() {
    if (Flush() != kStorageOk)
        return kStorageFileFailed;
    return ::fsync(fileno(stream_)) == 0 ? kStorageOk : kStorageFileFailed;
}

// Puts the object back into its unopened state, so it can be opened again and a second Close finds
// nothing to release.
uint16_t TDataFile::Close() {
    if (inMemory_) {
        std::free(buffer_);
        buffer_ = nullptr;
        inMemory_ = false;
        size_ = 0;
        position_ = 0;
        return kStorageOk;
    }
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
    return kStorageOk;
}

uint16_t TDataFile::Delete(const CText* path) {
    if (path == nullptr || path->IsEmpty())
        return kStorageFileFailed;
    return std::remove(path->GetString()) == 0 ? kStorageOk : kStorageFileFailed;
}

uint32_t TDataFile::GetFileStamp(const CText*) {
    return 0;
}

// On a stream this leaves the position at the end, so a Seek is needed before the next transfer. A
// result of 0 can mean an empty file, an error or a size beyond 32 bits.
uint32_t TDataFile::GetSize() {
    if (inMemory_)
        return uint32_t(size_);
    if (stream_ == nullptr || std::fseek(stream_, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(stream_);
    return end > 0 && end <= long(UINT32_MAX) ? uint32_t(end) : 0;
}

void NormalizeRelativePath(CText* path) {
    if (path == nullptr || path->IsEmpty())
        return;
    const char* characters = path->GetString();
    uint32_t skip = 0;
    while (skip < path->GetCharCount() && (characters[skip] == '/' || characters[skip] == '\\'))
        ++skip;
    CText rest;
    rest.AssignBytes(characters + skip, path->GetCharCount() - skip);
    for (uint32_t i = 0; i < rest.GetCharCount(); ++i) {
        if (rest.GetString()[i] == '/')
            rest.GetString()[i] = '\\';
    }
    path->AssignText(rest);
}
