#pragma once
// The older binary chunk form of application files, as TZeltaFile reaches it: Load hands every
// file that is neither markup nor XML to the installed reader, and Save with asXml false to the
// installed writer. The form's reader and writer install themselves here; without them such a
// file is refused as a bad format version and such a save fails.
//
// Thread-safe installation; the installed object must outlive its installation.

#include <cstdint>

#include "model/engine_seams.h"

class TDiskFile;
class TQuerySpecificationServer;
class TZeltaFile;

class IChunkFileFormat {
public:
    virtual ~IChunkFileFormat() = default;
    // Reads the file into the object; 0 or a storage status.
    virtual uint16_t ReadChunkFile(TZeltaFile& target, TDiskFile* file,
                                   TQuerySpecificationServer* factory, IActionRequest* request,
                                   bool allowRunOnly) = 0;
    // Writes the object from offset 0, scrambled when runOnly; 0 or a storage status.
    virtual uint16_t WriteChunkFile(TZeltaFile& source, TDiskFile* file, bool runOnly) = 0;
};

// Installs the form (null removes it); returns the one installed before.
IChunkFileFormat* SetChunkFileFormat(IChunkFileFormat* format);
IChunkFileFormat* GetChunkFileFormat();
