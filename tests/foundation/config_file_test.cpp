/*
 * Exercises a reader and writer for INI-like files made of named stanzas of key and value pairs,
 * one of which, the directory, lists others by name. Read parses the file into memory, the stanza
 * and attribute calls work on that copy, and Write or WriteStanza puts it back on disk. Lookups
 * ignore case and return the first match, because repeated names are kept. The fixture collects
 * log lines through a hook, so a failure can be matched by its exact message. The last test covers
 * the registry lookup that finds the folder for such files.
 */
#include "foundation/config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "foundation/log.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;

// CaptureHook is a plain function without access to the fixture, so the lines go into this shared
// list. SetUp clears it for each test, and tests that provoke several messages clear it between
// cases.
std::vector<std::string>& Captured() {
    static std::vector<std::string> lines;
    return lines;
}

// Joins category and message, so that a test can compare both in one string such as "CONFIG:
// Expected a newline(2)".
void CaptureHook(const char* category, const char* message, uint32_t) {
    Captured().push_back(std::string(category) + ": " + message);
}

// Each test gets its own folder, an empty HKEY_LOCAL_MACHINE and the log switched on with its
// lines captured (and the written copy sent to /dev/null).
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir("cfg");
        ASSERT_FALSE(m_dir.empty());
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        Captured().clear();
        m_null = ::open("/dev/null", O_WRONLY);
        // Descriptor and hook are both in place before logging is switched on, so no line goes to
        // the ordinary output.
        SetLogDescriptor(m_null);
        SetLogHook(CaptureHook, 0);
        SetLogEnabled(1);
    }
    void TearDown() override {
        // Logging stops first, and the descriptor goes back to 2, standard error, before m_null is
        // closed, so the log is never left with a closed descriptor.
        SetLogEnabled(0);
        SetLogHook(nullptr, 0);
        SetLogDescriptor(2);
        ::close(m_null);
    }

    std::string PathOf(const char* name) const { return m_dir + "/" + name; }
    std::string Write(const char* name, const std::string& bytes) const {
        std::string path = PathOf(name);
        EXPECT_TRUE(corvane::test::WriteFile(path, bytes));
        return path;
    }
    // Stores the folder under the key of one version, creating the key if needed. Taking the
    // version as an argument lets a test give 5.0 and 5.5 different folders.
    static void SetConfigPath(const char* version, const std::string& path) {
        std::string key =
            std::string("SOFTWARE\\Ostrander\\CorvaneEditor\\") + version + "\\Configuration";
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
        // The size passed includes the NUL that c_str() guarantees after the text.
        ASSERT_EQ(
            RegSetValueExA(handle, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1)),
            ERROR_SUCCESS);
        RegCloseKey(handle);
    }

    std::string m_dir;
    int m_null = -1;
};

TEST_F(ConfigFileTest, ReadsDirectoryAndStanzasWithBackslashPaths) {
    const std::string path = Write("handlers.ini",
                                   "[Handlers]\r\nZCF=\r\n\r\n"
                                   "[ZCF]\r\nServerPath=C:\\x\\y.dll\r\nShortName=Class files\r\n");
    ConfigFile file(path.c_str(), "Handlers");
    ASSERT_TRUE(file.Read());
    // The directory stanza counts as a stanza as well, which makes two here, while only its keys
    // count as entries.
    EXPECT_EQ(file.GetStanzas().Count(), 2u);
    ASSERT_EQ(file.GetEntryCount(), 1);
    const char* entry = nullptr;
    ASSERT_TRUE(file.GetEntryName(0, entry));
    EXPECT_STREQ(entry, "ZCF");
    EXPECT_FALSE(file.GetEntryName(1, entry));
    Stanza* stanza = file.GetEntryStanza(0);
    ASSERT_NE(stanza, nullptr);
    // Pointers are compared: both lookups must give the stanza held by the file, not a copy, so
    // that changes made through either one are seen by a later write.
    EXPECT_EQ(stanza, file.FindStanza("zcf"));
    EXPECT_STREQ(stanza->GetValuePointer("serverpath"), "C:\\x\\y.dll");
    EXPECT_TRUE(stanza->HasKey("SHORTNAME"));
    // A successful read sets the read time to the file's modification time; after a failed one it
    // stays 0.
    EXPECT_EQ(file.GetReadTime(), file.GetModifiedTime());
    EXPECT_NE(file.GetModifiedTime(), 0);
    EXPECT_TRUE(Captured().empty());
}

TEST_F(ConfigFileTest, TextRules) {
    // Values know the escapes \n, \r and \\; an unknown pair such as \x and a single backslash at
    // the end keep their backslash. Keys and stanza names have no escapes. Blanks are dropped
    // before a key but kept around the equals sign, so "k = v" gives the key "k " and the value "
    // v".
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"[s]\nk=a\\nb\n", "k", "a\nb"},
        {"[s]\r\nk = v\r\n", "k ", " v"},
        {"[s]\n  lead=x\n", "lead", "x"},
        {"[s]\nk=a\\rb\\\\c\\x\n", "k", "a\rb\\c\\x"},
        {"[s]\nk=ends with\\\n", "k", "ends with\\"},
        {"[s]\nk\\=v\n", "k\\", "v"},
        {"[s]\nk=last line without end", "k", "last line without end"},
        {"[s]\nk=\n", "k", ""},
        {"[s\\]\nk=v\n", "k", "v"},  // the backslash stays in the name
    };
    for (const Case& c : cases) {
        const std::string path = Write("rules.ini", c.text);
        ConfigFile file(path.c_str(), "Directory");
        ASSERT_TRUE(file.Read()) << c.text;
        ASSERT_EQ(file.GetStanzas().Count(), 1u) << c.text;
        // Takes the first stanza by position, because one of the cases has a name other than "s".
        const Stanza* stanza = *ListIterators<Stanza*>(file.GetStanzas()).Current();
        const Attribute* attribute = stanza->GetAttributes().GetAt(0);
        ASSERT_NE(attribute, nullptr) << c.text;
        EXPECT_STREQ(attribute->GetName(), c.key) << c.text;
        EXPECT_STREQ(attribute->GetValuePointer(), c.value) << c.text;
    }

    // "k = v": the key is "k ", so "k" is not found.
    const std::string path = Write("blanks.ini", "[s]\nk = v\n");
    ConfigFile file(path.c_str(), "Directory");
    ASSERT_TRUE(file.Read());
    // Starts as "junk", so the check shows that a missing key makes GetValue write an empty string
    // and not leave the buffer alone.
    char buffer[8] = "junk";
    file.FindStanza("s")->GetValue("k", buffer, 7);
    EXPECT_STREQ(buffer, "");

    // "\]" ends the name with its backslash; "b]" is then left on the header line.
    Captured().clear();
    // The path is a temporary string that is gone after this statement, so ConfigFile has to keep
    // its own copy for the later Read.
    ConfigFile named(Write("name.ini", "[a\\]b]\nk=v\n").c_str(), "D");
    EXPECT_FALSE(named.Read());
    EXPECT_EQ(Captured(), std::vector<std::string>{"CONFIG: Expected a newline(2)"});
}

TEST_F(ConfigFileTest, MalformedFilesFailWithTheirMessage) {
    // A blank line ends a stanza. In the first case [b] follows k=v directly, so it is taken for a
    // faulty key and not for a new header. Blanks do not make a line blank: "   " is an error both
    // inside a stanza and between two.
    struct Case {
        const char* text;
        const char* message;
        // Stanzas completed before the error stay in the list, while the one being parsed is
        // dropped.
        uint32_t stanzasKept;
    } cases[] = {
        {"[a]\nk=v\n[b]\nk=v\n", "CONFIG: Expected a key(4)", 0},
        {"[a]  \nk=v\n", "CONFIG: Expected a newline(2)", 0},
        {"[a]\nk=v\n\n   \n", "CONFIG: Expected a stanza name(2)", 1},
        {"[a]\n   \n", "CONFIG: Expected an '='(3)", 0},
        {"[a]\nk\n", "CONFIG: Expected an '='(3)", 0},
        {"[a]", "CONFIG: Expected a newline(1)", 0},
        {"k=v\n", "CONFIG: Expected a stanza name(2)", 0},
        {"[a]\nk=v\n\n=x\n", "CONFIG: Expected a stanza name(6)", 1},
    };
    for (const Case& c : cases) {
        Captured().clear();
        const std::string path = Write("bad.ini", c.text);
        ConfigFile file(path.c_str(), "Directory");
        EXPECT_FALSE(file.Read()) << c.text;
        EXPECT_EQ(Captured(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_EQ(file.GetStanzas().Count(), c.stanzasKept) << c.text;
    }
}

TEST_F(ConfigFileTest, MissingOrEmptyFilesFailWithoutSideEffects) {
    const std::string missingFolder = m_dir + "/no-such-folder";
    struct Case {
        std::string path;
        // The empty file fails without a log line, so callers have only the false result to go by.
        bool logged;
        // True where the path names something on disk. The modification time is then set although
        // Read fails, even for a folder.
        bool exists;
    } cases[] = {
        {PathOf("absent.ini"), true, false},
        {missingFolder + "/handlers.ini", true, false},
        {"C:\\Program Files\\Corvane\\handlers.ini", true, false},
        {m_dir, true, true},  // a folder is no file
        {Write("empty.ini", ""), false, true},
    };
    for (const Case& c : cases) {
        Captured().clear();
        ConfigFile file(c.path.c_str(), "Handlers");
        EXPECT_FALSE(file.Read()) << c.path;
        EXPECT_EQ(Captured().size(), c.logged ? 1u : 0u) << c.path;
        EXPECT_EQ(file.GetModifiedTime() != 0, c.exists) << c.path;
        EXPECT_EQ(file.GetReadTime(), 0) << c.path;
    }
    // Nothing was made to probe the folders.
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    // Lists the whole folder, so that a stray file of whatever name would show.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"empty.ini"});
}

TEST_F(ConfigFileTest, LongNamesAreReadBounded) {
    const std::string longKey(10000, 'k');
    const std::string longName(300, 'n');
    const std::string text = "[" + longName + "]\n" + longKey +
                             "=v\nshort=" + std::string(4000, 'x') + "\n\n[ok]\na=b\n";
    ConfigFile file(Write("long.ini", text).c_str(), "D");
    ASSERT_TRUE(file.Read());
    ASSERT_EQ(file.GetStanzas().Count(), 2u);
    // Over-long names are dropped (empty); the values and what follows are intact.
    const Stanza* first = file.FindStanza("");
    // Losing its name does not lose the stanza: the parser still steps over the long text, and the
    // pairs and the stanza after it are read normally.
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetValuePointer(""), "v");
    EXPECT_EQ(std::string(first->GetValuePointer("short")), std::string(4000, 'x'));
    EXPECT_STREQ(file.FindStanza("ok")->GetValuePointer("a"), "b");

    // A first line longer than the token buffer widens it for the whole file; values are read
    // whole either way.
    const std::string wide = "[" + std::string(6000, 'w') + "]\nk=" + std::string(4096, 'y') +
                             "\nlong=" + std::string(5000, 'y') + "\n";
    ConfigFile widened(Write("wide.ini", wide).c_str(), "D");
    ASSERT_TRUE(widened.Read());
    const Stanza* stanza = *ListIterators<Stanza*>(widened.GetStanzas()).Current();
    // The name is dropped here as well, so the limit on names does not grow with the token buffer.
    EXPECT_STREQ(stanza->GetName(), "");
    EXPECT_EQ(std::string(stanza->GetValuePointer("k")), std::string(4096, 'y'));
    EXPECT_EQ(std::string(stanza->GetValuePointer("long")), std::string(5000, 'y'));

    // With the normal buffer too.
    const std::string tooLong = "[s]\nk=" + std::string(5000, 'z') + "\n";
    ConfigFile whole(Write("whole.ini", tooLong).c_str(), "D");
    ASSERT_TRUE(whole.Read());
    EXPECT_EQ(std::string(whole.FindStanza("s")->GetValuePointer("k")), std::string(5000, 'z'));
}

// Values of any length are read whole, also when the first line leaves the token buffer at its
// smallest, and what this class writes reads back the same.
TEST_F(ConfigFileTest, LongValuesAreReadWhole) {
    // One below, exactly at and one above 4,096, where an off-by-one would show, and then a length
    // far beyond it.
    for (const size_t length : {size_t(4095), size_t(4096), size_t(4097), size_t(10000)}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'v');
        // Puts an escape in the middle of a long value. For length 4,095 that is 2,047 + 2 + 3 =
        // 2,052 characters in the file, and one fewer once the escape has become a line feed.
        const std::string escaped = std::string(length / 2, 'e') + "\\n" + std::string(3, 'f');
        ConfigFile file(Write("values.ini", "[s]\nk=" + value + "\nescaped=" + escaped +
                                                "\nnext=after\n\n[t]\na=b\n")
                            .c_str(),
                        "D");
        ASSERT_TRUE(file.Read());
        const Stanza* stanza = file.FindStanza("s");
        ASSERT_NE(stanza, nullptr);
        EXPECT_EQ(std::string(stanza->GetValuePointer("k")), value);
        EXPECT_EQ(std::string(stanza->GetValuePointer("escaped")),
                  std::string(length / 2, 'e') + "\n" + std::string(3, 'f'));
        EXPECT_STREQ(stanza->GetValuePointer("next"), "after");
        EXPECT_STREQ(file.FindStanza("t")->GetValuePointer("a"), "b");

        const std::string path = PathOf("written.ini");
        ConfigFile written(path.c_str(), "D");
        AttributeList list;
        // The line feed lies between two long halves, so the writer has to escape it and the
        // reader turn it back for the value to stay in one piece.
        list.Add("k", (value + "\n" + value).c_str());
        written.AddStanza(written.CreateStanza("s", list), true);
        ASSERT_TRUE(written.Write(false));
        ConfigFile back(path.c_str(), "D");
        ASSERT_TRUE(back.Read());
        ASSERT_NE(back.FindStanza("s"), nullptr);
        EXPECT_EQ(std::string(back.FindStanza("s")->GetValuePointer("k")), value + "\n" + value);
    }
}

TEST_F(ConfigFileTest, WriteSortsKeysEscapesAndReadsBack) {
    const std::string path = PathOf("out.ini");
    ConfigFile file(path.c_str(), "Directory");
    AttributeList list;
    list.Add("b", "1");
    list.Add("a", "line1\nline2\r\\end");
    list.Add("B", "3");
    // Passing true also lists the stanza in the directory, which is created for it here and so
    // comes last in the output below.
    file.AddStanza(file.CreateStanza("Section", list), true);
    ASSERT_TRUE(file.Write(false));
    // Keys are sorted by byte value, so B (0x42) comes before a (0x61) and b (0x62). The pairs b
    // and B both survive, although lookups treat their names as equal. Lines end in CR LF, and a
    // blank line closes each stanza, as the reader requires.
    EXPECT_EQ(ReadFile(path),
              "[Section]\r\nB=3\r\na=line1\\nline2\\r\\\\end\r\nb=1\r\n\r\n"
              "[Directory]\r\nSection=\r\n\r\n");

    ConfigFile again(path.c_str(), "Directory");
    ASSERT_TRUE(again.Read());
    EXPECT_STREQ(again.FindStanza("section")->GetValuePointer("A"), "line1\nline2\r\\end");
    // Writing what was just read must give the same bytes; an escape doubled or lost on the way
    // would show here.
    ASSERT_TRUE(again.Write(false));
    EXPECT_EQ(ReadFile(path), std::string("[Section]\r\nB=3\r\na=line1\\nline2\\r\\\\end\r\nb=1\r\n"
                                          "\r\n[Directory]\r\nSection=\r\n\r\n"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.ini"});  // no temporary file left
}

TEST_F(ConfigFileTest, FailedWritesLeaveTheOldFile) {
    // The target is a folder: the rename fails, the folder stays, false comes back.
    const std::string folder = MakeTempDir("target");
    ConfigFile intoFolder(folder.c_str(), "D");
    intoFolder.EnsureDirectoryStanza();
    EXPECT_FALSE(intoFolder.Write(false));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A missing folder is not made on the way.
    ConfigFile intoNowhere((m_dir + "/missing/x.ini").c_str(), "D");
    intoNowhere.EnsureDirectoryStanza();
    // There is no file to merge with, so this comes down to a plain write, and that needs the
    // folder to exist already.
    EXPECT_FALSE(intoNowhere.Write(true));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/missing"));

    ConfigFile drive("C:\\config\\x.ini", "D");
    drive.EnsureDirectoryStanza();
    EXPECT_FALSE(drive.Write(false));

    // The file keeps its permissions when replaced.
    const std::string path = Write("private.ini", "[D]\nk=secret\n\n");
    // Replacing a file by rename puts a new file in its place, so the old mode has to be carried
    // over. Otherwise text readable only by its owner could become readable by others.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ConfigFile file(path.c_str(), "D");
    ASSERT_TRUE(file.Read());
    ASSERT_TRUE(file.Write(false));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ConfigFileTest, MergeWriteKeepsWhatIsOnDisk) {
    const std::string path = Write("merge.ini",
                                   "[Handlers]\r\nA=\r\nB=old\r\n\r\n"
                                   "[A]\r\nx=1\r\ny=2\r\n\r\n"
                                   "[B]\r\nz=3\r\n\r\n"
                                   "[Unlisted]\r\nu=4\r\n\r\n");
    // This object is never read from disk, so it knows nothing of x, B or Unlisted; those can
    // survive only through the merge.
    ConfigFile mine(path.c_str(), "Handlers");
    AttributeList a;
    a.Add("y", "20");
    a.Add("w", "new");
    mine.AddStanza(mine.CreateStanza("A", a), true);
    AttributeList c;
    c.Add("k", "v");
    mine.AddStanza(mine.CreateStanza("C", c), true);
    // Ghost has a stanza but no directory entry, and Missing, added next, has an entry but no
    // stanza. Neither stops the write: Ghost is left out without a message, while Missing is
    // logged and still listed.
    mine.AddStanza(mine.CreateStanza("Ghost", AttributeList()), false);
    mine.FindStanza("Handlers")->GetAttributes().Add("Missing", "");
    ASSERT_TRUE(mine.Write(true));
    EXPECT_EQ(Captured(), std::vector<std::string>{
                              "CONFIG: There is no stanza for directory entry \"Missing\""});

    ConfigFile result(path.c_str(), "Handlers");
    ASSERT_TRUE(result.Read());
    EXPECT_STREQ(result.FindStanza("A")->GetValuePointer("x"), "1");
    // Where both sides have a key, the value in memory wins; otherwise the pair is kept from
    // whichever side has it. Disk x=1, y=2 and memory y=20, w=new give x=1, y=20, w=new.
    EXPECT_STREQ(result.FindStanza("A")->GetValuePointer("y"), "20");
    EXPECT_STREQ(result.FindStanza("A")->GetValuePointer("w"), "new");
    EXPECT_STREQ(result.FindStanza("B")->GetValuePointer("z"), "3");
    EXPECT_STREQ(result.FindStanza("C")->GetValuePointer("k"), "v");
    EXPECT_STREQ(result.FindStanza("Unlisted")->GetValuePointer("u"), "4");
    EXPECT_EQ(result.FindStanza("Ghost"), nullptr);  // only listed stanzas are merged
    EXPECT_EQ(result.GetEntryCount(), 4);            // A, B, C, Missing

    // No file yet: the object is written as it is.
    const std::string fresh = PathOf("fresh.ini");
    ConfigFile first(fresh.c_str(), "Handlers");
    first.AddStanza(first.CreateStanza("A", a), true);
    ASSERT_TRUE(first.Write(true));
    ConfigFile check(fresh.c_str(), "Handlers");
    ASSERT_TRUE(check.Read());
    EXPECT_EQ(check.GetEntryCount(), 1);
}

TEST_F(ConfigFileTest, MergeWriteOverAMalformedFileKeepsItsText) {
    // The last line has no equals sign, so reading this file fails and there is nothing sound to
    // merge with.
    const std::string original = "[Handlers]\r\nA=\r\n\r\n[A]\r\nx=1\r\nbroken line\r\n";
    const std::string path = Write("damaged.ini", original);
    ConfigFile mine(path.c_str(), "Handlers");
    AttributeList list;
    list.Add("k", "v");
    mine.AddStanza(mine.CreateStanza("B", list), true);
    // The unreadable text is first saved under the same name with ".damaged" added, so replacing
    // the file loses nothing, and the write itself still succeeds.
    ASSERT_TRUE(mine.Write(true));
    EXPECT_EQ(ReadFile(path + ".damaged"), original);
    ConfigFile result(path.c_str(), "Handlers");
    ASSERT_TRUE(result.Read());
    EXPECT_STREQ(result.FindStanza("B")->GetValuePointer("k"), "v");
}

TEST_F(ConfigFileTest, WriteStanzaReplacesOrAddsOneStanza) {
    const std::string path = Write("apps.ini",
                                   "[Applications]\r\nOne=\r\n\r\n"
                                   "[One]\r\nDomain=a\r\nOld=1\r\n\r\n");
    ConfigFile mine(path.c_str(), "Applications");
    ASSERT_TRUE(mine.Read());
    // Changes only the copy in memory; the file keeps Domain=a until WriteStanza is called.
    mine.FindStanza("One")->GetAttributes().Set("Domain", "b");
    AttributeList two;
    two.Add("Domain", "c");
    mine.AddStanza(mine.CreateStanza("Two", two), true);
    ASSERT_TRUE(mine.WriteStanza("one"));
    // Two is not yet on disk, so its directory entry has to be added along with the stanza; that
    // is why two entries are expected below.
    ASSERT_TRUE(mine.WriteStanza("Two"));
    EXPECT_TRUE(mine.WriteStanza("Nobody"));  // nothing of that name: the file is rewritten as is

    ConfigFile result(path.c_str(), "Applications");
    ASSERT_TRUE(result.Read());
    EXPECT_STREQ(result.FindStanza("One")->GetValuePointer("Domain"), "b");
    EXPECT_STREQ(result.FindStanza("One")->GetValuePointer("Old"), "1");
    EXPECT_STREQ(result.FindStanza("Two")->GetValuePointer("Domain"), "c");
    EXPECT_EQ(result.GetEntryCount(), 2);

    ConfigFile noFile(PathOf("none.ini").c_str(), "Applications");
    noFile.AddStanza(noFile.CreateStanza("X", two), true);
    // Unlike Write, WriteStanza needs an existing file: without one it returns false and creates
    // nothing.
    EXPECT_FALSE(noFile.WriteStanza("X"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("none.ini")));
}

TEST_F(ConfigFileTest, EntriesWalkAndRepeatedNames) {
    const std::string path =
        Write("walk.ini", "[Dir]\nA=\nB=\n\n[A]\nk=1\nK=2\nk=3\n\n[B]\n\n[a]\nk=other\n");
    ConfigFile file(path.c_str(), "Dir");
    ASSERT_TRUE(file.Read());
    EXPECT_EQ(file.GetStanzas().Count(), 4u);  // repeated stanza names are kept

    std::vector<std::string> walked;
    const char* name = nullptr;
    // GetFirstEntry and GetNextEntry share a cursor inside the file object, so two walks over the
    // same object cannot be interleaved. The false result that ends the loop also resets it.
    for (bool more = file.GetFirstEntry(name); more; more = file.GetNextEntry(name))
        walked.push_back(name);
    EXPECT_EQ(walked, (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(file.GetNextEntry(name));  // the cursor went back to the start
    EXPECT_STREQ(name, "A");

    // Both [A] and [a] match; the result is the one that comes first in the file, which has the
    // three k pairs.
    const Stanza* a = file.FindStanza("a");
    EXPECT_EQ(a->CountKey("K"), 3);
    // Positions count from 1 among the pairs with that name, so 2 gives "2" from K=2, while 0 and
    // 4 are out of range and give null.
    EXPECT_STREQ(a->GetNthValue("k", 2), "2");
    EXPECT_EQ(a->GetNthValue("k", 4), nullptr);
    EXPECT_EQ(a->GetNthValue("k", 0), nullptr);
    EXPECT_STREQ(a->GetValuePointer("K"), "1");
    EXPECT_EQ(file.FindStanza("B")->GetAttributes().Count(), 0);

    // The directory stanza goes with the rest, so the entry count drops to 0 and a new walk ends
    // at once.
    file.Clear();
    EXPECT_EQ(file.GetStanzas().Count(), 0u);
    EXPECT_EQ(file.GetEntryCount(), 0);
    EXPECT_FALSE(file.GetFirstEntry(name));
}

TEST(Attributes, ListOperations) {
    AttributeList list;
    list.Add("Name", "1");
    list.Set("NAME", "2");  // sets the first of that name
    list.Set("Other", "3");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.GetValuePointer("name"), "2");
    // The names match without regard to case, so the pair is refused and the present value "3"
    // stays.
    EXPECT_FALSE(list.AddIfAbsent(Attribute("other", "x")));
    EXPECT_TRUE(list.AddIfAbsent(Attribute("Third", "4")));
    // Indexes here count from 0, unlike the positions of GetNthValue, so 2 is the third pair.
    EXPECT_STREQ(list.GetValueAt(2), "4");
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    AttributeList other;
    other.Add("name", "20");
    other.Add("New", "5");
    // A name already present gets the new value, and others are appended: "name" changes Name to
    // 20, and New becomes the fourth pair.
    list.Merge(other);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_STREQ(list.GetValuePointer("Name"), "20");
    EXPECT_STREQ(list.GetAt(0)->GetName(), "Name");  // spelling of the present pair kept

    AttributeList copy = list;  // deep copy
    copy.Set("Name", "changed");
    EXPECT_STREQ(list.GetValuePointer("Name"), "20");

    // The limit given to GetValue leaves out the NUL, so a limit of 4 needs 5 bytes, and "abcdef"
    // is cut to "abcd".
    char buffer[5];
    Attribute("k", "abcdef").GetValue(buffer, 4);
    EXPECT_STREQ(buffer, "abcd");
    // A default attribute has a null name and value, which callers of the pointer getters must
    // expect. GetValue gives an empty string instead, and setting a null value stores an empty
    // string.
    Attribute missing;
    EXPECT_EQ(missing.GetName(), nullptr);
    EXPECT_EQ(missing.GetValuePointer(), nullptr);
    missing.GetValue(buffer, 4);
    EXPECT_STREQ(buffer, "");
    missing.SetValue(nullptr);
    EXPECT_STREQ(missing.GetValuePointer(), "");

    // Case counts when ordering, unlike in lookups, and a null name comes before all others. With
    // signed bytes 0xE9 would be negative and sort before "a".
    EXPECT_TRUE(Attribute("B", "") < Attribute("a", ""));
    EXPECT_TRUE(Attribute(nullptr, "") < Attribute("A", ""));
    EXPECT_FALSE(Attribute("A", "") < Attribute(nullptr, ""));
    EXPECT_TRUE(Attribute("a", "") < Attribute("\xE9", ""));  // bytes compare unsigned
}

TEST_F(ConfigFileTest, ConfigDirectoryFromTheRegistry) {
    char buffer[255];
    // The failing cases stop one stage later each time: no key, no value, and a value without
    // text. Code 2 is ERROR_FILE_NOT_FOUND; the third reports 0, because the registry call itself
    // succeeded.
    struct Case {
        const char* stored;  // null: no value
        bool createKey;
        bool ok;
        const char* text;
    } cases[] = {
        {nullptr, false, false,
         "Could not open the registry key SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration "
         "Error Code: 2"},
        {nullptr, true, false,
         "Could not open the registry value "
         "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Path Error Code: 2"},
        {"", true, false,
         "Could not find the registry value "
         "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration\\Path Error Code: 0"},
        {"/srv/corvane/config", true, true, "\\srv\\corvane\\config\\"},
        {"\\srv\\mixed/config", true, true, "\\srv\\mixed\\config\\"},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty hive, so a key or path stored for one case cannot satisfy
        // the next.
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        Captured().clear();
        if (c.createKey) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                                    "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration", &key),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        if (c.stored)
            SetConfigPath("5.5", c.stored);
        // On success the buffer holds the folder with backslashes throughout and one at the end.
        // On failure it holds the error text that is also logged, so a caller must check the
        // result before using the buffer as a path.
        EXPECT_EQ(GetConfigDirectory(buffer, sizeof buffer), c.ok) << c.text;
        EXPECT_STREQ(buffer, c.text);
        if (c.ok)
            EXPECT_TRUE(Captured().empty());
        else
            EXPECT_EQ(Captured(), std::vector<std::string>{std::string("ERROR: ") + c.text});
    }

    // A path longer than the buffer allows is a failure with the registry's code, not a cut.
    SetConfigPath("5.5", "/" + std::string(300, 'p'));
    // The path has 301 characters and the buffer 255 bytes. Code 234 is ERROR_MORE_DATA, which the
    // registry gives when the data is larger than the space offered.
    EXPECT_FALSE(GetConfigDirectory(buffer, sizeof buffer));
    EXPECT_NE(std::string(buffer).find("Error Code: 234"), std::string::npos);
    char tiny[8];
    // Unlike a path, the error text may be cut: 8 bytes hold its first 7 characters and the NUL.
    EXPECT_FALSE(GetConfigDirectory(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "Could n");

    // The COM handler's copy reads its own version of the key.
    SetConfigPath("5.0", "/old/config");
    SetConfigPath("5.5", m_dir);
    // The two versions now hold different folders, so this answer shows that the argument chose
    // the 5.0 key over the default.
    ASSERT_TRUE(GetConfigDirectory(buffer, sizeof buffer, kConfigVersionComHandler));
    EXPECT_STREQ(buffer, "\\old\\config\\");

    // The stored path reaches the file system through the native conversion.
    Write("handlers.ini", "[Handlers]\r\nZCF=\r\n\r\n[ZCF]\r\nShortName=Z\r\n");
    std::string path;
    ASSERT_TRUE(GetConfigFilePath("handlers.ini", path));
    // ToStoredPath gives the backslash form of m_dir, and the file name follows after a single
    // backslash.
    EXPECT_EQ(path, ToStoredPath(m_dir) + "\\handlers.ini");
    ConfigFile file(path.c_str(), "Handlers");
    ASSERT_TRUE(file.Read());
    EXPECT_EQ(file.GetEntryCount(), 1);

    // With the hive empty again there is no folder to build on, and GetConfigFilePath has to pass
    // that failure on.
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
    EXPECT_FALSE(GetConfigFilePath("handlers.ini", path));
}

}  // namespace
