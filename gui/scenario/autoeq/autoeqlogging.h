#pragma once

#include <QLoggingCategory>

// The logging category of the auto-EQ pages, dialog and editor.
Q_DECLARE_LOGGING_CATEGORY(lcAutoEqGui)
