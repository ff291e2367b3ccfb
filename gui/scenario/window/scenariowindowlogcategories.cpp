/*
 * Defines the logging category used for the scenario window's messages.
 */
#include "scenario/window/scenariowindowlogcategories.h"

Q_LOGGING_CATEGORY(lcScenarioWindow, "gui.scenario.window")
