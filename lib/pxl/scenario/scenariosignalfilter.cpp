/*
 * Reduces the change signals of the devices model, the routing model and the scenario row to
 * audioRelevantChange. The constructor makes the connections, the slots drop keys and columns that
 * do not matter, and reportChange decides by the transition depth whether to emit or to set
 * m_pending. onTransitionFinished later redeems that mark with one signal. Input signal and
 * atmosphere columns bypass reportChange and leave the mark as it is.
 */
#include "pxl/scenario/scenariosignalfilter.h"

#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioroutingmodel.h"
#include "pxl/scenario/scenariorow.h"

namespace Pxl {

// The models and the scenario row are fetched once here; one that the manager does not have yet
// stays unconnected.
ScenarioSignalFilter::ScenarioSignalFilter(ScenarioDbManager *manager) : QObject(manager), m_manager(manager)
{
    if (DevicesModel *devices = manager->devicesModel())
        connect(devices, &AbstractPersistentObjectsModel::objectChanged, this,
                &ScenarioSignalFilter::onDeviceObjectChanged);
    if (ScenarioRoutingModel *routing = manager->routingModel()) {
        connect(routing, &QAbstractItemModel::modelReset, this, &ScenarioSignalFilter::reportGeneralChange);
        connect(routing, &QAbstractItemModel::rowsInserted, this, &ScenarioSignalFilter::reportGeneralChange);
        connect(routing, &QAbstractItemModel::rowsRemoved, this, &ScenarioSignalFilter::reportGeneralChange);
        connect(routing, &AbstractPersistentObjectsModel::objectChanged, this,
                &ScenarioSignalFilter::reportGeneralChange);
    }
    connect(manager, &ScenarioDbManager::transitionFinished, this, &ScenarioSignalFilter::onTransitionFinished);
    if (Scenario *scenario = manager->scenario())
        connect(scenario, &Scenario::somethingChanged, this, &ScenarioSignalFilter::onScenarioValueChanged);
}

void ScenarioSignalFilter::reportChange(const AudioChangeInfo &info)
{
    if (m_manager->transitionDepth() <= 0) {
        m_pending = false;
        emit audioRelevantChange(info);
        return;
    }
    // Just the fact is kept, not info: a held-back change of one system is later reported with a
    // default AudioChangeInfo.
    m_pending = true;
}

void ScenarioSignalFilter::reportGeneralChange()
{
    reportChange(AudioChangeInfo());
}

void ScenarioSignalFilter::onTransitionFinished()
{
    // When an inner transition ends at a depth still above 0, the mark waits for the outer one.
    if (!m_pending || m_manager->transitionDepth() > 0)
        return;
    // Cleared before the emit, so that a change made by a receiver can set the mark again without
    // losing it.
    m_pending = false;
    emit audioRelevantChange(AudioChangeInfo());
}

void ScenarioSignalFilter::onDeviceObjectChanged(int row, const QString &key)
{
    DevicesModel *devices = m_manager->devicesModel();
    DeviceObject *device = devices ? devices->deviceObjectAt(row) : nullptr;
    if (!device || device->category() == DeviceObject::SpeakerGroup)
        return;
    if (key == QLatin1String("name") || key == QLatin1String("dsp.unique_id") || key == QLatin1String("calc.warnings")
        || key == QLatin1String("dsp.user_preset"))
        return;
    AudioChangeInfo info;
    // Null for a device that is not a loudspeaker system.
    info.system = qobject_cast<LoudspeakerSystemObject *>(device);
    reportChange(info);
}

void ScenarioSignalFilter::onScenarioValueChanged(const QString &column)
{
    if (column == QLatin1String("coherent_threshold")) {
        reportGeneralChange();
    } else if (column == QLatin1String("excitation_spectrum") || column == QLatin1String("system_input_voltage")) {
        AudioChangeInfo info;
        info.inputSignal = true;
        emit audioRelevantChange(info);
    } else if (column == QLatin1String("temperature") || column == QLatin1String("humidity")
               || column == QLatin1String("air_absorption")) {
        AudioChangeInfo info;
        info.atmosphere = true;
        emit audioRelevantChange(info);
    }
}

} // namespace Pxl
