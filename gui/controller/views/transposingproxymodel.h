#pragma once

#include <QAbstractProxyModel>

// Swaps rows and columns of a flat source table: proxy cell (r, c) is source
// cell (c, r). Row insertions and removals of the source become column ones of
// the proxy; column changes of the source are not followed.
class TransposingProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit TransposingProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QMetaObject::Connection> m_sourceConnections;
};
