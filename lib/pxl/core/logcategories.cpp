#include "pxl/core/logcategories.h"

namespace Pxl {

Q_LOGGING_CATEGORY(lcDb, "pxl.db")
Q_LOGGING_CATEGORY(lcDevices, "pxl.devices")
Q_LOGGING_CATEGORY(lcRegistry, "pxl.registry")
Q_LOGGING_CATEGORY(lcRules, "pxl.rules")

} // namespace Pxl
