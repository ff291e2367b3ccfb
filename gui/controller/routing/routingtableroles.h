#pragma once

#include <Qt>

namespace TarnixCon {

// The roles that the routing tables' delegate and channel header read. A cell
// also gives its text or check mark (DisplayRole) and whether it is set
// (EditRole, inverted by a click); a vertical header section gives the row's
// name (DisplayRole) and colour (BackgroundRole).
enum RoutingTableRole {
    // Cell, int: 0 free, 1 set, 2 set and in conflict.
    AssignmentRole = Qt::UserRole,
    // Cell, int: 0 normal, 1 a click would also change it, 2 under the mouse.
    HoverRole = Qt::UserRole + 1,
    // Vertical header, QString: the row's output numbers, for example "1/2".
    OutputListRole = Qt::UserRole + 2,
    // Vertical header, bool: the row is drawn dimmed.
    InactiveRole = Qt::UserRole + 3,
};

} // namespace TarnixCon
