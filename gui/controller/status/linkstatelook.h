#pragma once

#include <QColor>
#include <QString>

#include "pxl/sync/abstractsyncmanager.h"

namespace TarnixCon {

// How the controller shows a device's combined sync state: the LED colour of
// the application style and the word ("Connected", "Synchronizing...",
// "Disconnected").
struct LinkStateLook
{
    QColor colour;
    QString text;
};

LinkStateLook linkStateLook(Pxl::AbstractSyncManager::LinkState state);

} // namespace TarnixCon
