/*
 * Defines the category that the auto-EQ pages' warnings are logged under.
 */
#include "scenario/autoeq/autoeqlogging.h"

Q_LOGGING_CATEGORY(lcAutoEqGui, "gui.scenario.autoeq")
