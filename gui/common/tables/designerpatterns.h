#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace PxaGui {

// Fixed numbers, address patterns and keys of the preset designer and the
// scenario tool.
namespace DesignerPatterns {

// A configuration page copies the values of the first patterns from another
// preset and replaces the items of the second patterns by copies.
struct PageCopyPatterns
{
    Pxa::TIBA values;
    Pxa::TIBA items;
};

// Device types for which the designer disables one of its actions: 134, 64.
const QVector<int> &excludedDeviceTypes();
// Tested in this order against the project; the zeros are skipped.
const QVector<int> &designerNumbers();

// /device/input[*]/inputtype
const Pxa::TIBA &inputTypePattern();
// /device/input[*]: the inputs whose "eq" children the EQ page copies pairwise.
const Pxa::TIBA &inputPattern();

const PageCopyPatterns &basicPagePatterns();
const PageCopyPatterns &crossoverPagePatterns();
const PageCopyPatterns &eqPagePatterns();
const PageCopyPatterns &inputPagePatterns();
const PageCopyPatterns &limiterPagePatterns();

// /device[0]/input[0]/fir[0], edited by the scenario editors of device presets.
const Pxa::TIAddr &firAddress();
// Keys of persistent objects whose change redraws a scenario plot.
const QStringList &redrawKeys();

} // namespace DesignerPatterns

} // namespace PxaGui
