#pragma once

#include <QSizePolicy>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace PxaGui {

// The small busy animation that busy cells of a table show at their right
// edge. Made once per cell (the label is the view's index widget; every label
// shows one shared movie) and found again on later calls; the caller shows or
// hides it.
QWidget *busyIndexLabel(QAbstractItemView *view, const QModelIndex &index, QSizePolicy::Policy sizePolicy);

} // namespace PxaGui
