#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector>
#include <functional>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxa {
class TIAddr;
}

namespace Pxl {

// Keeps an active loudspeaker and the application in step: the preset it
// runs (edits of the model are not sent while it runs; the model is out of
// step until it is submitted), its stored presets, device data, name and
// user input. A change of the device's identity reads its preset list again.
class SyncManagerSpeaker : public SyncManagerBase
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    // Bytes of the user-input entry written to the device: type, length and
    // eight slots of eight bytes.
    static constexpr int UserInputSlots = 8;
    static constexpr int UserInputSlotSize = 8;
    static constexpr int UserInputEntrySize = 2 + UserInputSlots * UserInputSlotSize;

    // The live preset stays the caller's.
    SyncManagerSpeaker(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent = nullptr);
    ~SyncManagerSpeaker() override;

    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    const Pxa::PresetDescription *presetDescription() const override;
    QVector<int> syncCategories() const override;
    QString newUserPresetName() const override;
    Pxa::AbstractRequest *saveAsUserPreset(const QString &name) override;
    Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *userPreset, bool owned) override;
    Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &images, const Index &hint) override;
    // The one-byte form belongs to the first-generation amplifiers; a
    // speaker takes the list form only.
    Pxa::AbstractRequest *setUserInput(int input) override;
    Pxa::AbstractRequest *recallPreset(const Index &index) override;
    void reloadPresetList() override;
    void reloadDeviceData() override;

    // Writes the user input: the first eight entries of eight bytes each.
    Pxa::AbstractRequest *setUserInputEntries(const QVector<QByteArray> &entries);
    // Throws IllegalDeviceName, before any request is made, for a name the
    // device does not take.
    void submitDeviceName(const QString &name);
    Pxa::AbstractRequest *submitLivePreset();

    Pxa::DPreset *livePreset() const { return m_livePreset.data(); }
    Pxa::DeviceIdentity identity() const { return m_identity; }
    bool isAwaitingRecall() const { return m_awaitingRecall; }
    Pxa::AbstractRequest *resyncRequest() const { return m_resyncRequest.data(); }
    Pxa::AbstractRequest *presetListRequest() const { return m_presetListRequest.data(); }

    // The device-data extension entry that carries the user input.
    static QByteArray userInputEntry(const QVector<QByteArray> &entries);

protected:
    void deviceDestroyed() override;

private:
    struct Callbacks
    {
        std::function<void()> onSuccess;
        std::function<void()> onFailure;
        bool followPresetState = false;
    };

    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onDeviceDataChanged();
    void onActivePresetChanged();
    void settleDeviceData();
    void onResyncFinished(Pxa::AbstractRequest *request);
    void finishWaiters(QVector<Callbacks> &waiters, bool succeeded);
    void dropPresetRequests();
    Pxa::AbstractRequest *submitDeviceDataOf(const Pxa::DeviceData &data, const QByteArray &extra, bool rawOnly);

    QPointer<Pxa::Device> m_device;
    QPointer<Pxa::PresetListSyncer> m_syncer;
    QPointer<Pxa::DPreset> m_livePreset;
    Pxa::DeviceIdentity m_identity;
    QPointer<Pxa::AbstractRequest> m_nameRequest;
    QPointer<Pxa::AbstractRequest> m_deviceDataRequest;
    QPointer<Pxa::AbstractRequest> m_userInputRequest;
    QPointer<Pxa::AbstractRequest> m_presetSubmitRequest;
    QPointer<Pxa::AbstractRequest> m_resyncRequest;
    QPointer<Pxa::AbstractRequest> m_recallRequest;
    QPointer<Pxa::AbstractRequest> m_presetListRequest;
    bool m_awaitingRecall = false;
    QVector<Callbacks> m_resyncWaiters;
    QVector<Callbacks> m_submitWaiters;
};

} // namespace Pxl
