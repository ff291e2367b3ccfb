#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <exception>
#include <optional>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {

class AbstractRequest;
class ActivePresetIdRequest;
class DPreset;
class RetrievePresetRequest;
class SimpleCommandRequest;
class SubmitPresetRequest;

// The application's copy of a device's preset list and active preset
// references, and the one place through which presets are read, recalled,
// erased, reordered and stored on the device. Every operation that changes
// what the device stores re-reads what it changed afterwards, unless the
// caller defers that and reads once at the end.
class PresetListSyncer : public QObject
{
    Q_OBJECT
public:
    using Index = PresetInfoList::Index;

    // The device is also the parent.
    explicit PresetListSyncer(Device *device);
    ~PresetListSyncer() override;

    // Reading. Every returned request is running and deletes itself when it ends.
    virtual AbstractRequest *retrievePresetList();
    ActivePresetIdRequest *retrieveActivePreset();
    RetrievePresetRequest *retrieveLivePreset();
    RetrievePresetRequest *retrieveLivePreset(quint8 component);
    RetrievePresetRequest *retrievePreset(const Index &idx);
    RetrievePresetRequest *retrievePreset(const Index &idx, quint8 component);
    // Component 254 takes the position in the first component's list.
    RetrievePresetRequest *retrievePresetAt(int position, quint8 component);

    // The slot the device reports as its current preset in its device data.
    virtual Index currentPresetIndex(const DeviceData &data) const = 0;

    // Recalling.
    SimpleCommandRequest *recallPreset(const Index &idx, int flags);
    // A position outside the list recalls the live slot.
    SimpleCommandRequest *recallPresetAtPosition(int position, int flags);
    SimpleCommandRequest *returnToEncoderSetting();

    // Changing the stored presets.
    SimpleCommandRequest *erasePreset(const Index &idx, bool deferRefresh, quint8 component);
    SimpleCommandRequest *reorderPresets(const QList<int> &presetNumbers, bool flag);
    // Reserve a free slot from the hint and store the preset there; throws
    // SchedulePresetIdxFailed when there is none.
    SubmitPresetRequest *uploadPreset(const DPreset *preset, const Index &hint, bool deferRefresh);
    SubmitPresetRequest *submitPresetImage(const QVector<QByteArray> &images, const Index &hint);
    SubmitPresetRequest *submitPresetAt(const DPreset *preset, const Index &idx, bool deferRefresh);
    SubmitPresetRequest *submitPresetImageAt(const QVector<QByteArray> &images, const Index &idx,
                                             bool deferRefresh);
    SubmitPresetRequest *submitPresetAtPosition(int position, const DPreset *preset);
    SubmitPresetRequest *uploadLivePreset(const DPreset *preset, bool up);

    // Brings the whole copy, or only the active preset references, up to date.
    virtual void refreshAll() = 0;
    virtual void refreshActivePreset();

    // Active preset references: signals only when something changed.
    void setActivePresetReferences(const Index &idx, const Index &baseIdx, bool dirty);
    void markActivePresetDirty();

    Device *device() const;
    const PresetInfoList &presetList() const { return m_presetList; }
    std::optional<Index> activeIdx() const { return m_activeIdx; }
    std::optional<Index> activeBaseIdx() const { return m_activeBaseIdx; }
    bool activeDirty() const { return m_activeDirty; }
    std::optional<quint8> listVersion() const { return m_listVersion; }
    ActivePresetIdRequest *activePresetQuery() const;
    // -1 when the reference is absent or no list has been read.
    int activePresetPosition() const;
    int activeBasePresetPosition() const;
    DeviceData deviceData() const;
    QString deviceName() const;
    QString logPrefix() const;

signals:
    void presetListRetrievalFailed();
    void retrievedPresetList(Pxa::Device *device);
    void activePresetReferenceChanged(int position, bool dirty);
    void activePresetChanged();

protected:
    virtual Index reserveUploadIndex(const Index &hint) = 0;
    virtual void afterErase(SimpleCommandRequest *request, const Index &idx, bool deferRefresh) = 0;
    virtual void afterReorder(SimpleCommandRequest *request) = 0;
    virtual void watchUpload(SubmitPresetRequest *request, bool deferRefresh) = 0;

    // The plain list read, whatever a subclass adds to retrievePresetList().
    AbstractRequest *readPresetList();
    // The request becomes the related object of the request that caused it.
    static void attach(SimpleCommandRequest *request, QObject *follower);
    // A handler of request signals that lets nothing thrown leave the slot.
    template<typename F>
    auto guarded(F handler)
    {
        return [this, handler]() {
            try {
                handler();
            } catch (const std::exception &e) {
                reportHandlerError(e);
            }
        };
    }
    void reportHandlerError(const std::exception &e) const;

private:
    int positionOf(const std::optional<Index> &idx) const;

    QPointer<Device> m_device;
    PresetInfoList m_presetList;
    std::optional<Index> m_activeIdx;
    std::optional<Index> m_activeBaseIdx;
    std::optional<quint8> m_listVersion;
    bool m_activeDirty = false;
    QPointer<ActivePresetIdRequest> m_activePresetQuery;
};

// The identity of the syncer's device; vendor 255, type 0 and no model ids
// without a syncer or device.
DeviceIdentity deviceIdentityOfSyncer(const PresetListSyncer *syncer);

} // namespace Pxa
