#pragma once

#include "common/containers/plotcontrol.h"
#include "scenario/editors/riggingplot.h"

class QComboBox;

// The perspective chooser laid over a rigging plot's canvas.
class RiggingPlotControl : public PlotControl
{
    Q_OBJECT
public:
    explicit RiggingPlotControl(RiggingPlot *plot);

    QComboBox *perspectiveBox() const { return m_perspectiveBox; }

signals:
    void perspectiveSelected(RiggingPlot::Perspective perspective);

private:
    QComboBox *m_perspectiveBox = nullptr;
};
