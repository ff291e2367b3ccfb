// The MV7 FIR document: the worked examples byte for byte (normalised
// coefficients, passband gain, headroom), unmapped channels, the enciphered
// file, and every refusal (missing output, missing limiter, failed or flat FIR
// curve, unwritable folder) with its message and no file written.
#include "pxl/mv7/mv7firxmlexporter.h"

#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/curves/signalflowsim.h"
#include "support/developerpresets.h"
#include "support/fakemeasurementlist.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using Pxl::Mv7FirXmlExporter;

namespace {

// A preset of the MV7 family with two outputs whose limiter and level values
// are fixed and whose "fir" items hold the vectors given.
std::unique_ptr<Pxa::DPreset> mv7Preset(DeveloperPresets &presets, const QList<QVector<float>> &taps)
{
    // The length of taps sets the number of outputs, so the child count is written before any
    // output is addressed. Every output gets the same gain, delay and limiter values and only the
    // "fir" vectors differ, so the expected channels vary in nothing but number, passband gain and
    // coefficients.
    std::unique_ptr<Pxa::DPreset> preset = presets.make(2000);
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), taps.size());
    // The name pins the escaping: mv7Document() expects < and & to be replaced, while > and the
    // quotes stay as they are.
    preset->item(Pxa::TIAddr{"device", "name"})->setValue(QStringLiteral("Stage <left> & \"right\""));
    for (int o = 0; o < taps.size(); ++o) {
        Pxa::TreeItem *out = preset->item(Pxa::TIAddr{"device", "output", o});
        out->child("fir")->setValue(QVariant::fromValue(FloatVector(taps[o])));
        out->setChildValue("extgain", 26.0);
        out->setChildValue("delay", 12);
        out->setChildValue("maxw", 400.0);
        out->setChildValue("impedance", 8.0);
        out->child("rmslimiter")->setChildValue("powerthreshold", 200.0);
        out->child("rmslimiter")->setChildValue("timeconstant", 3.0);
        out->child("peaklimiter")->setChildValue("powerthreshold", 800.0);
    }
    return preset;
}

void mv7SetMapping(Pxa::DPreset &preset, const QList<int> &mapping)
{
    // The list must hold at least four entries, because at() accepts no index past the end. Entry
    // k is the zero-based output that feeds MV7 channel k, and -1 leaves the channel unmapped.
    for (int k = 0; k < 4; ++k)
        preset.item(Pxa::TIAddr{"device", "output-map", k})->setValue(mapping.at(k));
}

QByteArray mv7Channel(int number, const char *passband, const char *coefficients)
{
    // The delay, gain, powers, time and impedance repeat what mv7Preset() writes, so a change
    // there has to be made here as well. The channel number counts from 0, unlike the refusal
    // messages, which count channels and outputs from 1.
    return QByteArray(" <channel-data number=\"") + QByteArray::number(number) + "\">\n"
           "  <passband-gain unit=\"dB\">" + passband + "</passband-gain>\n"
           "  <downsampling>1</downsampling>\n"
           "  <pre-delay>12</pre-delay>\n"
           "  <limiter reference=\"amp-output\">\n"
           "   <amp-gain unit=\"dB\">26</amp-gain>\n"
           "   <amp-rms-power unit=\"W\">400</amp-rms-power>\n"
           "   <speaker-rms-power unit=\"W\">200</speaker-rms-power>\n"
           "   <speaker-rms-time unit=\"s\">3</speaker-rms-time>\n"
           "   <speaker-peak-power unit=\"W\">800</speaker-peak-power>\n"
           "   <impedance>8</impedance>\n"
           "  </limiter>\n"
           "  <coeffs>" + coefficients + "</coeffs>\n"
           " </channel-data>\n";
}

QByteArray mv7Document(const QByteArray &channels)
{
    // With an empty channels argument the root element closes right after the sampling rate, which
    // is the document expected when nothing is mapped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mv7-firdata version=\"1.0\">\n"
           " <name>Stage &lt;left> &amp; \"right\"</name>\n"
           " <samplingrate>48000</samplingrate>\n"
           + channels + "</mv7-firdata>\n";
}

// Output 0: one tap 1 under a curve peak of 2 (6.0206 dB); output 1: the taps
// given, under a curve peak of 4 (12.0412 dB).
const Mv7FirXmlExporter::CurvePeak mv7Peaks = [](int o) { return o == 0 ? 2.0 : 4.0; };

} // namespace

// Qt Test runs the private slots one after another; a slot whose name ends in _data supplies the
// rows for the slot of the same name without that ending.
class TestMv7FirXmlExporter : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the first test, so the types are registered before a preset stores a FloatVector
    // in a QVariant.
    void initTestCase() { Pxl::registerMetaTypes(); }
    void documents_data();
    void documents();
    void encipheredFileDecryptsToThePlainOne();
    void refusals_data();
    void refusals();
    void failedFirCurveRefuses();

private:
    // Shared by the tests as the source of their presets. Each test holds its presets in local
    // variables, so they are gone before this member is.
    DeveloperPresets m_presets;
};

void TestMv7FirXmlExporter::documents_data()
{
    QTest::addColumn<QVector<float>>("taps1");
    QTest::addColumn<QList<int>>("mapping");
    QTest::addColumn<QByteArray>("expected");
    // 0.5, -2, 1 under a peak of 4: H = 6.0206 - 12.0412 < 0, so G stays 12.0412;
    // the coefficients / 4, last first; 26 + 12.0412 - 32 = 6.0412.
    QTest::newRow("worked example") << QVector<float>{0.5f, -2.0f, 1.0f} << QList<int>{1, -1, -1, -1}
                                    << mv7Document(mv7Channel(0, "6.0412", "0.25\n-0.5\n0.125\n"));
    // A peak coefficient of 8 above the peak 4: H = 18.0618 - 12.0412 = 6.0206 > 0
    // raises G of both mapped outputs; output 0 (peak 2) gets 12.0412 dB.
    QTest::newRow("headroom") << QVector<float>{8.0f, -2.0f, 1.0f} << QList<int>{1, -1, 0, -1}
                              << mv7Document(mv7Channel(0, "12.0618", "0.125\n-0.25\n1\n")
                                             + mv7Channel(2, "6.0412", "0.25\n"));
    // Both channels must carry the full block of output 1, differing only in their number; sharing
    // an output neither merges them nor changes the gain.
    QTest::newRow("two channels on one output")
        << QVector<float>{0.5f, -2.0f, 1.0f} << QList<int>{1, -1, 1, -1}
        << mv7Document(mv7Channel(0, "6.0412", "0.25\n-0.5\n0.125\n") + mv7Channel(2, "6.0412", "0.25\n-0.5\n0.125\n"));
    // A channel mapped to -1 leaves no element at all, not an empty one.
    QTest::newRow("nothing mapped") << QVector<float>{0.5f} << QList<int>{-1, -1, -1, -1} << mv7Document(QByteArray());
}

void TestMv7FirXmlExporter::documents()
{
    QFETCH(QVector<float>, taps1);
    QFETCH(QList<int>, mapping);
    QFETCH(QByteArray, expected);
    auto preset = mv7Preset(m_presets, {{1.0f}, taps1});
    mv7SetMapping(*preset, mapping);
    // Reads the map back from the preset; buildDocument() below is given this list, whereas
    // exportFile() receives no mapping and has to take it from the preset.
    QCOMPARE(Mv7FirXmlExporter::channelMapping(*preset), mapping);
    const QByteArray document = Mv7FirXmlExporter().buildDocument(*preset, mv7Peaks, mapping);
    // Compared as text so that a mismatch prints legibly; the exact bytes are checked on the plain
    // file further down.
    QCOMPARE(QString::fromUtf8(document), QString::fromUtf8(expected));

    // The plain file is exactly the document.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.xml"));
    Mv7FirXmlExporter().exportFile(*preset, path, mv7Peaks, false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestMv7FirXmlExporter::encipheredFileDecryptsToThePlainOne()
{
    auto preset = mv7Preset(m_presets, {{1.0f}, {0.5f, -2.0f, 1.0f}});
    // The two mapped channels cross over (channel 0 on output 1, channel 1 on output 0), so the
    // enciphered file covers both outputs.
    mv7SetMapping(*preset, {1, 0, -1, -1});
    QTemporaryDir dir;
    // The last argument alone separates the two exports: false writes the document as it is, true
    // enciphers it.
    Mv7FirXmlExporter().exportFile(*preset, dir.filePath("plain.xml"), mv7Peaks, false);
    Mv7FirXmlExporter().exportFile(*preset, dir.filePath("mv7.xml"), mv7Peaks, true);
    QFile plain(dir.filePath("plain.xml")), enciphered(dir.filePath("mv7.xml"));
    QVERIFY(plain.open(QIODevice::ReadOnly) && enciphered.open(QIODevice::ReadOnly));
    const QByteArray plainBytes = plain.readAll(), blob = enciphered.readAll();
    // Without this check, a file that shows the root element in clear text would be noticed only
    // through the decryption below.
    QVERIFY(!blob.contains("mv7-firdata"));
    QCOMPARE(Pxa::decryptCrcBlob(blob, Pxa::CryptoSettings::presetPassPhrase()), plainBytes);
}

void TestMv7FirXmlExporter::refusals_data()
{
    // The fault is a key that refusals() turns into damage to the preset, the curve peak or the
    // path; the message is the complete text expected from the exception.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Map entry 1 holding the value 2 is reported as channel 2 and output 3, since messages count
    // from 1.
    QTest::newRow("mapped output missing")
        << "output" << "MV7 channel 2 is mapped to output 3, which the preset does not have.";
    QTest::newRow("no RMS limiter") << "rmslimiter" << "Output 2 has no RMS limiter, which the MV7 export needs.";
    QTest::newRow("no peak limiter") << "peaklimiter" << "Output 2 has no peak limiter, which the MV7 export needs.";
    // The coefficients are divided by the curve peak and the gain is its level in dB; a peak of 0
    // allows neither.
    QTest::newRow("flat curve") << "peak" << "The FIR curve of output 1 has no passband (its peak is 0).";
    QTest::newRow("a tap that is no number")
        << "nantap" << "The FIR of output 2 holds a coefficient that is not a finite number.";
    QTest::newRow("an infinite tap")
        << "inftap" << "The FIR of output 2 holds a coefficient that is not a finite number.";
    // The message stays empty here because it contains the path, which is known only once the test
    // has made its temporary folder.
    QTest::newRow("unwritable folder") << "folder" << "";
}

void TestMv7FirXmlExporter::refusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    auto preset = mv7Preset(m_presets, {{1.0f}, {0.5f, -2.0f, 1.0f}});
    // Both outputs are mapped, so damage to either one concerns the export.
    mv7SetMapping(*preset, {0, 1, -1, -1});
    Mv7FirXmlExporter::CurvePeak peaks = mv7Peaks;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("existing.xml"));
    {
        // The inner block ends the life of this QFile, which closes it and puts the old content on
        // disk before the export runs.
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("an older export");
    }
    if (fault == "output") {
        // The schema lets the map name an output the preset has not (yet).
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
        // With two outputs the valid indexes are 0 and 1, so 2 is the first one missing.
        preset->item(Pxa::TIAddr{"device", "output-map", 1})->setValue(2);
        QCOMPARE(Mv7FirXmlExporter::channelMapping(*preset).at(1), 2);
    } else if (fault == "rmslimiter" || fault == "peaklimiter") {
        // The item is detached from the tree before it is deleted, and from then on the test owns
        // it.
        Pxa::TreeItem *limiter = preset->item(Pxa::TIAddr{"device", "output", 1})->child(fault);
        limiter->detachFromParent();
        delete limiter;
    } else if (fault == "peak") {
        peaks = [](int o) { return o == 0 ? 0.0 : 4.0; };
    } else if (fault == "nantap" || fault == "inftap") {
        // The two values need separate rows: every ordering comparison with NaN is false, so a
        // search for the largest coefficient can pass over it, while an infinity would win such a
        // search.
        const float bad = fault == "nantap" ? std::nanf("") : std::numeric_limits<float>::infinity();
        // The taps are fixed when the preset is made, so a new preset replaces the old one and the
        // mapping has to be written again.
        preset = mv7Preset(m_presets, {{1.0f}, {0.5f, bad, 1.0f}});
        mv7SetMapping(*preset, {0, 1, -1, -1});
    } else {
        // Opening fails because the parent folder does not exist. Only the start of the message is
        // fixed, as the reason after the colon comes from the system.
        path = dir.filePath(QStringLiteral("missing-folder/mv7.xml"));
        message = QStringLiteral("The file %1 could not be opened for writing: ").arg(path);
    }
    try {
        Mv7FirXmlExporter().exportFile(*preset, path, peaks, true);
        // QFAIL returns from the test function, so the file checks below run only after a refusal.
        QFAIL("the export was not refused");
    } catch (const Pxl::Mv7ExportError &e) {
        if (fault == "folder")
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        else
            QCOMPARE(e.message(), message);
    }
    if (fault == "folder") {
        QVERIFY(!QFile::exists(path));
    } else {
        // A refusal must leave an earlier export as it was, neither truncated nor replaced.
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("an older export"));
    }
    // The folder may hold no partial or temporary file either. This also fits the unwritable path,
    // since existing.xml was written before the path was changed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"existing.xml"});
}

void TestMv7FirXmlExporter::failedFirCurveRefuses()
{
    auto preset = mv7Preset(m_presets, {{1.0f}, {0.5f, -2.0f, 1.0f}});
    mv7SetMapping(*preset, {0, 1, -1, -1});
    // Both outputs get a FIR to design, then the second one loses its "crossover-fir" node. One
    // design can therefore finish while the other ends in a ChildNotFoundError.
    for (Pxa::TreeItem *output : preset->deviceItem()->children("output"))
        output->child("crossover-fir")->setChildValue("algorithm-id", 1);
    Pxa::TreeItem *node = preset->item(Pxa::TIAddr{"device", "output", 1})->child("crossover-fir");
    node->detachFromParent();
    delete node;
    FakeMeasurementList measurements;
    // Has to be set before the warning is issued. Qt Test also fails the test if no matching
    // message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: "));
    // The simulation is given plain pointers to the preset and the measurements; both are declared
    // earlier, so they are destroyed after it.
    Pxl::SignalFlowSim sim(preset.get(), &measurements);
    QSignalSpy done(&sim, &Pxl::SignalFlowSim::allFirsCompleted);
    // Still designing: refused as such.
    try {
        // No event loop has run since the simulation was made, so its completion has not been
        // waited for; the message names output 1, the first one in the mapping.
        Mv7FirXmlExporter().buildDocument(*preset, sim, {0, 1, -1, -1});
        QFAIL("the export was not refused");
    } catch (const Pxl::Mv7ExportError &e) {
        QCOMPARE(e.message(), QStringLiteral("The FIR of output 1 is still being computed."));
    }
    // Runs the event loop until the signal arrives and gives up after ten seconds.
    QVERIFY(done.wait(10000));
    try {
        // The same call now gets past output 1 and is refused for output 2, whose design failed.
        Mv7FirXmlExporter().buildDocument(*preset, sim, {0, 1, -1, -1});
        QFAIL("the export was not refused");
    } catch (const Pxl::Mv7ExportError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The FIR of output 2 could not be computed: ChildNotFoundError")),
                 qPrintable(e.message()));
    }
    // With the mapping on the good output alone, the curve's own peak counts.
    const QByteArray document = Mv7FirXmlExporter().buildDocument(*preset, sim, {0, -1, -1, -1});
    // The preset's own map still names both outputs, so the list passed in decides. The single tap
    // 1 is written as 1, which means it was divided by a peak of 1; the 2 of mv7Peaks would have
    // given 0.5.
    QVERIFY2(document.contains("<coeffs>1\n</coeffs>"), document.constData());
}

HALCYRA_TEST_MAIN(TestMv7FirXmlExporter)
#include "tst_mv7firxmlexporter.moc"
