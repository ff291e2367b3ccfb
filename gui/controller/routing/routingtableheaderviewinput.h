#pragma once

#include <QHeaderView>

namespace TarnixCon {

// The vertical header of the routing tables: each section is a bar in the
// channel's colour, rounded on the left, with the channel's output numbers in
// bold and its name beside them; inactive channels are drawn dimmed.
class RoutingTableHeaderViewInput : public QHeaderView
{
    Q_OBJECT

public:
    explicit RoutingTableHeaderViewInput(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace TarnixCon
