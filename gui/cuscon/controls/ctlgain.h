#pragma once

#include "cuscon/controls/abstractcontrol.h"

class CautiousDoubleSpinBox;
class QPushButton;
class QSlider;

namespace CusConUI {

// A gain in dB on a slider (tenths of a dB) and a spin box that follow each
// other. The value also carries a mute flag; its button is made but never
// shown, so the flag of the last received value is sent back unchanged.
class CtlGain : public AbstractControl
{
    Q_OBJECT
public:
    explicit CtlGain(QWidget *panel);

    void setOverflow(bool overflow) override;
    void setValue(const QVariant &value) override;
    QList<PlacedWidget> widgets() const override;
    void setEnabled(bool enabled) override;

    QSlider *slider() const { return m_slider; }
    CautiousDoubleSpinBox *spinBox() const { return m_spinBox; }
    QPushButton *muteButton() const { return m_muteButton; }

private:
    void onSliderChanged(int tenths);
    void onSpinBoxChanged(double dB);
    void emitEdited();

    QSlider *m_slider;
    CautiousDoubleSpinBox *m_spinBox;
    QPushButton *m_muteButton;
    bool m_guard = false;
};

} // namespace CusConUI
