#pragma once

#include <QLoggingCategory>

// Logging categories of the library, one per area. A message's text is only
// built when its category is enabled for the message's level; rules such as
// QT_LOGGING_RULES="pxa.link.packet.debug=true" switch them at run time.
namespace Pxa {

// Files and folders of the process (temporary folders).
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcCrypto)
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
Q_DECLARE_LOGGING_CATEGORY(lcDevices)
Q_DECLARE_LOGGING_CATEGORY(lcDsp)
// Firmware files, their identification and the firmware repository.
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
// Future observation and chaining.
Q_DECLARE_LOGGING_CATEGORY(lcFuture)
Q_DECLARE_LOGGING_CATEGORY(lcImage)
Q_DECLARE_LOGGING_CATEGORY(lcImage2)
// The device link: sockets, engines, time-outs, resends and faults.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
// The device link's trace of ordinary traffic: every packet sent and received
// and every response reported. Debug messages are off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcLinkPacket)
// The minimisers: failure and progress lines, at debug level.
Q_DECLARE_LOGGING_CATEGORY(lcOptim)
Q_DECLARE_LOGGING_CATEGORY(lcRequest)
// Keeping devices in step: connection keep-alive.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcTree)
// Firmware updates: the uploader and its upload strategies.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcXmlPreset)

} // namespace Pxa
