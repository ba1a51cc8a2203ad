/*
 * Keeps a process-wide store that maps module and id, plus a type key for images and raw data, to
 * resource tables held elsewhere, and answers Win32 and Afx style resource calls from it. Register
 * functions put pointers and spans into the store and Find functions read them back, under the
 * store's one mutex. LoadString and FindResource build on those lookups; a handle from
 * FindResource passes through LoadResource to LockResource, or goes to SizeofResource. The mutex
 * is not recursive, so code holding it must not call a Register or Find function.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace corvane::res {
namespace {

// The program's own module handle; plug-ins may register under theirs.
HINSTANCE const kProgram = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

// A resource type as a key: numeric types by number, named ones by upper-cased name.
std::string TypeKey(LPCSTR type) {
    // Tested first because a null pointer also passes IS_INTRESOURCE and would otherwise become
    // "#0".
    if (type == nullptr)
        return "";
    // MAKEINTRESOURCE(10) becomes "#10", the same key that the text "#10" gives.
    if (IS_INTRESOURCE(type))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(type));
    // Upper-casing makes named types case-insensitive: "Java" and "JAVA" both give "JAVA".
    std::string s(type);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Holds either an encoded image or raw data; the hot spot stays 0,0 for data from RegisterData.
struct Blob {
    std::span<const unsigned char> bytes;
    int hotX = 0;
    int hotY = 0;
};

// Keys hold the module after Module() has replaced null, never null itself. The lock guards all
// these maps and also the RawResources table used by FindResource.
struct Store {
    std::mutex lock;
    std::map<std::pair<HINSTANCE, UINT>, const char*> strings;
    std::map<std::pair<HINSTANCE, UINT>, std::span<const MenuItemTemplate>> menus;
    std::map<std::pair<HINSTANCE, UINT>, std::span<const ACCEL>> accelerators;
    std::map<std::pair<HINSTANCE, UINT>, const DialogTemplate*> dialogs;
    std::map<std::pair<HINSTANCE, UINT>, const ToolBarTemplate*> toolbars;
    std::map<std::tuple<HINSTANCE, std::string, UINT>, Blob> blobs;
};

}  // namespace

// The class library's own texts (framework_strings.cpp); studio tables may replace them.
std::span<const StringEntry> FrameworkStrings();

namespace {

// Built on first use, so registrars running during static initialisation can call it whatever the
// order of the source files. The store is never deleted and so stays usable during exit.
Store& TheStore() {
    static Store* store = [] {
        auto* s = new Store;
        // The library's texts go in before any caller gets the store, so a later RegisterStrings
        // with the same id replaces them.
        for (const StringEntry& e : FrameworkStrings())
            s->strings[{kProgram, e.id}] = e.text;
        return s;
    }();
    return *store;
}

// Registration and lookup both go through this, so null and ProgramModule() reach the same
// entries.
HINSTANCE Module(HINSTANCE module) {
    return module ? module : kProgram;
}

// Images share the blobs map with raw data, under the single-image types: an icon is filed as
// "#3", not under RT_GROUP_ICON's "#14".
std::string KindKey(ImageKind kind) {
    switch (kind) {
        case ImageKind::kBitmap:
            return TypeKey(RT_BITMAP);
        case ImageKind::kIcon:
            return TypeKey(RT_ICON);
        case ImageKind::kCursor:
            return TypeKey(RT_CURSOR);
    }
    return "";
}

// The caller must hold the store's lock. A missing entry gives a value-initialised result: a null
// pointer or an empty span, depending on the map.
template <typename Map>
auto Find(Map& map, HINSTANCE module, UINT id) -> typename Map::mapped_type {
    auto it = map.find({Module(module), id});
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

HINSTANCE ProgramModule() {
    return kProgram;
}

// The lock is held for the whole table, so a lookup from another thread sees none or all of it. If
// an id occurs twice in the entries, the later text wins.
void RegisterStrings(std::span<const StringEntry> entries, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const StringEntry& e : entries)
        s.strings[{Module(module), e.id}] = e.text;
}

void RegisterMenu(UINT id, std::span<const MenuItemTemplate> items, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.menus[{Module(module), id}] = items;
}

void RegisterAccelerators(UINT id, std::span<const ACCEL> entries, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.accelerators[{Module(module), id}] = entries;
}

void RegisterDialog(UINT id, const DialogTemplate* dialog, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.dialogs[{Module(module), id}] = dialog;
}

// Unlike RegisterDialog, try_emplace leaves an existing entry alone, so a template registered
// earlier under this id wins over the built-in one. A later RegisterDialog still replaces either.
UINT RegisterDialogOnce(UINT id, const DialogTemplate* dialog, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.dialogs.try_emplace({Module(module), id}, dialog);
    return id;
}

void RegisterToolBar(UINT id, const ToolBarTemplate* toolbar, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.toolbars[{Module(module), id}] = toolbar;
}

// Registering again replaces the bytes and the hot spot together.
void RegisterImage(ImageKind kind, UINT id, std::span<const unsigned char> encoded,
                   HINSTANCE module, int hotSpotX, int hotSpotY) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_tuple(Module(module), KindKey(kind), id);
    s.blobs[key] = Blob{encoded, hotSpotX, hotSpotY};
}

void RegisterData(LPCSTR type, UINT id, std::span<const unsigned char> bytes, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.blobs[std::make_tuple(Module(module), TypeKey(type), id)] = Blob{bytes, 0, 0};
}

// The returned pointer is used after the lock is released, which works because the store only
// refers to texts that must outlive it.
const char* FindString(UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return Find(s.strings, module, id);
}

std::span<const MenuItemTemplate> FindMenu(UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return Find(s.menus, module, id);
}

std::span<const ACCEL> FindAccelerators(UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return Find(s.accelerators, module, id);
}

const DialogTemplate* FindDialog(UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return Find(s.dialogs, module, id);
}

const ToolBarTemplate* FindToolBar(UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return Find(s.toolbars, module, id);
}

// With a null out this is a pure existence test, which Exists relies on. When nothing is found,
// out is left untouched.
bool FindImage(ImageKind kind, UINT id, ImageData* out, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.blobs.find(std::make_tuple(Module(module), KindKey(kind), id));
    if (it == s.blobs.end())
        return false;
    if (out != nullptr) {
        out->encoded = it->second.bytes;
        out->hotSpotX = it->second.hotX;
        out->hotSpotY = it->second.hotY;
    }
    return true;
}

std::span<const unsigned char> FindData(LPCSTR type, UINT id, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.blobs.find(std::make_tuple(Module(module), TypeKey(type), id));
    return it == s.blobs.end() ? std::span<const unsigned char>() : it->second.bytes;
}

// The typed lookups take the lock themselves, so it is taken here only for the final blob search.
// A menu or accelerator table registered with no entries counts as missing.
bool Exists(LPCSTR type, UINT id, HINSTANCE module) {
    const std::string key = TypeKey(type);
    if (key == TypeKey(RT_STRING))
        return FindString(id, module) != nullptr;
    if (key == TypeKey(RT_MENU))
        return !FindMenu(id, module).empty();
    if (key == TypeKey(RT_ACCELERATOR))
        return !FindAccelerators(id, module).empty();
    if (key == TypeKey(RT_DIALOG))
        return FindDialog(id, module) != nullptr;
    if (key == TypeKey(RT_TOOLBAR))
        return FindToolBar(id, module) != nullptr;
    // Group types are mapped to the image kind because images are stored under the single-image
    // keys; looking for "#14" in the blobs would miss an icon stored as "#3".
    if (key == TypeKey(RT_GROUP_ICON))
        return FindImage(ImageKind::kIcon, id, nullptr, module);
    if (key == TypeKey(RT_GROUP_CURSOR))
        return FindImage(ImageKind::kCursor, id, nullptr, module);
    // Bitmaps, RCDATA and custom types end here, since their keys are the ones used in the blobs
    // map.
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.blobs.count(std::make_tuple(Module(module), key, id)) > 0;
}

// Zero doubles as "no id", so callers cannot tell a bad name from id 0.
UINT IdFromName(LPCSTR name) {
    if (name == nullptr)
        return 0;
    if (IS_INTRESOURCE(name))
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    if (name[0] != '#')
        return 0;
    char* end = nullptr;
    const unsigned long id = std::strtoul(name + 1, &end, 10);
    // Rejects "#" (no digits), "#12x" (trailing text) and "#70000" (above 65535), while "#123"
    // gives 123. An overflowing number comes back from strtoul as its maximum and fails the range
    // test too.
    if (end == name + 1 || *end != '\0' || id > 0xFFFF)
        return 0;
    return static_cast<UINT>(id);
}

}  // namespace corvane::res

using corvane::res::TheStore;

int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int bufferMax) {
    // Must come before the copy: with bufferMax 0, bufferMax - 1 would turn into a huge size_t.
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    const char* text = corvane::res::FindString(id, hInstance);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    // One byte is kept for the terminator: "Untitled" with bufferMax 5 copies "Unti" and returns
    // 4. The cut counts bytes, which are whole characters in Windows-1252.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

namespace {
// Null means that no other module was chosen and the program's own is in use.
HINSTANCE g_resourceHandle = nullptr;
}

// The chosen module is returned only if it really holds the resource. Otherwise the program's
// handle is returned without checking, so a resource missing from both fails in the caller's own
// lookup.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
    const UINT id = corvane::res::IdFromName(lpszName);
    if (g_resourceHandle != nullptr && corvane::res::Exists(lpszType, id, g_resourceHandle))
        return g_resourceHandle;
    return corvane::res::ProgramModule();
}

HINSTANCE AfxGetResourceHandle() {
    return g_resourceHandle ? g_resourceHandle : corvane::res::ProgramModule();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    g_resourceHandle = hInstResource;
}

// Not affected by AfxSetResourceHandle.
HINSTANCE AfxGetInstanceHandle() {
    return corvane::res::ProgramModule();
}

namespace {

// Found raw resources; kept for the life of the program like the data they point at.
struct RawResource {
    std::span<const unsigned char> bytes;
};

// Owned by the table, so that they go at exit and leak checkers see no orphans.
std::map<std::tuple<HINSTANCE, std::string, UINT>, std::unique_ptr<RawResource>>& RawResources() {
    static std::map<std::tuple<HINSTANCE, std::string, UINT>, std::unique_ptr<RawResource>> found;
    return found;
}

}  // namespace

// An HRSRC is the address of a RawResource owned by the table. Finding the same resource again
// gives the same handle.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    const UINT id = corvane::res::IdFromName(lpName);
    // FindData takes and releases the store's lock itself, so this call has to stay ahead of the
    // guard below.
    const auto bytes = corvane::res::FindData(lpType, id, hModule);
    if (id == 0 || bytes.empty())
        return nullptr;
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key =
        std::make_tuple(corvane::res::Module(hModule), corvane::res::TypeKey(lpType), id);
    std::unique_ptr<RawResource>& entry = RawResources()[key];
    if (entry == nullptr)
        entry = std::make_unique<RawResource>();
    // Refreshed on every call, so after a new registration an older handle to this resource also
    // sees the new bytes.
    entry->bytes = bytes;
    return reinterpret_cast<HRSRC>(entry.get());
}

// The bytes are already in memory, so the handle passes through unchanged and LockResource casts
// it back to a RawResource.
HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    return hResInfo;
}

LPVOID LockResource(HGLOBAL hResData) {
    auto* entry = static_cast<RawResource*>(hResData);
    return entry ? const_cast<unsigned char*>(entry->bytes.data()) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    auto* entry = reinterpret_cast<RawResource*>(hResInfo);
    return entry ? static_cast<DWORD>(entry->bytes.size()) : 0;
}

// Nothing is released: the entry stays in the table and the handle remains usable.
BOOL FreeResource(HGLOBAL) {
    return FALSE;
}
