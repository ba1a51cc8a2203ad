/*
 * Checks the FTP client classes and the listing parser behind them. The parser tests feed single
 * lines to FtpParseListLine without a network. The server tests take a server from TestFtp, skip
 * when there is none, and compare what the client does with the server's own folder on the disk
 * and with its log, so that client and server are not judged by the client alone. A last group
 * talks to a peer that breaks transfers, sends odd listings and drops connections. In all of them
 * an open file must be closed before its connection is used for anything else.
 */
#include "platform/inet/ftp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_ftp.h"

namespace {

using corvane::test::FtpServer;
using corvane::test::TestFtp;

// The block size of the transfer loops. A file of 300 * 1024 + 17 = 307217 bytes goes as 76 full
// blocks and one of 3217 bytes.
constexpr UINT kBlock = 4000;

// Reads the disk directly, past the FTP client. A file that cannot be opened reads as an empty
// text.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteLocal(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Every byte value, in an order that repeats only after many blocks.
std::string Bytes(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Since 7 is odd, i * 7 runs through all 256 values before it repeats, and the other two
        // terms shift each later run. Bytes 0, 1 and 2 are 0, 7 and 14, while byte 256 is 1792 +
        // 1, which leaves 1 and not 0. Blocks lost or swapped therefore show in a comparison.
        data[i] = static_cast<char>((i * 7 + i / 256 + i / 65521) & 0xFF);
    }
    return data;
}

// The code of the CInternetException the call throws; 0 when it throws none.
DWORD ThrownError(const std::function<void()>& call) {
    try {
        call();
    } catch (CInternetException* e) {
        // The code is read before Delete, which gives the exception object back. Class library
        // exceptions are thrown as pointers and have to be released this way.
        const DWORD error = e->m_dwError;
        e->Delete();
        return error;
    }
    return 0;
}

void Upload(CFtpConnection& connection, const char* name, const std::string& data) {
    std::unique_ptr<CInternetFile> file(
        connection.OpenFile(name, GENERIC_WRITE, FTP_TRANSFER_TYPE_BINARY, 1));
    // Empty data makes no Write at all; opening and closing alone must then create the empty file.
    for (size_t at = 0; at < data.size(); at += kBlock) {
        // The last round sends the rest: 5000 bytes go as 4000 and 1000.
        const UINT count = static_cast<UINT>(std::min<size_t>(kBlock, data.size() - at));
        file->Write(data.data() + at, count);
    }
    // Closed here and not left to the destructor, so that the transfer is over before the caller
    // looks at the disk or uses the connection again.
    file->Close();
}

std::string Download(CFtpConnection& connection, const char* name, ULONGLONG* length = nullptr) {
    std::unique_ptr<CInternetFile> file(
        connection.OpenFile(name, GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));
    if (length != nullptr) {
        *length = file->GetLength();
    }
    std::string data;
    char block[kBlock];
    // Only 0 means the end. A count below kBlock is an ordinary short read, and the loop goes on.
    while (UINT count = file->Read(block, kBlock)) {
        data.append(block, count);
    }
    file->Close();
    return data;
}

struct Listed {
    std::string name;
    ULONGLONG length;
    bool directory;
    bool dots;

    bool operator==(const Listed&) const = default;
};

// Lets a failed comparison print the entries in readable form.
std::ostream& operator<<(std::ostream& out, const Listed& entry) {
    return out << "{" << entry.name << ", " << entry.length << ", " << entry.directory << ", "
               << entry.dots << "}";
}

// The listing in the class library's loop: FindNextFile before each entry, FALSE with the last.
std::vector<Listed> List(CFtpConnection& connection, const char* pattern = nullptr) {
    std::vector<Listed> entries;
    CFtpFileFind find(&connection);
    // When nothing matches, FindFile gives FALSE, the loop is skipped and the result is empty.
    BOOL more = find.FindFile(pattern);
    while (more) {
        // The result speaks of the entry after this one, so the current entry is recorded even
        // when it is FALSE; testing it first would lose the last entry.
        more = find.FindNextFile();
        entries.push_back({find.GetFileName().Str(), find.GetLength(), find.IsDirectory() != FALSE,
                           find.IsDots() != FALSE});
    }
    find.Close();
    return entries;
}

// Counts lines and not occurrences: a line holding the text twice adds one. A missing file gives
// 0.
size_t CountInFile(const std::string& path, const std::string& text) {
    std::istringstream lines(ReadLocal(path));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Collects the layer's trace while it lives.
class TraceLines {
public:
    // The object passes its own address as the context, so it must stay where it is while it
    // collects. The destructor takes the callback away before the lines are gone.
    TraceLines() { InternetSetFtpTrace(&TraceLines::Add, this); }
    ~TraceLines() { InternetSetFtpTrace(nullptr, nullptr); }

    std::string All() const {
        std::string all;
        for (const std::string& line : lines_) {
            all += line + "\n";
        }
        return all;
    }

private:
    // Static, because the trace takes a plain function with a context pointer; the pointer leads
    // back to the collecting object. The line is copied.
    static void Add(void* context, const char* line) {
        static_cast<TraceLines*>(context)->lines_.emplace_back(line);
    }

    std::vector<std::string> lines_;
};

// ---------------------------------------------------------------------------------------------
// Listing lines, without a server

TEST(SiteFtpListParse, ReadsUnixAndDosEntries) {
    struct Case {
        const char* line;
        const char* name;
        ULONGLONG length;
        bool directory;
    };
    // The name begins one blank after the date in a Unix line, so further blanks belong to it. A
    // link loses its arrow and target, and a carriage return at the end is dropped.
    // 18446744073709551615 is the largest value 64 bits hold, so it is the last size that can be
    // accepted.
    const Case cases[] = {
        {"drwxr-xr-x 2 user group 4096 Jan 01 12:00 name", "name", 4096, true},
        {"-rw-r--r--   1 owner    group      123456 Dec 13 21:52 a.txt", "a.txt", 123456, false},
        {"-rw-r--r--   1 owner    group          42 Mar 15  2021 two  blanks .txt",
         "two  blanks .txt", 42, false},
        {"-rw-r--r--   1 owner    group           5 Jan 01 12:00  leading blank", " leading blank",
         5, false},
        {"lrwxrwxrwx   1 owner    group           7 Jan 01 12:00 link -> ../../x", "link", 7,
         false},
        // No group column, and a group that looks like a month.
        {"-rw-r--r-- 1 ftp 17 Feb 29 23:59 no group", "no group", 17, false},
        {"-rw-r--r-- 1 500 Jan 9 Jul 04 10:10 odd group", "odd group", 9, false},
        {"-rw-r--r-- 1 o g 18446744073709551615 Jan 01 12:00 huge", "huge", 18446744073709551615ULL,
         false},
        {"drwxr-xr-x 2 o g 4096 Jan 01 12:00 ..\r", "..", 4096, true},
        {"01-01-24  12:00PM       <DIR>          sub folder", "sub folder", 0, true},
        {"03-15-2021  09:30AM                 42 name with  blanks.txt", "name with  blanks.txt",
         42, false},
        {"12-31-99  11:59PM                    0 empty", "empty", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FtpListEntry entry;
        ASSERT_TRUE(FtpParseListLine(c.line, entry));
        EXPECT_EQ(entry.name.Str(), c.name);
        EXPECT_EQ(entry.length, c.length);
        EXPECT_EQ(entry.directory != FALSE, c.directory);
    }
}

// The time a line shows, read as UTC; a Unix time without a year falls in the year that puts it
// at most a day after now.
TEST(SiteFtpListParse, ReadsTheListedTimes) {
    // timegm reads the fields as UTC, so the expected values do not move with the time zone of the
    // machine.
    const auto utc = [](int year, int month, int day, int hour, int minute) {
        std::tm when{};
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = day;
        when.tm_hour = hour;
        when.tm_min = minute;
        return timegm(&when);
    };
    // Handed to the parser as the current time, which keeps the year chosen for a line independent
    // of the day the test runs.
    const time_t now = utc(2024, 3, 10, 8, 30);
    struct Case {
        const char* line;
        time_t modified;
    };
    // Seen from 10 March 08:30, 11 March 07:00 is 22.5 hours ahead and stays in 2024, while 12
    // March 09:00 is 48.5 hours ahead and falls in 2023. In the DOS form 12:05AM is five past
    // midnight and 12:00PM is noon, and the short years 24 and 99 mean 2024 and 1999.
    const Case cases[] = {
        {"-rw-r--r-- 1 o g 5 Mar 10 08:00 today", utc(2024, 3, 10, 8, 0)},
        {"-rw-r--r-- 1 o g 5 Mar 11 07:00 within a day ahead", utc(2024, 3, 11, 7, 0)},
        {"-rw-r--r-- 1 o g 5 Mar 12 09:00 last year", utc(2023, 3, 12, 9, 0)},
        {"-rw-r--r-- 1 o g 5 Oct 02 23:59 autumn", utc(2023, 10, 2, 23, 59)},
        {"-rw-r--r-- 1 o g 5 Feb 29 12:00 leap day", utc(2024, 2, 29, 12, 0)},
        {"-rw-r--r-- 1 o g 5 Mar 15  2021 old", utc(2021, 3, 15, 0, 0)},
        {"-rw-r--r-- 1 o g 5 jan 1 00:00 small month", utc(2024, 1, 1, 0, 0)},
        {"-rw-r--r-- 1 o g 5 Jan 32 12:00 no such day", 0},
        {"-rw-r--r-- 1 o g 5 Jan 01 25:00 no such hour", 0},
        {"01-01-24  12:00PM       <DIR>          noon", utc(2024, 1, 1, 12, 0)},
        {"01-01-24  12:05AM                    1 midnight", utc(2024, 1, 1, 0, 5)},
        {"03-15-2021  09:30PM                 42 long year", utc(2021, 3, 15, 21, 30)},
        {"12-31-99  11:59PM                    0 last century", utc(1999, 12, 31, 23, 59)},
        {"07-04-24  18:45                      3 day clock", utc(2024, 7, 4, 18, 45)},
        {"07-04-24  9:05pm                     3 short hour", utc(2024, 7, 4, 21, 5)},
        {"07-04-24  13:45PM                    3 no such hour", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FtpListEntry entry;
        // An impossible day or hour does not cost the entry: the line still parses, and the time
        // is 0.
        ASSERT_TRUE(FtpParseListLine(c.line, entry, now));
        EXPECT_EQ(entry.modified, c.modified);
    }
}

// A name with a slash or a backslash could lead out of the listed folder, so its line is dropped
// whole and not cut down to a last part. Sizes that are negative, not a number or beyond 64 bits
// drop the line as well.
TEST(SiteFtpListParse, DropsLinesThatNameNoEntryOfTheFolder) {
    const char* const lines[] = {
        "total 12",
        "",
        "-rw-r--r-- 1 o g 12 Jan 01 12:00 ../x",
        "-rw-r--r-- 1 o g 12 Jan 01 12:00 a/b",
        "-rw-r--r-- 1 o g 12 Jan 01 12:00 /etc/passwd",
        "-rw-r--r-- 1 o g 12 Jan 01 12:00 ..\\x",
        "-rw-r--r-- 1 o g 12 Jan 01 12:00 ",
        "-rw-r--r-- 1 o g 99999999999999999999 Jan 01 12:00 too big",
        "-rw-r--r-- 1 o g -5 Jan 01 12:00 negative",
        "01-01-24  12:00PM                   12 ../x",
        "01-01-24  12:00PM       <DIR>          /etc",
        "01-01-24  12:00PM                   1x bad size",
        "01-01-24  12:00PM       <DIR>",
        "garbage line without form",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        FtpListEntry entry;
        // The marker shows that a dropped line does not write its name into the caller's entry.
        entry.name = "untouched";
        EXPECT_FALSE(FtpParseListLine(line, entry));
        EXPECT_EQ(entry.name.Str(), "untouched");
    }
}

// ---------------------------------------------------------------------------------------------
// Against real servers

std::unique_ptr<CFtpConnection> Connect(const FtpServer& server, bool passive,
                                        CInternetSession& session) {
    // A refused log-in throws, so the callers do not test the pointer for null.
    return std::unique_ptr<CFtpConnection>(
        session.GetFtpConnection(server.host.c_str(), server.user.c_str(), server.password.c_str(),
                                 static_cast<INTERNET_PORT>(server.port), passive ? TRUE : FALSE));
}

// The log-ins a server's log shows so far.
size_t LogIns(const FtpServer& server) {
    // The servers word a log-in differently in their logs, so the text to count depends on the
    // kind.
    return CountInFile(server.log, server.kind == "vsftpd" ? "OK LOGIN" : "logged in.");
}

// A folder of the test's own on the server, made fresh and entered; the local folder behind it.
class SiteFtpServer : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    void SetUp() override {
        std::string why;
        // Without the server the test is skipped with the reason; the skip returns from SetUp, and
        // the test body does not run.
        server_ = TestFtp::Get(std::get<0>(GetParam()), &why);
        if (server_ == nullptr) {
            GTEST_SKIP() << why;
        }
        passive_ = std::get<1>(GetParam());
        connection_ = Connect(*server_, passive_, session_);
        ASSERT_TRUE(connection_->SetCurrentDirectory(server_->dir.c_str()));
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name of a running test looks like FilesGoBothWaysByteExact/pyftpdlibPassive. Only
        // the part before the slash is used, because the slash would make a nested path.
        folder_ = std::string(info->name()).substr(0, std::string(info->name()).find('/'));
        // The active and the passive run of one test share the server, so each gets a folder of
        // its own.
        folder_ += passive_ ? "-passive" : "-active";
        // An earlier run may have left the folder, and CreateDirectory fails for one that exists.
        std::filesystem::remove_all(server_->root + "/" + folder_);
        ASSERT_TRUE(connection_->CreateDirectory(folder_.c_str()));
        ASSERT_TRUE(connection_->SetCurrentDirectory(folder_.c_str()));
        local_ = server_->root + "/" + folder_;
        // Taken as the server spells it, since later tests compare the current directory with this
        // text.
        ASSERT_TRUE(connection_->GetCurrentDirectory(remote_));
    }

    std::string Local(const std::string& name) const { return local_ + "/" + name; }

    const FtpServer* server_ = nullptr;
    bool passive_ = true;
    // Declared before connection_ and so destroyed after it, because members go in reverse order.
    CInternetSession session_{nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG};
    std::unique_ptr<CFtpConnection> connection_;
    std::string folder_;
    std::string local_;
    CString remote_;
};

TEST_P(SiteFtpServer, FilesGoBothWaysByteExact) {
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"empty.bin", ""},
        {"all bytes.bin", Bytes(256)},
        {"one block.bin", Bytes(kBlock)},
        {"many blocks.bin", Bytes(300 * 1024 + 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upload(*connection_, c.name, c.data);
        // Each direction is checked against the disk or the source data by itself, so that a
        // mistake made alike in both directions cannot cancel out.
        EXPECT_EQ(ReadLocal(Local(c.name)), c.data);
        // 99 is the size of none of the files, so a length that was never filled in would show.
        ULONGLONG length = 99;
        EXPECT_EQ(Download(*connection_, c.name, &length), c.data);
        EXPECT_EQ(length, c.data.size());
    }
    // A file written on the server's side comes down as it is on the disk.
    const std::string local = Bytes(70000);
    WriteLocal(Local("local.bin"), local);
    EXPECT_EQ(Download(*connection_, "local.bin"), local);
    // Writing again replaces the file.
    Upload(*connection_, "all bytes.bin", "short");
    EXPECT_EQ(ReadLocal(Local("all bytes.bin")), "short");
}

TEST_P(SiteFtpServer, RefusedFilesThrowAndLeaveTheConnectionUsable) {
    // OpenFile throws before it returns a file, so there is no pointer to release here.
    EXPECT_EQ(ThrownError([&] { connection_->OpenFile("missing.bin", GENERIC_READ); }),
              ERROR_INTERNET_EXTENDED_ERROR);
    // A reply beginning with 5 is a lasting refusal in FTP. The other digits are left open, as
    // servers may choose them differently.
    EXPECT_EQ(connection_->GetLastResponse().Left(1), CString("5"));
    EXPECT_EQ(ThrownError([&] { connection_->OpenFile("no/such/folder.bin", GENERIC_WRITE); }),
              ERROR_INTERNET_EXTENDED_ERROR);
    // A refused open must leave neither a half-begun transfer nor another current directory
    // behind; the upload that follows proves that the connection still works.
    CString directory;
    ASSERT_TRUE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(directory, remote_);
    Upload(*connection_, "after.bin", "after");
    EXPECT_EQ(ReadLocal(Local("after.bin")), "after");
}

TEST_P(SiteFtpServer, DirectoriesAreMadeEnteredAndListed) {
    ASSERT_TRUE(connection_->CreateDirectory("sub dir"));
    // The directory calls report a refusal by FALSE and GetLastError, where OpenFile throws.
    EXPECT_FALSE(connection_->CreateDirectory("sub dir"));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
    EXPECT_EQ(connection_->GetLastResponse().Left(1), CString("5"));
    EXPECT_TRUE(std::filesystem::is_directory(Local("sub dir")));

    ASSERT_TRUE(connection_->SetCurrentDirectory("sub dir"));
    CString directory;
    ASSERT_TRUE(connection_->GetCurrentDirectory(directory));
    // The server's own spelling of the path, however the folder was named to it.
    EXPECT_EQ(directory.Str(), remote_.Str() + "/sub dir");
    Upload(*connection_, "inner.txt", "inner");
    EXPECT_EQ(ReadLocal(Local("sub dir/inner.txt")), "inner");

    // A refused change must leave the current directory as it was, which the next comparison
    // checks.
    EXPECT_FALSE(connection_->SetCurrentDirectory("not there"));
    ASSERT_TRUE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(directory.Str(), remote_.Str() + "/sub dir");
    ASSERT_TRUE(connection_->SetCurrentDirectory(".."));
    ASSERT_TRUE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(directory, remote_);
    // The same folder once more, this time by its absolute path instead of a name below the
    // current one.
    ASSERT_TRUE(connection_->SetCurrentDirectory((remote_.Str() + "/sub dir").c_str()));
    ASSERT_TRUE(connection_->SetCurrentDirectory(".."));

    Upload(*connection_, "a.txt", "12345");
    std::vector<Listed> entries = List(*connection_);
    // The order of a listing is the server's own, so the entries are sorted before they are
    // compared by position.
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (Listed{"a.txt", 5, false, false}));
    // The length of a directory is left out of the comparison, as it depends on the server.
    EXPECT_EQ(entries[1].name, "sub dir");
    EXPECT_TRUE(entries[1].directory);
    EXPECT_EQ(List(*connection_, "*.txt"), (std::vector<Listed>{{"a.txt", 5, false, false}}));
    // A pattern may lead through a folder. The entries then carry their bare names, without that
    // folder.
    EXPECT_EQ(List(*connection_, "sub dir/*"),
              (std::vector<Listed>{{"inner.txt", 5, false, false}}));
    EXPECT_TRUE(List(*connection_, "*.none").empty());

    // The folder is emptied before it is removed, and the file goes by a path relative to the
    // current directory.
    ASSERT_TRUE(connection_->Remove("sub dir/inner.txt"));
    EXPECT_TRUE(connection_->RemoveDirectory("sub dir"));
    EXPECT_FALSE(std::filesystem::exists(Local("sub dir")));
}

TEST_P(SiteFtpServer, FindNextFileKeepsTheLastEntryCurrent) {
    Upload(*connection_, "only.txt", "x");
    CFtpFileFind find(connection_.get());
    ASSERT_TRUE(find.FindFile("only.txt"));
    // With one match the very first call gives FALSE and still makes the entry current. A further
    // call finds nothing and must not clear it.
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_EQ(find.GetFileName(), CString("only.txt"));
    EXPECT_FALSE(find.FindNextFile());
    EXPECT_EQ(find.GetFileName(), CString("only.txt"));
    // A new search that matches nothing drops the entry of the search before it.
    EXPECT_FALSE(find.FindFile("nothing-*"));
    EXPECT_EQ(find.GetFileName(), CString(""));
}

TEST_P(SiteFtpServer, FilesAreRenamedAndDeleted) {
    Upload(*connection_, "old name.txt", "content");
    ASSERT_TRUE(connection_->Rename("old name.txt", "new name.txt"));
    EXPECT_FALSE(std::filesystem::exists(Local("old name.txt")));
    EXPECT_EQ(ReadLocal(Local("new name.txt")), "content");
    // The old name is gone after the first rename, so this one is the server's refusal and not a
    // second success.
    EXPECT_FALSE(connection_->Rename("old name.txt", "other.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);

    ASSERT_TRUE(connection_->Remove("new name.txt"));
    EXPECT_FALSE(std::filesystem::exists(Local("new name.txt")));
    EXPECT_FALSE(connection_->Remove("new name.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
    // Two commands were refused above; an ordinary answer now shows that replies and commands are
    // still in step.
    CString directory;
    EXPECT_TRUE(connection_->GetCurrentDirectory(directory));
}

// The times a listing shows are the files' own, to the minute for the last half year and to the
// day before.
TEST_P(SiteFtpServer, ListingsShowTheFilesTimes) {
    const auto now = std::chrono::system_clock::now();
    const struct {
        const char* name;
        std::chrono::system_clock::time_point time;
        // The seconds a listing can tell apart: a minute where the line shows a clock, a whole day
        // where it shows the year instead.
        int resolution;
    } files[] = {
        {"recent.txt", now - std::chrono::hours(50), 60},
        {".hidden.part", now - std::chrono::minutes(3), 60},
        {"old.txt", now - std::chrono::hours(24 * 400), 24 * 60 * 60},
    };
    for (const auto& file : files) {
        WriteLocal(Local(file.name), "x");
        // The file clock may count from another epoch than the system clock, hence the conversion.
        std::filesystem::last_write_time(
            Local(file.name), std::filesystem::file_time_type::clock::from_sys(file.time));
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        CFtpFileFind find(connection_.get());
        ASSERT_TRUE(find.FindFile(file.name));
        // The result is not checked, because with a single match it is FALSE although the entry is
        // there.
        find.FindNextFile();
        CTime listed;
        ASSERT_TRUE(find.GetLastWriteTime(listed));
        const time_t actual = std::chrono::system_clock::to_time_t(file.time);
        // Rounds down to what the listing shows: 12:34:56 becomes 12:34:00, and with a day's
        // resolution the time becomes midnight. This works by remainder because Unix time counts
        // from a midnight in UTC.
        EXPECT_EQ(listed.GetTime(), actual - actual % file.resolution);
    }
}

TEST_P(SiteFtpServer, StoppingBetweenBlocksLeavesTheConnectionUsable) {
    // Far more than the 12000 bytes that three blocks can fetch, so most of the file is still
    // unread when the transfer is stopped.
    const std::string data = Bytes(2 * 1024 * 1024);
    WriteLocal(Local("big.bin"), data);
    {
        std::unique_ptr<CInternetFile> file(connection_->OpenFile("big.bin", GENERIC_READ));
        EXPECT_EQ(file->GetLength(), data.size());
        char block[kBlock];
        std::string got;
        for (int i = 0; i < 3; ++i) {
            const UINT count = file->Read(block, kBlock);
            ASSERT_GT(count, 0u);
            got.append(block, count);
        }
        // A read may return less than a block, so the comparison goes by the length really
        // received.
        EXPECT_EQ(got, data.substr(0, got.size()));
        // One file at a time on a connection.
        CString directory;
        // An open file occupies the connection. A directory call reports that by FALSE and a
        // second OpenFile by an exception, with the same code.
        EXPECT_FALSE(connection_->GetCurrentDirectory(directory));
        EXPECT_EQ(GetLastError(), ERROR_FTP_TRANSFER_IN_PROGRESS);
        EXPECT_EQ(ThrownError([&] { connection_->OpenFile("big.bin", GENERIC_READ); }),
                  ERROR_FTP_TRANSFER_IN_PROGRESS);
        // Most of the data is still outstanding here. Close has to end the transfer and bring the
        // control connection back to where it takes commands.
        file->Close();
    }
    // Back in the same directory, on the same connection object, for anything.
    CString directory;
    ASSERT_TRUE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(directory, remote_);
    // Fetching the whole file afterwards shows that nothing left from the stopped transfer gets
    // into the next one.
    EXPECT_EQ(Download(*connection_, "big.bin"), data);

    // An upload stopped part-way is a short file the caller removes.
    {
        std::unique_ptr<CInternetFile> file(connection_->OpenFile("partial.bin", GENERIC_WRITE));
        file->Write(data.data(), kBlock);
        file->Write(data.data() + kBlock, kBlock);
        // While a file is being written, its length is what has been written so far: two blocks,
        // 8000 bytes.
        EXPECT_EQ(file->GetLength(), 2 * kBlock);
        file->Close();
    }
    EXPECT_EQ(ReadLocal(Local("partial.bin")), data.substr(0, 2 * kBlock));
    EXPECT_TRUE(connection_->Remove("partial.bin"));
}

TEST_P(SiteFtpServer, OneControlConnectionServesEveryOperation) {
    const size_t before = LogIns(*server_);
    // A session and connection of its own, since the fixture's log-in is already part of the count
    // taken before.
    CInternetSession session;
    std::unique_ptr<CFtpConnection> connection = Connect(*server_, passive_, session);
    ASSERT_TRUE(connection->SetCurrentDirectory(remote_));
    for (int i = 0; i < 3; ++i) {
        const std::string name = "file" + std::to_string(i);
        // Sizes just above 5000 need a second, shorter block, and they differ from round to round,
        // so one file cannot pass for another.
        Upload(*connection, name.c_str(), Bytes(5000 + i));
        EXPECT_EQ(Download(*connection, name.c_str()), Bytes(5000 + i));
        CString directory;
        EXPECT_TRUE(connection->GetCurrentDirectory(directory));
        EXPECT_EQ(List(*connection, name.c_str()).size(), 1u);
        // A refused command in each round, because an error must not make the client log in anew.
        EXPECT_FALSE(connection->Remove("missing"));
    }
    ASSERT_TRUE(connection->CreateDirectory("d"));
    ASSERT_TRUE(connection->SetCurrentDirectory("d"));
    connection->Close();
    // Each transfer and listing needs a data connection, but those do not log in. One more log-in
    // therefore means that a single control connection carried everything.
    EXPECT_EQ(LogIns(*server_), before + 1);
}

TEST_P(SiteFtpServer, NamesWithLineBreaksAreRefused) {
    Upload(*connection_, "victim.txt", "keep");
    // The server may log a transfer after it has answered it; once it has answered a later
    // command, the upload's line is in the log.
    List(*connection_);
    const size_t logged = CountInFile(server_->log, "victim");
    // An FTP command ends with its line, so a name with a break in it would put a second command
    // on the wire, here one that deletes the file just uploaded. The pair of characters and either
    // one alone are all tried.
    const char* const names[] = {"x\r\nDELE victim.txt", "x\nDELE victim.txt",
                                 "x\rDELE victim.txt"};
    for (const char* name : names) {
        // Prints the breaks as escapes, which keeps the name readable in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        EXPECT_EQ(ThrownError([&] { connection_->OpenFile(name, GENERIC_READ); }),
                  static_cast<DWORD>(ERROR_INVALID_NAME));
        EXPECT_EQ(ThrownError([&] { connection_->OpenFile(name, GENERIC_WRITE); }),
                  static_cast<DWORD>(ERROR_INVALID_NAME));
        EXPECT_FALSE(connection_->CreateDirectory(name));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
        EXPECT_FALSE(connection_->SetCurrentDirectory(name));
        EXPECT_FALSE(connection_->Remove(name));
        EXPECT_FALSE(connection_->RemoveDirectory(name));
        // Rename is tried with the bad name on either side, since each of the two names goes into
        // a command.
        EXPECT_FALSE(connection_->Rename("victim.txt", name));
        EXPECT_FALSE(connection_->Rename(name, "victim.txt"));
        CFtpFileFind find(connection_.get());
        EXPECT_FALSE(find.FindFile(name));
    }
    // Nor may the log-in carry a command.
    CInternetSession session;
    // User name and password are sent as commands too, so the same rule holds for them, and the
    // log-in fails with the code for a bad name and not with a log-in failure.
    const std::string password = server_->password + "\r\nDELE victim.txt";
    EXPECT_EQ(ThrownError([&] {
                  session.GetFtpConnection(server_->host.c_str(), server_->user.c_str(),
                                           password.c_str(),
                                           static_cast<INTERNET_PORT>(server_->port));
              }),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(ThrownError([&] {
                  session.GetFtpConnection(server_->host.c_str(), "x\nDELE victim.txt",
                                           server_->password.c_str(),
                                           static_cast<INTERNET_PORT>(server_->port));
              }),
              static_cast<DWORD>(ERROR_INVALID_NAME));
    // Three views of the same fact: the file keeps its content, it is the only entry of the
    // folder, and the server's log has no new line naming it.
    EXPECT_EQ(ReadLocal(Local("victim.txt")), "keep");
    std::vector<Listed> entries = List(*connection_);
    EXPECT_EQ(entries, (std::vector<Listed>{{"victim.txt", 4, false, false}}));
    EXPECT_EQ(CountInFile(server_->log, "victim"), logged);
}

TEST_P(SiteFtpServer, ThePasswordReachesNoLog) {
    // Installed before the connection is made, so that the log-in itself is in the trace.
    TraceLines trace;
    {
        CInternetSession session;
        std::unique_ptr<CFtpConnection> connection = Connect(*server_, passive_, session);
        // A new connection does not begin in the fixture's folder, so the file is named by its
        // full path.
        Upload(*connection, (remote_.Str() + "/traced.txt").c_str(), "traced");
        EXPECT_FALSE(connection->Remove("missing"));
    }
    // The wrong password contains the right one, so one search for the right one finds a leak of
    // either.
    const std::string wrongPassword = server_->password + "-wrong";
    std::string message;
    try {
        CInternetSession session;
        session.GetFtpConnection(server_->host.c_str(), "refused-user", wrongPassword.c_str(),
                                 static_cast<INTERNET_PORT>(server_->port));
    } catch (CInternetException* e) {
        char buffer[512];
        e->GetErrorMessage(buffer, sizeof buffer);
        message = buffer;
        e->Delete();
    }
    const std::string all = trace.All();
    // Lines sent begin with > and lines received with <. Finding the user name, the masked
    // password and the reply first proves that the trace recorded the log-in; otherwise the search
    // for the password would pass on an empty text.
    EXPECT_NE(all.find("> USER " + server_->user), std::string::npos) << all;
    EXPECT_NE(all.find("> PASS ****"), std::string::npos) << all;
    EXPECT_NE(all.find("< 230"), std::string::npos) << all;
    EXPECT_EQ(all.find(server_->password), std::string::npos) << all;
    // A filled message shows that the refused log-in did throw and that there was a text to
    // search.
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(server_->password), std::string::npos) << message;
    if (server_->kind != "vsftpd") {
        // vsftpd logs an anonymous log-in's password itself, as the address it stands for.
        EXPECT_EQ(ReadLocal(server_->log).find(server_->password), std::string::npos);
    }
}

TEST_P(SiteFtpServer, RefusedLogInThrowsLoginFailure) {
    CInternetSession session;
    const std::string wrongPassword = server_->password + "-wrong";
    // An unknown user is refused by both kinds of server, so this check needs no exception for
    // either.
    EXPECT_EQ(ThrownError([&] {
                  session.GetFtpConnection(server_->host.c_str(), "refused-user",
                                           wrongPassword.c_str(),
                                           static_cast<INTERNET_PORT>(server_->port), passive_);
              }),
              ERROR_INTERNET_LOGIN_FAILURE);
    if (server_->kind != "vsftpd") {  // vsftpd takes any password of the anonymous user
        EXPECT_EQ(ThrownError([&] {
                      session.GetFtpConnection(server_->host.c_str(), server_->user.c_str(),
                                               wrongPassword.c_str(),
                                               static_cast<INTERNET_PORT>(server_->port));
                  }),
                  ERROR_INTERNET_LOGIN_FAILURE);
    }
}

// Only letters, digits and underscores may appear in the name of a test instance, so the parts are
// joined without a separator, as in pyftpdlibActive.
std::string ServerName(const testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
    return std::get<0>(info.param) + (std::get<1>(info.param) ? "Passive" : "Active");
}

// Two servers with two modes each give four runs of every test of the fixture.
INSTANTIATE_TEST_SUITE_P(SiteFtp, SiteFtpServer,
                         testing::Combine(testing::Values("pyftpdlib", "vsftpd"), testing::Bool()),
                         ServerName);

// A server that renames onto no existing file tells it apart from a name it does not have.
TEST(SiteFtpNoOverwrite, ARenameOntoAnExistingFileIsRefusedAsSuch) {
    std::string why;
    const FtpServer* server = TestFtp::Get("no-overwrite", &why);
    if (server == nullptr) {
        GTEST_SKIP() << why;
    }
    CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG);
    std::unique_ptr<CFtpConnection> connection = Connect(*server, true, session);
    const std::string folder = server->root + "/rename-onto";
    // Cleared on the disk first, so that files of an earlier run are not in the way of the
    // renames.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(connection->CreateDirectory("rename-onto"));
    ASSERT_TRUE(connection->SetCurrentDirectory("rename-onto"));
    Upload(*connection, "new.txt", "new");
    Upload(*connection, "live.txt", "live");

    // Both names exist, so it is the target the server objects to. The client gives this case a
    // code of its own, by which a caller can tell that the new name is taken.
    EXPECT_FALSE(connection->Rename("new.txt", "live.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FTP_RENAME_TARGET_REFUSED);
    EXPECT_EQ(connection->GetLastResponse().Left(4), CString("550 "));
    EXPECT_EQ(ReadLocal(folder + "/live.txt"), "live");
    // A missing old name is the server's plain refusal, whatever the new name.
    EXPECT_FALSE(connection->Rename("missing.txt", "free.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
    // FTP renames with two commands, the old name first. A missing old name is refused at the
    // first of them, so the existing target must not turn this into the other error.
    EXPECT_FALSE(connection->Rename("missing.txt", "live.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
    // The refused renames left the file in its place, and it can still be moved to a free name.
    ASSERT_TRUE(connection->Rename("new.txt", "free.txt"));
    EXPECT_EQ(ReadLocal(folder + "/free.txt"), "new");
}

// Servers that list UTF8 among their features: names are the studio's Windows-1252 texts on this
// side and UTF-8 on the wire and on the server's disk.
class SiteFtpUtf8Server : public SiteFtpServer {};

TEST_P(SiteFtpUtf8Server, NamesTravelInUtf8AndNamesWithoutASpellingAreRefused) {
    // The byte E9 is the accented e in Windows-1252; on the wire and on the disk the same letter
    // takes two bytes.
    ASSERT_TRUE(connection_->CreateDirectory("caf\xE9"));
    ASSERT_TRUE(connection_->SetCurrentDirectory("caf\xE9"));
    CString here;
    ASSERT_TRUE(connection_->GetCurrentDirectory(here));
    EXPECT_EQ(here, remote_ + "/caf\xE9");
    // The byte 80 is the euro sign in Windows-1252. The check below names the same file in UTF-8,
    // as the disk has it.
    Upload(*connection_, "\x80 r\xE9sum\xE9.txt", "euro");
    EXPECT_EQ(ReadLocal(Local("café/€ résumé.txt")), "euro");
    ASSERT_TRUE(connection_->Rename("\x80 r\xE9sum\xE9.txt", "na\xEFve.txt"));
    EXPECT_EQ(Download(*connection_, "na\xEFve.txt"), "euro");

    // Written straight to the disk, since these names have no spelling in Windows-1252 and could
    // not be given to the client.
    WriteLocal(Local("café/日本.txt"), "far");
    std::filesystem::create_directory(Local("café/日本"));
    CFtpFileFind find(connection_.get());
    ASSERT_TRUE(find.FindFile(nullptr));
    std::vector<std::string> names;
    for (BOOL more = TRUE; more;) {
        more = find.FindNextFile();
        names.push_back(find.GetFileName().Str());
    }
    // A name that cannot be spelled on this side is no entry at all: a replaced spelling would
    // name a file the server does not have.
    EXPECT_EQ(names, std::vector<std::string>{"na\xEFve.txt"});
    std::vector<std::string> refused;
    for (const CString& name : find.GetRefusedNames()) {
        refused.push_back(name.Str());
    }
    std::sort(refused.begin(), refused.end());
    // Each character without a spelling becomes one question mark, whatever its length in bytes:
    // the two characters give two marks, and the plain ending stays readable.
    EXPECT_EQ(refused, (std::vector<std::string>{"??", "??.txt"}));
}

// Only the tests written for this fixture run here; those of its base are not repeated. The mode
// is always passive.
INSTANTIATE_TEST_SUITE_P(SiteFtp, SiteFtpUtf8Server,
                         testing::Combine(testing::Values("pyftpdlib", "vsftpd-utf8"),
                                          testing::Values(true)),
                         [](const testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             std::string name = std::get<0>(info.param);
                             // A hyphen is not allowed in the name of a test instance, so
                             // vsftpd-utf8 becomes vsftpd_utf8.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// A server that misbehaves on purpose (tests/platform/inet/ftp_peer.py)

class SiteFtpPeer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server_ = TestFtp::Get("peer", &why);
        if (server_ == nullptr) {
            GTEST_SKIP() << why;
        }
        connection_ = Connect(*server_, true, session_);
    }

    const FtpServer* server_ = nullptr;
    CInternetSession session_;
    std::unique_ptr<CFtpConnection> connection_;
};

TEST_F(SiteFtpPeer, ABrokenTransferIsNeverACleanEnd) {
    const std::string data = Bytes(1024 * 1024);
    // drop-: the data connection closes half-way and the server says 426; short-: it closes
    // half-way and the server claims success.
    for (const char* name : {"drop-file.bin", "short-file.bin"}) {
        SCOPED_TRACE(name);
        WriteLocal(server_->root + "/" + name, data);
        // Declared outside the call, so that the bytes read before the exception are still there
        // to be checked.
        std::string got;
        const DWORD error = ThrownError([&] {
            std::unique_ptr<CInternetFile> file(connection_->OpenFile(name, GENERIC_READ));
            char block[kBlock];
            while (UINT count = file->Read(block, kBlock)) {
                got.append(block, count);
            }
        });
        // Any code will do, as the two breaks may be reported differently. What matters is that
        // the read loop did not end as if the file were complete.
        EXPECT_NE(error, 0u);
        EXPECT_LT(got.size(), data.size());
        // What did arrive must be the true beginning of the file, with nothing added or out of
        // place.
        EXPECT_EQ(got, data.substr(0, got.size()));
        CString directory;
        EXPECT_TRUE(connection_->GetCurrentDirectory(directory));
        EXPECT_EQ(directory, CString("/"));
    }
    WriteLocal(server_->root + "/whole.bin", data);
    EXPECT_EQ(Download(*connection_, "whole.bin"), data);
}

TEST_F(SiteFtpPeer, HostileListingsGiveOnlyEntriesOfTheFolder) {
    struct Case {
        const char* folder;
        std::vector<Listed> entries;
    };
    // Directories in the DOS form show no size, so their length is 0, where the Unix form gives
    // 4096.
    const Case cases[] = {
        {"hostile-unix",
         {{".", 4096, true, true},
          {"..", 4096, true, true},
          {"name with  blanks.txt", 42, false, false},
          {"link", 7, false, false},
          {"sub folder", 4096, true, false}}},
        {"hostile-dos",
         {{".", 0, true, true},
          {"..", 0, true, true},
          {"name with  blanks.txt", 42, false, false},
          {"sub folder", 0, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The folder has to exist on the disk, but nothing is put into it; the expected entries
        // come from the server's reply.
        std::filesystem::create_directories(server_->root + "/" + c.folder);
        ASSERT_TRUE(connection_->SetCurrentDirectory(c.folder));
        // Compared without sorting, so the order of the table is part of what is expected.
        EXPECT_EQ(List(*connection_), c.entries);
        // Back to the top, because the next case names its folder relative to the current
        // directory.
        ASSERT_TRUE(connection_->SetCurrentDirectory("/"));
    }
}

TEST_F(SiteFtpPeer, AConnectionTheServerDroppedFailsUntilClosed) {
    // The log may hold closed sessions of earlier tests, so the wait below looks for a change in
    // the count.
    const size_t closed = CountInFile(server_->log, "FTP session closed");
    ASSERT_TRUE(connection_->CreateDirectory("close-after"));
    // The server's side of the drop is done once its log says so.
    for (int i = 0; i < 200 && CountInFile(server_->log, "FTP session closed") == closed; ++i) {
        // At most 200 waits of 50 ms, ten seconds in all.
        usleep(50 * 1000);
    }
    CString directory;
    EXPECT_FALSE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(GetLastError(), ERROR_FTP_DROPPED);
    // Asked a second time on purpose: the connection stays dropped and does not quietly connect
    // again, which would lose the current directory.
    EXPECT_FALSE(connection_->GetCurrentDirectory(directory));
    EXPECT_EQ(GetLastError(), ERROR_FTP_DROPPED);
    EXPECT_EQ(ThrownError([&] { connection_->OpenFile("any.bin", GENERIC_READ); }),
              ERROR_FTP_DROPPED);
    // A new connection is the way on.
    connection_ = Connect(*server_, true, session_);
    EXPECT_TRUE(connection_->GetCurrentDirectory(directory));
}

TEST_F(SiteFtpPeer, UnreachableServerThrowsCannotConnect) {
    // A port nobody listens on: bound and closed again.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one, and getsockname reads back which.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    CInternetSession session;
    // The port is given in host order, converted back from the network order of the address
    // structure.
    EXPECT_EQ(ThrownError([&] {
                  session.GetFtpConnection("127.0.0.1", "user", "password",
                                           ntohs(address.sin_port));
              }),
              ERROR_INTERNET_CANNOT_CONNECT);
}

}  // namespace
