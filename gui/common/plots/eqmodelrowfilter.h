#pragma once

#include <memory>

#include "common/models/abstracttreetablemodel.h"
#include "pxa/dsp/filter.h"

class QAbstractItemModel;

// The item roles of EQ band models: the value of a band column, and the sample
// rate in Hz of the preset behind the model.
constexpr int EqValueRole = AbstractTreeTableModel::RawValueRole;
constexpr int EqSampleRateRole = AbstractTreeTableModel::SampleRateRole;

// The filter of one EQ band row (see filterForEqRow).
std::unique_ptr<Pxa::Filter> eqModelRowFilter(const QAbstractItemModel *model, int row);
