#include "controller/dashboard/tabmain.h"

#include <QHBoxLayout>

#include <exception>

#include "common/core/logcategories.h"
#include "common/models/recallablepresets.h"
#include "controller/actions/actionmanager.h"
#include "pxl/sync/devicexoverpresets.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/dashboard/emptypresetoverlay.h"
#include "controller/strip/logicalchannelcontrol.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

TabMain::TabMain(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager, PcCusConConnector *cusConConnector,
                 ActionManager *actionManager, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_emptyOverlay(new EmptyPresetOverlay(this))
    , m_syncManager(syncManager)
    , m_device(syncManager ? syncManager->device() : nullptr)
    , m_preset(preset)
    , m_cusConConnector(cusConConnector)
    , m_actionManager(actionManager)
    , m_deviceSpeakerPresets(std::make_unique<Pxl::DeviceXoverPresets>(syncManager))
{
    if (preset) {
        connect(preset, &Pxa::DPreset::structureChanged, this, &TabMain::onStructureChanged);
        connect(preset, &Pxa::DPreset::presetChanged, this, &TabMain::rebuildStrips);
    }
    if (syncManager)
        connect(syncManager, &Pxl::SyncManagerAmp2::xoverPresetInfoListChanged, this, &TabMain::rebuildStrips);
    // The hint offers the device presets only while the device holds some.
    if (m_device && m_device->presetListSyncer)
        connect(m_device->presetListSyncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                &TabMain::updateEmptyHint);
    m_layout->addStretch(1);
    rebuildStrips();
}

TabMain::~TabMain() = default;

void TabMain::updateEmptyHint()
{
    bool freeOutputs = false;
    if (m_preset) {
        try {
            freeOutputs = Pxl::unassignedOutputCount(*m_preset) > 0;
        } catch (const std::exception &e) {
            qCWarning(PxaGui::lcController).noquote() << "Cannot count the free outputs:" << e.what();
        }
    }
    m_emptyOverlay->setChoices(!recallablePresets(m_device).isEmpty(), freeOutputs);
}

void TabMain::onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &)
{
    if (parent.lastTag() == QLatin1String("device"))
        rebuildStrips();
}

void TabMain::rebuildStrips()
{
    while (!m_strips.isEmpty()) {
        LogicalChannelControl *strip = m_strips.takeLast();
        m_layout->removeWidget(strip);
        strip->hide();
        strip->deleteLater();
    }
    if (m_preset) {
        try {
            const int count = Pxl::inputCount(*m_preset);
            const QList<Pxa::TIAddr> unused = Pxl::unusedInputs(*m_preset);
            for (int e = 0; e < count; ++e) {
                const Pxa::TIAddr address = Pxa::inputAddress(e);
                if (unused.contains(address))
                    continue;
                auto *strip = new LogicalChannelControl(m_preset, m_syncManager, address, m_cusConConnector,
                                                        m_actionManager, this);
                connect(strip, &LogicalChannelControl::openTabRequested, this, &TabMain::openTabRequested);
                connect(strip, &LogicalChannelControl::inputSettingsRequested, this,
                        &TabMain::inputSettingsRequested);
                connect(strip, &LogicalChannelControl::outputSettingsRequested, this,
                        &TabMain::outputSettingsRequested);
                connect(strip, &LogicalChannelControl::changeSpeakerPresetRequested, this,
                        &TabMain::changeSpeakerPresetRequested);
                m_layout->insertWidget(m_strips.size(), strip);
                m_strips.append(strip);
            }
        } catch (const std::exception &e) {
            qCWarning(PxaGui::lcController).noquote() << "Cannot show the channels:" << e.what();
        }
    }
    updateEmptyHint();
    m_emptyOverlay->setActive(m_strips.isEmpty());
    for (LogicalChannelControl *strip : qAsConst(m_strips)) {
        try {
            strip->refresh(*m_deviceSpeakerPresets);
        } catch (const std::exception &e) {
            qCWarning(PxaGui::lcController).noquote()
                << "Cannot show the channel" << strip->channelAddress().toString() << ":" << e.what();
        }
    }
}

void TabMain::updateMonitoring(const Pxa::MonitoringData &data, const QVector<float> &peaks)
{
    for (LogicalChannelControl *strip : qAsConst(m_strips))
        strip->updateMonitoring(data, Pxl::sumOfLevelsDb(peaks, data, strip->channelAddress()));
}

} // namespace TarnixCon
