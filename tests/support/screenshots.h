#pragma once

#include <QDir>
#include <QString>
#include <QWidget>
#include <QtTest/QtTest>

// Saves what a widget draws as "<name>.png" under the build folder's
// "screenshots" (HALCYRA_SCREENSHOT_DIR, else beside the test), so that a person
// can look at it. Fails the test when the file cannot be written.
inline QString screenshotPath(const QString &name)
{
    QString folder = qEnvironmentVariable("HALCYRA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

// A first drawing lets views create the widgets they place in their cells
// while painting; the events after it lay those out. For shots of such views,
// before SAVE_SCREENSHOT (which itself runs no events).
inline void settleForScreenshot(QWidget *widget)
{
    widget->grab();
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

#define SAVE_SCREENSHOT(widget, name)                                                                                  \
    do {                                                                                                               \
        const QString shotPath_ = screenshotPath(name);                                                                \
        QVERIFY2((widget)->grab().save(shotPath_), qPrintable(shotPath_));                                             \
    } while (false)
