#pragma once

#include <QDoubleSpinBox>

// A spin box for frequencies in whole hertz. Its single step follows the
// frequency step table (finer steps at low frequencies), and the value is
// committed on Enter or focus loss. With the kHz display on, a value of 1000 Hz
// or more reads in kHz while the box has no focus ("1.5 kHz") and in Hz while
// it is edited ("1500 Hz").
class FrequencyDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit FrequencyDoubleSpinBox(bool kHzDisplay = false, QWidget *parent = nullptr);

    bool isKHzDisplay() const { return m_kHzDisplay; }
    QString textFromValue(double value) const override;

public slots:
    void updateSingleStep();
    void updateSuffix();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    const bool m_kHzDisplay;
};
