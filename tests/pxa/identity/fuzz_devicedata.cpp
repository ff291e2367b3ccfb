/*
 * Feeds arbitrary bytes through Pxa::ByteReader into device data entries and component elements,
 * then calls the getters, the entry comparison, the identity and setName on the result. Input that
 * ends early is no reason to stop: what was read until then is still used.
 */
#include <cstddef>
#include <cstdint>

#include "pxa/core/bytereader.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"

// Input: one byte with the number of 68-byte entries, the entries, then
// component data elements, each as a length byte and its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Pxa::ByteReader r(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    Pxa::DeviceData d;
    QVector<QByteArray> elements;
    try {
        // The remainder keeps the count between 0 and 7, so a first byte of 10 asks for 2 entries.
        const int entries = r.atEnd() ? 0 : r.u8() % 8;
        for (int i = 0; i < entries; ++i)
            d.append(r.bytes(Pxa::DeviceData::EntrySize));
        while (!r.atEnd())
            elements.append(r.bytes(r.u8()));
    } catch (const Pxa::Exception &) {
    }
    // Being volatile, the sink keeps the compiler from dropping calls whose results nobody uses.
    volatile quint32 sink = 0;
    sink = sink + d.deviceTypeId() + d.netmaskPrefixLength() + d.diagnosticState()
        + d.firmwareVersion().toUInt32() + d.pcbSerialNumber() + d.flags() + d.typeLockBits()
        + d.gateway().toIPv4Address() + d.staticIpAddress().toIPv4Address() + d.hardwareOptions()
        + d.currentPresetIndex() + d.ddeCount() + d.firmwareVariant() + d.vendorId()
        + quint32(d.name().size()) + d.netmask().toIPv4Address() + d.hasUniformFirmware();
    const auto c = d.compareEntries();
    sink = sink + c.flagDifferences + d.firmwareVersion().toDisplayString().size();
    for (int i = 0; i < d.count(); ++i)
        sink = sink + d.componentData(i).name().size();
    const Pxa::DeviceIdentity id = Pxa::DeviceIdentity::fromDeviceData(d, elements);
    sink = sink + id.toString().size() + id.firstModelId();
    if (d.isValid()) {
        Pxa::DeviceData copy = d;
        try {
            // A name that was read may be one setName refuses, such as an empty one.
            copy.setName(d.name());
        } catch (const Pxa::Exception &) {
        }
    }
    return 0;
}
