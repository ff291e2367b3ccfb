#pragma once

#include <QLoggingCategory>

// Logging category of the manager window.
Q_DECLARE_LOGGING_CATEGORY(lcManagerWindow)
