#pragma once

#include <QByteArray>
#include <QList>

#include "pxa/cuscon/cuscontypes.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {
class AbstractDeviceCommandFactory;
class BinaryConverter;
} // namespace Pxa

namespace Pxl {
namespace Cus {

// A custom controller's live value command: message type 14 whose payload is
// a 27-byte record followed by the value bytes.
//   byte 0      flags: bit 0 = the control's bypass; bit 1 = the command sets
//               the whole controller's bypass flag
//   byte 1      0
//   bytes 2-24  the controller's id, zero padded (no closing zero at 23 bytes)
//   byte 25     control index (0xFF for the controller's bypass flag)
//   byte 26     control type (0xFF for the controller's bypass flag)
constexpr int CusConLiveRecordSize = 27;
constexpr quint8 CusConLiveMessageType = 0x0E;

QByteArray cusConLiveRecord(quint8 flags, const QByteArray &id, quint8 ctlIndex, quint8 ctlType);

// The payload that brings control ctlIndex of the values into a device, its
// value encoded by the device's converter as in a value block; for ctlIndex
// -1 the controller's bypass flag, one byte 0x01 or 0x00 (no converter
// needed). ctlIndex must be -1 or an index of values.ctlValues. Throws
// IllegalCusConValue without a converter, and what the converter throws for a
// value it cannot encode.
QByteArray cusConLivePayload(const QByteArray &id, int ctlIndex, const Pxa::CusConValues &values,
                             const Pxa::BinaryConverter *converter);

// The payload of the test command, which makes one device disagree with the
// others: flags 0, control 0 of that type, fixed value bytes (gain 00 42 00,
// delay 666, mute 01, nothing for other types).
QByteArray cusConTestPayload(const QByteArray &id, Pxa::CusConCtlType type);

// The command of a payload for a second-generation device: a live command
// carries the flag EXP and component 255, the test command neither. Empty for
// a device of the first generation, which has no custom controllers.
QList<Pxa::DeviceCommand> cusConLiveCommands(Pxa::AbstractDeviceCommandFactory *factory, const QByteArray &payload,
                                             bool live);

} // namespace Cus
} // namespace Pxl
