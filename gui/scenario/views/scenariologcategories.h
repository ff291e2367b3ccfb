/*
 * Declares three logging categories so that several source files share them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScenarioViews)
Q_DECLARE_LOGGING_CATEGORY(lcScenarioEditors)
Q_DECLARE_LOGGING_CATEGORY(lcScenarioSync)
