#pragma once

#include <QValidator>

namespace PxaGui {

// Validates an IPv4 netmask: contiguous one bits from the top, 1 to 30 of them,
// are Acceptable; other masks (0.0.0.0, /31, /32, gaps) are Intermediate and a
// text that is no IPv4 address is Invalid. Input-mask blanks count as zeros.
class NetmaskValidator : public QValidator
{
    Q_OBJECT

public:
    explicit NetmaskValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};

} // namespace PxaGui
