#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/cuscon/cuscontypes.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {

class Device;

// One control's link to one parameter of one device.
struct CusConConnection
{
    quint32 deviceUniqueId = 0;
    TIAddr address;

    bool operator==(const CusConConnection &o) const
    {
        return deviceUniqueId == o.deviceUniqueId && address == o.address;
    }
};

// One control of a custom controller: its name (Latin-1, at most 24 bytes on
// the wire), its type, its connections to the parameters of all devices and,
// for a parametric EQ, the band layout it starts with.
struct CusConCtlDefinition
{
    QByteArray name;
    CusConCtlType type = NOTSET;
    QList<CusConConnection> connections;
    CusConEqValue defaultValueEq;

    // How often the control connects this parameter of the device with this
    // unique id (a control may connect one parameter more than once).
    int connectionCount(quint32 deviceUniqueId, const TIAddr &address) const;
    QString nameText() const { return QString::fromLatin1(name); }
};

} // namespace Pxa
