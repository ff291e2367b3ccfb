#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector>
#include <functional>

#include "pxa/identity/deviceidentity.h"
#include "pxl/sync/presetsyncmanager.h"

namespace Pxa {
class TIAddr;
}

namespace Pxl {

// Keeps an active loudspeaker and the application in step: the preset it
// runs (edits of the model are not sent while it runs; the model is out of
// step until it is submitted), its stored presets, device data, name and
// user input. A change of the device's identity reads its preset list again.
class SyncManagerSpeaker : public PresetSyncManager
{
    Q_OBJECT
public:
    // Bytes of the user-input entry written to the device: type, length and
    // eight slots of eight bytes.
    static constexpr int UserInputSlots = 8;
    static constexpr int UserInputSlotSize = 8;
    static constexpr int UserInputEntrySize = 2 + UserInputSlots * UserInputSlotSize;

    // The live preset stays the caller's.
    SyncManagerSpeaker(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent = nullptr);
    ~SyncManagerSpeaker() override;

    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    QVector<int> syncCategories() const override;
    Pxa::AbstractRequest *saveAsUserPreset(const QString &name) override;
    // The one-byte form belongs to the first-generation amplifiers; a
    // speaker takes the list form only.
    Pxa::AbstractRequest *setUserInput(int input) override;
    void reloadPresetList() override;

    // Writes the user input: the first eight entries of eight bytes each.
    Pxa::AbstractRequest *setUserInputEntries(const QVector<QByteArray> &entries);
    Pxa::AbstractRequest *submitLivePreset();

    Pxa::DeviceIdentity identity() const { return m_identity; }

    // The device-data extension entry that carries the user input.
    static QByteArray userInputEntry(const QVector<QByteArray> &entries);

protected:
    void deviceDestroyed() override;
    void deviceNameWritten() override;
    // A speaker has one preset list for every preset image.
    int presetImageCategory(const Index &hint) const override;
    void takeOverReadPreset(const Pxa::DPreset &read) override;
    void presetReadEnded(ReadOutcome outcome) override;
    void livePresetWriteStep(WriteStep step, const QString &failure) override;

private:
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onDeviceDataChanged();
    void onActivePresetChanged();
    void settleDeviceData();

    Pxa::DeviceIdentity m_identity;
    QPointer<Pxa::AbstractRequest> m_userInputRequest;
};

} // namespace Pxl
