// The older binary chunk form of application files: files written by an independent writer
// (tools/chunk_file_writer.py) load and are reproduced byte for byte; the example file survives
// a round trip through the form; damaged files fail with a status and never read outside the
// file; a failed write is never reported as a saved file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_access.h"
#include "engine/server_string_table.h"
#include "foundation/byte_order.h"
#include "model/action_harness.h"
#include "storage/atomic_save.h"
#include "storage_test_support.h"
#include "support/child_process.h"
#include "xmltree/dom.h"

namespace {

using storagetest::DumpParentNames;
using storagetest::DumpTree;
using storagetest::LoadFromBytes;
using storagetest::TempPath;
using storagetest::TreeBuilder;

constexpr uint16_t kRunOnly = 1;

// The data access and the server string tables are installed once, before the first test of the
// suite, because Notice() and the loading and saving of files in the tests come after them.
class ChunkForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InstallDataAccess();
        InstallServerStringTables();
    }

    // The notice is a text of the server's own string table. The independent writer is given the
    // same text, since a different notice would make its files differ from ours in the byte
    // comparison.
    static std::string Notice() {
        CText text;
        LoadServerText(int32_t(MakeKind("html")), 1, text);
        return MakeStdString(text);
    }
};

// --- Files of the independent writer ---

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The tests fill records by position, so the order of the members matters. The version comes last
// and may be left out; a record then has 0x01000002.
struct Record {
    std::string kind, name, parent, results, comments;
    uint32_t version = 0x01000002;
};

// A number of zero or more wins over the text. So {"htyp", "", 0} carries the number 0, while
// {"dbug", ""} keeps the number -1 and becomes an entry without bytes.
struct Field {
    std::string tag;
    std::string text;  // empty with number < 0: an entry without bytes
    long long number = -1;
};

// What one file should contain, in the order records, then header fields. The kind "docu" gives a
// plain file and "rdoc" a run-only one.
struct Description {
    uint32_t version = 0x01000002;
    std::string kind = "docu";
    std::vector<Record> records;
    std::vector<Field> fields;
    // While this is negative, the tool is given no count at all. A value of zero or more is passed
    // on as it is, even if it contradicts the records and fields, which is how a test gets a file
    // with a wrong count.
    long long mapCount = -1;
};

std::string ToolPath() {
    return storagetest::ExamplesFolder() + "/../tests/storage/tools/chunk_file_writer.py";
}

// The bytes the independent writer makes of the description with the notice text.
std::string WriteWithTool(const Description& d, const std::string& notice) {
    std::string json = "{\"version\": " + std::to_string(d.version) +
                       ", \"kind\": " + JsonString(d.kind) + ", \"notice\": " + JsonString(notice);
    if (d.mapCount >= 0)
        json += ", \"map_count\": " + std::to_string(d.mapCount);
    json += ", \"records\": [";
    for (size_t i = 0; i < d.records.size(); ++i) {
        const Record& r = d.records[i];
        json += std::string(i ? ", " : "") + "{\"kind\": " + JsonString(r.kind) +
                ", \"name\": " + JsonString(r.name) + ", \"parent\": " + JsonString(r.parent) +
                ", \"results\": " + JsonString(r.results) +
                ", \"comments\": " + JsonString(r.comments) +
                ", \"version\": " + std::to_string(r.version) + "}";
    }
    json += "], \"fields\": [";
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const Field& f = d.fields[i];
        // The number is tested first because its text is empty too; the other way round, every
        // numeric field would turn into null.
        const std::string value = f.number >= 0    ? std::to_string(f.number)
                                  : f.text.empty() ? std::string("null")
                                                   : JsonString(f.text);
        json += std::string(i ? ", " : "") + "[" + JsonString(f.tag) + ", " + value + "]";
    }
    json += "]}";
    const std::string in = TempPath("description.json");
    const std::string out = TempPath("tool.zaf");
    // The same output name serves each call. Without the removal, a tool that failed to write
    // would leave the file of the previous case to be read as the result of this one.
    std::remove(out.c_str());
    EXPECT_TRUE(corvane::test::WriteFile(in, json));
    std::string printed;
    // Error output is joined to normal output, so that a Python traceback shows up in the failure
    // message below.
    const int code = corvane::test::RunCommand("python3 " + corvane::test::Quoted(ToolPath()) +
                                                   " " + corvane::test::Quoted(in) + " " +
                                                   corvane::test::Quoted(out) + " 2>&1",
                                               &printed);
    EXPECT_EQ(code, 0) << printed;
    return corvane::test::ReadFile(out);
}

// Saves the file in the chunk form and returns the bytes.
std::string SaveChunks(TZeltaFile& file, bool runOnly, uint16_t* status = nullptr) {
    const std::string path = TempPath("ours.zaf");
    TDataFile out;
    CText name(path.c_str());
    uint16_t result = out.Open(&name, TDiskFile::kModeWrite);
    // The save runs only on a file that opened, so the result holds the first failure of the two
    // steps. The last argument, false, chooses the chunk form instead of XML.
    if (result == kStorageOk)
        result = file.Save(&out, runOnly, false);
    // The file is closed before it is read back, so that no written bytes are still held in a
    // buffer.
    out.Close();
    if (status != nullptr)
        *status = result;
    return corvane::test::ReadFile(path);
}

// Puts the header into one comparable line: the data-source kind as eight hex digits, twelve texts
// with a bar before each, then the debug flag. A header with nothing set gives eight zeros, twelve
// bars for the empty texts, and "|-".
std::string HeaderDump(const TZeltaFile& file) {
    auto& f = const_cast<TZeltaFile&>(file);
    CText a, b, c, d, e, g, h, i, j, k, l, m, n;
    f.GetDataSourceName(a);
    f.GetHost(b);
    f.GetDatabase(c);
    f.GetUserName(d);
    f.GetPassword(e);
    f.GetDBMS(g);
    f.GetFormText(h);
    f.GetASTSignature(i);
    f.GetComments(j);
    f.GetAuthor(k);
    f.GetTitle(l);
    f.GetRevision(m);
    char kind[16];
    std::snprintf(kind, sizeof kind, "%08x", f.GetDataSourceKind());
    std::string out = kind;
    for (const CText* text : {&a, &b, &c, &d, &e, &g, &h, &i, &j, &k, &l, &m})
        out += "|" + MakeStdString(*text);
    return out + (f.GetDebugFlag() ? "|debug" : "|-");
}

// One entry for each value that HeaderDump prints, so a field that is lost or swapped on loading
// shows in the dump. The password holds a byte above 0x7F and the comment a line break, which must
// come through unchanged.
const std::vector<Field> kEveryField = {
    {"htyp", "", int32_t(MakeKind("odbc"))},
    {"dsrc", "Sales"},
    {"host", "db.example"},
    {"data", "shop"},
    {"user", "clerk"},
    {"pass", "s\xE9same"},
    {"dbms", "SQLite"},
    {"form", "<FORM>"},
    {"dbug", ""},
    {"asts", "sig"},
    {"cmnt", "two\r\nlines"},
    {"athr", "Ann"},
    {"titl", "Shop"},
    {"vers", "1.2"},
};

// The leading digits are the character codes of "odbc": 6f, 64, 62, 63. The texts follow in the
// order of HeaderDump, which puts the debug flag last although its entry stands in the middle of
// the list.
constexpr const char* kEveryFieldDump =
    "6f646263|Sales|db.example|shop|clerk|s\xE9same|SQLite|<FORM>|sig|two\r\nlines|Ann|Shop|1.2|"
    "debug";

// The shape of the tree lies only in the parent names. The root container names itself as its
// parent, and the two others name the root, so they load as its children in record order.
const std::vector<Record> kSmallTree = {
    {"cntr", "Root", "Root", "", ""},
    {"null", "Hello", "Root", "<B>Hello</B>", "greets"},
    {"null", "Bye", "Root", "", ""},
};

TEST_F(ChunkForm, FilesOfTheIndependentWriterLoadAndComeBackByteForByte) {
    // A null header leaves the header unchecked, and only cases marked as reproduced are saved
    // again and compared. The others load into a file that our writer is not expected to write
    // back identically, such as one of another version.
    const struct {
        const char* name;
        Description description;
        bool allowRunOnly;
        const char* tree;
        const char* header;
        bool reproduced;
    } cases[] = {
        {"plain, every field",
         {0x01000002, "docu", kSmallTree, kEveryField},
         false,
         "cntr:Root[null:Hello,null:Bye]",
         kEveryFieldDump,
         true},
        {"run-only, every field",
         {0x01000002, "rdoc", kSmallTree, kEveryField},
         true,
         "cntr:Root[null:Hello,null:Bye]",
         kEveryFieldDump,
         true},
        {"only the data-source kind",
         {0x01000002, "docu", kSmallTree, {{"htyp", "", 0}}},
         false,
         "cntr:Root[null:Hello,null:Bye]",
         "00000000|||||||||||||-",
         true},
        {"oldest accepted version",
         {0x01000001, "docu", kSmallTree, {{"htyp", "", 0}}},
         false,
         "cntr:Root[null:Hello,null:Bye]",
         nullptr,
         false},
        {"version of long assignments",
         {0x01000003, "docu", {{"cntr", "Root", "Root", "", "", 0x01000003}}, {{"htyp", "", 0}}},
         false,
         "cntr:Root",
         nullptr,
         false},
        {"first record not a container, empty parent names",
         {0x01000002, "docu", {{"null", "A", "", "a", ""}, {"null", "B", "", "b", ""}}, {}},
         false,
         "cntr:ContainerSpecif2__1[null:A,null:B]",
         nullptr,
         false},
        {"parents found among the ancestors of the previous record",
         {0x01000002,
          "docu",
          {{"cntr", "Root", "Root", "", ""},
           {"grop", "G", "root", "", ""},
           {"cntr", "ContainerSpecif__2", "G", "", ""},
           {"null", "Inner", "ContainerSpecif__2", "", ""},
           {"null", "After", "ROOT", "", ""}},
          {{"htyp", "", 0}}},
         false,
         "cntr:Root[grop:G[cntr:ContainerSpecif__2[null:Inner]],null:After]",
         nullptr,
         false},
    };
    const std::string notice = Notice();
    ASSERT_FALSE(notice.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = WriteWithTool(c.description, notice);
        ASSERT_FALSE(bytes.empty());
        TZeltaFile file(0);
        ASSERT_EQ(LoadFromBytes(file, bytes, "old.zaf", c.allowRunOnly, nullptr, false),
                  kStorageOk);
        EXPECT_EQ(file.GetKind(), TZeltaFile::kKindApplication);
        // Loading keeps the version found in the file and does not raise it to the current one.
        EXPECT_EQ(file.GetVersion(), c.description.version);
        EXPECT_EQ(file.IsRunOnly(), c.description.kind == "rdoc");
        // Two cases show how parents are resolved. Records with empty parent names are put under a
        // root container that the loader adds itself. In the last case "root" and "ROOT" both find
        // "Root", so letter case does not count, and "After" goes back up from the nested "Inner"
        // to the root.
        EXPECT_EQ(DumpTree(file.GetActionTree()), c.tree);
        if (c.header != nullptr) {
            EXPECT_EQ(HeaderDump(file), c.header);
        }
        if (c.reproduced) {
            uint16_t status = 1;
            const std::string ours = SaveChunks(file, c.description.kind == "rdoc", &status);
            EXPECT_EQ(status, kStorageOk);
            // The comparison is made inside EXPECT_TRUE so that a mismatch does not print two
            // whole binary files.
            EXPECT_TRUE(ours == bytes) << "our writer's file differs from the independent one";
        }
    }
}

TEST_F(ChunkForm, EdgeCasesOfTheReader) {
    const std::string notice = Notice();
    Description base{0x01000002, "docu", kSmallTree, {{"htyp", "", 0}}};
    // The unchanged base must load first: it shows that each failure below comes from the one
    // change made to it, and it gives the memory size that the unknown chunk is measured against.
    TZeltaFile plain(0);
    ASSERT_EQ(LoadFromBytes(plain, WriteWithTool(base, notice), "a.zaf", false, nullptr, false),
              kStorageOk);

    Description runOnly = base;
    runOnly.kind = "rdoc";
    Description innerNul = base;
    // The length 5 is needed, since a string built from the literal alone would end at the NUL.
    // All five bytes go into the file, and the loaded password ends at the NUL as "ab".
    innerNul.fields.push_back({"pass", std::string("ab\0cd", 5)});
    Description noParent = base;
    noParent.records.push_back({"null", "Lost", "Nowhere", "", ""});
    Description unknown = base;
    // A chunk with an unknown tag does not fail the load, but it still counts in the memory size:
    // 37 characters add 38 bytes, one more than the text.
    unknown.fields.push_back({"zzzz", std::string(37, 'x')});
    Description shortMap = base;
    // The base describes three records and one header field, so a count of 3 is one short of an
    // entry for each.
    shortMap.mapCount = 3;
    Description tooNew = base;
    // The accepted versions run from 0x01000001 to 0x01000003, so this value and the one for the
    // old file are the nearest on either side.
    tooNew.version = 0x01000004;
    Description tooOld = base;
    tooOld.version = 0x01000000;
    Description newerRecord = base;
    // The file's own version stays valid here, which shows that the version of each record is
    // checked separately.
    newerRecord.records[2].version = 0x01000004;

    const struct {
        const char* name;
        const Description* description;
        bool allowRunOnly;
        uint16_t status;
        const char* check;
    } cases[] = {
        {"run-only refused", &runOnly, false, kStorageRunOnlyRefused, nullptr},
        {"run-only allowed", &runOnly, true, kStorageOk, "run-only"},
        {"password with an inner NUL", &innerNul, false, kStorageOk, "password ab"},
        {"parent not found", &noParent, false, kStorageCorrupt, nullptr},
        {"unknown header chunk", &unknown, false, kStorageOk, "memory +38"},
        {"map count differs from the header's", &shortMap, false, kStorageCorrupt, nullptr},
        {"file version too new", &tooNew, false, kStorageBadVersion, nullptr},
        {"file version too old", &tooOld, false, kStorageBadVersion, nullptr},
        {"record version too new", &newerRecord, false, kStorageBadVersion, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZeltaFile file(0);
        EXPECT_EQ(LoadFromBytes(file, WriteWithTool(*c.description, notice), "a.zaf",
                                c.allowRunOnly, nullptr, false),
                  c.status);
        // A null check becomes an empty string, which matches none of the names below and can be
        // compared with == by content.
        const std::string check = c.check != nullptr ? c.check : "";
        if (check == "run-only") {
            EXPECT_TRUE(file.IsRunOnly());
        }
        if (check == "password ab") {
            CText password;
            file.GetPassword(password);
            EXPECT_EQ(MakeStdString(password), "ab");
        }
        if (check == "memory +38") {
            EXPECT_EQ(file.GetMemorySize(), plain.GetMemorySize() + 38);
        }
    }
}

TEST_F(ChunkForm, TheRequestIsPolledOncePerRecord) {
    Description d{0x01000002, "docu", kSmallTree, {{"htyp", "", 0}, {"titl", "T"}}};
    modeltest::TestRequest request;
    TZeltaFile file(0);
    ASSERT_EQ(LoadFromBytes(file, WriteWithTool(d, Notice()), "a.zaf", false, &request, false),
              kStorageOk);
    // The file has three records and two header fields. Three polls mean that the fields are not
    // polled for.
    EXPECT_EQ(request.polls, 3);
}

TEST_F(ChunkForm, TheWriterSetsParentNamesAndWritesTheDebugEntryWithoutBytes) {
    TreeBuilder tree;
    TActionNode* group = tree.Add(kKindGroup, "G");
    // The branch is a container of its own below the group: it appears as ContainerSpecif__2
    // between "G" and "Inside" in the dump of parent names at the end.
    tree.Add(kKindResults, "Inside", TreeBuilder::Branch(group));
    tree.Add(kKindResults, "After");
    TZeltaFile file(TZeltaFile::kKindApplication);
    file.SetActionTree(tree.Release());
    // Parent names the editors left stale are set from the tree.
    TActionNode* inside = TreeBuilder::Branch(group)->firstChild;
    // If this name reached the file, the reader would find no such parent and refuse the file as
    // corrupt, so the load further down depends on the writer replacing it.
    inside->specification->SetParentName(CText("Stale"));
    file.SetDebug(true);
    uint16_t status = 1;
    const std::string bytes = SaveChunks(file, false, &status);
    ASSERT_EQ(status, kStorageOk);

    // The last entry of the file's map is the debug entry: no bytes, right at the map.
    ASSERT_GE(bytes.size(), 48u);
    // The file header holds the offset of the map at byte 8 and the number of its entries at byte
    // 12, both big-endian.
    const uint32_t mapOffset = GetBigEndian32(bytes.data() + 8);
    const uint32_t count = GetBigEndian32(bytes.data() + 12);
    // The map is a four-byte count followed by entries of twelve bytes: tag, offset and length. It
    // must end exactly where the file ends; with 7 entries it takes 4 + 84 = 88 bytes. The sum is
    // made in 64 bits so that it cannot wrap.
    ASSERT_EQ(uint64_t(mapOffset) + 4 + 12 * uint64_t(count), bytes.size());
    const char* last = bytes.data() + mapOffset + 4 + 12 * (count - 1);
    EXPECT_EQ(std::string(last, 4), "dbug");
    EXPECT_EQ(GetBigEndian32(last + 4), mapOffset);
    EXPECT_EQ(GetBigEndian32(last + 8), 0u);

    TZeltaFile loaded(0);
    ASSERT_EQ(LoadFromBytes(loaded, bytes), kStorageOk);
    EXPECT_TRUE(loaded.GetDebugFlag());
    EXPECT_EQ(DumpTree(loaded.GetActionTree()), DumpTree(file.GetActionTree()));
    // Each pair reads as node<parent. The root stands as its own parent, and "Inside" names the
    // container of the branch again, not "Stale".
    EXPECT_EQ(DumpParentNames(loaded.GetActionTree()),
              "ContainerSpecif2__1<ContainerSpecif2__1 G<ContainerSpecif2__1 "
              "ContainerSpecif__2<G Inside<ContainerSpecif__2 After<ContainerSpecif2__1");
}

// --- The example file through the chunk form ---

// The XML text without its `Actions` element.
std::string WithoutActions(std::string xml) {
    // The text is removed from the opening tag up to the closing tag, which itself stays. Both
    // texts in a comparison are cut the same way, so this does no harm. A text without the two
    // tags comes back unchanged.
    const size_t start = xml.find("<Actions>");
    const size_t end = xml.find("</Actions>");
    if (start != std::string::npos && end != std::string::npos && end > start)
        xml.erase(start, end - start);
    return xml;
}

// The `Sig` of every action element of the second XML file that differs from its counterpart in
// the first, as "'srch' 'mail'".
std::string KindsThatDiffer(const std::string& first, const std::string& second) {
    // The two documents must outlive the loop, because the elements compared there belong to them.
    std::unique_ptr<dom::Document> a(
        dom::DOMImplementation::createDocument(first.data(), first.size(), true));
    std::unique_ptr<dom::Document> b(
        dom::DOMImplementation::createDocument(second.data(), second.size(), true));
    if (!a || !b)
        return "(not XML)";
    // Actions are paired by their position, not by name. One that is lost in the middle therefore
    // makes the later ones meet the wrong partner, and the lists end at different times.
    TChildElementIterator left(FindChildElement(a->getDocumentElement(), "Actions"), "*");
    TChildElementIterator right(FindChildElement(b->getDocumentElement(), "Actions"), "*");
    std::string kinds;
    dom::Element* x = left.First();
    dom::Element* y = right.First();
    for (; x != nullptr && y != nullptr; x = left.Next(), y = right.Next()) {
        std::ostringstream one, two;
        x->output(one, 0);
        y->output(two, 0);
        if (one.str() != two.str())
            kinds += (kinds.empty() ? "'" : " '") + x->getAttribute("Sig") + "'";
    }
    // The loop stops at the end of the shorter list, so an element left on either side means that
    // the counts differ.
    if (x != nullptr || y != nullptr)
        kinds += " (different counts)";
    return kinds;
}

TEST_F(ChunkForm, TheExampleSurvivesTheChunkForm) {
    const std::string example =
        corvane::test::ReadFile(storagetest::ExamplesFolder() + "/every_action.zaf");
    ASSERT_FALSE(example.empty());
    for (bool runOnly : {false, true}) {
        SCOPED_TRACE(runOnly ? "run-only" : "plain");
        TZeltaFile original(0);
        ASSERT_EQ(storagetest::LoadFromMemory(original, example), kStorageOk);
        // The user name and password are filled in only where the example has none, so that
        // neither is empty in the round trip. The new password has a byte above 0x7F to show that
        // such bytes survive.
        CText user, password;
        original.GetUserName(user);
        original.GetPassword(password);
        const CText newUser("clerk"), newPassword("open\xA7sesame");
        if (user.IsEmpty())
            original.SetUserName(&newUser);
        if (password.IsEmpty())
            original.SetPassword(&newPassword);
        original.SetAuthor(CText("Ann"));
        original.SetTitle(CText("Every action"));
        original.SetRevision(CText("7"));
        original.SetComments(CText("all kinds"));
        // The reference text is taken before the chunk save, so anything that save might change in
        // the object cannot slip into both sides of the comparison.
        const std::string xml = storagetest::SaveToBytes(original);

        uint16_t status = 1;
        const std::string chunks = SaveChunks(original, runOnly, &status);
        ASSERT_EQ(status, kStorageOk);
        TZeltaFile loaded(0);
        ASSERT_EQ(LoadFromBytes(loaded, chunks, "back.zaf", true), kStorageOk);
        EXPECT_EQ(loaded.IsRunOnly(), runOnly);
        EXPECT_EQ(HeaderDump(loaded), HeaderDump(original));
        // The run-only flag and the version now come from the chunk file. They are set back so
        // that the second XML text can differ only by what the chunk form failed to carry.
        loaded.SetRunOnly(false);
        loaded.SetVersion(original.GetVersion());
        const std::string again = storagetest::SaveToBytes(loaded);
        // The fields these kinds gained with the XML form (result-set names, the object
        // actions' settings) have no chunk in their records; every other action, the program
        // tree, the outputs and the header come back byte for byte.
        EXPECT_EQ(KindsThatDiffer(xml, again), "'srch' 'cust' 'cobj' 'calm' 'oblp'");
        EXPECT_TRUE(WithoutActions(again) == WithoutActions(xml))
            << "the XML save after the chunk form differs outside the actions";
    }
}

// --- Damaged files ---

std::string Patched(std::string bytes, size_t at, uint32_t value) {
    // The bytes are a copy, so the good file can be patched again for each case. Where four bytes
    // do not fit at the position, the copy comes back unchanged.
    if (at + 4 <= bytes.size())
        PutBigEndian32(&bytes[at], value);
    return bytes;
}

TEST_F(ChunkForm, DamagedFilesFailAndNeverReadOutsideTheFile) {
    TreeBuilder tree;
    tree.Add(kKindResults, "Hello");
    tree.Add(kKindResults, "Bye");
    TZeltaFile source(TZeltaFile::kKindApplication);
    source.SetActionTree(tree.Release());
    source.SetTitle(CText("Title"));
    const CText password("secret");
    source.SetPassword(&password);
    uint16_t status = 1;
    const std::string good = SaveChunks(source, false, &status);
    ASSERT_EQ(status, kStorageOk);
    ASSERT_GE(good.size(), 48u);

    const uint32_t mapOffset = GetBigEndian32(good.data() + 8);
    const uint32_t count = GetBigEndian32(good.data() + 12);
    const size_t firstEntry = mapOffset + 4;
    // An entry starts with its four-byte tag, so its offset is at +4 and its length at +8. The
    // offset leads to the head of the first record, with the version at +0, the offset of the
    // record's own map at +8, its count at +12 and the name from +16.
    const uint32_t firstHead = GetBigEndian32(good.data() + firstEntry + 4);
    const size_t lastEntry = firstEntry + 12 * (count - 1);
    std::string unterminated = good;
    // The whole 32-byte name is filled, so no NUL ends it, and a reader looking for one would run
    // on into the bytes behind the name.
    std::memset(&unterminated[firstHead + 16], 'N', 32);

    // The large values are chosen to defeat bounds checks made in 32 bits. 0x7FFFFFFF entries of
    // 12 bytes wrap to 0xFFFFFFF4, which looks like 12 bytes less than nothing. A map at
    // 0xFFFFFFF0 with its count and one entry adds up to 0x100000000, which wraps to 0 and would
    // seem to lie inside the file.
    const struct {
        const char* name;
        std::string bytes;
        uint16_t status;
    } cases[] = {
        {"header count above the map's", Patched(good, 12, count + 1), kStorageCorrupt},
        {"header count below the map's", Patched(good, 12, count - 1), kStorageCorrupt},
        {"huge header count", Patched(good, 12, 0x7FFFFFFF), kStorageCorrupt},
        {"map past the end", Patched(good, 8, uint32_t(good.size())), kStorageCorrupt},
        {"map offset wraps", Patched(good, 8, 0xFFFFFFF0), kStorageCorrupt},
        {"record offset past the end", Patched(good, firstEntry + 4, 0xFFFFFF00), kStorageCorrupt},
        {"record length past the end", Patched(good, firstEntry + 8, 0x7FFFFFFF), kStorageCorrupt},
        {"header chunk past the end", Patched(good, lastEntry + 4, uint32_t(good.size()) - 1),
         kStorageCorrupt},
        {"header chunk length past the end", Patched(good, lastEntry + 8, 0xFFFFFFFF),
         kStorageCorrupt},
        {"huge record map count", Patched(good, firstHead + 12, 0x7FFFFFFF), kStorageCorrupt},
        {"record map past the end", Patched(good, firstHead + 8, 0xFFFFFFF0), kStorageCorrupt},
        {"record name without NUL", unterminated, kStorageCorrupt},
        {"file version 0x01000000", Patched(good, 0, 0x01000000), kStorageBadVersion},
        {"file version 0x01000004", Patched(good, 0, 0x01000004), kStorageBadVersion},
        {"record version 0x01000004", Patched(good, firstHead, 0x01000004), kStorageBadVersion},
        {"run-only kind", Patched(good, 4, MakeKind("rdoc")), kStorageRunOnlyRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZeltaFile file(0);
        // Run-only files are not allowed in this call, which is why changing the kind alone is
        // enough for a refusal.
        EXPECT_EQ(storagetest::LoadFromMemory(file, c.bytes, "bad.zaf"), c.status);
    }
    // Every proper prefix fails; none is taken for a whole file.
    for (size_t length = 0; length < good.size(); ++length) {
        TZeltaFile file(0);
        const uint16_t result = storagetest::LoadFromMemory(file, good.substr(0, length), "p.zaf");
        EXPECT_NE(result, kStorageOk) << "prefix of " << length << " bytes";
    }
    // The undamaged bytes must load, or all the failures above would prove nothing.
    TZeltaFile whole(0);
    EXPECT_EQ(storagetest::LoadFromMemory(whole, good), kStorageOk);
}

// --- Failed writes ---

// A big tree, so that its file outgrows a small write limit.
void FillBig(TZeltaFile& file) {
    TreeBuilder tree;
    // 200 results of 2000 characters make 400000 bytes, well above the limit of 65536 used below.
    const std::string results(2000, 'r');
    for (int i = 0; i < 200; ++i) {
        TActionNode* node = tree.Add(kKindResults, ("Action" + std::to_string(i)).c_str());
        const CText text(results.c_str());
        node->specification->SetResultsOutput(&text);
    }
    file.SetActionTree(tree.Release());
}

TEST_F(ChunkForm, AFullDeviceIsAFailedSave) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    FillBig(file);
    FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full on this machine";
    // Opening /dev/full works, but writes to it fail for lack of space. Because the stream is
    // buffered, the failure appears only when the buffer is flushed, so a single write may seem to
    // succeed.
    TDataFile out(full);
    // The writes fail as their buffer is flushed, long before the file header is written last.
    EXPECT_NE(file.Save(&out, false, false), kStorageOk);
    std::fclose(full);
}

// A file written with positioned writes and no buffer: unlike a stdio stream, a write that
// fails leaves no sticky error behind, so a later write (the file header at offset 0) succeeds
// and only the writer's own bookkeeping can tell that the file is incomplete.
class UnbufferedFile : public TDiskFile {
public:
    explicit UnbufferedFile(int fd) : fd_(fd) {}
    // The first argument is ignored and the offset is taken from the start of the file. Only the
    // position is stored, so a seek succeeds even after a failed write.
    uint16_t Seek(uint32_t, uint32_t offset) override {
        position_ = offset;
        return kStorageOk;
    }
    uint16_t Read(uint32_t count, void* buffer) override {
        const ssize_t got = pread(fd_, buffer, count, off_t(position_));
        if (got != ssize_t(count))
            return kStorageFileFailed;
        position_ += count;
        return kStorageOk;
    }
    uint16_t Write(uint32_t count, const void* buffer) override {
        // A short write counts as a failure and leaves the position where it was. With the limit
        // at 65536, writing 2000 bytes at 65000 stores only 536 of them, and the result 536 is not
        // 2000.
        const ssize_t put = pwrite(fd_, buffer, count, off_t(position_));
        if (put != ssize_t(count))
            return kStorageFileFailed;
        position_ += count;
        return kStorageOk;
    }

private:
    // The descriptor belongs to the caller; nothing in this class closes it.
    int fd_;
    uint32_t position_ = 0;
};

TEST_F(ChunkForm, AWriteLimitFailsTheSaveAndKeepsTheOldFile) {
    const std::string path = TempPath("limited.zaf");
    const std::string scratch = TempPath("unbuffered.zaf");
    const std::string old = "the old file, which must stay whole";
    ASSERT_TRUE(corvane::test::WriteFile(path, old));
    for (bool runOnly : {false, true}) {
        SCOPED_TRACE(runOnly ? "run-only" : "plain");
        // The limit is set in a child process because a lowered hard limit cannot normally be
        // raised again, and it would hold for the rest of the test program.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal ends a process that writes beyond its file size limit. When
            // it is ignored, the write fails with an error instead, which is what the save has to
            // report.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            TZeltaFile file(TZeltaFile::kKindApplication);
            FillBig(file);
            // One bit for each save, so that the exit status tells the parent which of them went
            // wrong: 1 for the atomic save, 2 for the unbuffered one, 3 for both.
            int wrong = 0;
            if (SaveZeltaFileAtomically(file, path, runOnly, false) == kStorageOk)
                wrong |= 1;
            const int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            UnbufferedFile unbuffered(fd);
            // A scratch file that did not open counts as wrong too, and the save is then not tried
            // on the bad descriptor.
            if (fd < 0 || file.Save(&unbuffered, runOnly, false) == kStorageOk)
                wrong |= 2;
            // _exit leaves without running exit handlers or flushing stdio buffers copied from the
            // parent, so the child cannot repeat the parent's test output.
            _exit(wrong);
        }
        int wait = 0;
        ASSERT_EQ(waitpid(child, &wait, 0), child);
        ASSERT_TRUE(WIFEXITED(wait)) << "the child ended by a signal";
        EXPECT_EQ(WEXITSTATUS(wait) & 1, 0) << "the atomic save reported the failed write as done";
        EXPECT_EQ(WEXITSTATUS(wait) & 2, 0) << "the save reported success after a failed write";
        // Checked after each round, so the second one also starts from the untouched old file.
        EXPECT_EQ(corvane::test::ReadFile(path), old);
    }
    // Without the limit the same save succeeds and the file loads.
    TZeltaFile file(TZeltaFile::kKindApplication);
    FillBig(file);
    ASSERT_EQ(SaveZeltaFileAtomically(file, path, false, false), kStorageOk);
    TZeltaFile loaded(0);
    EXPECT_EQ(LoadFromBytes(loaded, corvane::test::ReadFile(path)), kStorageOk);
    // A successful status alone would not show that the contents are right, so the loaded file is
    // also compared with the one that was saved.
    EXPECT_TRUE(loaded.IsEqual(file));
}

}  // namespace
