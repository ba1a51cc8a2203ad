#include "platform/win32/resources.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"

namespace corvane::res {
namespace {

// The program's own module handle; plug-ins may register under theirs.
HINSTANCE const kProgram = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));

// A resource type as a key: numeric types by number, named ones by upper-cased name.
std::string TypeKey(LPCSTR type) {
    if (type == nullptr)
        return "";
    if (IS_INTRESOURCE(type))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(type));
    std::string s(type);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Blob {
    std::span<const unsigned char> bytes;
    int hotX = 0;
    int hotY = 0;
};

struct Store {
    std::mutex lock;
    std::map<std::pair<HINSTANCE, UINT>, const char*> strings;
    std::map<std::pair<HINSTANCE, UINT>, std::span<const MenuItemTemplate>> menus;
    std::map<std::pair<HINSTANCE, UINT>, std::span<const ACCEL>> accelerators;
    std::map<std::pair<HINSTANCE, UINT>, const DialogTemplate*> dialogs;
    std::map<std::pair<HINSTANCE, UINT>, const ToolBarTemplate*> toolbars;
    std::map<std::tuple<HINSTANCE, std::string, UINT>, Blob> blobs;
    // Handles handed out (never freed: the tables live as long as the program).
    std::map<std::pair<HINSTANCE, UINT>, HACCEL> accelHandles;
    std::map<HACCEL, std::span<const ACCEL>> accelTables;
    std::map<std::tuple<HINSTANCE, std::string, UINT>, HICON> imageHandles;
    std::map<HICON, QIcon> icons;
    std::map<HICON, QCursor> cursors;
    // Icons made from pictures at run time (IconFromImage); only these are ever destroyed.
    std::set<HICON> madeIcons;
    uintptr_t nextHandle = 0x1000;
};

}  // namespace

// The class library's own texts (framework_strings.cpp); studio tables may replace them.
std::span<const StringEntry> FrameworkStrings();

namespace {

Store& TheStore() {
    static Store* store = [] {
        auto* s = new Store;
        for (const StringEntry& e : FrameworkStrings())
            s->strings[{kProgram, e.id}] = e.text;
        return s;
    }();
    return *store;
}

HINSTANCE Module(HINSTANCE module) {
    return module ? module : kProgram;
}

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

template <typename Map>
auto Find(Map& map, HINSTANCE module, UINT id) -> typename Map::mapped_type {
    auto it = map.find({Module(module), id});
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

}  // namespace

HINSTANCE ProgramModule() {
    return kProgram;
}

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
    auto handle = s.accelHandles.find({Module(module), id});
    if (handle != s.accelHandles.end())
        s.accelTables[handle->second] = entries;
}

void RegisterDialog(UINT id, const DialogTemplate* dialog, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.dialogs[{Module(module), id}] = dialog;
}

void RegisterToolBar(UINT id, const ToolBarTemplate* toolbar, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.toolbars[{Module(module), id}] = toolbar;
}

void RegisterImage(ImageKind kind, UINT id, std::span<const unsigned char> encoded,
                   HINSTANCE module, int hotSpotX, int hotSpotY) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_tuple(Module(module), KindKey(kind), id);
    s.blobs[key] = Blob{encoded, hotSpotX, hotSpotY};
    s.imageHandles.erase(key);
}

void RegisterData(LPCSTR type, UINT id, std::span<const unsigned char> bytes, HINSTANCE module) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.blobs[std::make_tuple(Module(module), TypeKey(type), id)] = Blob{bytes, 0, 0};
}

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
    if (key == TypeKey(RT_GROUP_ICON))
        return FindImage(ImageKind::kIcon, id, nullptr, module);
    if (key == TypeKey(RT_GROUP_CURSOR))
        return FindImage(ImageKind::kCursor, id, nullptr, module);
    Store& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.blobs.count(std::make_tuple(Module(module), key, id)) > 0;
}

UINT IdFromName(LPCSTR name) {
    if (name == nullptr)
        return 0;
    if (IS_INTRESOURCE(name))
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    if (name[0] != '#')
        return 0;
    char* end = nullptr;
    const unsigned long id = std::strtoul(name + 1, &end, 10);
    if (end == name + 1 || *end != '\0' || id > 0xFFFF)
        return 0;
    return static_cast<UINT>(id);
}

}  // namespace corvane::res

using corvane::res::TheStore;

int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0)
        return 0;
    const char* text = corvane::res::FindString(id, hInstance);
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(bufferMax - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    const auto entries = corvane::res::FindAccelerators(id, hInstance);
    if (id == 0 || entries.empty())
        return nullptr;
    auto& s = corvane::res::TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_pair(corvane::res::Module(hInstance), id);
    auto it = s.accelHandles.find(key);
    if (it != s.accelHandles.end())
        return it->second;
    auto handle = reinterpret_cast<HACCEL>(s.nextHandle);
    s.nextHandle += 4;
    s.accelHandles[key] = handle;
    s.accelTables[handle] = entries;
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL) {
    return TRUE;
}

std::span<const ACCEL> AcceleratorEntries(HACCEL hAccel) {
    auto& s = corvane::res::TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.accelTables.find(hAccel);
    return it == s.accelTables.end() ? std::span<const ACCEL>() : it->second;
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccel, const MSG* msg) {
    if (msg == nullptr || hWnd == nullptr)
        return 0;
    const bool sys = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool charMsg = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !charMsg)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || sys;
    for (const ACCEL& a : AcceleratorEntries(hAccel)) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != static_cast<WORD>(msg->wParam))
                continue;
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            // Character entries match the typed character (Alt as given).
            if (!charMsg || a.key != static_cast<WORD>(msg->wParam & 0xFF))
                continue;
            if (((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace {

HICON MakeIconHandle(corvane::res::ImageKind kind, HINSTANCE module, UINT id) {
    using corvane::res::Module;
    auto& s = TheStore();
    corvane::res::ImageData data;
    if (!corvane::res::FindImage(kind, id, &data, module))
        return nullptr;
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_tuple(
        Module(module), std::string(kind == corvane::res::ImageKind::kIcon ? "I" : "C"), id);
    auto it = s.imageHandles.find(key);
    if (it != s.imageHandles.end())
        return it->second;
    QImage image;
    image.loadFromData(data.encoded.data(), static_cast<int>(data.encoded.size()));
    auto handle = reinterpret_cast<HICON>(s.nextHandle);
    s.nextHandle += 4;
    if (kind == corvane::res::ImageKind::kIcon)
        s.icons[handle] = QIcon(QPixmap::fromImage(image));
    else
        s.cursors[handle] = QCursor(QPixmap::fromImage(image), data.hotSpotX, data.hotSpotY);
    s.imageHandles[key] = handle;
    return handle;
}

Qt::CursorShape StandardCursor(UINT id) {
    switch (id) {
        case 32513:
            return Qt::IBeamCursor;
        case 32514:
            return Qt::WaitCursor;
        case 32515:
            return Qt::CrossCursor;
        case 32516:
            return Qt::UpArrowCursor;
        case 32642:
            return Qt::SizeFDiagCursor;
        case 32643:
            return Qt::SizeBDiagCursor;
        case 32644:
            return Qt::SizeHorCursor;
        case 32645:
            return Qt::SizeVerCursor;
        case 32646:
            return Qt::SizeAllCursor;
        case 32648:
            return Qt::ForbiddenCursor;
        case 32649:
            return Qt::PointingHandCursor;
        case 32650:
            return Qt::BusyCursor;
        case 32651:
            return Qt::WhatsThisCursor;
        default:
            return Qt::ArrowCursor;
    }
}

HCURSOR g_currentCursor = nullptr;

}  // namespace

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    if (id == 0)
        return nullptr;
    if (hInstance == nullptr && id >= 32512 && id <= 32516) {
        auto& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        const auto key = std::make_tuple(static_cast<HINSTANCE>(nullptr), std::string("SI"), id);
        auto it = s.imageHandles.find(key);
        if (it != s.imageHandles.end())
            return it->second;
        auto handle = reinterpret_cast<HICON>(s.nextHandle);
        s.nextHandle += 4;
        s.icons[handle] = QIcon();
        s.imageHandles[key] = handle;
        return handle;
    }
    return MakeIconHandle(corvane::res::ImageKind::kIcon, hInstance, id);
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    if (id == 0)
        return nullptr;
    if (hInstance == nullptr && id >= 32512 && id <= 32651) {
        auto& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        const auto key = std::make_tuple(static_cast<HINSTANCE>(nullptr), std::string("SC"), id);
        auto it = s.imageHandles.find(key);
        if (it != s.imageHandles.end())
            return it->second;
        auto handle = reinterpret_cast<HCURSOR>(s.nextHandle);
        s.nextHandle += 4;
        s.cursors[handle] = QCursor(StandardCursor(id));
        s.imageHandles[key] = handle;
        return handle;
    }
    return MakeIconHandle(corvane::res::ImageKind::kCursor, hInstance, id);
}

HCURSOR SetCursor(HCURSOR hCursor) {
    const HCURSOR previous = g_currentCursor;
    g_currentCursor = hCursor;
    // The cursor shows over the window that has the mouse (or the capture).
    QWidget* target = corvane::win::WidgetOf(GetCapture());
    if (target == nullptr && qApp != nullptr)
        target = QApplication::widgetAt(QCursor::pos());
    if (target != nullptr) {
        if (hCursor == nullptr)
            target->setCursor(Qt::BlankCursor);
        else
            target->setCursor(corvane::win::CursorOf(hCursor));
    }
    return previous;
}

HCURSOR GetCursor() {
    return g_currentCursor;
}

BOOL DestroyIcon(HICON hIcon) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.madeIcons.erase(hIcon) != 0)
        s.icons.erase(hIcon);
    return TRUE;
}

HICON CopyIcon(HICON hIcon) {
    return hIcon;
}

namespace corvane::win {

HICON IconFromImage(const QImage& image) {
    if (image.isNull())
        return nullptr;
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto handle = reinterpret_cast<HICON>(s.nextHandle);
    s.nextHandle += 4;
    s.icons[handle] = QIcon(QPixmap::fromImage(image));
    s.madeIcons.insert(handle);
    return handle;
}

QIcon IconOf(HICON hIcon) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.icons.find(hIcon);
    return it == s.icons.end() ? QIcon() : it->second;
}

QCursor CursorOf(HCURSOR hCursor) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.cursors.find(hCursor);
    return it == s.cursors.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

}  // namespace corvane::win

namespace {
HINSTANCE g_resourceHandle = nullptr;
}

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

HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    const UINT id = corvane::res::IdFromName(lpName);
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
    entry->bytes = bytes;
    return reinterpret_cast<HRSRC>(entry.get());
}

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

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}
