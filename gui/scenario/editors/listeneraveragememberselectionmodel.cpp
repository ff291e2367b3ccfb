/*
 * Narrows the listener objects down to those that may still join one averaging group. setAverage()
 * ties the filter to the group's change signal, so an object that joins leaves the list and one
 * that is taken out returns. Without a group, membership bars nothing.
 */
#include "scenario/editors/listeneraveragememberselectionmodel.h"

#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobjectsmodel.h"

namespace {
constexpr int memberSelectionNameColumn = 2;
}

ListenerAverageMemberSelectionModel::ListenerAverageMemberSelectionModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void ListenerAverageMemberSelectionModel::setAverage(Pxl::ListenerAverage *average)
{
    // On the first call the connection is still empty, and disconnecting it does nothing.
    disconnect(m_averageConnection);
    m_average = average;
    if (average)
        m_averageConnection = connect(average, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                      [this] { invalidateFilter(); });
    invalidateFilter();
}

bool ListenerAverageMemberSelectionModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(sourceModel());
    if (!listeners)
        return false;
    Pxl::ListenerObject *object = listeners->listenerObjectAt(sourceRow);
    // Barring averaging groups keeps them from being nested or from containing themselves.
    if (!object || object->isRemoved() || qobject_cast<Pxl::ListenerAverage *>(object))
        return false;
    return !m_average || !m_average->memberIds().contains(object->id());
}

bool ListenerAverageMemberSelectionModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // One column is left, so callers address it as column 0.
    return sourceColumn == memberSelectionNameColumn;
}

Pxl::ListenerAverage *ListenerAverageMemberSelectionModel::average() const
{
    return m_average;
}
