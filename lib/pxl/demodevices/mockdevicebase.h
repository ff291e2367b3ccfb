#pragma once

#include <QByteArray>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

#include "pxa/devices/mockdevice.h"
#include "pxa/identity/devicedata.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/demodevices/mocklivemode.h"

namespace Pxa {
class DPreset;
class TreeItem;
}

namespace Pxl {

class DCRUniversal;
class MockCommand;
class MockCusConStore;

// What every demo device of this library has in common: its device
// data and extension records, the preset images it stores by Index (the
// live image under (255, 0, 0)), the live preset decoded from the live
// image, the live-mode connection and the commands' way in. A device type
// gives the CRT bits each command may carry, its dispatch and its
// monitoring record.
class MockDeviceBase : public Pxa::MockDevice
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    ~MockDeviceBase() override;

    Pxa::DeviceData deviceData() const override { return m_deviceData; }
    QVector<QByteArray> deviceDataExtensions() const override { return m_extensions; }
    quint32 uniqueId() const override { return m_uniqueId; }
    Answer handleMockCommand(const Pxa::DeviceCommand &command) override;

    // Installs the preset (the caller keeps it) as the live preset.
    void setLivePreset(const Pxa::DPreset &preset);

    const Pxa::DPreset *livePreset() const { return m_livePreset.get(); }
    bool isLiveModified() const { return m_liveModified; }

protected:
    // extensions: the extension records the device starts with; printFlags:
    // whether the commands' CRT flags are logged as they arrive.
    MockDeviceBase(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                    const QByteArray &extensions, bool printFlags, QObject *parent);

    // The CRT bits a command of this type may carry (read: a request).
    virtual quint8 allowedCrtBits(int type, bool read) const = 0;
    // Every command but the device-data read and write, the live-mode
    // connection and, on a device with custom controllers, their
    // definition, value and removal commands.
    virtual void dispatch(MockCommand &c) = 0;
    // A device-data write: bit 0 of the first byte set, extension records
    // after two bytes; else the first entry.
    virtual void writeDeviceData(const QByteArray &payload) = 0;
    // A device with custom controllers names its store; appendEntry: a
    // definition read appends the list entry to the response's payload.
    void takeCusCons(MockCusConStore *store, bool appendEntry);
    virtual void setCusConValue(const QByteArray &payload);
    virtual void removeCusCon(const QByteArray &name);
    // Writes the custom controllers' effect on the live preset into the
    // extension records (nothing on a device without them).
    virtual void refreshCusConEffect();
    // The preset list made anew from the stored images.
    virtual void rebuildPresetList() = 0;
    // Called on each monitoring period of the live mode while the device is
    // online and has a live preset.
    virtual void emitMonitoring() = 0;

    // The live preset decoded anew from the live image, and the live image
    // written anew from the live preset.
    void livePresetFromImage();
    void storeLiveImage();
    // The image stored under the Index becomes the live image; an Index that
    // holds none is refused with UnknownResource.
    void copyToLive(const Index &index);
    // The payload of an active-preset read: the live preset's modified flag,
    // the active Index with its bank.
    QByteArray activePresetAnswer() const;
    // The stored image under the Index, empty when there is none.
    QByteArray storedImage(const Index &index) const;
    // A preset image command: a read answers the stored image, a write
    // stores the block under the Index.
    void imageCommand(MockCommand &c, const Index &index);

    // Block data of a device-data read: two zero bytes, the first entry and
    // the extension records.
    QByteArray deviceDataBlock() const;
    // A device-data write of the first entry (after two bytes); a payload too
    // short for it is refused with BadRequest.
    void writeDeviceDataEntry(const QByteArray &payload);
    // Replaces the model record (kind, 50 bytes) with the last one in the records.
    void applyModelRecord(const QByteArray &records, int kind);

    // Block data of a preset-list read: the header byte (extended and
    // versioned answers), the active preset, the version record with the
    // brand when asked for, and the list's records.
    QByteArray presetListAnswer(const MockCommand &c, quint8 brand) const;
    // One extended record of the preset list.
    static QByteArray extendedRecord(quint8 flags, const Index &index, int imageSize, const QByteArray &name);
    // The preset list made anew from count extended or basic records.
    void setPresetList(const QByteArray &records, int count, bool extended);

    // The device's own data, which device-data writes change.
    Pxa::DeviceData &mutableDeviceData() { return m_deviceData; }
    // Replaces the extension record of the same kind with the record.
    void replaceExtensionRecord(const QByteArray &record);
    const Pxa::PresetInfoList &presetList() const { return m_presetList; }
    const DCRUniversal &registry() const { return *m_registry; }

    // The stored preset images by Index, the live image among them.
    const std::map<Index, QByteArray> &images() const { return m_images; }
    bool hasImage(const Index &index) const { return m_images.count(index) != 0; }
    // Stores the image under the Index; the preset list is not made anew.
    void storeImage(const Index &index, const QByteArray &image) { m_images[index] = image; }
    void eraseImage(const Index &index) { m_images.erase(index); }
    // Erases every stored image whose Index the predicate takes.
    void eraseImages(const std::function<bool(const Index &)> &which);
    void eraseAllImages() { m_images.clear(); }

    // The live preset that live commands change; null before the first image.
    Pxa::DPreset *mutableLivePreset() { return m_livePreset.get(); }
    // Whether the live preset differs from the stored preset it came from.
    void setLiveModified(bool modified) { m_liveModified = modified; }

private:
    DCRUniversal *m_registry;
    quint32 m_uniqueId;
    Pxa::DeviceData m_deviceData;
    QVector<QByteArray> m_extensions;
    Pxa::PresetInfoList m_presetList;
    std::map<Index, QByteArray> m_images;
    MockLiveMode m_liveMode;
    std::unique_ptr<Pxa::DPreset> m_livePreset;
    bool m_liveModified = false;
    bool m_printFlags;
    MockCusConStore *m_cusConStore = nullptr;
    bool m_cusConAppendsEntry = false;
};

} // namespace Pxl
