/*
 * Defines the logging categories under names that all begin with "pxa.", so one rule can address
 * them together. Only the packet trace passes a minimum level, which keeps its debug messages off
 * by default.
 */
#include "pxa/core/logcategories.h"

namespace Pxa {

Q_LOGGING_CATEGORY(lcCore, "pxa.core")
Q_LOGGING_CATEGORY(lcCrypto, "pxa.crypto")
Q_LOGGING_CATEGORY(lcDevice, "pxa.device")
Q_LOGGING_CATEGORY(lcDevices, "pxa.devices")
Q_LOGGING_CATEGORY(lcDsp, "pxa.dsp")
Q_LOGGING_CATEGORY(lcFuture, "pxa.future")
Q_LOGGING_CATEGORY(lcFirmware, "pxa.firmware")
Q_LOGGING_CATEGORY(lcImage, "pxa.image")
Q_LOGGING_CATEGORY(lcImage2, "pxa.image2")
Q_LOGGING_CATEGORY(lcLink, "pxa.link")
Q_LOGGING_CATEGORY(lcLinkPacket, "pxa.link.packet", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOptim, "pxa.optim")
Q_LOGGING_CATEGORY(lcRequest, "pxa.request")
Q_LOGGING_CATEGORY(lcSync, "pxa.sync")
Q_LOGGING_CATEGORY(lcTree, "pxa.tree")
Q_LOGGING_CATEGORY(lcUpdate, "pxa.update")
Q_LOGGING_CATEGORY(lcXmlPreset, "pxa.xmlpreset")

} // namespace Pxa
