/*
 * Walks from the running module's path to its version resource and copies one string out of it;
 * each failed step returns an empty string.
 */
#include "studio/services/product_version.h"

#include <string>

#include "platform/core/file_api.h"
#include "platform/core/version_info.h"

namespace corvane::shell {

CString ReadProgramProductVersion() {
    // Room for any path of this system; a deep install folder must not lose the version.
    char module[4096] = {};
    const DWORD length = GetModuleFileName(nullptr, module, sizeof module);
    // A result as large as the buffer means the path was cut short.
    if (length == 0 || length >= sizeof module)
        return CString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(module, &handle);
    if (size == 0)
        return CString();
    std::string block(size, '\0');
    if (!GetFileVersionInfo(module, handle, size, block.data()))
        return CString();
    LPVOID value = nullptr;
    UINT valueLength = 0;
    // Only the 040904b0 string table (US English, Unicode) is asked. The pointer returned lies
    // inside block, so the text is copied before block goes.
    if (!VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion", &value,
                       &valueLength) ||
        value == nullptr || valueLength == 0)
        return CString();
    return CString(static_cast<const char*>(value));
}

}  // namespace corvane::shell
