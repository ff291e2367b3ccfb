#pragma once

#include "common/models/eqtablemodel.h"

// The EQ table with a sixth column that holds a remove button per row,
// enabled while the channel may lose a band.
class DynamicEqTableModel : public EqTableModel
{
    Q_OBJECT

public:
    static constexpr int RemoveColumn = 5;

    explicit DynamicEqTableModel(QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    QPair<int, int> columnRangeForTag(const QString &tag) const override;
};
