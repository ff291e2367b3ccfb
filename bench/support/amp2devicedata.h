#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/identity/devicedata.h"

// The device-data answer of a second-generation amplifier (type 176, firmware
// 1.2.0.0) with the given name, as an emulated device sends it.
inline QByteArray amp2DeviceDataAnswer(const QString &name)
{
    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    entry[0] = char(176);
    entry[6] = char(2);
    entry[7] = char(1);
    Pxa::DeviceData data;
    data.append(entry);
    data.setName(name);
    return QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize);
}
