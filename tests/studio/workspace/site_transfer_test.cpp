// Deployment and download jobs on their worker threads against real FTP servers: the remote
// tree mirrors the project's folders, downloads go depth first and report the new items, the
// questions after a failed file, stop requests, and names that try to lead out of the site's
// root or the local folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/win32/modal_service.h"
#include "studio/workspace/site_test_support.h"

namespace {

using namespace corvane::test;

// A project as the document holds it: the root, and the Files folder below it.
struct Project {
    // Root has no parent, so its parent pointer is null. It is built in the initializer list
    // because the body already needs it to hang Files below it.
    Project() : root(nullptr, kProjectItemFixed | kProjectItemStandard) {
        files = root.AddFolder("Files", kProjectItemFixed | kProjectItemStandard, 5);
    }

    // The name goes into the tree exactly as given. The tests on names that lead out of the root
    // depend on this: they pass ".." here and "../esc2.txt" to File below.
    CProjectItemFolder* Folder(CProjectItemFolder* parent, const char* name) {
        return parent->AddFolder(name, 0, 0);
    }

    // A file item for a file written on disk first.
    CProjectItem* File(CProjectItemFolder* parent, const std::string& path, const char* name,
                       const std::string& data) {
        // The path on disk and the item's name are separate arguments and need not agree. In the
        // first upload test b1.txt lies in src/b1.txt but has to arrive as A/B/b1.txt, so its
        // remote place can come only from its folder and its name.
        WriteAll(path, data);
        CProjectItem* item = parent->AddFile(name, path.c_str(), 0, 0);
        // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, so they
        // compile only in functions returning void, and this one returns the item.
        EXPECT_NE(item, nullptr) << path;
        return item;
    }

    CProjectItemFolder root;
    // Set in the constructor's body. It points to an item below root and is not deleted here.
    CProjectItemFolder* files = nullptr;
};

// Builds the list on the heap, in the order given, which is the order the tests reason about when
// they say what came before a stop. The list goes straight into StartUpload or StartDownload. A
// test neither uses nor deletes it after that, so each job needs a list of its own.
CProjectItemList* ListOf(std::initializer_list<CProjectItem*> items) {
    auto* list = new CProjectItemList;
    for (CProjectItem* item : items)
        list->AddTail(item);
    return list;
}

// The commands the server has seen so far, in order, as the client sent them.
std::vector<std::string> ServerCommands(const FtpServer& server) {
    // vsftpd: ... FTP command: Client "127.0.0.1", "STOR x"; pyftpdlib: ...[user] <- STOR x
    std::vector<std::string> commands;
    // The log is read from its start on each call. To count the commands of one job, a caller
    // takes the result before the job and skips that many entries afterwards.
    std::istringstream lines(ReadAll(server.log));
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.find("FTP command: Client \""); at != std::string::npos) {
            // The search starts at the marker, so a comma and quote earlier in the line cannot
            // match. From this point the example reads , "STOR x" which is 10 characters: skipping
            // 3 and taking 10 - 4 = 6 leaves STOR x without its quotes.
            const size_t start = line.find(", \"", at);
            if (start != std::string::npos && line.ends_with("\""))
                commands.push_back(line.substr(start + 3, line.size() - start - 4));
        } else if (const size_t arrow = line.find("] <- "); arrow != std::string::npos) {
            // The marker is five characters long, so the command begins five past the arrow's
            // position. Lines that match neither form are replies or other log text and are
            // dropped.
            commands.push_back(line.substr(arrow + 5));
        }
    }
    return commands;
}

// The parameter names the server program, so each test body runs once per server, with a fresh
// Project and a connection already made to the site.
class SiteTransferJobs : public SiteFtpFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer(GetParam());
        // StartServer can leave server null. The setup then ends here and does not go on to try a
        // connection.
        if (server == nullptr)
            return;
        // The site's root is one level below the test's own folder. That leaves room beside it, so
        // a test can look at the whole of serverDir and notice a file that landed outside the
        // root.
        site.m_strRemoteDirectory = (testDir + "/deploy").c_str();
        ASSERT_TRUE(Connected());
    }

    // Ends in a slash, since the jobs' reports put item paths directly behind it. The reports join
    // those items with backslashes, so an expected text such as LocalBase() + "A\\f1.txt" holds
    // both separators.
    std::string LocalBase() const { return localDir.string() + "/"; }
    // Keeps the first line of each progress text, in the order heard. A text without a line break
    // is kept whole, because find then gives npos and substr takes everything.
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const Heard& h : listener.Log()) {
            if (h.code == kBroadcastProgressText)
                texts.push_back(h.text.substr(0, h.text.find('\n')));
        }
        return texts;
    }

    Project project;
};

// The local files all lie flat in src while the project nests them, and the list moves from Files
// into A, down into B, back to A and over to C. The job therefore has to change its remote folder
// in both directions.
TEST_P(SiteTransferJobs, AnUploadMirrorsTheProjectFolders) {
    CProjectItemFolder* a = project.Folder(project.files, "A");
    CProjectItemFolder* b = project.Folder(a, "B");
    CProjectItemFolder* c = project.Folder(project.files, "C");
    CProjectItem* top = project.File(project.files, Local("src/top.txt"), "top.txt", "top");
    CProjectItem* a1 = project.File(a, Local("src/a1.txt"), "a1.txt", Pattern(5000, 1));
    CProjectItem* b1 = project.File(b, Local("src/b1.txt"), "b1.txt", "b1");
    // An empty file must still be created on the server; the expected tree holds it with empty
    // content.
    CProjectItem* a2 = project.File(a, Local("src/a2.txt"), "a2.txt", "");
    CProjectItem* c1 = project.File(c, Local("src/c1.txt"), "c1.txt", "c1");
    // The folder item a stands among the files. It is no file to store, so six items give five
    // completions below.
    ASSERT_TRUE(connection->StartUpload(ListOf({top, a1, b1, a, a2, c1})));
    ASSERT_TRUE(WaitForJob());

    const std::map<std::string, std::string> expected = {
        {"top.txt", "top"}, {"A/a1.txt", Pattern(5000, 1)}, {"A/B/b1.txt", "b1"}, {"A/a2.txt", ""},
        {"C/c1.txt", "c1"},
    };
    // The comparison sits inside EXPECT_TRUE, so a mismatch does not print the 5000 bytes of the
    // pattern.
    EXPECT_TRUE(Tree(Served("deploy")) == expected);
    EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 5u);
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    // Finish is the code with which the stopped jobs in the later tests end. A job that ran
    // through sends the transfer-complete code in its place.
    EXPECT_EQ(listener.Count(kBroadcastProgressFinish), 0u);
    // The server's spelling of the root is kept for the next job.
    EXPECT_EQ(connection->GetRootDirectory(), (testDir + "/deploy").c_str());
    // The job runs on a worker thread, but what it announces has to reach the listener on the GUI
    // thread.
    EXPECT_FALSE(listener.offGuiThread);
}

TEST_P(SiteTransferJobs, AnUploadListsEachFolderOnceAndRemovesWhatFailedUploadsLeft) {
    // Per folder: its files, and what failed uploads of some of them left on the server.
    struct Folder {
        const char* name;
        std::vector<const char*> files;
        std::vector<const char*> stale;
    };
    const Folder folders[] = {
        {"A",
         {"a1.txt", "a2.txt", "a3.txt", "a4.txt"},
         {".a1.txt.corvane-0000beef-4242.part", ".a3.txt.corvane-0000beef-7.part"}},
        {"B", {"b1.txt", "b2.txt", "b3.txt"}, {".b3.txt.corvane-1234abcd-99.part"}},
    };
    // Temporary files of files the job does not upload: removed once the deploy ended well.
    const char* removed[] = {"A/.other.txt.corvane-0000beef-4242.part",
                             "B/.gone.corvane-1234abcd-12.part"};
    // Hidden files of other forms, and a folder the job never entered, are kept.
    const char* others[] = {"B/.b1.txt.x.part", "A/.x.part", "D/.d.txt.corvane-0000beef-5.part",
                            "A/.other.txt.4242.part", "B/.gone.12.part"};
    // Holds the project's files and the entries of others. The stale and removed names are left
    // out on purpose, so comparing whole trees fails if a single one of them is still there.
    std::map<std::string, std::string> expected;
    auto* items = new CProjectItemList;
    size_t files = 0;
    for (const Folder& folder : folders) {
        CProjectItemFolder* item = project.Folder(project.files, folder.name);
        for (const char* name : folder.files) {
            // The relative path is also the file's content, so a file stored under another file's
            // name shows up as a mismatch.
            const std::string path = std::string(folder.name) + "/" + name;
            items->AddTail(project.File(item, Local("src/" + path), name, path));
            expected[path] = path;
            ++files;
        }
        for (const char* name : folder.stale)
            WriteAll(Served("deploy/" + std::string(folder.name) + "/" + name), "half");
    }
    for (const char* name : removed)
        WriteAll(Served(std::string("deploy/") + name), "half");
    for (const char* name : others) {
        WriteAll(Served(std::string("deploy/") + name), "other");
        expected[name] = "other";
    }
    // vsftpd writes as its own account; what failed transfers left was last written days ago.
    for (const auto& entry : fs::recursive_directory_iterator(Served("deploy"))) {
        // The server's account has to rename over, delete and write beside files that the test's
        // account made.
        fs::permissions(entry.path(), fs::perms::all);
        if (entry.is_regular_file())
            Age(entry.path().string(), std::chrono::hours(50));
    }
    // The recursive iterator yields what lies below deploy but not deploy itself, so the root
    // needs its own call.
    fs::permissions(Served("deploy"), fs::perms::all);

    // The log already holds what the connection sent during SetUp. Only the commands behind these
    // belong to the deploy.
    const std::vector<std::string> before = ServerCommands(*server);
    ASSERT_TRUE(connection->StartUpload(items));
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(Tree(Served("deploy")) == expected);
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);

    std::map<std::string, size_t> sent;
    // Counts by the first word: "STOR x" counts as STOR, and a command without an argument has no
    // blank, so it is taken whole.
    const std::vector<std::string> all = ServerCommands(*server);
    for (size_t i = before.size(); i < all.size(); ++i)
        ++sent[all[i].substr(0, all[i].find(' '))];
    // Each file is stored under a temporary name and renamed over the live one.
    EXPECT_EQ(sent["STOR"], files);
    EXPECT_EQ(sent["RNTO"], files);
    // One listing per folder, not one per file: a data connection per file and per folder.
    EXPECT_EQ(sent["LIST"], std::size(folders));
    // The server's kind decides between EPSV and PASV, so the two are added up. Seven files and
    // two listings make nine data connections; one listing per file would make fourteen.
    EXPECT_EQ(sent["EPSV"] + sent["PASV"], files + std::size(folders));
    // The transfer type changes only between a folder's listing and its files.
    EXPECT_LE(sent["TYPE"], 2 * std::size(folders));
}

// A deploy removes only what the studio's own transfers left behind: never a project file of the
// same form, even one of the studio's form, nor another program's file.
TEST_P(SiteTransferJobs, ProjectFilesNamedLikeTemporariesSurviveTwoDeploys) {
    CProjectItemFolder* a = project.Folder(project.files, "A");
    // Each name looks like a leftover, or is the file a leftover would belong to. Since all of
    // them are files of the project, the deploy has to go by the project's items as well as by the
    // form of a name.
    const char* names[] = {
        ".page.html.4242.part",               // before the file of that name, in a folder
        "page.html",                          //
        ".notes.txt.77.part",                 // of a file the project does not have, at the top
        ".page.html.corvane-0123abcd-1.part"  // the studio's own form
    };
    std::map<std::string, std::string> expected;
    // The items are kept in a vector because both deploys need them, while each deploy gets a list
    // of its own.
    std::vector<CProjectItem*> items;
    for (const char* name : names) {
        CProjectItemFolder* folder = std::string(name) == ".notes.txt.77.part" ? project.files : a;
        // Gives "A/page.html" for the files in A and the bare name for the one at the top. The
        // same string serves as the place on disk, the key in expected and part of the content.
        const std::string path = (folder == a ? "A/" : "") + std::string(name);
        items.push_back(project.File(folder, Local("src/" + path), name, "project " + path));
        expected[path] = "project " + path;
    }
    // Another program's temporary file beside them.
    WriteAll(Served("deploy/A/.index.html.12345.part"), "foreign");
    // Expected to survive both deploys with its own content, although it has the look of a
    // temporary file and is made to look old.
    expected["A/.index.html.12345.part"] = "foreign";
    fs::permissions(Served("deploy"), fs::perms::all);
    fs::permissions(Served("deploy/A"), fs::perms::all);

    // In the first round only the foreign file is on the server. The second round is the harder
    // one: it meets the project files the first one stored, now aged by 30 days, one of them in
    // the studio's own temporary form.
    for (int deploy = 1; deploy <= 2; ++deploy) {
        SCOPED_TRACE(deploy);
        // Whatever is on the server was last written long ago.
        for (const auto& entry : fs::recursive_directory_iterator(Served("deploy"))) {
            if (entry.is_regular_file())
                Age(entry.path().string(), std::chrono::hours(24 * 30));
        }
        // Drops the codes of the previous round, so that the last code checked below belongs to
        // this deploy.
        listener.Clear();
        auto* list = new CProjectItemList;
        for (CProjectItem* item : items)
            list->AddTail(item);
        ASSERT_TRUE(connection->StartUpload(list));
        ASSERT_TRUE(WaitForJob());
        EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
        EXPECT_EQ(Tree(Served("deploy")), expected);
    }
}

// Two deploys of one tree at once: the second starts while the first stores its first file, and
// runs to its end; neither removes the other's temporary files nor writes into them.
TEST_P(SiteTransferJobs, TwoDeploysOfOneTreeAtOnceBothEndWell) {
    CProjectItemFolder* a = project.Folder(project.files, "A");
    // big.bin is large, and comes first in the list, so that the first job announces a step while
    // this file is still being stored.
    std::map<std::string, std::string> expected = {
        {"A/big.bin", Pattern(300000, 3)}, {"A/a.txt", "a"}, {"top.txt", "top"}};
    CProjectItem* files[] = {
        project.File(a, Local("src/A/big.bin"), "big.bin", expected["A/big.bin"]),
        project.File(a, Local("src/A/a.txt"), "a.txt", "a"),
        project.File(project.files, Local("src/top.txt"), "top.txt", "top")};
    // Makes a new list over the same three items at each call, one for either deploy.
    const auto tree = [&] { return ListOf({files[0], files[1], files[2]}); };
    // The first job reports to a listener and a broadcast of its own. With the fixture's listener
    // the completions of both jobs would mix, and the counts of three each could not be told
    // apart.
    CTransferListener firstListener;
    ASSERT_TRUE(firstListener.Make());
    CBroadcastNotify firstBroadcast;
    for (UINT code : {kBroadcastProgressStep, kBroadcastProgressTransferComplete,
                      kBroadcastProgressComplete, kBroadcastProgressFinish})
        firstBroadcast.Register(&firstListener, code);
    // A second connection is needed because one that has a job running refuses to start another,
    // as AJobKeepsASecondJobAndAConnectAway shows.
    auto first = std::make_unique<CSiteFtpConnection>();
    first->SetBroadcast(&firstBroadcast);
    first->SetServerPort(static_cast<INTERNET_PORT>(server->port));
    ASSERT_TRUE(first->Connect(site));

    bool secondStarted = false;
    bool secondEnded = false;
    // Runs inside the first job's notification. Everything done in here, including the wait for
    // the second job's end, happens before the first job goes on.
    firstListener.onHeard = [&](const Heard& heard) {
        if (heard.code != kBroadcastProgressStep || secondStarted)
            return;
        // Raised before the second job starts, so another step heard while that job is waited for
        // cannot start a third one.
        secondStarted = true;
        // The first job waits here, its temporary file of big.bin open on the server.
        if (connection->StartUpload(tree()))
            secondEnded = WaitForJob();
    };
    ASSERT_TRUE(first->StartUpload(tree()));
    // The second job runs to its end inside the first one's notification, so this wait covers the
    // time of both.
    ASSERT_TRUE(WaitFor([&] { return !first->IsTransferRunning(); }, 120000));
    // Without these two checks the test would also pass if no step had been heard and the deploys
    // had never overlapped.
    EXPECT_TRUE(secondStarted);
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(firstListener.Codes().back(), kBroadcastProgressTransferComplete);
    EXPECT_EQ(firstListener.Count(kBroadcastProgressComplete), 3u);
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 3u);
    EXPECT_TRUE(corvane::modal::Records().empty());
    EXPECT_TRUE(Tree(Served("deploy")) == expected);
    // The connection goes first, while the broadcast it was given and the listener's window still
    // exist.
    first.reset();
    firstListener.DestroyWindow();
}

// A job the user ends at its question announces its stop once: the progress dialog ends on it.
TEST_P(SiteTransferJobs, ARefusedUploadAnnouncesItsStopOnce) {
    CProjectItemFolder* up = project.Folder(project.files, "..");
    CProjectItem* escaping = project.File(up, Local("esc1.txt"), "esc1.txt", "no");
    CProjectItem* fine = project.File(project.files, Local("ok.txt"), "ok.txt", "ok");
    // The question names the local file, not the remote place that was refused. Answering No ends
    // the whole job, not just this file.
    corvane::modal::ExpectMessageBox("upload the file \"" + Local("esc1.txt") + "\"", IDNO);
    ASSERT_TRUE(connection->StartUpload(ListOf({escaping, fine})));
    ASSERT_TRUE(WaitForJob());
    // The complete list of codes is compared, so a second Finish, a completion or a
    // transfer-complete code would each fail the test.
    EXPECT_EQ(listener.Codes(), std::vector<UINT>{kBroadcastProgressFinish});
    // This covers ok.txt too: it stands behind the refused file in the list and is not reached.
    EXPECT_TRUE(Tree(serverDir).empty());
}

TEST_P(SiteTransferJobs, ADownloadGoesDepthFirstAndReportsOnlyTheFolderItself) {
    WriteAll(Served("deploy/A/f1.txt"), "one");
    WriteAll(Served("deploy/A/B/f2.txt"), Pattern(3000, 2));
    WriteAll(Served("deploy/A/B/C/f3.txt"), "three");
    // Lies in the site's root but is not in the list, so it must not arrive.
    WriteAll(Served("deploy/top.txt"), "not asked for");
    if (std::string(GetParam()) == "vsftpd") {
        for (const auto& entry : fs::recursive_directory_iterator(Served("deploy")))
            fs::permissions(entry.path(), fs::perms::all);
    }
    // The project's A has no children, though the server's A has. What is fetched below it
    // therefore comes from the server's listings and not from the project.
    CProjectItemFolder* a = project.Folder(project.files, "A");
    ASSERT_TRUE(connection->StartDownload(ListOf({a}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());

    const std::map<std::string, std::string> expected = {
        {"A/f1.txt", "one"}, {"A/B/f2.txt", Pattern(3000, 2)}, {"A/B/C/f3.txt", "three"}};
    EXPECT_TRUE(Tree(localDir.string()) == expected);
    // The texts show the order of the walk: the file of A first, then that of B, then that of C,
    // each level's file before the deeper ones.
    EXPECT_EQ(StatusTexts(),
              (std::vector<std::string>{"Downloading f1.txt...", "Downloading f2.txt...",
                                        "Downloading f3.txt..."}));
    const std::vector<Heard> reported = [&] {
        std::vector<Heard> found;
        for (const Heard& h : listener.Log()) {
            if (h.code == kBroadcastFolderItemsDownloaded)
                found.push_back(h);
        }
        return found;
    }();
    ASSERT_EQ(reported.size(), 1u);
    // The report names the direct children of A and no more: the folder B, marked with d:, and
    // f1.txt. Neither C nor the files f2.txt and f3.txt appear, although they were downloaded.
    EXPECT_EQ(reported[0].text, "d:" + LocalBase() + "A\\B|" + LocalBase() + "A\\f1.txt");
    // One parent for each reported item, so a appears twice, for B and for f1.txt.
    EXPECT_EQ(listener.folderParents, (std::vector<CProjectItem*>{a, a}));
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
}

TEST_P(SiteTransferJobs, AMissingRemoteFolderStopsTheJobWithoutAMessage) {
    // The root has to exist, so that the missing folder is the one thing that can go wrong.
    fs::create_directories(Served("deploy"));
    fs::permissions(Served("deploy"), fs::perms::all);
    CProjectItemFolder* missing = project.Folder(project.files, "Missing");
    CProjectItem* later = project.File(project.files, Local("later.txt"), "later.txt", "x");
    ASSERT_TRUE(connection->StartDownload(ListOf({missing, later}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    // The job ends at the missing folder. The file behind it in the list is not reached, so no
    // completion is heard for it.
    EXPECT_EQ(listener.Codes(), std::vector<UINT>{kBroadcastProgressFinish});
    EXPECT_TRUE(corvane::modal::Records().empty());
}

TEST_P(SiteTransferJobs, AFolderThatTakesNoFilesIsPassedOver) {
    WriteAll(Served("deploy/top.txt"), "fresh");
    WriteAll(Served("deploy/Objects/o.txt"), "never");
    CProjectItemFolder* objects = project.Folder(project.files, "Objects");
    // Folders and objects are allowed but no ordinary files, and that makes the job pass over this
    // folder even though the server has a file in it.
    objects->m_dwAllowedKinds = kProjectKindFolder | kProjectKindObject;
    CProjectItem* top = project.File(project.files, Local("top.txt"), "top.txt", "stale");
    connection->m_nExistingFileDecision = 0;  // a new job asks again
    int asked = 0;
    // Returning 1 lets the download replace the local file, as the content "fresh" checked below
    // shows.
    SiteDialogServices().runReplaceFile = [&](ReplaceFileFields&) -> INT_PTR {
        ++asked;
        return 1;
    };
    ASSERT_TRUE(connection->StartDownload(ListOf({objects, top}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    // One question, for top.txt, whose local copy exists. The passed-over folder gives no reason
    // to ask.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadAll(Local("top.txt")), "fresh");
    // Being passed over means that not even the empty local folder is made.
    EXPECT_FALSE(fs::exists(Local("Objects")));
    EXPECT_EQ(listener.Count(kBroadcastFolderItemsDownloaded), 0u);
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
}

TEST_P(SiteTransferJobs, AnEmptyListCompletesAtOnceAfterMakingTheRoot) {
    // An empty list is a valid job, not an error. It still makes the remote root, which did not
    // exist before.
    ASSERT_TRUE(connection->StartUpload(new CProjectItemList));
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(fs::is_directory(Served("deploy")));
    EXPECT_EQ(listener.Codes(), std::vector<UINT>{kBroadcastProgressTransferComplete});
    listener.Clear();
    ASSERT_TRUE(connection->StartDownload(new CProjectItemList, LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(listener.Codes(), std::vector<UINT>{kBroadcastProgressTransferComplete});
}

TEST_P(SiteTransferJobs, AStopRequestEndsTheJobBetweenFiles) {
    CProjectItem* one = project.File(project.files, Local("one.txt"), "one.txt", "1");
    CProjectItem* two = project.File(project.files, Local("two.txt"), "two.txt", "2");
    // The notification runs before the job goes on, so the stop flag is up when the first file has
    // been completed and before the second one is begun.
    listener.onHeard = [](const Heard& heard) {
        if (heard.code == kBroadcastProgressComplete)
            SetTransferStopFlag(TRUE);
    };
    ASSERT_TRUE(connection->StartUpload(ListOf({one, two})));
    ASSERT_TRUE(WaitForJob());
    // The file that was finished stays on the server; a stop does not take it back.
    EXPECT_EQ(Tree(Served("deploy")), (std::map<std::string, std::string>{{"one.txt", "1"}}));
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressFinish);
    EXPECT_EQ(listener.Count(kBroadcastProgressTransferComplete), 0u);
}

TEST_P(SiteTransferJobs, ProjectNamesThatLeadOutOfTheRootAreRefused) {
    CProjectItemFolder* up = project.Folder(project.files, "..");
    // Two ways out are tried: a folder item called "..", and a file whose own name contains "../".
    // Both would end up in serverDir, beside deploy.
    CProjectItem* escaping = project.File(up, Local("esc1.txt"), "esc1.txt", "no");
    CProjectItem* named = project.File(project.files, Local("esc2.txt"), "../esc2.txt", "no");
    CProjectItem* fine = project.File(project.files, Local("ok.txt"), "ok.txt", "ok");
    // Yes after each refusal lets the job go on to ok.txt, so the job as a whole ends as a
    // complete one.
    corvane::modal::ExpectMessageBox("upload the file \"" + Local("esc1.txt") + "\"", IDYES);
    corvane::modal::ExpectMessageBox("upload the file \"" + Local("esc2.txt") + "\"", IDYES);
    ASSERT_TRUE(connection->StartUpload(ListOf({escaping, named, fine})));
    ASSERT_TRUE(WaitForJob());
    // Nothing beside the site's root folder.
    EXPECT_EQ(Tree(serverDir), (std::map<std::string, std::string>{{"deploy/ok.txt", "ok"}}));
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);

    // A download of such a folder ends the job; nothing is written beside the local folder.
    WriteAll(Served("x.txt"), "outside the root");
    listener.Clear();
    // Followed literally, the ".." folder would list the server's folder above the root, where
    // x.txt lies, and write to the parent of the local folder. The last check looks in just that
    // place.
    ASSERT_TRUE(connection->StartDownload(ListOf({up}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(listener.Codes(), std::vector<UINT>{kBroadcastProgressFinish});
    EXPECT_FALSE(fs::exists(localDir.parent_path() / "x.txt"));
}

TEST_P(SiteTransferJobs, DownloadsGoNoDeeperThanTheBound) {
    // With the folders added below there are kSiteMaxFolderDepth + 9 nested folders named d, and
    // the only file lies in the innermost one.
    std::string path = "deploy/d";
    for (int level = 0; level < kSiteMaxFolderDepth + 8; ++level)
        path += "/d";
    WriteAll(Served(path + "/deep.txt"), "deep");
    if (std::string(GetParam()) == "vsftpd") {
        for (const auto& entry : fs::recursive_directory_iterator(Served("deploy")))
            fs::permissions(entry.path(), fs::perms::all);
    }
    CProjectItemFolder* d = project.Folder(project.files, "d");
    ASSERT_TRUE(connection->StartDownload(ListOf({d}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressFinish);
    // No file arrives, since the only one lies below the bound. Folders made on the way down may
    // remain, and their depth is measured next.
    EXPECT_TRUE(Tree(localDir.string()).empty());
    int deepest = 0;
    for (const auto& entry : fs::recursive_directory_iterator(localDir)) {
        const fs::path relative = fs::relative(entry.path(), localDir);
        // The depth is the number of parts in the relative path: d/d/d counts as 3.
        deepest =
            std::max(deepest, static_cast<int>(std::distance(relative.begin(), relative.end())));
    }
    // The server has kSiteMaxFolderDepth + 9 levels, so this fails if the job went all the way
    // down.
    EXPECT_LE(deepest, kSiteMaxFolderDepth + 2);
}

TEST_P(SiteTransferJobs, AJobKeepsASecondJobAndAConnectAway) {
    // The file exists on both sides, so the job has to ask before replacing it. That question is
    // the moment at which the job is surely running.
    WriteAll(Served("deploy/same.txt"), "server");
    fs::permissions(Served("deploy"), fs::perms::all);
    CProjectItem* same = project.File(project.files, Local("same.txt"), "same.txt", "local");
    // Both start as TRUE, so the checks for FALSE below also fail if the question was never asked.
    BOOL secondStarted = TRUE;
    BOOL connected = TRUE;
    SiteDialogServices().runReplaceFile = [&](ReplaceFileFields&) -> INT_PTR {
        secondStarted = connection->StartUpload(new CProjectItemList);
        connected = connection->Connect(site);
        return 1;
    };
    ASSERT_TRUE(connection->StartDownload(ListOf({same}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(connected);
    // The refused attempts must not disturb the running job: its file still arrives and it still
    // ends as complete.
    EXPECT_EQ(ReadAll(Local("same.txt")), "server");
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
}

INSTANTIATE_TEST_SUITE_P(SiteTransfer, SiteTransferJobs, ::testing::Values("pyftpdlib", "vsftpd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Puts the server's name into the test's name. Without this function
                             // googletest would number the cases.
                             return std::string(info.param);
                         });

// ---- The scripted server ----------------------------------------------------------------------

class SiteTransferPeer : public SiteTransferJobs {};

TEST_P(SiteTransferPeer, AFailedFileIsAskedAboutAndNotReported) {
    // The file is there in full on disk; its transfer is what has to fail. The second file in the
    // same folder shows that the job goes on after the answer Yes.
    WriteAll(Served("deploy/A/drop-x.bin"), Pattern(40000));
    WriteAll(Served("deploy/A/ok.txt"), "ok");
    CProjectItemFolder* a = project.Folder(project.files, "A");
    // A file found through its folder is named alone in the question. A file listed by itself is
    // named with its remote path, as the next test expects.
    corvane::modal::ExpectMessageBox(
        "An error occurred while attempting to download the file \"drop-x.bin\". Continue "
        "downloading files?",
        IDYES);
    ASSERT_TRUE(connection->StartDownload(ListOf({a}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    // Nothing of the failed file may stay behind, not even the part that arrived.
    EXPECT_EQ(Tree(localDir.string()), (std::map<std::string, std::string>{{"A/ok.txt", "ok"}}));
    const auto heard = listener.Log();
    const auto report = std::find_if(heard.begin(), heard.end(), [](const Heard& h) {
        return h.code == kBroadcastFolderItemsDownloaded;
    });
    // ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(report, heard.end());
    // The folder's report leaves out the failed file, so the project gets no item for a file that
    // is not on disk.
    EXPECT_EQ(report->text, LocalBase() + "A\\ok.txt");
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    ASSERT_EQ(corvane::modal::Records().size(), 1u);
    EXPECT_EQ(corvane::modal::Records()[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
}

TEST_P(SiteTransferPeer, NoAfterAFailedFileEndsTheJob) {
    WriteAll(Served("deploy/drop-y.bin"), Pattern(40000));
    CProjectItem* dropped = project.File(project.files, Local("drop-y.bin"), "drop-y.bin", "old");
    CProjectItem* after = project.File(project.files, Local("after.txt"), "after.txt", "old");
    WriteAll(Served("deploy/after.txt"), "new");
    SiteDialogServices().runReplaceFile = [](ReplaceFileFields& fields) -> INT_PTR {
        // The answer holds for after.txt as well, so a missing question cannot be the reason that
        // file stays old.
        fields.applyToAll = TRUE;
        return 1;
    };
    corvane::modal::ExpectMessageBox("download the file \"" + testDir + "/deploy/drop-y.bin\"",
                                     IDNO);
    ASSERT_TRUE(connection->StartDownload(ListOf({dropped, after}), LocalBase().c_str()));
    ASSERT_TRUE(WaitForJob());
    // The user agreed to the replacement, yet the old content is still there: the local file may
    // be replaced only once the transfer has succeeded.
    EXPECT_EQ(ReadAll(Local("drop-y.bin")), "old");
    EXPECT_EQ(ReadAll(Local("after.txt")), "old");
    EXPECT_EQ(listener.Codes().back(), kBroadcastProgressFinish);
    EXPECT_EQ(listener.Count(kBroadcastProgressFinish), 1u);
    EXPECT_EQ(listener.Count(kBroadcastProgressTransferComplete), 0u);
}

TEST_P(SiteTransferPeer, HostileListingsGiveOnlyEntriesOfTheFolder) {
    // The same checks run on two folders whose listings come in different styles. Both folders
    // hold the same real entries on disk.
    for (const char* folder : {"hostile-unix", "hostile-dos"}) {
        SCOPED_TRACE(folder);
        const std::string served = std::string("deploy/") + folder + "/";
        // The real entries behind the listing's ordinary names.
        WriteAll(Served(served + "name with  blanks.txt"), "blanks");
        WriteAll(Served(served + "link"), "link");
        fs::create_directories(Served(served + "sub folder"));
        // The second round has to start with an empty local folder, or entries of the first one
        // would be found in its tree.
        fs::remove_all(localDir);
        fs::create_directories(localDir);
        listener.Clear();
        corvane::modal::ClearRecords();
        CProjectItemFolder* hostile = project.Folder(project.files, folder);
        ASSERT_TRUE(connection->StartDownload(ListOf({hostile}), LocalBase().c_str()));
        ASSERT_TRUE(WaitForJob());
        // The two blanks in the name must survive the parsing of the listing line. Of the real
        // entries, link is expected just in the unix round.
        std::map<std::string, std::string> expected = {
            {std::string(folder) + "/name with  blanks.txt", "blanks"}};
        if (std::string(folder) == "hostile-unix")
            expected[std::string(folder) + "/link"] = "link";
        EXPECT_EQ(Tree(localDir.string()), expected);
        EXPECT_TRUE(fs::is_directory(localDir / folder / "sub folder"));
        EXPECT_FALSE(fs::exists(localDir.parent_path() / "x"));
        EXPECT_FALSE(fs::exists(localDir / folder / "a"));
        // Entries that are refused in a listing are skipped and do not end the job, unlike a
        // project folder that leads out of the root.
        EXPECT_EQ(listener.Codes().back(), kBroadcastProgressTransferComplete);
    }
}

// Runs against the scripted server alone, as these tests need failures and listings that an
// ordinary server would not produce.
INSTANTIATE_TEST_SUITE_P(SiteTransfer, SiteTransferPeer, ::testing::Values("peer"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
