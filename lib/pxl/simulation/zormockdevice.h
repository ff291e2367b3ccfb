#pragma once

#include <QByteArray>
#include <QVector>
#include <map>
#include <memory>

#include "pxa/devices/mockdevice.h"
#include "pxa/identity/devicedata.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/simulation/mockcusconstore.h"
#include "pxl/simulation/mocklivemode.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class DCRUniversal;
class MockCommand;

// A first-generation ZOR amplifier or DSP device simulated in-process: stored
// preset images (user presets refer to a base preset), a live preset, custom
// controllers, inputs and master gain in its extension records, and a
// monitoring stream.
class ZorMockDevice : public Pxa::MockDevice
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    ZorMockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                  QObject *parent = nullptr);
    ~ZorMockDevice() override;

    Pxa::DeviceData deviceData() const override { return m_deviceData; }
    QVector<QByteArray> deviceDataExtensions() const override { return m_extensions; }
    quint32 uniqueId() const override { return m_uniqueId; }
    Answer handleMockCommand(const Pxa::DeviceCommand &command) override;

    // Installs the preset (the caller keeps it) as the live preset.
    void setLivePreset(const Pxa::DPreset &preset);
    // Stores the image under the first free Index (i, up, 0); false (with a
    // warning) when every index of that kind is taken.
    bool addPresetImage(const QByteArray &image, bool up);
    bool addPreset(const Pxa::DPreset &preset);

    const Pxa::DPreset *livePreset() const { return m_livePreset.get(); }
    Index activePreset() const { return m_active; }
    Index basePreset() const { return m_base; }
    bool isLiveModified() const { return m_liveModified; }
    const MockCusConStore &cusCons() const { return m_cusCons; }

private:
    void dispatch(MockCommand &c);
    void livePresetFromImage();
    void storeLiveImage();
    void applyParameterValues(const QByteArray &payload);
    void activatePreset();
    void notifyActivePreset();
    void rebuildPresetList();
    void resetToDefaults();
    void applyCusConValues(const MockCusConStore::Entry &entry, Pxa::DPreset &preset) const;
    void refreshCusConEffect();
    void writeDeviceData(const QByteArray &payload);
    void setCusConValue(const QByteArray &payload);
    void removeCusCon(const QByteArray &name);
    void emitMonitoring();

    DCRUniversal *m_registry;
    quint32 m_uniqueId;
    Index m_active{255, false, 0};
    Index m_base{0, false, 0};
    Pxa::DeviceData m_deviceData;
    QVector<QByteArray> m_extensions;
    Pxa::PresetInfoList m_presetList;
    std::map<Index, QByteArray> m_images;
    MockCusConStore m_cusCons;
    MockLiveMode m_liveMode;
    std::unique_ptr<Pxa::DPreset> m_livePreset;
    bool m_liveModified = false;
};

} // namespace Pxl
