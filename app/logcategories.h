#pragma once

#include <QLoggingCategory>

// Logging categories of the program's start-up and single-instance handling.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
