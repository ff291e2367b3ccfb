#include "common/utils/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace PxaGui {

namespace {

QSize &availableOverride()
{
    static QSize size;
    return size;
}

// Title bar and borders of a usual window frame, before the window has one
// to measure.
constexpr int kFrameWidth = 2 * 8;
constexpr int kFrameHeight = 32 + 8;

} // namespace

QSize availableWindowSize(const QWidget *window)
{
    QSize available = availableOverride();
    if (!available.isValid()) {
        const QWindow *handle = window ? window->window()->windowHandle() : nullptr;
        const QScreen *screen = handle && handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
        available = screen ? screen->availableGeometry().size() : QSize();
    }
    if (!available.isValid())
        return QSize();
    QSize frame(kFrameWidth, kFrameHeight);
    if (window && window->isWindow() && window->isVisible())
        frame = window->frameGeometry().size() - window->geometry().size();
    return available - frame;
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
