/*
 * Shows the facts of one measurement and lets the user edit its voltage. setMeasurementRow()
 * copies the facts from the list into members, and refresh() turns these into texts and a status
 * icon, so a change of distance or preset needs no new read of the measurement. Voltage edits go
 * to the list, which announces them to every connected display. Two guards keep this from looping:
 * m_updating while a row is loaded, and blocked signals while a stored voltage is taken over.
 */
#include "designer/measurements/measurementinfodisplay.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

#include <cmath>
#include <exception>

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/core/logcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/db/measurementlistmodel.h"

namespace {

const char blockIconPath[] = "://resources/mono/block32.png";
const char warningIconPath[] = "://resources/mono/warning32.png";
const char checkIconPath[] = "://resources/mono/check32.png";

// A minimumWidth of 0 sets no lower bound of its own.
QLabel *infoDisplayValueLabel(const char *name, const QString &text, int minimumWidth, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(minimumWidth);
    return label;
}

} // namespace

MeasurementInfoDisplay::MeasurementInfoDisplay(Pxl::MeasurementListModel *measurements, Pxa::DPreset *preset,
                                               QWidget *parent)
    : QFrame(parent), m_measurements(measurements), m_preset(preset)
{
    setObjectName(QStringLiteral("MeasurementInfoDisplay"));
    resize(331, 66);
    setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setVerticalSpacing(3);
    grid->setContentsMargins(3, 3, 3, 3);

    m_statusIcon = new QLabel(this);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_samplingRate = infoDisplayValueLabel("samplingRateLabel", QStringLiteral("- kHz"), 50, this);
    m_samples = infoDisplayValueLabel("samplesLabel", QStringLiteral("-"), 50, this);
    m_impulseStart = infoDisplayValueLabel("impulseStartLabel", QStringLiteral("- ms"), 0, this);
    m_offset = infoDisplayValueLabel("offsetLabel", QStringLiteral("- ms"), 50, this);
    m_voltage = new CautiousDoubleSpinBox(this);
    m_voltage->setObjectName(QStringLiteral("voltageBox"));
    // The value is reported once typing is finished, not at each keystroke, so half-typed voltages
    // do not reach the list.
    m_voltage->setKeyboardTracking(false);
    m_voltage->setMinimum(0.01);
    m_voltage->setSingleStep(0.1);
    m_voltage->setValue(1.0);
    m_voltage->setSuffix(QStringLiteral(" V"));

    // One fact per row, so that the display fits the designer's narrow pages.
    grid->addWidget(m_statusIcon, 0, 0, 5, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(tr("Sampling Rate:"), this), 0, 1);
    grid->addWidget(m_samplingRate, 0, 2);
    grid->addWidget(new QLabel(tr("Samples:"), this), 1, 1);
    grid->addWidget(m_samples, 1, 2);
    grid->addWidget(new QLabel(tr("Impulse Start:"), this), 2, 1);
    grid->addWidget(m_impulseStart, 2, 2);
    grid->addWidget(new QLabel(tr("Impulse Centre:"), this), 3, 1);
    grid->addWidget(m_offset, 3, 2);
    grid->addWidget(new QLabel(tr("Voltage:"), this), 4, 1);
    grid->addWidget(m_voltage, 4, 2);
    grid->setColumnStretch(2, 1);
    setStatus(QLatin1String(blockIconPath), QString());

    // Connected after the initial setValue(), so that setting up the box does not count as an
    // edit.
    connect(m_voltage, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &MeasurementInfoDisplay::onVoltageEdited);
    if (m_measurements)
        connect(m_measurements, &Pxl::MeasurementListModel::measurementVoltageChanged, this,
                &MeasurementInfoDisplay::onStoredVoltageChanged);
    if (m_preset) {
        connect(m_preset, &Pxa::DPreset::valueChanged, this, &MeasurementInfoDisplay::onPresetValueChanged);
        connect(m_preset, &Pxa::DPreset::presetChanged, this, &MeasurementInfoDisplay::refresh);
    }
}

void MeasurementInfoDisplay::setMeasurementRow(int row)
{
    if (row < 0 || !m_measurements)
        return;
    // Column 0 yields the id. An id of 0 stands for no measurement: the facts become dashes and
    // the voltage box is disabled.
    m_id = m_measurements->data(m_measurements->index(row, 0)).toInt();
    // setValue() below emits valueChanged; with this flag set, onVoltageEdited() does not write
    // the loaded value back to the list as if the user had typed it.
    m_updating = true;
    m_readable = true;
    if (m_id != 0) {
        try {
            m_grid = m_measurements->measurement(m_id).grid;
        } catch (const std::exception &e) {
            // A stored spectrum that does not read shows no facts.
            qCWarning(PxaGui::lcMeasurements).noquote() << "Measurement" << m_id << "does not read:" << e.what();
            // m_grid still holds the previous measurement's values here; refresh() returns before
            // using them as long as this is false.
            m_readable = false;
        }
        m_offsetMs = m_measurements->offsetMs(m_id);
        m_startMs = m_measurements->cachedDelayMs(m_id);
        m_voltage->setEnabled(true);
        m_voltage->setValue(m_measurements->voltage(m_id));
    } else {
        m_voltage->setEnabled(false);
        // The box's minimum is 0.01, so 0.0 is clamped and 0.01 is what it shows.
        m_voltage->setValue(0.0);
    }
    refresh();
    m_updating = false;
}

void MeasurementInfoDisplay::setMeasurementDistance(double distanceMs)
{
    m_distanceMs = distanceMs;
    refresh();
}

// Works from the members alone and may be called at any time. The status checks run in order of
// precedence: a mismatch in sampling hides the warning about the distance.
void MeasurementInfoDisplay::refresh()
{
    if (m_id == 0 || !m_readable) {
        m_samplingRate->setText(QStringLiteral("- kHz"));
        m_samples->setText(QStringLiteral("-"));
        m_impulseStart->setText(QStringLiteral("- ms"));
        m_offset->setText(QStringLiteral("- ms"));
        setStatus(QLatin1String(blockIconPath), QString());
        return;
    }
    m_offset->setText(QString::number(m_offsetMs, 'f', 1) + QStringLiteral(" ms"));
    m_impulseStart->setText(QString::number(m_startMs, 'f', 1) + QStringLiteral(" ms"));
    m_samples->setText(QString::number(m_grid.pointCount));
    m_samplingRate->setText(QString::number(m_grid.sampleRate / 1000.0, 'f', 1) + QStringLiteral(" kHz"));

    const double presetRate = Pxa::sampleRateOf(m_preset);
    // The point count must match exactly, while the rate may differ by rounding. At 48000 Hz the
    // tolerance is about 1.07e-11, which admits the neighbouring double (7.3e-12 away) but not the
    // one after it.
    const bool matching =
        m_grid.pointCount == 8193u && std::abs(m_grid.sampleRate - presetRate) <= presetRate * std::ldexp(1.0, -52);
    if (!matching)
        setStatus(QLatin1String(warningIconPath),
                  tr("The sampling data of this measurement do not match\nthe current preset (%1 kHz, %2 "
                     "samples).\nIt will be interpolated for FIR calculation.")
                      .arg(QString::number(presetRate / 1000.0, 'f', 1), QStringLiteral("8193")));
    else if (m_distanceMs > m_startMs)
        setStatus(QLatin1String(warningIconPath),
                  tr("The detected offset is smaller than\nthe specified microphone distance."));
    else
        setStatus(QLatin1String(checkIconPath), QString());
}

void MeasurementInfoDisplay::onVoltageEdited(double voltage)
{
    if (m_updating || m_id == 0 || !m_measurements)
        return;
    m_measurements->setMeasurementVoltage(m_id, voltage);
}

// Also reached by this display's own edit, when the list reports it back; the comparison then
// finds the value already shown and stops. The tolerance is relative, 2e-12 at 2 V.
void MeasurementInfoDisplay::onStoredVoltageChanged(int id, double voltage)
{
    if (id != m_id || std::abs(m_voltage->value() - voltage) <= 1e-12 * std::abs(voltage))
        return;
    // Without blocking, setValue() would call onVoltageEdited() and send the value to the list
    // again. The earlier blocking state is restored, not simply cleared.
    const bool blocked = m_voltage->blockSignals(true);
    m_voltage->setValue(voltage);
    m_voltage->blockSignals(blocked);
}

void MeasurementInfoDisplay::onPresetValueChanged(const Pxa::TIAddr &address)
{
    // Of the preset's values only the sample rate enters the status, so changes to others are
    // ignored.
    if (address.lastTag() == QLatin1String("samplerate"))
        refresh();
}

void MeasurementInfoDisplay::setStatus(const QString &iconPath, const QString &toolTip)
{
    m_statusIcon->setPixmap(QPixmap(iconPath));
    m_statusIcon->setToolTip(toolTip);
}
