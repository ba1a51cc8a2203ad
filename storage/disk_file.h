#pragma once
// The record file through which every stored file is read and written.
//
// TDiskFile holds the shared positioned operations (texts, string lists, 32-bit integers and raw
// blocks at an absolute offset, each labelled with a chunk tag that never changes what is
// transferred) on top of three primitives, Seek, Read and Write, that every kind implements (the
// class is abstract). TDataFile implements them over a C stdio stream (stream mode) or over the
// whole file held in memory (memory mode, read-only).
//
// Every integer the layer converts is big-endian in the file. Results are 16-bit statuses:
// 0 success, 0xFFFF failure. A transfer that moves fewer bytes than asked is a failure: no
// caller ever sees success with bytes left unfilled. Nothing throws.
//
// Calling order: construct, SetName, Open, SetScrambled if the format asks for it, positioned
// reads or writes, Close, destroy (the destructor does not close).
//
// Not thread-safe: an object is used by one thread at a time.

#include <cstdint>
#include <cstdio>

#include "foundation/dynamic_array.h"
#include "foundation/text.h"
#include "model/chunk_file.h"

class TDiskFile : public IChunkFile {
public:
    // Modes of Open.
    static constexpr int32_t kModeReadAll = 1;
    static constexpr int32_t kModeWrite = 2;
    static constexpr int32_t kModeAppend = 3;
    static constexpr int32_t kModeUpdate = 4;
    static constexpr int32_t kModeCreateUpdate = 5;
    static constexpr int32_t kModeAppendUpdate = 6;

    TDiskFile() = default;
    TDiskFile(const TDiskFile&) = delete;
    TDiskFile& operator=(const TDiskFile&) = delete;
    ~TDiskFile() override;

    // --- Primitives ---

    // No base bodies: a success from them would be a transfer that never happened.
    virtual uint16_t Seek(uint32_t tag, uint32_t offset) = 0;
    virtual uint16_t Read(uint32_t count, void* buffer) = 0;
    virtual uint16_t Write(uint32_t count, const void* buffer) = 0;
    // Byte scrambling of the older run-only chunk files; Unscramble undoes Scramble.
    virtual void Scramble(int32_t count, void* buffer);
    virtual void Unscramble(int32_t count, void* buffer);

    virtual void SetName(const CText& name);
    virtual void GetName(CText& out);
    // The characters after the name's last "."; the whole name when it has none.
    virtual void GetExtension(CText& out);

    // The base bodies of Open, Flush and Delete fail: a kind without them has no file to act on.
    virtual uint16_t Open(const CText* path, int32_t mode);
    virtual uint16_t Flush();
    virtual uint16_t Close();
    // Removes the file at the path given (not the object's own file).
    virtual uint16_t Delete(const CText* path);
    // No caller depends on any value but 0.
    virtual uint32_t GetFileStamp(const CText* path);
    uint32_t GetSize() override;

    // --- Positioned operations, shared by every file ---

    // A block of count bytes into out; a trailing NUL is dropped.
    uint16_t ReadText(uint32_t tag, uint32_t offset, uint32_t count, CText* out) override;
    // A block of count bytes holding a big-endian text count and that many NUL-ended texts; one
    // new CText per text is appended to out (which owns them). Nothing is read outside the
    // block: a count the block cannot hold, or a last text without its NUL, fails and appends
    // nothing.
    uint16_t ReadStringList(uint32_t tag, uint32_t offset, uint32_t count,
                            CObjectArray* out) override;
    // Always 4 bytes; the length is not used.
    uint16_t ReadInt32(uint32_t tag, uint32_t offset, uint32_t length, uint32_t* value) override;
    uint16_t ReadBlock(uint32_t tag, uint32_t offset, uint32_t count, CData* out) override;
    uint16_t ReadAt(uint32_t tag, uint32_t offset, uint32_t count, void* buffer) override;
    uint16_t WriteText(uint32_t tag, uint32_t offset, uint32_t* written, const CText* text,
                       bool withNul) override;
    // Seeks once, then writes the count and the texts in sequence. *written counts what was
    // attempted up to and including a failing write.
    uint16_t WriteStringList(uint32_t tag, uint32_t offset, uint32_t* written,
                             CObjectArray* list) override;
    uint16_t WriteInt32(uint32_t tag, uint32_t offset, uint32_t* written,
                        const uint32_t* value) override;
    uint16_t WriteBlock(uint32_t tag, uint32_t offset, uint32_t* written,
                        const CData* data) override;
    uint16_t WriteAt(uint32_t tag, uint32_t offset, uint32_t count, const void* buffer) override;

    // Read unscrambles and Write scrambles while set.
    void SetScrambled(bool scrambled) { scrambled_ = scrambled; }
    bool IsScrambled() const { return scrambled_; }

protected:
    bool scrambled_ = false;
    CText name_;
};

class TDataFile : public TDiskFile {
public:
    // Stream mode over the stream; a null stream leaves the object closed until Open.
    explicit TDataFile(FILE* stream = nullptr);
    // Memory mode over a malloc'ed buffer that the object takes over (freed by Close).
    TDataFile(uint8_t* buffer, int32_t size);
    // Releases nothing but what the base releases: callers Close first.
    ~TDataFile() override;

    uint16_t Seek(uint32_t tag, uint32_t offset) override;
    uint16_t Read(uint32_t count, void* buffer) override;
    uint16_t Write(uint32_t count, const void* buffer) override;
    // Each byte rotated within its 8 bits (foundation/byte_rotation.h).
    void Scramble(int32_t count, void* buffer) override;
    void Unscramble(int32_t count, void* buffer) override;
    // Mode 1 reads the whole file into memory (read-only from then on); 2 "wb", 3 "ab",
    // 4 "r+b", 5 "w+b", 6 "a+b", any other value "w+b". Fails in memory mode.
    uint16_t Open(const CText* path, int32_t mode) override;
    uint16_t Flush() override;
    // Always 0.
    uint16_t Close() override;
    uint16_t Delete(const CText* path) override;
    uint32_t GetFileStamp(const CText* path) override;
    uint32_t GetSize() override;

    // Flushes the stream and asks the system to put the file on disk; 0, or 0xFFFF in memory
    // mode, without a stream or when either step fails. Savers call it before they rename.
    uint16_t Sync();
    bool IsInMemory() const { return inMemory_; }
    // In memory mode the file's bytes (GetSize() of them), read-only; null otherwise. Valid until
    // Close.
    const uint8_t* GetMemoryBytes() const { return inMemory_ ? buffer_ : nullptr; }
    bool IsOpen() const { return inMemory_ || stream_ != nullptr; }


private:
    FILE* stream_ = nullptr;
    bool inMemory_ = false;
    uint8_t* buffer_ = nullptr;
    int32_t size_ = 0;
    int32_t position_ = 0;
};

// Makes a stored relative path joinable under a root folder: every leading "/" and "\" goes,
// every remaining "/" becomes "\". Null is ignored.
void NormalizeRelativePath(CText* path);
