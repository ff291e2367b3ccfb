/*
 * Supplies the fallback bodies for operations that a protocol version may lack, and chooses the
 * concrete factory for a peer. Each fallback logs a critical message with the protocol version and
 * hands back an empty result, so a subclass overrides just what its protocol knows.
 */
#include "pxa/link/abstractdevicecommandfactory.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/v1devicecommandfactory.h"
#include "pxa/link/v2devicecommandfactory.h"

namespace Pxa {

AbstractDeviceCommandFactory::~AbstractDeviceCommandFactory() = default;

// The returned command has no header. If it is queued all the same, the engine passes an empty
// packet to sendData() and waits for a response until its time-out.
DeviceCommand AbstractDeviceCommandFactory::unimplemented() const
{
    qCCritical(lcLink).noquote() << "Unimplemented protocol message for" << protocolVersion();
    return DeviceCommand();
}

// An empty list lets a caller that loops over the commands queue nothing.
AbstractDeviceCommandFactory::Commands AbstractDeviceCommandFactory::unimplementedList() const
{
    qCCritical(lcLink).noquote() << "Unimplemented protocol message for" << protocolVersion();
    return Commands();
}

AbstractDeviceCommandFactory::Commands AbstractDeviceCommandFactory::uploadFirmware(const QByteArray &, bool, quint8)
{
    return unimplementedList();
}
// Separate from reboot(bool), which is pure virtual and so must be provided by each concrete
// factory.
DeviceCommand AbstractDeviceCommandFactory::rebootDevice()
{
    return unimplemented();
}
AbstractDeviceCommandFactory::Commands AbstractDeviceCommandFactory::retrieveCusConList()
{
    return unimplementedList();
}
DeviceCommand AbstractDeviceCommandFactory::submitCusConDefinition(quint8, const QByteArray &, const QByteArray &)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::retrieveCusConDefinition(const QByteArray &)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::retrieveCusConValues(const QByteArray &)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::submitCusConValues(const QByteArray &, const QByteArray &)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::eraseCusCon(const QByteArray &)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::identify(quint8)
{
    return unimplemented();
}
DeviceCommand AbstractDeviceCommandFactory::channelTest(quint8, quint8)
{
    return unimplemented();
}
AbstractDeviceCommandFactory::Commands AbstractDeviceCommandFactory::uploadPresetLibrary(quint8, const QByteArray &,
                                                                                       const QByteArray &)
{
    return unimplementedList();
}
DeviceCommand AbstractDeviceCommandFactory::returnToEncoderSetting()
{
    return unimplemented();
}

DeviceCommand AbstractDeviceCommandFactory::liveCommands(const QByteArray &records)
{
    Q_UNUSED(records)
    return unimplemented();
}

AbstractDeviceCommandFactory *createDeviceCommandFactory(int protocolVersionIndex, const ConnectionInfo &info,
                                                         int componentCount, quint16 firstSeqNumber)
{
    // The index is one less than the version: 1 selects version 2, while 0 and any unexpected
    // index fall back to version 1. Only the version 2 factory takes firstSeqNumber.
    if (protocolVersionIndex == 1)
        return new V2DeviceCommandFactory(info, componentCount, firstSeqNumber);
    return new V1DeviceCommandFactory(info, componentCount);
}

} // namespace Pxa
