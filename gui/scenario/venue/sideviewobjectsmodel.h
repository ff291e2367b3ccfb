#pragma once

#include <QAbstractListModel>

class QSortFilterProxyModel;

namespace Pxl {
class AbstractPersistentObjectsModel;
class DevicesModel;
} // namespace Pxl

// The rows of the side plane selector: the scenario's loudspeaker systems,
// then its listener positions, each showing its name (column 2 of its model).
// Qt::UserRole gives the row's scenario object.
class SideViewObjectsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    SideViewObjectsModel(Pxl::DevicesModel *devices, Pxl::AbstractPersistentObjectsModel *listeners,
                         QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The first row of the object; -1 when none.
    int rowOf(QObject *object) const;
    // 0 a loudspeaker system, 1 a listener position, 2 no row.
    int rowKind(int row) const;

private:
    void forward(QSortFilterProxyModel *proxy, bool listeners);
    int offset(bool listeners) const;

    QSortFilterProxyModel *m_speakers = nullptr;
    QSortFilterProxyModel *m_positions = nullptr;
};
