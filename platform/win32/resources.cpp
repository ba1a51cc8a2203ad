/*
 * Turns resource names into handles, and handles back into tables, icons and cursors. The Load
 * calls resolve a name to an id, then find or create its handle under the lock of one process-wide
 * store, so a repeated load gives the same handle while the registered image is unchanged.
 * TranslateAccelerator goes the other way, from a handle to its entries, to match a key message
 * and send its command; SetCursor does so to put a QCursor on a widget. The current cursor is kept
 * outside the store and its lock.
 */
#include "platform/win32/resources.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "platform/win32/command_delivery.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/window_api.h"

namespace {

// Handles handed out for the resource tables' accelerators and images (never freed: the tables
// live as long as the program). A table or image registered again under the same id gets a
// fresh picture: an image handle remembers the bytes it was made from.
struct HandleStore {
    // Guards everything below. It is not recursive, so code holding it must not call another
    // function here that takes it.
    std::mutex lock;
    std::map<std::pair<HINSTANCE, UINT>, HACCEL> accelHandles;
    // The reverse of accelHandles; both are filled together in LoadAccelerators.
    std::map<HACCEL, std::pair<HINSTANCE, UINT>> accelKeys;
    struct Image {
        HICON handle = nullptr;
        // Compared by address, not content; null for the standard icons and cursors.
        const unsigned char* bytes = nullptr;
    };
    // The string keeps kinds apart that share an id: "I" and "C" for registered icons and cursors,
    // "SI" and "SC" for standard ones.
    std::map<std::tuple<HINSTANCE, std::string, UINT>, Image> imageHandles;
    std::map<HICON, QIcon> icons;
    std::map<HICON, QCursor> cursors;
    // Icons made from pictures at run time (IconFromImage); only these are ever destroyed.
    std::set<HICON> madeIcons;
    // One counter serves accelerators, icons and cursors, so no two handles share a value: the
    // first is 0x1000, the next 0x1004.
    uintptr_t nextHandle = 0x1000;
};

HandleStore& TheStore() {
    // Never deleted, so the icons and cursors in it are not destroyed at exit, after the
    // QApplication has gone.
    static auto* store = new HandleStore;
    return *store;
}

// Null stands for the program's own module, so both spellings reach the same key and handle.
HINSTANCE Module(HINSTANCE module) {
    return module ? module : corvane::res::ProgramModule();
}

}  // namespace

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    const auto entries = corvane::res::FindAccelerators(id, hInstance);
    if (id == 0 || entries.empty())
        return nullptr;
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_pair(Module(hInstance), id);
    auto it = s.accelHandles.find(key);
    if (it != s.accelHandles.end())
        return it->second;
    auto handle = reinterpret_cast<HACCEL>(s.nextHandle);
    s.nextHandle += 4;
    s.accelHandles[key] = handle;
    s.accelKeys[handle] = key;
    return handle;
}

// Does nothing, as LoadAccelerators gives the same handle to every caller that asks for that
// table.
BOOL DestroyAcceleratorTable(HACCEL) {
    return TRUE;
}

std::span<const ACCEL> AcceleratorEntries(HACCEL hAccel) {
    std::pair<HINSTANCE, UINT> key;
    {
        // The lock covers only the handle lookup and is released before the resource table is
        // searched.
        auto& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.accelKeys.find(hAccel);
        if (it == s.accelKeys.end())
            return {};
        key = it->second;
    }
    // The table registered now: a test may register the id again after the handle was made.
    return corvane::res::FindAccelerators(key.second, key.first);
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
    // A WM_SYS message counts as Alt held, whatever the key state says.
    const bool alt = GetKeyState(VK_MENU) < 0 || sys;
    for (const ACCEL& a : AcceleratorEntries(hAccel)) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != static_cast<WORD>(msg->wParam))
                continue;
            // Modifiers must match exactly both ways: an entry for Ctrl+S does not fire on
            // Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            // Character entries match the typed character (Alt as given).
            if (!charMsg || a.key != static_cast<WORD>(msg->wParam & 0xFF))
                continue;
            // Shift and Ctrl are not compared, since they already shaped the typed character.
            if (((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        // The first matching entry wins. Command 100 is sent as wParam 0x00010064. Returning at
        // once means the entries are not read again after the command's handler has run.
        corvane::win::SendCommandFromWidget(hWnd, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace {

HICON MakeIconHandle(corvane::res::ImageKind kind, HINSTANCE module, UINT id) {
    auto& s = TheStore();
    corvane::res::ImageData data;
    if (!corvane::res::FindImage(kind, id, &data, module))
        return nullptr;
    std::lock_guard<std::mutex> guard(s.lock);
    const auto key = std::make_tuple(
        Module(module), std::string(kind == corvane::res::ImageKind::kIcon ? "I" : "C"), id);
    auto it = s.imageHandles.find(key);
    // Same data address, same handle. Otherwise a new handle replaces the one under this key,
    // while the old handle stays in icons or cursors and keeps its old picture.
    if (it != s.imageHandles.end() && it->second.bytes == data.encoded.data())
        return it->second.handle;
    QImage image;
    image.loadFromData(data.encoded.data(), static_cast<int>(data.encoded.size()));
    auto handle = reinterpret_cast<HICON>(s.nextHandle);
    s.nextHandle += 4;
    if (kind == corvane::res::ImageKind::kIcon)
        s.icons[handle] = QIcon(QPixmap::fromImage(image));
    else
        s.cursors[handle] = QCursor(QPixmap::fromImage(image), data.hotSpotX, data.hotSpotY);
    s.imageHandles[key] = {handle, data.encoded.data()};
    return handle;
}

// Ids without a case, 32512 among them, give the arrow.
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
    // Standard icons have an empty QIcon behind a real handle, so callers can tell success from
    // null though there is no picture. With a module given, the same ids are looked up as
    // registered images.
    if (hInstance == nullptr && id >= 32512 && id <= 32516) {
        auto& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        const auto key = std::make_tuple(static_cast<HINSTANCE>(nullptr), std::string("SI"), id);
        auto it = s.imageHandles.find(key);
        if (it != s.imageHandles.end())
            return it->second.handle;
        auto handle = reinterpret_cast<HICON>(s.nextHandle);
        s.nextHandle += 4;
        s.icons[handle] = QIcon();
        s.imageHandles[key] = {handle, nullptr};
        return handle;
    }
    return MakeIconHandle(corvane::res::ImageKind::kIcon, hInstance, id);
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
    const UINT id = corvane::res::IdFromName(name);
    if (id == 0)
        return nullptr;
    // The whole span counts as standard, gaps included: 32600 gets an arrow and is not looked up
    // in the program's images.
    if (hInstance == nullptr && id >= 32512 && id <= 32651) {
        auto& s = TheStore();
        std::lock_guard<std::mutex> guard(s.lock);
        const auto key = std::make_tuple(static_cast<HINSTANCE>(nullptr), std::string("SC"), id);
        auto it = s.imageHandles.find(key);
        if (it != s.imageHandles.end())
            return it->second.handle;
        auto handle = reinterpret_cast<HCURSOR>(s.nextHandle);
        s.nextHandle += 4;
        s.cursors[handle] = QCursor(StandardCursor(id));
        s.imageHandles[key] = {handle, nullptr};
        return handle;
    }
    return MakeIconHandle(corvane::res::ImageKind::kCursor, hInstance, id);
}

HCURSOR SetCursor(HCURSOR hCursor) {
    const HCURSOR previous = g_currentCursor;
    g_currentCursor = hCursor;
    // The cursor shows over the window that has the mouse (or the capture).
    QWidget* target = corvane::win::WidgetOf(GetCapture());
    // Without a capture widget, the one under the mouse is used; widgetAt needs a running
    // application.
    if (target == nullptr && qApp != nullptr)
        target = QApplication::widgetAt(QCursor::pos());
    if (target != nullptr) {
        // A null handle hides the cursor, whereas CursorOf would turn it into an arrow.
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
    // Erasing from madeIcons doubles as the test: shared icons are not in it, so they stay usable
    // for their other holders.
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

// Returns a copy taken under the lock, so it stays valid after DestroyIcon.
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
