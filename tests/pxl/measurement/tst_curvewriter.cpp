// Curve files: one SPK file per group, channels ordered by index, and every
// failure reported to the completion instead of success.
#include "pxa/dsp/spkreader.h"
#include "pxl/measurement/curvewriter.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace Pxl;

namespace {

// A curve whose every value tells its identity: type + i side, index as the
// magnitude of the imaginary part.
arma::cx_fvec curveWriterTestValues(const FullCurveId &id, const Pxa::FrequencyGrid &grid)
{
    arma::cx_fvec values(grid.pointCount);
    values.fill(std::complex<float>(float(id.type() + 10 * id.side()), float(id.index())));
    return values;
}

} // namespace

class TestCurveWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesOneFilePerGroup();
    void failuresAreReported();
};

void TestCurveWriter::writesOneFilePerGroup()
{
    QTemporaryDir dir;
    CurveWriter writer(curveWriterTestValues);
    QMultiMap<int, FullCurveId> groups;
    groups.insert(1, FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, 2));
    groups.insert(1, FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, 0));
    groups.insert(1, FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, 1));
    groups.insert(0, FullCurveId(FullCurveId::Net, FullCurveId::InputSide, 0));
    writer.setGroups(groups);
    writer.setTargetFolder(dir.path());
    writer.setBusy(true);
    bool completed = false;
    QString failure = QStringLiteral("none");
    writer.setCompletion([&](bool ok, const QString &text) {
        completed = ok;
        failure = text;
    });
    QSignalSpy finished(&writer, &CurveWriter::finishedSavingCurves);
    writer.writeCurveFiles();
    QVERIFY(completed);
    QVERIFY(failure.isEmpty());
    QVERIFY(!writer.isBusy());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);

    const QString outputs = dir.filePath(FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, 0).fileStem() + ".spk");
    QVERIFY2(outputs.endsWith(QStringLiteral("_by_output.spk")), qPrintable(outputs));
    Pxa::SpkReader reader(std::make_unique<std::ifstream>(outputs.toStdString(), std::ios::binary));
    QCOMPARE(reader.channelCount(), 3);
    QCOMPARE(reader.grid().pointCount, 8193u);
    QCOMPARE(reader.grid().sampleRate, 48000.0);
    for (int channel = 0; channel < 3; ++channel) {
        const arma::cx_fvec values = reader.readChannel();
        QCOMPARE(values[8192], std::complex<float>(14.0f, float(channel)));
    }
    QVERIFY(QFile::exists(dir.filePath(FullCurveId(FullCurveId::Net, FullCurveId::InputSide, 0).fileStem() + ".spk")));
}

void TestCurveWriter::failuresAreReported()
{
    QMultiMap<int, FullCurveId> groups;
    groups.insert(0, FullCurveId(FullCurveId::Fir, FullCurveId::OutputSide, 0));
    // A folder that does not exist, and a curve without values.
    CurveWriter missingFolder(curveWriterTestValues);
    missingFolder.setGroups(groups);
    missingFolder.setTargetFolder(QStringLiteral("/nonexistent/curves"));
    CurveWriter noValues([](const FullCurveId &, const Pxa::FrequencyGrid &) { return arma::cx_fvec(); });
    QTemporaryDir dir;
    noValues.setGroups(groups);
    noValues.setTargetFolder(dir.path());
    for (CurveWriter *writer : {&missingFolder, &noValues}) {
        bool completed = true;
        QString failure;
        writer->setCompletion([&](bool ok, const QString &text) {
            completed = ok;
            failure = text;
        });
        QSignalSpy finished(writer, &CurveWriter::finishedSavingCurves);
        writer->writeCurveFiles();
        QVERIFY(!completed);
        QVERIFY(!failure.isEmpty());
        QCOMPARE(finished.first().first().toBool(), false);
    }
    // The failed file is not left behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

HALCYRA_TEST_MAIN(TestCurveWriter)
#include "tst_curvewriter.moc"
