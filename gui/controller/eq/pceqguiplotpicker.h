#pragma once

#include "common/plots/eqguiplotpicker.h"

class EqBandPlot;

// The picker of a controller channel's EQ plot: the mouse position as
// "<f> Hz | <g> dB", and at a band marker the band's short type name with its
// frequency and, for types that have one, its gain.
class PcEqGuiPlotPicker : public EqGuiPlotPicker
{
    Q_OBJECT

public:
    explicit PcEqGuiPlotPicker(EqBandPlot *plot);

    QString trackerString(const QPointF &position) const override;
    QString bandTrackerString(double frequency, double gain, int type) const override;
};
