/*
 * Works out how large a window may be so that it fits its screen together with its frame. Each
 * size starts from the room screenRoom finds, the override or a screen's available geometry, and
 * loses the frame that frameOf measures or assumes. Without valid room the size functions return
 * an invalid QSize, and resizeWithinScreen then applies the wanted size unbounded.
 */
#include "common/utils/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace PxaGui {

namespace {

// A default QSize is invalid (-1 by -1), so the screens count until a size is set.
QSize &availableOverride()
{
    static QSize size;
    return size;
}

// Title bar and borders of a usual window frame, before the window has one
// to measure.
constexpr int kFrameWidth = 2 * 8;
constexpr int kFrameHeight = 32 + 8;

QSize screenRoom(const QWidget *window)
{
    QSize available = availableOverride();
    if (!available.isValid()) {
        const QWindow *handle = window ? window->window()->windowHandle() : nullptr;
        const QScreen *screen = handle && handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
        available = screen ? screen->availableGeometry().size() : QSize();
    }
    return available;
}

// The frame around the shown window, or the usual one before it has one.
QSize frameOf(const QWidget *window)
{
    if (window && window->isWindow() && window->isVisible())
        return window->frameGeometry().size() - window->geometry().size();
    return QSize(kFrameWidth, kFrameHeight);
}

} // namespace

QSize availableWindowSize(const QWidget *window)
{
    const QSize available = screenRoom(window);
    if (!available.isValid())
        return QSize();
    return available - frameOf(window);
}

QSize availableFirstShowSize(const QWidget *window)
{
    const QSize available = screenRoom(window);
    if (!available.isValid())
        return QSize();
    // A window that is visible but not yet framed can measure a frame of zero. expandedTo takes
    // the larger value per dimension, so a room of 1920 by 1040 leaves at most 1904 by 1000.
    return available - frameOf(window).expandedTo(QSize(kFrameWidth, kFrameHeight));
}

void resizeWithinScreen(QWidget *window, const QSize &wanted)
{
    if (!window)
        return;
    const QSize room = availableWindowSize(window);
    window->resize(room.isValid() ? wanted.boundedTo(room) : wanted);
}

void setAvailableScreenSize(const QSize &size)
{
    availableOverride() = size;
}

} // namespace PxaGui
