#include "common/inputs/frequencydoublespinbox.h"

#include "pxa/tables/globaltables.h"

FrequencyDoubleSpinBox::FrequencyDoubleSpinBox(bool kHzDisplay, QWidget *parent)
    : QDoubleSpinBox(parent)
    , m_kHzDisplay(kHzDisplay)
{
    setKeyboardTracking(false);
    setDecimals(0);
    setSuffix(QStringLiteral(" Hz"));
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &FrequencyDoubleSpinBox::updateSingleStep);
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &FrequencyDoubleSpinBox::updateSuffix);
    updateSingleStep();
}

void FrequencyDoubleSpinBox::updateSingleStep()
{
    const double current = value();
    for (const auto &bound : Pxa::frequencyStepTable()) {
        if (bound.first > current) {
            setSingleStep(bound.second);
            return;
        }
    }
}

void FrequencyDoubleSpinBox::updateSuffix()
{
    if (!m_kHzDisplay)
        return;
    // Setting the suffix also rewrites the shown text, which depends on the focus.
    setSuffix(hasFocus() || value() < 1000 ? QStringLiteral(" Hz") : QStringLiteral(" kHz"));
}

QString FrequencyDoubleSpinBox::textFromValue(double value) const
{
    if (hasFocus() || !m_kHzDisplay)
        return QDoubleSpinBox::textFromValue(value);
    const double shown = value < 1000 ? value : value / 1000;
    return locale().toString(shown, 'g', 6);
}

void FrequencyDoubleSpinBox::focusInEvent(QFocusEvent *event)
{
    // The Hz form first, so that the base class selects the text being edited.
    updateSuffix();
    QDoubleSpinBox::focusInEvent(event);
}

void FrequencyDoubleSpinBox::focusOutEvent(QFocusEvent *event)
{
    // The base class commits the edited Hz text before the kHz form returns.
    QDoubleSpinBox::focusOutEvent(event);
    updateSuffix();
}
