/*
 * Gives the logging categories the names that Qt's filter rules match.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcStartup, "app.startup")
Q_LOGGING_CATEGORY(lcInstance, "app.instance")
