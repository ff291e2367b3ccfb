#pragma once

#include <QByteArray>

#include "pxl/demodevices/mockcusconstore.h"
#include "pxl/demodevices/mockdevicebase.h"

namespace Pxl {

// A first-generation ZOR amplifier or DSP device run in-process as a demo device: stored
// preset images (user presets refer to a base preset), a live preset, custom
// controllers, inputs and master gain in its extension records, and a
// monitoring stream.
class ZorMockDevice : public MockDeviceBase
{
    Q_OBJECT
public:
    ZorMockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId, QObject *parent = nullptr);

    // Stores the image under the first free Index (i, up, 0); false (with a
    // warning) when every index of that kind is taken.
    bool addPresetImage(const QByteArray &image, bool up);
    bool addPreset(const Pxa::DPreset &preset);

    Index activePreset() const { return m_active; }
    Index basePreset() const { return m_base; }
    const MockCusConStore &cusCons() const { return m_cusCons; }

private:
    quint8 allowedCrtBits(int type, bool read) const override;
    void dispatch(MockCommand &c) override;
    void emitMonitoring() override;
    void applyParameterValues(const QByteArray &payload);
    void activatePreset();
    void notifyActivePreset();
    void rebuildPresetList() override;
    void resetToDefaults();
    void applyCusConValues(const MockCusConStore::Entry &entry, Pxa::DPreset &preset) const;
    void refreshCusConEffect() override;
    void writeDeviceData(const QByteArray &payload) override;
    void setCusConValue(const QByteArray &payload) override;
    void removeCusCon(const QByteArray &name) override;

    Index m_active{255, false, 0};
    Index m_base{0, false, 0};
    MockCusConStore m_cusCons;
};

} // namespace Pxl
