#pragma once

#include "common/views/fixedrelativecolumnsizetableview.h"

// The manager's device table: closes an open value list as soon as the current
// cell moves away, and takes crossover presets dropped on a device row. The
// keyboard drives it: it takes the focus with a current cell that the arrows
// move (a cell's button takes the focus when its cell becomes current), and
// Return, Enter or Space use that cell's button, menu or value list; Tab goes
// on from the table to the buttons of its cells.
class DeviceManagerTableView : public FixedRelativeColumnSizeTableView
{
    Q_OBJECT
public:
    explicit DeviceManagerTableView(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
