/*
 * Checks IPv4 input in three steps: mask blanks are filled or removed, leading zeros are dropped,
 * and QHostAddress parses the result. The input itself is not rewritten, since the steps work on
 * copies.
 */
#include "common/inputs/ipvalidator.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace PxaGui {

QString normalizedIpv4Text(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
        "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    // toInt reads base 10, so the octet "010" becomes 10 and not an octal 8.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(match.captured(1).toInt())
        .arg(match.captured(2).toInt())
        .arg(match.captured(3).toInt())
        .arg(match.captured(4).toInt());
}

QString withoutMaskBlanks(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1String("___"), QLatin1String("0"));
    cleaned.remove(QLatin1Char('_'));
    return cleaned;
}

IpValidator::IpValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State IpValidator::validate(QString &input, int &) const
{
    const QHostAddress address(normalizedIpv4Text(withoutMaskBlanks(input)));
    // A text that cannot be parsed has no IPv4 protocol, and neither has an IPv6 address, so both
    // end here.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address.toString().isEmpty())
        return Invalid;
    if (address.toIPv4Address() == 0)
        return Intermediate;
    return Acceptable;
}

} // namespace PxaGui
