/*
 * Keeps one custom controller in step across the devices that carry it. addDevice reads a device's
 * part of the definition and, while someone listens, its values; the first values read become the
 * controller's own, and the devices are compared with them. Changed values are collected for a
 * short delay and then sent, while mute is written to the devices' presets and derived back from
 * them. The states of the devices are combined into one value state, beside a definition state and
 * a busy flag. Once erasing or removal leaves no device online, the object announces this and
 * deletes itself.
 */
#include "pxl/cuscon/devicesyncer.h"

#include <QMetaEnum>
#include <QTimer>

#include <utility>
#include <stdexcept>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievecuscondefinitionrequest.h"
#include "pxa/request/retrievecusconvaluesrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/cusconlivecommand.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/dspresources/deviceresourcestate.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxl {
namespace Cus {

namespace {

// E must be known to the meta-object system; a value without a key gives "?", so that log lines
// never stream a null pointer.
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
    // For example, NoState, Muted, Muted gives Muted, while Muted, NotMuted gives PartiallyMuted;
    // an empty list gives NoState.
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
        // One partial state settles the result, whatever the remaining states are.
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
    // A channel the preset lacks counts as no statement, so it doesn't turn the other connections
    // of the control partial.
    if (!preset.exists(channel))
        return Pxa::NoState;
    const QMap<int, Pxa::TIAddr> outputs = outputAddrsByComponentChannel(preset, channel);
    const ChannelMuteSoloState state = channelMuteSoloState(preset, channel);
    bool anyMuted = false;
    bool anyOpen = false;
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        // The map's keys index the state lists, so outputs outside them are skipped; outputMuted
        // is read at the same index and has to be as long as outputSilenced.
        if (it.key() < 0 || it.key() >= state.outputSilenced.size())
            continue;
        // An output counts as muted when either flag is set. With two outputs of which one is
        // silenced, both anyMuted and anyOpen end up true and the channel is partially muted.
        const bool muted = state.outputSilenced.at(it.key()) || state.outputMuted.at(it.key());
        anyMuted = anyMuted || muted;
        anyOpen = anyOpen || !muted;
    }
    // No usable output was found, which must not be mistaken for an open channel.
    if (!anyMuted && !anyOpen)
        return Pxa::NoState;
    if (!anyOpen)
        return Pxa::Muted;
    if (!anyMuted)
        return Pxa::NotMuted;
    return Pxa::PartiallyMuted;
}

QString muteName(Pxa::CusConMuteValue value)
{
    switch (value) {
    case Pxa::NotMuted:
        return QStringLiteral("NotMuted");
    case Pxa::Muted:
        return QStringLiteral("Muted");
    case Pxa::PartiallyMuted:
        return QStringLiteral("PartiallyMuted");
    case Pxa::NoState:
        return QStringLiteral("NoState");
    }
    // A value outside the enumeration is logged as its number.
    return QString::number(int(value));
}

Pxa::CusConMuteValue muteOf(const Pxa::CusConCtlValue &value)
{
    // A control whose value is unset or of another kind reads as NoState, which combinedMute
    // ignores.
    return value.value.canConvert<Pxa::CusConMuteValue>() ? value.value.value<Pxa::CusConMuteValue>()
                                                          : Pxa::NoState;
}

// The control types whose values live commands carry and conflicts compare;
// mute lives in the presets and level meters carry nothing.
bool carriesLiveValue(quint8 type)
{
    return type == quint8(Pxa::Gain) || type == quint8(Pxa::Delay) || type == quint8(Pxa::EqParametric);
}

// The bypass flag counts as part of the value: equal gains with different bypass are a conflict.
bool sameValue(const Pxa::CusConCtlValue &a, const Pxa::CusConCtlValue &b)
{
    return a.type == b.type && a.value == b.value && a.isBypass == b.isBypass;
}

// Also drops the entries whose request has been deleted meanwhile. It walks backwards, so that a
// removal doesn't shift entries still to be looked at.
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
    , m_cmdTimer(new QTimer(this))
{
    // Single shot: one run of the timer sends whatever has been collected, and the next change
    // starts it again.
    m_cmdTimer->setSingleShot(true);
    m_cmdTimer->setInterval(Pxa::LinkTiming::current().cusConCmdDelayMs);
    connect(m_cmdTimer, &QTimer::timeout, this, &DeviceSyncer::onCommandTimer);
}

DeviceSyncer::~DeviceSyncer()
{
    for (const auto *list : {&m_definitionReads, &m_valueReads, &m_valueCmds, &m_eraseRequests})
        for (const QPointer<Pxa::AbstractRequest> &request : *list)
            if (request) {
                // Disconnected before being cancelled, so that no handler is called on an object
                // that is being destroyed.
                request->disconnect(this);
                request->cancel();
            }
}

// Changes the controller's own value first and lets the devices follow: mute through their presets
// at once, other types through the command queue. An index must exist both in the values and in
// the definition, as the two are filled by separate reads.
void DeviceSyncer::setValue(int ctlIndex, const QVariant &value)
{
    // -1 names the bypass flag, which has its own setter: never an index here.
    if (ctlIndex < 0 || ctlIndex >= m_values.ctlValues.size() || ctlIndex >= m_definition.controls().size()) {
        qCWarning(lcCusCon).noquote() << "setValue: no control #" + QString::number(ctlIndex) << "in"
                                      << m_definition.labelText();
        return;
    }
    const Pxa::CusConCtlType type = m_definition.controls().at(ctlIndex).type;
    if (type == Pxa::EqParametric && value.canConvert<Pxa::CusConEqValue>()) {
        // A device stores an EQ value behind a one-byte length.
        const int bands = value.value<Pxa::CusConEqValue>().bandCount();
        if (bands > Pxa::CusConValueCodec::MaxEqBands) {
            qCWarning(lcCusCon).noquote() << "Refusing EQ of" << bands << "bands for ctl #" + QString::number(ctlIndex)
                                          << "of" << m_definition.labelText() + QLatin1String(", at most")
                                          << Pxa::CusConValueCodec::MaxEqBands << "possible";
            return;
        }
    }
    // Only the value is replaced; type and bypass flag of the control stay as they were read.
    m_values.ctlValues[ctlIndex].value = value;
    if (type == Pxa::Mute)
        applyMuteToPresets(ctlIndex);
    else
        queueCtlChange(ctlIndex);
}

void DeviceSyncer::setControlBypass(int ctlIndex, bool bypass)
{
    if (ctlIndex < 0 || ctlIndex >= m_values.ctlValues.size()) {
        qCWarning(lcCusCon).noquote() << "setControlBypass: no control #" + QString::number(ctlIndex) << "in"
                                      << m_definition.labelText();
        return;
    }
    // An unchanged flag is not queued, which saves a command to the devices.
    if (m_values.ctlValues.at(ctlIndex).isBypass == bypass)
        return;
    m_values.ctlValues[ctlIndex].isBypass = bypass;
    queueCtlChange(ctlIndex);
}

void DeviceSyncer::setBypass(bool bypass)
{
    if (m_values.isBypass == bypass)
        return;
    m_values.isBypass = bypass;
    // The index -1 stands for the controller's own bypass flag throughout the queue, the commands
    // and the conflict set.
    queueCtlChange(-1);
}

// Notes which control changed, not its value: onCommandTimer sends the value held when the timer
// fires. Two changes of control 2 followed by a change of the bypass flag leave 2, -1 in the
// queue, so a device gets two commands, the first with the latest value of control 2.
void DeviceSyncer::queueCtlChange(int ctlIndex)
{
    // While the values are being read or known stale the change stays local.
    if (m_valueState == OutOfSync || m_valueState == Syncing)
        return;
    qCDebug(lcCusCon).noquote() << "ctl #" + QString::number(ctlIndex) << "changed on" << m_definition.labelText();
    if (!m_pendingCtls.contains(ctlIndex))
        m_pendingCtls.append(ctlIndex);
    // Offline devices are marked too; sendValueCmd turns them to OutOfSync when their turn comes.
    const auto devices = liveDevices();
    for (Pxa::Device *device : devices)
        setDeviceValueState(device, CmdsQueued);
    // Later changes ride along with the first one: the timer is not restarted.
    if (!m_cmdTimer->isActive()) {
        // Read again at each start, so that a change of the link timing takes effect without a new
        // syncer.
        m_cmdTimer->setInterval(Pxa::LinkTiming::current().cusConCmdDelayMs);
        m_cmdTimer->start();
    }
    updateBusyState();
}

void DeviceSyncer::onCommandTimer()
{
    while (!m_pendingCtls.isEmpty()) {
        // Taken out before sending, because an index still in the queue would keep the devices
        // from being reported as InSync.
        const int ctlIndex = m_pendingCtls.takeFirst();
        qCDebug(lcCusCon).noquote() << "Sending cmd for ctl #" + QString::number(ctlIndex) << "...";
        const auto devices = liveDevices();
        for (Pxa::Device *device : devices)
            sendValueCmd(ctlIndex, device);
    }
    updateBusyState();
}

// Encodes the current value of one control, or the bypass flag for -1, and sends it to one device.
// Called for queued changes and by triggerInterDeviceSync. A device that can't be given the value
// ends up OutOfSync instead.
void DeviceSyncer::sendValueCmd(int ctlIndex, Pxa::Device *device)
{
    // An offline device misses this change, so it counts as behind until its values are read
    // again.
    if (!device->isOnline()) {
        setDeviceValueState(device, OutOfSync);
        return;
    }
    // triggerValueReload empties the own values, so an index queued before it may have no value
    // when the timer fires.
    if (ctlIndex < -1 || ctlIndex >= m_values.ctlValues.size()) {
        qCWarning(lcCusCon).noquote() << "No value of ctl #" + QString::number(ctlIndex) << "to send to"
                                      << device->toString();
        return;
    }
    QByteArray payload;
    try {
        payload = cusConLivePayload(m_definition.id(), ctlIndex, m_values, device->binaryConverter);
    } catch (const Pxa::Exception &e) {
        qCWarning(lcCusCon).noquote() << "Can't encode ctl #" + QString::number(ctlIndex) << "for"
                                      << device->toString() << ":" << e.message();
        // This device can't follow the change, but the others can still receive theirs.
        setDeviceValueState(device, OutOfSync);
        return;
    }
    // Copied now, because the own values may change while the command is under way; the finished
    // handler has to record what the device was really sent.
    const Pxa::CusConCtlValue sent = ctlIndex == -1 ? Pxa::CusConCtlValue() : m_values.ctlValues.at(ctlIndex);
    const bool bypassSent = m_values.isBypass;
    auto *request = new Pxa::SimpleCommandRequest(device, [payload](Pxa::AbstractDeviceCommandFactory *factory) {
        return cusConLiveCommands(factory, payload, true);
    });
    // The device may be deleted before the answer comes; the handlers then get null instead of a
    // dangling pointer.
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request, guard, ctlIndex, sent, bypassSent]() {
        onValueCmdFinished(request, guard.data(), ctlIndex, sent, bypassSent);
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, guard](Pxa::AbstractRequest::FailureReason reason) {
                onValueCmdFailed(request, guard.data(), reason);
            });
    // Listed and connected before it is sent, so that even an immediate answer finds the request
    // in the list.
    m_valueCmds.append(request);
    setDeviceValueState(device, CmdsQueued);
    updateBusyState();
    request->send();
}

// Tells whether a value command to the device is still listed. Entries of deleted requests cast to
// null and are passed over.
bool DeviceSyncer::hasRunningCmdFor(const Pxa::Device *device) const
{
    for (const QPointer<Pxa::AbstractRequest> &request : m_valueCmds) {
        const auto *deviceRequest = qobject_cast<const Pxa::DeviceRequest *>(request.data());
        if (deviceRequest && deviceRequest->device() == device)
            return true;
    }
    return false;
}

// Records what the device now holds, then settles its state. It becomes InSync only after its last
// command and with nothing left in the queue.
void DeviceSyncer::onValueCmdFinished(Pxa::AbstractRequest *request, Pxa::Device *device, int ctlIndex,
                                      const Pxa::CusConCtlValue &sent, bool bypassSent)
{
    // Removed first, or hasRunningCmdFor below would still count this command and the device would
    // stay CmdsQueued.
    removeRequest(m_valueCmds, request);
    if (device && m_devices.contains(device)) {
        Pxa::CusConValues &known = m_deviceValues[device];
        if (ctlIndex == -1) {
            known.isBypass = bypassSent;
        } else {
            // Fills up the record when the device has fewer known values: with one value known and
            // index 3 sent, three empty ones are appended before index 3 is set.
            while (known.ctlValues.size() <= ctlIndex)
                known.ctlValues.append(Pxa::CusConCtlValue());
            known.ctlValues[ctlIndex] = sent;
        }
        // What the device is known to hold has changed: its conflicts are
        // judged again, by its new state or, where that stays, directly.
        if (m_pendingCtls.isEmpty() && !hasRunningCmdFor(device) && valueStateOfDevice(device) != InSync)
            setDeviceValueState(device, InSync);
        else
            updateValueState();
    }
    // Reported when the last of the running commands has ended, rather than once for each of them.
    if (m_valueCmds.isEmpty()) {
        if (m_definitionState == Complete)
            emit overflowStateChanged();
        updateBusyState();
    }
    if (device)
        emit valuesChangedOnDevice(Pxa::CusConValueAddress{m_definition.id(), ctlIndex}, device);
}

// One failure gives up the commands of all devices, not just those of the failed one, and leaves
// the devices concerned OutOfSync. The own values keep the change.
void DeviceSyncer::onValueCmdFailed(Pxa::AbstractRequest *request, Pxa::Device *device,
                                    Pxa::AbstractRequest::FailureReason reason)
{
    qCDebug(lcCusCon).noquote() << "CusCon" << m_definition.labelText() << "cmd to"
                                << (device ? device->toString() : QStringLiteral("(gone)")) << "FAILED, reason:"
                                << int(reason);
    // Taken off the list before the abort, so that the request that has already failed isn't
    // cancelled as well.
    removeRequest(m_valueCmds, request);
    abortPendingCmds();
    if (device && m_devices.contains(device))
        setDeviceValueState(device, OutOfSync);
    updateBusyState();
}

void DeviceSyncer::cancelRequests(const QList<QPointer<Pxa::AbstractRequest>> &requests)
{
    // Disconnected first, so that no cancelled request reports a failure; the
    // devices they were for are behind now.
    for (const QPointer<Pxa::AbstractRequest> &request : requests) {
        if (!request)
            continue;
        // The device has to be asked for before cancel(), after which the request may no longer be
        // used.
        const auto *deviceRequest = qobject_cast<const Pxa::DeviceRequest *>(request.data());
        Pxa::Device *device = deviceRequest ? deviceRequest->device() : nullptr;
        request->disconnect(this);
        request->cancel();
        if (device && m_devices.contains(device))
            setDeviceValueState(device, OutOfSync);
    }
}

void DeviceSyncer::abortPendingCmds()
{
    // The list is emptied before the requests are cancelled, because the state changes made on the
    // way go through code that looks at it.
    cancelRequests(std::exchange(m_valueCmds, {}));
    // Changes that were only queued are lost as well: the devices that
    // waited for them are behind the own values now.
    if (!m_pendingCtls.isEmpty()) {
        m_pendingCtls.clear();
        const auto devices = liveDevices();
        // Devices in another state, such as Syncing, were not waiting for these changes and keep
        // their state.
        for (Pxa::Device *device : devices)
            if (valueStateOfDevice(device) == CmdsQueued)
                setDeviceValueState(device, OutOfSync);
    }
    m_cmdTimer->stop();
    updateBusyState();
}

// Writes the mute of a control into the preset of each connected device, on the outputs of the
// connected channel. No live command is sent; the result comes back through the presets' signals.
void DeviceSyncer::applyMuteToPresets(int ctlIndex)
{
    // Read once up front: the writes below can lead to onPresetChanged, which may set the own
    // value to an intermediate PartiallyMuted.
    const Pxa::CusConMuteValue mute = muteOf(m_values.ctlValues.at(ctlIndex));
    // Only a clear on or off can be written; PartiallyMuted and NoState describe a result and give
    // no value for an output.
    if (mute != Pxa::NotMuted && mute != Pxa::Muted) {
        qCWarning(lcCusCon).noquote() << "Trying to patch non-standard mute value" << muteName(mute);
        return;
    }
    for (const Pxa::CusConConnection &connection : m_definition.controls().at(ctlIndex).connections) {
        Pxa::Device *device = deviceByUniqueId(connection.deviceUniqueId);
        Pxa::DPreset *preset = device ? presetOf(device) : nullptr;
        // A connection whose device or preset isn't available is passed over, and the others are
        // still written.
        if (!preset)
            continue;
        const QMap<int, Pxa::TIAddr> outputs = outputAddrsByComponentChannel(*preset, connection.address);
        for (const Pxa::TIAddr &output : outputs)
            preset->setValue(output.child(QStringLiteral("mute")), mute == Pxa::Muted);
    }
}

// Compares what the online devices are known to hold with the own values and collects the
// differing indexes, -1 for the bypass flag. Works on the recorded values without asking the
// devices, so the records have to be updated before it runs.
bool DeviceSyncer::detectConflicts()
{
    m_conflictingCtls.clear();
    for (Pxa::Device *device : liveDevices()) {
        if (!device->isOnline())
            continue;
        const Pxa::CusConValues known = m_deviceValues.value(device);
        if (known.isBypass != m_values.isBypass)
            m_conflictingCtls.insert(-1);
        // Without equal counts the indexes can't be matched, so the own controls are all marked as
        // conflicting.
        if (known.ctlValues.size() != m_values.ctlValues.size()) {
            qCWarning(lcCusCon).noquote() << "CusConValue size mismatch:" << known.ctlValues.size() << "<->"
                                          << m_values.ctlValues.size();
            for (int i = 0; i < m_values.ctlValues.size(); ++i)
                m_conflictingCtls.insert(i);
            break;
        }
        for (int i = 0; i < m_values.ctlValues.size(); ++i) {
            const Pxa::CusConCtlValue &own = m_values.ctlValues.at(i);
            // Mute and level meters are left out, as a live command couldn't settle a difference
            // in them.
            if (!carriesLiveValue(own.type))
                continue;
            const Pxa::CusConCtlValue &theirs = known.ctlValues.at(i);
            if (!sameValue(own, theirs)) {
                qCDebug(lcCusCon).noquote() << "dev" << device->toString() << "has conflict:" << valueText(own)
                                            << "vs" << valueText(theirs);
                m_conflictingCtls.insert(i);
            }
        }
    }
    return !m_conflictingCtls.isEmpty();
}

// Settles conflicts in favour of one device: its known values become the own ones, and the other
// online devices are sent just what differs. If a device differs in control 2 and in the bypass
// flag, it gets the commands 2 and -1.
void DeviceSyncer::triggerInterDeviceSync(Pxa::Device *srcDev)
{
    m_values = m_deviceValues.value(srcDev);
    int sent = 0;
    const auto devices = liveDevices();
    for (Pxa::Device *device : devices) {
        if (device == srcDev || !device->isOnline())
            continue;
        const Pxa::CusConValues known = m_deviceValues.value(device);
        bool equal = known.isBypass == m_values.isBypass && known.ctlValues.size() == m_values.ctlValues.size();
        for (int i = 0; equal && i < m_values.ctlValues.size(); ++i)
            equal = sameValue(m_values.ctlValues.at(i), known.ctlValues.at(i));
        if (equal)
            continue;
        for (int i = 0; i < m_values.ctlValues.size(); ++i) {
            const Pxa::CusConCtlValue &own = m_values.ctlValues.at(i);
            if (!carriesLiveValue(own.type))
                continue;
            // A control the device has no record of is sent as well.
            if (i < known.ctlValues.size() && sameValue(own, known.ctlValues.at(i)))
                continue;
            sendValueCmd(i, device);
            ++sent;
        }
        if (known.isBypass != m_values.isBypass) {
            sendValueCmd(-1, device);
            ++sent;
        }
    }
    // No command means no answer that would lead to a new state, so the state is judged here
    // against the new own values.
    if (sent == 0) {
        qCWarning(lcCusCon).noquote() << "triggerInterDeviceSync(srcDev=" + (srcDev ? srcDev->toString() : QString())
                + QLatin1String("): no commands were sent,")
                                      << onlineDeviceCount() << "devices are online";
        updateValueState();
    }
    // The own values were replaced as a whole, so listeners have to take them over again.
    emit valuesLoaded();
}

// Starts an erase on the online devices and usually returns false, as the answers come later and
// onEraseFinished ends the matter. True means that no device was online and the object is already
// due for deletion.
bool DeviceSyncer::erase()
{
    qCDebug(lcCusCon).noquote() << "Erasing CusCon" << m_definition.labelText() << "...";
    // Commands and reads are stopped first, so that they don't compete with the erase or change
    // states during it.
    abortPendingCmds();
    cancelValueReads();
    const auto devices = liveDevices();
    for (Pxa::Device *device : devices)
        eraseOn(device);
    return checkExterminated();
}

// Returns the running request, or null for an offline device, which keeps its copy of the
// controller.
Pxa::AbstractRequest *DeviceSyncer::eraseOn(Pxa::Device *device)
{
    if (!device->isOnline()) {
        qCDebug(lcCusCon).noquote() << "Can't erase CusCon on" << device->toString() << "as it is offline";
        return nullptr;
    }
    const QByteArray id = m_definition.id();
    auto *request = new Pxa::SimpleCommandRequest(device, [id](Pxa::AbstractDeviceCommandFactory *factory) {
        return QList<Pxa::DeviceCommand>{factory->eraseCusCon(id)};
    });
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this,
            [this, request, guard]() { onEraseFinished(request, guard.data()); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, guard](Pxa::AbstractRequest::FailureReason reason) {
                onEraseFailed(request, guard.data(), reason);
            });
    // The definition state depends on this list: it is BeingErased as long as an erase is listed,
    // so the update has to follow the append.
    m_eraseRequests.append(request);
    updateBusyState();
    updateDefinitionState();
    request->send();
    return request;
}

// The device is let go as soon as its own erase is confirmed; the controller itself ends when no
// online device is left.
void DeviceSyncer::onEraseFinished(Pxa::AbstractRequest *request, Pxa::Device *device)
{
    removeRequest(m_eraseRequests, request);
    if (device && m_devices.contains(device)) {
        forgetDevice(device);
        qCDebug(lcCusCon).noquote() << "Erased CusCon" << m_definition.labelText() << "from" << device->toString();
    }
    // The final state is set and the deletion scheduled by then, so nothing more is to be updated.
    if (checkExterminated())
        return;
    // Devices are left: when this was the last erase under way, the
    // controller is no longer being erased.
    updateDefinitionState();
    updateBusyState();
}

// The device stays a member, since it still carries the controller. With no other erase under way,
// the definition state falls back to what the devices warrant.
void DeviceSyncer::onEraseFailed(Pxa::AbstractRequest *request, Pxa::Device *device,
                                 Pxa::AbstractRequest::FailureReason reason)
{
    const Pxa::DeviceErrorCode code = request->errorCode();
    removeRequest(m_eraseRequests, request);
    qCDebug(lcCusCon).noquote() << "Failed erasing CusCon" << m_definition.labelText() << "from"
                                << (device ? device->toString() : QStringLiteral("(gone)")) << ":" << int(reason)
                                << code.toString();
    updateDefinitionState();
    updateBusyState();
}

// Sends a test payload to a single device to bring about a loss of sync on purpose. Neither the
// own values nor the device's record are changed, and the device is marked OutOfSync whether the
// command succeeds or fails.
void DeviceSyncer::triggerSabotage()
{
    qCDebug(lcCusCon).noquote() << "Sabotage triggered... sending cmd to only one device";
    const QList<Pxa::Device *> devices = liveDevices();
    if (devices.isEmpty() || m_definition.controls().isEmpty())
        return;
    Pxa::Device *device = devices.first();
    const QByteArray payload = cusConTestPayload(m_definition.id(), m_definition.controls().first().type);
    auto *request = new Pxa::SimpleCommandRequest(device, [payload](Pxa::AbstractDeviceCommandFactory *factory) {
        return cusConLiveCommands(factory, payload, false);
    });
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request, guard]() {
        qCDebug(lcCusCon).noquote() << "Sabotage cmd finished, reporting out of sync";
        removeRequest(m_valueCmds, request);
        if (guard && m_devices.contains(guard.data()))
            setDeviceValueState(guard.data(), OutOfSync);
        updateBusyState();
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, guard](Pxa::AbstractRequest::FailureReason reason) {
                qCDebug(lcCusCon).noquote() << "Sabotage cmd FAILED, reason:" << int(reason);
                removeRequest(m_valueCmds, request);
                abortPendingCmds();
                if (guard && m_devices.contains(guard.data()))
                    setDeviceValueState(guard.data(), OutOfSync);
                updateBusyState();
            });
    m_valueCmds.append(request);
    setDeviceValueState(device, CmdsQueued);
    request->send();
    updateBusyState();
}

// Looks among the devices that still exist; null for an id that isn't a member or whose device is
// gone.
Pxa::Device *DeviceSyncer::deviceByUniqueId(quint32 uniqueId) const
{
    for (Pxa::Device *device : liveDevices())
        if (device->uniqueId() == uniqueId)
            return device;
    return nullptr;
}

// Names the devices on which a connected channel has no resources left for the control's type.
// Types other than gain, delay and parametric EQ give an empty set. The index must be a valid one,
// as it isn't checked here.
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

// Takes the device in as a member once, but reads its definition at each call, so a repeated call
// refreshes the definition without doubling the connections.
void DeviceSyncer::addDevice(Pxa::Device *device)
{
    if (!m_devices.contains(device)) {
        m_devices.insert(device);
        // The guard turns null when the device is deleted, while the plain pointer stays usable as
        // a key; liveDevices relies on this.
        m_deviceGuards.insert(device, device);
        QList<QMetaObject::Connection> &connections = m_deviceConnections[device];
        // Taken now, because the device can no longer be asked for its id once its destroyed
        // signal is sent.
        const quint32 uniqueId = device->uniqueId();
        connections.append(connect(device, &QObject::destroyed, this,
                                   [this, device, uniqueId]() { onDeviceDestroyed(device, uniqueId); }));
        connections.append(
            connect(device, &Pxa::Device::onlineStateChanged, this, &DeviceSyncer::onDeviceOnlineStateChanged));
        if (DeviceResourceState *resources = m_deviceManager ? m_deviceManager->resourceState(device) : nullptr)
            connections.append(
                connect(resources, &DeviceResourceState::changed, this, &DeviceSyncer::onResourcesChanged));
        // A new device has no value state yet and counts as OutOfSync, so an online one changes
        // the overall state at once.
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

// Merges the device's part into the shared definition and goes on from there to the preset and the
// values, both of which depend on the definition.
void DeviceSyncer::onDefinitionRead(Pxa::AbstractRequest *request, Pxa::Device *device, const QByteArray &block)
{
    // The device may have been deleted or removed while the read ran; its part must not enter the
    // definition then.
    if (!device || !m_devices.contains(device)) {
        removeRequest(m_definitionReads, request);
        updateBusyState();
        return;
    }
    const Pxa::BinaryConverter *converter = device->binaryConverter;
    try {
        // EQ bands are decoded with the converter of the device that sent the block; without one
        // the callback answers with no bands.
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
    // Asked after the merge, because it is the merged definition that tells whether there is a
    // mute control.
    if (m_definition.hasMuteControl())
        connectPreset(device);
    // Without a listener the values aren't read here; addValueListener catches up when the first
    // one comes.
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

// Takes one device out of the controller for good. True means that no online device is left and
// the object is due for deletion.
bool DeviceSyncer::removeDevice(Pxa::Device *device)
{
    // This stops the commands of all devices, so others with changes under way become OutOfSync as
    // well.
    abortPendingCmds();
    cancelValueReads();
    forgetDevice(device);
    m_deviceValueStates.remove(device);
    m_deviceValues.remove(device);
    m_syncLossReasons.remove(device);
    // The definition loses the device's part before the two updates below, which judge what
    // remains.
    m_definition.removeDevice(device->uniqueId());
    updateDefinitionState();
    updateValueState();
    return checkExterminated();
}

// Ends membership and signal connections only. Known values, value state and the part in the
// definition are left for removeDevice and onDeviceDestroyed to clear.
void DeviceSyncer::forgetDevice(Pxa::Device *device)
{
    disconnectPreset(device);
    for (const QMetaObject::Connection &c : m_deviceConnections.take(device))
        disconnect(c);
    m_devices.remove(device);
    m_deviceGuards.remove(device);
}

// The device is half destroyed here, so its pointer serves as a key only and its id comes from the
// connection. A device that was forgotten before is ignored.
void DeviceSyncer::onDeviceDestroyed(Pxa::Device *device, quint32 uniqueId)
{
    if (!m_devices.contains(device))
        return;
    qCDebug(lcCusCon).noquote() << "Device" << QStringLiteral("0x%1").arg(uniqueId, 0, 16) << "of CusCon"
                                << m_definition.labelText() << "is gone";
    // Its requests would never be answered, or fail later and take the other
    // devices' commands along: they end now, without a word.
    dropRequestsOfGoneDevices();
    forgetDevice(device);
    m_deviceValueStates.remove(device);
    m_deviceValues.remove(device);
    m_syncLossReasons.remove(device);
    m_definition.removeDevice(uniqueId);
    // Has to follow the removal of the device's values, which would otherwise still count in the
    // combined mute.
    if (m_definition.hasMuteControl())
        combineMuteValues();
    updateDefinitionState();
    updateValueState();
    updateBusyState();
    // Offline devices that remain keep the controller alive here, since nobody asked for its
    // removal.
    if (m_devices.isEmpty())
        checkExterminated();
}

void DeviceSyncer::dropRequestsOfGoneDevices()
{
    for (auto *list : {&m_definitionReads, &m_valueReads, &m_valueCmds, &m_eraseRequests}) {
        for (int i = list->size() - 1; i >= 0; --i) {
            // A copy, because the list entry is removed before the request is cancelled.
            const QPointer<Pxa::AbstractRequest> request = list->at(i);
            const auto *deviceRequest = qobject_cast<const Pxa::DeviceRequest *>(request.data());
            // Keeps running requests that still have a device, or that are not device requests at
            // all; deleted requests and those whose device is gone fall through.
            if (request && !(deviceRequest && !deviceRequest->device()))
                continue;
            list->removeAt(i);
            if (request) {
                request->disconnect(this);
                request->cancel();
            }
        }
    }
}

// Returns a new list, so that callers can loop over it while members are removed. Deleted devices
// whose destroyed signal hasn't been handled yet are left out.
QList<Pxa::Device *> DeviceSyncer::liveDevices() const
{
    QList<Pxa::Device *> devices;
    devices.reserve(m_deviceGuards.size());
    for (auto it = m_deviceGuards.cbegin(); it != m_deviceGuards.cend(); ++it)
        if (it.value())
            devices.append(it.key());
    return devices;
}

// Ends the controller when no existing device is online. Offline devices don't prevent this, so
// callers ask only after an erase or the loss of a device.
bool DeviceSyncer::checkExterminated()
{
    for (Pxa::Device *device : liveDevices())
        if (device->isOnline())
            return false;
    qCDebug(lcCusCon).noquote() << "CusCon" << m_definition.labelText() << "is exterminated";
    m_definitionState = Erased;
    emit stateChanged(true);
    updateBusyState();
    // Deferred, because callers further up the stack are still working on this object; after a
    // true result they should do no more than return.
    deleteLater();
    return true;
}

void DeviceSyncer::cancelValueReads()
{
    // Devices whose read is cut off here become OutOfSync, as their values stay unknown.
    cancelRequests(std::exchange(m_valueReads, {}));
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
    // Syncing holds back live commands, see queueCtlChange, until the answer sets the next state.
    setDeviceValueState(device, Syncing);
    updateBusyState();
    request->send();
}

// Stores what the device holds and settles its state last, since that step compares the stored
// values with the own ones.
void DeviceSyncer::onValuesRead(Pxa::AbstractRequest *request, Pxa::Device *device, Pxa::CusConValues values)
{
    removeRequest(m_valueReads, request);
    if (!device || !m_devices.contains(device)) {
        updateBusyState();
        return;
    }
    m_syncLossReasons.remove(device);
    // Mute is taken from the preset and put into the values before they are stored, so that the
    // records hold the real mute.
    if (m_definition.hasMuteControl())
        deriveMuteValues(device, values);
    m_deviceValues.insert(device, values);
    // Empty own values mean that nothing was read yet or a reload was asked for: the first device
    // to answer sets them. Later devices leave them alone, so their differences show up as
    // conflicts.
    if (m_values.ctlValues.isEmpty()) {
        m_values = values;
        emit valuesLoaded();
    } else if (m_definition.hasMuteControl()) {
        combineMuteValues();
    }
    updateBusyState();
    // Commands queued or running for the device still change what it holds:
    // it is in step once they have ended.
    setDeviceValueState(device, m_pendingCtls.isEmpty() && !hasRunningCmdFor(device) ? InSync : CmdsQueued);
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
    // An application error is taken to mean that the device answered in a format that can't be
    // read; hasUnreadableDevice reports it. The next successful read clears the reason.
    m_syncLossReasons.insert(device, reason == Pxa::AbstractRequest::ApplicationError ? UnreadableFormat : Unknown);
    updateBusyState();
    setDeviceValueState(device, OutOfSync);
}

// Going offline only changes the combined states. On coming back the values are read again, as the
// device may have missed changes meanwhile.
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
    // Custom controllers act on the preset of a second-generation amplifier.
    const SyncManagerBase *manager = m_deviceManager ? m_deviceManager->syncManager(device) : nullptr;
    return manager && manager->amplifierGeneration() == 2 ? manager->livePreset() : nullptr;
}

// Watches the live preset, so that a mute changed elsewhere reaches the controller. Without a
// preset the mute of this device isn't followed.
void DeviceSyncer::connectPreset(Pxa::Device *device)
{
    Pxa::DPreset *preset = presetOf(device);
    if (!preset) {
        qCWarning(lcCusCon).noquote() << "Can't connect preset for" << device->toString();
        return;
    }
    // The definition can be read more than once; without this each read would add another set of
    // connections.
    disconnectPreset(device);
    const QPointer<Pxa::Device> guard(device);
    QList<QMetaObject::Connection> &connections = m_presetConnections[device];
    connections.append(connect(preset, &Pxa::DPreset::presetChanged, this, [this, guard]() {
        if (guard)
            onPresetChanged(guard.data());
    }));
    // Changes of structure matter only directly below the device root; deeper ones are ignored.
    connections.append(connect(preset, &Pxa::DPreset::structureChanged, this,
                               [this, guard](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) {
                                   if (guard && parent == Pxa::TIAddr::deviceRoot())
                                       onPresetChanged(guard.data());
                               }));
    // Other values change often and have no part in the mute, so just these two tags lead to a new
    // derivation.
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
    // The check for known values is needed because the subscript below would otherwise create an
    // empty record for the device.
    if (!m_definition.containsDevice(device->uniqueId()) || m_valueListeners <= 0 || !m_deviceValues.contains(device))
        return;
    // While OutOfSync or Syncing there is nothing to correct: the next read derives the mute anew
    // anyway.
    const ValueState state = valueStateOfDevice(device);
    if (state != InSync && state != InSyncConflict && state != CmdsQueued)
        return;
    deriveMuteValues(device, m_deviceValues[device]);
    combineMuteValues();
}

// Replaces the mute values with what the device's preset says, one state per connection of this
// device, combined into one. Other control types are left untouched.
void DeviceSyncer::deriveMuteValues(Pxa::Device *device, Pxa::CusConValues &values) const
{
    const Pxa::DPreset *preset = nullptr;
    for (int i = 0; i < values.ctlValues.size(); ++i) {
        if (values.ctlValues.at(i).type != quint8(Pxa::Mute))
            continue;
        if (!preset) {
            // Fetched at the first mute control, so that a controller without one neither needs a
            // preset nor logs a warning.
            preset = presetOf(device);
            if (!preset) {
                qCWarning(lcCusCon).noquote() << "Can't patch cuscon" << device->toString()
                                              << " - no preset access implemented for this type";
                return;
            }
        }
        // The device may report more values than the definition has controls; there are no
        // connections to look at for those.
        if (i >= m_definition.controls().size())
            continue;
        QList<Pxa::CusConMuteValue> states;
        for (const Pxa::CusConConnection &connection : m_definition.controls().at(i).connections)
            if (connection.deviceUniqueId == device->uniqueId())
                states.append(channelMute(*preset, connection.address));
        // A mute control without a connection to this device gets NoState, which drops out when
        // the devices are combined.
        values.ctlValues[i].value = QVariant::fromValue(combinedMute(states));
    }
}

// Forms the own mute of each mute control from the records of the devices. If one device holds
// Muted and another NotMuted, the control shows PartiallyMuted.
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
        // An unset value also reads as NoState, so validity is asked separately; otherwise a
        // combined NoState would never be stored.
        if (own.type != quint8(Pxa::Mute) || muteOf(own) != combined || !own.value.isValid()) {
            own.type = quint8(Pxa::Mute);
            own.value = QVariant::fromValue(combined);
            changed = true;
        }
    }
    // Sent only on a real change, so that presets reporting the same mute again don't make
    // listeners reload.
    if (changed)
        emit valuesLoaded();
}

void DeviceSyncer::triggerValueReload()
{
    qCDebug(lcCusCon).noquote() << "triggerValueReload on" << m_definition.labelText();
    // Empty control values make onValuesRead adopt the next answer as the own values; local
    // changes that were not sent are given up.
    m_values.isBypass = false;
    m_values.ctlValues.clear();
    const auto devices = liveDevices();
    for (Pxa::Device *device : devices)
        if (m_definition.containsDevice(device->uniqueId()))
            requestValues(device);
}

// Counts listeners, and the first one starts the reading that onDefinitionRead skipped. Calls have
// to be paired with removeValueListener, which just counts down.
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

// Runs the function at once when the values are settled, even with conflicts, and otherwise keeps
// it for updateValueState.
void DeviceSyncer::executeWhenInSync(const std::function<void()> &fn)
{
    switch (m_valueState) {
    case OutOfSync:
        // Queued before the reload, since the reload changes the value state and thereby may
        // already reach the queue.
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

// A device without an entry counts as OutOfSync, as nothing has been read from it yet.
ValueState DeviceSyncer::valueStateOfDevice(Pxa::Device *device) const
{
    return m_deviceValueStates.value(device, OutOfSync);
}

int DeviceSyncer::onlineDeviceCount() const
{
    int n = 0;
    for (Pxa::Device *device : liveDevices())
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

// The one place where a device's state changes; the combined state is brought up to date before
// listeners hear about the device.
void DeviceSyncer::setDeviceValueState(Pxa::Device *device, ValueState state)
{
    const ValueState old = valueStateOfDevice(device);
    qCDebug(lcCusCon).noquote() << m_definition.labelText() + QLatin1String(": setting state") << enumName(state)
                                << "on" << device->toString() << "(was" << enumName(old) << ")";
    // A repeated state ends here, so a caller that changed only the device's values has to call
    // updateValueState itself, as onValueCmdFinished does.
    if (old == state)
        return;
    m_deviceValueStates.insert(device, state);
    updateValueState();
    emit valueStateChangedForDevice(device);
}

// The first condition that applies wins, so the order is the ranking: a running erase hides an
// inconsistent definition, which in turn hides missing devices.
void DeviceSyncer::updateDefinitionState()
{
    DefinitionState state = Complete;
    // Erased is final: later updates, such as a device going offline before the deletion, can't
    // bring the controller back.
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
        // With three devices involved and data from two, the state is CtlsComplete, even if one of
        // the two is offline.
        state = CtlsComplete;
    } else if (onlineDeviceCount() != m_devices.size()) {
        state = PartiallyOffline;
    }
    if (state == m_definitionState)
        return;
    m_definitionState = state;
    emit stateChanged(true);
}

// Combines the states of the online devices, the worst one winning: InSync, CmdsQueued and Syncing
// together give Syncing. Offline devices don't count, so with none online the result is InSync.
void DeviceSyncer::updateValueState()
{
    bool outOfSync = false;
    bool syncing = false;
    bool cmdsQueued = false;
    for (Pxa::Device *device : liveDevices()) {
        if (!device->isOnline())
            continue;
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
    else if (detectConflicts())
        state = InSyncConflict;
    if (state == m_valueState)
        return;
    // Set before the queued functions run, because they may call executeWhenInSync or change
    // values, both of which go by this state.
    m_valueState = state;
    // A queued function may start a new read: run them only while the state
    // still lets them run.
    while (!m_queuedFunctions.isEmpty()
           && (m_valueState == OutOfSync || m_valueState == InSync || m_valueState == InSyncConflict))
        m_queuedFunctions.takeFirst()();
    // Comes after the queued functions, so the state may have moved on by now; receivers should
    // ask for the current one.
    emit stateChanged(false);
}

// Called after changes to the request lists or the queue, and signals only when the result flips.
// A change waiting for the timer counts as busy, although no request is running yet.
void DeviceSyncer::updateBusyState()
{
    auto running = [](QList<QPointer<Pxa::AbstractRequest>> &list) {
        for (int i = list.size() - 1; i >= 0; --i)
            if (list.at(i).isNull())
                list.removeAt(i);
        return !list.isEmpty();
    };
    // Every list is pruned of finished requests, whichever is found running.
    const bool reading = running(m_definitionReads);
    const bool readingValues = running(m_valueReads);
    const bool writing = running(m_valueCmds);
    const bool erasing = running(m_eraseRequests);
    const bool busy = !m_pendingCtls.isEmpty() || reading || readingValues || writing || erasing;
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyStateChanged();
}

} // namespace Cus
} // namespace Pxl
