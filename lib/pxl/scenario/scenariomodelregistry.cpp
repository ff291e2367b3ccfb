#include "pxl/scenario/scenariomodelregistry.h"

#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/rigging.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenariosignalfilter.h"

namespace Pxl {

namespace {

ScenarioModelRegistry::Makers &registeredScenarioMakers()
{
    static ScenarioModelRegistry::Makers makers;
    return makers;
}

} // namespace

ScenarioModelRegistry::Makers ScenarioModelRegistry::makers()
{
    return registeredScenarioMakers();
}

ScenarioModelRegistry::Makers ScenarioModelRegistry::withScenarioObjects(Makers makers)
{
    // Variants holding rigging summaries compare as summaries do.
    registerRiggingSummaryMetaType();
    makers.deviceSpecs = [](ScenarioDbManager *manager) { return new DeviceSpecModel(manager); };
    makers.presets = [](DCRUniversal *registry, ScenarioDbManager *manager) {
        return new PresetsSystemModel(registry, manager);
    };
    makers.devices = [](ScenarioDbManager *manager) { return new DevicesModel(manager); };
    makers.listenerObjects = [](Scenario *scenario, ScenarioDbManager *manager) {
        return new ListenerObjectsModel(scenario, manager);
    };
    makers.routing = [](DevicesModel *devices, ScenarioDbManager *manager) { return new RoutingModel(devices, manager); };
    makers.signalFilter = [](ScenarioDbManager *manager) { return new ScenarioSignalFilter(manager); };
    makers.autoEqs = [](ScenarioDbManager *manager) { return new AutoEqsModel(manager); };
    return makers;
}

ScenarioModelRegistry::Makers ScenarioModelRegistry::setMakers(const Makers &makers)
{
    Makers before = registeredScenarioMakers();
    registeredScenarioMakers() = makers;
    return before;
}

ScenarioModelRegistry::Makers ScenarioModelRegistry::useScenarioObjects()
{
    return setMakers(withScenarioObjects(makers()));
}

} // namespace Pxl
