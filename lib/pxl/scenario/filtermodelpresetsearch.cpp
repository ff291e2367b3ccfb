#include "pxl/scenario/filtermodelpresetsearch.h"

#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/scenariopresetsmodel.h"

namespace Pxl {

FilterModelPresetSearch::FilterModelPresetSearch(ScenarioPresetsModel *source, QObject *parent)
    : FilterModelPresetSearch(source, source, parent)
{
}

FilterModelPresetSearch::FilterModelPresetSearch(QAbstractItemModel *source, ScenarioPresetsModel *presets,
                                                 QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_presets(presets)
{
    setSourceModel(source);
}

int FilterModelPresetSearch::presetCount() const
{
    return sourceModel() ? sourceModel()->rowCount() - 1 : 0;
}

int FilterModelPresetSearch::proxyRowOf(const AbstractPersistentObject *preset) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (presetObjectOf(index(row, 0)) == preset)
            return row;
    }
    return -1;
}

void FilterModelPresetSearch::setSearchText(const QString &text)
{
    m_searchText = text;
    invalidateFilter();
}

bool FilterModelPresetSearch::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    AbstractPersistentObject *preset = sourceModel() ? presetObjectOf(sourceModel()->index(sourceRow, 0)) : nullptr;
    if (!preset || preset->id() == 1)
        return false;
    if (m_searchText.isEmpty() || preset->name().contains(m_searchText, Qt::CaseInsensitive))
        return true;
    if (!m_presets)
        return false;
    for (const QString &name : m_presets->searchNames(preset)) {
        if (name.contains(m_searchText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

AbstractPersistentObject *presetObjectOf(const QModelIndex &index)
{
    return qvariant_cast<AbstractPersistentObject *>(index.data(AbstractPersistentObjectsModel::ObjectRole));
}

} // namespace Pxl
