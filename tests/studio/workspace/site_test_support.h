#pragma once
// What the site connection's and the transfer jobs' tests share: a window that writes down the
// transfer broadcasts it gets (and frees what they carry, as the project view does), a fixture
// with a private FTP server, a site for it and a connection whose broadcasts reach that window,
// and functions for the files on both sides.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "studio/services/broadcast.h"
#include "studio/workspace/site_dialogs.h"
#include "studio/workspace/site_ftp_connection.h"
#include "support/test_ftp.h"

namespace corvane::test {

namespace fs = std::filesystem;

// One broadcast as the window got it; text is the status text, the removed path, or the
// downloaded items' paths ("d:" for folders) joined by "|".
struct Heard {
    UINT code;
    std::string text;
    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << std::hex << heard.code << std::dec << "{" << heard.text << "}";
}

class CTransferListener : public CWnd {
public:
    bool Make() {
        return CreateEx(0, nullptr, "listener", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr) != FALSE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != BroadcastMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        Heard heard{static_cast<UINT>(wParam), {}};
        if (wParam == kBroadcastProgressText) {
            heard.text = reinterpret_cast<const char*>(lParam);
        } else if (wParam == kBroadcastDownloadedFileRemoved) {
            auto* paths = reinterpret_cast<CStringList*>(lParam);
            for (POSITION pos = paths->GetHeadPosition(); pos != nullptr;)
                heard.text += paths->GetNext(pos).Str();
            delete paths;
        } else if (wParam == kBroadcastFolderItemsDownloaded) {
            auto* items = reinterpret_cast<CProjectItemList*>(lParam);
            for (POSITION pos = items->GetHeadPosition(); pos != nullptr;) {
                CProjectItem* item = items->GetNext(pos);
                if (!heard.text.empty())
                    heard.text += "|";
                if (item->IsFolder())
                    heard.text +=
                        "d:" + static_cast<CProjectItemFolder*>(item)->m_strLocalPath.Str();
                else
                    heard.text += static_cast<CProjectItemFile*>(item)->m_strPath.Str();
                folderParents.push_back(item->m_pParent);
                delete item;
            }
            delete items;
        }
        heard_.push_back(heard);
        if (onHeard)
            onHeard(heard);
        return 0;
    }

    const std::vector<Heard>& Log() const { return heard_; }
    void Clear() { heard_.clear(); }
    size_t Count(UINT code) const {
        size_t n = 0;
        for (const Heard& h : heard_)
            n += h.code == code ? 1 : 0;
        return n;
    }
    std::vector<UINT> Codes(bool withSteps = false) const {
        std::vector<UINT> codes;
        for (const Heard& h : heard_) {
            if (withSteps || h.code != kBroadcastProgressStep)
                codes.push_back(h.code);
        }
        return codes;
    }

    std::function<void(const Heard&)> onHeard;
    std::vector<CProjectItem*> folderParents;
    bool offGuiThread = false;

private:
    std::vector<Heard> heard_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Sets the file's modification time that long before now, as a transfer that ended then left it.
inline void Age(const std::string& path, std::chrono::hours age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Bytes that differ from block to block.
inline std::string Pattern(size_t size, int seed = 0) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
    return data;
}

// Every regular file below the folder, by its path relative to it, with its contents.
inline std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path().string());
    }
    return files;
}

// A fixture with one kind of server. The server's writable folder is emptied for each test
// into a folder of the test's own; the local side gets a fresh temporary folder.
class SiteFtpFixture : public GuiTest {
protected:
    void StartServer(const std::string& kind) {
        std::string why;
        server = TestFtp::Get(kind, &why);
        if (server == nullptr)
            GTEST_SKIP() << why;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '-';
        }
        testDir = (server->dir == "/" ? "" : server->dir) + "/" + name;
        serverDir = server->root + "/" + name;
        fs::remove_all(serverDir);
        fs::create_directories(serverDir);
        // vsftpd writes as its own account.
        if (kind.starts_with("vsftpd"))
            fs::permissions(serverDir, fs::perms::all);
        site.m_strSiteName = "Test Site";
        site.m_strAddress = server->host.c_str();
        site.m_strUserName = server->user.c_str();
        site.m_strPassword = server->password.c_str();
        site.m_bSavePassword = TRUE;
        site.m_strRemoteDirectory = testDir.c_str();
        site.m_bPassive = TRUE;
    }

    void SetUp() override {
        GuiTest::SetUp();
        SetTransferStopFlag(FALSE);
        ASSERT_TRUE(listener.Make());
        for (UINT code :
             {kBroadcastFolderItemsDownloaded, kBroadcastDownloadedFileRemoved,
              kBroadcastProgressStep, kBroadcastProgressTransferComplete, kBroadcastProgressText,
              kBroadcastProgressComplete, kBroadcastProgressReset, kBroadcastProgressFinish})
            broadcast.Register(&listener, code);
        connection = std::make_unique<CSiteFtpConnection>();
        connection->SetBroadcast(&broadcast);
        // A folder of its own around the local folder: the tests look beside it for files a
        // hostile name must not reach, and the shared temporary folder may hold anything.
        localRoot = fs::temp_directory_path() /
                    ("corvane-sites-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        localDir = localRoot / "a-folder-name-longer-than-a-status-line";
        fs::remove_all(localRoot);
        fs::create_directories(localDir);
    }

    void TearDown() override {
        connection.reset();
        SiteDialogServices() = SiteDialogs();
        SetTransferStopFlag(FALSE);
        corvane::win::PumpMessages();
        listener.DestroyWindow();
        fs::remove_all(localRoot);
        if (!serverDir.empty())
            fs::remove_all(serverDir);
        GuiTest::TearDown();
    }

    bool Connected() {
        if (server == nullptr)
            return false;
        connection->SetServerPort(static_cast<INTERNET_PORT>(server->port));
        return connection->Connect(site) != FALSE;
    }

    // Waits, keeping the GUI thread's messages flowing, until the job has ended.
    bool WaitForJob() {
        return WaitFor([&] { return !connection->IsTransferRunning(); }, 120000);
    }

    std::string Local(const std::string& relative) const { return (localDir / relative).string(); }
    std::string Served(const std::string& relative) const { return serverDir + "/" + relative; }

    const FtpServer* server = nullptr;
    std::string testDir;    // the site's remote directory
    std::string serverDir;  // the local folder behind it
    fs::path localRoot;
    fs::path localDir;
    CProjectItemSite site{nullptr, 0};
    CBroadcastNotify broadcast;
    CTransferListener listener;
    std::unique_ptr<CSiteFtpConnection> connection;
    static inline int counter = 0;
};

}  // namespace corvane::test
