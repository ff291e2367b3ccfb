/*
 * Shows a power in watts beside the voltage and level derived from it, and marks the power when it
 * exceeds a maximum. Edits go into the watt box; each change of its value runs through
 * onWattBoxChanged, which recomputes the two read-only boxes, renews the mark and then emits
 * valueChanged. Impedance, maximum power and voltage mode arrive through setters that refresh just
 * the parts depending on them.
 */
#include "designer/editors/limiterthresholdcomponent.h"

#include <QHBoxLayout>

#include <cmath>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/utils/guiutils.h"

namespace {

constexpr double thresholdSqrt2 = 1.4142135623730951;
// 0 dBu in volts: the square root of 0.6.
constexpr double thresholdDbuReference = 0.77459667;

CautiousDoubleSpinBox *makeReadOnlyThresholdBox(QWidget *parent, const char *name)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(1);
    return box;
}

} // namespace

LimiterThresholdComponent::LimiterThresholdComponent(QWidget *parent) : AbstractPresetValueEditor(parent)
{
    setObjectName(QStringLiteral("LimiterThresholdComponent"));
    setWindowTitle(tr("Form"));
    resize(212, 20);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);

    m_wattBox = new CautiousDoubleSpinBox(this);
    m_wattBox->setObjectName(QStringLiteral("wattBox"));
    m_wattBox->setDecimals(0);
    m_wattBox->setSuffix(tr(" W"));
    m_voltBox = makeReadOnlyThresholdBox(this, "voltBox");
    m_voltBox->setMaximum(9999);
    m_voltBox->setSuffix(tr(" V"));
    m_dbuBox = makeReadOnlyThresholdBox(this, "dbuBox");
    m_dbuBox->setRange(-99, 99);
    m_dbuBox->setSuffix(tr(" dBu"));
    layout->addWidget(m_wattBox);
    layout->addWidget(m_voltBox);
    layout->addWidget(m_dbuBox);

    // The connection below comes later and fires on changes alone, so the derived boxes get their
    // first contents here.
    updateVoltSuffix();
    updateDerivedValues();
    connect(m_wattBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &LimiterThresholdComponent::onWattBoxChanged);
}

void LimiterThresholdComponent::setValue(const QVariant &value)
{
    // The box's own signal does the rest: a value it already holds emits nothing, so nothing is
    // recomputed or reported.
    m_wattBox->setValue(value.toDouble());
}

void LimiterThresholdComponent::setRange(double minimum, double maximum)
{
    m_wattBox->setRange(minimum, maximum);
}

double LimiterThresholdComponent::value() const
{
    return m_wattBox->value();
}

void LimiterThresholdComponent::setImpedance(double ohm)
{
    m_impedance = ohm;
    updateDerivedValues();
}

void LimiterThresholdComponent::setMaxPower(double watts)
{
    m_maxPower = watts;
    updateRangeCheck();
}

void LimiterThresholdComponent::setVoltageMode(int mode)
{
    m_voltageMode = mode;
    updateVoltSuffix();
    updateDerivedValues();
}

void LimiterThresholdComponent::onWattBoxChanged(double watts)
{
    updateDerivedValues();
    updateRangeCheck();
    emit valueChanged(QVariant(watts));
}

// The level uses the RMS voltage in both modes. 100 W at 4 ohm give sqrt(400) = 20 V RMS, shown as
// 28.3 V in peak mode, and 28.2 dBu either way. At 0 W the logarithm is minus infinity, which lies
// below the dBu box's range.
void LimiterThresholdComponent::updateDerivedValues()
{
    const double vrms = std::sqrt(m_wattBox->value() * m_impedance);
    m_voltBox->setValue(m_voltageMode == PeakVoltage ? vrms * thresholdSqrt2 : vrms);
    m_dbuBox->setValue(20.0 * std::log10(vrms / thresholdDbuReference));
}

// The maximum starts at 0, so until setMaxPower is called a power above 0 is marked.
void LimiterThresholdComponent::updateRangeCheck()
{
    // Written so that a NaN counts as too much.
    const bool acceptable = m_maxPower >= m_wattBox->value();
    m_wattBox->setToolTip(acceptable ? QString() : tr("value exceeds maximum power"));
    PxaGui::setBoolStyleProperty(m_wattBox, "isRangeViolated", !acceptable);
}

void LimiterThresholdComponent::updateVoltSuffix()
{
    m_voltBox->setSuffix(m_voltageMode == PeakVoltage ? tr(" V (Peak)") : tr(" V (RMS)"));
}
