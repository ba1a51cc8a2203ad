/*
 * Checks the binary form of an action record: a 48-byte header, then the chunks, then a section
 * map giving the tag, offset and length of each chunk. Tests fill a TQuerySpecification, write it
 * to an in-memory file, and then either look at the bytes or read them back and compare. Cut,
 * damaged and hand-made files pin down which faults the reader must report and which mismatches it
 * passes over with status 0. The ChunkHelpers tests at the end drive the chunk writer and the
 * chunk readers directly, with no header around them.
 */
#include "model/action_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "model/query_specification.h"
#include "tests/model/action_harness.h"

namespace action_record_test {
namespace {

using modeltest::MemoryChunkFile;
using modeltest::Str;
using modeltest::T;

std::string Tag(uint32_t tag) {
    return KindToString(tag);
}

// The section map of the record at offset 0 as {tag, length} pairs.
std::vector<std::pair<std::string, uint32_t>> Sections(const MemoryChunkFile& file) {
    // Follows the header's map offset to a count word and then 12-byte entries of tag, offset and
    // length, all big-endian. The count comes from the map itself and not from the header, so a
    // test can check the two separately. The file must hold a whole header and map, as nothing is
    // checked here.
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    std::vector<std::pair<std::string, uint32_t>> sections;
    const uint32_t count = file.WordAt(header.mapOffset);
    for (uint32_t i = 0; i < count; ++i) {
        // Entry 0 starts 4 bytes into the map, behind the count, and entry 1 at 16. The length is
        // 8 bytes into the entry because the chunk's offset lies between it and the tag.
        const uint32_t at = header.mapOffset + 4 + 12 * i;
        sections.emplace_back(Tag(file.WordAt(at)), file.WordAt(at + 8));
    }
    return sections;
}

TEST(ActionRecordHeader, EncodesBigEndianAndCutsTheName) {
    TActionRecordHeader header;
    header.version = kRecordVersion;
    header.kind = kKindSearch;
    header.mapOffset = 0x01020304;
    header.sectionCount = 5;
    // Forty characters go into a 32-byte field whose last byte is kept for the NUL, so 31 remain.
    header.SetName(T("0123456789012345678901234567890123456789"));
    uint8_t raw[48];
    header.Encode(raw);
    // The bytes are spelled out instead of being compared through Decode, since an encoder and
    // decoder that shared the same wrong byte order would still agree with each other.
    const uint8_t words[16] = {0x01, 0x00, 0x00, 0x02, 's',  'r',  'c',  'h',
                               0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x05};
    EXPECT_EQ(std::memcmp(raw, words, 16), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw + 16)), "0123456789012345678901234567890");
    // The name field covers bytes 16 to 47, so this is the terminator of a name that fills it.
    EXPECT_EQ(raw[47], 0);

    TActionRecordHeader back;
    back.Decode(raw);
    EXPECT_EQ(back.version, kRecordVersion);
    EXPECT_EQ(back.kind, kKindSearch);
    EXPECT_EQ(back.mapOffset, 0x01020304u);
    EXPECT_EQ(back.sectionCount, 5u);
    EXPECT_EQ(Str(back.GetName()), "0123456789012345678901234567890");

    // A stored name without its NUL is taken up to the field's end, never beyond.
    std::memset(raw + 16, 'N', 32);
    // All 32 bytes are now 'N', one more than SetName would store, so the length can only come
    // from the field size.
    back.Decode(raw);
    EXPECT_EQ(back.GetName().GetCharCount(), 32u);
}

// An untouched action still stores its two flags, 4 bytes each, while empty texts and an empty
// assignment list leave no chunk at all. The map therefore starts at 48 + 4 + 4 = 56, and the name
// lives in the header only.
TEST(ActionRecord, NewResultsActionWritesPushAndExpandedOnly) {
    TQuerySpecification action;
    action.SetName(T("Res"));
    MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file, &header), 0);
    EXPECT_EQ(header.version, 0x01000002u);
    EXPECT_EQ(header.kind, kKindResults);
    EXPECT_EQ(header.sectionCount, 2u);
    EXPECT_EQ(header.mapOffset, 48u + 8u);
    EXPECT_EQ(Str(header.GetName()), "Res");
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"push", 4}, {"expd", 4}};
    EXPECT_EQ(Sections(file), expected);
    // The map: its count and two 12-byte entries, and nothing after it.
    EXPECT_EQ(file.bytes.size(), 48u + 8u + 4u + 24u);
    EXPECT_EQ(file.WordAt(48), 0u);
    EXPECT_EQ(file.WordAt(header.mapOffset + 8), 48u);  // offset of 'push'
}

// Sets each part that the base action stores and checks both the chunk order and the lengths. A
// text chunk counts its NUL, so "Parent" takes 7 bytes. Assignments are stored twice: 'assx' uses
// records of 32 + 1024 = 1056 bytes and 'assn' records of 32 + 256 = 288, each list behind a
// 4-byte count.
TEST(ActionRecord, EveryBaseChunkRoundTrips) {
    TQuerySpecification action;
    action.SetName(T("Full"));
    action.SetParentName(T("Parent"));
    const CText results("r\rr"), none("n"), error("e");
    action.SetResultsOutput(&results);
    action.SetNoResultsOutput(&none);
    action.SetErrorOutput(&error);
    action.SetComments(T("comments"));
    action.SetPushResults(true);
    action.Assignments().Append(T("v1"), T("1 + 1"));
    action.Assignments().Append(T("v2"), T(""));

    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file), 0);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"pare", 7},           {"none", 2}, {"rslt", 4}, {"err ", 2}, {"assx", 4 + 2 * 1056},
        {"assn", 4 + 2 * 288}, {"cmnt", 9}, {"push", 4}, {"expd", 4}};
    EXPECT_EQ(Sections(file), expected);

    // Starts at a value other than the expected 0, so the check below fails if the reader never
    // sets the status.
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&action));
    EXPECT_EQ(Str(back->GetName()), "Full");
    CText parent;
    back->GetParentName(parent);
    EXPECT_EQ(Str(parent), "Parent");
    EXPECT_EQ(back->GetRecordVersion(), 0x01000002u);
    // Both assignment chunks hold the records; the long one is kept, not doubled.
    ASSERT_EQ(back->Assignments().GetCount(), 2u);
    EXPECT_EQ(Str(back->Assignments().GetRecord(0).value), "1 + 1");
    EXPECT_TRUE(back->Assignments().GetRecord(1).value.IsEmpty());
    // The record size word grew by the name and every chunk read.
    uint32_t chunks = 0;
    for (const auto& section : expected)
        chunks += section.second;
    // The chunks add up to 2728 bytes and the name "Full" adds 4, which makes 168 + 4 + 2728 =
    // 2900.
    EXPECT_EQ(back->GetRecordSize(), 168u + 4u + chunks);
}

// Both chunk forms cut a name to 31 characters, but they differ in the value: 300 characters
// survive in 'assx' and are cut in 'assn'. A full record holds both chunks, so the short form has
// to be written and read on its own to show its limit.
TEST(ActionRecord, AssignmentFieldsCutToTheirSize) {
    TQuerySpecification action;
    const std::string longName(40, 'n');
    const std::string value(300, 'v');
    action.Assignments().Append(CText(longName.c_str()), CText(value.c_str()));
    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file), 0);
    auto back = modeltest::ReadRecordFile(file);
    ASSERT_EQ(back->Assignments().GetCount(), 1u);
    EXPECT_EQ(Str(back->Assignments().GetRecord(0).name), std::string(31, 'n'));
    EXPECT_EQ(Str(back->Assignments().GetRecord(0).value), value);  // 'assx' holds 1023

    // Only 'assn': the value is cut to 255 characters.
    TQuerySpecification shortOnly;
    shortOnly.Assignments().Append(T("x"), CText(value.c_str()));
    MemoryChunkFile chunk;
    uint32_t length = 0;
    // Written at offset 0 without a header or map, so the chunk is the whole file and its length
    // is one count word plus one short record.
    ASSERT_EQ(shortOnly.WriteAssignmentsChunk(&chunk, MakeKind("assn"), 0, &length), 0);
    EXPECT_EQ(length, 4u + 288u);
    TQuerySpecification reader;
    ASSERT_EQ(reader.ReadAssignmentsChunk(&chunk, MakeKind("assn"), 0, length), 0);
    EXPECT_EQ(Str(reader.Assignments().GetRecord(0).value), std::string(255, 'v'));
}

// The same 'assn' tag stands for 288-byte records in version 0x01000002 and for 1056-byte records
// in 0x01000003, so the reader must take the record size from the header version and not from the
// tag alone.
TEST(ActionRecord, VersionThreeRecordsKeepLongAssignmentsUnderAssn) {
    // A hand-made record: header version 0x01000003, one 'assn' chunk of 1056-byte records.
    MemoryChunkFile file;
    std::vector<uint8_t> chunk(4 + 1056, 0);
    PutBigEndian32(chunk.data(), 1);
    std::memcpy(chunk.data() + 4, "name", 4);
    // The value starts behind the count and the 32-byte name, at byte 36. Its 500 characters are
    // more than a short record can hold, and the zeros left in the vector end it.
    std::memset(chunk.data() + 4 + 32, 'w', 500);
    file.WriteAt(0, 48, uint32_t(chunk.size()), chunk.data());
    // The map follows the single chunk, at 48 + 1060 = 1108. It needs 16 bytes, the count and one
    // entry.
    const uint32_t mapOffset = 48 + uint32_t(chunk.size());
    uint8_t map[16];
    PutBigEndian32(map, 1);
    PutBigEndian32(map + 4, MakeKind("assn"));
    PutBigEndian32(map + 8, 48);
    PutBigEndian32(map + 12, uint32_t(chunk.size()));
    file.WriteAt(0, mapOffset, 16, map);
    TActionRecordHeader header;
    header.version = kRecordVersionLongAssignments;
    header.kind = kKindResults;
    header.mapOffset = mapOffset;
    // Must equal the count in the map, because a record whose two counts differ is read as having
    // no sections.
    header.sectionCount = 1;
    uint8_t raw[48];
    header.Encode(raw);
    file.WriteAt(0, 0, 48, raw);

    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(back->Assignments().GetCount(), 1u);
    EXPECT_EQ(Str(back->Assignments().GetRecord(0).name), "name");
    EXPECT_EQ(back->Assignments().GetRecord(0).value.GetCharCount(), 500u);
}

// The number of sections is stored in the header and again in the map. When they disagree the
// reader skips the sections but still reports success, so a caller sees an action without its
// comments and a status of 0.
TEST(ActionRecord, MapCountThatDisagreesReadsNothing) {
    TQuerySpecification action;
    action.SetComments(T("c"));
    MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file, &header), 0);
    // The action has 'cmnt', 'push' and 'expd', so the header says 3 and the loop tries 2, 4 and a
    // million. The last would also run far past the file if it were used to walk the map.
    for (uint32_t count : {header.sectionCount - 1, header.sectionCount + 1, 1000000u}) {
        MemoryChunkFile damaged = file;
        // Byte 12 of the header is the section count. The count in the map stays as it was.
        PutBigEndian32(damaged.bytes.data() + 12, count);
        uint16_t status = 1;
        auto back = modeltest::ReadRecordFile(damaged, &status);
        EXPECT_EQ(status, 0) << count;
        CText comments;
        back->GetComments(comments);
        EXPECT_TRUE(comments.IsEmpty()) << count;
    }
}

TEST(ActionRecord, DamagedRecordsFailWithinTheirBytes) {
    TQuerySpecification action;
    action.SetName(T("Damaged"));
    action.SetComments(T("some comments"));
    action.Assignments().Append(T("a"), T("b"));
    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file), 0);

    // Cut at every byte after the header: never a crash, never a read outside the file, and a
    // record that lost its map or a chunk is never reported as read.
    for (size_t size = 48; size < file.bytes.size(); ++size) {
        MemoryChunkFile cut;
        cut.bytes.assign(file.bytes.begin(), file.bytes.begin() + long(size));
        // Starts at 0, the value that would count as success, so a reader that never sets the
        // status fails the check.
        uint16_t status = 0;
        modeltest::ReadRecordFile(cut, &status);
        EXPECT_NE(status, 0) << size;
    }

    // A chunk whose length reaches past the file, and counts larger than their chunk.
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    // Each entry overwrites one big-endian word of a good file. The first map entry starts at
    // mapOffset + 4, with its offset word 4 bytes in and its length word 8 bytes in. The large
    // offset also tests for wrap-around: 0xFFFFFFF0 plus the chunk's 1060 bytes is 0x414 in 32
    // bits, which lies inside the file. The count asks for 65536 records where the chunk has room
    // for one.
    struct {
        const char* what;
        uint32_t offset;  // where to put the word
        uint32_t value;
    } damages[] = {
        {"chunk length", header.mapOffset + 4 + 8, 0x7FFFFFF0},
        {"chunk offset", header.mapOffset + 4 + 4, 0xFFFFFFF0},
        {"assignment count", 48, 0x00010000},  // 'assx' is the first chunk
    };
    for (const auto& d : damages) {
        MemoryChunkFile damaged = file;
        PutBigEndian32(damaged.bytes.data() + d.offset, d.value);
        uint16_t status = 0;
        modeltest::ReadRecordFile(damaged, &status);
        EXPECT_NE(status, 0) << d.what;
    }
}

// Two short records would need 4 + 576 = 580 bytes and the chunk has 292. The reader then keeps no
// assignment, not even the one that is complete.
TEST(ActionRecord, AssignmentCountBeyondTheChunkFails) {
    MemoryChunkFile file;
    std::vector<uint8_t> chunk(4 + 288, 0);
    PutBigEndian32(chunk.data(), 2);  // two promised, one stored
    file.WriteAt(0, 0, uint32_t(chunk.size()), chunk.data());
    TQuerySpecification reader;
    EXPECT_EQ(reader.ReadAssignmentsChunk(&file, MakeKind("assn"), 0, uint32_t(chunk.size())),
              kActionFileFailed);
    EXPECT_EQ(reader.Assignments().GetCount(), 0u);
    // Three bytes cannot hold the count word, so this fails before any record is looked at.
    EXPECT_EQ(reader.ReadAssignmentsChunk(&file, MakeKind("assn"), 0, 3), kActionFileFailed);
    EXPECT_EQ(reader.ReadAssignmentsChunk(nullptr, MakeKind("assn"), 0, 4), kActionNoFile);
    EXPECT_EQ(reader.ReadChunk(nullptr, MakeKind("cmnt"), 0, 4), kActionNoFile);
    // An unknown tag is passed over with status 0, so a record may carry sections this reader does
    // not know.
    EXPECT_EQ(reader.ReadChunk(&file, MakeKind("what"), 0, 4), 0);
}

// Counts the writes of one successful run and then repeats it, letting the failure fall on each
// write in turn. No single write, be it chunk, map or header, may fail without the caller being
// told.
TEST(ActionRecord, EveryFailedWriteIsReported) {
    TQuerySpecification action;
    action.SetName(T("W"));
    action.SetComments(T("c"));
    const CText results("r");
    action.SetResultsOutput(&results);
    action.Assignments().Append(T("a"), T("b"));
    MemoryChunkFile full;
    ASSERT_EQ(modeltest::WriteRecordFile(action, full), 0);
    const int writes = full.writes;
    // Guards the loop below, which would prove little if the record took only a few writes.
    ASSERT_GT(writes, 8);
    for (int failAt = 0; failAt < writes; ++failAt) {
        MemoryChunkFile file;
        file.failAfterWrites = failAt;
        EXPECT_EQ(modeltest::WriteRecordFile(action, file), kActionFileFailed) << failAt;
    }
    uint32_t offset = 0;
    TSectionMap map;
    // A missing file gives kActionFileFailed here, while the chunk readers answer a missing file
    // with kActionNoFile.
    EXPECT_EQ(action.WriteChunks(nullptr, offset, &map), kActionFileFailed);
    MemoryChunkFile file;
    EXPECT_EQ(action.WriteChunks(&file, offset, nullptr), kActionFileFailed);
}

// A list chunk is a 4-byte count followed by NUL-terminated texts, so an empty text is a single
// zero byte. Three texts of 2, 0 and 1 characters take 4 + 3 + 1 + 2 = 10 bytes.
TEST(ChunkHelpers, StringListsStayInsideTheirChunk) {
    MemoryChunkFile file;
    CTextArray list;
    list.AddObject(new CText("ab"));
    list.AddObject(new CText(""));
    list.AddObject(new CText("c"));
    uint32_t offset = 0;
    TSectionMap map;
    TChunkWriter out(&file, offset, map);
    out.StringList(MakeKind("list"), list);
    ASSERT_EQ(out.Status(), 0);
    const std::vector<uint8_t> expected = {0, 0, 0, 3, 'a', 'b', 0, 0, 'c', 0};
    EXPECT_EQ(file.bytes, expected);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(map.GetEntry(0).length, 10u);
    // The texts were made with new, and DeleteAll releases them once the list is done with.
    list.DeleteAll();

    CTextArray back;
    ASSERT_EQ(ReadStringListChunk(&file, 0, 0, 10, back), 0);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(Str(*back.GetTextAt(0)), "ab");
    EXPECT_TRUE(back.GetTextAt(1)->IsEmpty());
    back.DeleteAll();

    // A count must be covered by texts that end inside the chunk. Every text needs at least its
    // NUL, so neither 4 nor 0xFFFFFFFF can be met by the few bytes given. A failed read leaves the
    // list empty, so there is nothing to release afterwards.
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"count too large", {0, 0, 0, 4, 'a', 0, 'b', 0}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"last text without NUL", {0, 0, 0, 2, 'a', 0, 'b'}},
        {"no count", {0, 0}},
    };
    for (const auto& d : damaged) {
        MemoryChunkFile bad;
        bad.bytes = d.bytes;
        CTextArray none;
        EXPECT_EQ(ReadStringListChunk(&bad, 0, 0, uint32_t(d.bytes.size()), none),
                  kActionFileFailed)
            << d.what;
        EXPECT_EQ(none.GetCount(), 0u) << d.what;
    }
}

TEST(ChunkHelpers, WriterSkipsEmptyTextsAndStopsAtTheFirstFailure) {
    MemoryChunkFile file;
    // Starts above 0 to show that the writer appends at the caller's offset and moves that same
    // variable forward with each chunk.
    uint32_t offset = 100;
    TSectionMap map;
    TChunkWriter out(&file, offset, map);
    out.Text(MakeKind("empt"), CText());
    // Text leaves out an empty text and its map entry, whereas TextAlways stores the lone NUL.
    // That is why the map ends up with four entries and the next chunk starts at 101.
    out.TextAlways(MakeKind("nul "), CText());
    out.Text(MakeKind("text"), T("abc"));
    out.Int32(MakeKind("int "), 0x01020304);
    out.Bytes(MakeKind("raw "), "xy", 2);
    EXPECT_EQ(out.Status(), 0);
    EXPECT_EQ(offset, 100u + 1 + 4 + 4 + 2);
    ASSERT_EQ(map.GetCount(), 4u);
    EXPECT_EQ(Tag(map.GetEntry(0).tag), "nul ");
    EXPECT_EQ(map.GetEntry(1).offset, 101u);
    EXPECT_EQ(file.WordAt(105), 0x01020304u);

    // Every write from here on fails. Neither the flag nor the text after it may add a map entry
    // or move the offset, so the map describes only chunks that were really stored.
    file.failAfterWrites = file.writes;
    out.Flag(MakeKind("flag"), true);
    out.Text(MakeKind("more"), T("x"));
    EXPECT_EQ(out.Status(), kActionFileFailed);
    EXPECT_EQ(map.GetCount(), 4u);
    EXPECT_EQ(offset, 111u);

    // Flags read as set when above 0 as a signed number.
    struct {
        uint32_t stored;
        uint8_t flag;
    } flags[] = {{0, 0}, {1, 1}, {2, 1}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& f : flags) {
        MemoryChunkFile one;
        uint32_t written = 0;
        one.WriteInt32(0, 0, &written, &f.stored);
        // A start value of 7 shows that the reader overwrites the flag, also when the result is 0.
        uint8_t flag = 7;
        EXPECT_EQ(ReadFlagChunk(&one, 0, 0, 4, flag), 0);
        EXPECT_EQ(flag, f.flag) << f.stored;
    }
    uint8_t untouched = 7;
    MemoryChunkFile empty;
    // A failed read leaves the caller's flag alone.
    EXPECT_NE(ReadFlagChunk(&empty, 0, 0, 4, untouched), 0);
    EXPECT_EQ(untouched, 7);
}

}  // namespace
}  // namespace action_record_test
