#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

// Settings of a test of their own: QStandardPaths' test folders, the
// organisation's name and the given application name, emptied first.
inline void useEmptyTestSettings(const QString &applicationName)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(applicationName);
    QSettings().clear();
}
