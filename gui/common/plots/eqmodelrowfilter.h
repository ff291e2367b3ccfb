#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <memory>

#include "pxa/dsp/filter.h"

class QAbstractItemModel;

// The item roles of EQ band models: the value of a band column, and the sample
// rate in Hz of the preset behind the model.
constexpr int EqValueRole = Qt::UserRole + 9;
constexpr int EqSampleRateRole = Qt::UserRole + 12;

// The filter of one EQ band row: its biquad (type in column 1, frequency in
// column 2, gain in column 3, Q in column 4) at the model's sample rate while
// the band is on (column 0), else a bypass. None for a type outside 0 to 10.
std::unique_ptr<Pxa::Filter> eqModelRowFilter(const QAbstractItemModel *model, int row);
