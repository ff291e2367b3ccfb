#include "pxl/scenario/devicesmodel.h"

namespace Pxl {

DevicesModel::DevicesModel(QObject *parent) : QAbstractTableModel(parent) {}

} // namespace Pxl
