// One value edit of the designer's working preset in a project of 1000
// presets, with the project model's reaction (dirty flag and the working
// row's validity refresh), beside its anchor in the same run: the same edit of
// a preset that no project model watches. A dragged control sends about 60
// edits a second; the goal is under 2 ms per edit. Prints "x_anchor".
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/devicetypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"

namespace {

void quietPresetManagerBench(QtMsgType, const QMessageLogContext &, const QString &) {}

Pxl::DCRUniversal &presetManagerRegistry()
{
    static Pxl::DCRUniversal instance(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    return instance;
}

// The working project with 1000 copies of the default preset of type 4000 (device type 176).
std::unique_ptr<Pxl::DbManager> thousandPresetWorkingProject(const QTemporaryDir &folder)
{
    auto project = Pxl::DbManager::createWorkingProject(&presetManagerRegistry(), nullptr,
                                                        folder.filePath(QStringLiteral("work/project")));
    QFile xmlFile(QStringLiteral(":/resources/presets/default-xover.xml"));
    xmlFile.open(QIODevice::ReadOnly);
    QByteArray xml = xmlFile.readAll();
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<Pxa::DPreset> preset(Pxa::readPresetXml(&buffer, &presetManagerRegistry()));
    const QByteArray stored = Pxl::encodeStoredPresetXml(*preset);
    QSqlDatabase db = project->database();
    db.transaction();
    QSqlQuery query(db);
    for (int i = 0; i < 1000; ++i) {
        query.prepare(QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES (?, ?, ?)"));
        query.addBindValue(QStringLiteral("Preset %1").arg(i));
        query.addBindValue(stored);
        query.addBindValue(i);
        query.exec();
    }
    db.commit();
    project->setDeviceTypeId(176);
    project->reloadModels();
    return project;
}

const Pxa::TIAddr kBenchGain{"device", "output", 0, "gain"};

void BM_WorkingPresetValueEditIn1000Presets(benchmark::State &state)
{
    QTemporaryDir folder;
    std::unique_ptr<Pxl::DbManager> project = thousandPresetWorkingProject(folder);
    PresetManager manager(&presetManagerRegistry(), project.get(), nullptr, 16);
    manager.setWorkingPresetAddr(Zor::PresetAddr(nullptr, 500));
    Pxa::DPreset *working = manager.workingPreset();
    std::unique_ptr<Pxa::DPreset> lone(working->clone());

    double own = 0.0, anchor = 0.0;
    int step = 0;
    for (auto _ : state) {
        const double value = -(++step % 20) * 0.5;
        QElapsedTimer timer;
        timer.start();
        working->setValue(kBenchGain, value);
        const double seconds = timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(seconds);
        own += seconds;
        timer.restart();
        lone->setValue(kBenchGain, value);
        anchor += timer.nsecsElapsed() * 1e-9;
    }
    state.counters["presets"] = manager.presetCount();
    state.counters["preset_type"] = working->presetTypeId();
    state.counters["goal_ms"] = 2.0;
    state.counters["anchor_ms"] = anchor * 1e3 / double(state.iterations());
    state.counters["x_anchor"] = own / anchor;
}
BENCHMARK(BM_WorkingPresetValueEditIn1000Presets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietPresetManagerBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
