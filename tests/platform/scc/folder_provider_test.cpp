// The folder provider driven through its exported entry points, as a source-control server
// drives it, on real folders and files.

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "platform/scc/scc_api.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::ListFolder;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Capabilities expected when the provider key adds none. The test that sets the key's
// "Capabilities" value expects these bits plus the ones it wrote.
constexpr LONG kBaseCapabilities = SCC_CAP_REMOVE | SCC_CAP_DIFF | SCC_CAP_HISTORY |
                                   SCC_CAP_QUERYINFO | SCC_CAP_GETPROJPATH | SCC_CAP_POPULATELIST |
                                   SCC_CAP_COMMENTCHECKOUT | SCC_CAP_COMMENTCHECKIN |
                                   SCC_CAP_COMMENTADD | SCC_CAP_TEXTOUT;
// Status seen by the session that holds the check-out. Tests compare it for equality, so an extra
// or missing bit fails them.
constexpr LONG kMine =
    SCC_STATUS_CONTROLLED | SCC_STATUS_CHECKEDOUT | SCC_STATUS_OUTBYUSER | SCC_STATUS_OUTEXCLUSIVE;
// The same check-out as seen from another user's session: OUTOTHER replaces CHECKEDOUT and
// OUTBYUSER, while the exclusive bit stays.
constexpr LONG kTheirs = SCC_STATUS_CONTROLLED | SCC_STATUS_OUTOTHER | SCC_STATUS_OUTEXCLUSIVE;

// Global because the text callback receives no caller pointer. Sessions opened through Open share
// it and it keeps growing, so a test that checks output clears it just before the call.
std::vector<std::string> g_messages;

// Passed to the provider in Open; the output of Diff and History arrives here, one entry per call.
// The text is copied into a string, so nothing depends on the pointer once the callback returns.
LONG CollectText(const char* message, DWORD) {
    g_messages.push_back(message);
    return 0;
}

// SccPopulateList callback; callerData must point to a std::set<std::string>. A false addKeep
// reports a file to drop from the list, and only those are recorded. Being a set, it hides the
// order of the reports and any repeats.
BOOL CollectRemoved(void* callerData, BOOL addKeep, LONG, const char* file) {
    if (!addKeep) {
        static_cast<std::set<std::string>*>(callerData)->insert(file);
    }
    return TRUE;
}

// Looks at the mode bits instead of trying to open the file, so the answer does not depend on the
// privileges the tests run with. A missing file also gives false, so a false result alone does not
// prove that the file exists.
bool IsWritable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Writes a DWORD under the provider's key, creating the key if it is absent. The ASSERT leaves
// this helper only, not the calling test, which would carry on with the value unset.
void SetProviderDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyA(HKEY_LOCAL_MACHINE, corvane::scc::kFolderProviderKey, &key));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// A user working in a local folder of their own on the shared project "site".
struct Session {
    void* context = nullptr;
    std::string local;

    std::string Path(const std::string& name) const { return local + "/" + name; }
};

class FolderProviderTest : public ::testing::Test {
protected:
    // The order matters: Join calls into the module and passes server_ as the server folder, so
    // both must be ready before alice_ joins. The hive is loaded ahead of that because the
    // provider reads its key there.
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        module_ = dlopen(SCC_FOLDER_PROVIDER, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, module_) << dlerror();
        server_ = MakeTempDir("server");
        g_messages.clear();
        // A copy of the entry in sessions_, holding the same context pointer. TearDown
        // uninitializes the context through sessions_, so it must not be released through alice_
        // as well.
        alice_ = Join("alice");
    }
    // Also runs when SetUp stops at a fatal assertion. If dlopen failed, sessions_ is still empty
    // and module_ is null, so neither step touches the module.
    void TearDown() override {
        // Contexts go before dlclose, because SccUninitialize is looked up in the module and runs
        // from it. Contexts that a test makes with Initialize and does not put in sessions_ have
        // to be uninitialized by that test.
        for (Session& session : sessions_) {
            Entry<SccUninitializeCall>("SccUninitialize")(session.context);
        }
        if (module_ != nullptr) {
            dlclose(module_);
        }
    }

    // The cast checks nothing: Call must be the function type that belongs to the name, and the
    // name must be exported, since a null result would be called as it is.
    template <typename Call>
    Call Entry(const char* name) {
        return reinterpret_cast<Call>(dlsym(module_, name));
    }

    // A failed initialize is recorded without stopping the test, so the caller may get back a null
    // context. The context belongs to the caller, who must uninitialize it or store it in
    // sessions_.
    void* Initialize(LONG* capabilities = nullptr) {
        void* context = nullptr;
        char name[32] = {};
        char label[31] = {};
        LONG caps = 0;
        LONG checkoutComment = 0;
        LONG comment = 0;
        EXPECT_EQ(SCC_OK,
                  Entry<SccInitializeCall>("SccInitialize")(&context, nullptr, "Tests", name, &caps,
                                                            label, &checkoutComment, &comment));
        if (capabilities != nullptr) {
            *capabilities = caps;
        }
        return context;
    }

    // The default flags create the project if needed, so the first Join of a test creates "site"
    // and later ones open the same project. Passing 0 demands that it already exists.
    LONG Open(void* context, const char* user, const std::string& local,
              LONG flags = SCC_OP_CREATEIFNEW, const char* project = "site") {
        // The user and the server folder go in through local writable buffers. Longer text is cut,
        // to 31 characters for the user and 259 for the folder.
        char userBuffer[32] = {};
        snprintf(userBuffer, sizeof(userBuffer), "%s", user);
        char aux[260] = {};
        snprintf(aux, sizeof(aux), "%s", server_.c_str());
        return Entry<SccOpenProjectCall>("SccOpenProject")(
            context, nullptr, userBuffer, project, local.c_str(), aux, "", CollectText, flags);
    }

    // A new context of `user` with the project open in a new local folder.
    Session& Join(const char* user) {
        // The returned reference stays valid when a later Join adds another session, because
        // growing a deque at its end does not move existing elements.
        Session& session = sessions_.emplace_back();
        session.context = Initialize();
        session.local = MakeTempDir(user);
        EXPECT_EQ(SCC_OK, Open(session.context, user, session.local));
        return session;
    }

    // A local file of the session, written and then added.
    LONG AddNew(const Session& session, const std::string& name, const std::string& content,
                LONG options = 0) {
        // Needed for names such as "sub/deep.txt", whose parent does not exist yet. For "a.txt"
        // the parent is the session's own folder and nothing happens.
        std::filesystem::create_directories(
            std::filesystem::path(session.Path(name)).parent_path());
        EXPECT_TRUE(WriteFile(session.Path(name), content));
        // The comment "added" ends up in the history of version 1, where the check-in test looks
        // for it.
        return Add(session, {name}, "added", options);
    }

    // A name that starts with '/' is used unchanged, which lets a test hand in a file outside the
    // local folder; others are put under it. Names must not be empty, because front() is read.
    std::vector<std::string> PathsOf(const Session& session,
                                     const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(name.front() == '/' ? name : session.Path(name));
        }
        return paths;
    }

    // The entry points that take a file list, over the session's files.
    template <typename Call, typename... Rest>
    LONG OnFiles(const char* entry, const Session& session, const std::vector<std::string>& names,
                 Rest... rest) {
        // The strings must outlive the call, since list holds pointers into them. The pointers are
        // taken in a second step, when paths has stopped growing; a reallocation could otherwise
        // move short strings and leave the pointers dangling.
        std::vector<std::string> paths = PathsOf(session, names);
        std::vector<const char*> list;
        for (const std::string& path : paths) {
            list.push_back(path.c_str());
        }
        // The leading arguments are common to these entry points: context, window, count, list.
        // The rest follow by value with their deduced types, so a null pointer argument must be
        // written nullptr; a literal 0 would arrive as an int.
        return Entry<Call>(entry)(session.context, nullptr, static_cast<LONG>(list.size()),
                                  list.data(), rest...);
    }
    LONG Add(const Session& s, const std::vector<std::string>& names, const char* comment,
             LONG options = 0) {
        // SccAdd takes one option value per file, unlike SccCheckin, which takes one for the whole
        // command. The array therefore has as many entries as names.
        std::vector<LONG> perFile(names.size(), options);
        return OnFiles<SccAddCall>("SccAdd", s, names, comment, perFile.data(), nullptr);
    }
    LONG Checkout(const Session& s, const std::vector<std::string>& names) {
        return OnFiles<SccCheckoutCall>("SccCheckout", s, names, "", 0, nullptr);
    }
    LONG Checkin(const Session& s, const std::vector<std::string>& names, const char* comment,
                 LONG options = 0) {
        return OnFiles<SccCheckinCall>("SccCheckin", s, names, comment, options, nullptr);
    }
    LONG Uncheckout(const Session& s, const std::vector<std::string>& names) {
        return OnFiles<SccUncheckoutCall>("SccUncheckout", s, names, 0, nullptr);
    }
    LONG Get(const Session& s, const std::vector<std::string>& names) {
        return OnFiles<SccGetCall>("SccGet", s, names, 0, nullptr);
    }
    LONG Remove(const Session& s, const std::vector<std::string>& names) {
        return OnFiles<SccRemoveCall>("SccRemove", s, names, "", 0, nullptr);
    }
    LONG History(const Session& s, const std::vector<std::string>& names) {
        return OnFiles<SccHistoryCall>("SccHistory", s, names, 0, nullptr);
    }
    // Takes a single path rather than a list, and resolves it with Path, so an absolute name would
    // still be put under the local folder.
    LONG Diff(const Session& s, const std::string& name) {
        return Entry<SccDiffCall>("SccDiff")(s.context, nullptr, s.Path(name).c_str(), 0, nullptr);
    }
    LONG Status(const Session& s, const std::string& name) {
        std::string path = PathsOf(s, {name})[0];
        const char* list[] = {path.c_str()};
        // Starts non-zero, so a query that returns SCC_OK without writing the status does not
        // leave a plain 0 behind.
        LONG status = 0x7777;
        EXPECT_EQ(SCC_OK, Entry<SccQueryInfoCall>("SccQueryInfo")(s.context, 1, list, &status));
        return status;
    }

    void* module_ = nullptr;
    // Passed by Open as the server folder, so sessions of one test meet in the same project.
    std::string server_;
    std::deque<Session> sessions_;  // a deque keeps the sessions handed out in place
    Session alice_;
};

TEST_F(FolderProviderTest, ExportsEveryEntryPointAndDescribesItself) {
    for (const char* name : kSccEntryPointNames) {
        EXPECT_NE(nullptr, dlsym(module_, name)) << name;
    }
    void* context = nullptr;
    // Left uninitialized on purpose of the check: the string comparisons below hold only if the
    // provider writes both texts with their terminators.
    char name[32];
    char label[31];
    LONG capabilities = 0;
    LONG checkoutComment = 0;
    LONG comment = 0;
    ASSERT_EQ(SCC_OK, Entry<SccInitializeCall>("SccInitialize")(&context, nullptr, "Tests", name,
                                                                &capabilities, label,
                                                                &checkoutComment, &comment));
    EXPECT_STREQ("Corvane Folder Provider", name);
    EXPECT_STREQ("Folder", label);
    EXPECT_EQ(kBaseCapabilities, capabilities);
    EXPECT_GT(checkoutComment, 0);
    EXPECT_GT(comment, 0);
    // This context is not in sessions_, so TearDown would not release it.
    EXPECT_EQ(SCC_OK, Entry<SccUninitializeCall>("SccUninitialize")(context));
}

TEST_F(FolderProviderTest, OpensOnlyNamedExistingProjectsForAUser) {
    void* context = Initialize();
    std::string local = MakeTempDir("open");
    // These four opens are refused for different reasons: no user, a project that does not exist
    // with creation not requested, an empty project name, and a local folder that is not absolute.
    EXPECT_EQ(SCC_E_INVALIDUSER, Open(context, "", local));
    EXPECT_EQ(SCC_E_UNKNOWNPROJECT, Open(context, "carol", local, 0, "missing"));
    EXPECT_EQ(SCC_E_PROJSYNTAXERR, Open(context, "carol", local, SCC_OP_CREATEIFNEW, ""));
    EXPECT_EQ(SCC_E_INVALIDFILEPATH, Open(context, "carol", "relative/path"));
    // With a count of 0 there is no file to look at, so the result tells just whether the context
    // has an open project.
    auto queryNothing = [&] {
        return Entry<SccQueryInfoCall>("SccQueryInfo")(context, 0, nullptr, nullptr);
    };
    // The refused opens must leave the context without a project, so that the open below can
    // succeed on it.
    EXPECT_EQ(SCC_E_PROJNOTOPEN, queryNothing());

    EXPECT_EQ(SCC_OK, Open(context, "carol", local, SCC_OP_CREATEIFNEW, "fresh"));
    // A second open is refused even for the same project; it has to be closed first.
    EXPECT_EQ(SCC_E_PROJECTALREADYOPEN, Open(context, "carol", local, 0, "fresh"));
    EXPECT_EQ(SCC_OK, Entry<SccCloseProjectCall>("SccCloseProject")(context));
    EXPECT_EQ(SCC_E_PROJNOTOPEN, Entry<SccCloseProjectCall>("SccCloseProject")(context));
    EXPECT_EQ(SCC_E_PROJNOTOPEN, queryNothing());
    // Flags are 0 here, so this succeeds only because the project created above outlives its
    // close.
    EXPECT_EQ(SCC_OK, Open(context, "carol", local, 0, "fresh"));
    EXPECT_EQ(SCC_OK, queryNothing());
    EXPECT_EQ(SCC_OK, Entry<SccUninitializeCall>("SccUninitialize")(context));
}

TEST_F(FolderProviderTest, CheckOutEditCheckInMakesVersionsAndGuardsTheLocalFile) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "page.htm", "one\ntwo\n"));
    EXPECT_EQ("one\ntwo\n", ReadFile(alice_.Path("page.htm")));
    EXPECT_FALSE(IsWritable(alice_.Path("page.htm")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status(alice_, "page.htm"));
    EXPECT_EQ(SCC_E_NOTCHECKEDOUT, Checkin(alice_, {"page.htm"}, "too early"));

    ASSERT_EQ(SCC_OK, Checkout(alice_, {"page.htm"}));
    EXPECT_TRUE(IsWritable(alice_.Path("page.htm")));
    EXPECT_EQ(kMine, Status(alice_, "page.htm"));
    // A repeated check-out is an error even for the user who already holds the file.
    EXPECT_EQ(SCC_E_ALREADYCHECKEDOUT, Checkout(alice_, {"page.htm"}));

    // Version 1 is "one", "two". The edit puts "2" between them and "three" at the end, which
    // gives two separate insertions to compare.
    ASSERT_TRUE(WriteFile(alice_.Path("page.htm"), "one\n2\ntwo\nthree\n"));
    g_messages.clear();
    EXPECT_EQ(SCC_I_FILEDIFFERS, Diff(alice_, "page.htm"));
    std::vector<std::string> expected = {"--- page.htm version 1", "+++ " + alice_.Path("page.htm"),
                                         "@@ -1,0 +2,1 @@",        "+2",
                                         "@@ -2,0 +4,1 @@",        "+three"};
    EXPECT_EQ(expected, g_messages);

    ASSERT_EQ(SCC_OK, Checkin(alice_, {"page.htm"}, "more lines"));
    EXPECT_FALSE(IsWritable(alice_.Path("page.htm")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status(alice_, "page.htm"));
    // The local file now equals version 2, the new latest version, so there is no difference to
    // report.
    EXPECT_EQ(SCC_OK, Diff(alice_, "page.htm"));

    g_messages.clear();
    ASSERT_EQ(SCC_OK, History(alice_, {"page.htm"}));
    // One heading and two versions, newest first. The checks below pin the start and the end of a
    // version line and leave what lies between open.
    ASSERT_EQ(3u, g_messages.size());
    EXPECT_EQ("History of page.htm:", g_messages[0]);
    EXPECT_EQ(0u, g_messages[1].find("  Version 2  alice  ")) << g_messages[1];
    EXPECT_TRUE(g_messages[1].ends_with("  more lines")) << g_messages[1];
    EXPECT_EQ(0u, g_messages[2].find("  Version 1  alice  ")) << g_messages[2];
    EXPECT_TRUE(g_messages[2].ends_with("  added")) << g_messages[2];

    // Undoing a check-out throws the edit away.
    ASSERT_EQ(SCC_OK, Checkout(alice_, {"page.htm"}));
    ASSERT_TRUE(WriteFile(alice_.Path("page.htm"), "scratch"));
    ASSERT_EQ(SCC_OK, Uncheckout(alice_, {"page.htm"}));
    // The content comes back as version 2, the latest one checked in, not as version 1.
    EXPECT_EQ("one\n2\ntwo\nthree\n", ReadFile(alice_.Path("page.htm")));
    EXPECT_FALSE(IsWritable(alice_.Path("page.htm")));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status(alice_, "page.htm"));
    EXPECT_EQ(SCC_E_NOTCHECKEDOUT, Uncheckout(alice_, {"page.htm"}));
}

TEST_F(FolderProviderTest, AnotherUsersCheckOutIsExclusive) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "a.txt", "v1"));
    Session& bob = Join("bob");
    ASSERT_EQ(SCC_OK, Get(bob, {"a.txt"}));
    EXPECT_EQ("v1", ReadFile(bob.Path("a.txt")));
    EXPECT_FALSE(IsWritable(bob.Path("a.txt")));

    ASSERT_EQ(SCC_OK, Checkout(alice_, {"a.txt"}));
    EXPECT_EQ(kMine, Status(alice_, "a.txt"));
    EXPECT_EQ(kTheirs, Status(bob, "a.txt"));
    // The codes differ by command. Check-out and remove are blocked by alice's hold, whereas
    // check-in and undo fail because bob has no check-out of his own.
    EXPECT_EQ(SCC_E_FILEOUTEXCLUSIVE, Checkout(bob, {"a.txt"}));
    EXPECT_EQ(SCC_E_NOTCHECKEDOUT, Checkin(bob, {"a.txt"}, ""));
    EXPECT_EQ(SCC_E_NOTCHECKEDOUT, Uncheckout(bob, {"a.txt"}));
    EXPECT_EQ(SCC_E_FILEOUTEXCLUSIVE, Remove(bob, {"a.txt"}));

    ASSERT_TRUE(WriteFile(alice_.Path("a.txt"), "v2"));
    ASSERT_EQ(SCC_OK, Checkin(alice_, {"a.txt"}, ""));
    ASSERT_EQ(SCC_OK, Get(bob, {"a.txt"}));
    EXPECT_EQ("v2", ReadFile(bob.Path("a.txt")));

    // A get leaves the user's own check-out alone.
    ASSERT_EQ(SCC_OK, Checkout(bob, {"a.txt"}));
    ASSERT_TRUE(WriteFile(bob.Path("a.txt"), "bob's edit"));
    EXPECT_EQ(SCC_E_FILEISCHECKEDOUT, Get(bob, {"a.txt"}));
    EXPECT_EQ("bob's edit", ReadFile(bob.Path("a.txt")));
}

TEST_F(FolderProviderTest, CheckOutOfAFileNeverGotFetchesIt) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "sub/deep.txt", "content"));
    Session& bob = Join("bob");
    // Bob has not called Get, and the test makes no "sub" folder for him, so the check-out has to
    // create the folder and fetch the content before making the file writable.
    ASSERT_EQ(SCC_OK, Checkout(bob, {"sub/deep.txt"}));
    EXPECT_EQ("content", ReadFile(bob.Path("sub/deep.txt")));
    EXPECT_TRUE(IsWritable(bob.Path("sub/deep.txt")));
}

TEST_F(FolderProviderTest, AFailingFileLeavesTheWholeCommandUndone) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "old.txt", "x"));
    ASSERT_TRUE(WriteFile(alice_.Path("new.txt"), "y"));
    std::string outside = MakeTempDir("outside") + "/o.txt";
    ASSERT_TRUE(WriteFile(outside, "z"));
    struct Case {
        std::vector<std::string> files;
        LONG result;
    };
    // The good file comes first and the bad one second, so a provider that handled files one at a
    // time would have added new.txt before it failed. The status check in the loop catches that,
    // and also shows that the next case starts from the same state.
    const Case cases[] = {
        {{"new.txt", "old.txt"}, SCC_E_FILEALREADYEXISTS},
        {{"new.txt", outside}, SCC_E_INVALIDFILEPATH},
        {{"new.txt", "missing.txt"}, SCC_E_FILENOTEXIST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, Add(alice_, c.files, "")) << c.files[1];
        EXPECT_EQ(SCC_STATUS_NOTCONTROLLED, Status(alice_, "new.txt"));
    }
    // The same rule for check-out: old.txt could be checked out by itself, but must stay merely
    // controlled because new.txt fails.
    EXPECT_EQ(SCC_E_FILENOTCONTROLLED, Checkout(alice_, {"old.txt", "new.txt"}));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status(alice_, "old.txt"));
    EXPECT_EQ(SCC_E_FILENOTCONTROLLED, Get(alice_, {"new.txt"}));
    EXPECT_EQ(SCC_E_FILENOTCONTROLLED, History(alice_, {"new.txt"}));
}

TEST_F(FolderProviderTest, KeepCheckedOutKeepsTheFileOutAndWritable) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "k.txt", "1", SCC_KEEP_CHECKEDOUT));
    EXPECT_EQ(kMine, Status(alice_, "k.txt"));
    EXPECT_TRUE(IsWritable(alice_.Path("k.txt")));

    ASSERT_TRUE(WriteFile(alice_.Path("k.txt"), "2"));
    ASSERT_EQ(SCC_OK, Checkin(alice_, {"k.txt"}, "kept", SCC_KEEP_CHECKEDOUT));
    EXPECT_EQ(kMine, Status(alice_, "k.txt"));
    EXPECT_TRUE(IsWritable(alice_.Path("k.txt")));
    // The check-in stored "2" as the latest version, so the file matches it although it is still
    // checked out.
    EXPECT_EQ(SCC_OK, Diff(alice_, "k.txt"));
}

TEST_F(FolderProviderTest, RemovedFilesAreMarkedDeletedAndCanComeBack) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "r.txt", "first"));
    ASSERT_EQ(SCC_OK, Remove(alice_, {"r.txt"}));
    EXPECT_EQ(SCC_STATUS_CONTROLLED | SCC_STATUS_DELETED, Status(alice_, "r.txt"));
    // The local file survives the remove and becomes writable; a missing file would give false
    // here.
    EXPECT_TRUE(IsWritable(alice_.Path("r.txt")));
    // Apart from the status query, a deleted file is treated like one that was not added.
    EXPECT_EQ(SCC_E_FILENOTCONTROLLED, Checkout(alice_, {"r.txt"}));
    EXPECT_EQ(SCC_E_FILENOTCONTROLLED, Remove(alice_, {"r.txt"}));

    ASSERT_TRUE(WriteFile(alice_.Path("r.txt"), "second"));
    ASSERT_EQ(SCC_OK, Add(alice_, {"r.txt"}, "back"));
    EXPECT_EQ(SCC_STATUS_CONTROLLED, Status(alice_, "r.txt"));
    g_messages.clear();
    ASSERT_EQ(SCC_OK, History(alice_, {"r.txt"}));
    // A heading and two versions: the remove adds no version of its own, and adding the file again
    // continues the numbering at 2 instead of starting over.
    ASSERT_EQ(3u, g_messages.size());
    EXPECT_EQ(0u, g_messages[1].find("  Version 2  alice  "));
}

TEST_F(FolderProviderTest, QueryAndPopulateListAnswerEachFile) {
    ASSERT_EQ(SCC_OK, AddNew(alice_, "free.txt", "f"));
    ASSERT_EQ(SCC_OK, AddNew(alice_, "mine.txt", "m", SCC_KEEP_CHECKEDOUT));
    ASSERT_EQ(SCC_OK, AddNew(alice_, "theirs.txt", "t"));
    ASSERT_TRUE(WriteFile(alice_.Path("loose.txt"), "l"));
    Session& bob = Join("bob");
    ASSERT_EQ(SCC_OK, Checkout(bob, {"theirs.txt"}));

    // The order matters: statuses lists its values in the same order, and the cases below pick
    // their files by index. The last path lies outside alice's local folder.
    std::vector<std::string> paths =
        PathsOf(alice_, {"free.txt", "mine.txt", "theirs.txt", "loose.txt", "/elsewhere/x.txt"});
    std::vector<const char*> list;
    for (const std::string& path : paths) {
        list.push_back(path.c_str());
    }
    const std::vector<LONG> statuses = {SCC_STATUS_CONTROLLED, kMine, kTheirs,
                                        SCC_STATUS_NOTCONTROLLED, SCC_STATUS_INVALID};
    std::vector<LONG> queried(list.size(), 0);
    ASSERT_EQ(SCC_OK, Entry<SccQueryInfoCall>("SccQueryInfo")(alice_.context, 5, list.data(),
                                                              queried.data()));
    EXPECT_EQ(statuses, queried);

    struct Case {
        LONG command;
        std::set<std::string> kept;
    };
    // Check-out keeps just the free file and check-in just alice's own. Get keeps all three
    // controlled files, even the one she has out, although the get command itself refuses such a
    // file. Add keeps the uncontrolled one.
    const Case cases[] = {
        {SCC_COMMAND_CHECKOUT, {paths[0]}},
        {SCC_COMMAND_CHECKIN, {paths[1]}},
        {SCC_COMMAND_GET, {paths[0], paths[1], paths[2]}},
        {SCC_COMMAND_ADD, {paths[3]}},
    };
    for (const Case& c : cases) {
        std::set<std::string> removed;
        // Six slots for five files; the comparison below drops the last one, so whatever the call
        // writes there does not affect the result.
        std::vector<LONG> populated(list.size() + 1, 0);
        ASSERT_EQ(SCC_OK, Entry<SccPopulateListCall>("SccPopulateList")(
                              alice_.context, c.command, 5, list.data(), CollectRemoved, &removed,
                              populated.data(), 0));
        // Starts from the five paths and takes out the kept ones. For check-in that removes
        // mine.txt and leaves four expected reports, with the outside path among them.
        std::set<std::string> expectedRemoved(paths.begin(), paths.end());
        for (const std::string& kept : c.kept) {
            expectedRemoved.erase(kept);
        }
        EXPECT_EQ(expectedRemoved, removed) << "command " << c.command;
        EXPECT_EQ(statuses, std::vector<LONG>(populated.begin(), populated.end() - 1));
    }
}

TEST_F(FolderProviderTest, GetProjPathFindsOrCreatesTheProject) {
    void* context = Initialize();
    auto getProjPath = Entry<SccGetProjPathCall>("SccGetProjPath");
    std::string local = MakeTempDir("web");
    char user[32] = "";
    char project[260] = "";
    char localPath[260];
    snprintf(localPath, sizeof(localPath), "%s", local.c_str());
    char aux[260];
    snprintf(aux, sizeof(aux), "%s", server_.c_str());

    // isNew works both ways: on entry it says whether a missing project may be created, on return
    // whether one was. It is therefore set again before a call that depends on it.
    BOOL isNew = FALSE;
    EXPECT_EQ(SCC_E_UNKNOWNPROJECT,
              getProjPath(context, nullptr, user, project, localPath, aux, FALSE, &isNew));
    isNew = TRUE;
    ASSERT_EQ(SCC_OK, getProjPath(context, nullptr, user, project, localPath, aux, FALSE, &isNew));
    EXPECT_TRUE(isNew);
    // An unnamed project takes the local folder's name; a missing user is the login name.
    std::string folderName = local.substr(local.rfind('/') + 1);
    EXPECT_EQ(folderName, project);
    EXPECT_EQ(getpwuid(geteuid())->pw_name, std::string(user));
    // Creating the project must leave something in its folder on the server, not just return a
    // name.
    EXPECT_FALSE(ListFolder(server_ + "/" + folderName).empty());

    // user and project still hold what the previous call wrote, so this call names an existing
    // project; isNew goes in TRUE and must come back FALSE.
    isNew = TRUE;
    ASSERT_EQ(SCC_OK, getProjPath(context, nullptr, user, project, localPath, aux, FALSE, &isNew));
    EXPECT_FALSE(isNew);
    // A plain project name cannot be located without a server folder, so the call is refused even
    // though the project exists.
    char noServer[260] = "";
    EXPECT_EQ(SCC_E_PROJSYNTAXERR,
              getProjPath(context, nullptr, user, project, localPath, noServer, FALSE, &isNew));

    // The project's full folder as its name needs no server folder.
    std::string fullName = server_ + "/" + folderName;
    char emptyAux[260] = "";
    EXPECT_EQ(SCC_OK,
              Entry<SccOpenProjectCall>("SccOpenProject")(context, nullptr, user, fullName.c_str(),
                                                          localPath, emptyAux, "", nullptr, 0));
    EXPECT_EQ(SCC_OK, Entry<SccUninitializeCall>("SccUninitialize")(context));
}

TEST_F(FolderProviderTest, TheProviderKeyScriptsResultsAndSwitchesCapabilities) {
    SetProviderDword("NextResult", static_cast<DWORD>(SCC_E_ACCESSFAILURE));
    EXPECT_EQ(SCC_E_ACCESSFAILURE,
              Entry<SccQueryInfoCall>("SccQueryInfo")(alice_.context, 0, nullptr, nullptr));
    // The scripted result is used up by one call, so the same query now gets its real answer.
    EXPECT_EQ(SCC_OK, Entry<SccQueryInfoCall>("SccQueryInfo")(alice_.context, 0, nullptr, nullptr));

    SetProviderDword("NextResult", static_cast<DWORD>(SCC_E_INITIALIZEFAILED));
    // A marker that is compared but not dereferenced: a failed initialize must leave the caller's
    // context pointer as it was.
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(SCC_E_INITIALIZEFAILED,
              Entry<SccInitializeCall>("SccInitialize")(&untouched, nullptr, "", nullptr, nullptr,
                                                        nullptr, nullptr, nullptr));
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), untouched);

    // Set before the new Initialize, which reports the two bits on top of the base ones. The
    // scripted failure above has been used up by then, so it cannot hit this call.
    SetProviderDword("Capabilities", SCC_CAP_REENTRANT | SCC_CAP_RUNSCC);
    LONG capabilities = 0;
    // Stored in sessions_ so that TearDown uninitializes the context, even though no project is
    // opened on it.
    Session& session = sessions_.emplace_back();
    session.context = Initialize(&capabilities);
    EXPECT_EQ(kBaseCapabilities | SCC_CAP_REENTRANT | SCC_CAP_RUNSCC, capabilities);
}

TEST_F(FolderProviderTest, UnsupportedOperationsSaySo) {
    // A context with an open project, so the refusals below cannot be put down to a project that
    // is not open.
    void* c = alice_.context;
    const char* name = "x";
    char file[260] = "";
    LONG value = 0;
    void* options = nullptr;
    const char** files = nullptr;
    const LONG results[] = {
        Entry<SccRenameCall>("SccRename")(c, nullptr, name, name),
        Entry<SccPropertiesCall>("SccProperties")(c, nullptr, name),
        Entry<SccGetEventsCall>("SccGetEvents")(c, file, &value, &value),
        Entry<SccRunSccCall>("SccRunScc")(c, nullptr, 0, nullptr),
        Entry<SccGetCommandOptionsCall>("SccGetCommandOptions")(c, nullptr, 0, &options),
        Entry<SccAddFromSccCall>("SccAddFromScc")(c, nullptr, &value, &files),
        Entry<SccSetOptionCall>("SccSetOption")(c, 1, 1),
    };
    for (LONG result : results) {
        EXPECT_EQ(SCC_E_OPNOTSUPPORTED, result);
    }
}

TEST_F(FolderProviderTest, TheIndexKeepsAnyTextAndNoTemporaryFile) {
    // A percent sign, a tab and a line break are characters that a text index could confuse with
    // its own escapes, separators or line ends; the file name has a tab for the same reason.
    const char* comment = "50% done\tand\nmore";
    ASSERT_TRUE(WriteFile(alice_.Path("odd\tname.txt"), "x"));
    ASSERT_EQ(SCC_OK, Add(alice_, {"odd\tname.txt"}, comment));
    // An exact listing, so a temporary file left behind by the add would fail it. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"index", "lock", "versions"}),
              ListFolder(server_ + "/site"));

    // A new session with its own context, so the name and comment have to come through the project
    // on the server.
    Session& bob = Join("bob");
    g_messages.clear();
    ASSERT_EQ(SCC_OK, History(bob, {"odd\tname.txt"}));
    ASSERT_EQ(2u, g_messages.size());
    EXPECT_EQ("History of odd\tname.txt:", g_messages[0]);
    EXPECT_TRUE(g_messages[1].ends_with(comment)) << g_messages[1];

    ASSERT_TRUE(WriteFile(server_ + "/site/index", "not an index\n"));
    // An index that cannot be understood must be reported as an access failure, not taken for an
    // empty one, which would make the file look uncontrolled.
    EXPECT_EQ(SCC_E_ACCESSFAILURE, Checkout(bob, {"odd\tname.txt"}));
}

// Does without the fixture, whose own handle would keep the module loaded after the dlclose here.
TEST(FolderProviderModule, UnloadsWhenTheLastHandleCloses) {
    void* module = dlopen(SCC_FOLDER_PROVIDER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module);
    auto initialize = reinterpret_cast<SccInitializeCall>(dlsym(module, "SccInitialize"));
    auto uninitialize = reinterpret_cast<SccUninitializeCall>(dlsym(module, "SccUninitialize"));
    void* context = nullptr;
    // The output pointers other than the context may be null, and the call still succeeds.
    ASSERT_EQ(SCC_OK,
              initialize(&context, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(SCC_OK, uninitialize(context));
    ASSERT_EQ(0, dlclose(module));
    // RTLD_NOLOAD loads nothing and returns a handle only if the module is still resident, so null
    // proves that the last dlclose really unloaded it.
    EXPECT_EQ(nullptr, dlopen(SCC_FOLDER_PROVIDER, RTLD_NOW | RTLD_NOLOAD));
}

}  // namespace
