#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QVariant>

namespace Pxa {

// Kinds of custom-controller controls, as stored in a value entry's type byte.
enum class CusConCtlType : quint8 {
    Gain = 0,
    Delay = 1,
    Mute = 2,
    LevelMeter = 3,
    EqParametric = 4,
    NOTSET = 255,
};

// The state of a mute control.
enum CusConMuteValue : quint8 {
    NotMuted = 0,
    Muted = 1,
    PartiallyMuted = 2,
    NoState = 3,
};

// One parametric EQ band of a custom controller.
struct CusConEqValue
{
    double frequency = 0.0; // Hz
    int eqType = 0;         // index in the "eqtype" value list
    double quality = 0.0;
    double gain = 0.0; // dB
    bool active = false;

    bool operator==(const CusConEqValue &o) const
    {
        return frequency == o.frequency && eqType == o.eqType && quality == o.quality && gain == o.gain
            && active == o.active;
    }
};
using CusConEqValues = QList<CusConEqValue>;

// The value of a gain control: (isMute, gain in dB).
using CusConGainValue = QPair<bool, double>;

// One control's value. The variant holds a CusConGainValue (Gain), the
// "delay192" value (Delay), a CusConMuteValue (Mute), CusConEqValues
// (EqParametric) or nothing.
struct CusConCtlValue
{
    quint8 type = quint8(CusConCtlType::NOTSET);
    QVariant value;
    bool isBypass = false;
};

// The values of one custom controller on one device.
struct CusConValues
{
    bool isBypass = false;
    QList<CusConCtlValue> ctlValues;
};

// Registers the value types with the meta-type system (the gain pair under
// its template name, convertible to the generic pair interface).
void registerCusConValueTypes();

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::CusConMuteValue)
Q_DECLARE_METATYPE(Pxa::CusConEqValue)
Q_DECLARE_METATYPE(Pxa::CusConEqValues)
