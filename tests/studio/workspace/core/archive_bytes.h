#pragma once
// An object's archive as bytes and back, through a memory file, for the tests of stored records.

#include <string>
#include <vector>

#include "platform/core/afx_archive.h"
#include "platform/core/afx_file.h"

namespace corvane::test {

inline std::string ArchivedBytes(CObject& object) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        object.Serialize(ar);
    }
    const std::vector<BYTE>& bytes = mem.Data();
    return std::string(bytes.begin(), bytes.end());
}

inline void LoadArchivedBytes(CObject& object, const std::string& bytes) {
    CMemFile mem(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
    CArchive ar(&mem, CArchive::load);
    object.Serialize(ar);
}

}  // namespace corvane::test
