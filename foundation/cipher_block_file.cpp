/*
 * Stores a byte stream as fixed-size records and reads it back, optionally enciphering each record
 * and checking its digest. Writes gather in block_, and FlushBlock turns that block into a record.
 * Reads use two buffers: ReadBlock puts a checked record into ahead_, and block_ is a window that
 * can start anywhere in the stream, so a token crossing a record boundary can still be searched in
 * one piece. position_ is the place within block_, and aheadOffset_ tells how much of ahead_ the
 * window already holds. A failed record stops all later reads.
 */
#include "foundation/cipher_block_file.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "foundation/encipher.h"
#include "foundation/md5.h"
#include "foundation/settings.h"

namespace {

// Files written before the passphrase became a setting used exactly this phrase.
constexpr const char kDefaultPassphrase[] = "MY ScrambledDOCKS go U wiser but MERRIly store";

constexpr BYTE kBlank = 0x20;
// Enough for the longest 32-bit number, "-2147483648", which has 11 characters.
constexpr size_t kNumberMaxLength = 12;

uint32_t SystemSeconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void Digest(const BYTE* bytes, size_t length, BYTE out[16]) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes, length);
    MD5Final(&context);
    std::memcpy(out, context.digest, 16);
}

// Parses what sscanf "%lld" would take from the token; false when there are no digits.
bool ParseDecimal(const char* token, long long& value) {
    // Parsing stops at the first character that does not belong, so "12abc" gives 12; an empty
    // token has no digits and fails.
    char* end = nullptr;
    value = std::strtoll(token, &end, 10);
    return end != token;
}

}  // namespace

CipherBlockFile::CipherBlockFile(FILE* file, bool enciphered)
    : file_(file), enciphered_(enciphered), clock_(&SystemSeconds) {
    // The passphrase is fetched only when it will be used, so a plain stream keeps it empty.
    if (enciphered_)
        passphrase_ = GetSecretSetting(kPassphraseSetting, kDefaultPassphrase);
    std::memset(block_, kBlank, sizeof block_);
    std::memset(ahead_, kBlank, sizeof ahead_);
}

// Wipes the passphrase and both plain buffers with a call the compiler may not drop. It neither
// flushes nor closes: a partly filled block is lost unless the owner has called FlushBlock.
CipherBlockFile::~CipherBlockFile() {
    explicit_bzero(passphrase_.data(), passphrase_.size());
    explicit_bzero(block_, sizeof block_);
    explicit_bzero(ahead_, sizeof ahead_);
}

bool CipherBlockFile::Fail() {
    failed_ = true;
    // Whatever a bad record deciphered to is never handed out.
    std::memset(ahead_, kBlank, sizeof ahead_);
    return false;
}

bool CipherBlockFile::WriteBytes(const void* bytes, size_t count) {
    if (file_ == nullptr)
        return false;
    if (count != 0 && bytes == nullptr)
        return false;
    const auto* in = static_cast<const BYTE*>(bytes);
    // A block is written as soon as it fills. From position 1990, 25 bytes put 10 into this block,
    // write it, and start the next with 15.
    while (count > 0) {
        const size_t room = size_t(kBlockSize - position_);
        const size_t take = std::min(room, count);
        std::memcpy(block_ + position_, in, take);
        position_ += int32_t(take);
        in += take;
        count -= take;
        if (position_ == kBlockSize && !NextWriteBlock())
            return false;
    }
    return true;
}

// No terminator is added, so the caller must write the one that ReadInt will look for.
bool CipherBlockFile::WriteInt(int32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%" PRId32, value);
    return WriteBytes(text, size_t(length));
}

bool CipherBlockFile::WriteUnsigned(uint32_t value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%" PRIu32, value);
    return WriteBytes(text, size_t(length));
}

// The block is blanked and restarted even when writing it failed; only the result tells.
bool CipherBlockFile::NextWriteBlock() {
    const bool written = FlushBlock();
    std::memset(block_, kBlank, sizeof block_);
    position_ = 0;
    return written;
}

// Writes the full block whatever the position, and leaves block and position alone, so a second
// call writes the same block as another record.
bool CipherBlockFile::FlushBlock() {
    if (file_ == nullptr)
        return false;
    if (!enciphered_)
        return std::fwrite(block_, 1, kBlockSize, file_) == size_t(kBlockSize);

    BYTE record[kEncipheredRecordSize];
    BYTE* vector = record;
    BYTE* digest = record + kVectorSize;
    BYTE* body = digest + kDigestSize;
    // Taken over the plain bytes, so that the reader can check it after deciphering.
    Digest(block_, kBlockSize, digest);
    // The vector is the digest's first 8 bytes with the time of writing (least significant
    // byte first) folded into bytes 0 to 3, so equal blocks written at different times differ.
    const uint32_t now = clock_();
    std::memcpy(vector, digest, kVectorSize);
    vector[0] ^= BYTE(now);
    vector[1] ^= BYTE(now >> 8);
    vector[2] ^= BYTE(now >> 16);
    vector[3] ^= BYTE(now >> 24);
    // A copy is enciphered, so the block stays plain should the owner flush mid-stream.
    std::memcpy(body, block_, kBlockSize);
    if (!EncipherBuffer(body, kBlockSize, vector, passphrase_.c_str(), TRUE))
        return false;
    return std::fwrite(record, 1, sizeof record, file_) == sizeof record;
}

bool CipherBlockFile::ReadBlock() {
    if (file_ == nullptr || failed_)
        return false;
    std::memset(ahead_, kBlank, sizeof ahead_);
    aheadOffset_ = 0;

    BYTE header[kVectorSize + kDigestSize];
    if (enciphered_) {
        // No bytes at a record boundary is the normal end of the stream; 1 to 23 bytes mean a
        // header cut short.
        const size_t got = std::fread(header, 1, sizeof header, file_);
        if (got == 0 && !std::ferror(file_))
            return true;  // past the last record: blanks
        if (got != sizeof header)
            return Fail();
    }
    const size_t got = std::fread(ahead_, 1, kBlockSize, file_);
    if (!enciphered_ && got == 0 && !std::ferror(file_))
        return true;
    if (got != size_t(kBlockSize))
        return Fail();
    if (!enciphered_)
        return true;

    if (!DecipherBuffer(ahead_, kBlockSize, header, passphrase_.c_str(), TRUE))
        return Fail();
    BYTE digest[kDigestSize];
    // A damaged record or a different passphrase shows up here as a digest that does not match.
    Digest(ahead_, kBlockSize, digest);
    if (std::memcmp(digest, header + kVectorSize, kDigestSize) != 0)
        return Fail();
    return true;
}

bool CipherBlockFile::NextReadBlock() {
    if (file_ == nullptr || failed_)
        return false;
    // On the first read this loads the first record and sets the offset to 0, so the window
    // becomes that whole record.
    if (aheadOffset_ < 0 && !ReadBlock())
        return false;
    // The window ends inside the read-ahead block, aheadOffset_ bytes in; the next window is
    // the rest of that block and the same number of bytes of the record after it.
    const int32_t offset = aheadOffset_;
    std::memcpy(block_, ahead_ + offset, size_t(kBlockSize - offset));
    if (!ReadBlock())
        return false;
    // ReadBlock reset the offset to 0, so the saved one is put back. With offset 500, the window
    // is 1,500 bytes of the old record and 500 of the new one.
    aheadOffset_ = offset;
    std::memcpy(block_ + (kBlockSize - offset), ahead_, size_t(offset));
    position_ = 0;
    return true;
}

bool CipherBlockFile::ShiftWindow() {
    if (file_ == nullptr || failed_)
        return false;
    if (aheadOffset_ < 0)
        return NextReadBlock();
    // Unread bytes move to the front and the rest is filled from the read-ahead block. With
    // position 300 and offset 1900, 1,700 bytes stay, 100 come from this record and 200 from the
    // next.
    int32_t filled = kBlockSize - position_;
    std::memmove(block_, block_ + position_, size_t(filled));
    while (filled < kBlockSize) {
        const int32_t take = std::min(kBlockSize - filled, kBlockSize - aheadOffset_);
        std::memcpy(block_ + filled, ahead_ + aheadOffset_, size_t(take));
        filled += take;
        aheadOffset_ += take;
        // The next record must be loaded as soon as this one is used up; otherwise take would be 0
        // and the loop would never end.
        if (aheadOffset_ == kBlockSize && !ReadBlock())
            return false;
    }
    position_ = 0;
    return true;
}

bool CipherBlockFile::ReadBytes(void* destination, size_t count) {
    if (file_ == nullptr || failed_)
        return false;
    if (count == 0)
        return true;
    if (destination == nullptr)
        return false;
    if (aheadOffset_ < 0 && !NextReadBlock())
        return false;
    auto* out = static_cast<BYTE*>(destination);
    while (count > 0) {
        // A used-up window is replaced only when more bytes are wanted. If that fails, destination
        // may already be partly filled.
        if (position_ >= kBlockSize && !NextReadBlock())
            return false;
        const size_t take = std::min(size_t(kBlockSize - position_), count);
        std::memcpy(out, block_ + position_, take);
        position_ += int32_t(take);
        out += take;
        count -= take;
    }
    return true;
}

int32_t CipherBlockFile::FindByte(char terminator) {
    if (file_ == nullptr || failed_)
        return -1;
    // Either call leaves the position at 0, so the search covers a full 2,000 bytes and the index
    // found is also the distance.
    const bool ready = aheadOffset_ < 0 ? NextReadBlock() : ShiftWindow();
    if (!ready)
        return -1;
    const void* hit = std::memchr(block_, static_cast<unsigned char>(terminator), kBlockSize);
    return hit == nullptr ? -1 : int32_t(static_cast<const BYTE*>(hit) - block_);
}

bool CipherBlockFile::ReadToken(char* destination, char terminator, size_t maxLength) {
    if (destination == nullptr)
        return false;
    const int32_t distance = FindByte(terminator);
    if (distance < 0 || size_t(distance) > maxLength)
        return false;
    std::memcpy(destination, block_, size_t(distance));
    destination[distance] = '\0';
    // A terminator at index 1999 sets the position to 2000, which the next read takes as a used-up
    // window.
    position_ = distance + 1;
    return true;
}

bool CipherBlockFile::ReadInt(int32_t& value, char terminator) {
    char token[kNumberMaxLength + 1];
    long long parsed = 0;
    if (!ReadToken(token, terminator, kNumberMaxLength))
        return false;
    // The token is already consumed here, so a number that is refused is skipped, while value
    // keeps its old content.
    if (!ParseDecimal(token, parsed) || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = int32_t(parsed);
    return true;
}

bool CipherBlockFile::ReadUnsigned(uint32_t& value, char terminator) {
    char token[kNumberMaxLength + 1];
    long long parsed = 0;
    if (!ReadToken(token, terminator, kNumberMaxLength))
        return false;
    if (!ParseDecimal(token, parsed))
        return false;
    // Like "%lu", a minus sign negates modulo 2^32; magnitudes beyond 32 bits do not fit.
    const unsigned long long magnitude =
        parsed < 0 ? 0ULL - static_cast<unsigned long long>(parsed) : parsed;
    if (magnitude > UINT32_MAX)
        return false;
    // "-1" has magnitude 1 and becomes 4294967295, while "4294967296" was refused above.
    value = parsed < 0 ? uint32_t(0) - uint32_t(magnitude) : uint32_t(magnitude);
    return true;
}
