#pragma once

#include <QList>
#include <QString>

#include "pxa/cuscon/cusconctldefinition.h"
#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {

// The value of a control as the user reads it, e.g. "Bypass [Mute (-3.0 dB)]".
QString valueText(const Pxa::CusConCtlValue &value);
// The device's display name, or "ID 0x0000abcd (not found)" without a device.
QString deviceLabel(const Pxa::Device *device, quint32 uniqueId);
// "Input n" / "Output n" for the inputs and outputs of a device, else the address text.
QString channelLabel(const Pxa::TIAddr &address);
// The channels any control can connect to on the device: its four inputs,
// then the outputs its type has.
QList<Pxa::TIAddr> connectableChannels(const Pxa::Device *device, Pxa::CusConCtlType type);
// The bands of a new parametric EQ: active Bell bands at q 0.7 and 0 dB,
// spread logarithmically from 100 Hz to 10 kHz and rounded to two digits.
Pxa::CusConEqValue defaultEqValue(unsigned bandCount);
// The EQ bands that the parametric EQ controls of the list place on that
// channel of that device; a control connected twice counts twice.
int eqBandCountAt(const QList<Pxa::CusConCtlDefinition> &controls, const Pxa::Device &device,
                  const Pxa::TIAddr &address);

} // namespace Cus
} // namespace Pxl
