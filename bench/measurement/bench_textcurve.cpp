// Text-file curve import: re-evaluating a file of 65,537 lines (frequency,
// level in dB, phase) after an option change, beside numpy.loadtxt of the same
// file in the same run; once after a column change and once after a change
// of decimal mark, which reads every line anew ("numpy_ms", "x_numpy" above 1 means faster than NumPy).
// CPU time of the benchmark's thread.
#include "pxl/measurement/textfilecurveimporter.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

constexpr int textCurveLines = 65537;

QString writeTextCurveFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("curve.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray text;
    text.reserve(textCurveLines * 40);
    for (int k = 0; k < textCurveLines; ++k) {
        const double f = 24000.0 * k / (textCurveLines - 1);
        text += QByteArray::number(f, 'f', 6) + ',' + QByteArray::number(90.0 + 3.0 * std::sin(k * 1e-3), 'f', 4) + ','
              + QByteArray::number(-180.0 + std::fmod(k * 0.37, 360.0), 'f', 4) + '\n';
    }
    if (file.write(text) != text.size() || !file.flush())
        return QString();
    return path;
}

double numpyMillisecondsPerLoad(const QString &path)
{
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(TEXTCURVE_BENCH_DIR "/textcurve_anchor.py"),
                                     QJsonDocument(), {path, QStringLiteral("5")}, 600000);
    if (!run.error.isEmpty())
        return 0.0;
    return run.json.object()["ms_per_load"].toDouble();
}

// A column change evaluates the lines split and converted before; a change of
// decimal mark splits and converts every line again.
void runTextCurveBench(benchmark::State &state, bool reconvert)
{
    QTemporaryDir dir;
    const QString path = writeTextCurveFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the curve file");
        return;
    }
    Pxl::TextFileCurveImporter importer(path);
    double seconds = 0.0;
    size_t rounds = 0;
    int mode = 1;
    for (auto _ : state) {
        const double start = threadSeconds();
        if (reconvert)
            importer.setLocale(mode == 1 ? QLocale::c() : QLocale(QLocale::English, QLocale::UnitedStates));
        else
            importer.setColumnMode(mode);
        seconds += threadSeconds() - start;
        mode = mode == 1 ? 2 : 1;
        ++rounds;
        if (importer.status() != Pxl::TextFileCurveImporter::ReadyForImport) {
            state.SkipWithError("the curve file is not ready for import");
            return;
        }
    }
    const double ownMs = seconds * 1e3 / double(rounds);
    state.counters["own_ms"] = ownMs;
    const double numpyMs = numpyMillisecondsPerLoad(path);
    if (numpyMs > 0.0) {
        state.counters["numpy_ms"] = numpyMs;
        state.counters["x_numpy"] = numpyMs / ownMs;
    }
}

void BM_TextCurveReEvaluate65537LinesAfterColumnChange(benchmark::State &state)
{
    runTextCurveBench(state, false);
}

void BM_TextCurveReParse65537LinesAfterDecimalMarkChange(benchmark::State &state)
{
    runTextCurveBench(state, true);
}

} // namespace

BENCHMARK(BM_TextCurveReEvaluate65537LinesAfterColumnChange)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TextCurveReParse65537LinesAfterDecimalMarkChange)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
