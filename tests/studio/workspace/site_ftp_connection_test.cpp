// The site connection against real FTP servers (pyftpdlib, its scripted peer, and vsftpd where
// it runs): the log-in loop and the reuse of an open connection, single files both ways with
// their progress broadcasts, the replace questions, and transfers that break or stop midway.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/win32/modal_service.h"
#include "studio/workspace/site_test_support.h"
#include "support/captured_log.h"

namespace {

using namespace corvane::test;

size_t CountInLog(const FtpServer& server, const std::string& text) {
    std::istringstream lines(ReadAll(server.log));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The log-ins the server has seen so far.
size_t LoginCount(const FtpServer& server) {
    return CountInLog(server, server.kind == "vsftpd" ? "OK LOGIN" : "logged in.");
}

bool IsReadOnly(const std::string& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Leftovers of a transfer beside the files of a folder.
std::vector<std::string> PartFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".part") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// ---- Log-in --------------------------------------------------------------------------------

class SiteFtpConnect : public SiteFtpFixture {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer("pyftpdlib");
    }
};

TEST_F(SiteFtpConnect, ARememberedPasswordConnectsAndTheSameSiteReusesTheConnection) {
    site.m_strRemoteDirectory.Empty();
    const size_t before = LoginCount(*server);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(connection->GetHomeDirectory(), "/");
    // No directory of its own: the log-in directory is the top of every transfer.
    EXPECT_EQ(connection->GetRootDirectory(), "/");
    CFtpConnection* first = connection->GetConnection();
    ASSERT_TRUE(Connected());
    EXPECT_EQ(connection->GetConnection(), first);
    EXPECT_EQ(LoginCount(*server), before + 1);

    // Another site of the same server and user: the connection stays, back in the home folder.
    ASSERT_TRUE(first->SetCurrentDirectory(testDir.c_str()));
    CProjectItemSite other(nullptr, 0);
    other.CopyFrom(site);
    other.m_strSiteName = "Other";
    other.m_strRemoteDirectory = testDir.c_str();
    ASSERT_TRUE(connection->Connect(other));
    EXPECT_EQ(connection->GetConnection(), first);
    EXPECT_EQ(connection->GetRootDirectory(), testDir.c_str());
    CString current;
    ASSERT_TRUE(first->GetCurrentDirectory(current));
    EXPECT_EQ(current, "/");
    EXPECT_EQ(LoginCount(*server), before + 1);
}

TEST_F(SiteFtpConnect, ARefusedLogInShowsTheMessageThenTheDialogUntilCancel) {
    site.m_strPassword = "wrong";
    site.m_bSavePassword = FALSE;
    std::vector<std::string> presets;
    int round = 0;
    SiteDialogServices().runLogin = [&](SiteLoginFields& fields) -> INT_PTR {
        presets.push_back(fields.userName.Str());
        ++round;
        if (round == 3)
            return IDCANCEL;
        fields.password = "still wrong";
        return IDOK;
    };
    corvane::modal::ExpectMessageBox("Could not connect to the site Test Site.  Check the user",
                                     IDOK);
    corvane::modal::ExpectMessageBox("Could not connect to the site Test Site.", IDOK);
    EXPECT_FALSE(Connected());
    EXPECT_EQ(round, 3);
    EXPECT_EQ(presets, std::vector<std::string>(3, server->user));
    EXPECT_EQ(connection->GetConnection(), nullptr);
    // The dialog's password went into the site; without "remember" the flag stays clear.
    EXPECT_EQ(site.m_strPassword, "still wrong");
    EXPECT_FALSE(site.m_bSavePassword);
    for (const auto& record : corvane::modal::Records()) {
        EXPECT_EQ(record.caption, "Corvane Studio");
        EXPECT_EQ(record.flags, UINT(MB_OK | MB_ICONERROR));
    }
}

TEST_F(SiteFtpConnect, AStoredPasswordTheServerRefusesIsAskedForAndRemembered) {
    site.m_strPassword = "wrong";
    SiteDialogServices().runLogin = [&](SiteLoginFields& fields) -> INT_PTR {
        fields.password = server->password.c_str();
        fields.remember = TRUE;
        return IDOK;
    };
    corvane::modal::ExpectMessageBox("Could not connect to the site Test Site.", IDOK);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(site.m_strPassword, server->password.c_str());
    EXPECT_TRUE(site.m_bSavePassword);
    EXPECT_TRUE(connection->GetSite().IsSameSite(site));
}

TEST_F(SiteFtpConnect, NoAddressOrACancelledLogInGivesNoConnection) {
    site.m_strAddress.Empty();
    EXPECT_FALSE(Connected());  // no message either
    site.m_strAddress = server->host.c_str();
    site.m_bSavePassword = FALSE;
    EXPECT_FALSE(Connected());  // no dialog installed: cancelled
    EXPECT_EQ(connection->GetConnection(), nullptr);
}

TEST_F(SiteFtpConnect, ThePasswordReachesNoTrace) {
    static std::mutex mutex;
    static std::vector<std::string> lines;
    lines.clear();
    InternetSetFtpTrace(
        [](void*, const char* line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        },
        nullptr);
    site.m_strPassword = "wrong-and-secret";
    SiteDialogServices().runLogin = [&](SiteLoginFields& fields) -> INT_PTR {
        fields.password = server->password.c_str();
        return IDOK;
    };
    corvane::modal::ExpectMessageBox("Could not connect", IDOK);
    const bool connected = Connected();
    WriteAll(Local("up.txt"), "text");
    const int sent = connection->UploadFile(Local("up.txt").c_str(), "up.txt");
    InternetSetFtpTrace(nullptr, nullptr);
    ASSERT_TRUE(connected);
    EXPECT_EQ(sent, 4);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(server->password), std::string::npos) << line;
        EXPECT_EQ(line.find("wrong-and-secret"), std::string::npos) << line;
    }
    for (const auto& record : corvane::modal::Records())
        EXPECT_EQ(record.text.find("wrong-and-secret"), std::string::npos);
}

class SiteFtpDropped : public SiteFtpFixture {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer("peer");
    }
};

TEST_F(SiteFtpDropped, AConnectionTheServerDroppedIsOpenedAgainWithoutAsking) {
    ASSERT_TRUE(Connected());
    CFtpConnection* first = connection->GetConnection();
    const size_t closed = CountInLog(*server, "FTP session closed");
    // The scripted server closes the session after this command.
    first->CreateDirectory("close-after");
    for (int i = 0; i < 200 && CountInLog(*server, "FTP session closed") == closed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t before = LoginCount(*server);
    ASSERT_TRUE(Connected());  // no dialog is installed: asking would fail
    CString current;
    EXPECT_TRUE(connection->GetConnection()->GetCurrentDirectory(current));
    EXPECT_EQ(current, connection->GetHomeDirectory());
    EXPECT_GT(LoginCount(*server), before);
}

// ---- Files ---------------------------------------------------------------------------------

class SiteFtpFiles : public SiteFtpFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer(GetParam());
        if (server == nullptr)
            return;
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(connection->GetConnection()->SetCurrentDirectory(testDir.c_str()));
    }
};

TEST_P(SiteFtpFiles, FilesGoBothWaysWholeWithTheirProgress) {
    struct Case {
        size_t size;
        size_t steps;  // full blocks of size / 20 bytes (a short file is one block)
    };
    const Case cases[] = {{0, 0}, {7, 1}, {20, 20}, {80013, 20}, {401, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = Pattern(c.size, int(c.size));
        const std::string name = "f" + std::to_string(c.size) + ".bin";
        WriteAll(Local(name), data);

        listener.Clear();
        EXPECT_EQ(connection->UploadFile(Local(name).c_str(), name.c_str()), int(c.size));
        EXPECT_TRUE(ReadAll(Served(name)) == data);
        std::vector<Heard> expected = {{kBroadcastProgressReset, {}}};
        // The local path, cut to its last part to fit the dialog's line.
        expected.push_back({kBroadcastProgressText,
                            c.size == 0 ? "Uploading .../" + name + "..."
                                        : "Uploading .../" + name +
                                              "...\nSize: " + std::to_string(c.size) + " bytes"});
        for (size_t i = 0; i < c.steps; ++i)
            expected.push_back({kBroadcastProgressStep, {}});
        expected.push_back({kBroadcastProgressComplete, {}});
        EXPECT_EQ(listener.Log(), expected);

        listener.Clear();
        EXPECT_EQ(connection->DownloadFile(name.c_str(), Local("back-" + name).c_str()),
                  int(c.size));
        EXPECT_TRUE(ReadAll(Local("back-" + name)) == data);
        expected[1].text =
            c.size == 0 ? "Downloading " + name + "..."
                        : "Downloading " + name + "...\nSize: " + std::to_string(c.size) + " bytes";
        EXPECT_EQ(listener.Log(), expected);
    }
    EXPECT_TRUE(PartFiles(serverDir).empty());
    EXPECT_TRUE(PartFiles(localDir.string()).empty());
    EXPECT_FALSE(listener.offGuiThread);
}

TEST_P(SiteFtpFiles, AStoppedUploadLeavesTheLiveFileAsItWas) {
    WriteAll(Served("live.bin"), "the version on the site");
    WriteAll(Local("live.bin"), Pattern(100000));
    listener.onHeard = [](const Heard& heard) {
        if (heard.code == kBroadcastProgressStep)
            SetTransferStopFlag(TRUE);
    };
    EXPECT_EQ(connection->UploadFile(Local("live.bin").c_str(), "live.bin"), -1);
    EXPECT_EQ(listener.Count(kBroadcastProgressStep), 1u);
    EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 0u);
    EXPECT_EQ(ReadAll(Served("live.bin")), "the version on the site");
    EXPECT_TRUE(PartFiles(serverDir).empty());
    // The connection is still in the folder and usable.
    listener.onHeard = nullptr;
    SetTransferStopFlag(FALSE);
    EXPECT_EQ(connection->UploadFile(Local("live.bin").c_str(), "live.bin"), 100000);
    EXPECT_TRUE(ReadAll(Served("live.bin")) == Pattern(100000));
}

TEST_P(SiteFtpFiles, ASuccessfulUploadRemovesWhatFailedUploadsOfTheFileLeft) {
    // Temporary files of the studio whose transfer broke days ago, before they could remove them.
    const char* stale[] = {".live.bin.corvane-0123abcd-7.part",
                           ".live.bin.corvane-ffffffff-1.part"};
    struct Kept {
        const char* name;
        int hours;  // how long ago it was last written
    };
    const Kept others[] = {
        // The temporary file of a transfer still running, of another job or another studio.
        {".live.bin.corvane-0123abcd-8.part", 0},
        {".live.bin.corvane-0123abcd-9.part", 30},
        // Another program's, or another file's.
        {".live.bin.12345.part", 100},
        {".live.bin.7.part", 100},
        {".other.bin.corvane-0123abcd-7.part", 100},
        // Not of the studio's form.
        {".live.bin.corvane-0123ABCD-7.part", 100},
        {".live.bin.corvane-0123abcd-.part", 100},
        {".live.bin.corvane-123abcd-7.part", 100},
        {".live.bin.corvane-0123abcd-7x.part", 100},
        {"live.bin.corvane-0123abcd-7.part", 100},
        {".live.bin.corvane-0123abcd-7.part.keep", 100},
    };
    for (const char* name : stale) {
        WriteAll(Served(name), "half");
        Age(Served(name), std::chrono::hours(50));
    }
    for (const Kept& other : others) {
        WriteAll(Served(other.name), "other");
        Age(Served(other.name), std::chrono::hours(other.hours));
    }
    WriteAll(Local("live.bin"), Pattern(5000));
    EXPECT_EQ(connection->UploadFile(Local("live.bin").c_str(), "live.bin"), 5000);
    EXPECT_TRUE(ReadAll(Served("live.bin")) == Pattern(5000));
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(Served(name))) << name;
    for (const Kept& other : others)
        EXPECT_EQ(ReadAll(Served(other.name)), "other") << other.name;
    EXPECT_EQ(listener.Log().back(), (Heard{kBroadcastProgressComplete, {}}));
}

TEST_P(SiteFtpFiles, AStoppedDownloadLeavesTheLocalFileAsItWas) {
    WriteAll(Served("big.bin"), Pattern(100000));
    WriteAll(Local("big.bin"), "kept");
    connection->m_nExistingFileDecision = 1;
    listener.onHeard = [](const Heard& heard) {
        if (heard.code == kBroadcastProgressStep)
            SetTransferStopFlag(TRUE);
    };
    EXPECT_EQ(connection->DownloadFile("big.bin", Local("big.bin").c_str()), -1);
    EXPECT_EQ(ReadAll(Local("big.bin")), "kept");
    // The file is still there: nothing to report as removed.
    EXPECT_EQ(listener.Count(kBroadcastDownloadedFileRemoved), 0u);
    EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 0u);

    // A new file that stops midway is not left behind, and the project view hears of it.
    listener.Clear();
    EXPECT_EQ(connection->DownloadFile("big.bin", Local("new.bin").c_str()), -1);
    EXPECT_FALSE(fs::exists(Local("new.bin")));
    EXPECT_EQ(listener.Log().back(), (Heard{kBroadcastDownloadedFileRemoved, Local("new.bin")}));
    EXPECT_TRUE(PartFiles(localDir.string()).empty());
}

TEST_P(SiteFtpFiles, MissingFilesFailOnBothSides) {
    EXPECT_EQ(connection->DownloadFile("absent.txt", Local("absent.txt").c_str()), -1);
    EXPECT_FALSE(fs::exists(Local("absent.txt")));
    EXPECT_EQ(connection->UploadFile(Local("absent.txt").c_str(), "absent.txt"), -1);
    EXPECT_TRUE(listener.Log().empty());
}

TEST_P(SiteFtpFiles, NoWithApplyToAllSkipsOnlyFilesThatExistLocally) {
    WriteAll(Served("a.txt"), "new a");
    WriteAll(Served("b.txt"), "new b");
    WriteAll(Local("a.txt"), "old a");
    int asked = 0;
    bool onGui = true;
    SiteDialogServices().runReplaceFile = [&](ReplaceFileFields& fields) -> INT_PTR {
        ++asked;
        onGui = onGui && QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_TRUE(fields.question.IsEmpty());
        EXPECT_EQ(fields.defaultButton, 0u);
        fields.applyToAll = TRUE;
        return 2;
    };
    std::atomic<int> result{-2};
    // From a worker thread, as a job asks; the dialog still runs on the GUI thread.
    std::thread worker([&] { result = connection->DownloadFile("a.txt", Local("a.txt").c_str()); });
    ASSERT_TRUE(WaitFor([&] { return result != -2; }, 30000));
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(ReadAll(Local("a.txt")), "old a");
    EXPECT_EQ(connection->m_nExistingFileDecision, 0);
    // A file that is not there is fetched without a question.
    EXPECT_EQ(connection->DownloadFile("b.txt", Local("b.txt").c_str()), 5);
    EXPECT_EQ(ReadAll(Local("b.txt")), "new b");
    WriteAll(Local("c.txt"), "old c");
    EXPECT_EQ(connection->DownloadFile("b.txt", Local("c.txt").c_str()), 0);
    EXPECT_EQ(ReadAll(Local("c.txt")), "old c");
    EXPECT_EQ(asked, 1);
}

TEST_P(SiteFtpFiles, ReadOnlyFilesAreAskedAboutEachTimeUnlessReplacedForAll) {
    WriteAll(Served("r.txt"), "fresh");
    for (const char* name : {"r1.txt", "r2.txt", "r3.txt"}) {
        WriteAll(Local(name), "stale");
        fs::permissions(Local(name), fs::perms::owner_read | fs::perms::group_read);
    }
    std::vector<ReplaceFileFields> seen;
    std::vector<INT_PTR> answers = {2, 1};
    SiteDialogServices().runReplaceFile = [&](ReplaceFileFields& fields) -> INT_PTR {
        seen.push_back(fields);
        fields.applyToAll = TRUE;
        const INT_PTR answer = answers[seen.size() - 1];
        return answer;
    };
    // No for all on a read-only file: the next read-only file is asked about again.
    EXPECT_EQ(connection->DownloadFile("r.txt", Local("r1.txt").c_str()), 0);
    EXPECT_EQ(connection->m_nReadOnlyFileDecision, -1);
    EXPECT_EQ(connection->DownloadFile("r.txt", Local("r2.txt").c_str()), 5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].question,
              "The file you are downloading already exists and is read-only.  Do you want to "
              "replace it?");
    EXPECT_EQ(seen[0].defaultButton, 2u);
    EXPECT_EQ(ReadAll(Local("r1.txt")), "stale");
    EXPECT_TRUE(IsReadOnly(Local("r1.txt")));
    // Yes for all: replaced, writable, and the third one without a question.
    EXPECT_EQ(ReadAll(Local("r2.txt")), "fresh");
    EXPECT_FALSE(IsReadOnly(Local("r2.txt")));
    EXPECT_EQ(connection->DownloadFile("r.txt", Local("r3.txt").c_str()), 5);
    EXPECT_EQ(ReadAll(Local("r3.txt")), "fresh");
    EXPECT_EQ(seen.size(), 2u);
}

TEST_P(SiteFtpFiles, WithoutAReplaceDialogAnExistingFileIsKept) {
    WriteAll(Served("k.txt"), "server");
    WriteAll(Local("k.txt"), "local");
    EXPECT_EQ(connection->DownloadFile("k.txt", Local("k.txt").c_str()), 0);
    EXPECT_EQ(ReadAll(Local("k.txt")), "local");
}

INSTANTIATE_TEST_SUITE_P(SiteFtp, SiteFtpFiles, ::testing::Values("pyftpdlib", "vsftpd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---- A server that renames onto no existing file ---------------------------------------------

class SiteFtpNoOverwrite : public SiteFtpFixture {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer("no-overwrite");
        if (server == nullptr)
            return;
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(connection->GetConnection()->SetCurrentDirectory(testDir.c_str()));
    }
};

TEST_F(SiteFtpNoOverwrite, AnExistingFileIsReplacedAndTheLogTellsHow) {
    corvane::test::CapturedLog log;
    WriteAll(Served("live.bin"), "the version on the site");
    for (int version = 1; version <= 2; ++version) {
        SCOPED_TRACE(version);
        WriteAll(Local("live.bin"), Pattern(5000, version));
        EXPECT_EQ(connection->UploadFile(Local("live.bin").c_str(), "live.bin"), 5000);
        EXPECT_TRUE(ReadAll(Served("live.bin")) == Pattern(5000, version));
        EXPECT_EQ(listener.Log().back(), (Heard{kBroadcastProgressComplete, {}}));
    }
    EXPECT_TRUE(PartFiles(serverDir).empty());
    const std::string said =
        "SITES: The server refused to rename onto the existing file live.bin (550 Can't rename: "
        "file already exists.): the file was removed and the new version renamed in its place";
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(), said), 2);
    // A new file takes one rename, and nothing is said.
    log.Lines().clear();
    WriteAll(Local("new.bin"), "new");
    EXPECT_EQ(connection->UploadFile(Local("new.bin").c_str(), "new.bin"), 3);
    EXPECT_EQ(ReadAll(Served("new.bin")), "new");
    EXPECT_TRUE(log.Lines().empty());
}

// The live file goes only when the server refused the new name: a temporary file that is gone
// (its old name refused) fails the upload and costs nothing.
TEST_F(SiteFtpNoOverwrite, ATemporaryFileThatVanishedLeavesTheLiveFile) {
    WriteAll(Served("live.bin"), "the version on the site");
    WriteAll(Local("live.bin"), Pattern(100000));
    listener.onHeard = [&](const Heard& heard) {
        if (heard.code != kBroadcastProgressStep)
            return;
        for (const std::string& part : PartFiles(serverDir))
            fs::remove(part);
    };
    EXPECT_EQ(connection->UploadFile(Local("live.bin").c_str(), "live.bin"), -1);
    EXPECT_EQ(ReadAll(Served("live.bin")), "the version on the site");
    EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 0u);
}

// ---- Transfers the server breaks --------------------------------------------------------------

class SiteFtpBroken : public SiteFtpFixture {
protected:
    void SetUp() override {
        SiteFtpFixture::SetUp();
        StartServer("peer");
    }

    void Reconnect() {
        connection = std::make_unique<CSiteFtpConnection>();
        connection->SetBroadcast(&broadcast);
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(connection->GetConnection()->SetCurrentDirectory(testDir.c_str()));
    }
};

TEST_F(SiteFtpBroken, AFileCutShortFailsAndLeavesNothingBehind) {
    // drop-: the data connection breaks halfway; short-: the server ends cleanly halfway. The
    // files are large enough that the break comes after the transfer began.
    struct Case {
        const char* name;
        size_t size;
    };
    const Case cases[] = {{"drop-a.bin", 1024 * 1024}, {"short-b.bin", 1024 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Served(c.name), Pattern(c.size));
        WriteAll(Local(std::string("kept-") + c.name), "kept");
        Reconnect();
        connection->m_nExistingFileDecision = 1;
        listener.Clear();
        EXPECT_EQ(connection->DownloadFile(c.name, Local(std::string("kept-") + c.name).c_str()),
                  -1);
        EXPECT_EQ(listener.Count(kBroadcastProgressReset), 1u);
        EXPECT_EQ(ReadAll(Local(std::string("kept-") + c.name)), "kept");
        EXPECT_EQ(listener.Count(kBroadcastProgressComplete), 0u);
        EXPECT_EQ(listener.Count(kBroadcastDownloadedFileRemoved), 0u);
        // A broken transfer can spoil the next one on the same connection (the server answers
        // it on the stale data connection): each case starts on a connection of its own.
        Reconnect();
        listener.Clear();
        EXPECT_EQ(connection->DownloadFile(c.name, Local(c.name).c_str()), -1);
        EXPECT_EQ(listener.Count(kBroadcastProgressReset), 1u);
        EXPECT_FALSE(fs::exists(Local(c.name)));
        EXPECT_EQ(listener.Count(kBroadcastDownloadedFileRemoved), 1u);
    }
    EXPECT_TRUE(PartFiles(localDir.string()).empty());
    Reconnect();
    WriteAll(Served("whole.txt"), "whole");
    EXPECT_EQ(connection->DownloadFile("whole.txt", Local("whole.txt").c_str()), 5);
}

}  // namespace
