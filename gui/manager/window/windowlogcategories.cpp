/*
 * Defines the manager window's logging category, which logging rules address by its string.
 */
#include "manager/window/windowlogcategories.h"

Q_LOGGING_CATEGORY(lcManagerWindow, "gui.manager.window")
