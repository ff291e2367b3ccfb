#include "pxl/cuscon/devicesyncer.h"

#include <QMetaEnum>
#include <stdexcept>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievecuscondefinitionrequest.h"
#include "pxa/request/retrievecusconvaluesrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/dspresources/deviceresourcestate.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/syncmanageramp2.h"

namespace Pxl {
namespace Cus {

namespace {

template<typename E>
const char *enumName(E value)
{
    const char *name = QMetaEnum::fromType<E>().valueToKey(int(value));
    return name ? name : "?";
}

// Connection states of one mute control: the states that say nothing drop
// out; what remains agrees or is partial.
Pxa::CusConMuteValue combinedMute(const QList<Pxa::CusConMuteValue> &states)
{
    bool anyMuted = false;
    bool anyNotMuted = false;
    for (Pxa::CusConMuteValue state : states) {
        switch (state) {
        case Pxa::NoState:
            break;
        case Pxa::Muted:
            anyMuted = true;
            break;
        case Pxa::NotMuted:
            anyNotMuted = true;
            break;
        default:
            return Pxa::PartiallyMuted;
        }
    }
    if (anyMuted && anyNotMuted)
        return Pxa::PartiallyMuted;
    if (anyMuted)
        return Pxa::Muted;
    if (anyNotMuted)
        return Pxa::NotMuted;
    return Pxa::NoState;
}

// The effective mute of the channel's outputs in the preset.
Pxa::CusConMuteValue channelMute(const Pxa::DPreset &preset, const Pxa::TIAddr &channel)
{
    if (!preset.exists(channel))
        return Pxa::NoState;
    const QMap<int, Pxa::TIAddr> outputs = outputAddrsByComponentChannel(preset, channel);
    const ChannelMuteSoloState state = channelMuteSoloState(preset, channel);
    bool anyMuted = false;
    bool anyOpen = false;
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        if (it.key() < 0 || it.key() >= state.outputSilenced.size())
            continue;
        const bool muted = state.outputSilenced.at(it.key()) || state.outputMuted.at(it.key());
        anyMuted = anyMuted || muted;
        anyOpen = anyOpen || !muted;
    }
    if (!anyMuted && !anyOpen)
        return Pxa::NoState;
    if (!anyOpen)
        return Pxa::Muted;
    if (!anyMuted)
        return Pxa::NotMuted;
    return Pxa::PartiallyMuted;
}

Pxa::CusConMuteValue muteOf(const Pxa::CusConCtlValue &value)
{
    return value.value.canConvert<Pxa::CusConMuteValue>() ? value.value.value<Pxa::CusConMuteValue>()
                                                          : Pxa::NoState;
}

template<typename List>
void removeRequest(List &list, Pxa::AbstractRequest *request)
{
    for (int i = list.size() - 1; i >= 0; --i)
        if (list.at(i).isNull() || list.at(i).data() == request)
            list.removeAt(i);
}

} // namespace

DeviceSyncer::DeviceSyncer(const QByteArray &announcement, DeviceManager *deviceManager, QObject *parent)
    : AbstractCusCon(parent)
    , m_deviceManager(deviceManager)
    , m_definition(announcement)
{
}

DeviceSyncer::~DeviceSyncer()
{
    for (const auto *list : {&m_definitionReads, &m_valueReads, &m_valueCmds, &m_eraseRequests})
        for (const QPointer<Pxa::AbstractRequest> &request : *list)
            if (request) {
                request->disconnect(this);
                request->cancel();
            }
}

void DeviceSyncer::setValue(int ctlIndex, const QVariant &value)
{
    Q_UNUSED(ctlIndex)
    Q_UNUSED(value)
}

void DeviceSyncer::setControlBypass(int ctlIndex, bool bypass)
{
    Q_UNUSED(ctlIndex)
    Q_UNUSED(bypass)
}

void DeviceSyncer::setBypass(bool bypass)
{
    Q_UNUSED(bypass)
}

Pxa::Device *DeviceSyncer::deviceByUniqueId(quint32 uniqueId) const
{
    for (Pxa::Device *device : m_devices)
        if (device->uniqueId() == uniqueId)
            return device;
    return nullptr;
}

QSet<Pxa::Device *> DeviceSyncer::devicesWithExhaustedResources(int ctlIndex) const
{
    QSet<Pxa::Device *> exhausted;
    const Pxa::CusConCtlDefinition &control = m_definition.controls().at(ctlIndex);
    if (control.type != Pxa::Gain && control.type != Pxa::Delay && control.type != Pxa::EqParametric)
        return exhausted;
    for (const Pxa::CusConConnection &connection : control.connections) {
        Pxa::Device *device = deviceByUniqueId(connection.deviceUniqueId);
        if (!device) {
            qCWarning(lcCusCon).noquote() << "Device unique id"
                                          << QStringLiteral("0x%1").arg(connection.deviceUniqueId, 0, 16)
                                          << "cannot be identified";
            continue;
        }
        const DeviceResourceState *state = m_deviceManager ? m_deviceManager->resourceState(device) : nullptr;
        if (!state) {
            qCWarning(lcCusCon).noquote() << "Resource state for device" << device->toString()
                                          << "cannot be identified";
            continue;
        }
        try {
            bool isExhausted = false;
            if (control.type == Pxa::Gain)
                isExhausted = state->isGainExhausted(connection.address);
            else if (control.type == Pxa::Delay)
                isExhausted = state->isDelayExhausted(connection.address);
            else
                isExhausted = state->isEqExhausted(connection.address);
            if (isExhausted)
                exhausted.insert(device);
        } catch (const std::out_of_range &e) {
            // A channel the resource record has no bit for (a device sends
            // indexes up to 255).
            qCWarning(lcCusCon).noquote() << "Resource state for device" << device->toString() << ":" << e.what();
        }
    }
    return exhausted;
}

void DeviceSyncer::addDevice(Pxa::Device *device)
{
    if (!m_devices.contains(device)) {
        m_devices.insert(device);
        QList<QMetaObject::Connection> &connections = m_deviceConnections[device];
        connections.append(
            connect(device, &Pxa::Device::onlineStateChanged, this, &DeviceSyncer::onDeviceOnlineStateChanged));
        if (DeviceResourceState *resources = m_deviceManager ? m_deviceManager->resourceState(device) : nullptr)
            connections.append(
                connect(resources, &DeviceResourceState::changed, this, &DeviceSyncer::onResourcesChanged));
        updateValueState();
        updateDefinitionState();
        emit deviceDiscovered(device);
    }
    auto *request = new Pxa::RetrieveCusConDefinitionRequest(m_definition.id(), device);
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request, guard]() {
        onDefinitionRead(request, guard.data(), request->definitionBlock());
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Pxa::AbstractRequest::FailureReason reason) { onDefinitionReadFailed(request, reason); });
    m_definitionReads.append(request);
    updateBusyState();
    request->send();
}

void DeviceSyncer::onDefinitionRead(Pxa::AbstractRequest *request, Pxa::Device *device, const QByteArray &block)
{
    if (!device || !m_devices.contains(device)) {
        removeRequest(m_definitionReads, request);
        updateBusyState();
        return;
    }
    const Pxa::BinaryConverter *converter = device->binaryConverter;
    try {
        m_definition.mergeDevicePart(device->uniqueId(), block,
                                     [converter](const QByteArray &bytes, int bandCount) {
                                         return converter ? converter->eqBandsFromBinary(bytes, bandCount)
                                                          : std::nullopt;
                                     });
    } catch (const Pxa::Exception &e) {
        qCWarning(lcCusCon).noquote() << "Failed reading CusCon definition from" << device->toString() << ":"
                                      << e.message();
    }
    emit deviceAddedToDefinition(device);
    updateDefinitionState();
    removeRequest(m_definitionReads, request);
    updateBusyState();
    if (m_definition.hasMuteControl())
        connectPreset(device);
    if (m_valueListeners >= 1)
        requestValues(device);
}

void DeviceSyncer::onDefinitionReadFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason)
{
    qCWarning(lcCusCon).noquote() << "RetrieveControllerDefinitionRequest failed:"
                                  << Pxa::AbstractRequest::failureReasonText(reason);
    removeRequest(m_definitionReads, request);
    updateBusyState();
}

bool DeviceSyncer::removeDevice(Pxa::Device *device)
{
    cancelValueReads();
    disconnectPreset(device);
    for (const QMetaObject::Connection &c : m_deviceConnections.take(device))
        disconnect(c);
    m_devices.remove(device);
    m_deviceValueStates.remove(device);
    m_deviceValues.remove(device);
    m_syncLossReasons.remove(device);
    m_definition.removeDevice(device->uniqueId());
    updateDefinitionState();
    updateValueState();
    return checkExterminated();
}

bool DeviceSyncer::checkExterminated()
{
    for (Pxa::Device *device : qAsConst(m_devices))
        if (device->isOnline())
            return false;
    qCDebug(lcCusCon).noquote() << "CusCon" << m_definition.labelText() << "is exterminated";
    m_definitionState = Erased;
    emit stateChanged(true);
    updateBusyState();
    deleteLater();
    return true;
}

void DeviceSyncer::cancelValueReads()
{
    const auto running = m_valueReads;
    for (const QPointer<Pxa::AbstractRequest> &request : running)
        if (request)
            request->cancel();
    m_valueReads.clear();
    updateBusyState();
}

void DeviceSyncer::requestValues(Pxa::Device *device)
{
    auto *request = new Pxa::RetrieveCusConValuesRequest(m_definition.id(), device);
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request, guard]() {
        onValuesRead(request, guard.data(), request->values());
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, guard](Pxa::AbstractRequest::FailureReason reason) {
                onValueReadFailed(request, guard.data(), reason);
            });
    m_valueReads.append(request);
    setDeviceValueState(device, Syncing);
    updateBusyState();
    request->send();
}

void DeviceSyncer::onValuesRead(Pxa::AbstractRequest *request, Pxa::Device *device, Pxa::CusConValues values)
{
    removeRequest(m_valueReads, request);
    if (!device || !m_devices.contains(device)) {
        updateBusyState();
        return;
    }
    m_syncLossReasons.remove(device);
    if (m_definition.hasMuteControl())
        deriveMuteValues(device, values);
    m_deviceValues.insert(device, values);
    if (m_values.ctlValues.isEmpty()) {
        m_values = values;
        emit valuesLoaded();
    } else if (m_definition.hasMuteControl()) {
        combineMuteValues();
    }
    updateBusyState();
    setDeviceValueState(device, InSync);
    emit valuesChangedOnDevice(Pxa::CusConValueAddress{m_definition.id(), -1}, device);
}

void DeviceSyncer::onValueReadFailed(Pxa::AbstractRequest *request, Pxa::Device *device,
                                     Pxa::AbstractRequest::FailureReason reason)
{
    qCWarning(lcCusCon).noquote() << "Pxa::RetrieveCusConValuesRequest to"
                                  << (device ? device->toString() : QStringLiteral("(gone)")) << "failed:"
                                  << Pxa::AbstractRequest::failureReasonText(reason);
    removeRequest(m_valueReads, request);
    if (!device || !m_devices.contains(device)) {
        updateBusyState();
        return;
    }
    m_syncLossReasons.insert(device, reason == Pxa::AbstractRequest::ApplicationError ? UnreadableFormat : Unknown);
    updateBusyState();
    setDeviceValueState(device, OutOfSync);
}

void DeviceSyncer::onDeviceOnlineStateChanged(Pxa::Device *device)
{
    updateDefinitionState();
    if (m_definition.containsDevice(device->uniqueId()) && device->isOnline())
        requestValues(device);
    updateValueState();
}

void DeviceSyncer::onResourcesChanged()
{
    if (m_definitionState == Complete)
        emit overflowStateChanged();
}

Pxa::DPreset *DeviceSyncer::presetOf(Pxa::Device *device) const
{
    auto *manager = m_deviceManager ? qobject_cast<SyncManagerAmp2 *>(m_deviceManager->syncManager(device)) : nullptr;
    return manager ? manager->livePreset() : nullptr;
}

void DeviceSyncer::connectPreset(Pxa::Device *device)
{
    Pxa::DPreset *preset = presetOf(device);
    if (!preset) {
        qCWarning(lcCusCon).noquote() << "Can't connect preset for" << device->toString();
        return;
    }
    disconnectPreset(device);
    const QPointer<Pxa::Device> guard(device);
    QList<QMetaObject::Connection> &connections = m_presetConnections[device];
    connections.append(connect(preset, &Pxa::DPreset::presetChanged, this, [this, guard]() {
        if (guard)
            onPresetChanged(guard.data());
    }));
    connections.append(connect(preset, &Pxa::DPreset::structureChanged, this,
                               [this, guard](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                                   if (guard && parent == Pxa::TIAddr::deviceRoot())
                                       onPresetChanged(guard.data());
                               }));
    connections.append(connect(preset, &Pxa::DPreset::valueChanged, this, [this, guard](const Pxa::TIAddr &address) {
        const QString tag = address.lastTag();
        if (guard && (tag == QLatin1String("mute") || tag == QLatin1String("input-ref")))
            onPresetChanged(guard.data());
    }));
}

void DeviceSyncer::disconnectPreset(Pxa::Device *device)
{
    for (const QMetaObject::Connection &c : m_presetConnections.take(device))
        disconnect(c);
}

void DeviceSyncer::onPresetChanged(Pxa::Device *device)
{
    if (!m_definition.containsDevice(device->uniqueId()) || m_valueListeners <= 0 || !m_deviceValues.contains(device))
        return;
    const ValueState state = valueStateOfDevice(device);
    if (state != InSync && state != InSyncConflict && state != CmdsQueued)
        return;
    deriveMuteValues(device, m_deviceValues[device]);
    combineMuteValues();
}

void DeviceSyncer::deriveMuteValues(Pxa::Device *device, Pxa::CusConValues &values) const
{
    const Pxa::DPreset *preset = nullptr;
    for (int i = 0; i < values.ctlValues.size(); ++i) {
        if (values.ctlValues.at(i).type != quint8(Pxa::Mute))
            continue;
        if (!preset) {
            preset = presetOf(device);
            if (!preset) {
                qCWarning(lcCusCon).noquote() << "Can't patch cuscon" << device->toString()
                                              << " - no preset access implemented for this type";
                return;
            }
        }
        if (i >= m_definition.controls().size())
            continue;
        QList<Pxa::CusConMuteValue> states;
        for (const Pxa::CusConConnection &connection : m_definition.controls().at(i).connections)
            if (connection.deviceUniqueId == device->uniqueId())
                states.append(channelMute(*preset, connection.address));
        values.ctlValues[i].value = QVariant::fromValue(combinedMute(states));
    }
}

void DeviceSyncer::combineMuteValues()
{
    bool changed = false;
    const QList<Pxa::CusConCtlDefinition> &controls = m_definition.controls();
    for (int i = 0; i < controls.size() && i < m_values.ctlValues.size(); ++i) {
        if (controls.at(i).type != Pxa::Mute)
            continue;
        QList<Pxa::CusConMuteValue> states;
        for (const Pxa::CusConValues &deviceValues : qAsConst(m_deviceValues))
            if (i < deviceValues.ctlValues.size())
                states.append(muteOf(deviceValues.ctlValues.at(i)));
        const Pxa::CusConMuteValue combined = combinedMute(states);
        Pxa::CusConCtlValue &own = m_values.ctlValues[i];
        if (own.type != quint8(Pxa::Mute) || muteOf(own) != combined || !own.value.isValid()) {
            own.type = quint8(Pxa::Mute);
            own.value = QVariant::fromValue(combined);
            changed = true;
        }
    }
    if (changed)
        emit valuesLoaded();
}

void DeviceSyncer::triggerValueReload()
{
    qCDebug(lcCusCon).noquote() << "triggerValueReload on" << m_definition.labelText();
    m_values.isBypass = false;
    m_values.ctlValues.clear();
    const auto devices = m_devices;
    for (Pxa::Device *device : devices)
        if (m_definition.containsDevice(device->uniqueId()))
            requestValues(device);
}

void DeviceSyncer::addValueListener()
{
    ++m_valueListeners;
    if (m_valueListeners == 1 && m_valueState == OutOfSync)
        triggerValueReload();
}

void DeviceSyncer::removeValueListener()
{
    --m_valueListeners;
}

void DeviceSyncer::executeWhenInSync(const std::function<void()> &fn)
{
    switch (m_valueState) {
    case OutOfSync:
        m_queuedFunctions.append(fn);
        triggerValueReload();
        break;
    case InSync:
    case InSyncConflict:
        fn();
        break;
    case Syncing:
    case CmdsQueued:
        m_queuedFunctions.append(fn);
        break;
    }
}

Pxa::CusConValues DeviceSyncer::valuesOfDevice(Pxa::Device *device) const
{
    return m_deviceValues.value(device);
}

ValueState DeviceSyncer::valueStateOfDevice(Pxa::Device *device) const
{
    return m_deviceValueStates.value(device, OutOfSync);
}

int DeviceSyncer::onlineDeviceCount() const
{
    int n = 0;
    for (Pxa::Device *device : m_devices)
        if (device->isOnline())
            ++n;
    return n;
}

bool DeviceSyncer::hasUnreadableDevice() const
{
    for (SyncLossReason reason : m_syncLossReasons)
        if (reason == UnreadableFormat)
            return true;
    return false;
}

void DeviceSyncer::setDeviceValueState(Pxa::Device *device, ValueState state)
{
    const ValueState old = valueStateOfDevice(device);
    qCDebug(lcCusCon).noquote() << m_definition.labelText() + QLatin1String(": setting state") << enumName(state)
                                << "on" << device->toString() << "(was" << enumName(old) << ")";
    if (old == state)
        return;
    m_deviceValueStates.insert(device, state);
    updateValueState();
    emit valueStateChangedForDevice(device);
}

void DeviceSyncer::updateDefinitionState()
{
    DefinitionState state = Complete;
    if (m_definitionState == Erased) {
        state = Erased;
    } else if (!m_eraseRequests.isEmpty()) {
        state = BeingErased;
    } else if (!m_definition.isConsistent()) {
        state = Inconsistent;
    } else if (onlineDeviceCount() == 0) {
        state = Offline;
    } else if (m_definition.controls().isEmpty()) {
        state = Empty;
    } else if (m_definition.dataSources().size() != size_t(m_definition.nDevicesInvolved())) {
        state = CtlsComplete;
    } else if (onlineDeviceCount() != m_devices.size()) {
        state = PartiallyOffline;
    }
    if (state == m_definitionState)
        return;
    m_definitionState = state;
    emit stateChanged(true);
}

void DeviceSyncer::updateValueState()
{
    bool anyOnline = false;
    bool outOfSync = false;
    bool syncing = false;
    bool cmdsQueued = false;
    for (Pxa::Device *device : qAsConst(m_devices)) {
        if (!device->isOnline())
            continue;
        anyOnline = true;
        switch (valueStateOfDevice(device)) {
        case OutOfSync:
            outOfSync = true;
            break;
        case Syncing:
            syncing = true;
            break;
        case CmdsQueued:
            cmdsQueued = true;
            break;
        default:
            break;
        }
    }
    ValueState state = InSync;
    if (outOfSync)
        state = OutOfSync;
    else if (syncing)
        state = Syncing;
    else if (cmdsQueued)
        state = CmdsQueued;
    else if (anyOnline && !m_conflictingCtls.isEmpty())
        state = InSyncConflict;
    if (state == m_valueState)
        return;
    m_valueState = state;
    // A queued function may start a new read: run them only while the state
    // still lets them run.
    while (!m_queuedFunctions.isEmpty()
           && (m_valueState == OutOfSync || m_valueState == InSync || m_valueState == InSyncConflict))
        m_queuedFunctions.takeFirst()();
    emit stateChanged(false);
}

void DeviceSyncer::updateBusyState()
{
    auto running = [](QList<QPointer<Pxa::AbstractRequest>> &list) {
        for (int i = list.size() - 1; i >= 0; --i)
            if (list.at(i).isNull())
                list.removeAt(i);
        return !list.isEmpty();
    };
    const bool busy = !m_pendingCtls.isEmpty() | running(m_definitionReads) | running(m_valueReads)
                      | running(m_valueCmds) | running(m_eraseRequests);
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyStateChanged();
}

} // namespace Cus
} // namespace Pxl
