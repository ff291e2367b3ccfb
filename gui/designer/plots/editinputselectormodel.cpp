/*
 * Keeps a sorted list of the distinct input types found in a preset and exposes it as a list
 * model. The preset's signals lead to refresh(), which compares the types now in use with the rows
 * held and announces just the differences. With a null preset, or one that has been destroyed,
 * refresh() leaves the list empty.
 */
#include "designer/plots/editinputselectormodel.h"

#include <algorithm>

#include "pxa/preset/dpreset.h"
#include "pxa/tables/globaltables.h"
#include "pxa/tree/tiba.h"

namespace {

const Pxa::TIBA &inputTypeSelectorPattern()
{
    static const Pxa::TIBA pattern = Pxa::makeAddressPatternList({"device", "input", Pxa::AnyIndex, "inputtype"});
    return pattern;
}

} // namespace

EditInputSelectorModel::EditInputSelectorModel(Pxa::DPreset *preset, QObject *parent)
    : QAbstractListModel(parent), m_preset(preset)
{
    if (preset) {
        connect(preset, &Pxa::DPreset::valueChanged, this, &EditInputSelectorModel::onValueChanged);
        connect(preset, &Pxa::DPreset::structureChanged, this, &EditInputSelectorModel::onStructureChanged);
        connect(preset, &Pxa::DPreset::presetChanged, this, &EditInputSelectorModel::refresh);
    }
    refresh();
}

int EditInputSelectorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_types.size();
}

QVariant EditInputSelectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_types.size())
        return QVariant();
    const int type = m_types.at(index.row());
    if (role == Qt::DisplayRole)
        return Pxa::userInputNames().value(type);
    if (role == Qt::UserRole)
        return type;
    return QVariant();
}

// Removes stale rows first, then inserts missing ones. With rows {1, 4} and preset values 4, 2, 2,
// row 1 goes, 2 is inserted before 4, and the second 2 is skipped, giving {2, 4}.
void EditInputSelectorModel::refresh()
{
    QList<int> wanted;
    if (m_preset) {
        for (const Pxa::TreeItem *item : m_preset->itemsMatching(inputTypeSelectorPattern())) {
            bool ok = false;
            const int type = item->value().toInt(&ok);
            // A value that is no integer counts as type 0.
            wanted.append(ok ? type : 0);
        }
    }
    std::sort(wanted.begin(), wanted.end());
    // The row advances only when its type stays, because a removal moves the next type into the
    // same row.
    for (int row = 0; row < m_types.size();) {
        if (wanted.contains(m_types.at(row))) {
            ++row;
            continue;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_types.removeAt(row);
        endRemoveRows();
    }
    for (int type : qAsConst(wanted)) {
        if (m_types.contains(type))
            continue;
        // The binary search needs m_types in ascending order, which inserting at this position
        // preserves.
        const auto at = std::upper_bound(m_types.begin(), m_types.end(), type);
        const int row = int(at - m_types.begin());
        beginInsertRows(QModelIndex(), row, row);
        m_types.insert(row, type);
        endInsertRows();
    }
}

void EditInputSelectorModel::onValueChanged(const Pxa::TIAddr &address)
{
    if (inputTypeSelectorPattern().matches(address))
        refresh();
}

// Only changes directly below the device root matter here; edits to values arrive through
// onValueChanged().
void EditInputSelectorModel::onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &)
{
    if (parent == Pxa::TIAddr::deviceRoot())
        refresh();
}
