/*
 * Shows a source model below a fixed number of extra rows by shifting row numbers. The constructor
 * passes on the source's row insertion, row removal, reset and data signals with the same shift,
 * so views on the proxy keep in step. Reads of an extra row go to extraRowData, other reads
 * through mapToSource to the source.
 */
#include "common/models/abstractextrarowproxymodel.h"

namespace PxaGui {

AbstractExtraRowProxyModel::AbstractExtraRowProxyModel(QAbstractItemModel *source, int extraRows, QObject *parent)
    : QAbstractProxyModel(parent)
    , m_extraRows(extraRows)
{
    setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // With 2 extra rows, source rows 0 to 1 are announced as 2 to 3. The begin and end
                // calls must enclose the source's own change, because rowCount reads the source
                // directly.
                beginInsertRows(QModelIndex(), first + m_extraRows, last + m_extraRows);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this]() { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                beginRemoveRows(QModelIndex(), first + m_extraRows, last + m_extraRows);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this]() { endRemoveRows(); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this]() { endResetModel(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
            });
}

QModelIndex AbstractExtraRowProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks against rowCount and columnCount, so extra rows pass and positions outside
    // the model give an invalid index.
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex AbstractExtraRowProxyModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int AbstractExtraRowProxyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    // The extra rows remain when the source is empty.
    return sourceModel()->rowCount() + m_extraRows;
}

int AbstractExtraRowProxyModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return sourceModel()->columnCount();
}

QVariant AbstractExtraRowProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.row() < m_extraRows)
        return extraRowData(index, role);
    return sourceModel()->data(mapToSource(index), role);
}

Qt::ItemFlags AbstractExtraRowProxyModel::flags(const QModelIndex &index) const
{
    // Tested before the base class is asked, since an extra row has no source index to take flags
    // from.
    if (index.isValid() && index.row() < m_extraRows)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QAbstractProxyModel::flags(index);
}

QModelIndex AbstractExtraRowProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // Extra rows map to an invalid index. With 2 of them, proxy row 5 is source row 3.
    if (!proxyIndex.isValid() || proxyIndex.row() < m_extraRows || !sourceModel())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row() - m_extraRows, proxyIndex.column());
}

QModelIndex AbstractExtraRowProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return QModelIndex();
    // The reverse shift: source row 3 becomes proxy row 5.
    return index(sourceIndex.row() + m_extraRows, sourceIndex.column());
}

} // namespace PxaGui
