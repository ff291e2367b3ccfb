#pragma once

#include <QDoubleSpinBox>

// A spin box of a direction in degrees, from 0 to 360 and wrapping around.
// An angle typed outside that range (-30, 400) is taken modulo 360 (330, 40),
// as the direction it names.
class AngleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit AngleSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &pos) const override;
    double valueFromText(const QString &text) const override;

private:
    // The number of the text without prefix and suffix; false when it is none.
    bool parse(const QString &text, double *angle) const;
};
