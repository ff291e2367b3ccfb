#include "manager/doctor/inconsistentpresetsbystatemodel.h"

InconsistentPresetsByStateModel::InconsistentPresetsByStateModel(InconsistentPresetListModel *source,
                                                                 QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
}

void InconsistentPresetsByStateModel::setAcceptedStates(
    const QVector<InconsistentPresetListModel::ExtPresetState> &states)
{
    m_accepted = states;
    invalidateFilter();
}

bool InconsistentPresetsByStateModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || !m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return false;
    return m_accepted.contains(m_source->extStateAt(sourceRow));
}

RepairPresetLibRequest::Target InconsistentPresetsByStateModel::repairTargetAt(int row) const
{
    RepairPresetLibRequest::Target target;
    const QModelIndex cell = index(row, 0);
    const QVariant idx = data(cell, InconsistentPresetListModel::IndexRole);
    if (idx.canConvert<Pxa::PresetInfoList::Index>())
        target.index = idx.value<Pxa::PresetInfoList::Index>();
    const QVariant components = data(cell, InconsistentPresetListModel::ComponentsRole);
    if (components.canConvert<QVector<int>>())
        target.components = components.value<QVector<int>>();
    if (m_source && m_source->isOnAllComponents(target.components))
        target.components.clear();
    return target;
}
