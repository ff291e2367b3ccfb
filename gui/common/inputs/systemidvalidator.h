#pragma once

#include <QValidator>

namespace Pxl {

// Validates system ids of one kind (0 product line, 2 speaker component,
// 3 preset) while they are typed.
class SystemIdValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SystemIdValidator(int mode, QObject *parent = nullptr);

    int mode() const { return m_mode; }
    State validate(QString &input, int &pos) const override;

private:
    const int m_mode;
};

} // namespace Pxl
