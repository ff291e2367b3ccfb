#pragma once

#include <QAbstractProxyModel>

namespace PxaGui {

// A flat proxy that puts n extra rows above its source's rows: rows 0 to n - 1
// are the subclass's own (extraRowData), row r >= n shows source row r - n.
class AbstractExtraRowProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    AbstractExtraRowProxyModel(QAbstractItemModel *source, int extraRows, QObject *parent = nullptr);

    int extraRowCount() const { return m_extraRows; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Extra rows are enabled and selectable; other rows as the source says.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

protected:
    // The data of an extra row (index.row() < extraRowCount()).
    virtual QVariant extraRowData(const QModelIndex &index, int role) const = 0;

private:
    int m_extraRows;
};

} // namespace PxaGui
