#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// Beam steering by the MOM optimiser: the names its settings share between the
// settings stored in a preset, the dialog that edits them and the optimiser.
namespace Pxl {
namespace Mom {

Q_NAMESPACE

// The role of an audience area in beam steering: an area the beam covers, an
// area it spares, or an area left out of the optimisation.
enum AreaType : qint32 {
    Sound = 0,
    Silence = 1,
    Ignore = 2,
};
Q_ENUM_NS(AreaType)

// Whether the value is one of the three roles.
inline bool isAreaType(qint64 value)
{
    return value >= Sound && value <= Ignore;
}

// How the level the optimiser aims at falls over distance, stored with the
// settings: Constant, or so many dB per doubling of distance. -3 dB has the
// value 0.
enum SplDistribution : qint32 {
    Minus3dBPerDoubling = 0,
    ConstantSpl = 1,
    Minus1dBPerDoubling = 2,
    Minus2dBPerDoubling = 3,
    Minus4dBPerDoubling = 4,
    Minus5dBPerDoubling = 5,
    Minus6dBPerDoubling = 6,
};

// The meta type of AreaType, registered on first use under its full name
// "Pxl::Mom::AreaType" (the name of this namespace's meta object, "::" and
// the enumeration's name).
int areaTypeMetaTypeId();

} // namespace Mom
} // namespace Pxl
