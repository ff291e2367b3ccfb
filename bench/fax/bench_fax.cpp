#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/treeitem.h"

namespace {

const char *const familyFiles[] = {
    "dsp.fax", "dsp1.fax", "dsp2.fax", "dsp_user.fax", "virtual_matrix.fax",
    "rq.fax", "gesk.fax", "dsp_amp_xover.fax", "dsp_amp_global.fax",
};

// Preset type ids and the file whose description they use.
const struct { int pti; int file; } presetTypes[] = {
    {6500, 0}, {2000, 1}, {6401, 2}, {6501, 3}, {6502, 4}, {6504, 4}, {250, 5},
    {251, 5}, {360, 5}, {252, 6}, {4000, 7}, {4001, 8}, {4003, 8},
};

std::vector<std::unique_ptr<Pxa::PresetDescription>> loadAll()
{
    std::vector<std::unique_ptr<Pxa::PresetDescription>> out;
    Pxa::PresetDescriptionReader reader;
    reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
    for (const char *file : familyFiles) {
        out.push_back(std::make_unique<Pxa::PresetDescription>(nullptr));
        reader.readFile(QStringLiteral(":/fax/") + QLatin1String(file), out.back().get());
    }
    return out;
}

// Reading the base file and the nine family files, as the program does at start-up.
void BM_LoadAllConfigurationFiles(benchmark::State &state)
{
    for (auto _ : state) {
        auto descriptions = loadAll();
        benchmark::DoNotOptimize(descriptions.data());
    }
}
BENCHMARK(BM_LoadAllConfigurationFiles)->Unit(benchmark::kMicrosecond);

// Building one default tree for every preset type from loaded descriptions.
void BM_BuildDefaultTreePerPresetType(benchmark::State &state)
{
    const auto descriptions = loadAll();
    for (auto _ : state) {
        for (const auto &t : presetTypes) {
            const auto &d = descriptions[t.file];
            Pxa::TreeItem root(d->itemDescription(d->rootTag()), true);
            benchmark::DoNotOptimize(&root);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(presetTypes)));
}
BENCHMARK(BM_BuildDefaultTreePerPresetType)->Unit(benchmark::kMicrosecond);

// Both together: what start-up plus one default preset of each type costs.
void BM_LoadAllAndBuildDefaultTrees(benchmark::State &state)
{
    for (auto _ : state) {
        const auto descriptions = loadAll();
        for (const auto &t : presetTypes) {
            const auto &d = descriptions[t.file];
            Pxa::TreeItem root(d->itemDescription(d->rootTag()), true);
            benchmark::DoNotOptimize(&root);
        }
    }
}
BENCHMARK(BM_LoadAllAndBuildDefaultTrees)->Unit(benchmark::kMicrosecond);

} // namespace

// The reader logs every file it opens; that would drown the results.
void dropDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropDebugMessages);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
