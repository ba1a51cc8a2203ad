#pragma once
// Where a request may touch files (the File and Mail actions' files, include files, the External
// action's library): a path, made canonical (".", "..", and the symbolic links of its existing
// part resolved), must lie under an allowed root folder.
//
// Thread-safe (no state); the request's functions on the request's thread.

#include <optional>
#include <string>

class TQueryThread;

// The native path's canonical form into *out when it lies under the root (itself canonical);
// a relative path is taken from the root. False for an empty path or root, a path that leads
// outside, or one that cannot be made canonical.
bool ConfineToRoot(const std::string& path, const std::string& root, std::string* out);

// The "absolutePathPrefix" in force for the request (the application's, else the system's), its
// tags expanded, in native form (empty when it has none, such as a drive path); nullopt when
// none is set.
std::optional<std::string> ConfiguredPathPrefix(TQueryThread* request);

// The folder the request's files must lie under, in native form: the prefix in force, else the
// folder of the running application file. Empty when there is neither.
std::string AllowedRoot(TQueryThread* request);
