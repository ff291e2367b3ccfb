/*
 * Sums up what a device's custom controllers contribute at a node and signals when that may have
 * changed. refresh() runs at construction and after each new list the manager reports for the
 * device; it compares the list with m_watched, connects to added syncers and releases dropped
 * ones. The delay, gain and mute queries do not read that hash: they get the current syncers from
 * the manager and pass through forEachActiveControl(), which leaves out unusable and bypassed
 * parts. A receiver of cusConValuesChanged can hand the address to the affects methods to learn
 * whether a node is concerned before querying it again.
 */
#include "pxl/cuscon/devicewatcher.h"

#include "pxa/cuscon/cusconvalues.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"

namespace Pxl {
namespace Cus {

namespace {

// A controller adds to delay, gain and mute only while its definition is usable.
bool isUsable(const DeviceSyncer *syncer)
{
    const DefinitionState state = syncer->definitionState();
    // Offline and BeingErased pass this test too, so such a controller still counts in the sums.
    return state != Empty && state != Inconsistent;
}

// The mute state of a Mute control's value: muted where at least part of its
// channels is muted. "No state" (channels that do not exist in the preset)
// mutes nothing.
bool muteFlagOf(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Pxa::CusConMuteValue>()) {
        const Pxa::CusConMuteValue mute = value.value<Pxa::CusConMuteValue>();
        return mute == Pxa::Muted || mute == Pxa::PartiallyMuted;
    }
    return value.canConvert<bool>() && value.toBool();
}

// The pair holds the mute flag first and the gain second. A value of another type counts as
// unmuted with gain 0.0, so it changes neither part of the combined result.
CusConGainValue gainOf(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<CusConGainValue>())
        return value.value<CusConGainValue>();
    return CusConGainValue(false, 0.0);
}

// A value that does not convert to an integer adds no delay.
int delayOf(const QVariant &value)
{
    bool ok = false;
    const int delay = value.toInt(&ok);
    return ok ? delay : 0;
}

} // namespace

DeviceWatcher::DeviceWatcher(Manager *manager, Pxa::Device *device, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_device(device)
{
    if (m_manager)
        connect(m_manager, &Manager::receivedListFromDevice, this, &DeviceWatcher::onReceivedList);
    // The manager may have received the device's list before this watcher existed, and no signal
    // would come for it, so the first comparison is made at once.
    refresh();
}

// The connections are cut before the handles go, so nothing a syncer emits while it loses a
// listener can reach this half-destroyed watcher.
DeviceWatcher::~DeviceWatcher()
{
    // Dropping the handles removes this watcher's value listeners.
    for (const Watched &watched : qAsConst(m_watched))
        for (const QMetaObject::Connection &c : watched.connections)
            disconnect(c);
    m_watched.clear();
}

void DeviceWatcher::onReceivedList(Pxa::Device *device)
{
    if (device == m_device)
        refresh();
}

// Brings m_watched in line with the manager's list. With A and B watched and a new list of B and
// C, C is connected, A is released and B keeps its handle and connections; a single
// cusConDefinitionsChanged follows. An unchanged list emits nothing. Without a manager the list is
// empty, which releases whatever is watched.
void DeviceWatcher::refresh()
{
    const QList<QByteArray> ids = m_manager ? m_manager->cusConNamesOfDevice(m_device) : QList<QByteArray>();
    bool added = false;
    for (const QByteArray &id : ids) {
        if (m_watched.contains(id))
            continue;
        added = true;
        DeviceSyncer *syncer = m_manager->syncerByName(id);
        Watched &watched = m_watched[id];
        watched.handle = ValueListenerHandle(syncer);
        if (!syncer)
            continue;
        watched.connections.append(
            connect(syncer, &QObject::destroyed, this, [this, id]() { onControllerDestroyed(id); }));
        // The flag tells a change of the definition from other state changes; only the former is
        // passed on.
        watched.connections.append(connect(syncer, &DeviceSyncer::stateChanged, this, [this](bool definition) {
            if (definition)
                emit cusConDefinitionsChanged();
        }));
        watched.connections.append(connect(
            syncer, &DeviceSyncer::valuesChangedOnDevice, this,
            [this](const Pxa::CusConValueAddress &address, Pxa::Device *device) {
                // A controller can span several devices, so its signals also arrive for devices
                // other than this one and are dropped here.
                if (device == m_device)
                    emit cusConValuesChanged(address);
            }));
        watched.connections.append(
            connect(syncer, &DeviceSyncer::valueStateChangedForDevice, this, [this](const Pxa::Device *device) {
                if (device == m_device)
                    emit cusConValueStateChanged();
            }));
    }

    // The ids are collected first because taking entries out of the hash during the iteration
    // would invalidate the iterator.
    QList<QByteArray> gone;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        if (!ids.contains(it.key()))
            gone.append(it.key());
    for (const QByteArray &id : qAsConst(gone)) {
        Watched watched = m_watched.take(id);
        for (const QMetaObject::Connection &c : qAsConst(watched.connections))
            disconnect(c);
        // The handle goes with this scope: the controller loses one listener.
    }

    if (!gone.isEmpty() || added)
        emit cusConDefinitionsChanged();
}

// The manager connected to the same destroyed signal when it created the syncer, so its slot runs
// first and the id is already gone from its lists when receivers of this signal query again. The
// connections need no disconnecting, as they end with the sender.
void DeviceWatcher::onControllerDestroyed(const QByteArray &id)
{
    m_watched.remove(id);
    emit cusConDefinitionsChanged();
}

// Built anew from the manager for each query, in the order of the device's list, which the
// unordered m_watched could not give. Ids without a syncer are left out, so callers need no null
// check.
QList<DeviceSyncer *> DeviceWatcher::controllers() const
{
    QList<DeviceSyncer *> list;
    if (!m_manager)
        return list;
    const QList<QByteArray> ids = m_manager->cusConNamesOfDevice(m_device);
    for (const QByteArray &id : ids)
        if (DeviceSyncer *syncer = m_manager->syncerByName(id))
            list.append(syncer);
    return list;
}

// How many times the control addresses the node on this device; 0 without a device, which makes
// the queries built on it find nothing.
int DeviceWatcher::connectionCount(const Pxa::CusConCtlDefinition &control, const Pxa::TIAddr &node) const
{
    return m_device ? control.connectionCount(m_device->uniqueId(), node) : 0;
}

// Definitions and values are matched by index: value i belongs to control i. The visitor also gets
// the connection count, because a control may reach the same node more than once and the caller
// decides whether that multiplies its effect.
template<typename Visit>
void DeviceWatcher::forEachActiveControl(const Pxa::TIAddr &node, Visit visit) const
{
    const QList<DeviceSyncer *> list = controllers();
    for (const DeviceSyncer *syncer : list) {
        if (!isUsable(syncer))
            continue;
        const Pxa::CusConValues values = syncer->valuesOfDevice(m_device);
        if (values.isBypass || values.ctlValues.isEmpty())
            continue;
        const QList<Pxa::CusConCtlDefinition> &controls = syncer->definition().controls();
        // Bounded by both lists, since the values may be fewer than the controls: with 4 controls
        // and 2 values, only controls 0 and 1 are visited.
        for (int i = 0; i < controls.size() && i < values.ctlValues.size(); ++i) {
            const int n = connectionCount(controls.at(i), node);
            const Pxa::CusConCtlValue &value = values.ctlValues.at(i);
            if (n > 0 && !value.isBypass)
                visit(controls.at(i).type, value, n);
        }
    }
}

int DeviceWatcher::cusConDelayAt(const Pxa::TIAddr &node) const
{
    int delay = 0;
    forEachActiveControl(node, [&delay](Pxa::CusConCtlType type, const Pxa::CusConCtlValue &value, int n) {
        // A control connected twice delays twice: a value of 96 with n = 2 adds 192 units, which
        // is 1 ms.
        if (type == Pxa::Delay)
            delay += n * delayOf(value.value);
    });
    return delay;
}

// Gains add up over controls and connections, while one muted control is enough to mute the node.
// A gain of -3.0 on two connections contributes -6.0; a Gain control's own mute flag is merged in
// as well.
CombinedGainMute DeviceWatcher::combinedCusConValueAt(const Pxa::TIAddr &node) const
{
    CombinedGainMute combined;
    forEachActiveControl(node, [&combined](Pxa::CusConCtlType type, const Pxa::CusConCtlValue &value, int n) {
        // The mute flag counts once per control, the gain once per connection.
        if (type == Pxa::Mute) {
            combined.mute = combined.mute || muteFlagOf(value.value);
        } else if (type == Pxa::Gain) {
            const CusConGainValue gain = gainOf(value.value);
            combined.mute = combined.mute || gain.first;
            combined.gain += n * gain.second;
        }
    });
    return combined;
}

// Looks at definitions only, so bypassed controls and controllers in an unusable state count here,
// unlike in the value queries.
int DeviceWatcher::cusConControlKindAt(const Pxa::TIAddr &node) const
{
    bool mute = false;
    const QList<DeviceSyncer *> list = controllers();
    for (const DeviceSyncer *syncer : list) {
        for (const Pxa::CusConCtlDefinition &control : syncer->definition().controls()) {
            if ((control.type != Pxa::Gain && control.type != Pxa::Mute) || connectionCount(control, node) <= 0)
                continue;
            if (control.type == Pxa::Gain)
                return 2;
            // The search goes on after a Mute control, because a Gain control found later, even in
            // another controller, takes precedence.
            mute = true;
        }
    }
    return mute ? 1 : 0;
}

// Like cusConControlKindAt(), this asks whether a Delay control is defined for the node, not
// whether it adds anything now: a bypassed control or one with value 0 still gives true.
bool DeviceWatcher::hasCusConDelayAt(const Pxa::TIAddr &node) const
{
    const QList<DeviceSyncer *> list = controllers();
    for (const DeviceSyncer *syncer : list)
        for (const Pxa::CusConCtlDefinition &control : syncer->definition().controls())
            if (control.type == Pxa::Delay && connectionCount(control, node) > 0)
                return true;
    return false;
}

// This and the next two EQ queries leave the work to free functions that take the manager and
// device, so they depend neither on m_watched nor on forEachActiveControl().
QVector<CusConEqBand> DeviceWatcher::cusConEqBandsAt(const Pxa::TIAddr &node) const
{
    return cusConEqBands(m_manager, m_device, node);
}

int DeviceWatcher::cusConEqBandCountAt(const Pxa::TIAddr &node) const
{
    return cusConEqBandCount(m_manager, m_device, node);
}

std::unique_ptr<Pxa::SerialFilter> DeviceWatcher::cusConEqFilterAt(const Pxa::TIAddr &node) const
{
    return cusConEqFilter(m_manager, m_device, node);
}

// Finds the controller through m_watched, so an address of a controller that is not watched, or
// whose syncer is gone, concerns no node.
bool DeviceWatcher::affects(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node,
                            const QList<Pxa::CusConCtlType> &types) const
{
    const auto it = m_watched.constFind(address.id);
    if (it == m_watched.cend() || !it->handle.syncer())
        return false;
    const QList<Pxa::CusConCtlDefinition> &controls = it->handle.syncer()->definition().controls();
    // A negative index names no single control, so one matching control anywhere in the controller
    // is enough.
    if (address.ctlIndex < 0) {
        for (const Pxa::CusConCtlDefinition &control : controls)
            if (types.contains(control.type) && connectionCount(control, node) > 0)
                return true;
        return false;
    }
    // An index from another state of the definition concerns nothing here.
    if (address.ctlIndex >= controls.size())
        return false;
    const Pxa::CusConCtlDefinition &control = controls.at(address.ctlIndex);
    return types.contains(control.type) && connectionCount(control, node) > 0;
}

bool DeviceWatcher::affectsDelayAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const
{
    return affects(address, node, {Pxa::Delay});
}

bool DeviceWatcher::affectsEqAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const
{
    return affects(address, node, {Pxa::EqParametric});
}

bool DeviceWatcher::affectsGainOrMuteAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const
{
    return affects(address, node, {Pxa::Gain, Pxa::Mute});
}

} // namespace Cus
} // namespace Pxl
