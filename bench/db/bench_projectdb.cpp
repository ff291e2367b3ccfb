// The designer project database against its anchors, in the same run:
// - loading a project of 1000 presets (loadProject + reloadModels) beside one
//   plain query over the same rows plus one XML parse per preset;
// - saving it (saveTo) beside an in-process VACUUM INTO of the same pages and
//   a flush of the written file, as saveTo does (no process start).
// Each benchmark prints its ratio to the anchor ("x_anchor").
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "vacuuminto.h"

namespace {

// The program's warnings are kept, not printed: a failed step prints them as
// its reason.
QStringList &dbWarnings()
{
    static QStringList warnings;
    return warnings;
}

void quietDb(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        dbWarnings().append(message);
}

// Skips the benchmark with the warnings the failed step left.
void skipWithWarnings(benchmark::State &state, const char *what)
{
    const QString reason = QStringLiteral("%1: %2").arg(QLatin1String(what), dbWarnings().join(QStringLiteral("; ")));
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    state.SkipWithError(qPrintable(reason));
}

Pxl::DCRUniversal &dbRegistry()
{
    static Pxl::DCRUniversal instance(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    return instance;
}

QTemporaryDir &benchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// A project file of 1000 presets (the default 2-way preset, enciphered as the
// program stores them).
QString thousandPresetProject()
{
    static const QString path = [] {
        const QString file = benchFolder().filePath("thousand.zorp");
        auto project = Pxl::DbManager::createWorkingProject(&dbRegistry(), nullptr, benchFolder().filePath("make/project"));
        QFile xmlFile(":/resources/presets/default-zor-2way.xml");
        xmlFile.open(QIODevice::ReadOnly);
        QByteArray xml = xmlFile.readAll();
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        const std::unique_ptr<Pxa::DPreset> preset(Pxa::readPresetXml(&buffer, &dbRegistry()));
        const QByteArray stored = Pxl::encodeStoredPresetXml(*preset);
        QSqlDatabase db = project->database();
        db.transaction();
        QSqlQuery query(db);
        for (int i = 0; i < 1000; ++i) {
            query.prepare("INSERT INTO presets (name, xml, pos) VALUES (?, ?, ?)");
            query.addBindValue(QStringLiteral("Preset %1").arg(i));
            query.addBindValue(stored);
            query.addBindValue(i);
            query.exec();
        }
        db.commit();
        project->saveTo(file);
        return file;
    }();
    return path;
}

std::unique_ptr<Pxl::DbManager> &workingProject()
{
    static std::unique_ptr<Pxl::DbManager> project =
        Pxl::DbManager::createWorkingProject(&dbRegistry(), nullptr, benchFolder().filePath("work/project"));
    return project;
}

// The anchor of loading: the same rows read by one query, each preset parsed once.
double anchorLoadSeconds(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "anchor");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec("SELECT id, name, xml, pos FROM presets ORDER BY pos");
        int parsed = 0;
        while (query.next()) {
            QByteArray xml = Pxl::decodeStoredPresetXml(query.value(2).toByteArray());
            QBuffer buffer(&xml);
            buffer.open(QIODevice::ReadOnly);
            const std::unique_ptr<Pxa::DPreset> preset(Pxa::readPresetXml(&buffer, &dbRegistry()));
            parsed += preset ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
    QSqlDatabase::removeDatabase("anchor");
    return timer.nsecsElapsed() * 1e-9;
}

void BM_LoadThousandPresets(benchmark::State &state)
{
    const QString path = thousandPresetProject();
    double own = 0.0, anchor = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        workingProject()->loadProject(path);
        workingProject()->reloadModels();
        const double seconds = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        own += seconds;
        anchor += anchorLoadSeconds(path);
    }
    state.counters["anchor_ms"] = anchor * 1e3 / double(state.iterations());
    state.counters["x_anchor"] = own / anchor;
}
BENCHMARK(BM_LoadThousandPresets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveThousandPresets(benchmark::State &state)
{
    // The file is made before the working project: its maker is a working
    // project too, on the one connection name the program gives its working
    // project, and a second one made while the first is open takes that
    // connection from it (the first's saveTo then failed with "Driver not
    // loaded" when this benchmark ran alone).
    const QString project = thousandPresetProject();
    dbWarnings().clear();
    if (!workingProject()->loadProject(project)) {
        skipWithWarnings(state, "loadProject failed");
        return;
    }
    const QString target = benchFolder().filePath("saved.zorp");
    // The anchor's own connection copies the file that saveTo wrote, which
    // holds the same pages.
    if (!workingProject()->saveTo(benchFolder().filePath("same.zorp"))) {
        skipWithWarnings(state, "saveTo failed");
        return;
    }
    bool saved = true;
    timeSaveBesideVacuumInto(state, "project saveTo", benchFolder().filePath("same.zorp"),
                             benchFolder().filePath("anchor.zorp"),
                             [&] { saved = workingProject()->saveTo(target) && saved; });
    if (!saved)
        skipWithWarnings(state, "saveTo failed");
}
BENCHMARK(BM_SaveThousandPresets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietDb);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
