#pragma once
// A byte stream kept in fixed 2,000-byte blocks, optionally enciphered block by block; the
// engine's variable dump is written and read through it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/win32/win_types.h"

// Writes or reads one stream over a C stream that stays the owner's: the owner opens it,
// calls FlushBlock after the last write, and closes it. Use one object either for writing or
// for reading, with the same enciphered flag on both sides. Not thread-safe.
//
// Record layout: a plain record is the 2,000 bytes of the block. An enciphered record is the
// 8-byte vector, the 16-byte MD5 digest of the plain block, then the block enciphered with
// EncipherBuffer (short key, the dump passphrase). Unused bytes of a block are blanks.
//
// Reading is strict: a record that is cut short, fails its digest, or cannot be read makes that
// read and every later one fail; past the last record the stream reads as blanks.
class CipherBlockFile {
public:
    static constexpr int32_t kBlockSize = 2000;
    static constexpr int32_t kVectorSize = 8;
    static constexpr int32_t kDigestSize = 16;
    static constexpr int32_t kEncipheredRecordSize = kVectorSize + kDigestSize + kBlockSize;
    // Setting that holds the dump passphrase; its default is the passphrase the files were
    // always written with.
    static constexpr const char* kPassphraseSetting = "DumpPassphrase";

    using Clock = uint32_t (*)();

    explicit CipherBlockFile(FILE* file = nullptr, bool enciphered = false);
    ~CipherBlockFile();
    CipherBlockFile(const CipherBlockFile&) = delete;
    CipherBlockFile& operator=(const CipherBlockFile&) = delete;

    // Writing. All return false without a file or when the C stream refuses a record.
    bool WriteBytes(const void* bytes, size_t count);
    bool WriteInt(int32_t value);        // decimal text, no terminator
    bool WriteUnsigned(uint32_t value);  // decimal text, no terminator
    bool NextWriteBlock();               // FlushBlock, then a fresh blank block
    bool FlushBlock();                   // writes the current block as one record; keeps it

    // Reading.
    bool ReadBlock();      // next record into the read-ahead buffer
    bool NextReadBlock();  // the window moves on by one whole block
    bool ShiftWindow();    // the window moves so that it starts at the position
    bool ReadBytes(void* destination, size_t count);
    // Distance from the position to the first terminator within the next 2,000 bytes, or -1.
    int32_t FindByte(char terminator);
    // Copies the bytes up to the terminator and a NUL, and consumes the terminator. A token
    // longer than maxLength is left unread (false). Requires: destination holds maxLength + 1.
    bool ReadToken(char* destination, char terminator, size_t maxLength);
    // A token of at most 12 characters read as a decimal number; false when there is none or
    // it does not fit.
    bool ReadInt(int32_t& value, char terminator);
    bool ReadUnsigned(uint32_t& value, char terminator);

    // Where the time of writing, mixed into each record's vector, comes from (seconds since
    // 1970); the system clock by default. Lets tests write reproducible files.
    void SetClock(Clock clock) { clock_ = clock; }
    bool Failed() const { return failed_; }

private:
    bool Fail();

    FILE* file_;
    bool enciphered_;
    bool failed_ = false;
    int32_t position_ = 0;
    int32_t aheadOffset_ = -1;  // bytes of the read-ahead block the window holds; -1 before reading
    Clock clock_;
    std::string passphrase_;
    BYTE block_[kBlockSize];
    BYTE ahead_[kBlockSize];
};
