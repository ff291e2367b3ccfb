#pragma once

#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/basicheader.h"

namespace Pxa {

// Builds version-2 messages; every command takes the next sequence number of
// this factory.
class V2DeviceCommandFactory : public AbstractDeviceCommandFactory
{
public:
    static constexpr int NameWidth = 23;
    static constexpr int DescriptorSize = 32;

    V2DeviceCommandFactory(const ConnectionInfo &info, int componentCount = 1, quint16 firstSeqNumber = 0);

    void setConnectionInfo(const ConnectionInfo &info) override { m_info = info; }
    void setComponentCount(int count) override { m_componentCount = count; }
    ConnectionInfo connectionInfo() const override { return m_info; }
    int protocolVersion() const override { return 1; }
    quint16 nextSeqNumber() const { return m_nextSeq; }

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
    // intoBootloader: component 0xFE, payload 1 (switch to the bootloader);
    // otherwise component 0xFF, payload 0 (install an uploaded firmware).
    DeviceCommand reboot(bool intoBootloader) override;
    Commands uploadFirmware(const QByteArray &image, bool flag, quint8 component) override;
    DeviceCommand rebootDevice() override;
    Commands retrieveCusConList() override;
    DeviceCommand submitCusConDefinition(quint8 slot, const QByteArray &descriptor,
                                         const QByteArray &definition) override;
    DeviceCommand retrieveCusConDefinition(const QByteArray &name) override;
    DeviceCommand retrieveCusConValues(const QByteArray &name) override;
    DeviceCommand submitCusConValues(const QByteArray &descriptor, const QByteArray &values) override;
    DeviceCommand eraseCusCon(const QByteArray &name) override;
    DeviceCommand identify(quint8 component) override;
    DeviceCommand channelTest(quint8 a, quint8 b) override;
    Commands uploadPresetLibrary(quint8 component, const QByteArray &image, const QByteArray &leadingBytes) override;
    DeviceCommand returnToEncoderSetting() override;
    DeviceCommand liveCommands(const QByteArray &records) override;

    // The 34-byte name form: zero bytes with the Latin-1 name, at most 23
    // bytes as by a bounded C string copy, at bytes 9 to 31.
    static QByteArray nameForm(const QByteArray &utf8Name);

    // One command per component of the device (component byte 0 up to the
    // component count less one), each with this header and block data.
    Commands commandsPerComponent(const BasicHeader &header, const QByteArray &block = {});
    // The command of a message built by the caller: with block data the
    // block-start flag is set and the block size put in front of the
    // payload; the message takes this factory's next sequence number.
    DeviceCommand makeCommand(BasicHeader header, const QByteArray &block = {});

private:
    static BasicHeader prepare(quint8 type, bool request, quint8 component, const QByteArray &payload);
    Commands each(const BasicHeader &header, const QByteArray &block = {});

    ConnectionInfo m_info;
    int m_componentCount;
    quint16 m_nextSeq;
};

} // namespace Pxa
