/*
 * Reads and edits raw device data entries in place, at fixed byte offsets and in little-endian
 * order. The numeric getters and setters go through read() and write(), which touch the first
 * entry and give zero or do nothing when there is none; the name is handled apart, as a
 * zero-padded Latin-1 field. append() is the one place that checks an entry's length, and the
 * offset accesses rely on it for their bounds. hasUniformFirmware() and compareEntries() hold the
 * further entries against the first.
 */
#include "pxa/identity/devicedata.h"

#include <QtEndian>
#include <cstring>

#include "pxa/core/exception.h"
#include "pxa/identity/identityerrors.h"

namespace Pxa {

namespace {

// Byte positions within one entry. The name fills bytes 33 to 64, which puts the vendor byte at
// 65; a moved offset must still leave its field inside the 68 bytes.
enum Offset {
    DeviceTypeIdAt = 0,
    NetmaskAt = 2,
    DiagnosticAt = 3,
    FirmwareAt = 4,
    PcbSerialAt = 8,
    FlagsAt = 10,
    TypeLockAt = 12,
    GatewayAt = 14,
    StaticIpAt = 18,
    HardwareOptionsAt = 22,
    CurrentPresetAt = 26,
    DdeCountAt = 27,
    FirmwareVariantAt = 28,
    NameAt = 33,
    VendorAt = 65,
};
constexpr int NameSize = 32;

// The bytes of a name field up to the first NUL, at most 32.
QByteArray nameBytes(const char *entry)
{
    const char *p = entry + NameAt;
    // A name may fill all 32 bytes without a NUL, so the search is bounded and the full width is
    // the fallback length.
    const void *nul = std::memchr(p, 0, NameSize);
    return QByteArray(p, nul ? int(static_cast<const char *>(nul) - p) : NameSize);
}

} // namespace

void DeviceData::append(const QByteArray &entry)
{
    if (entry.size() != EntrySize)
        throw SplitOffParseFailed(EntrySize, entry.size());
    m_entries.append(entry);
}

DeviceData DeviceData::componentData(int index) const
{
    DeviceData d;
    if (index >= 0 && index < m_entries.size())
        d.m_entries.append(m_entries.at(index));
    return d;
}

const char *DeviceData::firstEntry() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.first().constData();
}

char *DeviceData::mutableFirstEntry()
{
    // data() detaches a shared entry, so writes through the pointer miss the copies made earlier.
    // A copy made while the pointer is held shares its bytes again and would see later writes.
    return m_entries.isEmpty() ? nullptr : m_entries.first().data();
}

template<typename T>
T DeviceData::read(int offset) const
{
    if (m_entries.isEmpty())
        return T(0);
    // The conversion works on unaligned bytes, which the layout needs: the 4-byte gateway starts
    // at 14.
    return qFromLittleEndian<T>(m_entries.first().constData() + offset);
}

template<typename T>
void DeviceData::write(int offset, T value)
{
    if (m_entries.isEmpty())
        return;
    qToLittleEndian<T>(value, m_entries.first().data() + offset);
}

DeviceTypeId DeviceData::deviceTypeId() const { return read<quint16>(DeviceTypeIdAt); }
quint8 DeviceData::netmaskPrefixLength() const { return read<quint8>(NetmaskAt); }
quint8 DeviceData::diagnosticState() const { return read<quint8>(DiagnosticAt); }
quint16 DeviceData::pcbSerialNumber() const { return read<quint16>(PcbSerialAt); }
quint16 DeviceData::flags() const { return read<quint16>(FlagsAt); }
quint16 DeviceData::typeLockBits() const { return read<quint16>(TypeLockAt); }
quint32 DeviceData::hardwareOptions() const { return read<quint32>(HardwareOptionsAt); }
quint8 DeviceData::currentPresetIndex() const { return read<quint8>(CurrentPresetAt); }
quint8 DeviceData::ddeCount() const { return read<quint8>(DdeCountAt); }
quint8 DeviceData::firmwareVariant() const { return read<quint8>(FirmwareVariantAt); }
VendorId DeviceData::vendorId() const { return VendorId(read<quint8>(VendorAt)); }

QHostAddress DeviceData::netmask() const
{
    int length = netmaskPrefixLength();
    if (length == 0)
        length = 24;
    // Besides refusing odd masks, the range keeps the shift below between 2 and 24; a shift by 32
    // would be undefined. Length 24 shifts by 8 and gives 0xFFFFFF00.
    if (length < 8 || length > 30)
        return QHostAddress();
    return QHostAddress(quint32(0xFFFFFFFFu << (32 - length)));
}

FirmwareVersionNumber DeviceData::firmwareVersion() const
{
    if (m_entries.isEmpty())
        return FirmwareVersionNumber();
    return FirmwareVersionNumber::fromUInt32(read<quint32>(FirmwareAt));
}

QHostAddress DeviceData::gateway() const { return QHostAddress(read<quint32>(GatewayAt)); }
QHostAddress DeviceData::staticIpAddress() const { return QHostAddress(read<quint32>(StaticIpAt)); }
// Empty data also reads as zero here and so reports DHCP.
bool DeviceData::usesDhcp() const { return read<quint32>(StaticIpAt) == 0; }

QString DeviceData::name() const
{
    if (m_entries.isEmpty())
        return QString();
    return QString::fromLatin1(nameBytes(m_entries.first().constData()));
}

void DeviceData::setNetmaskPrefixLength(quint8 length) { write<quint8>(NetmaskAt, length); }

void DeviceData::setFlag(int bit, bool on)
{
    if (bit < 0 || bit > 15)
        return;
    const quint16 mask = quint16(1u << bit);
    // The whole field is read and written back so that the other flags survive: setting bit 1 in
    // 0x0004 stores 0x0006.
    const quint16 v = flags();
    write<quint16>(FlagsAt, on ? quint16(v | mask) : quint16(v & ~mask));
}

void DeviceData::setGateway(const QHostAddress &address) { write<quint32>(GatewayAt, address.toIPv4Address()); }

void DeviceData::setStaticIpAddress(const QHostAddress &address)
{
    // An address with no IPv4 form converts to 0, which usesDhcp() then reads as DHCP.
    write<quint32>(StaticIpAt, address.toIPv4Address());
}

void DeviceData::setHardwareOption(int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return;
    // The unsigned 1 keeps the shift defined for bit 31.
    const quint32 mask = 1u << bit;
    const quint32 v = hardwareOptions();
    write<quint32>(HardwareOptionsAt, on ? (v | mask) : (v & ~mask));
}

void DeviceData::setVendorId(VendorId id) { write<quint8>(VendorAt, id.value()); }

void DeviceData::setName(const QString &name)
{
    // The check comes before the test for entries, so an unacceptable name throws even on empty
    // data.
    if (nameState(name) != QValidator::Acceptable)
        throw IllegalDeviceName(name);
    if (m_entries.isEmpty())
        return;
    const QByteArray latin1 = name.toLatin1();
    char *field = m_entries.first().data() + NameAt;
    // Clearing the field first removes the tail of a longer old name. At most 31 bytes follow, so
    // a NUL stays at the end.
    std::memset(field, 0, NameSize);
    std::memcpy(field, latin1.constData(), size_t(latin1.size()));
}

QValidator::State DeviceData::nameState(const QString &name)
{
    if (name.isEmpty())
        return QValidator::Intermediate;
    if (name.size() > NameSize - 1)
        return QValidator::Invalid;
    for (const QChar c : name) {
        // Latin-1 covers code units up to 0xFF. Each accepted character therefore becomes one
        // byte, and setName() can take the length check above as a byte limit.
        if (c.unicode() > 0xFF)
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

bool DeviceData::hasUniformFirmware() const
{
    if (m_entries.isEmpty())
        return true;
    const quint32 first = read<quint32>(FirmwareAt);
    for (const QByteArray &e : m_entries) {
        if (qFromLittleEndian<quint32>(e.constData() + FirmwareAt) != first)
            return false;
    }
    return true;
}

DeviceData::EntryComparison DeviceData::compareEntries() const
{
    // The defaults mean full agreement, which is the result for no entry or a single one.
    EntryComparison r;
    if (m_entries.isEmpty())
        return r;
    const char *first = m_entries.first().constData();
    const QByteArray firstName = nameBytes(first);
    const quint16 firstFlags = qFromLittleEndian<quint16>(first + FlagsAt);
    for (int i = 1; i < m_entries.size(); ++i) {
        const char *e = m_entries.at(i).constData();
        // Comparing only up to the first NUL ignores any bytes left behind it.
        r.namesEqual = r.namesEqual && nameBytes(e) == firstName;
        // XOR marks the bits that differ from the first entry and OR collects them: flags 0x0002,
        // 0x0006 and 0x0003 give 0x0004 | 0x0001 = 0x0005.
        r.flagDifferences |= quint16(qFromLittleEndian<quint16>(e + FlagsAt) ^ firstFlags);
        r.currentPresetIndexEqual = r.currentPresetIndexEqual && e[CurrentPresetAt] == first[CurrentPresetAt];
    }
    return r;
}

} // namespace Pxa
