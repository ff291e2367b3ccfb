#pragma once

#include <QVector>
#include <memory>
#include <utility>

#include "pxa/dsp/biquadparam.h"

namespace Pxa {
class Device;
class SerialFilter;
class TIAddr;
} // namespace Pxa

namespace Pxl {
namespace Cus {

class Manager;

// An EQ band that a custom controller applies, with its active flag.
using CusConEqBand = std::pair<Pxa::BiquadParam, bool>;

// Sample rate and points of the custom controllers' EQ curves.
constexpr double CusConEqSampleRate = 48000.0;

// The EQ bands that the device's controllers apply at the node, controllers
// in the manager's order and controls in definition order; a control that
// connects the node twice lists its bands twice. Bands of a bypassed value
// set or value are inactive. A controller without values for the device
// empties the whole list.
QVector<CusConEqBand> cusConEqBands(const Manager *manager, Pxa::Device *device, const Pxa::TIAddr &node);
// The number of EQ bands the controllers' definitions place at the node.
int cusConEqBandCount(const Manager *manager, Pxa::Device *device, const Pxa::TIAddr &node);
// The active bands of cusConEqBands() in series at 48 kHz on 8193 points;
// null when there are no bands.
std::unique_ptr<Pxa::SerialFilter> cusConEqFilter(const Manager *manager, Pxa::Device *device,
                                                  const Pxa::TIAddr &node);

} // namespace Cus
} // namespace Pxl
