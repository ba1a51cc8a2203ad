#pragma once
// Puts a file object on disk without ever harming the file already there: the object is saved
// into a new temporary file in the same folder, which is flushed to disk and then renamed over
// the target. On any failure the temporary file is removed and the old file stays as it was.
//
// Thread-safe as far as the file object is used by one thread.

#include <cstdint>
#include <string>

class TZeltaFile;

// 0, or the storage status of the step that failed (kStorageFileFailed for the file system's own
// failures). The new file keeps the permissions of the one it replaces.
uint16_t SaveZeltaFileAtomically(TZeltaFile& file, const std::string& path, bool runOnly,
                                 bool asXml);
