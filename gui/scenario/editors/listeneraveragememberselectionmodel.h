#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

namespace Pxl {
class ListenerAverage;
}

// The listener objects that may still join an averaging group: the names
// (column 2 of the listener objects model) of every object that is neither
// an averaging group nor already a member of the group.
class ListenerAverageMemberSelectionModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ListenerAverageMemberSelectionModel(QObject *parent = nullptr);

    // Filters anew at once and on every change of the group.
    void setAverage(Pxl::ListenerAverage *average);
    Pxl::ListenerAverage *average() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    QPointer<Pxl::ListenerAverage> m_average;
    QMetaObject::Connection m_averageConnection;
};
