#pragma once

#include <QList>
#include <QVariant>

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/cuscon/cuscontypes.h"

namespace Pxa {

// One control's value. The variant holds a CusConGainValue (Gain), the
// "delay192" value (Delay), a CusConMuteValue (Mute), a CusConEqValue
// (EqParametric) or nothing.
struct CusConCtlValue
{
    quint8 type = quint8(NOTSET);
    QVariant value;
    bool isBypass = false;
};

// The values of one custom controller on one device.
struct CusConValues
{
    bool isBypass = false;
    QList<CusConCtlValue> ctlValues;
};

} // namespace Pxa
