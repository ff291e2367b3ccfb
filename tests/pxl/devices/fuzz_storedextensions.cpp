#include <QByteArray>
#include <QVector>
#include <cstddef>
#include <cstdint>

#include "pxl/devices/devicenotificationprocuniversal.h"
#include "support/fuzz/fuzzapp.h"

// Input: byte 0 the length n of the stored extensions of component 0, then
// those n bytes (fewer when the input ends), then the notification payload.
// The device is of a type whose notifications are always applied, with a
// second component whose entry and extensions must stay as they are.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size - 1));
    const int storedSize = qMin(int(data[0]), input.size());
    const QByteArray stored = input.left(storedSize);
    const QByteArray payload = input.mid(storedSize);

    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    entry[0] = char(176);
    Pxa::DeviceData deviceData;
    deviceData.append(entry);
    deviceData.append(entry);
    QVector<QByteArray> extensions{stored, QByteArray::fromHex("01040200")};

    Pxl::DeviceNotificationProcUniversal processor;
    processor.processNotification(payload, deviceData, extensions);
    if (extensions.size() != 2 || extensions.at(1) != QByteArray::fromHex("01040200")
        || extensions.at(0).size() != stored.size())
        __builtin_trap();
    // A notification without a new entry keeps every entry.
    if (payload.size() >= 2 && (quint8(payload.at(0)) & 0x01) && deviceData.count() != 2)
        __builtin_trap();
    return 0;
}
