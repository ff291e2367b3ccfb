/*
 * Holds what sync managers share: a connection pulser that keeps the link to the device alive, the
 * dispatch of reloads by category, and helpers to upload presets and drop requests. Pulsing starts
 * when the device comes online, and the pulser's state drives the Connection category, which
 * Monitoring follows while it is demanded. A stopped pulser or a destroyed device puts the
 * categories out of sync. Subclasses supply the actual reloads through virtual methods, whose
 * exceptions resyncCategory catches.
 */
#include "pxl/sync/syncmanagerbase.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

// Converts milliseconds to units of ten and limits them to one byte: 500 gives 50, 5 gives 1 and
// 3000 gives 255. The lower limit matters, as updateMonitoringCategory uses 0 for no demand.
quint8 demandedMonitoringPeriod()
{
    return static_cast<quint8>(std::clamp(Pxa::LinkTiming::current().monitoringPeriodMs / 10, 1, 255));
}

SyncManagerBase::SyncManagerBase(Pxa::Device *device, QObject *parent)
    : AbstractSyncManager(parent)
    , m_device(device)
    , m_pulser(device ? new Pxa::ConnectionPulser(device) : nullptr)
{
    if (m_pulser)
        connect(m_pulser, &Pxa::ConnectionPulser::connectionStateChanged, this,
                &SyncManagerBase::onConnectionStateChanged);
    if (device) {
        connect(device, &Pxa::Device::onlineStateChanged, this, &SyncManagerBase::startPulsingIfOnline);
        connect(device, &QObject::destroyed, this, [this] {
            // Set before the virtual call, because dropRequest, which overrides of deviceDestroyed
            // use, chooses how to cancel by this flag.
            m_deviceGone = true;
            deviceDestroyed();
        });
    }
}

SyncManagerBase::~SyncManagerBase()
{
    // The keep-alive belongs to the device; it must not report to a manager
    // that is gone.
    if (m_pulser)
        m_pulser->disconnect(this);
}

Pxa::Device *SyncManagerBase::device() const
{
    return m_device.data();
}

Pxa::PresetListSyncer *SyncManagerBase::presetListSyncer() const
{
    return m_device ? m_device->presetListSyncer : nullptr;
}

int SyncManagerBase::monitoringPeriod() const
{
    return m_pulser ? m_pulser->monitoringPeriod() : 0;
}

bool SyncManagerBase::mayTakeOver() const
{
    return m_pulser && m_pulser->mayTakeOver();
}

void SyncManagerBase::stopPulsing()
{
    if (m_pulser)
        m_pulser->stop();
}

// Unlike startPulsingIfOnline, this checks neither the online state nor whether the pulser is
// already active. Null means there is no pulser.
Pxa::AbstractRequest *SyncManagerBase::takeOver()
{
    if (!m_pulser)
        return nullptr;
    const Pxa::LinkTiming &timing = Pxa::LinkTiming::current();
    return m_pulser->startPulsing(timing.pulsePeriodMs, timing.connectionModeTimeoutMs, true);
}

void SyncManagerBase::startPulsingIfOnline()
{
    // An active pulser is left alone, so repeated online signals or a resync of Connection do not
    // restart it.
    if (!m_device || !m_pulser || !m_device->isOnline() || m_pulser->isActive())
        return;
    const Pxa::LinkTiming &timing = Pxa::LinkTiming::current();
    m_pulser->startPulsing(timing.pulsePeriodMs, timing.connectionModeTimeoutMs, false);
}

void SyncManagerBase::resyncCategory(int category)
{
    try {
        switch (category) {
        case Connection:
            startPulsingIfOnline();
            break;
        case PresetList:
            reloadPresetList();
            break;
        case DeviceData:
            reloadDeviceData();
            break;
        case XoverPresetList:
            reloadXoverPresetList();
            break;
        case Preset:
            resync([]() {}, []() {});
            break;
        // Nothing to load: this state is derived from the demand and from Connection in
        // updateMonitoringState.
        case Monitoring:
            break;
        default:
            qCWarning(lcSync) << "No sync category" << category;
            break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Synchronising category" << category << "failed:" << e.what();
        setCategorySyncState(category, OutOfSync);
    }
}

// Pulsing alone counts as Syncing for the connection; a state other than Pulsing and Stopped
// counts as InSync. Stopped affects all categories, since nothing can be kept in step without the
// link.
void SyncManagerBase::onConnectionStateChanged(Pxa::ConnectionPulser::ConnectionState state,
                                               Pxa::ConnectionPulser::ErrorCode error)
{
    Q_UNUSED(error)
    if (state == Pxa::ConnectionPulser::Stopped)
        setCategorySyncStates(syncCategories(), OutOfSync);
    else
        setCategorySyncState(Connection, state == Pxa::ConnectionPulser::Pulsing ? Syncing : InSync);
    // Must come last, as it copies the Connection state set just above.
    updateMonitoringState();
}

void SyncManagerBase::updateMonitoringCategory()
{
    if (m_pulser)
        m_pulser->setMonitoringPeriod(isCategoryDemanded(Monitoring) ? demandedMonitoringPeriod() : 0);
    monitoringDemandChanged();
    updateMonitoringState();
}

void SyncManagerBase::updateMonitoringState()
{
    // Without demand the category is OutOfSync even on a working connection.
    setCategorySyncState(Monitoring, isCategoryDemanded(Monitoring) ? categorySyncState(Connection) : OutOfSync);
}

void SyncManagerBase::monitoringDemandChanged()
{
}

void SyncManagerBase::reloadXoverPresetList()
{
}

// Gives up a request without hearing of its end: the caller's pointer is cleared and the signals
// are disconnected before cancelling, so no failure handler of this manager runs.
void SyncManagerBase::dropRequest(QPointer<Pxa::AbstractRequest> &request)
{
    if (!request)
        return;
    Pxa::AbstractRequest *r = request;
    request.clear();
    r->disconnect(this);
    if (m_deviceGone) {
        // The device is being destroyed and may still hear of the request;
        // it is cancelled once the device is gone.
        QMetaObject::invokeMethod(r, [r]() { r->cancel(); }, Qt::QueuedConnection);
    } else {
        r->cancel();
    }
}

// With owned set, the preset is deleted on success and failure alike, so the caller must not use
// it afterwards. A failed start is logged, marks the list OutOfSync and gives null.
Pxa::AbstractRequest *SyncManagerBase::uploadUserPreset(Pxa::PresetListSyncer *syncer, Pxa::DPreset *userPreset,
                                                        bool owned, const Pxa::PresetInfoList::Index &place)
{
    setCategorySyncState(PresetList, Syncing);
    Pxa::AbstractRequest *request = nullptr;
    try {
        if (!syncer)
            throw std::runtime_error("no preset list syncer");
        request = syncer->uploadPreset(userPreset, place, false);
        if (request)
            trackRequestProgress(request, 1.0);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting a user preset failed:" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
    }
    if (owned)
        delete userPreset;
    return request;
}

void SyncManagerBase::deviceDestroyed()
{
    qCDebug(lcSync) << "The device of a sync manager is gone";
    setCategorySyncStates(syncCategories(), OutOfSync);
}

} // namespace Pxl
