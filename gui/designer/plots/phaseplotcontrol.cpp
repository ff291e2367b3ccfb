/*
 * Builds the offset row for the phase plot and turns edits into two signals, one with the offset
 * in ms and one for the switch between typed and automatic offset. While the check box is on, the
 * spin box takes no typing, yet setPhaseOffset still writes to it, so an offset set by code shows
 * there and leaves through the same signal as a typed one.
 */
#include "designer/plots/phaseplotcontrol.h"

#include "common/tables/windowstylesheets.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>

#include "common/inputs/cautiousdoublespinbox.h"

PhasePlotControl::PhasePlotControl(QWidget *canvas)
    : PlotControl(canvas), m_offsetBox(new CautiousDoubleSpinBox(this)), m_latencyBox(new QCheckBox(this))
{
    setObjectName(QStringLiteral("phasePlotControl"));
    setAutoFillBackground(false);
    m_offsetBox->setObjectName(QStringLiteral("offsetBox"));
    m_offsetBox->setRange(0.0, 999.0);
    m_offsetBox->setDecimals(2);
    m_offsetBox->setSingleStep(0.1);
    m_offsetBox->setSuffix(QStringLiteral(" ms"));
    m_offsetBox->setValue(0.0);
    m_latencyBox->setObjectName(QStringLiteral("latencyBox"));

    const QString labelStyle = PxaGui::WindowStyleSheets::darkLabel();
    auto *offsetLabel = new QLabel(tr("Offset"), this);
    auto *latencyLabel = new QLabel(tr("= Latency"), this);
    offsetLabel->setStyleSheet(labelStyle);
    latencyLabel->setStyleSheet(labelStyle);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_offsetBox);
    layout->addWidget(offsetLabel);
    layout->addWidget(m_latencyBox);
    layout->addWidget(latencyLabel);

    connect(m_offsetBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &PhasePlotControl::phaseOffsetChanged);
    connect(m_latencyBox, &QCheckBox::toggled, this, [this](bool checked) {
        m_offsetBox->setEnabled(!checked);
        emit autoPhaseChanged(checked);
    });
    adjustSize();
    place();
}

bool PhasePlotControl::isAutoPhase() const
{
    return m_latencyBox->isChecked();
}

void PhasePlotControl::setPhaseOffset(double value)
{
    // QDoubleSpinBox limits the value to 0..999 and rounds it to two decimals, and it emits
    // valueChanged only on a real change, so writing the same offset twice signals once.
    m_offsetBox->setValue(value);
}
