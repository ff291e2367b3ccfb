#pragma once

#include <QFrame>

#include "pxa/dsp/frequencygrid.h"

class QDoubleSpinBox;
class QLabel;

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

namespace Pxl {
class MeasurementListModel;
}

// The facts of the measurement selected for an output: its sample rate and
// point count, the start and the centre of its impulse, and its measurement
// voltage, which the user edits here. A status icon says whether the
// measurement suits the working preset (8193 points at the preset's sample
// rate) and whether the microphone distance lies within the detected impulse
// start. Several displays on one list follow each other's voltage edits.
class MeasurementInfoDisplay : public QFrame
{
    Q_OBJECT

public:
    // Neither the list nor the preset is owned; both outlive the display.
    MeasurementInfoDisplay(Pxl::MeasurementListModel *measurements, Pxa::DPreset *preset, QWidget *parent = nullptr);

    int measurementId() const { return m_id; }

public slots:
    // Shows the measurement of a row of the list; negative rows are ignored.
    void setMeasurementRow(int row);
    // The microphone distance as flight time in ms.
    void setMeasurementDistance(double distanceMs);

private:
    void refresh();
    void onVoltageEdited(double voltage);
    void onStoredVoltageChanged(int id, double voltage);
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void setStatus(const QString &iconPath, const QString &toolTip);

    Pxl::MeasurementListModel *m_measurements;
    Pxa::DPreset *m_preset;
    double m_distanceMs = 0.0;
    int m_id = 0;
    // False when the stored spectrum of the shown id did not read.
    bool m_readable = true;
    Pxa::SpectrumGrid m_grid = Pxa::SpectrumGrid::standard();
    double m_offsetMs = 0.0;
    double m_startMs = 0.0;
    bool m_updating = false;

    QLabel *m_statusIcon;
    QLabel *m_samplingRate;
    QLabel *m_samples;
    QLabel *m_impulseStart;
    QLabel *m_offset;
    QDoubleSpinBox *m_voltage;
};
