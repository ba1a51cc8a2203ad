// GetSystemMetrics from the Qt style, style hints and screens.

#include "platform/win32/system_metrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>

namespace {

// The classic Windows answers, for a process without an application object.
int ClassicMetric(int index) {
    // Reached only from GetSystemMetrics, after the fixed and screen indices have been answered
    // there, so those need no case here.
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return 16;
        case SM_CYCAPTION:
            return 18;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return 18;
        case SM_CYSMCAPTION:
            return 15;
        case SM_CYMENU:
            return 19;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK:
            return 13;
        case SM_CXDRAG:
        case SM_CYDRAG:
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        default:
            return 0;
    }
}

QApplication* WidgetApp() {
    // The cast gives null without an application object and also for a plain QCoreApplication or
    // QGuiApplication, neither of which has a widget style.
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

int StyleMetric(QStyle::PixelMetric metric) {
    // Call this only once WidgetApp() is known to be non-null. No option or widget is passed, so
    // the answer is the style's general value rather than that of a particular widget.
    return QApplication::style()->pixelMetric(metric);
}

int ScreenMetric(int index) {
    // Screens need only a QGuiApplication, so this test is weaker than WidgetApp() and a process
    // without widgets still gets real sizes.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    // The primary screen can be null when no display is connected; the size is then 0, which
    // callers must not divide by.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 0;
    // Qt geometries are in device-independent pixels: a 3840-pixel-wide screen scaled to 200
    // percent answers 1920.
    switch (index) {
        case SM_CXSCREEN:
            return screen->geometry().width();
        case SM_CYSCREEN:
            return screen->geometry().height();
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
            return screen->availableGeometry().width();
        case SM_CYFULLSCREEN:
            // The client area of a maximised window: the caption is not part of it.
            return screen->availableGeometry().height() - GetSystemMetrics(SM_CYCAPTION);
        case SM_CYMAXIMIZED:
            return screen->availableGeometry().height();
        // The origin can be negative: a 1920-wide monitor directly left of the primary one gives
        // -1920.
        case SM_XVIRTUALSCREEN:
            return screen->virtualGeometry().x();
        case SM_YVIRTUALSCREEN:
            return screen->virtualGeometry().y();
        case SM_CXVIRTUALSCREEN:
            return screen->virtualGeometry().width();
        case SM_CYVIRTUALSCREEN:
            return screen->virtualGeometry().height();
        case SM_CMONITORS:
            return static_cast<int>(QGuiApplication::screens().size());
        default:
            return 0;
    }
}

}  // namespace

int GetSystemMetrics(int index) {
    // Fixed answers: they do not depend on the desktop.
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        // SM_CXFIXEDFRAME and SM_CXSIZEFRAME, with their vertical partners, are aliases of the
        // frame constants here, so they are covered already and a case of their own would not
        // compile.
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_SWAPBUTTON:
        case SM_DBCSENABLED:
            return 0;
        case SM_CMOUSEBUTTONS:
            return 3;
        case SM_MOUSEWHEELPRESENT:
            return 1;
        // Handled before the QApplication test below, which would otherwise send these indices to
        // ClassicMetric and its default of 0.
        case SM_CXSCREEN:
        case SM_CYSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CYFULLSCREEN:
        case SM_CXMAXIMIZED:
        case SM_CYMAXIMIZED:
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CYVIRTUALSCREEN:
        case SM_CMONITORS:
            return ScreenMetric(index);
        default:
            break;
    }
    // Everything below uses the widget style, fonts or style hints, so this test has to stay ahead
    // of it.
    if (WidgetApp() == nullptr)
        return ClassicMetric(index);
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        // The arrow buttons are as long as the bar is wide, as in the classic look.
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
            return StyleMetric(QStyle::PM_ScrollBarExtent);
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return StyleMetric(QStyle::PM_ScrollBarSliderMin);
        // The caption buttons are taken as square, with the title bar's height as both width and
        // height.
        case SM_CYCAPTION:
        case SM_CXSIZE:
        case SM_CYSIZE:
            return StyleMetric(QStyle::PM_TitleBarHeight);
        case SM_CYSMCAPTION:
            // Small captions are the docking bars' titles.
            return QFontMetrics(QApplication::font("QDockWidget")).height() +
                   2 * StyleMetric(QStyle::PM_DockWidgetTitleMargin);
        // The braces confine the menu bar to this case; without them the later labels would jump
        // past its initialisation, which C++ forbids.
        case SM_CYMENU: {
            // The height a one-line menu bar of the style really takes.
            QMenuBar bar;
            // The bar is never shown; it gets one entry so that the size hint includes an item's
            // height. It is built anew on each call, so code that needs the value often should
            // keep it.
            bar.addAction(QStringLiteral("File"));
            return bar.sizeHint().height();
        }
        case SM_CXMENUCHECK:
            return StyleMetric(QStyle::PM_IndicatorWidth);
        case SM_CYMENUCHECK:
            return StyleMetric(QStyle::PM_IndicatorHeight);
        case SM_CXDRAG:
        case SM_CYDRAG:
            return QGuiApplication::styleHints()->startDragDistance();
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            // Windows gives the width of the area around the first click; Qt the distance.
            return 2 * QGuiApplication::styleHints()->mouseDoubleClickDistance();
        default:
            return 0;
    }
}
