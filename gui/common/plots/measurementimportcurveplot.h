#pragma once

#include <QVector>

#include "common/plots/curveplot.h"

class CurvePlotCurve;

// The preview of an imported measurement: one curve of sensitivity in dB over
// frequency on a logarithmic axis from 20 Hz to 20 kHz.
class MeasurementImportCurvePlot : public CurvePlot
{
    Q_OBJECT

public:
    explicit MeasurementImportCurvePlot(QWidget *parent = nullptr);

    void setCurve(const QVector<double> &frequencies, const QVector<double> &values);
    CurvePlotCurve *curve() const { return m_curve; }

private:
    CurvePlotCurve *m_curve;
};
