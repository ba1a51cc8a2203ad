// Where the main frame stands: kept per user in the configuration key as the frame's own
// geometry record, which holds the normal rectangle, the maximised state and the screen.

#include <QByteArray>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "platform/registry/registry.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/main_frame.h"

namespace {

constexpr char kPlacementValue[] = "MainWindowPlacement";
// The share of the screen's free area a first start takes, in each direction.
constexpr int kFirstSizePercent = 80;

QByteArray ReadStoredPlacement() {
    QByteArray bytes;
    HKEY key = OpenConfigurationKey();
    if (key == nullptr)
        return bytes;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, kPlacementValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size > 0) {
        bytes.resize(static_cast<qsizetype>(size));
        if (RegQueryValueExA(key, kPlacementValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
            bytes.clear();
    }
    RegCloseKey(key);
    return bytes;
}

}  // namespace

void CMainFrame::RestoreWindowPlacement() {
    QWidget* window = GetWidget();
    if (window == nullptr || !window->isWindow())
        return;
    const QByteArray stored = ReadStoredPlacement();
    if (!stored.isEmpty() && window->restoreGeometry(stored))
        return;
    QScreen* screen =
        window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    QRect placed(0, 0, free.width() * kFirstSizePercent / 100,
                 free.height() * kFirstSizePercent / 100);
    placed.moveCenter(free.center());
    window->setGeometry(placed);
}

void CMainFrame::SaveWindowPlacement() {
    QWidget* window = GetWidget();
    if (window == nullptr || !window->isWindow())
        return;
    const QByteArray bytes = window->saveGeometry();
    HKEY key = OpenConfigurationKey();
    if (key == nullptr)
        return;
    RegSetValueExA(key, kPlacementValue, 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(bytes.constData()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}
