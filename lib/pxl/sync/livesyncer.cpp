/*
 * Sends edits of the live preset to the device as groups of live commands, and applies the groups
 * a directly connected device reports to the preset. Value changes are queued and wait for a
 * single-shot timer, while a structure change has the queue processed at once;
 * processPendingChanges turns the queue into records and sendGroup sends them. m_applyingRemote
 * keeps reported changes from being sent back. The state returns from Sending to Synced when
 * nothing is queued or in flight, and goes Off on a failure or on an edit that live commands
 * cannot carry.
 */
#include "pxl/sync/livesyncer.h"

#include <QTimer>
#include <exception>
#include <stdexcept>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/userpresets/liverecords.h"

namespace Pxl {

namespace {

const QString liveSyncerTagEq = QStringLiteral("eq");

QString changeTypeName(Pxa::ChangeType type)
{
    switch (type) {
    case Pxa::Add:
        return QStringLiteral("Add");
    case Pxa::Remove:
        return QStringLiteral("Remove");
    default:
        return QStringLiteral("Other");
    }
}

QString textOfLiveCmd(const Pxa::LiveCmd &command)
{
    QByteArray text = command.text;
    const int end = text.indexOf('\0');
    // Only the part before the first NUL is text; without a NUL the whole field is used.
    if (end >= 0)
        text.truncate(end);
    return QString::fromLatin1(text);
}

} // namespace

Pxa::TIAddr addressOfLiveCmd(const Pxa::LiveCmd &command)
{
    Pxa::TIAddr address = Pxa::TIAddr::deviceRoot();
    const QByteArray path = command.tagIdPath();
    // The path holds five pairs of tag id and index, outermost last, so it is read backwards. If
    // only pairs 1 and 0 are filled, bytes 2 and 3 give the first part and bytes 0 and 1 the
    // second. Pairs with id 0 or an id without a tag add no part. The quint8 casts keep values
    // above 127 from turning negative.
    for (int pair = 4; pair >= 0; --pair) {
        const int tagId = quint8(path.at(2 * pair));
        const QString tag = tagId ? Pxa::tagOfTagId(tagId) : QString();
        if (!tag.isEmpty())
            address.appendPart({tag, quint8(path.at(2 * pair + 1))});
    }
    return address;
}

Pxa::SimpleCommandRequest *createLiveCommandRequest(Pxa::Device *device, const QList<Pxa::LiveCmd> &records)
{
    // The lambda holds its own copy of the records, so it does not depend on the caller's list,
    // which processPendingChanges clears after sending.
    return new Pxa::SimpleCommandRequest(device, [records](Pxa::AbstractDeviceCommandFactory *factory) {
        QList<Pxa::DeviceCommand> commands;
        for (const Pxa::LiveCmd &record : records) {
            Pxa::DeviceCommand command = factory->liveCommands(record.bytes + record.text);
            if (command.header)
                commands.append(command);
        }
        return commands;
    });
}

bool LiveSyncer::PendingChange::sameAs(const PendingChange &other) const
{
    if (structural != other.structural || address != other.address)
        return false;
    // Type and child mean something only for structural changes; two value changes are the same
    // when their addresses match.
    return !structural || (type == other.type && child == other.child);
}

LiveSyncer::LiveSyncer(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent)
    : QObject(parent)
    , m_preset(preset)
    , m_device(device)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(Pxa::LinkTiming::current().liveBatchMs);
    if (preset) {
        connect(preset, &Pxa::DPreset::valueChanged, this, &LiveSyncer::onValueChanged);
        connect(preset, &Pxa::DPreset::structureChanged, this, &LiveSyncer::onStructureChanged);
        connect(preset, &Pxa::DPreset::presetAboutToChange, this, &LiveSyncer::onPresetAboutToChange);
    }
    connect(m_timer, &QTimer::timeout, this, &LiveSyncer::processPendingChanges);
    if (auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(device))
        connect(direct, &Pxa::DirectlyConnectedDevice::liveCmdGroupReceived, this,
                &LiveSyncer::onLiveCmdGroupReceived);
    if (device) {
        // A device that goes away ends everything pending and in flight.
        connect(device, &QObject::destroyed, this, [this]() {
            qCDebug(lcSync) << "The device of a live syncer is gone";
            fail(Error);
        });
    }
}

LiveSyncer::~LiveSyncer()
{
    // The QObject base would cut these connections only after the members here are destroyed.
    // Cutting them first keeps a late signal from reaching m_inFlight; the requests themselves are
    // not cancelled.
    for (const QPointer<Pxa::AbstractRequest> &request : m_inFlight) {
        if (request)
            request->disconnect(this);
    }
}

void LiveSyncer::changeState(State state, Reason reason)
{
    if (state == m_state)
        return;
    m_state = state;
    emit syncStateChanged(state, reason);
}

void LiveSyncer::setState(State state)
{
    changeState(state, Normal);
}

void LiveSyncer::fail(Reason reason)
{
    // Clears the queue before Off is announced, so listeners find nothing pending.
    stop();
    if (m_state != Off)
        changeState(Off, reason);
}

void LiveSyncer::goOffWithNormal()
{
    if (m_state != Off)
        changeState(Off, Normal);
}

void LiveSyncer::stop()
{
    // Loops over a copy, because a request that reports back during cancel() makes the handlers
    // remove it from m_inFlight.
    const QList<QPointer<Pxa::AbstractRequest>> running = m_inFlight;
    for (const QPointer<Pxa::AbstractRequest> &request : running) {
        if (request)
            request->cancel();
    }
    m_pending.clear();
    m_timer->stop();
}

void LiveSyncer::onValueChanged(const Pxa::TIAddr &address)
{
    // Changes made by applyRemote come from the device and must not be sent back to it.
    if (m_state == Off || m_applyingRemote)
        return;
    const bool canHandle = m_device && liveCanHandleValueChange(address, m_device->deviceData());
    qCDebug(lcSync).noquote() << address.toString() << "changed, canHandle:" << canHandle;
    if (!canHandle) {
        goOffWithNormal();
        return;
    }
    auto change = std::make_unique<PendingChange>();
    change->address = address;
    bool known = false;
    // An entry holds only the address, and the value is read from the preset when the batch is
    // built. Ten changes of one address within a batch therefore need one entry, which carries the
    // last value.
    for (const auto &pending : m_pending)
        known = known || pending->sameAs(*change);
    if (!known)
        m_pending.push_back(std::move(change));
    if (m_state != Sending)
        changeState(Sending, Normal);
    // A running timer is not restarted, so steady editing cannot put off the batch: it leaves one
    // interval after its first change.
    if (!m_timer->isActive())
        m_timer->start();
}

void LiveSyncer::onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child)
{
    if (m_state == Off || m_applyingRemote)
        return;
    const bool canHandle = m_device && liveCanHandleStructureChange(parent, type, child, m_device->deviceData());
    qCDebug(lcSync).noquote() << parent.toString() << "structureChanged:" << changeTypeName(type)
                              << child.toString() << ", canHandle:" << canHandle;
    if (!canHandle) {
        goOffWithNormal();
        return;
    }
    if (type == Pxa::Remove)
        correctForRemoval(parent, child);
    auto change = std::make_unique<PendingChange>();
    change->address = parent;
    change->type = type;
    change->structural = true;
    change->child = child;
    // Goes to the front because the preset already has its new structure. The device must follow
    // it before it receives waiting values, whose addresses correctForRemoval has fitted to that
    // structure.
    m_pending.insert(m_pending.begin(), std::move(change));
    m_timer->stop();
    processPendingChanges();
}

// Fits waiting changes to the indexes that hold after a removal. Removing index 2 drops the values
// waiting beneath it, turns 3 into 2 and 4 into 3 under the same parent, and leaves 1 alone.
void LiveSyncer::correctForRemoval(const Pxa::TIAddr &parent, const Pxa::TIAddr &child)
{
    const Pxa::TIAddr removed = parent + child;
    if (removed.isEmpty())
        return;
    const QString tag = removed.lastTag();
    const int k = removed.at(removed.size() - 1).index;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!(*it)->structural && (*it)->address.startsWith(removed))
            it = m_pending.erase(it);
        else
            ++it;
    }
    for (const auto &change : m_pending) {
        if (!change->address.startsWith(parent))
            continue;
        const int index = change->address.indexOfTag(tag);
        if (index > k)
            change->address = change->address.withTagIndex(tag, index - 1);
    }
}

void LiveSyncer::processPendingChanges()
{
    QList<Pxa::LiveCmd> group;
    try {
        if (!m_preset)
            throw std::runtime_error("the live preset is gone");
        while (!m_pending.empty()) {
            // Taken out of the queue first, so the search for later changes below does not find
            // this one, and it outlives a failing send that clears m_pending.
            const std::unique_ptr<PendingChange> change = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            if (group.size() > MaxGroupSize - 1) {
                sendGroup(group);
                group.clear();
            }
            if (change->structural) {
                qCDebug(lcSync).noquote() << "Preparing cmd for" << change->address.toString()
                                          << changeTypeName(change->type) << !change->child.isEmpty();
                // Records gathered so far leave first, which keeps commands in the order of the
                // queue.
                if (!group.isEmpty()) {
                    sendGroup(group);
                    group.clear();
                }
                sendGroup(eqStructureRecords(change->address, change->type, change->child, *m_preset));
                continue;
            }
            const Pxa::TIAddr parent = change->address.parent();
            // Set while another change to the same eq is still queued, so only the last one asks
            // for the recompute at once: three changes to one eq give true, true, false.
            bool delayRecompute = false;
            if (parent.lastTag() == liveSyncerTagEq) {
                for (const auto &later : m_pending)
                    delayRecompute = delayRecompute || later->address.startsWith(parent);
            }
            qCDebug(lcSync).noquote() << "Preparing cmd for" << change->address.toString()
                                      << "delayRecompute=" << delayRecompute << "...";
            const LiveRecordGroup records = liveValueRecords(change->address, *m_preset, delayRecompute);
            // Records marked as several form a group of their own, again after the gathered ones;
            // others are collected up to MaxGroupSize.
            if (records.several) {
                if (!group.isEmpty()) {
                    sendGroup(group);
                    group.clear();
                }
                sendGroup(records.records);
            } else {
                group.append(records.records);
            }
        }
        if (!group.isEmpty())
            sendGroup(group);
    } catch (const std::exception &e) {
        // An edit that cannot be turned into commands leaves the device out of
        // step; what was built before it has left already.
        qCWarning(lcSync).noquote() << "Could not build live commands:" << e.what();
        fail(Error);
    }
}

void LiveSyncer::sendGroup(const QList<Pxa::LiveCmd> &records)
{
    qCDebug(lcSync) << "Sending group of" << records.size() << "cmds";
    // A structure change arrives here without having set the state, and an earlier group may have
    // moved it on.
    if (m_state != Sending)
        changeState(Sending, Normal);
    Pxa::SimpleCommandRequest *request = createLiveCommandRequest(m_device, records);
    // Listed and connected before send(), so a request that ends at once is still found and
    // removed by its handler.
    m_inFlight.append(request);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() { onGroupFinished(request); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Pxa::AbstractRequest::FailureReason reason) { onGroupFailed(request, reason); });
    request->send();
}

void LiveSyncer::onGroupFinished(Pxa::AbstractRequest *request)
{
    qCDebug(lcSync) << request << "finished";
    m_inFlight.removeAll(request);
    // Live operation that the owner switched off stays off, and changes still
    // waiting for their batch keep the state at Sending.
    if (m_inFlight.isEmpty() && m_pending.empty() && m_state == Sending)
        changeState(Synced, Normal);
    // Done for each finished group, whatever the state, since the device has taken over an edit.
    if (m_device && m_device->presetListSyncer)
        m_device->presetListSyncer->markActivePresetDirty();
}

void LiveSyncer::onGroupFailed(Pxa::AbstractRequest *request, int reason)
{
    qCDebug(lcSync) << request << "FAILED, reason:" << reason;
    m_inFlight.removeAll(request);
    // One lost group leaves the device without an edit, so the other groups and the queue are
    // given up too.
    fail(Error);
}

void LiveSyncer::onPresetAboutToChange()
{
    goOffWithNormal();
}

void LiveSyncer::onLiveCmdGroupReceived(const Pxa::LiveCmdGroup &group)
{
    if (m_state == Off)
        return;
    if (m_state == Sending)
        qCDebug(lcSync) << "Received LiveCmdGroup while" << m_pending.size() << "CmdsQueued...";
    for (const Pxa::LiveCmd &command : group.records())
        applyRemote(command);
}

void LiveSyncer::applyRemote(const Pxa::LiveCmd &command)
{
    if (!m_preset) {
        fail(Error);
        return;
    }
    const Pxa::TIAddr address = addressOfLiveCmd(command);
    // Covers every edit below. No path may return before the flag is reset at the end, or later
    // local edits would be ignored; that is why exceptions are caught inside the branches.
    m_applyingRemote = true;
    const Pxa::TreeItemDescription *description = m_preset->itemDescription(address.lastTag());
    // For an item that can have children the value is an operation, not a setting: 0 removes the
    // child at the address's last index, 1 adds a child of that tag, and 2 ends live operation
    // with DeviceResync instead of Error.
    if (description && !description->childSpecs().empty()) {
        try {
            Pxa::TreeItem *parent = m_preset->item(address.parent());
            const int index = address.at(address.size() - 1).index;
            switch (command.value()) {
            case 0:
                parent->removeChild(parent->child(address.lastTag(), index));
                break;
            case 1:
                parent->addChild(address.lastTag());
                break;
            case 2:
                fail(DeviceResync);
                break;
            default:
                qCWarning(lcSync).noquote() << "Unsupported SpecialVal" << command.value() << "for"
                                            << address.toString();
                fail(Error);
                break;
            }
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Failed processing EQ notification:" << e.what();
            fail(Error);
        }
    } else if (m_preset->exists(address)) {
        // An item without child specs takes the value itself, as text or in binary form. If the
        // preset rejects it by throwing, both sides no longer agree and live operation ends.
        try {
            if (command.isString())
                m_preset->setValue(address, textOfLiveCmd(command));
            else
                m_preset->item(address)->setBinaryValue(command.value());
        } catch (const std::exception &e) {
            qCDebug(lcSync).noquote() << "Received liveCmd contained illegal value:" << e.what();
            fail(Error);
        }
    } else {
        qCWarning(lcSync).noquote() << "Notification for unknown addr:" << address.toString() << "Losing sync.";
        fail(Error);
    }
    m_applyingRemote = false;
}

} // namespace Pxl
