/*
 * Checks the tagged binary file class by writing files with it, comparing their bytes, and reading
 * them back through a small record reader. An independent Python tool reads what the class writes
 * and writes fixtures for it to read, so that a mistake shared by its reader and writer would
 * still show. A value is a four-byte tag whose first letter gives its type, and a record runs from
 * a tag starting with an asterisk to an end marker. Further tests cut files short, overstate
 * lengths and nest records deeply to see where reading stops and what the output variables keep.
 * Each test works in a temporary folder of its own.
 */
#include "studio/workspace/core/tag_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/outside_tools.h"
#include "support/source_folder.h"

// The first letter goes to the highest byte: 0x2A, 0x70, 0x6C and 0x73 are the codes of the four
// characters. Stored little-endian, the tag therefore appears reversed in the file, as slp*.
static_assert(TagFromName("*pls") == 0x2A706C73);
// Four asterisks, which read the same in either byte order.
static_assert(CTagFile::endMarker == 0x2A2A2A2A);

namespace {

using corvane::test::Environment;
using corvane::test::kPython;
using corvane::test::Outcome;
using corvane::test::RepositoryFolder;
using corvane::test::RunChild;

// A record reader shaped like the object cache's: texts under a wide or an 8-bit tag, a count,
// nested method records, everything else stepped over.
struct TagFileMethod {
    // The defaults are values that the files don't hold, so a field that was not read differs from
    // one read as empty or zero.
    CString name = "unset";
    LONG kind = -7;
};

struct TagFileRecord {
    CString name = "unset";
    CString caption = "unset";
    LONG count = -7;
    std::vector<TagFileMethod> methods;
    std::vector<BOOL> skips;  // each SkipValue's result, in order
};

// Reads fields until ReadTag reports no further tag, which happens at the record's end marker as
// well as at the end of the file. The two cases are not told apart, so a cut record also returns
// TRUE with the fields read so far.
BOOL ReadMethod(CTagFile& file, TagFileMethod& method, TagFileRecord& record) {
    DWORD tag = 0;
    while (file.ReadTag(&tag)) {
        // One field can come under either of two tags. The type letter u selects the wide form, s
        // the 8-bit one.
        if (tag == TagFromName("umnm") || tag == TagFromName("smnm"))
            file.ReadString(&method.name, CTagFile::TypeOf(tag) == 'u');
        else if (tag == TagFromName("imty"))
            file.ReadLong(&method.kind);
        else
            record.skips.push_back(file.SkipValue(tag));
    }
    return TRUE;
}

// Has the same loop for the top level. On *mls it hands over to ReadMethod, which consumes
// everything up to the matching end marker, so this loop goes on with the next field of the outer
// record.
BOOL ReadRecord(CTagFile& file, TagFileRecord& record) {
    DWORD tag = 0;
    while (file.ReadTag(&tag)) {
        if (tag == TagFromName("uonm") || tag == TagFromName("sonm"))
            file.ReadString(&record.name, CTagFile::TypeOf(tag) == 'u');
        else if (tag == TagFromName("uonc") || tag == TagFromName("sonc"))
            file.ReadString(&record.caption, CTagFile::TypeOf(tag) == 'u');
        else if (tag == TagFromName("iomc"))
            file.ReadLong(&record.count);
        else if (tag == TagFromName("*mls")) {
            // The entry is added before its fields are read, so a record cut right after its tag
            // still leaves a method with default values.
            record.methods.emplace_back();
            ReadMethod(file, record.methods.back(), record);
        } else
            record.skips.push_back(file.SkipValue(tag));
    }
    return TRUE;
}

class TagFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X letters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tag_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return folder_ + "/" + name; }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& bytes) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a reader opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Runs the Python tool with the given arguments in the inherited environment and returns its
    // exit status and output.
    static Outcome Tool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {
            kPython, RepositoryFolder() + "/tests/studio/workspace/core/tag_file_tool.py"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunChild(argv, Environment::Inherited());
    }
    // The independent reader's listing of a file.
    static std::string Listing(const std::string& path) {
        const Outcome outcome = Tool({"read", path});
        EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
        return outcome.out;
    }
    // A file written by the independent writer from a JSON item list.
    std::string Fixture(const char* name, const std::string& items) {
        // The list file is reused by later calls in the same test; the tool has finished with it
        // when Fixture returns.
        const std::string list = Path("items.json");
        Put(list, items);
        const std::string path = Path(name);
        const Outcome outcome = Tool({"write", list, path});
        EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
        return path;
    }

    static TagFileRecord ReadFile(const std::string& path) {
        TagFileRecord record;
        CTagFile file;
        // EXPECT is used because the fatal ASSERT macros need a function that returns void.
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        EXPECT_TRUE(ReadRecord(file, record));
        return record;
    }

    std::string folder_;
};

// Writes a record with wide and 8-bit texts, a count, two nested methods and a byte block. The
// cut-file test relies on the block being last and 9 bytes long: 4 for the tag, 2 for the length
// and 3 of data.
void WriteSample(CTagFile& file) {
    file.WriteTag(TagFromName("uonm"));
    file.WriteWideString(u"B\u00E9ans \u20AC \u2713");
    file.WriteTag(TagFromName("sonc"));
    file.WriteString("Caf\xE9");
    file.WriteTag(TagFromName("iomc"));
    file.WriteLong(2);
    // The second method has an empty name, so a text of length zero also passes through a nested
    // record.
    for (const char16_t* name : {u"Run", u""}) {
        // A record's opening tag is written as a plain long, which puts down the same four bytes,
        // and WriteEnd closes the record.
        file.WriteLong(LONG(TagFromName("*mls")));
        file.WriteTag(TagFromName("imty"));
        file.WriteLong(-1);
        file.WriteTag(TagFromName("umnm"));
        file.WriteWideString(name);
        file.WriteEnd();
    }
    const BYTE info[] = {0x00, 0xFF, 0x10};
    file.WriteTag(TagFromName("voii"));
    file.WriteBytes(info, sizeof info);
}

TEST_F(TagFileTest, WritesTheByteLayout) {
    const std::string path = Path("small.tag");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.WriteTag(TagFromName("uonm"));
        file.WriteWideString(u"A\u00E9");
        file.WriteTag(TagFromName("iomc"));
        file.WriteLong(-2);
        file.WriteLong(LONG(TagFromName("*pls")));
        file.WriteTag(TagFromName("spnm"));
        file.WriteString("x");
        file.WriteEnd();
        file.WriteTag(TagFromName("vxyz"));
        const BYTE data[] = {1, 2, 3};
        file.WriteBytes(data, sizeof data);
        file.WriteTag(TagFromName("sabc"));
        // A null text is written as length zero, so the tag still has a value behind it.
        file.WriteString(nullptr);
        file.Close();
    }
    // clang-format off
    const std::string expected(
        "mnou" "\x02\x00" "A\x00" "\xE9\x00"      // "uonm", 2 characters
        "cmoi" "\xFE\xFF\xFF\xFF"                 // "iomc", -2
        "slp*" "mnps" "\x01\x00" "x" "****"       // "*pls" { "spnm" "x" }
        "zyxv" "\x03\x00" "\x01\x02\x03"          // "vxyz", 3 bytes
        "cbas" "\x00\x00",                        // "sabc", null text
        48);
    // clang-format on
    EXPECT_EQ(Bytes(path), expected);
}

TEST_F(TagFileTest, OutsideReaderReadsWhatWeWrite) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << kPython << " is missing";
    const std::string path = Path("entry.tag");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        WriteSample(file);
        // Over-long texts keep their length's low 16 bits, and the file stays in step.
        file.WriteTag(TagFromName("slng"));
        // 65538 is 0x10002, so the stored length is 2 and just two letters may follow; the wide
        // text of 65537 likewise becomes one. Had the surplus been written, the iend tag behind
        // them would not be found.
        file.WriteString(std::string(65536 + 2, 'z').c_str());
        file.WriteTag(TagFromName("ulng"));
        file.WriteWideString(std::u16string(65536 + 1, u'w').c_str());
        file.WriteTag(TagFromName("iend"));
        file.WriteLong(0x7FFFFFFF);
        file.Close();
    }
    EXPECT_EQ(Listing(path),
              "uonm u \"B\\u00e9ans \\u20ac \\u2713\"\n"
              "sonc s \"Caf\\u00e9\"\n"
              "iomc i 2\n"
              "*mls * {\n"
              "  imty i -1\n"
              "  umnm u \"Run\"\n"
              "}\n"
              "*mls * {\n"
              "  imty i -1\n"
              "  umnm u \"\"\n"
              "}\n"
              "voii v 00ff10\n"
              "slng s \"zz\"\n"
              "ulng u \"w\"\n"
              "iend i 2147483647\n");
}

TEST_F(TagFileTest, ReadsOutsideFixturesWithEightBitAndUnknownTags) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << kPython << " is missing";
    // Every type letter unknown to the reader, an unknown record holding another, an unknown
    // type letter (which consumes nothing), and bytes behind the top-level end marker.
    const std::string path = Fixture("fixture.tag", R"([
        ["sonm", "Caf\u00e9"],
        ["sxxx", ""],
        ["uxxx", "skip \u2713"],
        ["bxxx", 1], ["ixxx", -1], ["dxxx", 2.5], ["wxxx", 7], ["vxxx", "0001020304"],
        ["*xxx", [["uyyy", "in"], ["*zzz", [["iqqq", 3], ["*dep", []]]], ["syyy", "out"]]],
        ["raw", "7a797871"],
        ["uonc", "Caption \u20ac"],
        ["iomc", 1],
        ["*mls", [["smnm", "Go"], ["*unk", [["imty", 99]]], ["imty", 4]]],
        ["raw", "2a2a2a2a"],
        ["uonm", "behind the end"]
    ])");
    const TagFileRecord record = ReadFile(path);
    // The name read first must survive: the second uonm stands behind the end marker, where the
    // reader has already stopped.
    EXPECT_STREQ(record.name, "Caf\xE9");
    // The euro sign has the code 0x80 in the Windows-1252 code page.
    EXPECT_STREQ(record.caption, "Caption \x80");
    EXPECT_EQ(record.count, 1);
    ASSERT_EQ(record.methods.size(), 1u);
    EXPECT_STREQ(record.methods[0].name, "Go");
    EXPECT_EQ(record.methods[0].kind, 4);  // not the 99 inside the unknown record
    // The unknown letter 'q' is the one skip that fails; all others stepped over whole.
    EXPECT_EQ(record.skips,
              (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, TRUE}));
}

TEST_F(TagFileTest, SkipsEachTypeByItsRule) {
    if (!corvane::test::HavePython())
        GTEST_SKIP() << kPython << " is missing";
    const struct {
        const char* item;
        // Worked out from the layout: uabc with two letters takes 4 + 2 + 4 = 10 bytes. The last
        // row takes 4 for *abc, 4 for *def, 7 for the text x, 4 for an end marker, 8 for the wide
        // y and 4 for the outer end marker, together 31.
        ULONGLONG consumed;  // tag included
    } cases[] = {
        {R"(["sabc", ""])", 6},
        {R"(["sabc", "abc"])", 9},
        {R"(["uabc", ""])", 6},
        {R"(["uabc", "ab"])", 10},
        {R"(["vabc", "ffff"])", 8},
        {R"(["babc", 1])", 8},
        {R"(["iabc", 1])", 8},
        {R"(["dabc", 1.0])", 12},
        {R"(["wabc", 1])", 6},
        {R"(["*abc", []])", 8},
        {R"(["*abc", [["*def", [["sghi", "x"]]], ["uxyz", "y"]]])", 31},
    };
    for (const auto& c : cases) {
        const std::string path =
            Fixture("skip.tag", std::string("[") + c.item + R"(, ["iend", 5]])");
        // The iend item behind each value shows that the skip stopped exactly at the next tag.
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        DWORD tag = 0;
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_TRUE(file.SkipValue(tag)) << c.item;
        EXPECT_EQ(file.GetPosition(), c.consumed) << c.item;
        ASSERT_TRUE(file.ReadTag(&tag)) << c.item;
        EXPECT_EQ(tag, TagFromName("iend")) << c.item;
    }
}

TEST_F(TagFileTest, ACutFileYieldsOnlyWholeValues) {
    const std::string full = Path("full.tag");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(full.c_str(), CFile::modeCreate | CFile::modeWrite));
        WriteSample(file);
        file.Close();
    }
    const std::string bytes = Bytes(full);
    const TagFileRecord whole = ReadFile(full);
    ASSERT_EQ(whole.methods.size(), 2u);
    const std::string cut = Path("cut.tag");
    // Tries each possible cut, from an empty file to the whole one, which serves as the control
    // case.
    for (size_t length = 0; length <= bytes.size(); ++length) {
        Put(cut, bytes.substr(0, length));
        const TagFileRecord record = ReadFile(cut);
        SCOPED_TRACE(length);
        // A value that is cut must leave the default in place; half a text would match neither
        // side.
        EXPECT_TRUE(record.name == "unset" || record.name == whole.name) << record.name;
        EXPECT_TRUE(record.caption == "unset" || record.caption == whole.caption);
        EXPECT_TRUE(record.count == -7 || record.count == 2);
        // Fewer methods are fine, since their tags may lie behind the cut, but leftover bytes must
        // not be taken for a further record.
        ASSERT_LE(record.methods.size(), 2u);
        for (size_t i = 0; i < record.methods.size(); ++i) {
            EXPECT_TRUE(record.methods[i].name == "unset" ||
                        record.methods[i].name == whole.methods[i].name);
            EXPECT_TRUE(record.methods[i].kind == -7 || record.methods[i].kind == -1);
        }
        // "voii" (9 bytes, last) is unknown to this reader: once its tag is whole, its value is
        // stepped over whole only when all of it is there.
        const std::vector<BOOL> expectedSkips = length == bytes.size() ? std::vector<BOOL>{TRUE}
                                                : length >= bytes.size() - 5
                                                    ? std::vector<BOOL>{FALSE}
                                                    : std::vector<BOOL>{};
        // A cut inside the last tag leaves no tag to skip, so the list is empty. From 5 bytes
        // before the end the tag is whole but the value is not, which gives one FALSE.
        EXPECT_EQ(record.skips, expectedSkips);
    }
}

// Builds 38 bytes: two opening tags (8), a wide text (10), an end marker (4), a d value (12) and
// the outer end marker (4). Skipping the outer record may succeed at the full length alone, even
// where the cut falls right behind a complete inner value.
TEST_F(TagFileTest, ACutNestedRecordIsNeverSkippedWhole) {
    const std::string full = Path("nested.tag");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(full.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.WriteLong(LONG(TagFromName("*out")));
        file.WriteLong(LONG(TagFromName("*inn")));
        file.WriteTag(TagFromName("uabc"));
        file.WriteWideString(u"xy");
        file.WriteEnd();
        file.WriteTag(TagFromName("dabc"));
        // Two longs fill the eight bytes that a value of type d takes.
        file.WriteLong(1);
        file.WriteLong(2);
        file.WriteEnd();
        file.Close();
    }
    const std::string bytes = Bytes(full);
    const std::string cut = Path("cut.tag");
    // Starts at 4 because the outer tag itself must be whole for ReadTag to return it.
    for (size_t length = 4; length <= bytes.size(); ++length) {
        Put(cut, bytes.substr(0, length));
        CTagFile file;
        ASSERT_TRUE(file.Open(cut.c_str(), CFile::modeRead));
        DWORD tag = 0;
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_EQ(file.SkipValue(tag), length == bytes.size() ? TRUE : FALSE) << length;
        // A failed skip also uses up the rest of the file, so the caller finds no leftover bytes
        // to read as tags.
        EXPECT_EQ(file.GetPosition(), length);
    }
}

TEST_F(TagFileTest, LengthsFromTheFileAreBoundedByTheBytesLeft) {
    const std::string path = Path("lengths.tag");
    // A 65535-character text with two bytes behind its count; a 5-byte block; then a tag.
    Put(path, std::string("\xFF\xFF"
                          "ab"
                          "\x05\x00"
                          "12345"
                          "dnei",
                          15));
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CString text = "kept";
        // The count promises 65535 wide characters, 131070 bytes, while 13 are left. The read must
        // fail without changing the text and leave the position at the end.
        EXPECT_FALSE(file.ReadString(&text, TRUE));
        EXPECT_STREQ(text, "kept");
        EXPECT_EQ(file.GetPosition(), file.GetLength());
    }
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        // Offset 4 lies behind the false count and its two letters, at the length of the 5-byte
        // block.
        file.Seek(4, CFile::begin);
        BYTE room[4] = {9, 9, 9, 9};
        UINT length = 77;
        // Larger than the caller's room: stepped over, nothing written, in step for the next tag.
        EXPECT_FALSE(file.ReadBytes(room, sizeof room, &length));
        EXPECT_EQ(length, 77u);
        EXPECT_EQ(room[0], 9);
        DWORD tag = 0;
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_EQ(tag, TagFromName("iend"));
    }
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        file.Seek(4, CFile::begin);
        BYTE room[8] = {};
        UINT length = 0;
        EXPECT_TRUE(file.ReadBytes(room, sizeof room, &length));
        EXPECT_EQ(length, 5u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(room), 5), "12345");
        // Half a long: no value.
        file.Seek(-2, CFile::end);
        LONG value = 3;
        // Two bytes remain and a long needs four, so the variable keeps its 3.
        EXPECT_FALSE(file.ReadLong(&value));
        EXPECT_EQ(value, 3);
    }
    {
        // A block cut short by the end of the file, within the caller's room.
        Put(path, std::string("\x05\x00"
                              "123",
                              5));
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        BYTE room[8] = {};
        // The length says 5 and the room would hold it, but 3 bytes are there. Not even these may
        // reach the buffer. The length argument is left out here, as a caller may do.
        EXPECT_FALSE(file.ReadBytes(room, sizeof room));
        EXPECT_EQ(room[0], 0);
    }
}

TEST_F(TagFileTest, EmptyFilesEndMarkersAndDeepNesting) {
    const std::string path = Path("empty.tag");
    Put(path, "");
    const TagFileRecord empty = ReadFile(path);
    EXPECT_STREQ(empty.name, "unset");
    EXPECT_TRUE(empty.skips.empty());

    // Record openers without end: counted, not recursed into.
    std::string deep;
    // Each cba* is the opening tag *abc in file order, 800000 bytes in all. Skipping with one
    // function call per level could exhaust the stack at this depth.
    for (int i = 0; i < 200000; ++i)
        deep += "cba*";
    Put(path, deep);
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        DWORD tag = 0;
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_FALSE(file.SkipValue(tag));
    }
    // One asterisk per byte of openers makes four for each, so there are exactly 200000 end
    // markers. The last one closes the tag that ReadTag took, and iend must come next.
    Put(path, deep + std::string(deep.size(), '*') + "dnei");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        DWORD tag = 0;
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_TRUE(file.SkipValue(tag));
        ASSERT_TRUE(file.ReadTag(&tag));
        EXPECT_EQ(tag, TagFromName("iend"));
    }
}

TEST_F(TagFileTest, WideTextsMeetTheCodePage) {
    const std::string path = Path("wide.tag");
    {
        CTagFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        // Seven UTF-16 units give six characters: E9 and 80 exist in the code page, the check mark
        // becomes a question mark, and the surrogate pair of the emoji becomes a single one.
        file.WriteWideString(u"\u00E9\u20AC\u2713x\U0001F600y");
        file.WriteWideString(u"");
        file.WriteWideString(nullptr);
        // An 8-bit text is not converted, so the byte FF must come back unchanged.
        file.WriteString("a\xFF");
        file.Close();
    }
    CTagFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    const char* expected[] = {"\xE9\x80?x?y", "", "", "a\xFF"};
    const BOOL wide[] = {TRUE, TRUE, TRUE, FALSE};
    for (int i = 0; i < 4; ++i) {
        // Filled beforehand so that the two empty texts must replace it; a read that left the text
        // alone would show.
        CString text = "kept";
        EXPECT_TRUE(file.ReadString(&text, wide[i]));
        EXPECT_STREQ(text, expected[i]) << i;
    }
    // The four reads must use up the file exactly, which also shows that the null text took no
    // more than its length.
    EXPECT_EQ(file.GetBytesLeft(), 0u);
}

}  // namespace
