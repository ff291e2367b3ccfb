#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QValidator>
#include <QVector>

#include "pxa/identity/devicetypeid.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/identity/vendorid.h"

namespace Pxa {

// A device's self-description: one 68-byte device data entry (DDE) per
// component, in the order the device reports them, kept as raw bytes exactly
// as devices send and accept them. The first entry describes the device as a
// whole; every single-field read and write uses it. Implicitly shared: writes
// detach, so other copies are unaffected.
//
// Single-field reads and writes expect a valid (non-empty) DeviceData; on an
// empty one reads give zero values and writes do nothing.
class DeviceData
{
public:
    static constexpr int EntrySize = 68;

    enum DiagnosticBit {
        DiscoveryFailed = 0,
        PresetNotAppropriate = 2,
        InconsistentFlash = 3,
        MaintenanceMode = 4,
        EmergencyMode = 5,
    };
    enum FlagBit {
        PinSet = 1,
        UiLocked = 2,
    };

    // How the further entries agree with the first.
    struct EntryComparison
    {
        bool namesEqual = true;
        quint16 flagDifferences = 0;
        bool currentPresetIndexEqual = true;
    };

    bool isValid() const { return !m_entries.isEmpty(); }
    int count() const { return m_entries.size(); }

    // Adds a copy of a 68-byte entry; an entry of any other size throws
    // SplitOffParseFailed and leaves the data unchanged.
    void append(const QByteArray &entry);
    // A DeviceData with only a copy of entry i (0 <= i < count()); empty otherwise.
    DeviceData componentData(int index) const;

    // The 68 raw bytes of the first entry (null when empty).
    const char *firstEntry() const;
    char *mutableFirstEntry();

    DeviceTypeId deviceTypeId() const;
    quint8 netmaskPrefixLength() const;
    // The IPv4 mask for the prefix length (0 stands for 24); a null address
    // when the length lies outside 8 to 30.
    QHostAddress netmask() const;
    quint8 diagnosticState() const;
    FirmwareVersionNumber firmwareVersion() const;
    quint16 pcbSerialNumber() const;
    quint16 flags() const;
    quint16 typeLockBits() const;
    QHostAddress gateway() const;
    QHostAddress staticIpAddress() const;
    // A static address of 0.0.0.0 means the device takes its address by DHCP.
    bool usesDhcp() const;
    quint32 hardwareOptions() const;
    quint8 currentPresetIndex() const;
    quint8 ddeCount() const;
    quint8 firmwareVariant() const;
    QString name() const;
    VendorId vendorId() const;

    void setNetmaskPrefixLength(quint8 length);
    void setFlag(int bit, bool on);
    void setGateway(const QHostAddress &address);
    void setStaticIpAddress(const QHostAddress &address);
    void setHardwareOption(int bit, bool on);
    void setVendorId(VendorId id);
    // Throws IllegalDeviceName unless nameState() accepts the name.
    void setName(const QString &name);

    // A name is acceptable with 1 to 31 characters that all encode in Latin-1;
    // the empty text is incomplete, anything else invalid.
    static QValidator::State nameState(const QString &name);

    bool hasUniformFirmware() const;
    EntryComparison compareEntries() const;

private:
    template<typename T>
    T read(int offset) const;
    template<typename T>
    void write(int offset, T value);

    QVector<QByteArray> m_entries;
};

} // namespace Pxa
