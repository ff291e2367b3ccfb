#pragma once

#include <QCoreApplication>
#include <QtGlobal>

namespace FuzzSupport {

// What every fuzz harness needs before its first input: an application object
// (timers, deferred deletion and the event loop need one) and no log output,
// which would only slow the run down. Idempotent.
inline void startQuietApplication()
{
    static const bool started = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        return true;
    }();
    Q_UNUSED(started)
}

} // namespace FuzzSupport
