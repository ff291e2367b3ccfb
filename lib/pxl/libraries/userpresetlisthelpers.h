#pragma once

#include <QModelIndexList>
#include <QStringList>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"
#include "pxl/libraries/userpresetlistmodel.h"

namespace Pxl {

// The name of every row, in row order; equal names are all kept.
QStringList presetNamesOf(const QVector<UserPresetListModel::Row> &rows);

// The preset index of the row of every model index, in the order of the
// model indexes; the column is ignored. Every model index must address a
// preset row of the model.
QVector<Pxa::PresetInfoList::Index> presetIndexesOf(const QModelIndexList &indexes,
                                                    const UserPresetListModel &model);

} // namespace Pxl
