/*
 * Hands INI work to python3's configparser through two small embedded scripts, with the same
 * tab-separated lines as the exchange form in both directions. Writing passes those lines in a
 * side file next to the target, while reading collects them from the script's standard output. The
 * scripts are stored under Home() when first needed, so both calls depend on that folder being set
 * up. The registry setter uses none of this.
 */
#include "support/ini_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/registry/registry.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace corvane::test {

namespace {

// Only the first two tabs split a line, so a value may itself contain tabs. Turning interpolation
// off keeps a percent sign literal, and a repeated key takes its last value.
constexpr const char* kWriteIni = R"(import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.optionxform = str
for line in open(sys.argv[1], encoding='utf-8').read().split('\n'):
    if not line:
        continue
    section, _, rest = line.partition('\t')
    if not ini.has_section(section):
        ini.add_section(section)
    if rest:
        key, _, value = rest.partition('\t')
        ini.set(section, key, value)
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    ini.write(out, space_around_delimiters=False)
)";

constexpr const char* kReadIni = R"(import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.optionxform = str
ini.read_file(open(sys.argv[1], encoding='utf-8'))
for section in ini.sections():
    print(section)
    for key, value in ini.items(section):
        print(section + '\t' + key + '\t' + value)
)";

// A script file of its own, written once per process.
std::string ScriptFile(const char* name, const char* text) {
    const std::string path = Home() + "/" + name;
    // A missing file reads as empty, which differs from the script, so the first call writes it.
    if (ReadFile(path) != text) {
        WriteFile(path, text);
    }
    return path;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

bool WriteIniFile(const std::string& path, const IniLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    const std::string linesPath = path + ".lines";
    if (!WriteFile(linesPath, text)) {
        return false;
    }
    const std::string command = Quoted(kPython) + " " +
                                Quoted(ScriptFile("write_ini.py", kWriteIni)) + " " +
                                Quoted(linesPath) + " " + Quoted(path);
    // An uncaught Python exception exits with a nonzero status, which makes this false.
    const bool written = std::system(command.c_str()) == 0;
    std::remove(linesPath.c_str());
    return written;
}

IniLines ReadIniFile(const std::string& path) {
    const std::string command =
        Quoted(kPython) + " " + Quoted(ScriptFile("read_ini.py", kReadIni)) + " " + Quoted(path);
    IniLines lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << command;
        return lines;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    // Reading to end of file before pclose keeps the script from blocking on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    EXPECT_EQ(pclose(pipe), 0) << "configparser could not read " << path;
    size_t start = 0;
    // Each line needs its newline: "S\nS\tk\tv\n" has them at 1 and 7, giving "S" and "S\tk\tv".
    for (size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool SetConfigurationFolder(const std::string& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ostrander\\CorvaneEditor\\5.5\\Configuration",
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts the terminating NUL, as REG_SZ requires: "/tmp/a" is stored as 7 bytes.
    const bool set =
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

}  // namespace corvane::test
