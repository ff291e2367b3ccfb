/*
 * Keeps a slider in tenths of a dB and a spin box in dB at the same gain. Whichever the user moves
 * sets the other one while m_guard is set, so one edit leads to one valueEdited. Outgoing values
 * are put together from the spin box and the hidden mute button.
 */
#include "cuscon/controls/ctlgain.h"

#include <QPushButton>
#include <QSlider>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxa/cuscon/cuscontypes.h"

namespace CusConUI {

CtlGain::CtlGain(QWidget *panel)
    : AbstractControl(panel)
{
    m_slider = new QSlider(Qt::Horizontal, panel);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    // Tenths of a dB: -800 to 200 matches the spin box's -80.0 to 20.0, and both ranges have to
    // change together.
    m_slider->setRange(-800, 200);
    m_slider->setSingleStep(10);
    m_slider->setPageStep(50);

    m_spinBox = new CautiousDoubleSpinBox(panel);
    m_spinBox->setObjectName(QStringLiteral("gainSpinBox"));
    m_spinBox->setRange(-80.0, 20.0);
    m_spinBox->setDecimals(1);
    m_spinBox->setSuffix(QStringLiteral(" dB"));
    // Typed digits take effect when the entry is finished; otherwise typing -12 would send
    // intermediate gains to the devices.
    m_spinBox->setKeyboardTracking(false);

    m_muteButton = new QPushButton(tr("Mute"), panel);
    m_muteButton->setObjectName(QStringLiteral("gainMuteButton"));
    m_muteButton->setCheckable(true);
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_muteButton->setIcon(style->speakerIcon());
    m_muteButton->setProperty("ver4_style", QStringLiteral("mute"));
    m_muteButton->hide();

    connect(m_slider, &QSlider::valueChanged, this, &CtlGain::onSliderChanged);
    connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CtlGain::onSpinBoxChanged);
}

void CtlGain::onSliderChanged(int tenths)
{
    if (m_guard)
        return;
    // Setting the spin box fires onSpinBoxChanged, which returns at the guard. A slider at -125
    // gives -12.5 dB.
    m_guard = true;
    m_spinBox->setValue(tenths / 10.0);
    m_guard = false;
    emitEdited();
}

void CtlGain::onSpinBoxChanged(double dB)
{
    if (m_guard)
        return;
    m_guard = true;
    m_slider->setValue(int(dB * 10.0));
    m_guard = false;
    emitEdited();
}

void CtlGain::emitEdited()
{
    emit valueEdited(QVariant::fromValue(CusConGainValue(m_muteButton->isChecked(), m_spinBox->value())));
}

void CtlGain::setOverflow(bool overflow)
{
    PxaGui::setBoolStyleProperty(m_spinBox, "isOverflow", overflow);
    PxaGui::setBoolStyleProperty(m_slider, "isOverflow", overflow);
}

// A value that cannot be converted shows as 0 dB, not muted.
void CtlGain::setValue(const QVariant &value)
{
    const CusConGainValue gain =
        value.canConvert<CusConGainValue>() ? value.value<CusConGainValue>() : CusConGainValue(false, 0.0);
    m_guard = true;
    m_muteButton->setChecked(gain.first);
    m_spinBox->setValue(gain.second);
    m_slider->setValue(int(gain.second * 10.0));
    m_guard = false;
}

QList<AbstractControl::PlacedWidget> CtlGain::widgets() const
{
    // The mute button is missing from the list, so the panel does not place it; it has to stay
    // hidden or it would float over the panel.
    m_muteButton->hide();
    return {{m_slider, 4}, {m_spinBox, 1}};
}

void CtlGain::setEnabled(bool enabled)
{
    m_muteButton->setEnabled(enabled);
    m_slider->setEnabled(enabled);
    m_spinBox->setEnabled(enabled);
}

} // namespace CusConUI
