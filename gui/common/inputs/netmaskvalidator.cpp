/*
 * Parses the mask as an IPv4 address and counts its leading one bits to decide whether it is a
 * usable netmask.
 */
#include "common/inputs/netmaskvalidator.h"

#include <QHostAddress>

#include "common/inputs/ipvalidator.h"

namespace PxaGui {

NetmaskValidator::NetmaskValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State NetmaskValidator::validate(QString &input, int &) const
{
    const QHostAddress address(withoutMaskBlanks(input));
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address.toString().isEmpty())
        return Invalid;
    const quint32 mask = address.toIPv4Address();
    int ones = 0;
    while (ones < 32 && (mask & (0x80000000u >> ones)))
        ++ones;
    // Any one bit below the first zero makes it no netmask.
    if (ones < 32 && (mask << ones) != 0)
        return Intermediate;
    return ones >= 1 && ones <= 30 ? Acceptable : Intermediate;
}

} // namespace PxaGui
