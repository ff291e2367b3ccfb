#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "tree/presetdescription.h"
#include "tree/presetdescriptionreader.h"
#include "tree/tiaddr.h"
#include "tree/tiba.h"
#include "tree/treeitem.h"

namespace {

const char *const derivedFiles[] = {"dsp.fax", "dsp1.fax", "dsp2.fax", "dsp_user.fax", "virtual_matrix.fax",
                                    "rq.fax", "gesk.fax", "dsp_amp_xover.fax", "dsp_amp_global.fax"};

void quiet()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace

// Reads the base and all nine derived configuration files, as at start-up.
static void BM_ReadAllEmbeddedConfigurations(benchmark::State &state)
{
    quiet();
    for (auto _ : state) {
        Pxa::PresetDescriptionReader reader;
        reader.readBaseFile(":/fax/system_base.fax");
        for (const char *file : derivedFiles) {
            Pxa::PresetDescription d;
            reader.readFile(QStringLiteral(":/fax/") + file, &d);
            benchmark::DoNotOptimize(d.items().size());
        }
    }
}
BENCHMARK(BM_ReadAllEmbeddedConfigurations);

// Builds the default tree of the "zor" configuration (dsp.fax) and deletes it.
static void BM_BuildDefaultZorTree(benchmark::State &state)
{
    quiet();
    Pxa::PresetDescriptionReader reader;
    reader.readBaseFile(":/fax/system_base.fax");
    Pxa::PresetDescription d;
    reader.readFile(":/fax/dsp.fax", &d);
    for (auto _ : state) {
        Pxa::TreeItem root(d.itemDescription("configuration"), true);
        benchmark::DoNotOptimize(root.children().size());
    }
}
BENCHMARK(BM_BuildDefaultZorTree);

// Parses and prints a typical parameter address.
static void BM_AddressParseAndPrint(benchmark::State &state)
{
    const QString text = QStringLiteral("/device/output[3]/eq[7]/frequency");
    for (auto _ : state) {
        const Pxa::TIAddr a = Pxa::TIAddr::fromString(text);
        benchmark::DoNotOptimize(a.toString());
    }
}
BENCHMARK(BM_AddressParseAndPrint);

// Matches an address against a list of wildcard patterns.
static void BM_PatternListMatch(benchmark::State &state)
{
    const Pxa::TIBA patterns = Pxa::parseAddressPatterns(
        "/device/input[*]/eq[*]/gain, /device/output[*]/eq[*]/gain, /device/output[*]/gain");
    const Pxa::TIAddr address = Pxa::TIAddr::fromString("/device/output[3]/eq[7]/gain");
    for (auto _ : state)
        benchmark::DoNotOptimize(patterns.matches(address));
}
BENCHMARK(BM_PatternListMatch);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
