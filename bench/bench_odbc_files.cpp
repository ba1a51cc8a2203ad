// Linked into every benchmark program: before main, the driver manager is pointed at files in a
// temporary folder of the process's own, removed at its end. Its user file would otherwise be
// the account's ~/.odbc.ini, which a start of the studio writes its sample data source into; the
// drivers stay the installed ones. A benchmark with data sources of its own points elsewhere
// again (bench_util.h).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

class OdbcFiles {
public:
    OdbcFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-bench-odbc-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder_ = pattern;
        const char* system = std::getenv("ODBCSYSINI");
        std::error_code ignored;
        std::filesystem::copy_file(
            std::string(system != nullptr && *system != '\0' ? system : "/etc") + "/odbcinst.ini",
            folder_ + "/odbcinst.ini", ignored);
        std::ofstream(folder_ + "/odbc.ini").close();
        std::ofstream(folder_ + "/user-odbc.ini").close();
        setenv("ODBCSYSINI", folder_.c_str(), 1);
        setenv("ODBCINI", (folder_ + "/user-odbc.ini").c_str(), 1);
    }
    ~OdbcFiles() {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

const OdbcFiles kOdbcFiles;

}  // namespace
