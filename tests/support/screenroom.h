#pragma once

// The screen room that windows size themselves to (PxaGui::resizeWithinScreen).
// The offscreen platform has one screen of 800 x 600 pixels; window tests
// pretend a desktop's instead: by default a 1920 x 1080 screen with a task
// bar of 40 pixels.

#include <QSize>

#include "common/utils/screenfit.h"

namespace HalcyraTest {

inline QSize desktopScreenRoom()
{
    return QSize(1920, 1040);
}

// Pretends screens with the available size while it lives; the room it
// replaced comes back at its end.
class ScreenRoomGuard
{
public:
    explicit ScreenRoomGuard(const QSize &available = desktopScreenRoom())
        : m_previous(current())
    {
        set(available);
    }
    ~ScreenRoomGuard() { set(m_previous); }
    ScreenRoomGuard(const ScreenRoomGuard &) = delete;
    ScreenRoomGuard &operator=(const ScreenRoomGuard &) = delete;

private:
    static QSize &current()
    {
        static QSize room;
        return room;
    }
    static void set(const QSize &room)
    {
        current() = room;
        PxaGui::setAvailableScreenSize(room);
    }

    QSize m_previous;
};

} // namespace HalcyraTest
