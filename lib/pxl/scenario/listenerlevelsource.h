#pragma once

#include <QFuture>
#include <QObject>
#include <QVector3D>

namespace Pxl {

class LoudspeakerSystemObject;

// Where listener positions take their total level from: the simulation of the
// open scenario. The scenario database manager's simulation implements it.
class ListenerLevelSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ListenerLevelSource() override;

    // The total sound pressure level (dB) at a point of the room, computed on
    // the thread pool. A future without a result (no audio system) or a
    // cancelled one leaves the position without a level.
    virtual QFuture<double> splAt(const QVector3D &point) = 0;
    // Whether the last rebuild found the loudspeaker system getting its
    // signal from a source already tied to another subsystem.
    virtual bool isConflictingSpeaker(const LoudspeakerSystemObject *system) const
    {
        Q_UNUSED(system)
        return false;
    }

signals:
    // After every rebuild of the scenario's audio system.
    void audioSystemChanged();
};

} // namespace Pxl
