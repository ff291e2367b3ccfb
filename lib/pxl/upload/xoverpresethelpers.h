#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "pxa/dsp/frequencygrid.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxl {

class PresetListRows;

// The crossover presets (type 4000) of a preset store's rows as a crossover
// preset list whose entries name their row. Presets of other types are
// skipped with a warning, and so are rows whose preset did not parse. Lets
// the list's duplicate error and the rows' out-of-range error pass.
Pxa::XoverPresetInfoList xoverPresetInfoListFromModel(PresetListRows &rows);

// An HTML list with one line per (preset name, input type id) naming the
// input that the preset refers to and the device does not have.
QString uninstalledInputReport(const QVector<QPair<QString, int>> &references);

// The grid from 0 Hz to half the sample rate is nyquistFrequencyGrid
// (pxl/curves/curvefunctions.h).

} // namespace Pxl
