#include "controller/views/transposingproxymodel.h"

TransposingProxyModel::TransposingProxyModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

void TransposingProxyModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : qAsConst(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        m_sourceConnections
            << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                       [this](const QModelIndex &, int first, int last) {
                           beginInsertColumns(QModelIndex(), first, last);
                       })
            << connect(model, &QAbstractItemModel::rowsInserted, this, [this] { endInsertColumns(); })
            << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex &, int first, int last) {
                           beginRemoveColumns(QModelIndex(), first, last);
                       })
            << connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveColumns(); })
            << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); })
            << connect(model, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); })
            << connect(model, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                           emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
                       });
    }
    endResetModel();
}

int TransposingProxyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->columnCount();
}

int TransposingProxyModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->rowCount();
}

QModelIndex TransposingProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TransposingProxyModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex TransposingProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.column(), proxyIndex.row());
}

QModelIndex TransposingProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    return index(sourceIndex.column(), sourceIndex.row());
}

QVariant TransposingProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return QVariant();
    const Qt::Orientation swapped = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    return sourceModel()->headerData(section, swapped, role);
}
