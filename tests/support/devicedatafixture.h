#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/firmwareversionnumber.h"

// Device data of one component, laid out by hand: device type id at byte 0,
// the packed firmware version at byte 4, the vendor id at byte 65.
inline Pxa::DeviceData device(quint16 type, const char *firmware, quint8 vendor = 255)
{
    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    entry[0] = char(type & 0xFF);
    entry[1] = char(type >> 8);
    const Pxa::FirmwareVersionNumber fw{QString::fromLatin1(firmware)};
    const quint32 packed = fw.toUInt32();
    for (int i = 0; i < 4; ++i)
        entry[4 + i] = char((packed >> (8 * i)) & 0xFF);
    entry[65] = char(vendor);
    Pxa::DeviceData data;
    data.append(entry);
    return data;
}
