/*
 * Edits a delay whose one stored value is the count in the samples box; the millisecond,
 * millimetre, metre and feet boxes are conversions of it. A change of the count refreshes those
 * boxes and then emits valueChanged, and an entry in one of them is converted to samples and goes
 * through setValue. m_updating keeps a refresh from being taken for an entry. setRange works out
 * the converted limits from the sample rate and temperature of that moment, so these are set
 * before it.
 */
#include "common/editors/delayeditor.h"

#include <QHBoxLayout>

#include <cmath>

#include "common/editors/speedofsound.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"

namespace {

CautiousDoubleSpinBox *makeReadOut(QWidget *parent, const char *name, int decimals, const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // Never narrower than its text: a read-out cut short misleads.
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Starts as a mere display; setUnitBoxesReadOnly(false) opens it for entries and brings the
    // arrows back.
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setKeyboardTracking(false);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

} // namespace

DelayEditor::DelayEditor(QWidget *parent) : AbstractPresetValueEditor(parent)
{
    setObjectName(QStringLiteral("DelayEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(311, 28);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    m_samples = new CautiousSpinBox(this);
    m_samples->setObjectName(QStringLiteral("delaySamplesBox"));
    m_samples->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    m_samples->setKeyboardTracking(false);
    m_samples->setSingleStep(2);
    m_samples->setSuffix(QStringLiteral(" smp"));
    m_ms = makeReadOut(this, "delayMsBox", 2, QStringLiteral(" ms"));
    m_ms->setSingleStep(0.1);
    m_mm = makeReadOut(this, "delayMmBox", 0, QStringLiteral(" mm"));
    // Holds until setRange replaces it.
    m_mm->setMaximum(1000);
    m_m = makeReadOut(this, "delayMBox", 2, QStringLiteral(" m"));
    m_m->setMaximum(1000);
    m_m->setSingleStep(0.1);
    m_ft = makeReadOut(this, "delayFtBox", 2, QStringLiteral(" ft"));
    // The casts give the list one element type; its order is the order on screen.
    for (QWidget *w : {static_cast<QWidget *>(m_samples), static_cast<QWidget *>(m_ms),
                       static_cast<QWidget *>(m_mm), static_cast<QWidget *>(m_m), static_cast<QWidget *>(m_ft)})
        layout->addWidget(w);
    m_m->hide();

    connect(m_samples, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int samples) {
        // Refreshed before the signal, so a receiver finds the boxes in step with the count.
        refreshUnitBoxes();
        emit valueChanged(samples);
    });
    for (CautiousDoubleSpinBox *box : {m_ms, m_mm, m_m, m_ft}) {
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, box](double shown) { onUnitBoxChanged(box, shown); });
    }
}

void DelayEditor::setValue(const QVariant &value)
{
    // With even counts, 84.6 is rounded to 85 and then becomes 84; -85 becomes -84.
    int samples = int(std::round(value.toDouble()));
    // Without single-sample steps the count is even: an odd one loses its last sample toward zero.
    if (!m_singleSampleStep && samples % 2 != 0)
        samples -= samples > 0 ? 1 : -1;
    m_samples->setValue(samples);
}

void DelayEditor::setRange(double minimum, double maximum)
{
    m_samples->setRange(int(minimum), int(maximum) + 1);
    // At 48 kHz and 20 °C a maximum of 48000 samples gives 1000 ms, 343.21 m and 1126.03 ft.
    const double c = PxaGui::speedOfSound(m_temperature);
    const auto seconds = [this](double samples) { return samples / m_sampleRate; };
    m_ms->setRange(seconds(minimum) * 1000.0, seconds(maximum) * 1000.0);
    m_mm->setRange(c * seconds(minimum) * 1000.0, c * seconds(maximum) * 1000.0);
    m_m->setRange(c * seconds(minimum), c * seconds(maximum));
    m_ft->setRange(c * seconds(minimum) / PxaGui::metresPerFoot, c * seconds(maximum) / PxaGui::metresPerFoot);
    refreshUnitBoxes();
}

double DelayEditor::value() const
{
    return m_samples->value();
}

// Feet come before metres here, although the boxes stand the other way round.
void DelayEditor::setVisibleUnits(bool milliseconds, bool millimetres, bool feet, bool metres)
{
    m_ms->setVisible(milliseconds);
    m_mm->setVisible(millimetres);
    m_ft->setVisible(feet);
    m_m->setVisible(metres);
}

void DelayEditor::setUnitBoxesReadOnly(bool readOnly)
{
    m_unitBoxesReadOnly = readOnly;
    for (CautiousDoubleSpinBox *box : {m_ms, m_mm, m_m, m_ft}) {
        box->setReadOnly(readOnly);
        box->setButtonSymbols(readOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
    }
}

void DelayEditor::setCoarseDecimals(bool coarse)
{
    m_ms->setDecimals(coarse ? 1 : 2);
    m_ft->setDecimals(coarse ? 1 : 2);
    refreshUnitBoxes();
}

void DelayEditor::setSingleSampleStep(bool single)
{
    m_singleSampleStep = single;
    m_samples->setSingleStep(single ? 1 : 2);
}

void DelayEditor::setSampleRate(double hertz)
{
    m_sampleRate = hertz;
    refreshUnitBoxes();
}

void DelayEditor::setTemperature(double celsius)
{
    m_temperature = celsius;
    refreshUnitBoxes();
}

void DelayEditor::refreshUnitBoxes()
{
    // The earlier value is put back rather than false, so a nested refresh does not end the guard
    // of an outer one.
    const bool wasUpdating = m_updating;
    // Setting a box emits its valueChanged. Read back, the rounded number could move the count:
    // with single-sample steps 100 samples show as 0.72 m at 20 °C, which converts to 100.7 and so
    // to 101.
    m_updating = true;
    const double n = m_samples->value();
    const double metres = PxaGui::speedOfSound(m_temperature) * n / m_sampleRate;
    m_ms->setValue(n / m_sampleRate * 1000.0);
    m_m->setValue(metres);
    m_mm->setValue(metres * 1000.0);
    m_ft->setValue(metres / PxaGui::metresPerFoot);
    m_updating = wasUpdating;
}

// One foot at 48 kHz and 20 °C is 42.63 samples: 42 with even counts, 43 with single-sample steps.
void DelayEditor::onUnitBoxChanged(CautiousDoubleSpinBox *box, double shown)
{
    if (m_updating)
        return;
    const double c = PxaGui::speedOfSound(m_temperature);
    double samples = 0.0;
    if (box == m_ms)
        samples = shown / 1000.0 * m_sampleRate;
    else if (box == m_mm)
        samples = shown / (c * 1000.0) * m_sampleRate;
    else if (box == m_m)
        samples = shown / c * m_sampleRate;
    else
        samples = shown * PxaGui::metresPerFoot / c * m_sampleRate;
    // The nearest count the editor can hold: without single-sample steps the
    // nearest even one (rounding to a sample first and then dropping an odd
    // one toward zero would land up to two samples short: 85.25 gave 84).
    if (!m_singleSampleStep)
        samples = 2.0 * std::round(samples / 2.0);
    // If this changes the count, the samples box's signal refreshes the converted boxes and emits
    // valueChanged.
    setValue(samples);
}
