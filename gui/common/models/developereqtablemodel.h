#pragma once

#include "common/models/dynamiceqtablemodel.h"

// The EQ table of the designer's EQ editors: narrower columns and a shaded
// background for inactive bands.
class DeveloperEqTableModel : public DynamicEqTableModel
{
    Q_OBJECT

public:
    explicit DeveloperEqTableModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
