/*
 * Copies the id and name of a system's filter sets into a flat list and serves them to a view. A
 * new system replaces the whole list.
 */
#include "scenario/device/filtersetselectormodel.h"

#include "pxl/definitions/filtersetdescription.h"
#include "pxl/definitions/speakersystemdescription.h"

FiltersetSelectorModel::FiltersetSelectorModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

FiltersetSelectorModel::~FiltersetSelectorModel() = default;

void FiltersetSelectorModel::setSystemDescription(const Pxl::SpeakerSystemDescription &system)
{
    // A view drops its selection and current row on the reset, even when the same system is set
    // again.
    beginResetModel();
    m_filtersets.clear();
    const QVector<Pxl::FiltersetDescription> sets = system.filtersets();
    for (const Pxl::FiltersetDescription &set : sets) {
        if (!set.id().isEmpty())
            m_filtersets.append({set.id(), set.name()});
    }
    endResetModel();
}

int FiltersetSelectorModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list the rows themselves have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : m_filtersets.size();
}

QVariant FiltersetSelectorModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Filterset &set = m_filtersets.at(index.row());
    if (role == Qt::DisplayRole)
        return set.name.isEmpty() ? QStringLiteral("?") : set.name;
    if (role == Qt::UserRole)
        return set.id;
    return QVariant();
}
