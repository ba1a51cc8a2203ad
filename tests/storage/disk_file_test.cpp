/*
 * Checks disk-file records against exact bytes, using three kinds of backing: a TDataFile over a
 * block of memory, a TDataFile over a real path in a temporary folder, and a small subclass that
 * supplies only the transfers. The stream tests close the file before reading its path back, so
 * they judge what reached the disk. Tests of refusals also check what is left behind: the
 * position, the output object, the written count or the file itself.
 */
#include "storage/disk_file.h"
#include "foundation/byte_rotation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/storage_status.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::FromHex;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// A kind that could be made without its transfers would answer success for bytes never moved.
static_assert(std::is_abstract_v<TDiskFile>);

// Built from the whole range, so zero bytes inside the data are kept; a conversion through a C
// string would stop at the first one.
std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A memory-mode file over a copy of the bytes.
struct MemoryFile {
    explicit MemoryFile(const std::string& bytes) : file(Copy(bytes), int32_t(bytes.size())) {}
    ~MemoryFile() { file.Close(); }
    static uint8_t* Copy(const std::string& bytes) {
        // The extra byte keeps the request above zero for empty input, where malloc could return
        // null. The struct keeps no pointer to the copy and never frees it: the block is handed to
        // the file, and Close is the only cleanup.
        auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        return copy;
    }
    TDataFile file;
};

// A stream-mode file at a new path, opened with the mode.
struct StreamFile {
    explicit StreamFile(int32_t mode, const std::string& initial = std::string()) {
        path = MakeTempDir("disk") + "/file.bin";
        // With no initial contents the path does not exist at all, so the mode passed in has to
        // create the file.
        if (!initial.empty())
            WriteFile(path, initial);
        CText name(path.c_str());
        // Kept in a field because a constructor cannot return it; a test checks it before relying
        // on the file.
        status = file.Open(&name, mode);
    }
    ~StreamFile() { file.Close(); }
    std::string path;
    TDataFile file;
    uint16_t status = 0;
};

TEST(RecordFile, IntegersAreBigEndianOnEveryHost) {
    StreamFile out(TDiskFile::kModeCreateUpdate);
    ASSERT_EQ(out.status, kStorageOk);
    const uint32_t value = 0x01020304;
    uint32_t written = 0;
    // The first argument is nonzero here, yet the file ends up holding just the four value bytes,
    // starting at offset 0.
    ASSERT_EQ(out.file.WriteInt32(0x736D6170, 0, &written, &value), kStorageOk);
    EXPECT_EQ(written, 4u);
    out.file.Close();
    EXPECT_EQ(ReadFile(out.path), Bytes(FromHex("01020304")));

    MemoryFile in(Bytes(FromHex("01020304")));
    uint32_t back = 0;
    // The count of 99 is far more than the four bytes present and the read still succeeds, so an
    // integer read takes its own fixed width.
    ASSERT_EQ(in.file.ReadInt32(0, 0, 99, &back), kStorageOk);
    EXPECT_EQ(back, 0x01020304u);
}

TEST(RecordFile, StringListRoundTripsItsExactBytes) {
    StreamFile out(TDiskFile::kModeCreateUpdate);
    CTextArray list;
    for (const char* text : {"ab", "", "c"})
        list.AddObject(new CText(text));
    uint32_t written = 0;
    ASSERT_EQ(out.file.WriteStringList(0, 0, &written, &list), kStorageOk);
    // Ten is the 4-byte count word, then 3 bytes for "ab" with its NUL, 1 for the empty text and 2
    // for "c" with its NUL.
    EXPECT_EQ(written, 10u);
    out.file.Close();
    const std::string stored = ReadFile(out.path);
    EXPECT_EQ(stored, Bytes(FromHex("00000003616200006300")));

    MemoryFile in(stored);
    CTextArray back;
    ASSERT_EQ(in.file.ReadStringList(0, 0, 10, &back), kStorageOk);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_STREQ(back.GetTextAt(0)->GetString(), "ab");
    EXPECT_TRUE(back.GetTextAt(1)->IsEmpty());
    EXPECT_STREQ(back.GetTextAt(2)->GetString(), "c");
    // Both lists are emptied by hand; the texts in the first were made with new above.
    list.DeleteAll();
    back.DeleteAll();
}

TEST(RecordFile, StringListIsReadWithinItsBlock) {
    const struct {
        const char* name;
        const char* hex;  // the whole file; the list is read as its first `count` bytes
        uint32_t count;
    } cases[] = {
        {"count promises more texts than the block holds", "0000000561006200", 8},
        {"last text has no NUL inside the block", "00000002610062", 7},
        // The NUL that ends the second text lies beyond the block.
        {"text runs to the end of the block", "000000026100626300", 8},
        {"block shorter than the count word", "000000", 3},
        {"huge count", "FFFFFFFF6100", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile in(Bytes(FromHex(c.hex)));
        CTextArray back;
        EXPECT_EQ(in.file.ReadStringList(0, 0, c.count, &back), kStorageFileFailed);
        // Failure must not leave a partial list. In the first case "a" and "b" are complete, but
        // the count asks for five, so neither may stay.
        EXPECT_EQ(back.GetCount(), 0u);
    }
}

TEST(RecordFile, TextDropsOnlyATrailingNul) {
    MemoryFile in(Bytes(FromHex("6162630061626364")));
    CText text("old");
    ASSERT_EQ(in.file.ReadText(0, 0, 4, &text), kStorageOk);
    EXPECT_STREQ(text.GetString(), "abc");
    // All four bytes here are letters, so none is dropped; the read at offset 0 met a NUL as its
    // fourth byte and gave three letters.
    ASSERT_EQ(in.file.ReadText(0, 4, 4, &text), kStorageOk);
    EXPECT_STREQ(text.GetString(), "abcd");
    // A failed read leaves the text empty.
    EXPECT_EQ(in.file.ReadText(0, 6, 4, &text), kStorageFileFailed);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(RecordFile, MemoryModeStaysWithinItsBytesAndIsReadOnly) {
    MemoryFile in("abcdef");
    // In memory mode the offset must lie on an existing byte: 6 equals the size and is refused, 5
    // is the last byte.
    EXPECT_EQ(in.file.Seek(0, 6), kStorageFileFailed);
    EXPECT_EQ(in.file.Seek(0, 5), kStorageOk);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Only one byte remains at position 5. The request for two fails whole, without copying the
    // one that is there.
    EXPECT_EQ(in.file.Read(2, buffer), kStorageFileFailed);
    EXPECT_EQ(buffer[0], 'x');
    // The failed read left the position where it was.
    EXPECT_EQ(in.file.Read(1, buffer), kStorageOk);
    EXPECT_EQ(buffer[0], 'f');
    EXPECT_EQ(in.file.Write(1, "z"), kStorageFileFailed);
    EXPECT_EQ(in.file.Flush(), kStorageFileFailed);
    EXPECT_EQ(in.file.GetSize(), 6u);
    // A stored length beyond the file is refused before any room is made for it.
    CData block;
    // Offset 2 plus this count is 0xFFFFFFF2, which does not wrap in 32 bits and is far past the
    // six bytes. The zero capacity below shows that nothing was allocated.
    EXPECT_EQ(in.file.ReadBlock(0, 2, 0xFFFFFFF0u, &block), kStorageFileFailed);
    EXPECT_EQ(block.GetCapacity(), 0u);
}

TEST(RecordFile, ShortStreamReadIsAFailure) {
    StreamFile in(TDiskFile::kModeUpdate, "abc");
    ASSERT_EQ(in.status, kStorageOk);
    char buffer[8] = {};
    EXPECT_EQ(in.file.ReadAt(0, 1, 5, buffer), kStorageFileFailed);
    // Two bytes from offset 1 end exactly at the end of the file. ReadAt gives its own offset, so
    // the short read before it does not disturb this one.
    EXPECT_EQ(in.file.ReadAt(0, 1, 2, buffer), kStorageOk);
    EXPECT_EQ(std::string(buffer, 2), "bc");
}

TEST(RecordFile, OpenModes) {
    const std::string folder = MakeTempDir("modes");
    const std::string empty = folder + "/empty";
    const std::string full = folder + "/full";
    ASSERT_TRUE(WriteFile(empty, ""));
    ASSERT_TRUE(WriteFile(full, "0123456789"));

    TDataFile reader;
    CText emptyName(empty.c_str());
    // A file with no bytes cannot be opened in this mode, and the object stays closed.
    EXPECT_EQ(reader.Open(&emptyName, TDiskFile::kModeReadAll), kStorageFileFailed);
    EXPECT_FALSE(reader.IsOpen());
    CText fullName(full.c_str());
    ASSERT_EQ(reader.Open(&fullName, TDiskFile::kModeReadAll), kStorageOk);
    EXPECT_TRUE(reader.IsInMemory());
    EXPECT_EQ(reader.GetSize(), 10u);
    // Memory mode must be closed before another open.
    EXPECT_EQ(reader.Open(&fullName, TDiskFile::kModeReadAll), kStorageFileFailed);
    reader.Close();
    // The file was closed first, so this refusal comes from the null name and not from a file
    // still open.
    EXPECT_EQ(reader.Open(nullptr, TDiskFile::kModeReadAll), kStorageFileFailed);

    // Mode 7 is taken as 5: created empty, readable and writable.
    TDataFile other;
    ASSERT_EQ(other.Open(&fullName, 7), kStorageOk);
    EXPECT_EQ(other.GetSize(), 0u);
    ASSERT_EQ(other.WriteAt(0, 0, 3, "xyz"), kStorageOk);
    char back[3];
    ASSERT_EQ(other.ReadAt(0, 1, 2, back), kStorageOk);
    EXPECT_EQ(std::string(back, 2), "yz");
    other.Close();
    // The ten digits were discarded on opening; had they been kept, "3456789" would follow the
    // three new bytes.
    EXPECT_EQ(ReadFile(full), "xyz");

    TDataFile remover;
    EXPECT_EQ(remover.Delete(&fullName), kStorageOk);
    // The first call removed the file, so a missing file is reported as a failure.
    EXPECT_EQ(remover.Delete(&fullName), kStorageFileFailed);
}

// A file kind of its own that implements only the transfers, over bytes held here.
class BytesFile : public TDiskFile {
public:
    uint16_t Seek(uint32_t, uint32_t offset) override {
        // An offset equal to the size is allowed, unlike in memory mode, because a write to the
        // empty string has to start at offset 0.
        if (offset > bytes.size())
            return kStorageFileFailed;
        position = offset;
        return kStorageOk;
    }
    uint16_t Read(uint32_t count, void* buffer) override {
        if (position + count > bytes.size())
            return kStorageFileFailed;
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return kStorageOk;
    }
    uint16_t Write(uint32_t count, const void* buffer) override {
        // replace overwrites what is there and grows the string when the range passes its end:
        // four bytes at position 0 of an empty string give size 4. It throws if position exceeds
        // the size, which the checks in Seek and Read prevent.
        bytes.replace(position, count, static_cast<const char*>(buffer), count);
        position += count;
        return kStorageOk;
    }
    uint32_t GetSize() override { return uint32_t(bytes.size()); }

    std::string bytes;
    size_t position = 0;
};

TEST(RecordFile, KindWithoutFileOperationsNeverClaimsThem) {
    const std::string path = MakeTempDir("kind") + "/kept";
    ASSERT_TRUE(WriteFile(path, "kept"));
    CText name(path.c_str());
    BytesFile file;
    // This mode would empty a real file, so the final check for "kept" shows that neither this
    // call nor Delete touched the disk.
    EXPECT_EQ(file.Open(&name, TDiskFile::kModeCreateUpdate), kStorageFileFailed);
    EXPECT_EQ(file.Flush(), kStorageFileFailed);
    EXPECT_EQ(file.Delete(&name), kStorageFileFailed);
    EXPECT_EQ(ReadFile(path), "kept");

    // The shared operations move their bytes through the kind's transfers.
    const uint32_t value = 0x0A0B0C0D;
    // A null pointer for the written count is accepted.
    ASSERT_EQ(file.WriteInt32(0, 0, nullptr, &value), kStorageOk);
    EXPECT_EQ(file.bytes, Bytes(FromHex("0A0B0C0D")));
    uint32_t back = 0;
    ASSERT_EQ(file.ReadInt32(0, 0, 4, &back), kStorageOk);
    EXPECT_EQ(back, value);
    // Offset 2 passes Seek, but 2 + 4 is more than the 4 bytes held, so Read's refusal is what
    // comes back.
    EXPECT_EQ(file.ReadInt32(0, 2, 4, &back), kStorageFileFailed);
}

TEST(RecordFile, ExtensionOfTheName) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {{"a.b.c", "c"}, {"noDot", "noDot"}, {"", ""}, {"dir/page.HTM", "HTM"}};
    for (const auto& c : cases) {
        TDataFile file;
        file.SetName(CText(c.name));
        // The earlier value must be replaced in every case, even when the name is empty. A name
        // without a dot gives the whole name, and letter case is kept.
        CText extension("old");
        file.GetExtension(extension);
        EXPECT_EQ(std::string(extension.IsEmpty() ? "" : extension.GetString()), c.extension)
            << c.name;
    }
}

TEST(RecordFile, ScrambledBytesAreRotatedOnDiskAndRestoredOnRead) {
    StreamFile out(TDiskFile::kModeCreateUpdate);
    out.file.SetScrambled(true);
    const uint8_t plain[] = {0x00, 0xFF, 0x01, 0x80, 0x5A};
    ASSERT_EQ(out.file.WriteAt(0, 0, sizeof plain, plain), kStorageOk);
    // The caller's bytes are unchanged by the write.
    EXPECT_EQ(plain[2], 0x01);
    uint8_t back[sizeof plain] = {};
    ASSERT_EQ(out.file.ReadAt(0, 0, sizeof back, back), kStorageOk);
    EXPECT_EQ(std::memcmp(back, plain, sizeof plain), 0);
    out.file.Close();

    const std::string stored = ReadFile(out.path);
    ASSERT_EQ(stored.size(), sizeof plain);
    EXPECT_EQ(uint8_t(stored[0]), 0x00);
    EXPECT_EQ(uint8_t(stored[1]), 0xFF);
    // 0x00 and 0xFF look the same under any rotation, so this byte is the one that shows the data
    // was changed on disk.
    EXPECT_NE(uint8_t(stored[2]), 0x01);
    for (size_t i = 0; i < sizeof plain; ++i) {
        const auto s = uint8_t(stored[i]);
        const int bits = kByteRotationBits;
        // Rotating right restores the plain byte, so the disk holds it rotated left. With a
        // rotation of 1, for example, 0x80 would be stored as 0x01, and 0x01 >> 1 | 0x01 << 7
        // gives 0x80 again. The cast drops the bits shifted above the low eight.
        EXPECT_EQ(uint8_t((s >> bits) | (s << (8 - bits))), plain[i]) << i;
    }
}

TEST(RecordFile, WrittenCountsWhatWasAttempted) {
    MemoryFile readOnly("abcdefgh");
    CTextArray list;
    list.AddObject(new CText("x"));
    uint32_t written = 99;
    EXPECT_EQ(readOnly.file.WriteStringList(0, 0, &written, &list), kStorageFileFailed);
    // The full list would take 4 + 2 bytes. Only the count word is counted, so writing stopped at
    // the first refusal, and the old 99 was overwritten.
    EXPECT_EQ(written, 4u);
    CText text("hello");
    EXPECT_EQ(readOnly.file.WriteText(0, 0, &written, &text, true), kStorageFileFailed);
    // One byte more than the five letters, counted although none was stored.
    EXPECT_EQ(written, 6u);
    list.DeleteAll();
}

TEST(RecordFile, NormalizeRelativePath) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"//dir/sub\\file", "dir\\sub\\file"}, {"\\/a", "a"}, {"plain", "plain"}};
    for (const auto& c : cases) {
        CText path(c.in);
        // Leading separators of either kind are removed, and each remaining "/" becomes a
        // backslash.
        NormalizeRelativePath(&path);
        EXPECT_STREQ(path.GetString(), c.out);
    }
    // A null path must be tolerated; returning at all is the whole check.
    NormalizeRelativePath(nullptr);
}

}  // namespace
