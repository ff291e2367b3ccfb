// Beam-steering loudspeaker systems over a working scenario and a small
// in-memory speaker library: the class the devices model makes for a row,
// the beam preset written from the definition, the filter state and what
// makes it stale, the configuration id of the stored design, channel counts
// and delay offsets, and the folded FIRs against SciPy.

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/beam/beamblob.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamevaluationgeometry.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/systemgeometry.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/speakergroupobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "support/beamfakelibrary.h"
#include "support/conditionwait.h"
#include "support/pythonoracle.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

// SCENARIO_TEST_DIR has to be a string literal itself, because it is joined to the file name by
// literal concatenation. It is defined outside this file, by the build.
const QString beamFirScript = QStringLiteral(SCENARIO_TEST_DIR "/beam_fir_response.py");

// Turns bytes into the digits of an SQLite blob literal, so that open() can put a preset into a
// plain text INSERT as X'...'.
QString beamHexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Fixture whose tests each work on their own scenario file. init() prepares the library and
// configuration, but nothing is loaded until a test calls open(), so a test can change the library
// or choose the stored rows first.
class TestBeamSystems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsBecomeTheirClasses_data();
    void rowsBecomeTheirClasses();
    void beamPresetWrittenFromTheDefinition();
    void foldedFirsMatchTheChain();
    void channelsAndDelayOffsets_data();
    void channelsAndDelayOffsets();
    void verifyPresetCountsOutputs();
    void filterStateRefinedByVersion_data();
    void filterStateRefinedByVersion();
    void staleEdits_data();
    void staleEdits();
    void reevaluation_data();
    void reevaluation();
    void areaChanges_data();
    void areaChanges();
    void filtersetFollowsTheRules();
    void presetNameEditsAreNoAudioChange();
    void evaluationGeometryOfAreas();
    void unusableBeamPresetsMarkTheirSystem_data();
    void unusableBeamPresetsMarkTheirSystem();
    void beamArrayOfTheSystem();
    void beamSystemIsItsOwnDspInTheModel();

private:
    // Returns null when the file cannot be made or loaded, and also when device 5 is not a beam
    // system. The object belongs to the opened scenario and is gone once m_manager is reset.
    Pxl::BeamLoudspeakerSystemObject *open(const QStringList &extraRows = {}, int filterState = 0,
                                           const QString &presetXml = QString());
    QByteArray emptyBeamPresetXml(int outputs = 1);
    // Gives the preset a finished design, as if one had been computed for the listener areas and
    // configuration id passed in.
    void setBlob(Pxl::BeamLoudspeakerSystemObject *system, int algorithm, int version,
                 const QMap<qint32, Pxl::Mom::AreaType> &areas, const QByteArray &configurationId);
    // Reads the state from the database row, not from the object, so a test can see when a delayed
    // write has arrived.
    int storedState();

    // Shared by all tests, since it is made once in initTestCase(); the configuration of each test
    // keeps a pointer to it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<HalcyraTest::BeamFakeLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The makers found at the start, put back at the end, because the registry's makers are static
    // and outlive this object.
    Pxl::ScenarioModelRegistry::Makers m_before;
    // Keeps the opened scenario alive, with its database, models and device objects.
    Pxl::ScenarioDbManager::Handle m_manager;
};

void TestBeamSystems::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // Without these makers the devices model would not know the scenario classes that open() casts
    // to. The call hands back the previous makers, which are kept for cleanupTestCase().
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestBeamSystems::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

// Qt Test calls this before each test function and again before each data row, so a library
// switched by one row, as with dspTypeId or filterSelection, does not leak into the next.
void TestBeamSystems::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<HalcyraTest::BeamFakeLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // A plain pointer: the library stays owned by the fixture and has to outlive the configuration
    // that uses it.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

void TestBeamSystems::cleanup()
{
    // Users go before what they use: the manager was opened on the configuration, the
    // configuration points to the library, and the folder holds the database file the manager had
    // open, so it goes last.
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

QByteArray TestBeamSystems::emptyBeamPresetXml(int outputs)
{
    // Type 252 is the preset type a beam system of this fixture accepts. With the default of one
    // output the preset loads but does not fit the eight channels of the definition, which is the
    // starting point for the tests of reselectFilterset().
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    preset->deviceItem()->setChildCount(QStringLiteral("output"), outputs);
    return Pxl::encodeStoredPresetXml(*preset);
}

// The beam system "Beam" (device 5, dsp row 9) with the frame and two modules.
Pxl::BeamLoudspeakerSystemObject *TestBeamSystems::open(const QStringList &extraRows, int filterState,
                                                        const QString &presetXml)
{
    // A null string, the default argument, asks for the empty preset. The test is for null and not
    // for empty, so any other text, readable or not, is stored as it is given.
    const QByteArray preset = presetXml.isNull() ? emptyBeamPresetXml() : presetXml.toLatin1();
    // Rows that refer to others are deleted before the rows they refer to, and inserted after
    // them. Device 1 stays. The components are a frame, BS.top, followed by two BS.mod modules,
    // which makes the modules component rows 1 and 2.
    QStringList rows{
        QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
        QStringLiteral("DELETE FROM device_loudspeaker_system;"), QStringLiteral("DELETE FROM device_group_devices;"),
        QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
        QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                       "VALUES (9, 273, 1, 66, X'%1', %2);")
            .arg(beamHexOf(preset))
            .arg(filterState),
        QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
        QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, dir_phi, "
                       "gain, is_manual_pinpoint, pinpoint, cluster_setup) VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'BS.top', 0, 0, 0);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (11, 5, 'BS.mod', 0, 0, 0);"),
        QStringLiteral("INSERT INTO line_array_component VALUES (12, 5, 'BS.mod', 2, 0, 0);")};
    // Appended last, so that a test's own statements can change the rows above, such as taking the
    // dsp row away from device 5.
    rows << extraRows;
    const QString path = m_folder->filePath(QStringLiteral("beam.db"));
    // Any earlier file of that name goes first, so the scenario is built from the rows above
    // alone.
    QFile::remove(path);
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    // The handle is kept in the member even if null is returned further down, so a test can still
    // look at the models when device 5 is of another class.
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    // The cast gives null for a device that is not a beam system, for example after its dsp_id was
    // set to NULL. Tests that need the system check for this at once.
    return qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
}

void TestBeamSystems::setBlob(Pxl::BeamLoudspeakerSystemObject *system, int algorithm, int version,
                              const QMap<qint32, Pxl::Mom::AreaType> &areas, const QByteArray &configurationId)
{
    // The area types say what each listener area, by its id, means to the design; the
    // configuration id says which arrangement the design was made for. Both travel as one base64
    // text in the preset.
    Pxl::Mom::BeamBlob blob;
    blob.areaTypes = areas;
    blob.configurationId = configurationId;
    Pxa::DPreset *preset = system->beamPreset();
    // These writes must leave the stored filter state alone: areaChanges() opens with state 1,
    // calls this, and expects 1 again where the later edit does not matter.
    preset->setValue(Pxa::TIAddr{"device", "algorithm-id"}, algorithm);
    preset->setValue(Pxa::TIAddr{"device", "algorithm-version"}, version);
    preset->setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(blob));
}

int TestBeamSystems::storedState()
{
    QSqlQuery query(m_manager->database());
    if (!query.exec(QStringLiteral("SELECT filter_state FROM dsp WHERE id=9;")) || !query.next())
        return -99;
    return query.value(0).toInt();
}

void TestBeamSystems::rowsBecomeTheirClasses_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("className");
    // The row decides the class: a loudspeaker system with a dsp row becomes a beam system, the
    // same system without one an ordinary loudspeaker system.
    QTest::newRow("system with a dsp row") << "" << "Pxl::BeamLoudspeakerSystemObject";
    QTest::newRow("system without") << "UPDATE device SET dsp_id=NULL WHERE id=5;" << "Pxl::LoudspeakerSystemObject";
    QTest::newRow("group") << "INSERT INTO device VALUES (7, 3, 'Selection', NULL);" << "Pxl::SpeakerGroupObject";
}

void TestBeamSystems::rowsBecomeTheirClasses()
{
    QFETCH(QString, row);
    QFETCH(QString, className);
    // The returned pointer is ignored on purpose: it is null for the row without a dsp. The
    // manager is checked instead.
    open(row.isEmpty() ? QStringList() : QStringList{row});
    QVERIFY(m_manager);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    // The group is an extra device 7; the other two rows look at device 5.
    const int id = className == QLatin1String("Pxl::SpeakerGroupObject") ? 7 : 5;
    Pxl::DeviceObject *device = devices->deviceObjectAt(devices->rowOfId(id));
    QVERIFY(device);
    // The class name is compared exactly, because a cast to the loudspeaker system class would
    // also accept a beam system, which derives from it.
    QCOMPARE(QString::fromLatin1(device->metaObject()->className()), className);
    // The group row leaves device 5 as it was, so one beam system is expected there too. Only the
    // row without a dsp gives none.
    QCOMPARE(devices->beamSystems().size(), className == QLatin1String("Pxl::LoudspeakerSystemObject") ? 0 : 1);
    QCOMPARE(devices->speakerGroups().size(), className == QLatin1String("Pxl::SpeakerGroupObject") ? 1 : 0);
}

void TestBeamSystems::beamPresetWrittenFromTheDefinition()
{
    // Opened with state 1, so that the change to 0 made by writing the preset can be seen in the
    // database.
    Pxl::BeamLoudspeakerSystemObject *system = open({}, 1);
    QVERIFY(system);
    // Connected after loading, so that the count further down covers just what reselectFilterset()
    // causes.
    QSignalSpy compatibility(system, &Pxl::DeviceObject::presetDsdCompatibilityChanged);
    // A fresh preset does not hold the definition's filters yet.
    QVERIFY(!system->isPresetDsdCompatible());
    QVERIFY(!system->isPresetEditable());
    // Eight is two modules of four channels each; the frame adds none. The single output is the
    // one emptyBeamPresetXml() made.
    QCOMPARE(system->verifyPreset(system->beamPreset()),
             QStringLiteral("Unexpected number of channels: got 1, expected 8"));
    system->reselectFilterset(true);
    Pxa::DPreset *preset = system->beamPreset();
    QCOMPARE(system->filtersetId(), QStringLiteral("full"));
    QCOMPARE(preset->deviceItem()->childCount(QStringLiteral("output")), 8);
    QVERIFY(system->verifyPreset(preset).isEmpty());
    QCOMPARE(storedState(), 1); // written 100 ms later
    // The first look came before the event loop could run the write-back timer, so the row still
    // held 1. This one keeps the event loop turning until the new state 0 is in the row.
    QTRY_COMPARE(storedState(), 0);
    QVERIFY(system->isPresetDsdCompatible());
    // One signal for the whole rewrite, although many items of the preset change.
    QCOMPARE(compatibility.count(), 1);
    QCOMPARE(compatibility.first().first().toBool(), true);

    // The identity of the system: vendor, type, one model id per module.
    const Pxa::TreeItem *spec = preset->item(Pxa::TIAddr{"device", "component-spec-mini"});
    QCOMPARE(spec->childValue("vendor-id").toInt(), 1);
    QCOMPARE(spec->childValue("device-type-id").toInt(), 273);
    // The frame has no model id here, so two entries stand for three components. The value 0x42 is
    // the 66 that open() puts into the model_id column.
    QCOMPARE(spec->childCount("model-id"), 2);
    QCOMPARE(spec->child("model-id", 1)->value().toInt(), 0x42);

    for (int i = 0; i < 8; ++i) {
        // Channels 0 to 3 belong to the first module: 2.3 + 0.4992 = 2.7992 samples, rounded to 3,
        // with -0.2008 left for the FIR. Channels 4 to 7 have 2.3 samples, rounded to 2, with 0.3
        // left. The 0.4992 is 0.0000104 s at 48000 samples per second.
        const Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", i});
        // Folded: the whole samples stay a delay: 2.3 samples, and 0.4992
        // more to make up for the first module's converters.
        QCOMPARE(output->childValue("delay").toInt(), i < 4 ? 3 : 2);
        // The channel's equaliser is in the folded FIR alone: the output
        // carries no filter beside it that would apply it a second time.
        QCOMPARE(output->childCount("eq"), 0);
        QCOMPARE(output->childCount("filter"), 0);
        QCOMPARE(output->childValue("fir").value<QVector<float>>().size(), Pxl::foldedFirTapCount);
        // Levels as the items hold them: the item's own value is what the
        // channel stacks are built from.
        const int k = i % 4;
        // The level rises by 1 dB per channel within a module and starts again at the next: about
        // 7.75 for k = 0, 8.69 for k = 1 and 10.94 for k = 3. The tolerance of 0.5 is smaller than
        // the step between neighbours, so a channel holding its neighbour's level fails.
        const double maxv = output->childValue("maxv").toDouble();
        QVERIFY2(std::abs(maxv - 0.7746 * std::pow(10.0, (20.0 + k) / 20.0)) < 0.5, qPrintable(QString::number(maxv)));
        QCOMPARE(output->childValue("impedance").toDouble(), 8.0);
        QCOMPARE(output->childValue("maxw").toDouble(), 400.0);
        // One band does the limiting. The second peak and RMS limiters have to be inactive, so
        // that they do not act on the channel as well.
        QCOMPARE(output->child("band-peaklimiter", 0)->childValue("active").toBool(), true);
        QCOMPARE(output->child("band-peaklimiter", 1)->childValue("active").toBool(), false);
        QCOMPARE(output->child("band-rmslimiter", 0)->childValue("powerthreshold").toDouble(), 50.0);
        QCOMPARE(output->child("band-rmslimiter", 1)->childValue("active").toBool(), false);
    }
    // The way back: the stacks are compared with the items of the preset just written, so that
    // writing and reading a channel must agree on its levels.
    const std::vector<Pxl::BeamLoudspeakerSystemObject::ChannelStack> stacks = system->channelFilterStacks();
    QCOMPARE(int(stacks.size()), 8);
    for (int i = 0; i < 8; ++i) {
        const Pxa::TreeItem *output = preset->item(Pxa::TIAddr{"device", "output", i});
        QCOMPARE(stacks[size_t(i)].stack->fullScaleOutputVoltage(), output->childValue("maxv").toDouble());
        QCOMPARE(stacks[size_t(i)].stack->externalGainDb(), output->childValue("extgain").toDouble());
        QCOMPARE(stacks[size_t(i)].stack->inputLevelDbu(), 28.15);
        // The set "full" resolves all eight channels; filtersetFollowsTheRules() shows a set that
        // does not.
        QVERIFY(!stacks[size_t(i)].isPlaceholder);
    }
}

void TestBeamSystems::foldedFirsMatchTheChain()
{
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    system->reselectFilterset(true);
    const std::vector<Pxl::BeamLoudspeakerSystemObject::ChannelStack> stacks = system->channelFilterStacks();
    QJsonArray cases;
    // Channels 0 and 2 are in the first module and 5 is in the second, so both leftover fractions
    // of a sample, -0.2008 and 0.3, are covered.
    for (int i : {0, 2, 5}) {
        const Pxl::ChannelFilterStack &stack = *stacks[size_t(i)].stack;
        const auto *eq = dynamic_cast<const Pxa::BiquadFilter *>(stack.eqFilters().front().get());
        QVERIFY(eq);
        const Pxa::BiquadFilter::Coefficients &c = eq->coefficients();
        QJsonArray taps;
        // The taps are taken from the preset, so the comparison covers what is stored there.
        // Widening each float to double for JSON is exact.
        const QVector<float> stored = system->beamPreset()
                                          ->item(Pxa::TIAddr{"device", "output", i, "fir"})
                                          ->value()
                                          .value<QVector<float>>();
        for (float t : stored)
            taps.append(double(t));
        // SciPy expects the denominator with its leading coefficient, which the filter's
        // coefficients leave out because it is 1. The fraction is the delay minus its nearest
        // whole number of samples, so it lies between -0.5 and 0.5; the whole samples are left out
        // because the preset carries them as a delay.
        cases.append(QJsonObject{{"taps", taps},
                                 {"b", QJsonArray{c.b0, c.b1, c.b2}},
                                 {"a", QJsonArray{1.0, c.a1, c.a2}},
                                 {"gain_db", stack.gainDb()},
                                 {"fraction", stack.channelDelay() * 48000.0
                                                  - std::round(stack.channelDelay() * 48000.0)}});
    }
    QJsonDocument result;
    QString error;
    // The error text of the script run becomes the failure message, so a Python that cannot run is
    // told apart from a filter that does not match.
    QVERIFY2(HalcyraTest::runPythonOracle(beamFirScript, QJsonDocument(QJsonObject{{"cases", cases}}), &result, &error),
             qPrintable(error));
    // A 512-tap design of a chain whose impulse response is a few
    // milliseconds long: within 0.5 dB and 5 degrees (after its bulk delay
    // of 256 samples) from 200 Hz to 16 kHz; below, the taps are too few to
    // follow the equaliser's slope, above, the fraction of a sample's delay
    // meets the band edge.
    for (const QJsonValue &entry : result.object().value("cases").toArray()) {
        const QJsonObject r = entry.toObject();
        QVERIFY2(r.value("max_db").toDouble() < 0.5, qPrintable(QString::number(r.value("max_db").toDouble())));
        QVERIFY2(r.value("max_deg").toDouble() < 5.0, qPrintable(QString::number(r.value("max_deg").toDouble())));
    }
}

void TestBeamSystems::channelsAndDelayOffsets_data()
{
    QTest::addColumn<int>("dspType");
    QTest::addColumn<double>("firstModule");
    // The offset is a time in seconds and negative: -0.4992 samples at 48 kHz, the amount the
    // written preset adds to the first module's delay to make up for it.
    QTest::newRow("273") << 273 << -0.0000104;
    QTest::newRow("257") << 257 << -0.0000104;
    QTest::newRow("1025") << 1025 << -0.0000104;
    // A type without an offset: the first module is treated like the second.
    QTest::newRow("other") << 64 << 0.0;
}

void TestBeamSystems::channelsAndDelayOffsets()
{
    QFETCH(int, dspType);
    QFETCH(double, firstModule);
    // The dsp row written by open() says 273 in each case. That type 64 still gives no offset
    // shows that the offset follows the type in the library.
    m_library->dspTypeId = dspType;
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    QCOMPARE(system->channelCount(), 8);
    QCOMPARE(system->requiredModelIds(), (QVector<quint16>{0x42, 0x42}));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(system->channelDelayOffset(i), i < 4 ? firstModule : 0.0);
    // An index outside the channels gives no offset instead of reading out of range.
    QCOMPARE(system->channelDelayOffset(-1), 0.0);
    // All at once: the first module's four channels, nothing beyond them.
    const double f = firstModule;
    // Asking for more entries than the system has channels fills up with zeros, asking for fewer
    // cuts the list short.
    QCOMPARE(system->channelDelayOffsets(10), (QVector<double>{f, f, f, f, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(system->channelDelayOffsets(2), (QVector<double>{f, f}));
    QVERIFY(system->channelDelayOffsets(0).isEmpty());
    // Component rows 1 and 2, each module's routes 3..0; sorted by row, route.
    const QVector<Pxl::BeamLoudspeakerSystemObject::ChannelMapEntry> map = system->channelMap(true);
    QCOMPARE(map.size(), 8);
    // Row 0 is the frame, which has no channels, so the first entry is in row 1. Route 0 is the
    // last of the module's routes 3, 2, 1, 0, hence position 3. Entry 4 is the first of the second
    // module.
    QCOMPARE(map[0].componentRow, 1);
    QCOMPARE(map[0].route, 0);
    QCOMPARE(map[0].position, 3);
    QCOMPARE(map[4].module, 1);
    // Unsorted, the entries keep the order of the definition, which begins with route 3.
    QCOMPARE(system->channelMap(false)[0].route, 3);
}

void TestBeamSystems::verifyPresetCountsOutputs()
{
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    // A preset of its own, not the system's: verifyPreset() judges whichever preset it is given,
    // so one can be checked before it is taken over.
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 7);
    QCOMPARE(system->verifyPreset(preset.get()), QStringLiteral("Unexpected number of channels: got 7, expected 8"));
    // The system's own preset still has its single output, since nothing has written the
    // definition into it.
    QVERIFY(!system->isConfigurationConsistent());
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 8);
    QVERIFY(system->verifyPreset(preset.get()).isEmpty());
}

void TestBeamSystems::filterStateRefinedByVersion_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("expected");
    // States used by these tests: 0 is off, 1 up to date, 2 stale, 3 not reproducible. Version 5
    // is the current algorithm. Only state 1 is refined, to 100 for a design by an older version
    // and 101 for a newer one; a state that is already stale or off says enough.
    QTest::newRow("up to date, older algorithm") << 1 << 4 << 100;
    QTest::newRow("up to date, newer algorithm") << 1 << 6 << 101;
    QTest::newRow("up to date, this algorithm") << 1 << 5 << 1;
    QTest::newRow("stale keeps its state") << 2 << 4 << 2;
    QTest::newRow("off") << 0 << 6 << 0;
}

void TestBeamSystems::filterStateRefinedByVersion()
{
    QFETCH(int, stored);
    QFETCH(int, version);
    QFETCH(int, expected);
    Pxl::BeamLoudspeakerSystemObject *system = open({}, stored);
    QVERIFY(system);
    system->beamPreset()->setValue(Pxa::TIAddr{"device", "algorithm-version"}, version);
    // The refined state is worked out on reading, from the stored state and the version in the
    // preset. Tests about the stored number itself use storedFilterState().
    QCOMPARE(system->filterState(), expected);
    QCOMPARE(system->value(QStringLiteral("calc.filter_state_eff")).toInt(), expected);
}

void TestBeamSystems::staleEdits_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    // A design holds for one place and direction, so changing either makes an up-to-date one
    // stale. A name has no part in it. An edit does not turn 0 or 3 into 2: with beam steering off
    // there is no design to go stale, and one that cannot be reproduced stays so.
    QTest::newRow("moved while up to date") << 1 << "ls.pos_x" << QVariant(3.0) << 2;
    QTest::newRow("turned while up to date") << 1 << "ls.dir_phi" << QVariant(45.0) << 2;
    QTest::newRow("moved while off") << 0 << "ls.pos_x" << QVariant(3.0) << 0;
    QTest::newRow("renamed while up to date") << 1 << "name" << QVariant("Other") << 1;
    QTest::newRow("component turned while up to date") << 1 << "component" << QVariant(4.0) << 2;
    QTest::newRow("component turned while not reproducible") << 3 << "component" << QVariant(4.0) << 3;
}

void TestBeamSystems::staleEdits()
{
    QFETCH(int, stored);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    Pxl::BeamLoudspeakerSystemObject *system = open({}, stored);
    QVERIFY(system);
    // "component" is a marker of this test, not a key of the system: the edit goes to the first
    // module, component 1, and must reach the state of the system that holds it.
    if (key == QLatin1String("component"))
        system->componentAt(1)->setValue(QStringLiteral("mount_angle"), value);
    else
        system->setValue(key, value);
    QCOMPARE(system->storedFilterState(), expected);
}

void TestBeamSystems::reevaluation_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("expected");
    // Algorithms 2 and 5 at version 5 carry a blob that can be compared with the present
    // configuration; a matching id means up to date.
    QTest::newRow("design of this configuration") << 2 << 5 << "current" << 1;
    QTest::newRow("design of algorithm 5") << 5 << 5 << "current" << 1;
    QTest::newRow("beam steering off") << 3 << 5 << "current" << 0;
    // Algorithm 3 is decided first: neither the unknown version nor the unreadable blob is looked
    // at, and the state is 0.
    QTest::newRow("off whatever the blob") << 3 << 9 << "garbage" << 0;
    QTest::newRow("algorithm without blob") << 1 << 5 << "current" << 3;
    QTest::newRow("version without blob") << 2 << 6 << "current" << 3;
    // The id every configuration once shared (the digest of nothing).
    QTest::newRow("old constant id") << 2 << 5 << "1B2M2Y8AsgTpgAmY7PhCfg" << 3;
    // The id is taken at the old place and the system is moved afterwards, so the stored id no
    // longer matches.
    QTest::newRow("design for another place") << 2 << 5 << "moved" << 3;
    QTest::newRow("unreadable blob") << 2 << 5 << "garbage" << 3;
}

void TestBeamSystems::reevaluation()
{
    QFETCH(int, algorithm);
    QFETCH(int, version);
    QFETCH(QString, id);
    QFETCH(int, expected);
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    // No listener areas, so the ids differ through the system alone.
    const QMap<qint32, Pxl::Mom::AreaType> areas;
    QByteArray configuration = id.toLatin1();
    // Taken before any edit below; for "moved" this order is what makes the stored id the one of
    // the old place.
    if (id == QLatin1String("current") || id == QLatin1String("moved"))
        configuration = system->configurationId(areas);
    setBlob(system, algorithm, version, areas, configuration);
    if (id == QLatin1String("garbage"))
        system->beamPreset()->setValue(Pxa::TIAddr{"device", "beam-blob"}, QStringLiteral("no blob at all"));
    // From y = 2 to 2.5. The system was opened with state 0, which an edit leaves alone, so the
    // expected 3 comes from reevaluateFilterState().
    if (id == QLatin1String("moved"))
        system->setValue(QStringLiteral("ls.pos_y"), 2.5);
    // Must be announced before the call that prints it. Qt Test also fails when an announced
    // warning does not come, so it is left out for algorithm 3, where the blob is not read.
    if (id == QLatin1String("garbage") && algorithm != 3)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Preset beam blob not readable:"));
    system->reevaluateFilterState();
    QCOMPARE(system->storedFilterState(), expected);
}

void TestBeamSystems::areaChanges_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expected");
    // Roles: 0 is a sound area, 1 a silence area, 2 an ignored one. Moving an area the design uses
    // makes it stale; moving an ignored one or renaming any changes nothing. Removal gives 3 and
    // not 2, because the design then refers to an area that no longer exists.
    QTest::newRow("sound area moved") << 1 << 0 << "move" << 2;
    QTest::newRow("silence area moved while stale") << 2 << 1 << "move" << 2;
    QTest::newRow("ignored area moved") << 1 << 2 << "move" << 1;
    QTest::newRow("area renamed") << 1 << 0 << "rename" << 1;
    QTest::newRow("area removed") << 1 << 0 << "remove" << 3;
    QTest::newRow("moved while off") << 0 << 0 << "move" << 0;
}

void TestBeamSystems::areaChanges()
{
    QFETCH(int, stored);
    QFETCH(int, role);
    QFETCH(QString, change);
    QFETCH(int, expected);
    Pxl::BeamLoudspeakerSystemObject *system =
        open({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                             "VALUES (11, 'Flat', 1, 0, 0, 0, 1, '#ff0000');"),
              QStringLiteral("INSERT INTO listener_object_geometry VALUES (11, 0, 0, 10, 2);")},
             stored);
    QVERIFY(system);
    // The key is the id of the listener row inserted above. This entry ties the area to the
    // design, and its role decides whether a move counts.
    const QMap<qint32, Pxl::Mom::AreaType> areas{{11, Pxl::Mom::AreaType(role)}};
    // The id is computed with the same areas that go into the blob, so the design matches the
    // scenario until the edit below.
    setBlob(system, 2, 5, areas, system->configurationId(areas));
    Pxl::AbstractPersistentObjectsModel *listeners = m_manager->devicesModel()->listenerObjectsModel();
    QVERIFY(listeners);
    Pxl::AbstractPersistentObject *area = listeners->objectAt(listeners->rowOfId(11));
    QVERIFY(area);
    if (change == QLatin1String("move"))
        area->setValue(QStringLiteral("pos_x"), 3.0);
    else if (change == QLatin1String("rename"))
        area->setValue(QStringLiteral("name"), QStringLiteral("Floor"));
    else
        area->removeFromDb();
    QCOMPARE(system->storedFilterState(), expected);
}

void TestBeamSystems::filtersetFollowsTheRules()
{
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    system->reselectFilterset(false);
    QCOMPARE(system->filtersetId(), QStringLiteral("full"));
    // The same set through the generic key, by which it can also be written, as done below.
    QCOMPARE(system->value(QStringLiteral("calc.filterset")).toString(), QStringLiteral("full"));
    QVERIFY(system->isPresetDsdCompatible());
    // A filter set against the rules: the preset no longer fits, and a
    // channel the set cannot resolve writes a silent stand-in.
    QSignalSpy compatibility(system, &Pxl::DeviceObject::presetDsdCompatibilityChanged);
    // The set "thin" leaves channel 3 unresolved. Its stack is still there, marked as a
    // placeholder, so the channel numbers of the others do not shift.
    system->setValue(QStringLiteral("calc.filterset"), QStringLiteral("thin"));
    QCOMPARE(system->filtersetId(), QStringLiteral("thin"));
    const std::vector<Pxl::BeamLoudspeakerSystemObject::ChannelStack> stacks = system->channelFilterStacks();
    QVERIFY(stacks[3].isPlaceholder);
    QVERIFY(!stacks[2].isPlaceholder);
    system->reevaluateFilterState();
    QVERIFY(!system->isPresetDsdCompatible());
    // The spy was set up while the preset fitted, so the change to not fitting is the one signal
    // expected.
    QCOMPARE(compatibility.count(), 1);
    // Without a filter selection the same preset fits.
    m_library->filterSelection = false;
    // Changing the fake library's flag tells nobody, so the system has to be asked to look again.
    system->reevaluateFilterState();
    QVERIFY(system->isPresetDsdCompatible());
    // A changed definition of a component the system uses is checked again.
    m_library->filterSelection = true;
    // The selection is back, so a new check would fail. The system still counts as compatible
    // because Other.box is not one of its components and the notice is passed over; the one for
    // BS.mod leads to the check.
    system->onSpeakerDefinitionsChanged({QStringLiteral("Other.box")});
    QVERIFY(system->isPresetDsdCompatible());
    system->onSpeakerDefinitionsChanged({QStringLiteral("BS.mod")});
    QVERIFY(!system->isPresetDsdCompatible());
}

void TestBeamSystems::presetNameEditsAreNoAudioChange()
{
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    QSignalSpy changes(system, &Pxl::AbstractPersistentObject::somethingChanged);
    system->beamPreset()->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("Renamed"));
    // The key calc.preset_audio stands for changes that can be heard. A new name must not raise
    // it, though the preset still has to be saved, which is why a write-back is pending.
    QVERIFY(!changes.contains(QVariantList{QStringLiteral("calc.preset_audio")}));
    QVERIFY(system->isWriteBackPending());
    // This key follows once the delayed write has run, so the event loop has to turn for it.
    QTRY_VERIFY(changes.contains(QVariantList{QStringLiteral("dsp.user_preset")}));
    // Emptied so that the next check can be met by the delay edit alone.
    changes.clear();
    system->beamPreset()->setValue(Pxa::TIAddr{"device", "output", 0, "delay"}, 7);
    // Reported at once, without waiting for the write-back.
    QVERIFY(changes.contains(QVariantList{QStringLiteral("calc.preset_audio")}));
    // A save before the timer writes the preset at once.
    system->commitPendingEdits();
    QVERIFY(!system->isWriteBackPending());
}

void TestBeamSystems::evaluationGeometryOfAreas()
{
    // The system at (1, 2, 6) looks along +x. A rectangle 10 m deep and 8 m
    // wide from (10, 0) at height 1 and a quarter circle of 10 m from
    // (30, 2) at height 0.5, both facing +x: the line y = 2 crosses the
    // rectangle from x = 10 to 20 and the sector from its apex to x = 40.
    Pxl::BeamLoudspeakerSystemObject *system =
        open({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                             "VALUES (11, 'Flat', 1, 0, 10, 2, 1, '#ff0000'), (12, 'Pie', 4, 0, 30, 2, 0.5, '#00ff00');"),
              QStringLiteral("INSERT INTO listener_object_geometry VALUES (11, 0, 10, 8, 0), (12, 0, 10, 90, 0);")});
    QVERIFY(system);
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(m_manager->listenerObjectsModel());
    QVERIFY(listeners);
    const QVector<Pxl::ListenerAreaObject *> areas{
        qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(listeners->rowOfId(11))),
        qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(listeners->rowOfId(12)))};
    QVERIFY(areas[0] && areas[1]);
    QVector<Pxl::BeamTargetSegment> targets;
    QVector<Pxl::BeamEvaluationSegment> evaluation;
    // The first area list gives the target segments, the second the segments that are evaluated.
    // The results are read as soon as the call returns, so the callback, which captures them by
    // reference, must have run by then.
    Pxl::buildEvaluationGeometry(system, {areas[0]}, {areas[1]}, {true, true, true}, 3,
                                 [&](const QVector<Pxl::BeamTargetSegment> &t,
                                     const QVector<Pxl::BeamEvaluationSegment> &e) {
                                     targets = t;
                                     evaluation = e;
                                 });
    // Allows one millimetre on each axis.
    const auto near = [](const Pxa::Point &p, double x, double y, double z) {
        return std::abs(p.x - x) < 1e-3 && std::abs(p.y - y) < 1e-3 && std::abs(p.z - z) < 1e-3;
    };
    QCOMPARE(targets.size(), 1);
    QVERIFY(near(targets[0].p1, 10, 2, 1));
    QVERIFY(near(targets[0].p2, 20, 2, 1));
    // From the centre (1, 2, 6): 2 dB per doubling of distance.
    const double g = std::sqrt(81.0 + 25.0);
    const double h = std::sqrt(361.0 + 25.0);
    // Distances from the centre: 9 along and 5 down give g = 10.296 to the near end, 19 and 5 give
    // h = 19.647 to the far end. The level is zero at a distance of 5, so it is -2.084 dB at the
    // near end and changes by +1.865 dB along the line.
    QVERIFY(std::abs(targets[0].levelAtP1 - 2.0 * std::log2(5.0 / g)) < 1e-4);
    QVERIFY(std::abs(targets[0].levelChange - 2.0 * std::log2(h / g)) < 1e-4);
    // The sector's line, then the extra lines: 2 m beyond the farthest end
    // (20, 2, 1) lies (22, 2); the nearest end is (10, 2, 1); the top is 2 m
    // above the system's reach.
    QCOMPARE(evaluation.size(), 4);
    QVERIFY(near(evaluation[0].p1, 30, 2, 0.5));
    QVERIFY(near(evaluation[0].p2, 40, 2, 0.5));
    // The length counts as at least 1, so the top is never below 3 however short the system is.
    const double top = std::max(1.0, Pxl::systemTotalLength(system)) + 2.0;
    QVERIFY(near(evaluation[1].p1, 22, 2, 1));
    QVERIFY(near(evaluation[1].p2, 22, 2, top));
    QVERIFY(near(evaluation[2].p1, 1, 2, 0));
    QVERIFY(near(evaluation[2].p2, 10, 2, 0));
    QVERIFY(near(evaluation[3].p1, 1, 2, top));
    QVERIFY(near(evaluation[3].p2, 22, 2, top));
    for (const Pxl::BeamEvaluationSegment &segment : evaluation)
        QCOMPARE(segment.weight, 1.0);
}

void TestBeamSystems::unusableBeamPresetsMarkTheirSystem_data()
{
    QTest::addColumn<QString>("presetXml");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a preset") << "<nothing/>" << "Beam Preset Beam invalid";
    // "type257" is a marker, not a preset: the stored preset stays the usual one of type 252, and
    // the dsp row is changed to a type that does not take it.
    QTest::newRow("wrong type") << "type257" << "Unexpected Preset Type 252 in Beam";
}

// A stored preset that cannot be used marks its system with a warning that
// says why; the scenario loads with the system and without a beam preset.
void TestBeamSystems::unusableBeamPresetsMarkTheirSystem()
{
    QFETCH(QString, presetXml);
    QFETCH(QString, message);
    const bool wrongType = presetXml == QLatin1String("type257");
    const QString xml = wrongType ? QString() : presetXml;
    // Announced before open(), because the warning is printed while the scenario loads. The text
    // has to match to the letter.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Preset of Beam not read: Found inconsistent project data: ")
                                    + message));
    Pxl::BeamLoudspeakerSystemObject *system =
        open(wrongType ? QStringList{QStringLiteral("UPDATE dsp SET device_type_id=257;")} : QStringList(), 0, xml);
    QVERIFY(system);
    // The preset stays null for such a system, so code that uses it has to check first.
    QVERIFY(!system->beamPreset());
    QStringList texts;
    // Other warnings may be present, so those of kind 2 are collected and searched for the text;
    // on failure the whole list is printed.
    for (const Pxl::DeviceObject::Warning &warning : system->warnings()) {
        if (warning.first == 2)
            texts << warning.second;
    }
    QVERIFY2(texts.contains(QStringLiteral("The stored preset of this Speaker System cannot be read:<br/>Found "
                                           "inconsistent project data: ")
                            + message),
             qPrintable(texts.join('\n')));
}

// The last two test functions are defined below this line. That is enough for the linker, since
// the class above declares them.
HALCYRA_GUI_TEST_MAIN(TestBeamSystems)
// The array of a beam system carries one channel per output of its beam
// preset, flagged as the definition's channels are, as copies: an edit of the
// system after the build leaves the array as it was. Anything but a beam
// system has no array; a system destroyed while its speaker is built gives an
// empty one.
void TestBeamSystems::beamArrayOfTheSystem()
{
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    system->reselectFilterset(true);
    QObject context;
    const auto arrayOf = [&context](Pxl::LoudspeakerSystemObject *object) -> Pxl::BeamsteeringArrayPtr {
        QFuture<Pxl::BeamsteeringArrayPtr> future = Pxl::beamArrayFuture(&context, object, nullptr, false);
        (void)HalcyraTest::waitForFuture(future, 60000);
        // A future that ended without a result must not be asked for one, so that case is turned
        // into a null array.
        return future.resultCount() > 0 ? future.result() : Pxl::BeamsteeringArrayPtr();
    };

    // Built separately from the array, as the reference for its channel count and flags.
    const std::vector<Pxl::BeamLoudspeakerSystemObject::ChannelStack> stacks = system->channelFilterStacks();
    const Pxl::BeamsteeringArrayPtr array = arrayOf(system);
    QVERIFY(array);
    QCOMPARE(array->channelCount(), int(stacks.size()));
    QCOMPARE(array->channelCount(), 8);
    const double omega = 2.0 * M_PI * 2000.0;
    for (size_t i = 0; i < stacks.size(); ++i) {
        QCOMPARE(array->channels()[i].isSub, stacks[i].isSub);
        QCOMPARE(array->channels()[i].isPlaceholder, stacks[i].isPlaceholder);
        QVERIFY(array->channels()[i].stack);
    }
    // The filter set changes the system's channels, so an array sharing its stacks would answer
    // differently afterwards. The comparison is exact, which a copy left alone can meet.
    const std::complex<double> before = array->channels()[0].stack->response(omega);
    system->setFilterset(QStringLiteral("thin"));
    QCOMPARE(array->channels()[0].stack->response(omega), before);

    QVERIFY(!arrayOf(nullptr));

    // Started but not waited for: resetting the manager destroys the system before the event loop
    // turns again. From there on the system pointer must not be used.
    QFuture<Pxl::BeamsteeringArrayPtr> orphan = Pxl::beamArrayFuture(&context, system, nullptr, false);
    m_manager.reset();
    QTRY_VERIFY_WITH_TIMEOUT(orphan.isFinished(), 10000);
    // Both endings are accepted, no result or an array without channels. A null pointer as the
    // result is not.
    if (orphan.resultCount() > 0) {
        QVERIFY(orphan.result());
        QCOMPARE(orphan.result()->channelCount(), 0);
    }
}

// The scenario's acoustic model takes a beam-steering system's DSP from its
// beam preset: one input, one output per driver channel, each with the
// module's converter delay offset.
void TestBeamSystems::beamSystemIsItsOwnDspInTheModel()
{
    // 0x401 is 1025, one of the types whose first module has a converter offset. Another type
    // would leave the offset check at the end with nothing to find.
    m_library->dspTypeId = 0x401;
    Pxl::BeamLoudspeakerSystemObject *system = open();
    QVERIFY(system);
    system->reselectFilterset(true);
    const Pxl::AudioSystemBuildInput input =
        Pxl::takeBuildInput(m_manager.get(), {system}, false, nullptr, Pxl::AudioSystemRoutingBuilder::DefaultLevels());
    // The map is keyed by the device id, 5, and not by the id 9 of the dsp row.
    QVERIFY(input.dspMap.contains(5));
    const Pxl::DeviceDsp entry = input.dspMap.value(5);
    // The DSP comes ready-made from the beam system, so no preset goes along with it in the entry.
    QVERIFY(!entry.preset);
    const Pxa::AudioSystem::DSP::Internal &model = entry.dsp.internal();
    QCOMPARE(model.inputFilters.size(), size_t(1));
    QCOMPARE(int(model.outputFilters.size()), system->channelCount());
    bool offsets = false;
    for (int i = 0; i < system->channelCount(); ++i) {
        // The model holds its filters by a base type; the cast shows that they are the beam
        // system's channel stacks and gives access to the offset.
        const auto stack = std::dynamic_pointer_cast<Pxl::ChannelFilterStack>(model.outputFilters[size_t(i)]);
        QVERIFY(stack);
        QCOMPARE(stack->delayOffset(), system->channelDelayOffset(i));
        offsets = offsets || stack->delayOffset() != 0.0;
        // Each output is fed by input 0 alone, the single input of the system.
        QCOMPARE(model.routing[size_t(i)], std::vector<uint32_t>{0});
    }
    // Guards the loop above, which would also pass if all offsets were zero on both sides.
    QVERIFY(offsets);
    // A QPointer turns null when its object is destroyed, so whoever uses the input later can tell
    // that the system is gone.
    QVERIFY(input.guards.contains(QPointer<QObject>(system)));
}

#include "tst_beamsystems.moc"
