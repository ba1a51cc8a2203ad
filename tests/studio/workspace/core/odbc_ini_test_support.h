#pragma once
// The ODBC data-source tests: the user's odbc.ini of the test process written by each test, the
// system odbc.ini of data/odbc_test_support.h with a few system data sources of these tests
// while they run, and the files read back as unixODBC's own tool (odbcinst -q -s) and python3's
// configparser see them.
//
// Include it after the studio's headers: unixODBC's headers define BOOL as a macro. Used from
// the test's own thread.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The driver manager's headers name some types as the window layer does.
#define HWND OdbcHWND
#define HINSTANCE OdbcHINSTANCE
#define ULONG OdbcULONG
#define WCHAR OdbcWCHAR
#define LPWSTR OdbcLPWSTR
#define LPCWSTR OdbcLPCWSTR
#include <odbcinst.h>

#include "data/odbc_test_support.h"
#include "support/outside_tools.h"
#undef HWND
#undef HINSTANCE
#undef ULONG
#undef WCHAR
#undef LPWSTR
#undef LPCWSTR

namespace corvane::test {

// System data sources of these tests; a test that changes one has it to itself.
inline constexpr const char* kSystemEditDsn = "corvane_sys_edit";
inline constexpr const char* kSystemRemoveDsn = "corvane_sys_remove";
inline constexpr const char* kSystemLockedDsn = "corvane_sys_locked";
// Also a user data source of the tests that write it to the user's file.
inline constexpr const char* kShadowedDsn = "corvane_shadowed";

// (key, value) pairs in file order.
using IniKeys = std::vector<std::pair<std::string, std::string>>;
// Sections in file order.
using IniSections = std::vector<std::pair<std::string, IniKeys>>;

class ODBCIniFiles {
public:
    static std::string UserIni() { return ODBCTestConfig::Folder() + "/user-odbc.ini"; }
    static std::string SystemIni() { return ODBCTestConfig::Folder() + "/odbc.ini"; }

    // The system file with this file's data sources, and the user's file as given.
    static void Set(const std::string& userIni) {
        ODBCTestConfig::EnsureSqlite();
        std::string& extra = ODBCTestConfig::ExtraSections();
        if (extra.find(Sections()) == std::string::npos)
            extra += Sections();
        ODBCTestConfig::WriteDataSources(nullptr);
        ASSERT_TRUE(WriteFile(UserIni(), userIni));
    }

    // Both files as the other tests of the process know them.
    static void Restore() {
        std::string& extra = ODBCTestConfig::ExtraSections();
        const size_t at = extra.find(Sections());
        if (at != std::string::npos)
            extra.erase(at, Sections().size());
        ODBCTestConfig::WriteDataSources(nullptr);
        WriteFile(UserIni(), "");
    }

    static const std::string& Sections() {
        static const std::string sections =
            std::string("\n[") + kSystemEditDsn +
            "]\nDriver=CorvaneSQLite\nDatabase=" + ODBCTestConfig::Folder() +
            "/sys-edit.db\nTimeout=1000\n\n[" + kSystemRemoveDsn +
            "]\nDriver=CorvaneSQLite\nDatabase=" + ODBCTestConfig::Folder() +
            "/sys-remove.db\n\n[" + kSystemLockedDsn + "]\nDriver=CorvaneSQLite\n\n[" +
            kShadowedDsn + "]\nDriver=CorvanePostgreSQL\nServername=system-host\n";
        return sections;
    }
};

// The names odbcinst lists in the system file (-l) or the user's (-h); odbcinst fails on a file
// without any section.
inline std::vector<std::string> OdbcinstDataSources(bool system) {
    std::string output;
    EXPECT_EQ(
        RunCommand(std::string("odbcinst -q -s ") + (system ? "-l" : "-h") + " 2>&1", &output), 0)
        << output;
    std::vector<std::string> names;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            names.push_back(line.substr(1, line.size() - 2));
    }
    return names;
}

// The file as python's configparser reads it, strictly: a section or key given twice, or a
// line that is neither, fails the read (and the test).
inline IniSections ReadIni(const std::string& path) {
    const std::string script =
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=True, delimiters=('=',),\n"
        "                              comment_prefixes=('#', ';'), default_section='\\x01')\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "for s in c.sections():\n"
        "    print('[' + s + ']')\n"
        "    for k, v in c.items(s, raw=True):\n"
        "        print(k + '\\t' + v)\n";
    const std::string file = MakeTempDir("ini") + "/read_ini.py";
    EXPECT_TRUE(WriteFile(file, script));
    std::string output;
    EXPECT_EQ(RunCommand(std::string(corvane::test::kPython) + " " + Quoted(file) + " " + Quoted(path) + " 2>&1", &output), 0)
        << output;
    IniSections sections;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            sections.emplace_back(line.substr(1, line.size() - 2), IniKeys{});
        } else if (!sections.empty()) {
            const size_t tab = line.find('\t');
            sections.back().second.emplace_back(
                line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
    }
    return sections;
}

// One section of the file; present is false when it is missing.
struct IniSection {
    bool present = false;
    IniKeys keys;
};

inline IniSection ReadIniSection(const std::string& path, const std::string& name) {
    for (auto& [section, keys] : ReadIni(path)) {
        if (section == name)
            return {true, keys};
    }
    return {};
}

inline std::vector<std::string> SectionNames(const IniSections& sections) {
    std::vector<std::string> names;
    for (const auto& section : sections)
        names.push_back(section.first);
    return names;
}

// The file cannot be written from this thread while the object lives, also when the tests run
// as root: its write permission goes, and with it the thread's capabilities to override file
// permissions (capabilities belong to a thread, so nothing else of the process is touched).
class UnwritableFile {
public:
    explicit UnwritableFile(std::string path) : path_(std::move(path)) {
        struct stat info {};
        if (stat(path_.c_str(), &info) == 0)
            mode_ = info.st_mode & 07777;
        chmod(path_.c_str(), 0444);
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header_, lowered);
    }
    ~UnwritableFile() {
        syscall(SYS_capset, &header_, saved_);
        chmod(path_.c_str(), mode_);
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    // Whether a write really fails now (the file is opened for appending and closed unchanged).
    bool Holds() const {
        FILE* file = std::fopen(path_.c_str(), "a");
        if (file == nullptr)
            return true;
        std::fclose(file);
        return false;
    }

private:
    std::string path_;
    mode_t mode_ = 0644;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
};

// The installer's ini calls are pointed at both files again after every call of the manager.
inline bool ConfigModeIsBoth() {
    UWORD mode = 0;
    SQLGetConfigMode(&mode);
    return mode == ODBC_BOTH_DSN;
}

}  // namespace corvane::test
