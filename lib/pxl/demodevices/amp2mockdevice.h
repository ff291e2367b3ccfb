#pragma once

#include <QByteArray>
#include <vector>

#include "pxl/demodevices/mockcusconstore.h"
#include "pxl/demodevices/mockdevicebase.h"

namespace Pxl {

// A second-generation amplifier (device type 176) run in-process as a demo device: it
// stores preset images by Index (the live image under (255, 0, 0)), a live
// preset decoded from the live image, custom controllers with their values,
// a brand selection and a password hash, and answers the version-2 protocol.
class Amp2MockDevice : public MockDeviceBase
{
    Q_OBJECT
public:
    Amp2MockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId, QObject *parent = nullptr);


    // What a device holds when it leaves the factory, given before it is
    // operated: a preset stored under the Index as an upload stores it (the
    // preset list follows), the brand selection of its preset library, and
    // the recall of a stored preset (false when the Index holds none).
    void storePreset(const Index &index, const Pxa::DPreset &preset);
    void setBrandSelection(quint8 brand) { m_brand = brand; }
    bool recallStoredPreset(const Index &index);

    quint8 brandSelection() const { return m_brand; }
    bool hasPasswordHash() const { return !m_passwordHash.isEmpty(); }
    const MockCusConStore &cusCons() const { return m_cusCons; }

private:
    quint8 allowedCrtBits(int type, bool read) const override;
    void dispatch(MockCommand &c) override;
    void emitMonitoring() override;
    Index bodyIndex(const MockCommand &c, bool userBitZero) const;
    bool applyParameterValues(const QByteArray &payload);
    void writeDeviceData(const QByteArray &payload) override;
    void applyExtensionRecords(const QByteArray &records);
    QByteArray crossoverPresetListData() const;
    void setBrandMap(const MockCommand &c);
    void reorderPresets(const MockCommand &c);
    void activatePreset(const MockCommand &c);
    void makeActive(const Index &index, bool keepModified);
    void deletePreset(const Index &index);
    void storePresetImage(const Index &index, const QByteArray &image);
    void erase(quint8 flags);
    void resetLivePreset();
    void setCusConValue(const QByteArray &payload) override;
    void removeCusCon(const QByteArray &name) override;
    void setCusConValues(const QByteArray &name, const QByteArray &block);
    quint8 applyCusConValues(const MockCusConStore::Entry &entry, Pxa::DPreset &preset) const;
    void refreshCusConEffect() override;
    void rebuildPresetList() override;

    // The order of the listed presets as last set by a reorder; presets not
    // named in it follow in Index order.
    std::vector<Index> m_listOrder;
    quint8 m_brand = 255;
    MockCusConStore m_cusCons;
    QByteArray m_passwordHash;
};

} // namespace Pxl
