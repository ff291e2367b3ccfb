#pragma once

class QAbstractItemModel;
class QAbstractItemView;
class QEvent;
class QObject;

namespace TarnixCon {

// Hands the mouse's hover over a routing table's viewport to its model (the
// cell under the mouse, or none when it leaves) through HoverRole. True when
// the event was such a hover and is consumed.
bool forwardRoutingHover(const QAbstractItemView *table, QAbstractItemModel *model, const QObject *watched,
                         const QEvent *event);

} // namespace TarnixCon
