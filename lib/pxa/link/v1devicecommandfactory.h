#pragma once

#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

// Builds 12-byte version-1 command messages; sequence numbers come from the
// program-wide version-1 counter, one per message.
class V1DeviceCommandFactory : public AbstractDeviceCommandFactory
{
public:
    V1DeviceCommandFactory(const ConnectionInfo &info, int componentCount = 1);

    void setConnectionInfo(const ConnectionInfo &info) override { m_info = info; }
    void setComponentCount(int count) override { m_componentCount = count; }
    ConnectionInfo connectionInfo() const override { return m_info; }
    int protocolVersion() const override { return 0; }
    Commands retrievePreset(quint8 index, std::optional<quint8> component, quint8 userPreset) override;
    DeviceCommand submitPreset(const Index &index, const QByteArray &image, quint8 component) override;
    DeviceCommand erasePreset(const Index &index, quint8 component) override;
    DeviceCommand recallPreset(const Index &index, quint8 mode) override;
    Commands submitDeviceData(const QByteArray &entry, const QByteArray &extra, bool shortForm,
                              quint8 component) override;
    Commands retrieveDeviceData() override;
    Commands reorderPresets(const QByteArray &order, bool category) override;
    DeviceCommand retrieveActivePresetId() override;
    Commands retrieveDataBlock(int kind) override;
    Commands resetFlash(int flags) override;
    DeviceCommand connectionPulse(quint16 timeout, quint8 monitoringPeriod, bool forceTakeOver) override;
    // Version 1 knows one reboot message only, whatever intoBootloader says;
    // a version-1 device answers it by starting its bootloader, which then
    // fetches its firmware over TFTP from the address the message came from.
    DeviceCommand reboot(bool intoBootloader) override;

private:
    DeviceCommand make(const QByteArray &message, quint8 component, const QByteArray &payload = {}) const;
    Commands each(const QByteArray &message, const QByteArray &payload = {}, bool descending = false) const;

    ConnectionInfo m_info;
    int m_componentCount;
};

} // namespace Pxa
