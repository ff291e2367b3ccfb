#pragma once

#include <QTableView>

// A table view that tracks the row under the mouse, so that delegates can paint
// a whole row as hovered.
class RowWiseHoverTableView : public QTableView
{
    Q_OBJECT

public:
    explicit RowWiseHoverTableView(QWidget *parent = nullptr);

    // The row under the mouse; -1 over no row.
    int hoveredRow() const { return m_hoveredRow; }

signals:
    void hoveredRowChanged(int row);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_hoveredRow = -1;
};
