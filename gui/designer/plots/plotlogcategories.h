#pragma once

#include <QLoggingCategory>

// The designer's response plots, their curve panel and the plot group.
Q_DECLARE_LOGGING_CATEGORY(lcDesignerPlots)
