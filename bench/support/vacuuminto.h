#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <cstdio>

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

// Times `save()` (wall time, the benchmark's iteration time) in each
// iteration beside the anchor: an in-process VACUUM INTO of `samePages` (a
// file that holds the pages the save writes) into `anchorTarget` and a flush.
// Records the anchor's counters (anchor_ms, x_anchor, vacuum_only_ms,
// x_vacuum_only), prints them after `what` and returns the ratio to the
// anchor.
template<typename Save>
double timeSaveBesideVacuumInto(benchmark::State &state, const char *what, const QString &samePages,
                                const QString &anchorTarget, Save save)
{
    double own = 0.0, anchor = 0.0, vacuum = 0.0;
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_vacuum_into"));
        copy.setDatabaseName(samePages);
        copy.open();
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            save();
            const double seconds = timer.nsecsElapsed() * 1e-9;
            own += seconds;
            state.SetIterationTime(seconds);
            const VacuumIntoSeconds t = inProcessVacuumInto(copy, anchorTarget);
            anchor += t.withFlush;
            vacuum += t.vacuum;
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_vacuum_into"));
    const double n = double(state.iterations());
    state.counters["anchor_ms"] = anchor * 1e3 / n;
    state.counters["x_anchor"] = own / anchor;
    state.counters["vacuum_only_ms"] = vacuum * 1e3 / n;
    state.counters["x_vacuum_only"] = own / vacuum;
    std::printf("%s: %.1f ms wall; in-process VACUUM INTO of the same pages and a flush %.1f ms: %.2fx (goal "
                "<= 1.2x: %s); VACUUM INTO alone %.1f ms: %.2fx\n",
                what, own * 1e3 / n, anchor * 1e3 / n, own / anchor, own / anchor <= 1.2 ? "met" : "NOT met",
                vacuum * 1e3 / n, own / vacuum);
    return own / anchor;
}
