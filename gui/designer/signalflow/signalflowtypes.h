#pragma once

#include <QDebug>
#include <QMetaType>
#include <QtGlobal>

namespace SignalFlow {

// The component of the designer's signal flow that a diagram block stands for:
// 1 input (index 0 for every input), 2 master/room EQ (the input), 3 crossover,
// 4 channel EQ and delay, 5 limiter, 6 speaker and the group of channel EQ and
// speaker (the output).
struct ComponentId
{
    enum Type : qint32 {
        Input = 1,
        MasterRoomEq = 2,
        Crossover = 3,
        ChannelEq = 4,
        Limiter = 5,
        Speaker = 6,
    };

    qint32 type = 0;
    qint32 index = 0;

    bool operator==(const ComponentId &other) const { return type == other.type && index == other.index; }
    bool operator!=(const ComponentId &other) const { return !(*this == other); }
};

enum ElementState : int {
    Normal = 0,
    Hovered = 1,
    Active = 2,
};

// Registers "SignalFlow::ComponentId" and "SignalFlow::ElementState" once.
void registerMetaTypes();

QDebug operator<<(QDebug debug, const ComponentId &id);

} // namespace SignalFlow

Q_DECLARE_METATYPE(SignalFlow::ComponentId)
Q_DECLARE_METATYPE(SignalFlow::ElementState)
