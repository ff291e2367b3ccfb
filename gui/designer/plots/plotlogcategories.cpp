/*
 * Defines the logging category, which Qt's logging rules can switch by name.
 */
#include "designer/plots/plotlogcategories.h"

Q_LOGGING_CATEGORY(lcDesignerPlots, "gui.designer.plots")
