/*
 * Shows one voltage in three boxes: an editable one in volts and two read-only ones that restate
 * it in dBu and dBV. The volts box holds the value that counts, and refreshReadOuts recomputes
 * both levels from it. A change of that box, typed or made through setValue, refreshes the
 * read-outs first and then emits valueChanged with the volts, so listeners find all three boxes in
 * step.
 */
#include "common/editors/voltageeditor.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>

#include <cmath>

#include "common/inputs/cautiousdoublespinbox.h"

namespace {

// The dBu reference, the voltage of 1 mW into 600 ohms.
constexpr double dbuReference = 0.77459667;

QDoubleSpinBox *makeReadOut(QWidget *parent, const char *name, const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setKeyboardTracking(false);
    box->setDecimals(1);
    box->setMinimum(-100);
    box->setSuffix(suffix);
    // 70 pixels, or what the widest reading needs with the application's font.
    box->setMaximumWidth(qMax(70, box->sizeHint().width()));
    return box;
}

} // namespace

VoltageEditor::VoltageEditor(QWidget *parent) : AbstractPresetValueEditor(parent)
{
    setObjectName(QStringLiteral("VoltageEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(311, 28);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    m_volts = new CautiousDoubleSpinBox(this);
    m_volts->setObjectName(QStringLiteral("voltsBox"));
    m_volts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_volts->setKeyboardTracking(false);
    m_volts->setMinimum(0.1);
    m_volts->setMaximum(999.99);
    m_volts->setSingleStep(0.1);
    m_volts->setValue(1.0);
    m_volts->setSuffix(QStringLiteral(" V"));
    m_dbu = makeReadOut(this, "dbuBox", QStringLiteral(" dBu"));
    m_dbv = makeReadOut(this, "dbvBox", QStringLiteral(" dBV"));
    m_dbv->setMaximum(100);
    m_dbv->setMaximumWidth(qMax(70, m_dbv->sizeHint().width()));
    layout->addWidget(m_volts);
    layout->addWidget(m_dbu);
    layout->addWidget(m_dbv);

    // The signal is connected only below, so the initial 1 V has not reached the read-outs; this
    // call shows 2.2 dBu and 0 dBV without emitting valueChanged.
    refreshReadOuts();
    connect(m_volts, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double volts) {
        refreshReadOuts();
        emit valueChanged(volts);
    });
}

double VoltageEditor::toDbu(double volts)
{
    // The voltage must be positive for the logarithm; 7.746 V, ten times the reference, gives 20
    // dBu.
    return 20.0 * std::log10(volts / dbuReference);
}

double VoltageEditor::toDbv(double volts)
{
    return 20.0 * std::log10(volts);
}

void VoltageEditor::setValue(const QVariant &value)
{
    // A variant that does not convert becomes 0, which the box raises to its minimum.
    m_volts->setValue(value.toDouble());
}

void VoltageEditor::setRange(double minimum, double maximum)
{
    // A narrower range may clamp the volts and emit valueChanged while the read-outs still have
    // their old limits, which is why they are filled again at the end.
    m_volts->setRange(minimum, maximum);
    m_dbu->setRange(toDbu(minimum), toDbu(maximum));
    m_dbv->setRange(toDbv(minimum), toDbv(maximum));
    refreshReadOuts();
}

double VoltageEditor::value() const
{
    return m_volts->value();
}

void VoltageEditor::setReadOnly(bool readOnly)
{
    m_volts->setReadOnly(readOnly);
    m_volts->setButtonSymbols(readOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
}

void VoltageEditor::refreshReadOuts()
{
    const double volts = m_volts->value();
    m_dbu->setValue(toDbu(volts));
    m_dbv->setValue(toDbv(volts));
}
