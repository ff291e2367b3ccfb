#pragma once

#include <QLoggingCategory>

// Logging category of the demo devices.
Q_DECLARE_LOGGING_CATEGORY(lcDemo)
