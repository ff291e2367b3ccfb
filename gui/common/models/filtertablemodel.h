#pragma once

#include "common/models/abstracttreetablemodel.h"

// The IIR crossover filters ("filter" elements) of an output as rows: active,
// filter type, characteristic, frequency and order. The order list follows the
// characteristic (even orders for Linkwitz-Riley, at most 10 for Bessel), and a
// change of characteristic first brings the order into that list.
class FilterTableModel : public AbstractTreeTableModel
{
    Q_OBJECT

public:
    enum Column { ActiveColumn = 0, FilterTypeColumn, CharacteristicColumn, FrequencyColumn, OrderColumn, ColumnCount };
    // Characteristic codes: the indices of its value list.
    enum Characteristic { Critical = 0, Bessel = 1, Butterworth = 2, LinkwitzRiley = 3 };

    explicit FilterTableModel(QObject *parent = nullptr);

    int orderOf(int row) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    QString headerText(int column) const override;
    QString columnTag(int column) const override;
    QPair<int, int> columnRangeForTag(const QString &tag) const override;
};
