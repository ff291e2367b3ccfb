/*
 * Defines the logging category that the demo devices log under.
 */
#include "manager/demodevices/demologcategories.h"

Q_LOGGING_CATEGORY(lcDemo, "gui.manager.demo")
