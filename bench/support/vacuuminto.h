#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <unistd.h>

// The anchor of a save: VACUUM INTO by a connection of this process (no
// process start), then the written file flushed to the disk as a save does (a
// save is only kept once it is on the disk). The bare VACUUM INTO is timed as
// well.
struct VacuumIntoSeconds
{
    double vacuum = 0.0;
    double withFlush = 0.0;
};

inline VacuumIntoSeconds inProcessVacuumInto(QSqlDatabase &source, const QString &target)
{
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(source);
    query.prepare(QStringLiteral("VACUUM INTO ?;"));
    query.addBindValue(target);
    query.exec();
    VacuumIntoSeconds t;
    t.vacuum = timer.nsecsElapsed() * 1e-9;
    QFile file(target);
    if (file.open(QIODevice::ReadWrite))
        ::fsync(file.handle());
    t.withFlush = timer.nsecsElapsed() * 1e-9;
    return t;
}
