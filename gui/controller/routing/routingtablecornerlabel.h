#pragma once

#include <QLabel>

class QTableView;

namespace TarnixCon {

// The "LOGICAL CHANNELS" caption laid over a routing table's top-left corner,
// above the channel names: at (7, 0), as wide as the vertical header less 7
// and as high as the horizontal header, placed again whenever either header
// changes its geometry. Its font shrinks where the caption would not fit.
class RoutingTableCornerLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RoutingTableCornerLabel(QTableView *table);

private:
    void place();

    QTableView *m_table;
};

} // namespace TarnixCon
