#pragma once

#include "common/views/fixedrelativecolumnsizetableview.h"

// The manager's device table: closes an open value list as soon as the current
// cell moves away, and takes crossover presets dropped on a device row.
class DeviceManagerTableView : public FixedRelativeColumnSizeTableView
{
    Q_OBJECT
public:
    explicit DeviceManagerTableView(QWidget *parent = nullptr);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
