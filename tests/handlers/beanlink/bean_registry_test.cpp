/*
 * Checks how bean archives are recorded and looked up, how the bean path list is built and
 * extended, and how a reader/writer gate admits threads. Cases about the registry's own rules
 * build a local CBeanArchiveRegistry, while those that go through the free functions share the one
 * BeanRegistry(), so class names added there must not collide between cases. The path list has two
 * inputs, CLASSPATH and the file at BeanPathFilePath(), and a case sets up both before it reads
 * the list. The gate cases use real threads and judge the gate by counters kept inside the guarded
 * region.
 */
#include "handlers/beanlink/bean_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/corvane_home.h"

namespace beanlink {
namespace {

using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Each case starts without beanpaths.ini and with the given CLASSPATH (null: not set).
class BeanPathTest : public ::testing::Test {
protected:
    // The result of remove is ignored: the file is usually absent, and failing to delete it then
    // is no error.
    void SetUp() override { std::remove(BeanPathFilePath().c_str()); }
    void TearDown() override { std::remove(BeanPathFilePath().c_str()); }
    // Null and "" are different inputs: without the variable ReadBeanPathList answers false, with
    // an empty one it still reads the file. The setting outlives the case, so a case that reads
    // the list sets it first.
    static void SetClassPath(const char* value) {
        if (value == nullptr) {
            unsetenv("CLASSPATH");
        } else {
            setenv("CLASSPATH", value, 1);
        }
    }
    // Walks the list with position as the cursor that NextPathToken moves on. An empty token means
    // the end, which works because empty entries are skipped: ";;a.jar;;b.jar;" gives a.jar,
    // b.jar, then the empty token.
    static std::vector<std::string> Tokens(const std::string& list) {
        std::vector<std::string> tokens;
        size_t position = 0;
        for (std::string token = NextPathToken(list, position); !token.empty();
             token = NextPathToken(list, position)) {
            tokens.push_back(token);
        }
        // Tells the real end from an empty entry handed out halfway, which would also have stopped
        // the loop.
        EXPECT_EQ(position, std::string::npos);
        return tokens;
    }
};

TEST(BeanRegistryTest, FirstArchiveOfAClassWinsAndChoiceFiltersTheRest) {
    CBeanArchiveRegistry registry;
    registry.Add("/a/first.jar", "com.x.Bean");
    registry.Add("/b/second.jar", "com.x.Bean");
    registry.Add("/b/second.jar", "com.x.Other");
    registry.Add("/c/third.jar", "com.x.Unpicked");
    EXPECT_EQ(registry.FindArchive("com.x.Bean"), "/a/first.jar");
    EXPECT_EQ(registry.FindArchive("com.x.bean"), "");  // case matters

    registry.MarkChosen("com.x.Bean");
    registry.MarkChosen("com.x.Other");
    // Marking a name that was not added must not create a row, or the count below would be 3.
    registry.MarkChosen("com.x.Missing");
    EXPECT_TRUE(registry.IsArchiveKnown("/b/second.jar"));
    EXPECT_FALSE(registry.IsArchiveKnown("/c/third.jar"));  // present but not chosen
    // One character short of a known path: whole paths are compared, not beginnings.
    EXPECT_FALSE(registry.IsArchiveKnown("/b/second.ja"));

    registry.DropUnchosen();
    // Four calls to Add leave two rows: com.x.Bean of second.jar is not kept beside the first one,
    // and com.x.Unpicked went with DropUnchosen.
    EXPECT_EQ(registry.GetCount(), 2u);
    EXPECT_EQ(registry.FindArchive("com.x.Unpicked"), "");
    const std::vector<ArchiveBeanPair> expected = {{"/a/first.jar", "com.x.Bean"},
                                                   {"/b/second.jar", "com.x.Other"}};
    EXPECT_EQ(registry.ChosenArchives(), expected);
}

TEST(BeanRegistryTest, ChosenArchivesNameEachArchiveOnceByItsFirstClass) {
    CBeanArchiveRegistry registry;
    // Added as b, a, c but reported as a.First: the first class is the first by name, not by order
    // of adding.
    for (const char* name : {"b.Second", "a.First", "c.Third"}) {
        registry.Add("/one.jar", name);
        registry.MarkChosen(name);
    }
    const std::vector<ArchiveBeanPair> expected = {{"/one.jar", "a.First"}};
    EXPECT_EQ(registry.ChosenArchives(), expected);
}

TEST_F(BeanPathTest, TokensSkipEmptyEntries) {
    struct Case {
        const char* list;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {";;a.jar;;b.jar;", {"a.jar", "b.jar"}},
        {"a.jar", {"a.jar"}},
        {";a.jar", {"a.jar"}},
        {"", {}},
        {";;;", {}},
        {"/x/a b.jar;/y/c.jar", {"/x/a b.jar", "/y/c.jar"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.list), c.tokens) << c.list;
    }
}

TEST_F(BeanPathTest, ListIsClassPathThenFileLines) {
    struct Case {
        const char* what;
        const char* classPath;  // null: not set
        const char* file;       // null: no file
        bool answer;
        const char* list;
    };
    // Entries are joined with ';', CLASSPATH first. An empty CLASSPATH still counts as an entry
    // and leaves the leading ';'. A separator at its end is reused, so "/c/x.jar:" and "/p/a.jar"
    // give "/c/x.jar;/p/a.jar" without a doubled ';'.
    const Case cases[] = {
        {"CLASSPATH empty, two lines", "", "/p/a.jar\n/p/b.jar\n", true, ";/p/a.jar;/p/b.jar"},
        {"CLASSPATH split at ':'", "/c/x.jar:/c/y.jar", nullptr, true, "/c/x.jar;/c/y.jar"},
        {"CLASSPATH ending with a separator", "/c/x.jar:", "/p/a.jar\n", true, "/c/x.jar;/p/a.jar"},
        {"CR LF lines, blank lines skipped", "/c/x.jar", "/p/a.jar\r\n\r\n/p/b.jar", true,
         "/c/x.jar;/p/a.jar;/p/b.jar"},
        {"CLASSPATH not set: the file is not read", nullptr, "/p/a.jar\n", false, ""},
        {"CLASSPATH empty, no file", "", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(BeanPathFilePath().c_str());
        if (c.file != nullptr) {
            ASSERT_TRUE(WriteFile(BeanPathFilePath(), c.file));
        }
        SetClassPath(c.classPath);
        // A leftover value shows that the list is overwritten even when the answer is false.
        std::string list = "stale";
        EXPECT_EQ(ReadBeanPathList(list), c.answer);
        EXPECT_EQ(list, c.list);
    }
}

TEST_F(BeanPathTest, OverlongLineIsCutAndNeverSplitIntoASecondPath) {
    // 3 + 3000 + 4 = 3007 characters, which has to stay above kMaxBeanPathLine for the cut to be
    // exercised.
    std::string longLine = "/p/" + std::string(3000, 'x') + ".jar";
    ASSERT_TRUE(WriteFile(BeanPathFilePath(), longLine + "\n/p/b.jar\n"));
    SetClassPath("");
    std::string list;
    ASSERT_TRUE(ReadBeanPathList(list));
    // The rest of the long line is dropped up to its line end. If reading went on after the cut,
    // the tail would show up as a third token between these two.
    EXPECT_EQ(Tokens(list),
              (std::vector<std::string>{longLine.substr(0, kMaxBeanPathLine), "/p/b.jar"}));
}

TEST_F(BeanPathTest, MissingChosenArchivesAreAppendedOnce) {
    // The registry is the module's: names of this case only.
    CBeanArchiveRegistry& registry = BeanRegistry();
    registry.Add("/d/C:/b.jar", "append.InLongerPath");
    registry.Add("/new/n.jar", "append.New");
    registry.Add("/listed/l.jar", "append.Listed");
    for (const char* name : {"append.InLongerPath", "append.New", "append.Listed"}) {
        registry.MarkChosen(name);
    }
    // Occurs inside a longer path of the list: counts as present.
    ASSERT_TRUE(WriteFile(BeanPathFilePath(), "/listed/l.jar\n/x/d/C:/b.jar.old\n"));

    // Without CLASSPATH there is no list to compare with, so nothing counts as missing and the
    // file stays as it is, although /new/n.jar is not in it.
    SetClassPath(nullptr);
    EXPECT_FALSE(AnyArchiveMissing());
    AppendMissingArchives();
    EXPECT_EQ(ReadFile(BeanPathFilePath()), "/listed/l.jar\n/x/d/C:/b.jar.old\n");

    // Now the file is read, and /new/n.jar is the one chosen archive it lacks. Once appended it is
    // found there, so the second call adds nothing.
    SetClassPath("");
    EXPECT_TRUE(AnyArchiveMissing());
    AppendMissingArchives();
    EXPECT_EQ(ReadFile(BeanPathFilePath()), "/listed/l.jar\n/x/d/C:/b.jar.old\n/new/n.jar\n");
    EXPECT_FALSE(AnyArchiveMissing());
    AppendMissingArchives();
    EXPECT_EQ(ReadFile(BeanPathFilePath()), "/listed/l.jar\n/x/d/C:/b.jar.old\n/new/n.jar\n");
}

TEST(BeanRegistryTest, IdentityFindsItsArchive) {
    BeanRegistry().Add("/i/ident.jar", "ident.Bean");
    std::string path = "untouched";
    EXPECT_EQ(FindArchiveForIdentity("JAVABEAN://ident.Bean", path), 1);
    EXPECT_EQ(path, "/i/ident.jar");
    path = "untouched";
    // An unknown bean answers 0 and leaves the caller's path alone, so the path may be used only
    // after a 1.
    EXPECT_EQ(FindArchiveForIdentity("JAVABEAN://ident.Nothing", path), 0);
    EXPECT_EQ(path, "untouched");
    EXPECT_TRUE(HasArchive("ident.Bean", path));
    EXPECT_FALSE(HasArchive("ident.Nothing", path));
}

TEST(BeanPathGateTest, ReadersShareWritersExcludeEveryone) {
    CBeanPathFileGate gate;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> maxReadersInside{0};
    std::atomic<bool> overlap{false};
    auto reader = [&] {
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(gate.EnterRead());
            int inside = ++readersInside;
            int seen = maxReadersInside.load();
            // A failed exchange reloads seen, so the loop ends as soon as another reader has
            // stored a value at least as high.
            while (inside > seen && !maxReadersInside.compare_exchange_weak(seen, inside)) {
            }
            // A writer counts itself in after EnterWrite and out before LeaveWrite, so anything
            // but 0 means the gate let both kinds in.
            if (writersInside.load() != 0) {
                overlap = true;
            }
            // Gives up the processor while inside, so that other threads get a chance to break in
            // if the gate allows it.
            std::this_thread::yield();
            --readersInside;
            ASSERT_TRUE(gate.LeaveRead());
        }
    };
    auto writer = [&] {
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(gate.EnterWrite());
            // The increment yields 1 for a lone writer; 2 would mean two writers inside at once.
            if (++writersInside != 1 || readersInside.load() != 0) {
                overlap = true;
            }
            std::this_thread::yield();
            --writersInside;
            ASSERT_TRUE(gate.LeaveWrite());
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(reader);
        threads.emplace_back(writer);
    }
    // The threads use the gate and the counters by reference, so they must end before the result
    // is read and those locals go away.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(overlap.load());
}

TEST(BeanPathGateTest, LastReaderFreesTheGateWhicheverThreadEnteredFirst) {
    CBeanPathFileGate gate;
    // Leaving a gate nobody entered is refused and must not upset the count that the steps below
    // rely on.
    EXPECT_FALSE(gate.LeaveRead());
    EXPECT_FALSE(gate.LeaveWrite());
    // This thread ends while its read entry is still open, so the entry cannot be tied to the
    // thread that made it.
    std::thread first([&] { EXPECT_TRUE(gate.EnterRead()); });
    first.join();
    EXPECT_TRUE(gate.EnterRead());  // a second reader does not wait for the first
    // Two leaves from a third thread pay back the two entries. Had one stayed open, the writer
    // below would wait and its join would not return.
    std::thread leaver([&] {
        EXPECT_TRUE(gate.LeaveRead());
        EXPECT_TRUE(gate.LeaveRead());
    });
    leaver.join();
    std::thread writer([&] {
        EXPECT_TRUE(gate.EnterWrite());
        EXPECT_TRUE(gate.LeaveWrite());
    });
    writer.join();
}

}  // namespace
}  // namespace beanlink
