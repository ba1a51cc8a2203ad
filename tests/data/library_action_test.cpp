// The External DLL action on the engine's road: a real request over the test server context,
// the action's data source and generator made by the installed data access, and stand-in
// libraries built in tests/data (external_library_stand_in/stand_in.c) that answer by their
// first text and record the texts and context words of every call.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "built_paths.h"
#include "data/data_access.h"
#include "data/external_data_source.h"
#include "data/external_query_generator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_string_table.h"
#include "engine/variable.h"
#include "model/external_actions.h"
#include "model/java_action.h"
#include "support/array_rows.h"
#include "support/corvane_home.h"
#include "support/test_server_context.h"
#include "support/text_string.h"
#include "test_data_source.h"

namespace library_action_test {
namespace {

using corvane::test::ArrayRows;
using corvane::test::ArrayRowTexts;
using corvane::test::Str;
using corvane::test::TestRequest;
using corvane::test::TestServerContext;

[[maybe_unused]] std::string BesideTheTests(const char* name) {
    char path[PATH_MAX] = {};
    // readlink writes no terminator and returns a length or -1, so the string below is built from
    // that count and a failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/')) + "/extsrc/" + name;
}

// The build can hand over the library's path in a macro; without it the library is expected in the
// extsrc folder beside the test executable. The three similar functions below follow the same
// rule.
std::string CompleteLibrary() {
#ifdef EXTERNAL_STAND_IN
    return EXTERNAL_STAND_IN;
#else
    return BesideTheTests("libExtSrcComplete.so");
#endif
}

std::string LibraryWithoutErrorCode() {
#ifdef EXTERNAL_STAND_IN_WITHOUT_ERROR_CODE
    return EXTERNAL_STAND_IN_WITHOUT_ERROR_CODE;
#else
    return BesideTheTests("libExtSrcWithoutErrorCode.so");
#endif
}

std::string MarkedLibrary() {
#ifdef EXTERNAL_STAND_IN_MARKED
    return EXTERNAL_STAND_IN_MARKED;
#else
    return BesideTheTests("libExtSrcMarked.so");
#endif
}

// The folder of the stand-ins, which the fixture's running application file lies in.
std::string LibraryFolder() {
    const std::string library = CompleteLibrary();
    return library.substr(0, library.rfind('/'));
}

std::string LibraryWithoutFetch() {
#ifdef EXTERNAL_STAND_IN_WITHOUT_FETCH
    return EXTERNAL_STAND_IN_WITHOUT_FETCH;
#else
    return BesideTheTests("libExtSrcWithoutFetchNextRow.so");
#endif
}

// The stand-in's recording, read through its own exports; the handle keeps it loaded (and its
// record alive) while the data sources load and unload it.
class StandIn {
public:
    // Opening the same file again gives the same loaded library, so its recording is shared with
    // the data sources, and an earlier test's calls have to be reset here. A path that cannot be
    // opened leaves the handle null and skips the reset; a library that does open must export
    // StandInReset, as the result of the lookup is called unchecked.
    explicit StandIn(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
        if (handle_ != nullptr) {
            Call<void (*)()>("StandInReset")();
        }
    }
    // Drops only this object's reference. The tests declare the StandIn before the data source or
    // executor, so it is destroyed after them and the library's code stays mapped until they are
    // gone.
    ~StandIn() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    // A copy would close the same handle a second time.
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    template <class F>
    F Call(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    // Copies the recorded texts into strings of its own, so the result stays valid after the
    // library records new calls or is unloaded.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        const int count = Call<int (*)()>("StandInTextCount")();
        for (int i = 0; i < count; ++i) {
            texts.emplace_back(Call<const char* (*)(int)>("StandInText")(i));
        }
        return texts;
    }
    // One recorded call: the export's short name, the first five context words as they stood in
    // that call, and the id of the thread it ran on.
    struct CallRecord {
        std::string name;
        std::vector<int> words;
        int thread;
    };
    std::vector<CallRecord> Calls() const {
        std::vector<CallRecord> calls;
        const int count = Call<int (*)()>("StandInCallCount")();
        for (int i = 0; i < count; ++i) {
            CallRecord record{Call<const char* (*)(int)>("StandInCallName")(i),
                              {},
                              Call<int (*)(int)>("StandInCallThread")(i)};
            for (int word = 0; word < 5; ++word) {
                record.words.push_back(Call<int (*)(int, int)>("StandInCallWord")(i, word));
            }
            calls.push_back(record);
        }
        return calls;
    }

private:
    // Null when the library could not be opened; then only Loaded() and the destructor may be
    // used.
    void* handle_;
};

// Counts OnWait from the request's thread while the test's thread reads it.
class WaitingRequest : public TestRequest {
public:
    using TestRequest::TestRequest;
    void OnWait(int32_t) override { ++waitCalls; }
    std::atomic<int> waitCalls{0};
};

// The zeros also stand for steps that were not reached: after a refused connection executed is
// still 0, so a test has to look at connected first.
struct Outcome {
    int16_t connected = 0;
    int16_t executed = 0;
    ArrayRowTexts rows;
    std::vector<std::string> messages;  // message1 of the request's records from the library
};

// Holds the request, its file stack and the action that the tests share. The request keeps a
// pointer to stack_, which is declared after it and so destroyed before it; TearDown therefore
// detaches the stack first.
class LibraryActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallServerStringTables();
        InstallDataAccess();
        // The handler is set outside the fixture and would outlast it, so the previous one is kept
        // and put back in TearDown.
        previous_ = SetUnmappedTagHandler(corvane::test::EchoTag);
        server_.serviceValue = 30;
        TFileStackRecord record;
        record.folder.AssignString(LibraryFolder().c_str());
        stack_.Push(record);
        request_.SetFileStack(&stack_);
    }
    void TearDown() override {
        request_.SetFileStack(nullptr);
        SetUnmappedTagHandler(previous_);
    }

    void Describe(const std::string& library, const std::vector<std::string>& values) {
        action_.SetTarget(CText(library.c_str()));
        CExternalParameterArray parameters;
        int n = 0;
        for (const std::string& value : values) {
            parameters.Append(CText(("p" + std::to_string(++n)).c_str()), CText(value.c_str()));
        }
        action_.SetParameters(parameters);
    }

    // Takes ownership of what the action creates. An object of another type is deleted here, since
    // the failed cast leaves no other pointer to it; the caller then gets null with the test
    // already marked as failed.
    std::unique_ptr<TNTDataSource> MakeSource() {
        IDataSource* made = action_.CreateDataSource(&request_);
        auto* source = dynamic_cast<TNTDataSource*>(made);
        EXPECT_NE(source, nullptr);
        if (source == nullptr) {
            delete made;
        }
        return std::unique_ptr<TNTDataSource>(source);
    }

    // Takes the action through the whole sequence: connect, generate, execute, fetch, disconnect.
    // The result of Execute is recorded but not acted on, so the fetch also runs after a failed
    // call, and the tests can show that a failure brings no rows. Errors left on the request from
    // an earlier run would be collected too, so a test that runs more than once clears them first.
    Outcome Run() {
        Outcome outcome;
        std::unique_ptr<TNTDataSource> source = MakeSource();
        if (source == nullptr) {
            return outcome;
        }
        outcome.connected = source->Connect(false);
        if (outcome.connected == 0) {
            // The generator holds a pointer to the source, so it lives only in this block and is
            // gone before the source is destroyed.
            std::unique_ptr<TQueryGenerator> generator(
                action_.CreateQueryGenerator(&request_, source.get()));
            generator->Generate();
            outcome.executed = generator->Execute();
            Array array("resultSet", "LOC@1", &server_.local, 0, 0);
            generator->FetchInto(&array);
            outcome.rows = ArrayRows(array, 1);
            source->Disconnect(0);
        }
        // Read after Disconnect: the source must still report the id of the worker it has stopped,
        // because the tests compare it with the thread ids in the recording.
        workerThread_ = static_cast<int>(source->GetWorkerThreadId());
        for (uint32_t i = 0; i < request_.GetErrors().GetCount(); ++i) {
            const TErrorRecord* record = request_.GetErrors().ElementAt(i);
            // Records of other classes are passed over, which lets the tests compare the whole
            // list with the messages expected from the library.
            if (record->errorClass == 1) {
                outcome.messages.push_back(Str(record->message1));
            }
        }
        return outcome;
    }

    TestServerContext server_;
    WaitingRequest request_{&server_};
    TFileStack stack_;
    TNTQuerySpecification action_;
    int workerThread_ = 0;

private:
    CustomTagHandler previous_ = nullptr;
};

TEST_F(LibraryActionTest, RowsComeFromTheLibraryOnItsWorker) {
    StandIn library(CompleteLibrary());
    ASSERT_TRUE(library.Loaded()) << CompleteLibrary();
    Describe(CompleteLibrary(), {"rows 3 2", "a", "b"});
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.connected, 0);
    EXPECT_EQ(outcome.executed, 0);
    EXPECT_EQ(outcome.rows, (ArrayRowTexts{{"a@0", "b@0"}, {"a@1", "b@1"}, {"a@2", "b@2"}}));
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(library.Texts(), (std::vector<std::string>{"rows 3 2", "a", "b"}));

    const auto calls = library.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().name, "connect");
    EXPECT_EQ(calls.front().words[0], workerThread_) << "word 0 starts as the worker's id";
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        // The recorded calls must share one thread, and it must not be the one that runs this
        // test.
        EXPECT_EQ(call.thread, workerThread_);
        EXPECT_NE(call.thread, static_cast<int>(gettid()));
        EXPECT_EQ(call.words[3], 0);
        EXPECT_EQ(call.words[4], 0);
        if (call.name != "connect") {
            EXPECT_EQ(call.words[0], 7777) << "word 0 keeps what the library stored";
        }
    }
    // Words 1 and 2 carry the rows fetched before this one and the column counter.
    std::vector<std::pair<int, int>> columnWords;
    // Only the column calls are picked out, in the order they were made. The last cell, "b@2", has
    // the words 2 and 1: two rows were fetched before its own, and it is in the second column.
    for (const auto& call : calls) {
        if (call.name == "column") {
            columnWords.emplace_back(call.words[1], call.words[2]);
        }
    }
    EXPECT_EQ(columnWords,
              (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
}

// Sends 301 texts, the command and 300 column texts, to show that neither the parameters nor the
// columns of a row run into a fixed limit at this size. Column 299 of the single row must still
// carry its own text.
TEST_F(LibraryActionTest, AnyNumberOfTextsReachesTheLibrary) {
    StandIn library(CompleteLibrary());
    ASSERT_TRUE(library.Loaded());
    std::vector<std::string> values = {"rows 1 300"};
    for (int i = 0; i < 300; ++i) {
        values.push_back("t" + std::to_string(i));
    }
    Describe(CompleteLibrary(), values);
    const Outcome outcome = Run();
    ASSERT_EQ(outcome.rows.size(), 1u);
    ASSERT_EQ(outcome.rows[0].size(), 300u);
    EXPECT_EQ(outcome.rows[0][299], "t299@0");
    EXPECT_EQ(library.Texts(), values);
}

// Each case must leave exactly one message and no rows. The connected value separates the two
// kinds: a failure in a call comes after a good connection (0), while a library that can't be
// loaded or lacks a needed export refuses it (-4). ExtSrcErrorCode is not a needed export: without
// it the connection stands and the code is reported as -1.
TEST_F(LibraryActionTest, FailuresBecomeRecords) {
    const struct {
        const char* name;
        std::string library;
        std::vector<std::string> values;
        int16_t connected;
        std::string message;
    } cases[] = {
        {"an execute failure with the library's code",
         CompleteLibrary(),
         {"fail 0"},
         0,
         "External Action Error in ExtSrcExecute. Error Code: 42"},
        {"a library without ExtSrcErrorCode",
         LibraryWithoutErrorCode(),
         {"fail 0"},
         0,
         "External Action Error in ExtSrcExecute. Error Code: -1"},
        {"a fault inside the call",
         CompleteLibrary(),
         {"fault 0"},
         0,
         "External Action Error in ExtSrcExecute. Error Code: 0"},
        {"a row that cannot be fetched",
         CompleteLibrary(),
         {"badrow 1", "x"},
         0,
         "External Action Error in ExtSrcNextRow. Error Code: 7"},
        {"a library without ExtSrcFetchNextRow",
         LibraryWithoutFetch(),
         {"rows 1 0"},
         -4,
         "One or more of the target DLL functions is not exported properly."},
        {"no such library",
         LibraryFolder() + "/libNothing.so",
         {"rows 1 0"},
         -4,
         "Unable to load target DLL (" + LibraryFolder() + "/libNothing.so)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case to reset that library's recording. For the path with no library
        // the handle is null, which is harmless here because nothing is called through it.
        StandIn library(c.library);
        // The request is shared by the cases, and Run collects whatever records it holds.
        request_.ClearErrors();
        Describe(c.library, c.values);
        const Outcome outcome = Run();
        EXPECT_EQ(outcome.connected, c.connected);
        EXPECT_TRUE(outcome.rows.empty());
        EXPECT_EQ(outcome.messages, std::vector<std::string>{c.message});
    }
}

TEST_F(LibraryActionTest, AReportedLengthBeyondTheBufferIsClamped) {
    StandIn library(CompleteLibrary());
    ASSERT_TRUE(library.Loaded());
    Describe(CompleteLibrary(), {"long 1 1", "abc"});
    std::unique_ptr<TNTDataSource> source = MakeSource();
    ASSERT_EQ(source->Connect(false), 0);
    // Built by hand instead of through Run, because the test calls FetchRow with a small buffer of
    // its own.
    TNTQueryGenerator generator(&request_, &action_, source.get());
    generator.Generate();
    ASSERT_EQ(generator.Execute(), 0);
    source->FetchResults();  // the library moves to its row; there is no array to fill
    char buffer[16];
    // Filled with a visible character, so the terminator checked in the last byte can only have
    // been written by the fetch.
    std::memset(buffer, 'x', sizeof(buffer));
    int32_t length = 0;
    ASSERT_EQ(source->FetchRow(buffer, sizeof(buffer), &length), 0);
    // The reported length is 100 more than the 16 bytes offered; the source must bring it down to
    // the buffer's size, or a caller would read past the end.
    EXPECT_EQ(length, 16) << "the library said 116";
    EXPECT_EQ(buffer[15], '\0');
    EXPECT_STREQ(buffer, "abc@1");
    EXPECT_EQ(source->Disconnect(0), 0);
}

// Each Connect adds a load and each Disconnect takes one away; the source stays connected until
// the count returns to 0. The test ends with one load outstanding, so the source is also destroyed
// while connected.
TEST_F(LibraryActionTest, ConnectionsCountLoads) {
    StandIn library(CompleteLibrary());
    Describe(CompleteLibrary(), {});
    std::unique_ptr<TNTDataSource> source = MakeSource();
    EXPECT_FALSE(source->IsConnected());
    EXPECT_EQ(source->Disconnect(0), kDataSourceGeneralError) << "nothing loaded yet";
    EXPECT_EQ(source->Connect(false), 0);
    EXPECT_EQ(source->Connect(false), 0);
    EXPECT_EQ(source->GetLoadCount(), 2);
    EXPECT_EQ(source->Disconnect(0), 0);
    EXPECT_EQ(source->GetLoadCount(), 1);
    EXPECT_TRUE(source->IsConnected());
    EXPECT_EQ(source->Disconnect(0), 0);
    EXPECT_EQ(source->GetLoadCount(), 0);
    EXPECT_FALSE(source->IsConnected());
    // A later connection loads it again and starts a new worker.
    EXPECT_EQ(source->Connect(false), 0);
    EXPECT_EQ(source->GetLoadCount(), 1);
}

TEST_F(LibraryActionTest, AHungCallKeepsTheRequestWaitingAndTold) {
    StandIn library(CompleteLibrary());
    ASSERT_TRUE(library.Loaded());
    server_.serviceValue = 1;
    Describe(CompleteLibrary(), {"block 0"});
    std::unique_ptr<TNTDataSource> source = MakeSource();
    EXPECT_EQ(source->GetWaitThreshold(), 1u) << "the server's service value is the threshold";
    ASSERT_EQ(source->Connect(false), 0);
    TNTQueryGenerator generator(&request_, &action_, source.get());
    generator.Generate();
    // Starts at 1, which the successful Execute expected here does not return, so a 1 means that
    // the call has not come back yet.
    std::atomic<int16_t> executed{1};
    // Execute does not return while the library blocks, so it gets its own thread and this one
    // stays free to watch and release it.
    std::thread requestThread([&] { executed = generator.Execute(); });
    auto blocked = library.Call<int (*)()>("StandInBlocked");
    // Bounded only so that a broken wait fails the test instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for both signs: the library is inside the blocking call, and the request has been told
    // at least 20 times that it is waiting.
    while ((blocked() == 0 || request_.waitCalls.load() < 20) &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // These checks must not be ASSERTs: returning here would destroy a thread that is still
    // joinable, which ends the process.
    EXPECT_EQ(executed.load(), 1) << "still waiting";
    EXPECT_GE(request_.waitCalls.load(), 20);
    // Must come before the join, which would otherwise wait for a call that nobody releases.
    library.Call<void (*)()>("StandInRelease")();
    requestThread.join();
    EXPECT_EQ(executed.load(), 0);
}

// Loading a library runs its constructors, so nothing is loaded while the switch is off, nor
// from outside the application's folder; the marked stand-in tells whether it was loaded.
TEST_F(LibraryActionTest, NothingIsLoadedBeforeTheSwitchAllowsItNorFromOutside) {
    // A folder with two ways to the marked library: a copy that really lies inside, and a link
    // whose name is inside but whose target is not.
    const std::string folder = corvane::test::MakeTempDir("library") + "/app";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MarkedLibrary(), folder + "/libMarked.so");
    std::filesystem::create_symlink(MarkedLibrary(), folder + "/libLinked.so");
    TFileStack stack;
    TFileStackRecord record;
    record.folder.AssignString(folder.c_str());
    stack.Push(record);
    request_.SetFileStack(&stack);
    // The library's constructors leave this variable in the process's environment, so it is
    // cleared first and a value found later can only come from a load in this test.
    unsetenv("CORVANE_STAND_IN_LOADED");
    // Begins with the parenthesis that closes the path in the loader's message.
    const std::string outside = "): it lies outside the application's folder";
    const struct {
        const char* name;
        const char* externalSwitch;
        std::string target;
        std::string message;  // of the record, message2 for -401, message1 for the loader's
    } cases[] = {
        {"the switch off", "off", "libMarked.so", "External action not available"},
        {"an absolute path elsewhere", "", MarkedLibrary(),
         "Unable to load target DLL (" + MarkedLibrary() + outside},
        {"a path that climbs out", "", std::filesystem::relative(MarkedLibrary(), folder).string(),
         "Unable to load target DLL (" + folder + "/" +
             std::filesystem::relative(MarkedLibrary(), folder).string() + outside},
        {"a link that leads out", "", "libLinked.so",
         "Unable to load target DLL (" + folder + "/libLinked.so" + outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        // An empty switch counts as on, so in the last three cases only the location of the target
        // can cause the refusal.
        server_.SetConfig("externalSwitch", c.externalSwitch);
        Describe(c.target, {"rows 1 0"});
        std::unique_ptr<TNTDataSource> source = MakeSource();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->Connect(false), -4);
        EXPECT_FALSE(source->IsConnected());
        EXPECT_EQ(getenv("CORVANE_STAND_IN_LOADED"), nullptr) << "the library's code ran";
        EXPECT_EQ(request_.GetErrorCount(), 1);
        // The check above doesn't end the test, so the case is left here before a record that
        // isn't there is read.
        if (request_.GetErrorCount() == 0) {
            continue;
        }
        const TErrorRecord* error = request_.GetErrors().ElementAt(0);
        // Only the case with the switch off has a text here. Its refusal is record -401 with the
        // text in message2, while the loader puts its text in message1.
        if (c.externalSwitch[0] != '\0') {
            EXPECT_EQ(error->number1, -401);
            EXPECT_EQ(Str(error->message2), c.message);
        } else {
            EXPECT_EQ(Str(error->message1), c.message);
        }
    }
    // The same library inside the folder, with the switch on, is loaded.
    request_.ClearErrors();
    server_.SetConfig("externalSwitch", "on");
    Describe("libMarked.so", {"rows 1 0"});
    std::unique_ptr<TNTDataSource> source = MakeSource();
    ASSERT_EQ(source->Connect(false), 0);
    // Shows that the variable does get set by a load, without which the null checks above would
    // prove nothing.
    EXPECT_NE(getenv("CORVANE_STAND_IN_LOADED"), nullptr);
    EXPECT_EQ(source->Disconnect(0), 0);
    // The local stack ends with this test, so the request is pointed back at the fixture's.
    request_.SetFileStack(&stack_);
}

TEST_F(LibraryActionTest, GeneratorSwitchAndParameters) {
    const struct {
        const char* name;
        const char* externalSwitch;
        bool runs;
    } cases[] = {
        {"empty", "", true},   {"On", "On", true},    {"oN", "oN", true},
        {"off", "off", false}, {"yes", "yes", false},
    };
    Describe(CompleteLibrary(), {"rows 1 2", "", "<@ECHO VALUE=\"<\">b"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request_.ClearErrors();
        server_.SetConfig("externalSwitch", c.externalSwitch);
        // Generating needs no data source; only Execute does, and it must report the lack of one
        // as an error.
        TNTQueryGenerator generator(&request_, &action_, nullptr);
        generator.Generate();
        // Starts with a character of its own, which shows that GetText appends and that a refused
        // action adds nothing.
        CText text("x");
        generator.GetText(&text);
        if (!c.runs) {
            ASSERT_EQ(request_.GetErrorCount(), 1);
            const TErrorRecord* record = request_.GetErrors().ElementAt(0);
            EXPECT_EQ(record->number1, -401);
            EXPECT_NE(Str(record->message2).find("External action not available"),
                      std::string::npos);
            EXPECT_EQ(generator.GetParameters().GetCount(), 0u);
            EXPECT_EQ(Str(text), "x");
            continue;
        }
        EXPECT_EQ(request_.GetErrorCount(), 0);
        // The empty value keeps its place; the tag's "<" reaches the library HTML-encoded.
        EXPECT_EQ(Str(text), "xrows 1 2; ; &lt;b; ");
        EXPECT_EQ(generator.Execute(), kDataSourceGeneralError) << "no data source";
    }
}

// The factory must check that the kind asked for fits the action's type, and return null for a
// mismatch; each of the two kinds is tried with each of the two actions.
TEST(LibraryActionFactoryTest, EachKindOnlyForItsOwnAction) {
    TestServerContext context;
    TestRequest request{&context};
    IDataAccess* access = InstallDataAccess();
    TNTQuerySpecification library;
    TJavaQuerySpecification java;
    std::unique_ptr<IDataSource> source(
        access->CreateDataSource(kDataSourceKindLibrary, &request, CText("/x.so"), CText()));
    ASSERT_NE(dynamic_cast<TNTDataSource*>(source.get()), nullptr);
    const struct {
        TGeneratorKind kind;
        TQuerySpecification* action;
        bool made;
    } cases[] = {
        {TGeneratorKind::LibraryCall, &library, true},
        {TGeneratorKind::LibraryCall, &java, false},
        {TGeneratorKind::Java, &java, true},
        {TGeneratorKind::Java, &library, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQueryGenerator> generator(
            access->CreateQueryGenerator(c.kind, &request, c.action, source.get()));
        EXPECT_EQ(generator != nullptr, c.made) << static_cast<int>(c.kind);
    }
}

// A worker still inside a call when told to stop is never killed: it is left to finish, ends by
// itself and takes its shared state with it.
TEST(ExtEventExecutorTest, AWorkerInsideACallIsLeftToFinish) {
    // Declared before the executor, so the library stays loaded while the worker left behind still
    // runs its code.
    StandIn library(CompleteLibrary());
    ASSERT_TRUE(library.Loaded());
    TExtEventExecutor executor;
    ASSERT_TRUE(executor.Start());
    // A plain reference that keeps nothing alive, so it must not be used once the executor and the
    // worker have let go of the state.
    TExtWorkerState& state = executor.State();
    // The entry point, the texts and the busy mark are set directly, without a data source, and
    // before Post, which hands them to the other thread.
    state.entry.executeQuery = library.Call<void*>("ExtSrcExecuteQuery");
    state.texts = {"block 0"};
    state.busy = true;
    ASSERT_TRUE(executor.Post(1, kExtExecuteQuery));
    auto blocked = library.Call<int (*)()>("StandInBlocked");
    // Stop must find the worker inside the call; an earlier Stop could end it before it had begun.
    while (blocked() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A weak pointer doesn't keep the state alive, so its expiry shows that the last owner is
    // gone. It is taken before Stop, after which the executor no longer holds this state.
    const std::weak_ptr<TExtWorkerState> leftBehind = executor.SharedState();
    // False says that the worker did not end within the limit. The executor counts as not running
    // all the same, since it has given the worker up.
    EXPECT_FALSE(executor.Stop(20));
    EXPECT_FALSE(executor.IsRunning());
    library.Call<void (*)()>("StandInRelease")();
    // The worker ends by itself, dropping the state (and so leaving the library's code) last.
    while (!leftBehind.expired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The call came back in the normal way after its release and was not cut off.
    EXPECT_EQ(library.Call<int (*)()>("StandInReturned")(), 1);
    // The executor starts afresh with a new worker.
    EXPECT_TRUE(executor.Start());
    // An idle worker ends within the limit, so this Stop answers true, unlike the one above.
    EXPECT_TRUE(executor.Stop(3000));
}

}  // namespace
}  // namespace library_action_test
