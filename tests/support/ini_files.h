#pragma once
// INI files as another tool writes and reads them: python3's configparser, keeping the keys' case
// and writing key=value lines. And the configuration folder that the server finds through the
// registry.

#include <string>
#include <vector>

namespace corvane::test {

// "section<TAB>key<TAB>value" lines; "section" alone is an empty section.
using IniLines = std::vector<std::string>;

// Writes the file from the lines through configparser; false when python3 failed.
bool WriteIniFile(const std::string& path, const IniLines& lines);

// The file as configparser reads it, in the line form above (each section, then its keys); a
// test failure is added when configparser cannot read it.
IniLines ReadIniFile(const std::string& path);

// Points the configuration folder (z4server.ini, handlers.ini) at the folder; false on failure.
bool SetConfigurationFolder(const std::string& folder);

}  // namespace corvane::test
