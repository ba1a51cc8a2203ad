/*
 * Checks that variable stores survive a trip through a dump file, in both the plain and the
 * enciphered block form. A store is filled, dumped, loaded into a fresh store, and both are turned
 * into text by Describe, so one string comparison covers users, flags, headings and bytes. A
 * separate Python tool reads and writes the same format, which catches a mistake that the dumping
 * and loading code might share. The later tests feed in hand-written, cut or altered files and
 * expect the load to refuse them. The enciphered cases depend on the passphrase that the fixture
 * puts in the registry before each test.
 */
#include "engine/variable_dump.h"
#include "support/source_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/variable.h"
#include "engine/variable_store.h"
#include "foundation/cipher_block_file.h"
#include "foundation/settings.h"
#include "platform/registry/registry.h"
#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace variable_dump_test {
namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

constexpr const char kPhrase[] = "a dump phrase of this test's own";

// The reader and writer written from the file's tables alone, beside this test.
std::string ToolPath() {
    return corvane::test::RepositoryFolder() + "/tests/engine/tools/variable_dump.py";
}

// Closes the stream when the test leaves.
struct Stream {
    FILE* file;
    Stream(const std::string& path, const char* mode) : file(std::fopen(path.c_str(), mode)) {}
    ~Stream() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// An empty string becomes "-" so that each field stays a visible token in a line split at blanks;
// "K" becomes "4b". Looping with unsigned char matters: with a signed char, the byte 0xff would
// shift to a negative index into the digits.
std::string Hex(const std::string& bytes) {
    if (bytes.empty()) {
        return "-";
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// The character count is passed on, so a NUL inside the text does not end the copy early.
std::string Text(const CText& text) {
    return text.IsEmpty() ? "" : std::string(text.GetString(), text.GetCharCount());
}

// Null data gives the empty string, so a scalar without data and one of length 0 are described
// alike, as "-".
std::string Bytes(const Scalar& scalar) {
    return scalar.GetData() != nullptr ? std::string(scalar.GetData(), scalar.GetLength()) : "";
}

// Row 0 and column 0 are valid here and hold the headings. A cell without data reads as empty,
// like a scalar.
std::string CellBytes(const Array& array, uint32_t row, uint32_t column) {
    const char* bytes = array.GetElementData(row, column);
    return bytes != nullptr ? std::string(bytes, array.GetElementLength(row, column)) : "";
}

// The store's content in the description form of the tool, users and variables in table order,
// with each user's idle time (store-clock units) in place of its last access.
std::string Describe(VariableStore& store) {
    std::string text;
    CText key;
    // Read once, before the loop, so the idle times of all users are measured from the same
    // instant.
    const int64_t clock = VariableStore::Clock();
    // Users are numbered from 1, and the walk ends when the store has no key at the next number.
    for (uint32_t u = 1; store.GetUserKeyAt(u, &key); ++u) {
        const std::string keyText = Text(key);
        int64_t lastAccess = 0;
        store.GetUserLastAccess(keyText.c_str(), &lastAccess);
        const uint32_t count = store.CountUserVariables(keyText.c_str());
        // The cast shows the timeout as a signed number, the form the tool writes: a 32-bit value
        // with all bits set prints as -1.
        text += "user " + Hex(keyText) + " " +
                std::to_string(static_cast<int32_t>(store.GetUserTimeout(keyText.c_str()))) +
                " idle " + std::to_string(clock - lastAccess) + " " + std::to_string(count) + "\n";
        for (uint32_t v = 1; v <= count; ++v) {
            Variable* copy = nullptr;
            // Variables are also numbered from 1. A number below the count that yields nothing
            // leaves the line "missing", so a wrong count shows up in the comparison instead of
            // being passed over.
            if (!store.GetVariableAt(v, keyText.c_str(), &copy)) {
                text += "missing\n";
                continue;
            }
            // The store hands out a copy that the caller owns; the unique_ptr frees it on each way
            // out of the loop body, including the continue for scalars.
            const std::unique_ptr<Variable> variable(copy);
            const std::string name = Hex(Text(variable->Name()));
            const std::string flags = std::to_string(variable->GetFlags());
            if (variable->GetKind() == Variable::kKindScalar) {
                text += "scalar " + name + " " + flags + " " +
                        Hex(Bytes(static_cast<const Scalar&>(*variable))) + "\n";
                continue;
            }
            const auto& array = static_cast<const Array&>(*variable);
            text += "array " + name + " " + std::to_string(array.GetRows()) + " " +
                    std::to_string(array.GetColumns()) + " " + flags;
            // Both loops include their upper bound because the headings sit at index 0. A 2 by 3
            // array therefore writes 3 x 4 = 12 cells, row by row, and an array of 0 rows and 0
            // columns still writes one.
            for (uint32_t r = 0; r <= array.GetRows(); ++r) {
                for (uint32_t c = 0; c <= array.GetColumns(); ++c) {
                    text += " " + Hex(CellBytes(array, r, c));
                }
            }
            text += "\n";
        }
    }
    return text;
}

// The tool's description as Describe gives a store that loaded the dump: each user's last access
// becomes its idle time as of now, and kind-3 records are dropped from the lines and the counts.
std::string AsLoaded(const std::string& description) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < description.size()) {
        // For a last line without a newline, find gives npos; substr then takes what is left, and
        // the next statement moves to the end and stops the loop.
        const size_t end = description.find('\n', at);
        lines.push_back(description.substr(at, end - at));
        at = end == std::string::npos ? description.size() : end + 1;
    }
    const auto now = static_cast<long long>(std::time(nullptr));
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("user ", 0) != 0) {
            if (lines[i] != "skipped") {
                text += lines[i] + "\n";
            }
            continue;
        }
        // The width 299 in the sscanf format leaves room for the terminating NUL. Keys arrive as
        // hex, two digits a byte, so a key of 128 bytes takes 256 characters and fits.
        char key[300] = {};
        long timeout = 0;
        long long access = 0;
        unsigned count = 0;
        std::sscanf(lines[i].c_str(), "user %299s %ld %lld %u", key, &timeout, &access, &count);
        // Looks ahead to the next user line and takes one off the count for each skipped record.
        // In the dump of Fill, APP@shop is written with 2 variables, one of them skipped, and so
        // becomes 1.
        for (size_t j = i + 1; j < lines.size() && lines[j].rfind("user ", 0) != 0; ++j) {
            count -= lines[j] == "skipped" ? 1 : 0;
        }
        // The tool gives the last access in seconds since 1970, so the difference to the present
        // time is the idle time that Describe prints.
        text += std::string("user ") + key + " " + std::to_string(timeout) + " idle " +
                std::to_string(now - access) + " " + std::to_string(count) + "\n";
    }
    return text;
}

// Idle times are seconds apart at most between two readings; they are compared apart from the
// rest.
std::string WithoutIdle(const std::string& description, std::vector<long long>* idle) {
    // Turns "user 4b -1 idle 120 2" into "user 4b -1 idle ? 2" and appends 120 to the list. The
    // search cannot stop inside a name or a value, because those are hex digits or "-".
    std::string text;
    size_t at = 0;
    while (true) {
        const size_t mark = description.find(" idle ", at);
        if (mark == std::string::npos) {
            return text + description.substr(at);
        }
        // Six is the length of " idle ". The number ends at the blank before the variable count,
        // and the next piece starts at that blank, so it is kept in the text.
        const size_t end = description.find(' ', mark + 6);
        idle->push_back(std::stoll(description.substr(mark + 6, end - mark - 6)));
        text += description.substr(at, mark - at) + " idle ?";
        at = end;
    }
}

void ExpectSameContent(const std::string& actual, const std::string& expected) {
    std::vector<long long> actualIdle;
    std::vector<long long> expectedIdle;
    EXPECT_EQ(WithoutIdle(actual, &actualIdle), WithoutIdle(expected, &expectedIdle));
    // The loop below indexes both lists by the same number, so unequal sizes must end the helper
    // here. The assertion returns from this helper only, and the calling test goes on.
    ASSERT_EQ(actualIdle.size(), expectedIdle.size());
    for (size_t i = 0; i < actualIdle.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(actualIdle[i]), static_cast<double>(expectedIdle[i]), 2.0);
    }
}

// Gives each test its own folder and a known passphrase. Dump and Load are never handed the
// phrase; it reaches the code under test through the registry setting, while the Python tool gets
// it as an argument.
class VariableDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir("dump");
        SetPassphrase(kPhrase);
    }
    // Null deletes the setting, so later tests in the same process do not start with this phrase.
    void TearDown() override { SetPassphrase(nullptr); }

    static void SetPassphrase(const char* phrase) {
        HKEY key = nullptr;
        // Creates the key or opens it if it is already there, so the call works for both setting
        // and deleting. If it fails, the function returns here and never uses a null key.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSecretSettingsKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (phrase != nullptr) {
            // The length includes the terminating NUL, as REG_SZ data expects.
            RegSetValueExA(key, CipherBlockFile::kPassphraseSetting, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(phrase), DWORD(std::strlen(phrase) + 1));
        } else {
            RegDeleteValueA(key, CipherBlockFile::kPassphraseSetting);
        }
        RegCloseKey(key);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // The block file is declared after the stream and so is destroyed first, while the stream is
    // still open. When the function returns, the stream is closed and its buffer flushed, so a
    // test can read or load the file at once.
    bool Dump(VariableStore& store, const std::string& name, bool enciphered) const {
        Stream out(Path(name), "wb");
        if (out.file == nullptr) {
            return false;
        }
        CipherBlockFile file(out.file, enciphered);
        return DumpVariables(store, file);
    }

    // Takes the bare stream and the flag instead of a CipherBlockFile: the caller must say which
    // form the file has. A file that cannot be opened counts as a failed load.
    bool Load(VariableStore& store, const std::string& name, bool enciphered) const {
        Stream in(Path(name), "rb");
        return in.file != nullptr && LoadVariables(store, in.file, enciphered);
    }

    // A plain dump whose stream is the text, padded with blanks to whole blocks.
    std::string PlainFile(const std::string& name, std::string stream) const {
        // The outer remainder covers a stream that already fills its blocks: the inner one is then
        // 0, and without the outer one a whole extra block of blanks would be added.
        stream.append((CipherBlockFile::kBlockSize - stream.size() % CipherBlockFile::kBlockSize) %
                          CipherBlockFile::kBlockSize,
                      ' ');
        EXPECT_TRUE(WriteFile(Path(name), stream));
        return name;
    }

    // Runs the tool; its standard output, or a failure of the test.
    std::string RunTool(std::vector<std::string> arguments, bool enciphered) const {
        // The phrase is added only for enciphered runs, so the tool works on plain blocks when it
        // is missing.
        std::vector<std::string> argv = {corvane::test::kPython, ToolPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (enciphered) {
            argv.insert(argv.end(), {"--passphrase", kPhrase});
        }
        const corvane::test::Outcome outcome =
            corvane::test::RunChild(argv, corvane::test::Environment::Clean());
        // Not an ASSERT, because that needs a function returning void. On failure the test is
        // marked failed and still receives whatever the tool printed.
        EXPECT_TRUE(outcome.ExitedWith(0)) << outcome;
        return outcome.out;
    }

    std::string dir_;
};

// Does nothing when called. It exists so that Fill can give a variable a release callback, the
// property that keeps it out of a dump.
void NoRelease(uintptr_t, Variable*, VariableStore*) {}

// Users and values that exercise every field: bytes a text reader would stop at, an array with
// headings, a variable that cannot be written, users the dump leaves out.
void Fill(VariableStore& store) {
    // The length must be given because of the NUL in the middle; built from the literal alone, the
    // string would stop after "feed". The value also holds line feeds, which the dump uses to end
    // its fields.
    const std::string awkward("line\nfeed\0nul\xff\r\n", 16);
    store.SetScalar(nullptr, "greeting", "USR@alice", awkward.data(),
                    static_cast<uint32_t>(awkward.size()), 0, nullptr);
    store.SetScalar(nullptr, "empty", "USR@alice", nullptr, 0, Variable::kReadOnly, nullptr);
    store.SetUserTimeout("USR@alice", 300);
    // Comes after the other calls for this user, so none of them can replace the time. The dump
    // should carry an idle time of about 120 seconds.
    store.SetUserLastAccess("USR@alice", VariableStore::Clock() - 120);

    // Has 12 cells with its headings, and only four are set. The rest must come back empty and in
    // their places.
    Array prices("prices", "APP@shop", &store, 2, 3);
    prices.SetElement(0, 1, "Name", 4);
    prices.SetElement(0, 3, "Price", 5);
    prices.SetElement(1, 0, "r1", 2);
    prices.SetElement(2, 3, std::string(2500, 'x').c_str(), 2500);  // spans a block boundary
    store.Assign(nullptr, "prices", "APP@shop", prices);
    // The dump writes this variable as a skipped record, because a callback address means nothing
    // to a later process.
    Scalar handle("handle", "APP@shop", &store, "h", 1);
    handle.SetFlags(Variable::kHasReleaseCallback);
    handle.SetReleaseCallback(&NoRelease, 0);
    store.Assign(nullptr, "handle", "APP@shop", handle);

    // The empty string is a real user key and must make the trip like any other.
    store.SetScalar(nullptr, "x", "", "in the empty key", 16, 0, nullptr);
    // Keys beginning with "__" or "zzz@" are private and left out of the dump, so neither of these
    // users may appear after a load.
    store.SetScalar(nullptr, "secret", "__server", "s", 1, 0, nullptr);
    store.SetScalar(nullptr, "secret", "zzz@state", "s", 1, 0, nullptr);
}

// What a store holds after loading the dump of Fill: the handle is gone (its user's count still
// says 2), and the private users were never written.
std::string ExpectedAfterLoad() {
    // Built by the same Fill and then trimmed, so a change to Fill carries over without a second
    // list to maintain. A new variable that cannot be dumped, or a new private user, needs its own
    // deletion here.
    VariableHeapStore expected;
    Fill(expected);
    expected.DeleteVariable("handle", "APP@shop");
    expected.DeleteUser("__server");
    expected.DeleteUser("zzz@state");
    return Describe(expected);
}

TEST_F(VariableDumpTest, WhatIsDumpedLoadsBackPlainAndEnciphered) {
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        VariableHeapStore store;
        Fill(store);
        ASSERT_TRUE(Dump(store, "round", enciphered));
        // The two forms have different record sizes on disk, and either way the file must end on a
        // record boundary.
        const uint64_t recordSize =
            enciphered ? CipherBlockFile::kEncipheredRecordSize : CipherBlockFile::kBlockSize;
        EXPECT_EQ(ReadFile(Path("round")).size() % recordSize, 0u) << "whole records only";

        VariableHeapStore loaded;
        ASSERT_TRUE(Load(loaded, "round", enciphered));
        ExpectSameContent(Describe(loaded), ExpectedAfterLoad());
        // The three are USR@alice, APP@shop and the empty key.
        EXPECT_EQ(loaded.CountUsers(), 3u);
        EXPECT_EQ(loaded.GetUserTimeout("USR@alice"), 300u);
        EXPECT_EQ(loaded.GetUserTimeout("APP@shop"), VariableStore::kDefaultTimeout);
    }
}

// A load merges into what the store already holds. The dump says 300 for USR@alice and the target
// says 9: the 9 stays, the user's own variable stays, and the dumped ones are added beside it.
TEST_F(VariableDumpTest, AUserAlreadyThereKeepsItsTimeout) {
    VariableHeapStore store;
    Fill(store);
    ASSERT_TRUE(Dump(store, "keep", false));
    VariableHeapStore target;
    target.SetUserTimeout("USR@alice", 9);
    target.SetScalar(nullptr, "own", "USR@alice", "mine", 4, 0, nullptr);
    ASSERT_TRUE(Load(target, "keep", false));
    EXPECT_EQ(target.GetUserTimeout("USR@alice"), 9u);
    EXPECT_TRUE(target.VariableExists("own", "USR@alice"));
    EXPECT_TRUE(target.VariableExists("greeting", "USR@alice"));
}

// A dump with nothing to write is still a valid one: the header, a user count of 0 and blanks to
// the end of the block. The upper-case "ZZZ@x" shows that the prefix is recognised in either case.
TEST_F(VariableDumpTest, OnlyPrivateUsersGiveAnEmptyDump) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "a", "__t1", "1", 1, 0, nullptr);
    store.SetScalar(nullptr, "b", "ZZZ@x", "1", 1, 0, nullptr);
    ASSERT_TRUE(Dump(store, "private", false));
    const std::string bytes = ReadFile(Path("private"));
    ASSERT_EQ(bytes.size(), size_t(CipherBlockFile::kBlockSize));
    // The header line takes 28 bytes and "0\n" two more, so byte 30 is the first blank of the
    // padding.
    EXPECT_EQ(bytes.substr(0, 31), "Zelta2000 Variable Dump 1.0\n0\n ");
    EXPECT_EQ(bytes.find_first_not_of(' ', 30), std::string::npos);
}

TEST_F(VariableDumpTest, RecordsFollowTheFieldForms) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "v", "K", "ab\ncd", 5, Variable::kReadOnly | Variable::kNullObject,
                    nullptr);
    Array array("t", "K", &store, 1, 1);
    array.SetElement(1, 1, "z", 1);
    store.Assign(nullptr, "t", "K", array);
    store.SetUserTimeout("K", 0);
    ASSERT_TRUE(Dump(store, "forms", false));
    const std::string bytes = ReadFile(Path("forms"));
    // Header, number of users, user key, timeout. The line that follows is the last access, which
    // changes from run to run, so the comparison stops before it.
    const std::string head = "Zelta2000 Variable Dump 1.0\n1\nK\n0\n";
    ASSERT_EQ(bytes.substr(0, head.size()), head);
    // The inner find stops at the end of the last access line, the outer one at the end of the
    // count line, so the character before that position is the count.
    const size_t count = bytes.find('\n', bytes.find('\n', head.size()) + 1);
    EXPECT_EQ(bytes.substr(count - 1, 2), "2\n") << "the variable count";
    // Kind 1, name, flags, length, then the raw bytes. The line feed inside "ab\ncd" is covered by
    // the length 5 and does not end the value.
    const std::string scalar = "1\nv\n33\n5\nab\ncd";
    // Kind 2, name, rows, columns, flags, then each cell as a length and its bytes. A 1 by 1 array
    // has four cells: three empty ones, each just a "0" line, and "z" at row 1, column 1.
    const std::string table = "2\nt\n1\n1\n0\n0\n0\n0\n1\nz";
    EXPECT_NE(bytes.find(scalar), std::string::npos);
    EXPECT_NE(bytes.find(table), std::string::npos);
}

// The reader refuses names of 41 bytes and user keys of 129, so a record written with them would
// make the whole dump unreadable. The writer must give them up one by one: "fine" survives beside
// the long name under K, and the user with the 134-byte key does not come back.
TEST_F(VariableDumpTest, NamesTheReaderCouldNotTakeBackAreWrittenAsSkipped) {
    VariableHeapStore store;
    const std::string longName(41, 'n');
    Scalar value(longName.c_str(), "K", &store, "v", 1);
    store.InsertVariable(value);
    store.SetScalar(nullptr, "fine", "K", "w", 1, 0, nullptr);
    const std::string longKey = "USR@" + std::string(130, 'k');
    store.SetScalar(nullptr, "x", longKey.c_str(), "v", 1, 0, nullptr);
    ASSERT_TRUE(Dump(store, "names", false));
    VariableHeapStore loaded;
    ASSERT_TRUE(Load(loaded, "names", false)) << "the rest of the dump stays readable";
    EXPECT_TRUE(loaded.VariableExists("fine", "K"));
    EXPECT_EQ(loaded.CountUserVariables("K"), 1u);
    EXPECT_FALSE(loaded.HasUser(longKey.c_str()));
}

TEST_F(VariableDumpTest, TheIndependentReaderReadsOurDumps) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << corvane::test::kPython << " is not installed";
    }
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        VariableHeapStore store;
        Fill(store);
        ASSERT_TRUE(Dump(store, "ours", enciphered));
        const std::string description = RunTool({"read", Path("ours")}, enciphered);
        // The handle of APP@shop must leave a trace in the file, since the user's count includes
        // it; AsLoaded then removes both.
        EXPECT_NE(description.find("skipped\n"), std::string::npos) << description;
        EXPECT_EQ(description.find(Hex("__server")), std::string::npos);
        ExpectSameContent(AsLoaded(description), ExpectedAfterLoad());
    }
}

TEST_F(VariableDumpTest, DumpsOfTheIndependentWriterLoadHere) {
    if (!corvane::test::HavePython()) {
        GTEST_SKIP() << corvane::test::kPython << " is not installed";
    }
    const auto now = static_cast<long long>(std::time(nullptr));
    // In the tool's language the fourth field is an absolute time, not an idle time, and the count
    // of 3 includes the skipped record below.
    std::string description = "user " + Hex("USR@bob") + " 45 " + std::to_string(now - 30) + " 3\n";
    description += "scalar " + Hex("note") + " 1 " + Hex(std::string("a\n\0b", 4)) + "\n";
    description += "skipped\n";
    // One row and two columns make six cells: "-", "A" and "B" in the heading row, then "row",
    // 3000 bytes of q and an empty cell. The long cell does not fit in one block.
    const std::string grid = "array " + Hex("grid") + " 1 2 0 - " + Hex("A") + " " + Hex("B") +
                             " " + Hex("row") + " " + Hex(std::string(3000, 'q')) + " -\n";
    description += grid;
    // A user with the empty key and no variables must still be created by the load.
    description += "user - -1 " + std::to_string(now) + " 0\n";
    ASSERT_TRUE(WriteFile(Path("description"), description));
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        RunTool({"write", Path("description"), Path("theirs")}, enciphered);
        VariableHeapStore store;
        ASSERT_TRUE(Load(store, "theirs", enciphered));
        EXPECT_EQ(store.GetUserTimeout("USR@bob"), 45u);
        EXPECT_TRUE(store.HasUser(""));
        int64_t lastAccess = 0;
        ASSERT_TRUE(store.GetUserLastAccess("USR@bob", &lastAccess));
        // 30 seconds before the description was written, however long the tool took since.
        const auto since = static_cast<double>(std::time(nullptr) - now);
        EXPECT_NEAR(static_cast<double>(VariableStore::Clock() - lastAccess), 30.0 + since, 2.0);
        const std::string described = Describe(store);
        EXPECT_NE(
            described.find("scalar " + Hex("note") + " 1 " + Hex(std::string("a\n\0b", 4)) + "\n"),
            std::string::npos)
            << described;
        // Describe prints arrays in the form the tool reads, so the input line itself can be
        // looked for, headings and empty cells included.
        EXPECT_NE(described.find(grid), std::string::npos) << described;
        // And what we write of it, the independent reader reads as it wrote it.
        ASSERT_TRUE(Dump(store, "again", enciphered));
        const std::string reread = RunTool({"read", Path("again")}, enciphered);
        EXPECT_NE(reread.find("array " + Hex("grid")), std::string::npos) << reread;
    }
}

TEST_F(VariableDumpTest, OnlyTheExactHeaderIsTaken) {
    // Wrong version, wrong case, a blank after, a blank before, no version, and nothing. The rest
    // of each file is a correct empty dump, so the header alone decides.
    const char* const headers[] = {
        "Zelta2000 Variable Dump 1.1",  "zelta2000 variable dump 1.0",
        "Zelta2000 Variable Dump 1.0 ", " Zelta2000 Variable Dump 1.0",
        "Zelta2000 Variable Dump",      "",
    };
    for (const char* header : headers) {
        VariableHeapStore store;
        PlainFile("header", std::string(header) + "\n0\n");
        EXPECT_FALSE(Load(store, "header", false)) << '"' << header << '"';
    }
    // The control case: the same file with the exact header loads, so the refusals above are not
    // caused by the padding or the user count.
    VariableHeapStore store;
    PlainFile("header", "Zelta2000 Variable Dump 1.0\n0\n");
    EXPECT_TRUE(Load(store, "header", false));
}

TEST_F(VariableDumpTest, DamagedFieldsFailBeforeAnythingIsAllocated) {
    // One user K with timeout -1, last access 0 and one variable to follow; the cases append a
    // variable record that is wrong in one way.
    const std::string head = "Zelta2000 Variable Dump 1.0\n1\nK\n-1\n0\n1\n";
    struct Case {
        const char* what;
        std::string stream;
    };
    // Several numbers are chosen for what 32-bit arithmetic would make of them. 4294967296 would
    // shrink to length 0, and 65536 x 65536 cells would wrap to 0 and look harmless. Others, such
    // as 2147483647, are valid numbers but ask for far more than the file holds. The array of 0
    // rows and 0 columns still has one cell, whose length of 1999 runs past the end.
    const Case cases[] = {
        {"negative user count", "Zelta2000 Variable Dump 1.0\n-1\n"},
        {"more users than the file holds",
         "Zelta2000 Variable Dump 1.0\n2147483647\nK\n-1\n0\n0\n"},
        {"user count not a number", "Zelta2000 Variable Dump 1.0\n1x\n"},
        {"user key of 129 bytes",
         "Zelta2000 Variable Dump 1.0\n1\n" + std::string(129, 'k') + "\n-1\n0\n0\n"},
        {"negative variable count", "Zelta2000 Variable Dump 1.0\n1\nK\n-1\n0\n-1\n"},
        {"huge variable count", "Zelta2000 Variable Dump 1.0\n1\nK\n-1\n0\n2147483647\n"},
        {"kind 0", head + "0\n"},
        {"kind 4", head + "4\nv\n0\n0\n"},
        {"name of 41 bytes", head + "1\n" + std::string(41, 'n') + "\n0\n0\n"},
        {"negative length", head + "1\nv\n0\n-1\n"},
        {"length past the end", head + "1\nv\n0\n2147483647\nabc"},
        {"length beyond 32 bits", head + "1\nv\n0\n4294967296\n"},
        {"length with a sign after", head + "1\nv\n0\n3-\nabc"},
        {"length of 13 digits", head + "1\nv\n0\n0000000000003\nabc"},
        {"flags not a number", head + "1\nv\nx\n3\nabc"},
        {"negative rows", head + "2\nt\n-1\n0\n0\n"},
        {"negative columns", head + "2\nt\n0\n-2\n0\n"},
        {"rows beyond the file", head + "2\nt\n2147483646\n0\n0\n0\n"},
        {"rows x columns beyond 32 bits", head + "2\nt\n65536\n65536\n0\n0\n"},
        {"largest rows and columns", head + "2\nt\n2147483647\n2147483647\n0\n0\n"},
        {"a cell length past the end", head + "2\nt\n0\n0\n0\n1999\n"},
        {"a NUL inside a number", head + std::string("1\nv\n0\n1\0\nab", 12)},
    };
    for (const Case& c : cases) {
        VariableHeapStore store;
        PlainFile("damaged", c.stream);
        EXPECT_FALSE(Load(store, "damaged", false)) << c.what;
    }
}

// Every shorter file must fail: a reader that takes blanks past the end as data, or reads a
// length without checking what is left, loads a value that was never written.
TEST_F(VariableDumpTest, ADumpCutAtAnyByteFails) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "v", "USR@a", "value\nbytes", 11, 0, nullptr);
    Array array("t", "USR@a", &store, 1, 1);
    array.SetElement(1, 1, "cell", 4);
    store.Assign(nullptr, "t", "USR@a", array);
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        ASSERT_TRUE(Dump(store, "whole", enciphered));
        const std::string whole = ReadFile(Path("whole"));
        // Holding the dump to one record means that no cut can fall on a boundary between records,
        // which the next test covers by itself.
        ASSERT_LE(whole.size(), size_t(CipherBlockFile::kEncipheredRecordSize)) << "one record";
        ASSERT_TRUE(WriteFile(Path("cut"), whole));
        // Shrinking one file keeps its disk block until the very end, which keeps this quick.
        for (size_t cut = whole.size(); cut-- > 0;) {
            ASSERT_EQ(truncate(Path("cut").c_str(), static_cast<off_t>(cut)), 0);
            VariableHeapStore target;
            EXPECT_FALSE(Load(target, "cut", enciphered)) << "cut at " << cut;
        }
    }
}

// A value that runs into the next block, cut at the block boundary: the block file reads blanks
// there, which must not pass for the value's bytes.
TEST_F(VariableDumpTest, AValueCutAtABlockBoundaryFails) {
    VariableHeapStore store;
    // Too long for one block, so the value begins in the first record and ends in the second.
    const std::string value(3000, 'v');
    store.SetScalar(nullptr, "long", "USR@a", value.data(), 3000, 0, nullptr);
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        ASSERT_TRUE(Dump(store, "two", enciphered));
        const std::string whole = ReadFile(Path("two"));
        const size_t record =
            enciphered ? CipherBlockFile::kEncipheredRecordSize : CipherBlockFile::kBlockSize;
        ASSERT_EQ(whole.size(), 2 * record);
        // Exactly the first record remains. It is complete and undamaged in itself, so the reader
        // can notice the loss only by checking the value's length against what is left.
        ASSERT_TRUE(WriteFile(Path("cut"), whole.substr(0, record)));
        VariableHeapStore target;
        EXPECT_FALSE(Load(target, "cut", enciphered));
        EXPECT_FALSE(target.VariableExists("long", "USR@a"));

        // The uncut file must load, which shows that the failure above comes from the cut.
        VariableHeapStore full;
        ASSERT_TRUE(Load(full, "two", enciphered));
        EXPECT_TRUE(full.VariableExists("long", "USR@a"));
    }
}

TEST_F(VariableDumpTest, ADamagedEncipheredRecordFails) {
    VariableHeapStore store;
    store.SetScalar(nullptr, "v", "USR@a", "value", 5, 0, nullptr);
    ASSERT_TRUE(Dump(store, "sealed", true));
    std::string bytes = ReadFile(Path("sealed"));
    // Passes over as many bytes as the vector and the digest take, then 40 more, and flips a
    // single bit. The file keeps its size, so the change has to be found from the content.
    bytes[CipherBlockFile::kVectorSize + CipherBlockFile::kDigestSize + 40] ^= 0x01;
    ASSERT_TRUE(WriteFile(Path("broken"), bytes));
    VariableHeapStore target;
    EXPECT_FALSE(Load(target, "broken", true));
    EXPECT_FALSE(Load(target, "sealed", false)) << "an enciphered dump read as plain";
}

}  // namespace
}  // namespace variable_dump_test
