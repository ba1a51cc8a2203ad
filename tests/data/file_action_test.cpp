// The File action on the engine's road: a real request over the test server context, the
// action's generator made by the installed data access, real files in a folder that stands for
// the running application file's folder.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/data_access.h"
#include "data/file_query_generator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "model/file_action.h"
#include "support/array_rows.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"

namespace {

using corvane::test::ArrayRows;
using corvane::test::ArrayRowTexts;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

// A failing access call gives false whatever the cause, and since access follows links, a link
// with no target counts as absent.
bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Gives each test a fresh temporary folder, a request whose file stack points into it, and helpers
// that build one action and take its generator through Generate and Execute. Generate does the
// checks and the reads, Execute the writes and deletes, and several tests act between the two.
class FileActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        InstallDataAccess();
        base_ = corvane::test::MakeTempDir("fileaction");
        folder_ = base_ + "/app";
        std::filesystem::create_directories(folder_);
        TFileStackRecord record;
        // The record names main.zap but no such file is created, so the folder starts empty. The
        // tests that count directory entries depend on that.
        record.path.AssignString((folder_ + "/main.zap").c_str());
        record.folder.AssignString(folder_.c_str());
        stack_.Push(record);
        request_.SetFileStack(&stack_);
    }
    // The request holds a plain pointer to stack_, which is declared after request_ and so
    // destroyed before it. Taking the pointer out here keeps it from outliving the stack.
    void TearDown() override { request_.SetFileStack(nullptr); }

    // The string called data is the text to write, or the template that cuts the file when the
    // mode is 'r'. Each entry of variables becomes one argument and may carry settings after the
    // name, as in "grid ROWS=2 COLS=3".
    std::unique_ptr<TQueryGenerator> Make(char mode, const std::string& path,
                                          const std::string& data,
                                          const std::vector<std::string>& variables = {}) {
        // The previous specification is freed here. A generator still reads its specification when
        // Generate runs, so one from an earlier Make must not be run after this call.
        action_ = std::make_unique<TFileQuerySpecification>();
        action_->SetMode(mode);
        action_->SetPath(CText(path.c_str()));
        action_->SetData(CText(data.c_str()));
        for (const std::string& variable : variables) {
            action_->AddArgument(CText(variable.c_str()));
        }
        return std::unique_ptr<TQueryGenerator>(action_->CreateQueryGenerator(&request_, nullptr));
    }

    // Generates and executes; the result of Execute, or 1 when Generate reported an error.
    int Run(char mode, const std::string& path, const std::string& data,
            const std::vector<std::string>& variables = {}) {
        std::unique_ptr<TQueryGenerator> generator = Make(mode, path, data, variables);
        EXPECT_NE(generator, nullptr);
        generator->Generate();
        // Counts errors already on the request too, so a test that has caused one must call
        // ClearErrors before the next Run or it gets 1 without Execute being called. The 1 marks a
        // refusal by Generate, while a failed write shows as Execute's own code, such as -101.
        if (request_.GetErrorCount() > 0) {
            return 1;
        }
        return generator->Execute();
    }

    std::string Local(const char* name) {
        CText value;
        // The return code is dropped, so an unset variable and an empty one look alike here. A
        // test that must tell them apart calls GetVariableText itself and looks at the code.
        request_.GetVariableText(CText(name), CText("local"), value);
        return Str(value);
    }

    ArrayRowTexts LocalArray(const char* name) {
        std::unique_ptr<Variable> variable(server_.FindVariable(&request_, name, "local"));
        // Casting a null pointer gives null again, so a missing variable and one that is no array
        // both come back as an empty list of rows.
        auto* array = dynamic_cast<Array*>(variable.get());
        return array != nullptr ? ArrayRows(*array, 1) : ArrayRowTexts{};
    }

    int32_t FirstError() const {
        return request_.GetErrorCount() > 0 ? request_.GetErrors().ElementAt(0)->number1 : 0;
    }
    std::string FirstDetail() const {
        return request_.GetErrorCount() > 0 ? Str(request_.GetErrors().ElementAt(0)->message2)
                                            : std::string();
    }

    void Write(const std::string& name, const std::string& bytes) {
        corvane::test::WriteFile(folder_ + "/" + name, bytes);
    }

    TestServerContext server_;
    TestRequest request_{&server_};
    TFileStack stack_;
    std::unique_ptr<TFileQuerySpecification> action_;
    std::string base_;
    std::string folder_;
};

TEST_F(FileActionTest, ReadTemplatesCutTheFile) {
    const struct {
        const char* name;
        std::string content;
        // Either a range, offset then length, or markers around a capture. With 12 bytes, "%10.5"
        // starts at byte 10 and gets the 2 that remain, and "%$.-5" starts at 12 - 5 = 7, giving
        // "789AB".
        std::string templ;
        // For "<<b>x</b>" the search for "<b>" fails at the second '<' and has to try again from
        // that same byte. Skipping it would miss the marker and give an empty result instead of
        // "x".
        std::string expected;
    } cases[] = {
        {"the whole file", "0123456789AB", "%0.$", "0123456789AB"},
        {"a range past the end is cut", "0123456789AB", "%10.5", "AB"},
        {"the last five bytes", "0123456789AB", "%$.-5", "789AB"},
        {"more from the end than the file has", "0123456789AB", "%$.-50", "0123456789AB"},
        {"an offset past the end reads to nothing", "0123456789AB", "%20.$", ""},
        {"between markers", "x<b>Bob</b>y<b>Al</b>", "<b>%V</b>", "Bob"},
        {"no end marker takes the rest", "x<b>Bob and more", "<b>%V</b>", "Bob and more"},
        {"no start marker gives nothing", "x Bob</b>", "<b>%V</b>", ""},
        {"a marker after a repeat of its beginning", "<<b>x</b>", "<b>%V</b>", "x"},
        {"bytes that look like tags stay data", "[<@CALC 1+1> \"q\" <@VAR x>]", "[%V]",
         "<@CALC 1+1> \"q\" <@VAR x>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        Write("in.txt", c.content);
        EXPECT_EQ(Run('r', "in.txt", c.templ, {"v"}), 0) << FirstError() << " " << FirstDetail();
        EXPECT_EQ(Local("v"), c.expected);
    }
}

TEST_F(FileActionTest, DelimitedSegmentsFillVariablesInOrder) {
    Write("in.txt", "[a][b][c][d]");
    // %V captures a segment and %X passes over one: "a" goes to first, "b" is dropped, "c" goes to
    // second and is then replaced by "d".
    EXPECT_EQ(Run('r', "in.txt", "[%V][%X][%V][%V]", {"first", "second"}), 0);
    EXPECT_EQ(Local("first"), "a");
    // Once the list is used up, further captures go to the last variable again.
    EXPECT_EQ(Local("second"), "d");
}

TEST_F(FileActionTest, ArraysAreFilledFromTheBytesNotFromATag) {
    Write("grid.txt", "1,\"2\",<@CALC 1+1>;4,5,6");
    std::unique_ptr<TQueryGenerator> generator =
        Make('r', "grid.txt", "%0.$", {"grid ROWS=2 COLS=3 CDELIM=,"});
    // Generate alone fills the array, so Execute is not needed before looking at it. The text
    // splits at ';' into two rows and at ',' into three columns, with the quotes and the tag kept
    // as plain bytes.
    generator->Generate();
    EXPECT_EQ(request_.GetErrorCount(), 0);
    EXPECT_EQ(LocalArray("grid"), (ArrayRowTexts{{"1", "\"2\"", "<@CALC 1+1>"}, {"4", "5", "6"}}));
    CText trace;
    generator->GetText(&trace);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // trace begins with the text.
    EXPECT_EQ(Str(trace).rfind("<@ASSIGN NAME=grid VALUE=<@ARRAY ROWS=2 COLS=3 VALUE=\"", 0), 0u)
        << Str(trace);

    // Delimiter values are read from the upper-cased settings.
    request_.ClearErrors();
    Write("grid.txt", "1x2X3");
    generator = Make('r', "grid.txt", "%0.$", {"pair ROWS=1 COLS=2 CDELIM=x"});
    generator->Generate();
    // The setting CDELIM=x is taken as 'X', so "1x2X3" splits once, at the capital, into "1x2" and
    // "3".
    EXPECT_EQ(LocalArray("pair"), (ArrayRowTexts{{"1x2", "3"}}));
}

TEST_F(FileActionTest, FailuresAreReported) {
    Write("there.txt", "old");
    std::filesystem::create_directories(base_ + "/outside");
    corvane::test::WriteFile(base_ + "/outside/secret.txt", "secret");
    // The link lies inside the application folder but its target does not, so comparing path texts
    // alone would accept "link/secret.txt". The rows that use it need the link to be resolved.
    std::filesystem::create_symlink(base_ + "/outside", folder_ + "/link");
    const struct {
        const char* name;
        char mode;
        std::string path;
        int32_t error;
    } cases[] = {
        {"an empty path", 'r', "", -306},
        {"a missing file to read", 'r', "missing.txt", -301},
        {"a missing file to delete", 'd', "missing.txt", -301},
        {"an exclusive write over a file", 'e', "there.txt", -305},
        {"a path that climbs out", 'r', "../outside/secret.txt", -302},
        {"an absolute path outside", 'r', base_ + "/outside/secret.txt", -302},
        {"a link that leads out", 'r', "link/secret.txt", -302},
        {"a write through a link that leads out", 'w', "link/new.txt", -302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        // The result 1 shows that Generate refused the path, so Execute was not reached. The
        // string "new" serves as template for the read rows and as content for the write rows.
        EXPECT_EQ(Run(c.mode, c.path, "new", {"v"}), 1);
        EXPECT_EQ(FirstError(), c.error);
        EXPECT_EQ(Local("v"), "");
    }
    EXPECT_EQ(corvane::test::ReadFile(folder_ + "/there.txt"), "old");
    EXPECT_FALSE(Exists(base_ + "/outside/new.txt"));
    // Looks at the error left by the last row of the table, so that row has to stay last. The
    // reported path is the one built from the folder and the given name, with the link not
    // replaced by its target.
    EXPECT_EQ(FirstDetail(), base_ + "/app/link/new.txt");
}

TEST_F(FileActionTest, SwitchesGovernTheirModes) {
    Write("in.txt", "data");
    const struct {
        const char* key;
        char mode;
        const char* text;
    } cases[] = {
        {"fileReadSwitch", 'r', "File Read feature is not available"},
        {"fileWriteSwitch", 'a', "File Write feature is not available"},
        {"fileDeleteSwitch", 'd', "File Delete feature is not available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        request_.ClearErrors();
        server_.SetConfig(c.key, "off");
        EXPECT_EQ(Run(c.mode, "in.txt", "more", {"v"}), 1);
        EXPECT_EQ(FirstError(), -401);
        EXPECT_EQ(FirstDetail(), c.text);
        // Switched on again before the next row, so each row is refused by its own switch and not
        // by one left off earlier.
        server_.SetConfig(c.key, "ON");
    }
    EXPECT_EQ(corvane::test::ReadFile(folder_ + "/in.txt"), "data");
}

TEST_F(FileActionTest, WritesAppendsAndDeletes) {
    const std::string path = folder_ + "/out.txt";
    // The steps build on one another: an empty write still creates the file, an empty append
    // leaves "first" alone, the next append gives "first second", and a later write replaces the
    // whole text.
    EXPECT_EQ(Run('w', "out.txt", ""), 0);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(corvane::test::ReadFile(path), "");
    EXPECT_EQ(Run('w', "out.txt", "first"), 0);
    EXPECT_EQ(Run('a', "out.txt", ""), 0);
    EXPECT_EQ(Run('a', "out.txt", " second"), 0);
    EXPECT_EQ(corvane::test::ReadFile(path), "first second");
    EXPECT_EQ(Run('w', "out.txt", "replaced"), 0);
    EXPECT_EQ(corvane::test::ReadFile(path), "replaced");
    EXPECT_EQ(Run('e', "fresh.txt", "made"), 0);
    EXPECT_EQ(corvane::test::ReadFile(folder_ + "/fresh.txt"), "made");
    EXPECT_EQ(Run('d', "out.txt", ""), 0);
    EXPECT_FALSE(Exists(path));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileActionTest, AWriteOntoAFolderIsReported) {
    std::filesystem::create_directories(folder_ + "/adir");
    // Generate accepts the path and the failure comes from Execute, hence -101 and not 1. The
    // error carries the system's own number, EISDIR, in number2.
    EXPECT_EQ(Run('w', "adir", "data"), -101);
    ASSERT_EQ(request_.GetErrorCount(), 1);
    EXPECT_EQ(FirstError(), -303);
    EXPECT_EQ(request_.GetErrors().ElementAt(0)->number2, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/adir"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(FileActionTest, AnExclusiveWriteNeverOverwritesAFileMadeAfterTheCheck) {
    std::unique_ptr<TQueryGenerator> generator = Make('e', "late.txt", "mine");
    generator->Generate();
    EXPECT_EQ(request_.GetErrorCount(), 0);
    // The file appears after Generate has found the name free and before Execute writes. Execute
    // therefore has to refuse an existing file by itself, and it reports the same -305 as the
    // early check.
    Write("late.txt", "theirs");
    EXPECT_EQ(generator->Execute(), -101);
    EXPECT_EQ(FirstError(), -305);
    EXPECT_EQ(corvane::test::ReadFile(folder_ + "/late.txt"), "theirs");
}

TEST_F(FileActionTest, AWriteCutShortLeavesTheOldFile) {
    const std::string big(4000, 'n');
    for (const char mode : {'w', 'a'}) {
        SCOPED_TRACE(mode);
        Write("kept.txt", "old content");
        std::unique_ptr<TQueryGenerator> generator = Make(mode, "kept.txt", big);
        generator->Generate();
        ASSERT_EQ(request_.GetErrorCount(), 0);
        // A real limit on the size of written files, in a child so the test process keeps its
        // own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal ends a process that writes past its file size limit. With it
            // ignored the write call fails instead, and Execute gets the chance to report -101.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit of 100 bytes is far below the 4000 to be written but above the 11 of the
            // old content, so the new text can be started and not finished.
            const rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Leaves the child at once, without running the exit handlers or flushing the output
            // buffers it copied from the test process. The exit status is how the result gets
            // back.
            _exit(generator->Execute() == -101 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Both processes see the same folder, so the parent can check here what the child's write
        // left on disk.
        EXPECT_EQ(corvane::test::ReadFile(folder_ + "/kept.txt"), "old content");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through the macro tested above. The test sits in a
// nested #if because a preprocessor without __has_feature could not parse the call.
#define CORVANE_UNDER_ASAN 1
#endif
#endif

TEST_F(FileActionTest, ACaptureThatCannotBeHeldIsAnError) {
#ifdef CORVANE_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit does not work with the address sanitizer";
#else
    // A sparse file larger than the memory the child may have.
    const std::string path = folder_ + "/huge.bin";
    {
        std::ofstream out(path, std::ios::binary);
    }
    // Growing the file leaves a hole, so on a file system with sparse files its 8 GiB take almost
    // no disk space. The child may use 2 GiB of address space, so the whole capture cannot fit.
    std::filesystem::resize_file(path, 8ull << 30);
    std::unique_ptr<TQueryGenerator> generator = Make('r', "huge.bin", "%0.$", {"v"});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{2ull << 30, 2ull << 30};
        setrlimit(RLIMIT_AS, &limit);
        generator->Generate();
        const bool reported = FirstError() == -303;
        CText value;
        // The code -2 means that the variable was not set at all. Comparing texts would not do,
        // because an empty value that had been assigned would look the same.
        const bool unset = request_.GetVariableText(CText("v"), CText("local"), value) == -2;
        _exit(reported && unset ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

#undef CORVANE_UNDER_ASAN

TEST_F(FileActionTest, TheFileNameVariableAndTheTraceText) {
    std::unique_ptr<TQueryGenerator> generator = Make('r', "missing.txt", "%0.$", {"v"});
    // Set after the generator was made, yet it still takes effect, because the generator looks at
    // the specification when Generate runs. The variable gets the full path even though the file
    // is missing.
    action_->SetFilenameVariable(CText("where"));
    generator->Generate();
    EXPECT_EQ(FirstError(), -301);
    EXPECT_EQ(Local("where"), folder_ + "/missing.txt");

    const struct {
        char mode;
        std::string expected;
    } cases[] = {
        {'w', "abc (write to file: " + folder_ + "/t.txt)"},
        {'a', "abc (append to file: " + folder_ + "/t.txt)"},
        {'d', "delete: " + folder_ + "/t.txt"},
        {'r', "<@ASSIGN NAME=v VALUE=\"xyz\" SCOPE=local> (read from file: " + folder_ + "/t.txt)"},
    };
    Write("t.txt", "xyz");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        request_.ClearErrors();
        generator = Make(c.mode, "t.txt", c.mode == 'r' ? "%0.$" : "abc", {"v"});
        // Without Execute nothing is written or deleted, so t.txt still holds "xyz" when the last
        // row reads it, although the 'w', 'a' and 'd' rows come first.
        generator->Generate();
        CText text;
        generator->GetText(&text);
        EXPECT_EQ(Str(text), c.expected);
    }
}

}  // namespace
