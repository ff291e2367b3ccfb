#pragma once

#include <qwt_plot.h>

#include "pxa/tables/din.h"

class VenueSimulation;

namespace Pxl {
class ScenarioDbManager;
}

// What the listener curves ask of the plot that shows them: band mode and
// band type, the simulation, the scenario, and the refresh of the plot's
// export actions from its curves' states.
class SpectrumCurveHost : public QwtPlot
{
    Q_OBJECT
public:
    using QwtPlot::QwtPlot;

    virtual bool isBandMode() const = 0;
    virtual Pxa::Din::BandType bandType() const = 0;
    virtual VenueSimulation *simulation() const = 0;
    virtual Pxl::ScenarioDbManager *scenarioDbManager() const = 0;
    virtual void updateActionsUnlessSuppressed() = 0;
};
