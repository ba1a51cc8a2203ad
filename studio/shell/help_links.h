#pragma once
// The Help menu's commands: local help pages shown in the desktop's browser, web links, the
// product version and the About box. The application's message map calls them.
//
// Local pages live in the "help" folder of the program's read-only files (program_files.h).
// A page or a web address is handed to the desktop's opener (xdg-open, or the command the
// layer's ShellExecute is told to use) as one argument of its own, never pasted into a shell
// string, so a path with blanks or quotes arrives whole. Failures are told in an information
// box: the studio's sentence followed by the explanation. An opener that cannot be started, or
// that ends with a failure soon after its start (xdg-open when no browser is installed), means
// that no browser can show the page, and the box says so.
//
// GUI thread only.

#include <string>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"

// Opens the help page of a topic (a string id: "index", "ProgGuide/index", ...), after the
// "Help Information" dialog unless the user asked not to see it again (ShowHelpDlg of
// GeneralOptions, 1 by default).
void ShowLocalHelpPage(UINT topicId);
// Opens the web address of a string id.
void OpenWebLink(UINT addressId);
// Opens the address that the map (address -> command id) pairs with the command id; a command
// without an entry opens nothing and says so.
void OpenExtraWebLink(const CMapStringToPtr& links, UINT id);
// The ProductVersion of the program's version resource, read on the first call and kept for
// the life of the process; empty when the program has none.
CString GetProductVersion();
// The About box, modal, without a parent.
void ShowAboutBox();

namespace corvane::shell {

// A command line that hands each argument through the Windows C runtime's splitting
// (corvane::win::SplitCommandLine) unchanged: blanks, quotes and backslashes included.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// The system's explanation of a ShellExecute result of 32 or less (without a line end).
const char* ShellExecuteErrorText(int result);
// The explanations when no browser can show a page: the opener could not be started (the
// system's error code), or it ended with a failure (its exit code).
std::string OpenerNotStartedText(const std::string& opener, DWORD error);
std::string NoBrowserFoundText(const std::string& opener, DWORD exitCode);

}  // namespace corvane::shell
