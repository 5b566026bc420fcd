/*
 * bringWindowToFront asks for activation on every platform, but the stacking order changes only
 * under xcb, so elsewhere sendWindowToBack does nothing.
 */
#include "platform/ui/window_order.h"

#include <QGuiApplication>
#include <QWidget>

namespace kalvo {

namespace {

bool windowSystemOrdersWindows()
{
    return QGuiApplication::platformName() == u"xcb";
}

} // namespace

void bringWindowToFront(QWidget* window)
{
    if (windowSystemOrdersWindows())
        window->raise();
    window->activateWindow();
}

void sendWindowToBack(QWidget* window)
{
    if (windowSystemOrdersWindows())
        window->lower();
}

} // namespace kalvo
