#include "support/corvane_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::test {
namespace {

std::string& HomeSlot() {
    static std::string home;
    return home;
}

// The driver manager's files go below the home too: its user file is otherwise the account's
// ~/.odbc.ini (whatever CORVANE_HOME and HOME say), and the studio's start writes its sample
// data source there. The drivers stay the installed ones; there are no data sources until a
// test writes its own.
void IsolateOdbcFiles(const std::string& home) {
    const std::string folder = home + "/odbc";
    std::filesystem::create_directory(folder);
    const char* system = std::getenv("ODBCSYSINI");
    const std::string drivers =
        std::string(system != nullptr && *system != '\0' ? system : "/etc") + "/odbcinst.ini";
    WriteFile(folder + "/odbcinst.ini", ReadFile(drivers));
    WriteFile(folder + "/odbc.ini", "");
    WriteFile(folder + "/user-odbc.ini", "");
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/user-odbc.ini").c_str(), 1);
}

// Sets CORVANE_HOME before any test runs, so no test reads or writes the user's own files.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        ASSERT_NE(made, nullptr) << "cannot create a temporary CORVANE_HOME";
        HomeSlot() = made;
        setenv("CORVANE_HOME", made, 1);
        IsolateOdbcFiles(made);
    }
    void TearDown() override {
        std::error_code ec;
        if (!HomeSlot().empty())
            std::filesystem::remove_all(HomeSlot(), ec);
    }
};

const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new HomeEnvironment);
    return true;
}();

}  // namespace

const std::string& Home() {
    return HomeSlot();
}

std::string MakeTempDir(const std::string& stem) {
    std::string tmpl = Home() + "/" + stem + "-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
        unsigned value = 0;
        std::sscanf(hex + i, "%2x", &value);
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace corvane::test
