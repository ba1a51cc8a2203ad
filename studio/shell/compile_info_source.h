#pragma once
// The build messages' way to their source: the file's document through the application, then
// the action in it through the document's actions window.
//
// GUI thread only.

class CWarningInfo;

namespace corvane::shell {

// Opens (or activates) the document of the message's file and shows its action there.
void GoToWarningSource(CWarningInfo& info);
// Lets every warning and error of the build output reach its source.
void InstallWarningNavigation();

}  // namespace corvane::shell
