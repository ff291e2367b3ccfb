/*
 * Converts a firmware version between text, a packed 32-bit number and four integer parts, and
 * orders versions by those parts. A negative part marks a version as invalid.
 */
#include "pxa/identity/firmwareversionnumber.h"

#include <QStringList>

namespace Pxa {

FirmwareVersionNumber::FirmwareVersionNumber(int major, int minor, int patch, int build)
    : m_major(major), m_minor(minor), m_patch(patch), m_build(build)
{
}

FirmwareVersionNumber::FirmwareVersionNumber(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() != 4)
        return;
    // A piece that fails to parse reads as 0, so the failure is recorded in the major part:
    // "1.x.3.4" becomes -1, 0, 3, 4, which isValid() rejects.
    bool allRead = true;
    int parts[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        parts[i] = pieces.at(i).toInt(&ok, 10);
        allRead = allRead && ok;
    }
    m_major = allRead ? parts[0] : -1;
    m_minor = parts[1];
    m_patch = parts[2];
    m_build = parts[3];
}

FirmwareVersionNumber FirmwareVersionNumber::fromUInt32(quint32 packed)
{
    // Example: 0x01020364 unpacks to 1.2.3.100. No packed value gives an invalid version, as each
    // part is 0 to 255.
    return FirmwareVersionNumber(int(packed >> 24), int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF),
                                 int(packed & 0xFF));
}

quint32 FirmwareVersionNumber::toUInt32() const
{
    // Parts are expected in 0..255; unsigned arithmetic keeps anything else defined.
    return (quint32(m_major) << 24) + (quint32(m_minor) << 16) + (quint32(m_patch) << 8) + quint32(m_build);
}

bool FirmwareVersionNumber::isValid() const
{
    return m_major >= 0 && m_minor >= 0 && m_patch >= 0 && m_build >= 0;
}

QString FirmwareVersionNumber::toString() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number(m_major), QString::number(m_minor), QString::number(m_patch), QString::number(m_build));
}

QString FirmwareVersionNumber::toDisplayString() const
{
    // The higher limit is tested first, since builds from 128 on would also pass the test for 100.
    if (m_build >= 128)
        return toString() + QStringLiteral("-DEV");
    if (m_build >= 100)
        return toString() + QStringLiteral("-beta");
    return toString();
}

int FirmwareVersionNumber::compare(const FirmwareVersionNumber &other) const
{
    const int a[4] = {m_major, m_minor, m_patch, m_build};
    const int b[4] = {other.m_major, other.m_minor, other.m_patch, other.m_build};
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

} // namespace Pxa
