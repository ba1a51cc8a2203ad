// libFuzzer target for the application-file reader: any bytes, loaded as an application file
// (the first byte chooses the file name, so markup files and class files are reached too), must
// give a status and never crash, leak or read outside a buffer.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"fuzz.zaf", "fuzz.zcf", "fuzz.htm", "fuzz"};
    const char* name = kNames[size > 0 ? data[0] % 4 : 0];
    auto* copy = static_cast<uint8_t*>(std::malloc(size + 1));
    if (copy == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(copy, data, size);
    TDataFile file(copy, int32_t(size));
    file.SetName(CText(name));
    TZeltaFile loaded(TZeltaFile::kKindUnknown);
    TQuerySpecificationServer factory;
    loaded.Load(&file, &factory, nullptr, true, true);
    file.Close();
    return 0;
}
