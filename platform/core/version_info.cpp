// Version resources of registered files and modules.

#include "platform/core/version_info.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/codepage.h"

namespace {

using corvane::win::VersionResource;
using corvane::win::VersionString;

// The rich edit control of this layer is of the kind that came with build 2008 and later.
const VersionString kRichEditStrings[] = {{"FileVersion", "5.0.2008.0"}};
// Each version is two DWORDs with the major part in a high word: 0x00050000 is 5.0 and 0x07D80000
// is 2008.0, together the 5.0.2008.0 of the string above.
const VersionResource kRichEdit = {0x00050000, 0x07D80000, 0x00050000, 0x07D80000,
                                   VFT_DLL,    0x0409,     0x04B0,     kRichEditStrings};

// The lock guards the program pointer and both lists. The riched32.dll entry is there from
// construction, so it answers without a registration call.
struct Registry {
    std::mutex lock;
    const VersionResource* program = nullptr;
    std::vector<std::pair<std::string, const VersionResource*>> files;
    std::vector<std::pair<std::string, const VersionResource*>> modules{
        {"riched32.dll", &kRichEdit}};
};

// Built on the first call, so a registration made during static initialization finds it ready
// whatever the order of the source files.
Registry& Registered() {
    static Registry registry;
    return registry;
}

// stat follows links, so two spellings of one file match by device and inode. A path that cannot
// be examined matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string NativeName(LPCSTR fileName) {
    return QStringFromCp1252(fileName).toStdString();
}

// A name without '/' is looked up among the modules alone; one with '/' is matched as a file, the
// program first. The lock is released on return, while callers go on reading the resource, which
// is why registered tables must stay alive.
const VersionResource* Find(LPCSTR fileName) {
    if (fileName == nullptr || *fileName == '\0')
        return nullptr;
    const std::string name = NativeName(fileName);
    Registry& r = Registered();
    std::lock_guard<std::mutex> guard(r.lock);
    if (name.find('/') == std::string::npos) {
        for (const auto& [module, resource] : r.modules) {
            if (Cp1252CompareNoCase(module, fileName) == 0)
                return resource;
        }
        return nullptr;
    }
    // /proc/self/exe links to the running executable, so the program needs no path of its own
    // registered.
    if (r.program != nullptr && SameFile(name, "/proc/self/exe"))
        return r.program;
    for (const auto& [path, resource] : r.files) {
        if (SameFile(name, path))
            return resource;
    }
    return nullptr;
}

// The block: a header, the fixed part, the translation, then each string as two lengths
// (with their NULs) and the two texts, padded to four bytes so every value stays aligned.
constexpr DWORD kMagic = 0x49565643;  // "CVVI"
// Magic and total size fill the first 8 bytes. The fixed part is 13 DWORDs, 52 bytes, which puts
// the translation at 60, the count at 64 and the strings at 68.
constexpr size_t kFixedOffset = 8;
constexpr size_t kTranslationOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);
constexpr size_t kCountOffset = kTranslationOffset + 4;
constexpr size_t kStringsOffset = kCountOffset + 4;

// Rounds up to a multiple of four: 23 becomes 24, and 24 stays 24.
size_t Padded(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

// Must add up exactly what WriteBlock advances by. For the rich edit's one string that is 8 +
// Padded(12 + 11) = 32, so its block is 68 + 32 = 100 bytes.
size_t BlockSize(const VersionResource& resource) {
    size_t size = kStringsOffset;
    for (const VersionString& s : resource.strings)
        size += 8 + Padded(std::strlen(s.name) + 1 + std::strlen(s.value) + 1);
    return size;
}

// Copied bytewise because the caller's buffer comes with no promise of DWORD alignment.
void PutDword(unsigned char* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}

DWORD GetDword(const unsigned char* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteBlock(const VersionResource& resource, unsigned char* block) {
    const size_t size = BlockSize(resource);
    // Clears the padding between strings too, so no old buffer contents remain in the block.
    std::memset(block, 0, size);
    PutDword(block, kMagic);
    // VerQueryValue gets no length from its caller; this stored size is what bounds its walk over
    // the strings.
    PutDword(block + 4, static_cast<DWORD>(size));
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = resource.fileVersionMS;
    fixed.dwFileVersionLS = resource.fileVersionLS;
    fixed.dwProductVersionMS = resource.productVersionMS;
    fixed.dwProductVersionLS = resource.productVersionLS;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = resource.fileType;
    std::memcpy(block + kFixedOffset, &fixed, sizeof fixed);
    PutDword(block + kTranslationOffset,
             static_cast<DWORD>(MAKELONG(resource.language, resource.codePage)));
    PutDword(block + kCountOffset, static_cast<DWORD>(resource.strings.size()));
    unsigned char* at = block + kStringsOffset;
    for (const VersionString& s : resource.strings) {
        const size_t nameLength = std::strlen(s.name) + 1;
        const size_t valueLength = std::strlen(s.value) + 1;
        PutDword(at, static_cast<DWORD>(nameLength));
        PutDword(at + 4, static_cast<DWORD>(valueLength));
        std::memcpy(at + 8, s.name, nameLength);
        std::memcpy(at + 8 + nameLength, s.value, valueLength);
        at += 8 + Padded(nameLength + valueLength);
    }
}

// Empty parts are dropped, so "\" yields no parts at all, which VerQueryValue takes as the request
// for the fixed part.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The answer points into the caller's block, so it lasts only as long as that block does. A null
// size is allowed and skips the length.
bool Answer(const unsigned char* value, size_t length, LPVOID* buffer, UINT* size) {
    *buffer = const_cast<unsigned char*>(value);
    if (size != nullptr)
        *size = static_cast<UINT>(length);
    return true;
}

}  // namespace

namespace corvane::win {

void RegisterProgramVersion(const VersionResource* resource) {
    Registry& r = Registered();
    std::lock_guard<std::mutex> guard(r.lock);
    r.program = resource;
}

void RegisterModuleVersion(std::string_view fileOrModule, const VersionResource* resource) {
    Registry& r = Registered();
    std::lock_guard<std::mutex> guard(r.lock);
    // The same '/' test as in Find, so an entry is searched for in the list it was put in.
    auto& list = fileOrModule.find('/') == std::string_view::npos ? r.modules : r.files;
    for (auto& entry : list) {
        // Registering a name again replaces its resource instead of adding a second entry.
        if (Cp1252CompareNoCase(entry.first, fileOrModule) == 0) {
            entry.second = resource;
            return;
        }
    }
    // The name is copied, since the view need not outlive this call; the resource is kept by
    // pointer.
    list.emplace_back(std::string(fileOrModule), resource);
}

}  // namespace corvane::win

DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle) {
    if (handle != nullptr)
        *handle = 0;
    const VersionResource* resource = Find(fileName);
    return resource == nullptr ? 0 : static_cast<DWORD>(BlockSize(*resource));
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD length, LPVOID data) {
    const VersionResource* resource = Find(fileName);
    // The size is checked before any write, so a refused call leaves the buffer untouched.
    if (resource == nullptr || data == nullptr || length < BlockSize(*resource))
        return FALSE;
    WriteBlock(*resource, static_cast<unsigned char*>(data));
    return TRUE;
}

BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (GetDword(bytes) != kMagic)
        return FALSE;
    const size_t size = GetDword(bytes + 4);
    const std::vector<std::string> parts = SplitPath(subBlock);
    // Indexes without a check, so each use below must come after a test of the number of parts.
    auto is = [&](size_t i, const char* name) { return Cp1252CompareNoCase(parts[i], name) == 0; };
    if (parts.empty())
        return Answer(bytes + kFixedOffset, sizeof(VS_FIXEDFILEINFO), buffer, length);
    if (parts.size() == 2 && is(0, "VarFileInfo") && is(1, "Translation"))
        return Answer(bytes + kTranslationOffset, 4, buffer, length);
    if (parts.size() != 3 || !is(0, "StringFileInfo"))
        return FALSE;
    const DWORD translation = GetDword(bytes + kTranslationOffset);
    char table[9];
    // The low word, the language, comes first: 0x04B00409 gives "040904b0", eight digits plus the
    // NUL in table.
    std::snprintf(table, sizeof table, "%04x%04x", LOWORD(translation), HIWORD(translation));
    if (!is(1, table))
        return FALSE;
    const DWORD count = GetDword(bytes + kCountOffset);
    size_t at = kStringsOffset;
    // Both length fields must lie inside the block before they are read.
    for (DWORD i = 0; i < count && at + 8 <= size; ++i) {
        const size_t nameLength = GetDword(bytes + at);
        const size_t valueLength = GetDword(bytes + at + 4);
        // Stored lengths count the NUL, so zero is never valid, and a zero name length would wrap
        // in the subtraction below.
        if (nameLength == 0 || valueLength == 0 || at + 8 + nameLength + valueLength > size)
            return FALSE;
        const auto* name = reinterpret_cast<const char*>(bytes + at + 8);
        if (Cp1252CompareNoCase(std::string_view(name, nameLength - 1), parts[2]) == 0)
            return Answer(bytes + at + 8 + nameLength, valueLength, buffer, length);
        // The same step WriteBlock takes, which lands on the next string's lengths.
        at += 8 + Padded(nameLength + valueLength);
    }
    return FALSE;
}
