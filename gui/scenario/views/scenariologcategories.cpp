/*
 * Defines the logging categories for scenario views, editors and sync code.
 */
#include "scenario/views/scenariologcategories.h"

Q_LOGGING_CATEGORY(lcScenarioViews, "gui.scenario.views")
Q_LOGGING_CATEGORY(lcScenarioEditors, "gui.scenario.editors")
Q_LOGGING_CATEGORY(lcScenarioSync, "gui.scenario.sync")
