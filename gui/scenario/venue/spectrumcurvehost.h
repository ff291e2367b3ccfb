#pragma once

#include "pxa/tables/din.h"

class QObject;
class VenueSimulation;

namespace Pxl {
class ScenarioDbManager;
}

// What the listener curves ask of the plot that shows them: band mode and
// band type, the simulation, the scenario, and the refresh of the plot's
// export actions from its curves' states. The plot answers as an object too,
// so that a curve stops asking once the plot is gone.
class SpectrumCurveHost
{
public:
    virtual ~SpectrumCurveHost() = default;

    virtual QObject *hostObject() = 0;
    virtual bool isBandMode() const = 0;
    virtual Pxa::Din::BandType bandType() const = 0;
    virtual VenueSimulation *simulation() const = 0;
    virtual Pxl::ScenarioDbManager *scenarioDbManager() const = 0;
    virtual void updateActionsUnlessSuppressed() = 0;
    // Whether the plot's curves can be seen: a curve nobody sees is not
    // computed until the plot shows again (resumeWhenShown).
    virtual bool isShowingCurves() const { return true; }
};
