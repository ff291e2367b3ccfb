/*
 * Keeps a local copy of a device's preset list and of its active preset references, and turns
 * calls to read, recall, erase, reorder or store presets into requests. A list answer is stored
 * first, then announced, then followed by a read of the active preset references. Operations that
 * change stored presets go on to hooks of the derived class, which choose what to read again.
 * Apart from the list read, the calls that would make a request return null once the device is
 * gone.
 */
#include "pxa/devices/presetlistsyncer.h"

#include <QDebug>
#include <exception>

#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

namespace {

// Used to read the live preset and as the fallback when a position is not in the list.
const PresetInfoList::Index liveSlot(255, false, 0);

} // namespace

PresetListSyncer::PresetListSyncer(Device *device)
    : QObject(device)
    , m_device(device)
{
    if (!device)
        return;
    connect(device, &Device::recallNotificationReceived, this,
            [this](const Index &idx, const Index &baseIdx, bool dirty) {
                // guarded() returns a function without arguments, so the notification's values are
                // captured by reference; that holds because the function is called at once.
                // activePresetChanged() goes out even when the references are the same as before.
                guarded([&]() {
                    setActivePresetReferences(idx, baseIdx, dirty);
                    emit activePresetChanged();
                })();
            });
}

PresetListSyncer::~PresetListSyncer() = default;

Device *PresetListSyncer::device() const
{
    return m_device.data();
}

AbstractRequest *PresetListSyncer::retrievePresetList()
{
    return readPresetList();
}

AbstractRequest *PresetListSyncer::readPresetList()
{
    auto *request = new RetrievePresetListRequest(m_device);
    // The list and its version are stored before the signal, so that slots of
    // retrievedPresetList(), such as the schedulers' commit, already see the new list. A failed
    // read leaves the previous list and version in place.
    connect(request, &AbstractRequest::finished, this, guarded([this, request]() {
        m_presetList = request->list();
        m_listVersion = request->listVersion();
        emit retrievedPresetList(m_device);
        // Positions are looked up in the list, so the references are read only after the new list
        // is stored.
        retrieveActivePreset();
    }));
    connect(request, &AbstractRequest::failed, this, &PresetListSyncer::presetListRetrievalFailed);
    request->send();
    return request;
}

ActivePresetIdRequest *PresetListSyncer::retrieveActivePreset()
{
    ActivePresetIdRequest *query = m_device ? m_device->createRetrieveActivePresetRequest() : nullptr;
    // A QPointer, because the request deletes itself when it ends; activePresetQuery() then gives
    // null.
    m_activePresetQuery = query;
    if (query) {
        connect(query, &AbstractRequest::finished, this, guarded([this, query]() {
            setActivePresetReferences(query->idx(), query->baseIdx(), query->dirty());
        }));
    }
    return query;
}

RetrievePresetRequest *PresetListSyncer::retrieveLivePreset()
{
    return retrievePreset(liveSlot);
}

RetrievePresetRequest *PresetListSyncer::retrieveLivePreset(quint8 component)
{
    return retrievePreset(liveSlot, component);
}

RetrievePresetRequest *PresetListSyncer::retrievePreset(const Index &idx)
{
    return m_device ? m_device->createRetrievePresetRequest(idx, std::nullopt) : nullptr;
}

RetrievePresetRequest *PresetListSyncer::retrievePreset(const Index &idx, quint8 component)
{
    return m_device ? m_device->createRetrievePresetRequest(idx, component) : nullptr;
}

RetrievePresetRequest *PresetListSyncer::retrievePresetAt(int position, quint8 component)
{
    // Component 254 selects only the lookup here: position 2 uses indexAt(2), while component 1
    // uses indexAt(2, 1). The component is passed on to the device request in either case.
    const Index idx = component == 254 ? m_presetList.indexAt(position) : m_presetList.indexAt(position, component);
    return retrievePreset(idx, component);
}

SimpleCommandRequest *PresetListSyncer::recallPreset(const Index &idx, int flags)
{
    if (!m_device)
        return nullptr;
    SimpleCommandRequest *recall = m_device->recallPreset(idx, flags);
    // The query for the new references is created after the recall and becomes its related object,
    // so a caller can follow both through the returned request.
    attach(recall, retrieveActivePreset());
    // Bit 0 of the flags suppresses only this signal: flags 2 emit it, flags 3 do not. The
    // references are read again either way.
    if (!(flags & 0x01))
        emit activePresetChanged();
    return recall;
}

SimpleCommandRequest *PresetListSyncer::recallPresetAtPosition(int position, int flags)
{
    const int count = m_presetList.count(0);
    // With 10 presets, positions 0 to 9 are looked up; -1 and 10 recall the live slot.
    const Index idx = position >= 0 && position < count ? m_presetList.indexAt(position) : liveSlot;
    return recallPreset(idx, flags);
}

SimpleCommandRequest *PresetListSyncer::returnToEncoderSetting()
{
    if (!m_device)
        return nullptr;
    auto *request = new SimpleCommandRequest(m_device, [](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->returnToEncoderSetting()};
    });
    request->send();
    attach(request, retrieveActivePreset());
    emit activePresetChanged();
    return request;
}

SimpleCommandRequest *PresetListSyncer::erasePreset(const Index &idx, bool deferRefresh, quint8 component)
{
    if (!m_device)
        return nullptr;
    // The index and component are captured by value, as the request keeps the function beyond this
    // call's arguments.
    auto *request = new SimpleCommandRequest(m_device, [idx, component](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->erasePreset(idx, component)};
    });
    request->send();
    afterErase(request, idx, deferRefresh);
    return request;
}

SimpleCommandRequest *PresetListSyncer::reorderPresets(const QList<int> &presetNumbers, bool flag)
{
    if (!m_device)
        return nullptr;
    QByteArray order;
    order.reserve(presetNumbers.size());
    // Each number becomes one byte in the order sent, so it must lie within 0 to 255; 256 would
    // turn into 0.
    for (int n : presetNumbers)
        order.append(static_cast<char>(static_cast<quint8>(n)));
    auto *request = new SimpleCommandRequest(m_device, [order, flag](AbstractDeviceCommandFactory *factory) {
        return factory->reorderPresets(order, flag);
    });
    request->send();
    afterReorder(request);
    return request;
}

SubmitPresetRequest *PresetListSyncer::uploadPreset(const DPreset *preset, const Index &hint, bool deferRefresh)
{
    if (!m_device)
        return nullptr;
    // Reserved only once the device is known to exist, and before any request is made: when no
    // slot is free, the exception leaves here with nothing sent. watchUpload() later confirms the
    // reservation when the upload ends.
    const Index idx = reserveUploadIndex(hint);
    SubmitPresetRequest *request = m_device->submitPreset(preset, idx);
    watchUpload(request, deferRefresh);
    return request;
}

SubmitPresetRequest *PresetListSyncer::submitPresetImage(const QVector<QByteArray> &images, const Index &hint)
{
    if (!m_device)
        return nullptr;
    const Index idx = reserveUploadIndex(hint);
    SubmitPresetRequest *request = m_device->createSubmitPresetRequest(images, idx);
    watchUpload(request, false);
    return request;
}

SubmitPresetRequest *PresetListSyncer::submitPresetAt(const DPreset *preset, const Index &idx, bool deferRefresh)
{
    if (!m_device)
        return nullptr;
    SubmitPresetRequest *request = m_device->submitPreset(preset, idx);
    // The caller names the slot, so nothing is reserved, but the upload's end is handled just as
    // for a reserved one.
    watchUpload(request, deferRefresh);
    return request;
}

SubmitPresetRequest *PresetListSyncer::submitPresetImageAt(const QVector<QByteArray> &images, const Index &idx,
                                                           bool deferRefresh)
{
    if (!m_device)
        return nullptr;
    SubmitPresetRequest *request = m_device->createSubmitPresetRequest(images, idx);
    watchUpload(request, deferRefresh);
    return request;
}

SubmitPresetRequest *PresetListSyncer::submitPresetAtPosition(int position, const DPreset *preset)
{
    if (!m_device)
        return nullptr;
    if (position < 0 || position >= m_presetList.count(0)) {
        // There is no slot to overwrite: the request fails rather than
        // writing over whatever the default slot holds. Nothing was stored,
        // so nothing is re-read either.
        qCWarning(lcDevices).noquote() << logPrefix() << "No preset at position" << position;
        return m_device->createSubmitPresetRequest(QVector<QByteArray>(), liveSlot);
    }
    // The position is resolved to a slot now; a list read that arrives later does not redirect
    // this upload.
    SubmitPresetRequest *request = m_device->submitPreset(preset, m_presetList.indexAt(position));
    watchUpload(request, false);
    return request;
}

SubmitPresetRequest *PresetListSyncer::uploadLivePreset(const DPreset *preset, bool up)
{
    if (!m_device)
        return nullptr;
    // The up flag becomes part of the live slot's index. watchUpload() is left out because no
    // listed slot changes; success only marks the active preset as dirty.
    SubmitPresetRequest *request = m_device->submitPreset(preset, Index(255, up, 0));
    if (request)
        connect(request, &AbstractRequest::finished, this, &PresetListSyncer::markActivePresetDirty);
    return request;
}

void PresetListSyncer::refreshActivePreset()
{
    retrieveActivePreset();
    emit activePresetChanged();
}

void PresetListSyncer::setActivePresetReferences(const Index &idx, const Index &baseIdx, bool dirty)
{
    // The first call passes this test, as both references are still empty. Later, a notification
    // and a query that report the same values lead to one signal instead of two.
    if (m_activeIdx && *m_activeIdx == idx && m_activeBaseIdx && *m_activeBaseIdx == baseIdx
        && m_activeDirty == dirty)
        return;
    m_activeIdx = idx;
    m_activeBaseIdx = baseIdx;
    m_activeDirty = dirty;
    // The position is computed from the reference just stored, so the assignments must come first.
    emit activePresetReferenceChanged(activePresetPosition(), dirty);
}

void PresetListSyncer::markActivePresetDirty()
{
    if (m_activeDirty)
        return;
    // Set locally without asking the device; the next notification or query answer replaces it
    // with the device's own value.
    m_activeDirty = true;
    emit activePresetReferenceChanged(activePresetPosition(), true);
}

ActivePresetIdRequest *PresetListSyncer::activePresetQuery() const
{
    return m_activePresetQuery.data();
}

int PresetListSyncer::positionOf(const std::optional<Index> &idx) const
{
    // An empty list has no components, so a reference that arrives before the first list read
    // gives -1.
    if (!idx || m_presetList.componentCount() == 0)
        return -1;
    return m_presetList.positionOf(*idx);
}

int PresetListSyncer::activePresetPosition() const
{
    return positionOf(m_activeIdx);
}

int PresetListSyncer::activeBasePresetPosition() const
{
    return positionOf(m_activeBaseIdx);
}

DeviceData PresetListSyncer::deviceData() const
{
    return m_device ? m_device->deviceData() : DeviceData();
}

QString PresetListSyncer::deviceName() const
{
    return m_device ? m_device->displayName() : QString();
}

QString PresetListSyncer::logPrefix() const
{
    return QStringLiteral("PLS::") + (m_device ? m_device->toString() : QString());
}

void PresetListSyncer::reportHandlerError(const std::exception &e) const
{
    qCWarning(lcDevices).noquote() << logPrefix() << "Error while handling an answer:" << e.what();
}

void PresetListSyncer::attach(SimpleCommandRequest *request, QObject *follower)
{
    // The follower may be null, for instance when a change starts no new read.
    if (request)
        request->setRelatedObject(follower);
}

DeviceIdentity deviceIdentityOfSyncer(const PresetListSyncer *syncer)
{
    return deviceIdentityOf(syncer ? syncer->device() : nullptr);
}

} // namespace Pxa
