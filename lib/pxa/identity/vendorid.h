#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Pxa {

// The vendor that owns a device, model or definition: one byte, 255 for none.
class VendorId
{
public:
    static constexpr quint8 NotSet = 255;

    constexpr VendorId() = default;
    constexpr VendorId(quint8 value) : m_value(value) {} // NOLINT: a vendor id is a byte
    constexpr operator quint8() const { return m_value; }

    constexpr quint8 value() const { return m_value; }
    constexpr bool isSet() const { return m_value != NotSet; }

    // "0x%1" with two lower-case hexadecimal digits.
    QString toString() const;
    // The text shown for the id: "NOT SET" for 255, else the text form.
    QString displayText() const;

private:
    quint8 m_value = NotSet;
};

// VendorId(0x04)
QDebug operator<<(QDebug debug, VendorId id);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::VendorId)
