// Loading a folder of 50 speaker definitions into one library (no measurement
// is read: the components' test builds ask for none) beside its anchor in the
// same run: reading, deciphering and parsing the same 50 documents with
// QJsonDocument. Thread CPU time; "x_anchor" is the ratio (goal: at most 2).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/ziparchive.h"
#include "support/hysdfiles.h"
#include "threadtime.h"

namespace {

constexpr int kDefinitions = 50;

void quietSpeakerBench(QtMsgType, const QMessageLogContext &, const QString &) {}

// The demo definition 50 times, each under an id of its own.
const QStringList &benchDefinitions()
{
    static QTemporaryDir folder;
    static const QStringList paths = [] {
        QStringList list;
        const QJsonObject demo = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
        for (int i = 0; i < kDefinitions; ++i) {
            QJsonObject document = demo;
            document.insert(QStringLiteral("dsd_id"), QStringLiteral("kv.d%1").arg(i));
            const QString path = folder.filePath(QStringLiteral("d%1.hysd").arg(i));
            if (!HalcyraTest::writeDemoHysd(path, document))
                qFatal("cannot write %s", qPrintable(path));
            list.append(path);
        }
        return list;
    }();
    return paths;
}

void BM_LoadFiftyDefinitions_AgainstDecipherAndParse(benchmark::State &state)
{
    const QStringList &paths = benchDefinitions();
    double own = 0.0, anchor = 0.0;
    for (auto _ : state) {
        double start = threadSeconds();
        {
            Pxl::SpeakerLibrary library(nullptr, nullptr);
            for (const QString &path : paths)
                library.loadDsd(path);
            benchmark::DoNotOptimize(library.components().size());
        }
        own += threadSeconds() - start;

        start = threadSeconds();
        for (const QString &path : paths) {
            const QByteArray stored = Pxl::readFileFromZip(path, QStringLiteral("speaker_library"));
            const QJsonDocument document = QJsonDocument::fromJson(Pxl::SpeakerLibrary::decipherDocument(stored));
            benchmark::DoNotOptimize(document.object().size());
        }
        anchor += threadSeconds() - start;
    }
    state.counters["own_ms"] = own * 1e3 / double(state.iterations());
    state.counters["anchor_ms"] = anchor * 1e3 / double(state.iterations());
    state.counters["x_anchor"] = own / anchor;
}
BENCHMARK(BM_LoadFiftyDefinitions_AgainstDecipherAndParse)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("HALCYRA_SOURCE_DIR", HALCYRA_SOURCE_FOLDER);
    qInstallMessageHandler(quietSpeakerBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
