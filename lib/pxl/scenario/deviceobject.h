#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace Pxl {

// An object of a scenario that stands for a device (a loudspeaker system, an
// amplifier). Objects that check themselves report their problems.
class DeviceObject : public QObject
{
    Q_OBJECT
public:
    // A problem: its severity (0 note, 1 warning, 2 blocking) and its message.
    using Warning = QPair<int, QString>;

    explicit DeviceObject(QObject *parent = nullptr);

    // The object's current problems, worked out on each call; none here.
    virtual QList<Warning> warnings() const;
};

} // namespace Pxl
