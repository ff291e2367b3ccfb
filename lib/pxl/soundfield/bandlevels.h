#pragma once

#include <QPointF>
#include <QVector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/tables/din.h"

namespace Pxl {

// The level at a point per band of a band system, as (centre frequency in Hz,
// SPL in dB), from the lowest band up to and including the first band whose
// highest frequency point reaches 20 kHz. At least one band is computed; a
// band system without bands gives one point at the floor level.
QVector<QPointF> bandLevelsAt(const Pxa::AudioSystem &audioSystem, const Pxa::Point &point,
                              Pxa::Din::BandType bandType);

} // namespace Pxl
