/*
 * Reads names and preset indexes out of the model's rows.
 */
#include "pxl/libraries/userpresetlisthelpers.h"

namespace Pxl {

QStringList presetNamesOf(const QVector<UserPresetListModel::Row> &rows)
{
    QStringList names;
    names.reserve(rows.size());
    for (const UserPresetListModel::Row &row : rows)
        names.append(row.name);
    return names;
}

QVector<Pxa::PresetInfoList::Index> presetIndexesOf(const QModelIndexList &indexes, const UserPresetListModel &model)
{
    QVector<Pxa::PresetInfoList::Index> result(indexes.size());
    // The trailing new-preset row is no part of rows(), so callers must drop its index first, as
    // mimeData does.
    for (int i = 0; i < indexes.size(); ++i)
        result[i] = model.rows().at(indexes.at(i).row()).index;
    return result;
}

} // namespace Pxl
