#pragma once

#include <QObject>

#include <functional>

#include "pxl/scenario/scenariorow.h"

namespace Pxl {

class AbstractPersistentObjectsModel;
class DCRUniversal;
class DevicesModel;
class ScenarioAutoEqsModel;
class ScenarioDbManager;
class ScenarioListenerModel;
class ScenarioPresetsModel;
class ScenarioRoutingModel;

// How a scenario database manager makes its object models, its signal filter
// and its simulation, and where its scenario row gets the excitation spectra.
// The program fills it once at start-up with the scenario objects' own
// classes; a kind without a maker stays absent (its checks pass, it counts 0
// in summaries). Every maker gets the manager, the parent of what it makes.
class ScenarioModelRegistry
{
public:
    struct Makers
    {
        std::function<AbstractPersistentObjectsModel *(ScenarioDbManager *)> deviceSpecs;
        std::function<ScenarioPresetsModel *(DCRUniversal *, ScenarioDbManager *)> presets;
        std::function<DevicesModel *(ScenarioDbManager *)> devices;
        std::function<ScenarioListenerModel *(Scenario *, ScenarioDbManager *)> listenerObjects;
        std::function<ScenarioRoutingModel *(DevicesModel *, ScenarioDbManager *)> routing;
        std::function<ScenarioAutoEqsModel *(ScenarioDbManager *)> autoEqs;
        std::function<QObject *(ScenarioDbManager *)> signalFilter;
        std::function<QObject *(ScenarioDbManager *)> simulation;
        // The excitation spectra the scenario row offers.
        std::function<Scenario::SpectrumList()> spectra;
    };

    static Makers makers();
    // The makers with the scenario objects' own models filled in: device
    // profiles, presets, devices, listener objects, routing and the signal
    // filter; the other makers stay as given.
    static Makers withScenarioObjects(Makers makers);
    // Replaces the makers; answers the ones before (tests put them back).
    static Makers setMakers(const Makers &makers);
};

} // namespace Pxl
