#pragma once
// The studio's file types and open command, registered at every start (each step is
// idempotent, and a failed write only leaves that association out).
//
// Under HKEY_CLASSES_ROOT of the layer's registry: the DDE open command of the studio's
// document classes (rewritten at every start) and the four extensions that no program has
// claimed yet (an existing association is never replaced).
//
// With the desktop: the program's desktop entry and MIME types are copied into the user's own
// data folder (never system-wide), the entry's Exec line pointing at the running program; the
// studio becomes the default application of those of its types that have no default yet in the
// user's mimeapps.list; then the desktop's caches are rebuilt with update-mime-database and
// update-desktop-database (a tool that is not installed is skipped).
//
// The user's folders are the XDG base directories ($XDG_DATA_HOME, default ~/.local/share;
// $XDG_CONFIG_HOME, default ~/.config). When CORVANE_HOME is set it stands for the user's home
// (as it stands for every per-user folder of the studio): data then goes below
// $CORVANE_HOME/.local/share and mimeapps.list to $CORVANE_HOME/.config.
//
// GUI thread (start-up); the desktop step waits for the two tools it runs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win_types.h"

// The DDE open command of the studio's document classes.
void RegisterShellDdeCommands();
// The four extensions and their classes, each through RegisterExtensionIfUnassociated.
void RegisterFileExtensions();
// Sets the class of the extension only when the extension has no default value yet.
void RegisterExtensionIfUnassociated(LPCSTR lpszExtension, LPCSTR lpszProgId);

// The desktop's registration. sourceFolder holds corvane-studio.desktop and corvane-studio.xml
// side by side (the source tree's studio/shell/share); empty: the installed copies in
// <prefix>/share/applications and <prefix>/share/mime/packages beside the program's
// <prefix>/lib/corvane-studio, else the folder the build names (CORVANE_SHELL_SHARE_DIR).
// TRUE when the user's copies are in place afterwards.
BOOL RegisterDesktopIntegration(const std::string& sourceFolder = std::string());

namespace corvane::shell {

struct DesktopFolders {
    std::string dataHome;      // applications/ and mime/ lie below it
    std::string configHome;    // mimeapps.list lies in it
    std::string applications;  // dataHome + "/applications"
    std::string mime;          // dataHome + "/mime"
};
DesktopFolders UserDesktopFolders();

// The desktop entry's text with its Exec line running the program (a native path), quoted
// and escaped as desktop entries want; empty when the path cannot be written in one (a line
// break or another control character in it).
std::string DesktopEntryForProgram(std::string_view entryText, std::string_view programPath);
// The MIME types listed by the entry's MimeType line.
std::vector<std::string> DesktopEntryMimeTypes(std::string_view entryText);
// mimeapps.list's text with `desktopId` made the default of each type that has none in
// [Default Applications]; everything else is kept as it was.
std::string AddMissingDefaults(std::string_view listText, const std::vector<std::string>& types,
                               std::string_view desktopId);

}  // namespace corvane::shell
