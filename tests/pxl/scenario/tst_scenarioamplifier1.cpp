// First-generation amplifiers of a scenario: their ports and sources from the
// installed DSP definition and its base presets, the base preset switch, and
// what they do without a definition or with a stored preset of another kind.

#include <QBuffer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/userpresets/pup.h"
#include "support/installeddsplibrary.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

using Amp1FakeDspLibrary = HalcyraTest::InstalledDspLibrary;

Pxa::TIAddr amp1Addr(const QString &text)
{
    return Pxa::TIAddr::fromString(text);
}

// The statements of one first-generation amplifier (device 4, dsp 3) whose
// stored working preset is the given bytes.
QStringList amp1Rows(int deviceType, const QByteArray &stored)
{
    return HalcyraTest::amplifierScenarioRows(deviceType, stored);
}

// The text under which a device type's definition is found in the library; the tests use it to
// look up a definition and to ask which models a scenario uses.
QString amp1ModelIdText(int deviceType)
{
    return HalcyraTest::InstalledDspLibrary::amplifierModelIdText(deviceType);
}

} // namespace

// The registry, the folder and the installed definitions last for the whole run, while the
// scenario is closed after every test row. A test first builds its preset, which installs the
// definition, and then opens the scenario that looks it up.
class TestScenarioAmplifier1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this after every data row, also after a failed one.
    void cleanup();

    void portsFollowTheDefinitionHardware_data();
    void portsFollowTheDefinitionHardware();
    void outputSources_data();
    void outputSources();
    void basePresetComesFromTheDefinition();
    void switchingTheBasePreset();
    void withoutDefinition();
    void unusableStoredPresetStopsTheLoad_data();
    void unusableStoredPresetStopsTheLoad();

private:
    // Installs a definition of the device type (once per type).
    Pxl::DbManager *install(int deviceType);
    // A working preset laid over row 0 of the definition of the type.
    std::unique_ptr<Pxa::DPreset> userPresetOver(int deviceType);
    // Opens a scenario of one amplifier; null with the reason logged.
    Pxl::AmplifierObject *open(int deviceType, const QByteArray &stored);

    // Members are destroyed in reverse order, so the manager at the end goes before the library
    // and the registry it was given as plain pointers. Keep it last.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Definitions stay installed from one test to the next. A test that needs a type without a
    // definition has to choose one that no other test installs, such as 143.
    Amp1FakeDspLibrary m_library;
    // The makers that were registered before this test, put back at the end because the registry
    // of makers is shared by the process.
    Pxl::ScenarioModelRegistry::Makers m_before;
    // The amplifiers that open() returns come from this manager's model, so their pointers must
    // not be used after it is reset.
    Pxl::ScenarioDbManager::Handle m_manager;
};

void TestScenarioAmplifier1::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    m_folder = std::make_unique<QTemporaryDir>();
    // A failure in initTestCase keeps all test functions from running, so they can rely on the
    // folder and the registry.
    QVERIFY(m_folder->isValid());
    // setMakers returns the previous set while installing the new one, so this single call both
    // saves and replaces.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

// The manager goes first because it was given a pointer to the library, then the definitions, and
// the former makers come back last.
void TestScenarioAmplifier1::cleanupTestCase()
{
    m_manager.reset();
    m_library.definitions.clear();
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

void TestScenarioAmplifier1::cleanup()
{
    // open() writes amp1.db before it assigns a new manager, so a scenario left open here would
    // still hold the file while the next test rewrites it.
    m_manager.reset();
}

Pxl::DbManager *TestScenarioAmplifier1::install(int deviceType)
{
    // The definition is placed in the temporary folder and goes away with it. Null means that the
    // installation failed.
    return m_library.installAmplifier(*m_registry, m_folder->path(), deviceType);
}

std::unique_ptr<Pxa::DPreset> TestScenarioAmplifier1::userPresetOver(int deviceType)
{
    Pxl::DbManager *definition = install(deviceType);
    // Without a definition there is no base row to lay the preset over. The callers check the null
    // result with QVERIFY.
    if (!definition)
        return nullptr;
    return HalcyraTest::amplifierUserPresetOver(*m_registry, *definition);
}

// Every call writes the same file and replaces m_manager, so a test can work with one opened
// amplifier at a time.
Pxl::AmplifierObject *TestScenarioAmplifier1::open(int deviceType, const QByteArray &stored)
{
    const QString path = m_folder->filePath(QStringLiteral("amp1.db"));
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, amp1Rows(deviceType, stored), &error)) {
        // The reason is logged here because the caller sees only a null pointer.
        qWarning().noquote() << error;
        return nullptr;
    }
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), &m_library, nullptr);
    // A manager can exist although its scenario did not load, so both the handle and its state are
    // checked.
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    // value(0) gives null instead of reading out of range when the model holds no amplifier.
    return m_manager->devicesModel()->amplifierObjects().value(0);
}

void TestScenarioAmplifier1::portsFollowTheDefinitionHardware_data()
{
    // The expected lists are compared in order, and that order is not by number: on type 154
    // hwi.20 and hwi.21 come between hwi.4 and hwi.7.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("inputs");
    // Two DAC channels; the inputs that are no sums and no analog pairs.
    QTest::newRow("plain hardware") << 141 << QStringList{"amp.0", "amp.1"}
                                    << QStringList{"hwi.3", "hwi.4", "hwi.6", "hwi.7", "hwi.8", "hwi.10", "hwi.11"};
    // Flagged hardware: the preset's six outputs, capped at four on 0x9A.
    QTest::newRow("flagged, capped") << 154 << QStringList{"hwo.0", "hwo.1", "hwo.2", "hwo.3"}
                                     << QStringList{"hwi.3", "hwi.4", "hwi.20", "hwi.21", "hwi.7", "hwi.8",
                                                    "hwi.23", "hwi.24", "hwi.10", "hwi.11", "hwi.12", "hwi.13"};
    // Type 134 shows all six outputs of the preset, where 154 stops at four, and it offers no
    // inputs.
    QTest::newRow("flagged") << 134 << QStringList{"hwo.0", "hwo.1", "hwo.2", "hwo.3", "hwo.4", "hwo.5"}
                             << QStringList{};
}

void TestScenarioAmplifier1::portsFollowTheDefinitionHardware()
{
    QFETCH(int, deviceType);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, inputs);
    // Also installs the definition, so it has to come before open(), which needs it to build the
    // ports.
    std::unique_ptr<Pxa::DPreset> user = userPresetOver(deviceType);
    QVERIFY(user);
    Pxl::AmplifierObject *amplifier = open(deviceType, Pxl::encodeStoredPresetXml(*user));
    QVERIFY(amplifier);
    QCOMPARE(amplifier->outputPorts(), outputs);
    QCOMPARE(amplifier->inputPorts(), inputs);
    // This text comes from the definition too; an amplifier without one returns an empty string
    // here.
    QCOMPARE(amplifier->value(QStringLiteral("calc.device_type")).toString(),
             QStringLiteral("Model %1").arg(deviceType));
    QVERIFY(!m_manager->devicesModel()->hasAmplifierWithoutDefinition());
}

void TestScenarioAmplifier1::outputSources_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QVector<int>>("inputTypes");
    QTest::addColumn<QStringList>("sources");
    // Empty means that no warning is expected, a leading ^ marks a regular expression, and other
    // text has to match exactly.
    QTest::addColumn<QString>("warning");
    // Hardware output 0 is mapped to output 3, an analog sum (5 = 3 + 4).
    QTest::newRow("mapped sum") << "hwo.0" << QVector<int>{3, 4}
                                << QStringList{"/device[0]/input[0]:3", "/device[0]/input[1]:4"} << QString();
    // Sum 5 needs 3 and 4. Type 3 is found at input 1 and is still returned, while the missing 4
    // is only reported.
    QTest::newRow("sum with a part missing")
        << "hwo.0" << QVector<int>{7, 3} << QStringList{"/device[0]/input[1]:3"}
        << "Inconsistent Preset: 4 not found in inputs!";
    // An amplifier output reads its own number without the hardware map: amp.3 is output 3, the
    // same sum. The types are swapped here, so type 4 is found at input 0 and type 3 at input 1.
    QTest::newRow("amplifier output") << "amp.3" << QVector<int>{4, 3}
                                      << QStringList{"/device[0]/input[0]:4", "/device[0]/input[1]:3"} << QString();
    // Both inputs have type 3, but only input 0 is listed; the second does not stand in for the
    // missing 4.
    QTest::newRow("first input of a type") << "amp.3" << QVector<int>{3, 3}
                                           << QStringList{"/device[0]/input[0]:3"}
                                           << "Inconsistent Preset: 4 not found in inputs!";
    // The test sets a map for hardware output 0 only. Output 5 has none, so the search ends with a
    // warning and no sources.
    QTest::newRow("unmapped hardware output") << "hwo.5" << QVector<int>{3, 4} << QStringList{}
                                              << "^Preset for Amp1 lacks addr .*";
    // The prefix is known but no output number follows, so the port is refused just like one of an
    // unknown kind.
    QTest::newRow("no number") << "amp" << QVector<int>{3, 4} << QStringList{}
                               << "Unsupported port type for AmplifierObject: Amp1 / amp  - not implemented!";
    QTest::newRow("other kind") << "xyz.1" << QVector<int>{3, 4} << QStringList{}
                                << "Unsupported port type for AmplifierObject: Amp1 / xyz.1  - not implemented!";
}

void TestScenarioAmplifier1::outputSources()
{
    QFETCH(QString, port);
    QFETCH(QVector<int>, inputTypes);
    QFETCH(QStringList, sources);
    QFETCH(QString, warning);
    std::unique_ptr<Pxa::DPreset> user = userPresetOver(141);
    QVERIFY(user);
    Pxl::AmplifierObject *amplifier = open(141, Pxl::encodeStoredPresetXml(*user));
    QVERIFY(amplifier);
    // The base preset the amplifier reads its mapping from.
    std::unique_ptr<Pxa::DPreset> base(amplifier->basePreset()->clone());
    const Pxa::TIAddr root = Pxa::TIAddr::deviceRoot();
    // Output 3, which the map points to, exists only with at least four outputs, so the counts
    // have to be set before the values.
    base->setChildCount(root, QStringLiteral("output"), 4);
    base->setChildCount(root, QStringLiteral("input"), inputTypes.size());
    // If the preset did not take the new count, the values below would have nowhere to go and the
    // row would test something else.
    QCOMPARE(base->childCount(root, QStringLiteral("input")), inputTypes.size());
    // This leads hwo.0 to output 3. The next line makes that output the analog sum 5, so hwo.0 and
    // amp.3 end at the same two input types.
    QVERIFY(base->setValue(amp1Addr(QStringLiteral("/device/hardwareoutput[0]/output-map")), 3));
    QVERIFY(base->setValue(amp1Addr(QStringLiteral("/device/output[3]/inputtype")), 5));
    for (int k = 0; k < inputTypes.size(); ++k)
        QVERIFY(base->setValue(amp1Addr(QStringLiteral("/device/input[%1]/inputtype").arg(k)), inputTypes[k]));
    // The base preset belongs to the context of the active preset, not to the amplifier, and can
    // be replaced only there. The cast gives null for another kind of context.
    auto *context = dynamic_cast<Pxl::UserPresetContext *>(amplifier->activePreset()->context().data());
    QVERIFY(context);
    // release() hands over the plain pointer, so base is empty from here on and must not be used
    // again.
    context->setBasePreset(base.release());
    // The expected message has to be registered before outputSources() runs below, or it would
    // count as an ordinary warning.
    if (warning.startsWith(QLatin1Char('^')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    else if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QStringList found;
    for (const Pxl::AmplifierGenericObject::Source &source : amplifier->outputSources(port))
        found << QStringLiteral("%1:%2").arg(source.first.toString()).arg(source.second);
    // The pairs of a sum come in no particular order.
    found.sort();
    // The fetched list is a copy, so sorting it leaves the table alone. Both sides are sorted as
    // text, address first.
    sources.sort();
    QCOMPARE(found, sources);
}

void TestScenarioAmplifier1::basePresetComesFromTheDefinition()
{
    std::unique_ptr<Pxa::DPreset> user = userPresetOver(141);
    QVERIFY(user);
    Pxl::AmplifierObject *amplifier = open(141, Pxl::encodeStoredPresetXml(*user));
    QVERIFY(amplifier);
    // Compares for identity: the amplifier uses the very definition held by the library.
    QVERIFY(amplifier->dspDefinition() == m_library.definition(amp1ModelIdText(141)));
    QVERIFY(amplifier->basePreset());
    QCOMPARE(amplifier->basePreset()->value(amp1Addr(QStringLiteral("/device/name"))).toString(),
             QStringLiteral("First"));
    // The reference preset is the same object as the base preset, not a copy with equal values.
    QVERIFY(amplifier->referencePreset() == amplifier->basePreset());
    // Index 0 is the row that userPresetOver() laid the preset over; its name is "First".
    QCOMPARE(amplifier->activeBasePresetAddr().index, 0);
    QVERIFY(amplifier->isPresetValid());
    QVERIFY(m_manager->devicesModel()->arePresetsValid());
    QCOMPARE(amplifier->icon().isNull(), false);
    QVERIFY(amplifier->isPhysicalDevice());

    // The patched preset carries the user's values over the base.
    const Pxa::TIAddr gain = amp1Addr(QStringLiteral("/device/input[0]/gain"));
    // The gain may be missing from the active preset. In that case the test can only check that a
    // patched preset is made at all.
    if (amplifier->activePreset()->exists(gain)) {
        const double before = amplifier->basePreset()->value(gain).toDouble();
        // The value differs from the base by 3, so a base gain of 0 has to come out as -3 in the
        // patched preset and stay 0 in the base.
        QVERIFY(amplifier->activePreset()->setValue(gain, before - 3.0));
        std::unique_ptr<Pxa::DPreset> patched = amplifier->patchedPreset();
        QVERIFY(patched);
        QCOMPARE(patched->value(gain).toDouble(), before - 3.0);
        // The patch is written into a separate preset; a changed base would show up here.
        QCOMPARE(amplifier->basePreset()->value(gain).toDouble(), before);
    } else {
        QVERIFY(amplifier->patchedPreset());
    }
}

void TestScenarioAmplifier1::switchingTheBasePreset()
{
    std::unique_ptr<Pxa::DPreset> user = userPresetOver(141);
    QVERIFY(user);
    Pxl::AmplifierObject *amplifier = open(141, Pxl::encodeStoredPresetXml(*user));
    QVERIFY(amplifier);
    // Kept only to compare the address after a call that must change nothing; it is not read after
    // the real switch below.
    Pxa::DPreset *oldBase = amplifier->basePreset();
    // The spy has to exist before the first call, as it records only signals sent after its
    // creation.
    QSignalSpy changes(amplifier->activePreset(), &Pxa::DPreset::presetChanged);

    // The same address changes nothing.
    amplifier->changeActiveBasePreset(amplifier->activeBasePresetAddr());
    QCOMPARE(changes.count(), 0);
    // The same pointer shows that the base was kept and not built again with equal content.
    QVERIFY(amplifier->basePreset() == oldBase);

    // An index the definition does not have changes nothing either.
    Pxa::PresetInfoList::Index missing = amplifier->activeBasePresetAddr();
    // The copied address stays complete and only the row changes. Row 7 does not exist, so the
    // switch is refused with a critical message.
    missing.index = 7;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^setActiveBasePreset failed: Index not found")));
    amplifier->changeActiveBasePreset(missing);
    // After the refusal both the address and the preset still belong to row 0, so a failed switch
    // leaves no mixed state.
    QCOMPARE(amplifier->activeBasePresetAddr().index, 0);
    QCOMPARE(amplifier->basePreset()->value(amp1Addr(QStringLiteral("/device/name"))).toString(),
             QStringLiteral("First"));

    // Row 1 holds the preset "Second".
    Pxa::PresetInfoList::Index second = amplifier->activeBasePresetAddr();
    second.index = 1;
    amplifier->changeActiveBasePreset(second);
    QCOMPARE(amplifier->activeBasePresetAddr().index, 1);
    QCOMPARE(amplifier->basePreset()->value(amp1Addr(QStringLiteral("/device/name"))).toString(),
             QStringLiteral("Second"));
    // The stored user preset has to stay valid over the new base as well.
    QVERIFY(amplifier->isPresetValid());
}

void TestScenarioAmplifier1::withoutDefinition()
{
    // The preset is built over type 141 but stored for an amplifier of type 143, so it loads as a
    // user preset while its own model has no definition.
    std::unique_ptr<Pxa::DPreset> user = userPresetOver(141);
    QVERIFY(user);
    // Type 143 has no installed definition; its global preset is a user preset too.
    QTest::ignoreMessage(QtCriticalMsg, "makeBaseForIndex failed: No DSP definition");
    // A missing definition does not stop the load. The amplifier exists, and only what depends on
    // the definition stays empty.
    Pxl::AmplifierObject *amplifier = open(143, Pxl::encodeStoredPresetXml(*user));
    QVERIFY(amplifier);
    QVERIFY(!amplifier->dspDefinition());
    QVERIFY(!amplifier->basePreset());
    QTest::ignoreMessage(QtWarningMsg, "Amp1 has no definition");
    QCOMPARE(amplifier->outputPorts(), QStringList());
    // One registration covers one message, and both port lists log the same warning, so it is
    // registered again.
    QTest::ignoreMessage(QtWarningMsg, "Amp1 has no definition");
    QCOMPARE(amplifier->inputPorts(), QStringList());
    QTest::ignoreMessage(QtWarningMsg, "Preset for Amp1 misses base - ignoring");
    // The sources fail on the missing base preset, with a warning that differs from the one for
    // the ports.
    QVERIFY(amplifier->outputSources(QStringLiteral("amp.0")).isEmpty());
    QCOMPARE(amplifier->value(QStringLiteral("calc.device_type")).toString(), QString());
    // There is no base to lay the user's values over, so the result is null and not a copy of the
    // user preset.
    QVERIFY(!amplifier->patchedPreset());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error while validating preset .+")));
    QVERIFY(!amplifier->isPresetValid());
    QVERIFY(m_manager->devicesModel()->hasAmplifierWithoutDefinition());
    // The model counts as used although nothing is installed for it.
    QVERIFY(m_manager->devicesModel()->usesDspModel(amp1ModelIdText(143)));
}

void TestScenarioAmplifier1::unusableStoredPresetStopsTheLoad_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("message");
    // A proper preset from the same registry but of type 6500, so the load is stopped by the type
    // and not by unreadable data. Data functions run after initTestCase, so the registry exists
    // here.
    std::unique_ptr<Pxa::DPreset> designer(m_registry->createPreset(6500));
    QTest::newRow("other preset type") << Pxl::encodeStoredPresetXml(*designer)
                                       << "Found inconsistent project data: Unexpected Preset Type 6500 in Amp1";
    // Well-formed XML that holds no preset; it gets a different message from the wrong type.
    QTest::newRow("no preset") << QByteArray("<?xml version=\"1.0\"?><nothing/>")
                               << "Found inconsistent project data: DSP Preset Amp1 invalid";
}

void TestScenarioAmplifier1::unusableStoredPresetStopsTheLoad()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);
    const QString path = m_folder->filePath(QStringLiteral("unusable.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, amp1Rows(141, stored)));
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), &m_library, nullptr);
    // openReadOnly does not throw for such data. It returns a manager whose state tells that the
    // load failed.
    QVERIFY(m_manager->loadState() != Pxl::ScenarioDbManager::Ready);
    try {
        // Loading a second model directly on the same manager lets the exception through, so its
        // message can be compared.
        Pxl::DevicesModel model(m_manager.get());
        model.resetFromDb();
        // Reached only if nothing was thrown; without it, a load that went through would pass the
        // test.
        QFAIL("loaded an unusable working preset");
    } catch (const Pxl::ScenarioDataInconsistency &e) {
        QCOMPARE(e.message(), message);
    }
}

// The icon is checked above, and Qt's pixmaps need a GUI application object, hence the GUI form of
// the test main.
HALCYRA_GUI_TEST_MAIN(TestScenarioAmplifier1)

#include "tst_scenarioamplifier1.moc"
