/*
 * Pins the stored form of beam settings and the configuration id against values that a Python
 * script works out independently. One script run at the start yields a JSON object, which every
 * later comparison with Python draws on: its fields are turned into a blob, and the blob is then
 * written or compared with what the reader returns. Other tests need no reference bytes and feed
 * the writer's own output back to the reader, with values out of range or switches that are not
 * stored. The last groups go through a preset, with log capture around the read, and through the
 * id function, where one input is altered at a time.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <sys/resource.h>

#include <functional>
#include <limits>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/beam/beamblob.h"
#include "pxl/beam/beamconfigurationid.h"
#include "pxl/beam/beamerrors.h"
#include "pxl/core/metatypes.h"
#include "support/faxdescription.h"
#include "support/logcapture.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

namespace {

// A change to the inputs of a configuration id.
using BeamIdChange = std::function<void(Pxl::BeamGeometrySystem &, QMap<qint32, Pxl::Mom::AreaType> &,
                                        QMap<qint32, Pxl::BeamGeometryArea> &)>;

// BEAM_TEST_DIR has to be defined by the build as a string literal, because it is joined to the
// file name by the compiler's concatenation of adjacent literals.
const QString beamBytesScript = QStringLiteral(BEAM_TEST_DIR "/beam_blob_bytes.py");

// Turns the script's JSON into a blob by assigning each field, so nothing here keeps the struct's
// own default. A key that is absent or misspelt reads as 0, false or an empty string without any
// error, which is why the script has to spell out every field even for the default settings. A
// parameter added to the struct needs a line here and one in describeBeamBlob.
Pxl::Mom::BeamBlob beamBlobFromFields(const QJsonObject &fields)
{
    Pxl::Mom::BeamBlob blob;
    // Each entry is a pair of area id and role number, and the number is cast to the enum without
    // a range check.
    for (const QJsonValue &entry : fields.value("areas").toArray())
        blob.areaTypes.insert(entry[0].toInt(), Pxl::Mom::AreaType(entry[1].toInt()));
    blob.splDistribution = fields.value("splDistribution").toInt();
    blob.preset = fields.value("preset").toInt();
    const QJsonObject p = fields.value("params").toObject();
    Pxl::Mom::OptimizerParams &o = blob.params;
    o.nBeams = p.value("nBeams").toInt();
    o.order = p.value("order").toInt();
    o.volumeWeighting = p.value("volumeWeighting").toDouble();
    o.silenceWeighting = p.value("silenceWeighting").toDouble();
    o.sampleSpacing = p.value("sampleSpacing").toDouble();
    o.sampleSpacingMRad = p.value("sampleSpacingMRad").toDouble();
    o.inertiaWeighting = p.value("inertiaWeighting").toDouble();
    o.rolloffUniformity = p.value("rolloffUniformity").toBool();
    o.allowGauss = p.value("allowGauss").toBool();
    o.use1kHzAsTarget = p.value("use1kHzAsTarget").toBool();
    o.localRefine = p.value("localRefine").toBool();
    o.nFreqNodes = p.value("nFreqNodes").toInt();
    o.notBelowFreq = p.value("notBelowFreq").toDouble();
    o.relPhase = p.value("relPhase").toBool();
    o.legacyRef = p.value("legacyRef").toBool();
    o.goStrategy = p.value("goStrategy").toInt();
    o.population = p.value("population").toInt();
    o.goReduced = p.value("goReduced").toBool();
    o.deParF = p.value("deParF").toDouble();
    o.deInitBounds = p.value("deInitBounds").toDouble();
    o.freqInterpolation = p.value("freqInterpolation").toInt();
    o.tightenULF = p.value("tightenULF").toBool();
    o.fixedGauss = p.value("fixedGauss").toBool();
    const QJsonArray mutes = fields.value("virtualAreas").toArray();
    // The order is positional: ceiling, floor, wall, provided the struct declares its members in
    // the order describeBeamBlob prints them. An array that is too short gives false for the rest.
    blob.virtualAreas = {mutes[0].toBool(), mutes[1].toBool(), mutes[2].toBool()};
    blob.configurationId = fields.value("configurationId").toString().toLatin1();
    blob.contrast = fields.value("contrast").toInt();
    return blob;
}

// Renders a blob as one line so that a failing QCOMPARE shows which value differs, where a plain
// equality check would only say false. Doubles are printed with QString::number's six significant
// digits, so two blobs can give the same text and still differ; the tests therefore follow the
// text comparison with operator==.
QString describeBeamBlob(const Pxl::Mom::BeamBlob &b)
{
    QStringList areas;
    for (auto it = b.areaTypes.cbegin(); it != b.areaTypes.cend(); ++it)
        areas << QStringLiteral("%1:%2").arg(it.key()).arg(int(it.value()));
    const Pxl::Mom::OptimizerParams &p = b.params;
    // The parameters are joined into a single string for the ninth marker, in the order
    // beamBlobFromFields assigns them. They carry no names, so that order is the key to reading a
    // failure message.
    return QStringLiteral("areas %1 spl %2 preset %3 va %4%5%6 id %7 contrast %8 | %9")
        .arg(areas.join(','))
        .arg(b.splDistribution)
        .arg(b.preset)
        .arg(b.virtualAreas.muteCeiling)
        .arg(b.virtualAreas.muteFloor)
        .arg(b.virtualAreas.muteWall)
        .arg(QString::fromLatin1(b.configurationId))
        .arg(b.contrast)
        .arg(QStringList{QString::number(p.nBeams), QString::number(p.order), QString::number(p.volumeWeighting),
                         QString::number(p.silenceWeighting), QString::number(p.sampleSpacing),
                         QString::number(p.sampleSpacingMRad), QString::number(p.inertiaWeighting),
                         QString::number(p.rolloffUniformity), QString::number(p.allowGauss),
                         QString::number(p.use1kHzAsTarget), QString::number(p.localRefine),
                         QString::number(p.nFreqNodes), QString::number(p.notBelowFreq),
                         QString::number(p.relPhase), QString::number(p.legacyRef), QString::number(p.goStrategy),
                         QString::number(p.population), QString::number(p.goReduced), QString::number(p.deParF),
                         QString::number(p.deInitBounds), QString::number(p.freqInterpolation),
                         QString::number(p.tightenULF), QString::number(p.fixedGauss)}
                 .join(' '));
}

// Returns the highest resident size the process has had so far, not its present size, so the value
// never falls when memory is freed. The unit is KiB on Linux. The struct starts zeroed, so a
// failed call gives 0.
long beamPeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A change of stored optimiser parameters.
using BeamParamsChange = std::function<void(Pxl::Mom::OptimizerParams &)>;

} // namespace

// Test data columns travel through QVariant, which needs both function types declared as
// metatypes. The macro specialises a Qt template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(BeamIdChange)
Q_DECLARE_METATYPE(BeamParamsChange)

class TestBeamBlob : public QObject
{
    Q_OBJECT

    QJsonObject m_reference;
    // Filled once in initTestCase and handed by address to each preset that beamPreset makes, so
    // it must be read before the first preset is built.
    Pxa::PresetDescription m_rqDescription;

    // An unknown name gives an empty object rather than a failure; beamBlobFromFields would then
    // build a blob of zeros, so a typing slip shows up only as a mismatch further on.
    QJsonObject referenceBlob(const QString &name) const
    {
        return m_reference.value("blobs").toObject().value(name).toObject();
    }

    // Builds a preset holding just the three device values these tests vary: the algorithm's id,
    // its version and the stored text.
    std::unique_ptr<Pxa::DPreset> beamPreset(int algorithmId, int algorithmVersion, const QString &text)
    {
        auto preset = std::make_unique<Pxa::DPreset>(&m_rqDescription);
        preset->setValue(Pxa::TIAddr{"device", "algorithm-id"}, algorithmId);
        preset->setValue(Pxa::TIAddr{"device", "algorithm-version"}, algorithmVersion);
        preset->setValue(Pxa::TIAddr{"device", "beam-blob"}, text);
        return preset;
    }

private slots:
    // Qt Test runs this before any other slot and skips the test functions if it fails. That
    // matters here, since without the reference object the lookups would quietly return empty
    // values.
    void initTestCase()
    {
        Pxl::registerMetaTypes();
        readFaxDescription(QStringLiteral(":/fax/rq.fax"), &m_rqDescription);
        QJsonDocument out;
        QString error;
        // On failure the macro returns at once, leaving m_reference empty, and prints the script's
        // error text.
        QVERIFY2(HalcyraTest::runPythonOracle(beamBytesScript, QJsonDocument(QJsonObject()), &out, &error),
                 qPrintable(error));
        m_reference = out.object();
    }

    // The writer's archive and text equal those put together by hand in
    // Python (struct, zlib, base64).
    void writerMatchesReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("default settings") << "default";
        QTest::newRow("every field set") << "sample";
    }
    void writerMatchesReference()
    {
        QFETCH(QString, name);
        const QJsonObject reference = referenceBlob(name);
        const Pxl::Mom::BeamBlob blob = beamBlobFromFields(reference.value("fields").toObject());
        // The raw archive is compared first, in hex, so a wrong field shows at its byte position.
        // The text comparison after it also ties down the compression and Base64 layers, where a
        // single changed byte would be hard to trace.
        QCOMPARE(QString::fromLatin1(Pxl::Mom::beamBlobArchive(blob).toHex()), reference.value("archive").toString());
        QCOMPARE(Pxl::Mom::beamBlobToBase64(blob), reference.value("text").toString());
    }

    // The layout worked out by hand for a blob with no areas: 139 bytes, the
    // parameter body opening with order 4 and 0.7, its version-1 tail.
    void defaultArchiveLayout()
    {
        Pxl::Mom::BeamBlob blob;
        blob.splDistribution = 1;
        blob.contrast = 2;
        const QByteArray archive = Pxl::Mom::beamBlobArchive(blob);
        QCOMPARE(archive.size(), 139);
        // Five little-endian integers and one byte: 1 + 4 + 8 + 4 + 4 + 4 = 25. The eight zero
        // bytes are the count of areas, and the 01000000 that follows is splDistribution, set to 1
        // above, then preset 0. The last integer is the version of the parameter body. With areas
        // present, their entries would sit after byte 13 and push everything behind them along.
        QCOMPARE(archive.left(25).toHex(), QByteArray("01" "01000000" "0000000000000000" "01000000" "00000000"
                                                      "01000000"));
        // The body runs from byte 25 to byte 119, 95 bytes in all, which leaves 139 - 120 = 19 for
        // what follows it.
        const QByteArray body = archive.mid(25, 95);
        QCOMPARE(body.left(12).toHex(), QByteArray("04000000" "666666666666e63f"));
        // The version-1 tail is the last 14 bytes of the body, 95 - 81, made up of 4 + 1 + 4 + 4 +
        // 1. The 2c010000 in it is 300 in little-endian order.
        QCOMPARE(body.mid(81).toHex(), QByteArray("01000000" "01" "00000000" "2c010000" "00"));
        // The closing 19 bytes are 4 + 3 + 8 + 4: the three single bytes are the mute switches,
        // the eight zeros the length of the empty configuration id, and 02000000 the contrast set
        // above.
        QCOMPARE(archive.mid(120).toHex(),
                 QByteArray("00000000" "000000" "0000000000000000" "02000000"));
    }

    // The reader reads what Python wrote: both byte orders, the first format
    // (no contrast, no version-1 parameters) and later versions.
    void readerReadsReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("default settings") << "default";
        QTest::newRow("every field set") << "sample";
        QTest::newRow("big endian") << "sampleBigEndian";
        QTest::newRow("version 0 bodies keep the reader's values") << "version0";
        QTest::newRow("newer versions read as the newest known") << "version7";
    }
    void readerReadsReference()
    {
        QFETCH(QString, name);
        const QJsonObject reference = referenceBlob(name);
        // The fields describe what the reader should return, which is not the same as what the
        // bytes contain. For the version 0 row they must already hold the values the reader
        // supplies for parameters that format lacks.
        const Pxl::Mom::BeamBlob expected = beamBlobFromFields(reference.value("fields").toObject());
        const Pxl::Mom::BeamBlob read = Pxl::Mom::beamBlobFromBase64(reference.value("text").toString());
        QCOMPARE(describeBeamBlob(read), describeBeamBlob(expected));
        QVERIFY(read == expected);
    }

    // Written settings read back field for field, but for the two switches
    // that are never stored; area ids are stored ascending whatever the order
    // they were set in.
    void roundTrip()
    {
        Pxl::Mom::BeamBlob blob = beamBlobFromFields(referenceBlob("sample").value("fields").toObject());
        blob.areaTypes.clear();
        // The ids are given out of order and include a negative one, so the check below would
        // notice both storage in insertion order and an unsigned sort, which would put -3 last.
        for (qint32 id : {40, -3, 17, 0})
            blob.areaTypes.insert(id, Pxl::Mom::Silence);
        // Both switches are turned on because false is also what the reader returns for them; left
        // off, the test could not tell a stored switch from a dropped one.
        blob.params.legacyRef = true;
        blob.params.fixedGauss = true;

        const QByteArray archive = Pxl::Mom::beamBlobArchive(blob);
        QList<qint32> storedIds;
        // The first id starts at byte 13, after 1 + 4 + 8 bytes of header and count, and each
        // entry takes 8 bytes, id and role. The four ids are therefore read at 13, 21, 29 and 37.
        for (int i = 0; i < 4; ++i)
            storedIds << qFromLittleEndian<qint32>(archive.constData() + 13 + 8 * i);
        QCOMPARE(storedIds, (QList<qint32>{-3, 0, 17, 40}));

        const Pxl::Mom::BeamBlob back = Pxl::Mom::beamBlobFromBase64(Pxl::Mom::beamBlobToBase64(blob));
        QCOMPARE(back.params.legacyRef, false);
        QCOMPARE(back.params.fixedGauss, false);
        // The written blob is brought in line with the two values that are not stored, so that the
        // comparison can cover all other fields. This has to come after the writing above.
        blob.params.legacyRef = false;
        blob.params.fixedGauss = false;
        QCOMPARE(describeBeamBlob(back), describeBeamBlob(blob));
        QVERIFY(back == blob);
    }

    // Stored parameters come back within the dialog's ranges; a value that is
    // not a finite number makes the settings unreadable, naming the field.
    void parametersAreReadWithinTheirRanges_data()
    {
        using Params = Pxl::Mom::OptimizerParams;
        // A row gives a change made before writing, the change a default blob needs to equal the
        // result, and the expected message. An empty message means the value is pulled to the
        // nearest end of its range.
        QTest::addColumn<BeamParamsChange>("stored");
        QTest::addColumn<BeamParamsChange>("read");
        QTest::addColumn<QString>("refusal");
        // Stands in the second column of the rows that end in a refusal, where the test returns
        // before calling it.
        const auto nothing = [](Params &) {};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The lambdas are wrapped in BeamParamsChange because the row operator checks the type it
        // is given against the column's, and a bare lambda has a type of its own.
        QTest::newRow("order -5") << BeamParamsChange([](Params &p) { p.order = -5; })
                                  << BeamParamsChange([](Params &p) { p.order = 1; }) << QString();
        QTest::newRow("nBeams -3") << BeamParamsChange([](Params &p) { p.nBeams = -3; })
                                   << BeamParamsChange([](Params &p) { p.nBeams = 1; }) << QString();
        QTest::newRow("population 2^31-1")
            << BeamParamsChange([](Params &p) { p.population = 2147483647; })
            << BeamParamsChange([](Params &p) { p.population = 1000000; }) << QString();
        // Both ends of a range in one row: 100000 nodes come down to 200, strategy -1 goes up to 0
        // and interpolation 9 comes down to 2.
        QTest::newRow("nodes, strategy, interpolation")
            << BeamParamsChange([](Params &p) {
                   p.nFreqNodes = 100000;
                   p.goStrategy = -1;
                   p.freqInterpolation = 9;
               })
            << BeamParamsChange([](Params &p) {
                   p.nFreqNodes = 200;
                   p.goStrategy = 0;
                   p.freqInterpolation = 2;
               })
            << QString();
        QTest::newRow("huge spacing") << BeamParamsChange([](Params &p) { p.sampleSpacing = 1e300; })
                                      << BeamParamsChange([](Params &p) { p.sampleSpacing = 10.0; })
                                      << QString();
        // The message names the field as the reader does, "loudnessWeight", while the struct
        // member is volumeWeighting. The number is captured by value because the lambda is called
        // after this function has returned.
        QTest::newRow("NaN weight") << BeamParamsChange([nan](Params &p) { p.volumeWeighting = nan; })
                                    << BeamParamsChange(nothing)
                                    << "\"loudnessWeight\" is nan, not a finite number";
        // Negative infinity could be pulled to the lower end of the range like any small number,
        // so the reader has to test for finite values before it limits them.
        QTest::newRow("infinite frequency")
            << BeamParamsChange([inf](Params &p) { p.notBelowFreq = -inf; })
            << BeamParamsChange(nothing) << "\"notBelowFreq\" is -inf, not a finite number";
    }
    void parametersAreReadWithinTheirRanges()
    {
        QFETCH(BeamParamsChange, stored);
        QFETCH(BeamParamsChange, read);
        QFETCH(QString, refusal);
        Pxl::Mom::BeamBlob blob;
        stored(blob.params);
        // Written outside the try block on purpose of the check: the writer has to accept values
        // that are out of range or not finite, as an exception here would not count as the
        // expected refusal.
        const QByteArray archive = Pxl::Mom::beamBlobArchive(blob);
        if (!refusal.isEmpty()) {
            QString reason;
            try {
                Pxl::Mom::beamBlobFromArchive(archive);
            } catch (const Pxl::BeamBlobUnreadable &e) {
                reason = e.message();
            }
            // If the reader accepts the archive, reason is still empty and the comparison fails,
            // so a missing exception needs no check of its own.
            QCOMPARE(reason, refusal);
            return;
        }
        Pxl::Mom::BeamBlob expected;
        read(expected.params);
        const Pxl::Mom::BeamBlob back = Pxl::Mom::beamBlobFromArchive(archive);
        QCOMPARE(describeBeamBlob(back), describeBeamBlob(expected));
        QVERIFY(back == expected);
    }

    // Only the algorithms that store settings, and only versions below 6,
    // have a blob, whatever the text holds.
    void readFromPreset_data()
    {
        QTest::addColumn<int>("algorithmId");
        QTest::addColumn<int>("algorithmVersion");
        QTest::addColumn<bool>("hasBlob");
        // The rows cover both sides of each limit: version 5 is the highest with a blob and 6 the
        // first without, and ids 2, 3 and 5 have one while 1 and 4 between them do not.
        QTest::newRow("fresh preset") << 0 << 0 << false;
        QTest::newRow("id 2") << 2 << 5 << true;
        QTest::newRow("id 3") << 3 << 5 << true;
        QTest::newRow("id 5, version 0") << 5 << 0 << true;
        QTest::newRow("id 4") << 4 << 5 << false;
        QTest::newRow("id 1") << 1 << 5 << false;
        QTest::newRow("version 6") << 2 << 6 << false;
        QTest::newRow("version 9") << 3 << 9 << false;
    }
    void readFromPreset()
    {
        QFETCH(int, algorithmId);
        QFETCH(int, algorithmVersion);
        QFETCH(bool, hasBlob);
        const QJsonObject reference = referenceBlob("sample");
        // The text is valid in every row, so a missing blob can only come from the algorithm's id
        // or version.
        const auto preset = beamPreset(algorithmId, algorithmVersion, reference.value("text").toString());
        LogCapture log;
        const std::optional<Pxl::Mom::BeamBlob> blob = Pxl::readBeamBlob(*preset);
        QCOMPARE(blob.has_value(), hasBlob);
        if (blob)
            QVERIFY(*blob == beamBlobFromFields(reference.value("fields").toObject()));
        // Checked in every row: a preset whose algorithm stores no settings is an ordinary case
        // and must not cause a warning.
        QCOMPARE(log.lines(), QStringList());
    }

    // Every hostile text is refused with one warning that quotes at most 200
    // characters of it, and reading them all lifts the process's peak
    // resident size by less than 32 MiB.
    void hostileTextsAreRefused()
    {
        QList<QPair<QString, QString>> cases;
        const QJsonObject hostile = m_reference.value("hostile").toObject();
        for (auto it = hostile.begin(); it != hostile.end(); ++it)
            cases.append({it.key(), it.value().toString()});
        const QJsonArray cuts = m_reference.value("cuts").toArray();
        for (int n = 0; n < cuts.size(); ++n)
            cases.append({QStringLiteral("cut at %1").arg(n), cuts.at(n).toString()});
        // The length, 16777220, is a multiple of four and the letters are all valid Base64, so the
        // text's size is what sets this case apart from an ordinary one.
        cases.append({QStringLiteral("text over 16 MiB"), QString(16 * 1024 * 1024 + 4, QLatin1Char('A'))});

        // Taken after all cases are built, because the long text alone takes about 32 MiB as
        // UTF-16 and would otherwise count as growth caused by reading.
        const long peakBefore = beamPeakResidentKiB();
        for (const auto &c : cases) {
            const QString &text = c.second;
            bool refused = false;
            try {
                // Each text goes through both entrances: the direct call must throw, and the read
                // through a preset below must turn the same failure into an empty result and a
                // warning.
                Pxl::Mom::beamBlobFromBase64(text);
            } catch (const Pxl::BeamBlobUnreadable &) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(c.first));

            // Id 2 with version 5 is a pair that has a blob, so the read gets as far as the text
            // instead of stopping at the algorithm.
            const auto preset = beamPreset(2, 5, text);
            LogCapture log;
            QVERIFY2(!Pxl::readBeamBlob(*preset), qPrintable(c.first));
            QCOMPARE(log.lines().size(), 1);
            const QString line = log.lines().first();
            const QString prefix = QStringLiteral("warning: Preset beam blob not readable: ");
            // A text shorter than 200 characters is quoted whole, since left returns all of it.
            const QString quote = QStringLiteral(" : ") + text.left(200);
            QVERIFY2(line.startsWith(prefix) && line.endsWith(quote), qPrintable(c.first + ": " + line.left(400)));
            // Prefix and quote are accounted for exactly, so this leaves fewer than 200 characters
            // for the reason between them and keeps it from repeating the text at length.
            QVERIFY2(line.size() < prefix.size() + 200 + quote.size(), qPrintable(c.first));
        }
        // Because the peak never falls, one difference after the loop covers the worst case among
        // all texts.
        const long grownKiB = beamPeakResidentKiB() - peakBefore;
        QVERIFY2(grownKiB < 32 * 1024, qPrintable(QStringLiteral("peak resident size grew by %1 KiB").arg(grownKiB)));
    }

    // The id of the Python fixture equals Python's MD5 over the record packed
    // by hand; what changes the geometry of a considered area or of the system
    // changes the id, what the id does not cover leaves it.
    void configurationId_data()
    {
        using Change = BeamIdChange;
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("changesId");
        QTest::newRow("nothing") << Change([](auto &, auto &, auto &) {}) << false;
        // The changes index straight into the fixture, so it must hold areas 9, 2 and 5 with at
        // least three, four and two outline points, and three components. The new values must also
        // differ from the fixture's, or a row that expects another id would fail.
        QTest::newRow("one outline point moves") << Change([](auto &, auto &, auto &areas) {
            areas[9].outline[2].x += 0.01;
        }) << true;
        QTest::newRow("the height at a point changes") << Change([](auto &, auto &, auto &areas) {
            areas[2].outline[3].z = 1.75;
        }) << true;
        QTest::newRow("Sound and Silence swap") << Change([](auto &, auto &roles, auto &) {
            roles[9] = Pxl::Mom::Silence;
            roles[2] = Pxl::Mom::Sound;
        }) << true;
        QTest::newRow("a Sound area becomes Ignore") << Change([](auto &, auto &roles, auto &) {
            roles[9] = Pxl::Mom::Ignore;
        }) << true;
        QTest::newRow("the system moves") << Change([](auto &system, auto &, auto &) { system.y += 0.5; }) << true;
        QTest::newRow("the system turns") << Change([](auto &system, auto &, auto &) { system.dirPhi = 31; }) << true;
        QTest::newRow("a mount angle changes") << Change([](auto &system, auto &, auto &) {
            system.components[1].mountAngle = -3.0;
        }) << true;
        QTest::newRow("another component type") << Change([](auto &system, auto &, auto &) {
            system.components[2].typeKey = QStringLiteral("cmp_other");
        }) << true;
        QTest::newRow("the missing area appears") << Change([](auto &, auto &, auto &areas) {
            areas[11] = Pxl::BeamGeometryArea{1, {{0, 0, 0}, {1, 1, 0}}};
        }) << true;
        QTest::newRow("an ignored area changes") << Change([](auto &, auto &, auto &areas) {
            areas[5].outline[1].y = 4.0;
            areas[5].shape = 5;
        }) << false;
        // Area 77 has geometry but no entry in the roles, so the id must be taken from the areas
        // that have a role and not from all areas passed in.
        QTest::newRow("an area without role changes") << Change([](auto &, auto &, auto &areas) {
            areas[77] = Pxl::BeamGeometryArea{3, {{5, 5, 5}}};
        }) << false;
        // Guards the sorted order the id relies on: QMap iterates by key, so the refilled map
        // gives the same sequence. A container that kept insertion order would give another id
        // here.
        QTest::newRow("the map is filled in another order") << Change([](auto &, auto &roles, auto &) {
            QMap<qint32, Pxl::Mom::AreaType> reversed;
            const QList<qint32> ids = roles.keys();
            for (auto it = ids.crbegin(); it != ids.crend(); ++it)
                reversed.insert(*it, roles.value(*it));
            roles = reversed;
        }) << false;
    }
    void configurationId()
    {
        using Change = BeamIdChange;
        QFETCH(Change, change);
        QFETCH(bool, changesId);
        const QJsonObject fixture = m_reference.value("configuration").toObject();
        const QJsonObject s = fixture.value("system").toObject();
        Pxl::BeamGeometrySystem system;
        system.x = s.value("x").toDouble();
        system.y = s.value("y").toDouble();
        system.z = s.value("z").toDouble();
        system.dirPhi = s.value("dirPhi").toDouble();
        system.baseSetup = s.value("baseSetup").toString();
        // Each pair is the component's type key and its mount angle, and the list order is kept.
        for (const QJsonValue &c : s.value("components").toArray())
            system.components.append({c[0].toString(), c[1].toDouble()});
        QMap<qint32, Pxl::Mom::AreaType> roles;
        for (const QJsonValue &r : fixture.value("areaTypes").toArray())
            roles.insert(r[0].toInt(), Pxl::Mom::AreaType(r[1].toInt()));
        QMap<qint32, Pxl::BeamGeometryArea> areas;
        const QJsonObject a = fixture.value("areas").toObject();
        // JSON object keys are strings, so the area ids are converted back to integers; the target
        // map then sorts them as numbers, not as text.
        for (auto it = a.begin(); it != a.end(); ++it) {
            Pxl::BeamGeometryArea area;
            area.shape = it.value()["shape"].toInt();
            for (const QJsonValue &p : it.value()["outline"].toArray())
                area.outline.append({p[0].toDouble(), p[1].toDouble(), p[2].toDouble()});
            areas.insert(it.key().toInt(), area);
        }
        const QByteArray reference = fixture.value("id").toString().toLatin1();
        // The unchanged inputs are compared with Python first. Only then does a different or equal
        // id after the change say anything about what the id covers.
        QCOMPARE(Pxl::beamConfigurationId(system, roles, areas), reference);

        // The change works on locals rebuilt from the fixture for each row, so no row affects the
        // next.
        change(system, roles, areas);
        const QByteArray changed = Pxl::beamConfigurationId(system, roles, areas);
        QCOMPARE(changed != reference, changesId);
        // An MD5 digest has 16 bytes, and padded Base64 would turn these into 24 characters ending
        // in two equals signs; the id must not carry such padding.
        QVERIFY(!changed.endsWith('='));
    }
};

// The include below is needed because a class with Q_OBJECT is defined in this source file: moc's
// output has to be compiled where the class is visible, and it lists the private slots that Qt
// Test runs.
HALCYRA_TEST_MAIN(TestBeamBlob)
#include "tst_beamblob.moc"
