#pragma once

// What the screen shows of a widget inside its top-level window: the pending
// events are handled first (a scheduled replot, the paint it asks for), then
// the widget's rectangle is grabbed from the window as the window painted it,
// without asking the widget to paint anew.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace HalcyraTest {

inline QImage shownPart(QWidget *window, QWidget *part)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QPoint at = part->mapTo(window, QPoint(0, 0));
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(window->winId(), at.x(), at.y(), part->width(), part->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace HalcyraTest
