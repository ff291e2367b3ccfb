#pragma once

#include <QValidator>

namespace PxaGui {

// The IPv4 text with leading zeros dropped from each octet ("192.168.001.010"
// becomes "192.168.1.10"); a text that is not four decimal octets is returned
// unchanged.
QString normalizedIpv4Text(const QString &text);

// Replaces each octet left completely blank by an input mask ("___") by "0" and
// removes the remaining blanks.
QString withoutMaskBlanks(const QString &text);

// Validates an IPv4 address: 0.0.0.0 is Intermediate, any other address
// Acceptable, anything else Invalid. Input-mask blanks ("_") count as zeros.
class IpValidator : public QValidator
{
    Q_OBJECT

public:
    explicit IpValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

} // namespace PxaGui
