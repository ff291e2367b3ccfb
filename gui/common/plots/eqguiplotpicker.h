#pragma once

#include "common/plots/stylableplotpicker.h"

class EqBandPlot;

// The base of the EQ plots' pickers: while a band marker is active the tracker
// shows that band instead of the mouse position. It sits on the plot's canvas
// and registers itself with the plot.
class EqGuiPlotPicker : public StylablePlotPicker
{
    Q_OBJECT

public:
    explicit EqGuiPlotPicker(EqBandPlot *plot);

    QwtText trackerTextF(const QPointF &position) const override;
    virtual QString bandTrackerString(double frequency, double gain, int type) const = 0;

    // Redraws the tracker (a marker under the mouse changes its text).
    void refreshDisplay() { updateDisplay(); }

private:
    EqBandPlot *m_eqPlot;
};
