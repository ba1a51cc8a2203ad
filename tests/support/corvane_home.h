#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

// The temporary folder this test process uses as CORVANE_HOME; removed when the process ends.
// The driver manager's files are below it as well (ODBCSYSINI: its "odbc" folder, with the
// installed drivers' odbcinst.ini and an empty odbc.ini; ODBCINI: an empty file there), set
// before the first test.
const std::string& Home();

// A new empty folder under Home(), for tests that need files of their own.
std::string MakeTempDir(const std::string& stem = "t");

// Whole file as bytes; an empty string when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes the bytes as the whole file; false when it cannot.
bool WriteFile(const std::string& path, const std::string& bytes);

// The names in a folder (without "." and ".."), sorted; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// Bytes from a text of hexadecimal pairs ("0123AB"); test vectors are written this way.
std::vector<uint8_t> FromHex(const char* hex);

}  // namespace corvane::test
