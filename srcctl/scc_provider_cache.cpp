/*
 * Reads the installed providers from the registry, loads the library of a chosen record and takes
 * it down again. DiscoverProviders yields the records; Load copies one into a new context that the
 * cache's list owns, and Find lends out pointers that Unload and UnloadAll make invalid. Load
 * resolves the entry points but calls none, so the context's handle is still null afterwards. End
 * calls into the library and must therefore run before the context's destructor closes it.
 */
#include "srcctl/scc_provider_cache.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <new>

#include "platform/registry/registry.h"

namespace srcctl {
namespace {

constexpr char kProviderKey[] = "Software\\SourceCodeControlProvider";
constexpr char kInstalledKey[] = "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders";

// A string value read into `size` bytes; empty when the key or value is missing or too long.
std::string ReadText(HKEY key, const char* name, DWORD size) {
    // The extra byte keeps the text terminated when the stored value has no NUL of its own. A
    // value longer than `size` makes the query fail and gives an empty text, not a cut one.
    std::vector<char> buffer(size + 1, '\0');
    DWORD length = size;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                         &length) != ERROR_SUCCESS) {
        return {};
    }
    return std::string(buffer.data());
}

std::string ReadMachineText(const char* keyPath, const char* name, DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::string text = ReadText(key, name, size);
    RegCloseKey(key);
    return text;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

void CopyCut(char* target, size_t size, const std::string& text) {
    // strncpy adds no NUL when the text fills the space, so the last byte is set by hand: a
    // 50-byte field keeps at most 49 characters.
    std::strncpy(target, text.c_str(), size - 1);
    target[size - 1] = '\0';
}

}  // namespace

CSccProviderContext::~CSccProviderContext() {
    if (library != nullptr) {
        // Only closes the library. The provider is not uninitialised here; that is left to End.
        dlclose(library);
    }
}

void CSccProviderContext::End() {
    // The project is closed first, while the provider's handle is still valid; uninitialising ends
    // the handle's use.
    if (projectOpen) {
        if (auto close = Entry<SccCloseProjectCall>(kSccCloseProject)) {
            close(handle);
        }
    }
    if (auto uninitialize = Entry<SccUninitializeCall>(kSccUninitialize)) {
        uninitialize(handle);
    }
    projectOpen = FALSE;
}

std::vector<std::unique_ptr<SccProviderRecord>> DiscoverProviders() {
    std::vector<std::unique_ptr<SccProviderRecord>> records;
    const std::string defaultKey = ReadMachineText(kProviderKey, "ProviderRegKey", 50);
    HKEY list = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalledKey, 0, KEY_READ, &list) != ERROR_SUCCESS) {
        return records;
    }
    try {
        for (DWORD index = 0;; ++index) {
            // Name and lengths are set afresh on each turn, because RegEnumValueA overwrites the
            // lengths with the sizes it found.
            char name[100] = {};
            DWORD nameLength = sizeof(name);
            // One byte more than the 50 offered to the call, so the key path stays terminated.
            char keyPath[51] = {};
            DWORD dataLength = 50;
            if (RegEnumValueA(list, index, name, &nameLength, nullptr, nullptr,
                              reinterpret_cast<BYTE*>(keyPath), &dataLength) != ERROR_SUCCESS) {
                break;
            }
            auto record = std::make_unique<SccProviderRecord>();
            std::memset(record.get(), 0, sizeof(SccProviderRecord));
            CopyCut(record->displayName, sizeof(record->displayName), name);
            record->number = static_cast<int32_t>(index + 1);
            record->isDefault = SameTextIgnoringCase(keyPath, defaultKey) ? 1 : 0;
            CopyCut(record->path, sizeof(record->path),
                    ReadMachineText(keyPath, "SCCServerPath", 260));
            records.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory gives an empty list, not a partial one, and control still reaches
        // RegCloseKey below.
        records.clear();
    }
    RegCloseKey(list);
    return records;
}

CSccProviderCache::~CSccProviderCache() {
    UnloadAll();
}

CSccProviderContext* CSccProviderCache::Find(const char* displayName) const {
    for (const auto& context : contexts_) {
        if (std::strcmp(context->record.displayName, displayName) == 0) {
            return context.get();
        }
    }
    return nullptr;
}

CSccProviderContext* CSccProviderCache::Load(const SccProviderRecord& record) {
    // A relative path would be looked up along the library search path, which is not where
    // the registration pointed.
    if (record.path[0] != '/') {
        return nullptr;
    }
    try {
        auto context = std::make_unique<CSccProviderContext>();
        // RTLD_NOW makes unresolved functions fail here and not in a later call. RTLD_LOCAL keeps
        // one provider's symbols from serving another library, which matters as providers export
        // the same names.
        context->library = dlopen(record.path, RTLD_NOW | RTLD_LOCAL);
        if (context->library == nullptr) {
            return nullptr;
        }
        for (int i = 0; i < kSccEntryCount; ++i) {
            // A missing export leaves a null entry, which callers must test. The index ties the
            // name table to the order of SccEntry.
            context->entries[i] = dlsym(context->library, kSccEntryPointNames[i]);
        }
        context->record = record;
        // If the list cannot grow, `context` still owns the library and closes it on the way out.
        contexts_.push_back(std::move(context));
        return contexts_.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CSccProviderContext> CSccProviderCache::TakeOut(CSccProviderContext* context) {
    for (auto it = contexts_.begin(); it != contexts_.end(); ++it) {
        if (it->get() == context) {
            // Ownership moves out before the erase, which then destroys just an empty pointer.
            std::unique_ptr<CSccProviderContext> taken = std::move(*it);
            contexts_.erase(it);
            return taken;
        }
    }
    return nullptr;
}

void CSccProviderCache::Unload(CSccProviderContext* context) {
    // The context has left the list before End runs, so Find no longer returns it; `taken` closes
    // the library on return.
    std::unique_ptr<CSccProviderContext> taken = TakeOut(context);
    if (taken != nullptr) {
        taken->End();
    }
}

void CSccProviderCache::UnloadAll() {
    while (!contexts_.empty()) {
        // pop_front destroys the context and closes its library, so End has to come first.
        contexts_.front()->End();
        contexts_.pop_front();
    }
}

}  // namespace srcctl
