#pragma once

#include "common/models/filtertablemodel.h"

// The crossover page's filter table: the base columns, the maximum order and a
// remove button. A row that repeats the filter type of an earlier special
// filter is marked as surplus.
class ZorDeveloperFilterTableModel : public FilterTableModel
{
    Q_OBJECT

public:
    static constexpr int MaxOrderColumn = 5;
    static constexpr int RemoveColumn = 6;

    explicit ZorDeveloperFilterTableModel(QObject *parent = nullptr);

    // The row is special and an earlier special row has the same filter type.
    bool isSurplusSpecialFilter(int row) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    QString headerText(int column) const override;
    QString columnTag(int column) const override;
    QPair<int, int> columnRangeForTag(const QString &tag) const override;
};
