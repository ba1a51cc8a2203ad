#pragma once
// Where the studio keeps its per-user files. CORVANE_HOME, when set and not empty, overrides
// every folder (tests point it at a temporary folder); otherwise the XDG base directories:
// configuration in $XDG_CONFIG_HOME/corvane-studio (default ~/.config/corvane-studio), data
// in $XDG_DATA_HOME/corvane-studio (default ~/.local/share/corvane-studio).
//
// The lookups never create anything; a writer calls EnsureDirectory first.
// Thread-safety: safe from any thread (they read the environment only).

#include <string>
#include <string_view>

namespace corvane {

// Per-user configuration folder (native path, no trailing '/').
std::string ConfigDir();

// Per-user data and cache folder (native path, no trailing '/').
std::string DataDir();

// Creates the folder and its missing parents (mode 0700 for new ones); true when it exists
// afterwards as a folder.
bool EnsureDirectory(const std::string& path);

// Replaces the file's contents without ever leaving it half-written: the bytes go to a new
// temporary file in the same folder (created with `mode` under the umask), are flushed to disk
// and renamed over `path`. The folder must exist. On failure the old file is untouched, the
// temporary file removed, and the result is false.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

}  // namespace corvane
