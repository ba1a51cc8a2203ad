#pragma once
// What the builders make, as the tests look at it: an application file saved and loaded again as
// XML, and the built actions found by name.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/builders/core/new_record_build.h"

namespace corvane::test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint16_t SaveXml(TZeltaFile& file, const std::string& path) {
    TDataFile out;
    CText name(path.c_str());
    uint16_t status = out.Open(&name, TDiskFile::kModeWrite);
    if (status == kStorageOk)
        status = file.Save(&out, false, true);
    out.Close();
    return status;
}

inline uint16_t LoadXml(TZeltaFile& file, const std::string& path) {
    TDataFile in;
    CText name(path.c_str());
    uint16_t status = in.Open(&name, TDiskFile::kModeReadAll);
    if (status == kStorageOk) {
        TQuerySpecificationServer factory;
        status = file.Load(&in, &factory, nullptr, false, true);
    }
    in.Close();
    return status;
}

// Names in the file are the builder's own; nothing else is in it.
class PlainHost : public IBuilderActionHost {
public:
    CString MakeUniqueActionName(const CString& name) override { return name; }
    BOOL MayCreateAction(const TQuerySpecification&) override { return TRUE; }
};

inline TQuerySpecification* FindBuilt(const CBuiltActionList& list, const char* name) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CBuiltActionItem* item = list.GetNext(pos);
        if (item->GetName() == name)
            return item->GetAction();
    }
    return nullptr;
}

}  // namespace corvane::test
