#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>

#include "pxl/core/fullcurveid.h"

namespace Pxl {

// One look per curve identity, the same in every view of the designer: the
// hue follows the output channel (37 + 60 x index, wrapped into 0..359),
// inputs get a nearly grey tone; kind and side choose saturation, value,
// width and line style.
QPen penForCurve(const FullCurveId &id);
// The pen of an output channel: its total response.
QPen penForOutput(int index);
// The faint fill under filter curves (Iir, Fir, NetFilter, MasterEq, RoomEq);
// no brush for the others.
QBrush brushForCurve(const FullCurveId &id);
QPen markerPen(const FullCurveId &id);
// A vertical gradient from top (at -halfHeight) to bottom (at halfHeight).
QBrush gradientBrush(const QColor &top, const QColor &bottom, int halfHeight);

} // namespace Pxl
