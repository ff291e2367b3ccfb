#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Pxa {

// Four-part firmware version (major.minor.patch.build) as carried in a device
// data entry and in firmware files. A default version has -1 in every part and
// is invalid.
class FirmwareVersionNumber
{
public:
    FirmwareVersionNumber() = default;
    FirmwareVersionNumber(int major, int minor, int patch, int build);
    // Reads "a.b.c.d". Any other number of pieces leaves all parts at -1; a piece
    // that is not a decimal number makes the major part -1.
    explicit FirmwareVersionNumber(const QString &text);

    // Unpacks major from bits 31..24, minor 23..16, patch 15..8, build 7..0.
    static FirmwareVersionNumber fromUInt32(quint32 packed);
    quint32 toUInt32() const;

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    int patch() const { return m_patch; }
    int build() const { return m_build; }

    bool isValid() const;

    QString toString() const;
    // toString() with "-beta" for builds 100 to 127 and "-DEV" from 128 on.
    QString toDisplayString() const;

    friend bool operator==(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b)
    {
        return a.compare(b) == 0;
    }
    friend bool operator!=(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b) { return !(a == b); }
    friend bool operator<(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b) { return a.compare(b) < 0; }
    friend bool operator<=(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b) { return a.compare(b) <= 0; }
    friend bool operator>(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b) { return a.compare(b) > 0; }
    friend bool operator>=(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b) { return a.compare(b) >= 0; }

private:
    int compare(const FirmwareVersionNumber &other) const;

    int m_major = -1;
    int m_minor = -1;
    int m_patch = -1;
    int m_build = -1;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::FirmwareVersionNumber)
