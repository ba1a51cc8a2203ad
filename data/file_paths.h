#pragma once
// Where the File and Mail actions may touch files: a path, made canonical (".", "..", and the
// symbolic links of its existing part resolved), must lie under an allowed root folder.
//
// Thread-safe (no state); AllowedRoot on the request's thread.

#include <string>

class TQueryThread;

// The native path's canonical form into *out when it lies under the root (itself canonical);
// a relative path is taken from the root. False for an empty path or root, a path that leads
// outside, or one that cannot be made canonical.
bool ConfineToRoot(const std::string& path, const std::string& root, std::string* out);

// The folder the request's files must lie under, in native form: the "absolutePathPrefix" in
// force (the application's, else the system's), else the folder of the running application
// file. Empty when there is neither.
std::string AllowedRoot(TQueryThread* request);
