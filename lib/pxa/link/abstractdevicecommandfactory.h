#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

// The vocabulary of device commands. Each device owns one factory of its
// protocol version; the factory builds commands and sends nothing.
class AbstractDeviceCommandFactory
{
public:
    using Index = PresetInfoList::Index;
    using Commands = QList<DeviceCommand>;

    virtual ~AbstractDeviceCommandFactory();

    virtual void setConnectionInfo(const ConnectionInfo &info) = 0;
    virtual void setComponentCount(int count) = 0;
    virtual ConnectionInfo connectionInfo() const = 0;
    virtual int protocolVersion() const = 0;
    virtual Commands retrievePreset(quint8 index, std::optional<quint8> component, quint8 userPreset) = 0;
    virtual DeviceCommand submitPreset(const Index &index, const QByteArray &image, quint8 component) = 0;
    virtual DeviceCommand erasePreset(const Index &index, quint8 component) = 0;
    virtual DeviceCommand recallPreset(const Index &index, quint8 mode) = 0;
    virtual Commands submitDeviceData(const QByteArray &entry, const QByteArray &extra, bool shortForm,
                                      quint8 component) = 0;
    virtual Commands retrieveDeviceData() = 0;
    virtual Commands reorderPresets(const QByteArray &order, bool category) = 0;
    virtual DeviceCommand retrieveActivePresetId() = 0;
    virtual Commands retrieveDataBlock(int kind) = 0;
    virtual Commands resetFlash(int flags) = 0;
    virtual DeviceCommand connectionPulse(quint16 timeout, quint8 monitoringPeriod, bool forceTakeOver) = 0;
    // The reboot message (type 0x0C in version 2). intoBootloader true
    // switches the device to its bootloader: in version 2 component 0xFE with
    // payload 1; in version 1 the reboot message, which brings a version-1
    // device into its bootloader, from where it fetches "firmware.bin" over
    // TFTP. false, in version 2, is component 0xFF with payload 0: after a
    // firmware upload it makes the device install the uploaded firmware.
    virtual DeviceCommand reboot(bool intoBootloader) = 0;

    // Operations that version-1 devices do not know: the defaults log and
    // return an empty command (no header) or an empty list.
    virtual Commands uploadFirmware(const QByteArray &image, bool flag, quint8 component);
    virtual DeviceCommand rebootDevice();
    virtual Commands retrieveCusConList();
    virtual DeviceCommand submitCusConDefinition(quint8 slot, const QByteArray &descriptor,
                                                 const QByteArray &definition);
    virtual DeviceCommand retrieveCusConDefinition(const QByteArray &name);
    virtual DeviceCommand retrieveCusConValues(const QByteArray &name);
    virtual DeviceCommand submitCusConValues(const QByteArray &descriptor, const QByteArray &values);
    virtual DeviceCommand eraseCusCon(const QByteArray &name);
    virtual DeviceCommand identify(quint8 component);
    virtual DeviceCommand channelTest(quint8 a, quint8 b);
    virtual Commands uploadPresetLibrary(quint8 component, const QByteArray &image, const QByteArray &leadingBytes);
    virtual DeviceCommand returnToEncoderSetting();
    // One message of live command records (each record's 16 bytes followed
    // by its payload), sent to the device's running preset.
    virtual DeviceCommand liveCommands(const QByteArray &records);

private:
    DeviceCommand unimplemented() const;
    Commands unimplementedList() const;
};

// A factory for a protocol version index: 1 gives version 2, anything else
// version 1. The caller owns it.
AbstractDeviceCommandFactory *createDeviceCommandFactory(int protocolVersionIndex, const ConnectionInfo &info,
                                                         int componentCount, quint16 firstSeqNumber);

} // namespace Pxa
