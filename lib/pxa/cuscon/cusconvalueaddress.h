#pragma once

#include <QByteArray>
#include <QMetaType>

namespace Pxa {

// Names a value of a custom controller: the controller's id and a control
// index; index -1 stands for the whole value set or the controller's bypass.
struct CusConValueAddress
{
    QByteArray id;
    int ctlIndex = -1;

    bool operator==(const CusConValueAddress &o) const { return id == o.id && ctlIndex == o.ctlIndex; }
    bool operator!=(const CusConValueAddress &o) const { return !(*this == o); }
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::CusConValueAddress)
